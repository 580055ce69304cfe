/*
 * Answers geometric questions about what stands near a soldier: a search box around a ray, a ray
 * test against a placed box, and a search for a ladder close by. probeObstacleBox does the hit
 * test, then has boxSideNormalXZ turn the hit distance into a face normal.
 */
#include "soldiers/ObstacleProbes.h"

#include "core/geometry/Intersections.h"
#include "world/StaticObject.h"

#include <OgreMatrix3.h>

#include <cmath>

Ogre::AxisAlignedBox segmentSquareBox(const Ogre::Ray& ray, float length) {
    // For a ray from x = 0 along +x with length 2, the middle is x = 1 and the box spans -1 to 3.
    const Ogre::Vector3 middle = ray.getPoint(length * 0.5f);
    return Ogre::AxisAlignedBox(middle.x - length, middle.y, middle.z - length, middle.x + length, middle.y,
                                middle.z + length);
}

Ogre::Vector3 boxSideNormalXZ(const Ogre::Ray& ray, float distance, const Ogre::AxisAlignedBox& box,
                              const Ogre::Matrix4& worldToLocal) {
    const Ogre::Vector3 direction = Ogre::Quaternion(worldToLocal.linear()) * ray.getDirection();
    const Ogre::Vector3 point = worldToLocal * ray.getOrigin() + direction * distance;
    const Ogre::Vector3 centre = box.getCenter();
    const Ogre::Vector3 half = box.getHalfSize();
    const float dx = point.x - centre.x;
    const float dz = point.z - centre.z;
    // The gaps to the nearest x and z faces. With half sizes 2 and 1 and an offset of (1.9, 0.3),
    // ax is 0.1 and az 0.7, so the x face is chosen; equal gaps go to z.
    const float ax = std::fabs(half.x - std::fabs(dx));
    const float az = std::fabs(half.z - std::fabs(dz));
    if (az > ax)
        return dx > 0.0f ? Ogre::Vector3::UNIT_X : Ogre::Vector3::NEGATIVE_UNIT_X;
    return dz > 0.0f ? Ogre::Vector3::UNIT_Z : Ogre::Vector3::NEGATIVE_UNIT_Z;
}

bool probeObstacleBox(const Ogre::AxisAlignedBox& box, const Ogre::Matrix4& localToWorld,
                      const Ogre::Matrix4& worldToLocal, const Ogre::Quaternion& rotation, const Ogre::Ray& ray,
                      float length, float limit, float baseHeight, bool& hit, float& top, Ogre::Vector3& normal) {
    // A soldier's ray at foot height must still meet low and high boxes.
    Ogre::AxisAlignedBox grown = box;
    if (grown.isFinite()) {
        grown.setMinimumY(grown.getMinimum().y - 0.8f);
        grown.setMaximumY(grown.getMaximum().y + 0.8f);
    }
    float distance = 0.0f;
    if (!rayHitsOrientedBox(ray, grown, worldToLocal, distance) || !(distance < length))
        return false;
    // From here hit and top are set even when the answer is false, so a caller can tell a box that
    // is too high from no box. The top comes from the box before it was grown.
    hit = true;
    Ogre::AxisAlignedBox world = box;
    world.transform(localToWorld);
    top = world.getMaximum().y - baseHeight;
    if (!(top < limit))
        return false;
    normal = rotation * boxSideNormalXZ(ray, distance, box, worldToLocal);
    return true;
}

bool findNearbyLadder(StaticObject* object, const Ogre::Vector3& position, float reach, StaticObject** found,
                      int32_t& ladderIndex, Ogre::Vector3& ladderVector) {
    if (!object)
        return false;
    // A reach of 0.5 gives 1.2 to each side. Height is not compared, and the outputs stay
    // untouched when no ladder is found.
    const float range = 2.0f * reach + 0.2f;
    const auto& ladders = object->getLadders();
    for (size_t i = 0; i < ladders.size(); ++i) {
        const Ogre::Vector3& foot = ladders[i].foot;
        if (std::fabs(foot.x - position.x) <= range && std::fabs(foot.z - position.z) <= range) {
            if (found)
                *found = object;
            ladderIndex = int32_t(i);
            ladderVector = ladders[i].normal;
            return true;
        }
    }
    return false;
}
