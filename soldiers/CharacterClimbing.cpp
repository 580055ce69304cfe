// What lies ahead of a soldier: a low wall to shoot over, a trench wall or
// ladder to climb, and whether the straight way to a point is free.

#include "soldiers/Character.h"

#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/geometry/Directions.h"
#include "core/geometry/Intersections.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/ObstacleProbes.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <cmath>

namespace {

// Set while the soldier is on a ladder.
const int32_t LADDER_UP_FLAG = 15;
const int32_t LADDER_DOWN_FLAG = 16;

// A box this much taller than the soldier is out of reach.
const float SHOOT_OVER_LIMIT = 1.6f;
// Just above the soldier's height, so a vehicle as high as he is counts.
const float VEHICLE_SHOOT_OVER_LIMIT = std::nextafter(1.9f, 2.0f);
const float TALL_CYLINDER = 3.0f;
const float CLIMB_STILL_VEHICLE_SPEED = 0.1f;
const float WALL_CLIMB_LIMIT = 3.5f;
const float LADDER_ON_LOW_WALL_LIMIT = 1.5f;

// The game's range that reaches three block widths.
const float CLIMB_VEHICLE_RANGE = 0.0f;

// Not destroyed, solid and not what the soldier stands on.
bool isCandidate(const StaticObject* object, const GroundObject* standingOn) {
    // The null test comes first, so lists with empty entries can be passed through here.
    return object && object->isIntact() && object->collides() && object != standingOn;
}

// The vehicle supplies its world-to-local matrix, so the local-to-world one that the probe also
// needs is made by inverting it back.
bool probeVehicle(const Vehicle& vehicle, const Ogre::Ray& ray, float length, float limit, float baseHeight,
                  bool& hit, float& top, Ogre::Vector3& normal) {
    const Ogre::Matrix4& worldToLocal = vehicle.getInverseTransform();
    return probeObstacleBox(vehicle.getCharacterCollisionBox(), worldToLocal.inverse(), worldToLocal,
                            vehicle.getOrientation(), ray, length, limit, baseHeight, hit, top, normal);
}

bool probeStaticObject(const StaticObject& object, const Ogre::Ray& ray, float length, float limit, float baseHeight,
                       bool& hit, float& top, Ogre::Vector3& normal) {
    return probeObstacleBox(object.getLocalBox(), object.getTransform(), object.getInverseTransform(),
                            object.getOrientation(), ray, length, limit, baseHeight, hit, top, normal);
}

}  // namespace

// Callers use the returned block without testing it, so a soldier outside any block has to end in
// fatalError here.
WorldBlock* Character::requireClimbingBlock() const {
    WorldBlock* block = getWorldBlock();
    if (!block) {
        log("CHECK: climbing, bad worldblock");
        fatalError();
    }
    return block;
}

// The result is the nearVehicles member itself, cleared and refilled by each call, so it must not
// be held across another call. Without a block grid it is empty.
const std::vector<Vehicle*>& Character::gatherNearVehicles(WorldBlock* block) {
    nearVehicles.clear();
    if (blockGrid)
        blockGrid->getVehiclesNearBlock(block, nearVehicles, CLIMB_VEHICLE_RANGE);
    return nearVehicles;
}

// The ray starts one radius behind the soldier's centre, so that an obstacle he already touches
// still lies ahead of its origin. Lengths measured along it therefore include that extra radius.
Ogre::Ray Character::probeRay(const Ogre::Vector3& direction) const {
    return Ogre::Ray(getPosition() - direction * getRadius(), direction);
}

// Looks towards fireTarget for something low enough to shoot over, trying static objects, then
// vehicles, then shields carried by others. The first successful probe ends the search, which need
// not be the nearest obstacle. The hit flag is reset only here and is shared by all the probes.
bool Character::findClimbableObstacle(float& height, Ogre::Vector3& normal, bool& hit, StaticObject** object) {
    WorldBlock* block = requireClimbingBlock();
    hit = false;
    if (object)
        *object = nullptr;
    const Ogre::Vector3 position = getPosition();
    const float r = getRadius();
    const Ogre::Ray ray = probeRay(groundPlaneDirection(fireTarget - position));
    const Ogre::AxisAlignedBox rayBox = segmentSquareBox(ray, 2.0f * r + 3.0f);
    // With a radius of 0.4 the ray is 2.8 long and starts 0.4 behind the centre, so it reaches 2.4
    // ahead of it.
    const float length = 2.0f * r + 2.0f;

    for (StaticObject* candidate : block->getStaticObjects()) {
        if (!isCandidate(candidate, groundObject))
            continue;
        if (candidate->getShapeType() == StaticObject::SHAPE_CYLINDER && candidate->getHeight() > TALL_CYLINDER)
            continue;
        // The flat overlap test is a cheap way to drop distant objects before the exact probe.
        if (!boxesOverlapXZ(candidate->getWorldBox(), rayBox))
            continue;
        if (probeStaticObject(*candidate, ray, length, SHOOT_OVER_LIMIT, position.y, hit, height, normal)) {
            if (object)
                *object = candidate;
            return true;
        }
    }

    for (Vehicle* vehicle : gatherNearVehicles(block)) {
        // A vehicle that moves faster than the limit is no steady rest to shoot over.
        if (!vehicle->isActive() || vehicle->getVelocity().length() > CLIMB_STILL_VEHICLE_SPEED)
            continue;
        if (probeVehicle(*vehicle, ray, length, VEHICLE_SHOOT_OVER_LIMIT, position.y, hit, height, normal)) {
            if (object)
                *object = vehicle->getCollisionObject();
            return true;
        }
    }

    for (Character* other : block->getCharacters()) {
        if (!other || other == this || other->isDead())
            continue;
        const Weapon* weapon = other->getCurrentWeapon();
        const StaticObject* shield = weapon ? weapon->getShieldObject(0) : nullptr;
        if (!shield || !boxesOverlapXZ(shield->getWorldBox(), rayBox))
            continue;
        // A shield found here leaves the object output null, so a caller can get true without an
        // object.
        if (probeStaticObject(*shield, ray, length, SHOOT_OVER_LIMIT, position.y, hit, height, normal))
            return true;
    }
    return false;
}

// Finds a trench wall in the direction of movement that can be climbed directly or by a ladder. A
// soldier already on a ladder gets false at once, with the outputs as the caller left them. Height
// and hitDistance are also written for walls that are then passed over, so they count only when
// the result is true.
bool Character::findWallToClimb(float& height, Ogre::Vector3& normal, StaticObject** object, int32_t& ladderIndex,
                                bool& onLadder, float& hitDistance) {
    WorldBlock* block = requireClimbingBlock();
    if (isStateFlagSet(LADDER_UP_FLAG) || isStateFlagSet(LADDER_DOWN_FLAG))
        return false;
    ladderIndex = -1;
    onLadder = false;
    StaticObject* found = nullptr;

    Ogre::Vector3 direction = normalisedIfLong(moveDirection);
    // A soldier who is not moving is taken to face the wall, except that one with a cover object
    // is taken to have his back to it.
    if (direction.length() < 0.0001f)
        direction = coverObject ? -forward : forward;
    direction = groundPlaneDirection(direction);

    const Ogre::Vector3 position = getPosition();
    // With a radius of 0.4 the reach is 1.5 from the ray's origin, which is 1.1 ahead of the
    // soldier's centre.
    const float reach = 2.0f * getRadius() + 0.7f;
    const Ogre::Ray ray = probeRay(direction);
    const Ogre::AxisAlignedBox rayBox = segmentSquareBox(ray, reach);

    for (StaticObject* candidate : block->getStaticObjects()) {
        if (!candidate || !candidate->isIntact() || candidate->getShapeType() != StaticObject::SHAPE_BOX)
            continue;
        const TrenchLine* line = candidate->getTrenchLine();
        if (!line || !line->isClimbable() || !boxesOverlapXZ(candidate->getWorldBox(), rayBox))
            continue;
        const Ogre::AxisAlignedBox& box = candidate->getLocalBox();
        // A null or infinite box has no usable corners to grow.
        if (!box.isFinite())
            continue;
        // A solid wall is climbed from a little above its top.
        Ogre::AxisAlignedBox grown = box;
        // The ray runs level at the soldier's own height, so the box is stretched to catch it when
        // he stands somewhat below or above the wall. A solid box from 0 to 2 is tested from -0.8
        // to 2.5, one that does not collide from -0.8 to 1.95.
        grown.setMinimumY(box.getMinimum().y - 0.8f);
        grown.setMaximumY(box.getMaximum().y + (candidate->collides() ? 0.5f : -0.05f));
        float distance = 0.0f;
        // Written as a negated comparison, the test also drops a distance that is not a number.
        if (!rayHitsOrientedBox(ray, grown, candidate->getInverseTransform(), distance) || !(distance < reach))
            continue;
        hitDistance = distance;
        Ogre::AxisAlignedBox world = box;
        world.transform(candidate->getTransform());
        // The height comes from the real box, not the grown one: a top at 5.0 with the soldier at
        // 2.0 gives 3.0, which is under the limit and can be climbed.
        height = world.getMaximum().y - position.y;
        if (height < WALL_CLIMB_LIMIT) {
            found = candidate;
            // The side is worked out in the wall's local space, so its normal has to be rotated
            // into the world.
            normal = candidate->getOrientation() *
                     boxSideNormalXZ(ray, distance, box, candidate->getInverseTransform());
            Ogre::Vector3 ladder;
            // On a low wall a ladder close by takes over the normal. The null argument leaves
            // found as the wall itself.
            if (height < LADDER_ON_LOW_WALL_LIMIT &&
                findNearbyLadder(candidate, position - normal, getRadius(), nullptr, ladderIndex, ladder)) {
                normal = ladder;
                onLadder = true;
            }
            break;
        }
        // A wall of 3.5 or more can be climbed only by a ladder, so the ladder search is given
        // found to fill. Without a ladder the loop goes on to the next wall.
        if (findNearbyLadder(candidate, position, getRadius(), &found, ladderIndex, normal))
            break;
    }
    if (object)
        *object = found;
    return found != nullptr;
}

// The first obstacle the ray meets in list order decides: a successful probe answers true at once,
// and a hit without success answers false. What comes later in the lists is then not looked at.
bool Character::hasClearLineTo(const Ogre::Vector3& target) {
    WorldBlock* block = requireClimbingBlock();
    const Ogre::Vector3 position = getPosition();
    const Ogre::Vector3 delta(target.x - position.x, 0.0f, target.z - position.z);
    const float distance = delta.length();
    const Ogre::Vector3 direction = normalisedIfLong(delta);
    // A dot product below -0.2 means the target lies more than about 101 degrees away from the
    // aim, which counts as behind the soldier.
    if (direction.dotProduct(groundPlaneDirection(aimDirection)) < -0.2f)
        return false;

    const Ogre::Ray ray = probeRay(direction);
    // The radius makes up for the ray's start behind the centre, so the ray ends at the target: 5
    // away with a radius of 0.4 gives 5.4.
    const float length = getRadius() + distance;
    const Ogre::AxisAlignedBox rayBox = segmentSquareBox(ray, length);
    const float limit = crouching ? 1.2f : 1.8f;
    float top = 0.0f;
    Ogre::Vector3 normal;

    for (StaticObject* candidate : block->getStaticObjects()) {
        if (!isCandidate(candidate, groundObject) || candidate->getShapeType() != StaticObject::SHAPE_BOX ||
            !boxesOverlapXZ(candidate->getWorldBox(), rayBox))
            continue;
        // Nobody passes what is mostly see-through, such as the map's edge.
        const float objectLimit = candidate->getTransparency() > 0.5f ? 0.0f : limit;
        // A fresh flag for each obstacle keeps an earlier hit from being blamed on this one.
        bool hit = false;
        if (probeStaticObject(*candidate, ray, length, objectLimit, position.y, hit, top, normal))
            return true;
        if (hit)
            return false;
    }

    for (Vehicle* vehicle : gatherNearVehicles(block)) {
        // Unlike in findClimbableObstacle, moving vehicles count here too.
        if (!vehicle->isActive())
            continue;
        bool hit = false;
        if (probeVehicle(*vehicle, ray, length, limit, position.y, hit, top, normal))
            return true;
        if (hit)
            return false;
    }
    return true;
}
