/*
 * Intersection tests for rays, segments, points and round bodies, most of them solved in x-z with
 * height checked separately. The ray tests build on Ogre's own and report t along the ray. The
 * overlap tests compare squared distances before taking a root, and on success give a normal that
 * pushes a away from b and the depth of that push; on failure they leave both outputs alone. The
 * capsule test hands its two round ends to spheresOverlap.
 */
#include "core/geometry/Intersections.h"

#include <OgreMath.h>
#include <OgreQuaternion.h>
#include <OgreSphere.h>

#include <cmath>

namespace {

// Normal of a push in x-z from b towards a; straight along +z when the two
// centres coincide, since no direction is better than another then.
Ogre::Vector3 horizontalNormal(float dx, float dz, float d) {
    if (d > 0)
        return Ogre::Vector3(dx / d, 0, dz / d);
    return Ogre::Vector3::UNIT_Z;
}

}  // namespace

bool rayHitsCircleXZ(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                     const Ogre::Vector3& centre, float radius, float& t) {
    const Ogre::Vector3 flatOrigin(origin.x, 0, origin.z);
    // The flattened direction is not normalised again, so t still counts in lengths of the full
    // direction. rayHitsSphereInHeightBand needs that to find the height at the hit.
    const Ogre::Vector3 flatDirection(direction.x, 0, direction.z);
    const Ogre::Vector3 flatCentre(centre.x, 0, centre.z);
    // A ray without x-z motion never reaches a circle it starts outside of;
    // the engine's quadratic would divide by zero and report a hit there.
    if (flatDirection.x == 0 && flatDirection.z == 0 &&
        flatOrigin.squaredDistance(flatCentre) > radius * radius) {
        t = 0;
        return false;
    }
    // The last argument makes an origin inside the circle a hit at t = 0, which also covers a
    // vertical ray starting inside.
    const Ogre::RayTestResult hit =
        Ogre::Math::intersects(Ogre::Ray(flatOrigin, flatDirection), Ogre::Sphere(flatCentre, radius), true);
    t = hit.second;
    return hit.first;
}

bool rayHitsSphereInHeightBand(const Ogre::Ray& ray, const Ogre::Vector3& base, float radius,
                               float height, float& t) {
    if (!rayHitsCircleXZ(ray.getOrigin(), ray.getDirection(), base, radius, t))
        return false;
    // A circle behind the origin can come back as a hit with negative t.
    if (t < 0)
        return false;
    const float y = ray.getOrigin().y + t * ray.getDirection().y;
    return base.y <= y && y <= base.y + height;
}

bool rayHitsOrientedBox(const Ogre::Ray& ray, const Ogre::AxisAlignedBox& box,
                        const Ogre::Matrix4& worldToLocal, float& t) {
    Ogre::Quaternion rotation;
    // The direction is only rotated, without the translation. The 3x3 part must be a pure
    // rotation, since the quaternion is taken from it; t is then a world distance for a unit
    // direction.
    rotation.FromRotationMatrix(worldToLocal.linear());
    const Ogre::Ray local(worldToLocal * ray.getOrigin(), rotation * ray.getDirection());
    const Ogre::RayTestResult hit = Ogre::Math::intersects(local, box);
    t = hit.second;
    return hit.first && hit.second >= 0;
}

bool segmentCrossesBoxPlane(const Ogre::Vector3& p0, const Ogre::Vector3& p1,
                            const Ogre::AxisAlignedBox& box, const Ogre::Matrix4& worldToLocal,
                            float& distance) {
    const Ogre::Vector3 l0 = worldToLocal * p0;
    const Ogre::Vector3 l1 = worldToLocal * p1;
    const float x0 = l0.x, z0 = l0.z, x1 = l1.x, z1 = l1.z;
    if (z0 == z1)
        return false;
    // The ends must lie strictly on opposite sides of the local plane z = 0; a segment that merely
    // ends on it does not cross.
    if (!((z0 < 0 && 0 < z1) || (z0 > 0 && 0 > z1)))
        return false;
    // From local x-z (0, -2) to (4, 2), xc is 2 and distance about 2.83. Of the box only the x
    // range counts, and distance ignores height.
    const float xc = x0 + (0 - z0) * ((x1 - x0) / (z1 - z0));
    if (!(box.getMinimum().x <= xc && xc <= box.getMaximum().x))
        return false;
    distance = std::sqrt((x0 - xc) * (x0 - xc) + z0 * z0);
    return true;
}

bool intersectSegmentsXZ(const Ogre::Vector3& a0, const Ogre::Vector3& a1, const Ogre::Vector3& b0,
                         const Ogre::Vector3& b1, float& t) {
    const float rx = a1.x - a0.x, rz = a1.z - a0.z;
    const float sx = b1.x - b0.x, sz = b1.z - b0.z;
    const float den = sz * rx - sx * rz;
    // Zero means parallel lines or a segment without length; overlapping segments on one line
    // count as no crossing too.
    if (den == 0)
        return false;
    const float abx = a0.x - b0.x, abz = a0.z - b0.z;
    const float ta = (sx * abz - sz * abx) / den;
    if (!(0 <= ta && ta <= 1))
        return false;
    const float ub = (abz * rx - abx * rz) / den;
    if (!(0 <= ub && ub <= 1))
        return false;
    // The fraction along a, not a distance: a from (0, 0) to (4, 0) and b from (1, -1) to (1, 1)
    // give 0.25.
    t = ta;
    return true;
}

bool pointInTriangleXZ(const Ogre::Vector3& p, const Ogre::Vector3& a, const Ogre::Vector3& u,
                       const Ogre::Vector3& v, float vv, float uv, float uu, float& s, float& t) {
    const float px = p.x - a.x, pz = p.z - a.z;
    const float du = px * u.x + pz * u.z;
    const float dv = px * v.x + pz * v.z;
    const float den = vv * uu - uv * uv;
    // Edges along one line leave only rounding in den (it is |u|^2 |v|^2
    // sin^2 of their angle); weights from it would be noise.
    if (!(den > 1e-6f * vv * uu)) {
        s = 0;
        t = 0;
        return false;
    }
    const float k = 1 / den;
    // s is the weight of v and t that of u, so p = a + t * u + s * v in x-z. With u = (2, 0), v =
    // (0, 2) and p - a = (1, 0.5), s is 0.25 and t is 0.5. Both are written even when p lies
    // outside. The caller's vv, uv and uu must be the x-z dot products of these same edges.
    s = (uu * dv - uv * du) * k;
    t = (vv * du - uv * dv) * k;
    return s >= 0 && t >= 0 && s + t <= 1;
}

bool circlesOverlapXZ(float ra, const Ogre::Vector3& a, float rb, const Ogre::Vector3& b,
                      Ogre::Vector3& normal, float& depth) {
    const float sum = ra + rb;
    const float dx = a.x - b.x, dz = a.z - b.z;
    const float q = dx * dx + dz * dz;
    // Circles that just touch do not overlap. The negated form also rejects NaN.
    if (!(sum * sum - q > 0))
        return false;
    const float d = std::sqrt(q);
    normal = horizontalNormal(dx, dz, d);
    depth = sum - d;
    return true;
}

bool spheresOverlap(float ra, const Ogre::Vector3& a, float rb, const Ogre::Vector3& b,
                    Ogre::Vector3& normal, float& depth) {
    const float sum = ra + rb;
    const Ogre::Vector3 delta = a - b;
    const float q = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
    if (!(sum * sum - q > 0))
        return false;
    const float d = std::sqrt(q);
    normal = d > 0 ? delta / d : Ogre::Vector3::UNIT_Z;
    depth = sum - d;
    return true;
}

bool sphereHitsUprightCapsule(float ra, const Ogre::Vector3& a, float rb, const Ogre::Vector3& b,
                              float h, Ogre::Vector3& normal, float& depth) {
    const float sum = ra + rb;
    const float dx = a.x - b.x, dz = a.z - b.z;
    const float q = dx * dx + dz * dz;
    if (!(sum * sum - q >= 0))
        return false;
    const float d = std::sqrt(q);
    if (a.y >= b.y) {
        // Beside the straight part, from b.y to b.y + h, the push is purely horizontal, and mere
        // touching counts with depth 0. At the round ends spheresOverlap decides, and there
        // touching does not count.
        if (a.y <= b.y + h) {
            normal = horizontalNormal(dx, dz, d);
            depth = sum - d;
            return true;
        }
        if (!(rb + (b.y + h) >= a.y - ra))
            return false;
        return spheresOverlap(ra, a, rb, Ogre::Vector3(b.x, b.y + h, b.z), normal, depth);
    }
    if (!(ra + a.y >= b.y - rb))
        return false;
    return spheresOverlap(ra, a, rb, b, normal, depth);
}

bool uprightCylindersOverlap(float ra, const Ogre::Vector3& a, float ha, float rb,
                             const Ogre::Vector3& b, float hb, Ogre::Vector3& normal,
                             float& depth) {
    const float sum = ra + rb;
    const float dx = a.x - b.x, dz = a.z - b.z;
    const float q = dx * dx + dz * dz;
    if (!(sum * sum - q >= 0))
        return false;
    // a.y and b.y are the bases of the cylinders; touching end to end counts as overlap.
    if (!(b.y + hb >= a.y && b.y <= a.y + ha))
        return false;
    const float d = std::sqrt(q);
    const float sideways = sum - d;
    const float down = (a.y + ha) - b.y;
    const float up = (b.y + hb) - a.y;
    // Picks the shortest of three ways out for a. On ties up wins over both others, and sideways
    // over down. With sideways 1, down 3.8 and up 0.2, a is lifted by 0.2, as for a body standing
    // slightly sunk into the top of b.
    if (sideways > down) {
        if (up <= down) {
            normal = Ogre::Vector3::UNIT_Y;
            depth = up;
        } else {
            normal = Ogre::Vector3::NEGATIVE_UNIT_Y;
            depth = down;
        }
    } else if (up <= sideways) {
        normal = Ogre::Vector3::UNIT_Y;
        depth = up;
    } else {
        normal = horizontalNormal(dx, dz, d);
        depth = sideways;
    }
    return true;
}
