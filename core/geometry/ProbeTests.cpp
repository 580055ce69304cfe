/*
 * Finds where a probe rectangle in a body's local x-z plane meets a circle or a four-cornered
 * obstacle, and turns the overlap into a sideways shift with a front value, or into the shortest
 * push apart. The overlap tests carry the obstacle into probe space, then check one axis after
 * another with the interval helpers of SeparatingAxis.h; a gap on one axis ends the test before an
 * output is written. Those helpers move the second interval, which here is the obstacle, so a move
 * they return is negated to become a move of the probe. extremeDirections stands apart and ranks
 * vectors by direction alone. No state is kept between calls.
 */
#include "core/geometry/ProbeTests.h"

#include "core/geometry/SeparatingAxis.h"

#include <algorithm>
#include <cmath>

namespace {

// Starting value of the lane fronts: no corner ahead in that lane.
const float NO_FRONT = 10000.0f;

// An obstacle corner in the probe's space, flattened onto its x-z plane.
Ogre::Vector3 toProbe(const Ogre::Matrix4& worldToLocal, const Ogre::Vector3& c) {
    // Height is cleared before the transform, so a tilted matrix cannot turn it into x or z, and
    // again afterwards, so later dot products see the ground plane only.
    const Ogre::Vector3 local = worldToLocal * Ogre::Vector3(c.x, 0, c.z);
    return Ogre::Vector3(local.x, 0, local.z);
}

}  // namespace

bool probeOverlapsCircleXZ(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& lo,
                           const Ogre::Vector3& hi, const Ogre::Matrix4& worldToLocal,
                           float& lateral, float& front) {
    const Ogre::Vector3 p = worldToLocal * centre;
    if (overlapMeasure(lo.x, hi.x, p.x - radius, p.x + radius) < 0)
        return false;
    // This is the circle's move, hence the minus sign on lateral below. With the probe from -1 to
    // 1 and a circle of radius 1 at x = 0.5, the circle spans -0.5 to 1.5, its shorter way out is
    // +1.5, and the probe shifts by -1.5.
    const float penX = intervalMove(lo.x, hi.x, p.x - radius, p.x + radius);
    if (overlapMeasure(lo.z, hi.z, p.z - radius, p.z + radius) < 0)
        return false;
    const float penZ = intervalMove(lo.z, hi.z, p.z - radius, p.z + radius);
    lateral = -penX;
    front = std::abs(penZ);
    return true;
}

bool probeOverlapsCircleBothSidesXZ(const Ogre::Vector3& centre, float radius,
                                    const Ogre::Vector3& lo, const Ogre::Vector3& hi,
                                    const Ogre::Matrix4& worldToLocal, float& lateral,
                                    float& front, float& otherLateral) {
    const Ogre::Vector3 p = worldToLocal * centre;
    // Kept local because intervalPenetration writes its first result even when x is separated, and
    // z may still fail after x has met.
    float penX, otherX;
    if (!intervalPenetration(lo.x, hi.x, p.x - radius, p.x + radius, penX, otherX))
        return false;
    if (overlapMeasure(lo.z, hi.z, p.z - radius, p.z + radius) < 0)
        return false;
    const float penZ = intervalMove(lo.z, hi.z, p.z - radius, p.z + radius);
    lateral = -penX;
    otherLateral = -otherX;
    front = std::abs(penZ);
    return true;
}

// The lanes overlap: a corner with -w < x < w lowers both fronts. The fronts are only ever
// lowered, so the caller must seed them with a large value, while min and max are overwritten.
void projectQuadWithLaneFronts(const Ogre::Vector3& k0, const Ogre::Vector3& k1,
                               const Ogre::Vector3& k2, const Ogre::Vector3& k3,
                               const Ogre::Vector3& axis, float w, float& frontMinus,
                               float& frontPlus, float& min, float& max) {
    projectQuadOnAxis(k0, k1, k2, k3, axis, min, max);
    for (const Ogre::Vector3* k : {&k0, &k1, &k2, &k3}) {
        const float d = k->dotProduct(axis);
        if (k->x < w)
            frontMinus = std::min(frontMinus, d);
        if (k->x > -w)
            frontPlus = std::min(frontPlus, d);
    }
}

bool probeOverlapsQuadXZ(float widthFactor, const Ogre::Vector3& c0, const Ogre::Vector3& c1,
                         const Ogre::Vector3& c2, const Ogre::Vector3& c3,
                         const Ogre::Matrix4& worldToLocal, const Ogre::Vector3& lo,
                         const Ogre::Vector3& hi, float& lateral, float& front,
                         float* otherLateral) {
    // Scaling is about local x = 0, not about the middle of the probe. A negative factor would
    // swap left and right and break the ordered intervals the tests below rely on.
    const float left = lo.x * widthFactor;
    const float right = hi.x * widthFactor;
    const Ogre::Vector3 k0 = toProbe(worldToLocal, c0), k1 = toProbe(worldToLocal, c1),
                        k2 = toProbe(worldToLocal, c2), k3 = toProbe(worldToLocal, c3);

    float qx0 = 0, qx1 = 0;
    projectQuadOnAxis(k0, k1, k2, k3, Ogre::Vector3::UNIT_X, qx0, qx1);
    if (overlapMeasure(left, right, qx0, qx1) < 0)
        return false;

    float frontMinus = NO_FRONT, frontPlus = NO_FRONT;
    float qz0 = 0, qz1 = 0;
    projectQuadWithLaneFronts(k0, k1, k2, k3, Ogre::Vector3::UNIT_Z, std::abs(left), frontMinus,
                              frontPlus, qz0, qz1);
    if (overlapMeasure(lo.z, hi.z, qz0, qz1) < 0)
        return false;

    const Ogre::Vector3 probeLo(left, 0, lo.z), probeHi(right, 0, hi.z);
    // The obstacle's own edges reveal gaps that x and z miss when it lies turned to the probe. A
    // zero edge projects everything to 0, which counts as touching and so separates nothing.
    for (const Ogre::Vector3& edge : {k1 - k0, k2 - k0}) {
        const Ogre::Vector3 e = normalisedIfLong(edge);
        float p0 = 0, p1 = 0, q0 = 0, q1 = 0;
        projectRectXZOnAxis(probeLo, probeHi, e, p0, p1);
        projectQuadOnAxis(k0, k1, k2, k3, e, q0, q1);
        if (overlapMeasure(p0, p1, q0, q1) < 0)
            return false;
    }

    // With the probe from -1 to 1 and the obstacle from 0.5 to 3, the edge at 0.5 is nearer to 0,
    // so lateral is 0.5 - 1 = -0.5 and the way round the other side is 3 + 1 = 4.
    if (std::abs(qx0) < std::abs(qx1)) {
        lateral = qx0 - right;
        front = frontMinus;
        if (otherLateral)
            *otherLateral = qx1 - left;
    } else {
        lateral = qx1 - left;
        front = frontPlus;
        if (otherLateral)
            *otherLateral = qx0 - right;
    }
    return true;
}

bool probePushOutOfQuadXZ(float radius, const Ogre::Vector3& c0, const Ogre::Vector3& c1,
                          const Ogre::Vector3& c2, const Ogre::Vector3& c3,
                          const Ogre::Matrix4& worldToLocal, const Ogre::Vector3& lo,
                          const Ogre::Vector3& hi, float& pushX, float& pushZ) {
    const Ogre::Vector3 grownLo(lo.x - radius, 0, lo.z - radius);
    const Ogre::Vector3 grownHi(hi.x + radius, 0, hi.z + radius);
    const Ogre::Vector3 k0 = toProbe(worldToLocal, c0), k1 = toProbe(worldToLocal, c1),
                        k2 = toProbe(worldToLocal, c2), k3 = toProbe(worldToLocal, c3);
    // Unit length makes penetrations along the edges comparable with those along x and z, which
    // the choice of the least one relies on.
    const Ogre::Vector3 e1 = normalisedIfLong(k1 - k0), e2 = normalisedIfLong(k2 - k0);

    // Axes in order x, z, e1, e2; the probe's own axes use its x and z extents.
    const Ogre::Vector3 axes[4] = {Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_Z, e1, e2};
    float pens[4];
    for (int i = 0; i < 4; ++i) {
        float p0, p1;
        if (i == 0) {
            p0 = grownLo.x;
            p1 = grownHi.x;
        } else if (i == 1) {
            p0 = grownLo.z;
            p1 = grownHi.z;
        } else {
            projectRectXZOnAxis(grownLo, grownHi, axes[i], p0, p1);
        }
        float q0 = 0, q1 = 0;
        projectQuadOnAxis(k0, k1, k2, k3, axes[i], q0, q1);
        if (overlapMeasure(p0, p1, q0, q1) < 0)
            return false;
        pens[i] = intervalMove(p0, p1, q0, q1);
    }

    // Ties prefer the edges to the probe's axes, e2 to e1 and z to x.
    const int edge = std::abs(pens[3]) <= std::abs(pens[2]) ? 3 : 2;
    const int probeAxis = std::abs(pens[1]) <= std::abs(pens[0]) ? 1 : 0;
    const int chosen = std::abs(pens[edge]) <= std::abs(pens[probeAxis]) ? edge : probeAxis;
    // The sign flips because pens holds moves of the obstacle. If the grown probe ends at x = 1.5
    // and an aligned obstacle starts at x = 1, the penetration is 0.5 along +x and the probe is
    // pushed by -0.5.
    pushX = -pens[chosen] * axes[chosen].x;
    pushZ = -pens[chosen] * axes[chosen].z;
    return true;
}

void extremeDirections(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2,
                       const Ogre::Vector3& p3, const Ogre::Vector3& d, Ogre::Vector3& least,
                       Ogre::Vector3& greatest) {
    const Ogre::Vector3* points[4] = {&p0, &p1, &p2, &p3};
    float alignment[4];
    for (int i = 0; i < 4; ++i) {
        // Normalising makes length irrelevant to the ranking; a zero vector stays zero and ranks
        // as if perpendicular to d.
        alignment[i] = normalisedIfLong(*points[i]).dotProduct(d);
        // Values that cannot be ordered leave both outputs as they were.
        if (std::isnan(alignment[i]))
            return;
    }
    float lowest = alignment[0], highest = alignment[0];
    for (int i = 1; i < 4; ++i) {
        lowest = std::min(lowest, alignment[i]);
        highest = std::max(highest, alignment[i]);
    }
    // Exact comparison works because lowest and highest are copies of entries in alignment. least
    // is written before greatest is looked up, so it must not be one of the input vectors.
    for (int i = 0; i < 4; ++i) {
        if (alignment[i] == lowest) {
            least = *points[i];
            break;
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (alignment[i] == highest) {
            greatest = *points[i];
            break;
        }
    }
}
