/*
 * Finds the characters, static objects, vehicles, items and blocks near a block or along a ray or
 * line. Neighbourhood queries walk a clamped rectangle of blocks, while vehicles are picked by
 * distance from the grid's whole vehicle list. The line queries and the static ray query step
 * through blocks with BlockLineWalker. Several const methods gather into scratch members, so calls
 * that share such a list must not overlap, and its contents last only until the next call that
 * uses it.
 */
#include "world/BlockGrid.h"

#include "ai/BlockLineWalker.h"
#include "core/MathUtil.h"
#include "core/geometry/Intersections.h"
#include "definitions/VehicleSpec.h"
#include "items/Grenade.h"
#include "items/ItemRules.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "world/World.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <algorithm>
#include <limits>

namespace {

// How far the ray query looks into the neighbouring blocks.
const float RAY_BLOCK_REACH = 70.0f;
// A vehicle moving slower than this (|vx| + |vz|) counts as standing still.
const float NEAR_BLOCK_STILL_SPEED = 0.2f;
// Cover candidates lie within this much more than the extra range.
const float COVER_CANDIDATE_RANGE = 30.0f;

// The blocks around a block that the neighbourhood queries walk: 3 by 3 when
// narrow, else 5 by 5, clamped to the grid.
struct GridNearRange {
    // The last column and row are included, so loops over the range run with <=.
    int32_t firstColumn, firstRow, lastColumn, lastRow;
};

GridNearRange gridNearRange(const BlockGrid& grid, const WorldBlock* block, bool narrow) {
    int32_t column, row;
    block->getGridIndex(column, row);
    GridNearRange range;
    if (narrow)
        grid.getBlockRange(column, row, range.firstColumn, range.firstRow, range.lastColumn, range.lastRow, 1);
    else
        grid.getWideBlockRange(column, row, range.firstColumn, range.firstRow, range.lastColumn, range.lastRow, 1);
    return range;
}

}  // namespace

// Neighbourhood queries.

void BlockGrid::getCharactersNearBlock(WorldBlock* block, std::vector<Character*>& out, bool narrow) const {
    // The list is emptied before the null check, so a null block gives an empty result instead of
    // leftovers.
    out.clear();
    if (!block)
        return;
    const GridNearRange range = gridNearRange(*this, block, narrow);
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
            if (WorldBlock* near = getBlock(c, r)) {
                const std::vector<Character*>& characters = near->getCharacters();
                out.insert(out.end(), characters.begin(), characters.end());
            }
        }
    }
}

void BlockGrid::getStaticObjectsNearBlock(WorldBlock* block, std::vector<StaticObject*>& out, bool withVehicles,
                                     bool withShields, bool narrow, bool withMovingVehicles) const {
    out.clear();
    if (!block)
        return;
    const GridNearRange range = gridNearRange(*this, block, narrow);
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
            WorldBlock* near = getBlock(c, r);
            if (!near)
                continue;
            const std::vector<StaticObject*>& objects = near->getStaticObjects();
            out.insert(out.end(), objects.begin(), objects.end());
            if (!withShields)
                continue;
            for (Character* character : near->getCharacters()) {
                if (!character || character->isDead())
                    continue;
                // Shields come from the weapon a living character currently uses, and only the
                // first shield object of that weapon is taken.
                Weapon* weapon = character->getCurrentWeapon();
                if (weapon && weapon->isInWorld() && weapon->hasShields()) {
                    if (StaticObject* shield = weapon->getShieldObject(0))
                        out.push_back(shield);
                }
            }
        }
    }
    if (!withVehicles)
        return;
    // This list is shared with findVehicleHitByRay and hasEnemyRadioJammerNear, so this method
    // must not be called while one of them is walking it. The vehicle search ignores narrow and
    // uses the same distance either way.
    std::vector<Vehicle*>& near = nearVehiclesScratch;
    near.clear();
    getVehiclesNearBlock(block, near, 2.0f);
    for (Vehicle* vehicle : near) {
        if (!vehicle->isActive())
            continue;
        // A broken vehicle is taken at any speed. The comparison is negated so that a velocity
        // that is not a number counts as moving and is left out.
        if (!withMovingVehicles && !vehicle->isBroken() &&
            !(lengthXZManhattan(vehicle->getVelocity()) < NEAR_BLOCK_STILL_SPEED))
            continue;
        if (StaticObject* body = vehicle->getCollisionObject())
            out.push_back(body);
    }
}

void BlockGrid::getVehiclesNearBlock(WorldBlock* block, std::vector<Vehicle*>& out, float range) const {
    // Results are appended and out is not cleared, so callers that want a fresh list clear it
    // first.
    if (!block)
        return;
    const Ogre::AxisAlignedBox& box = block->getBox();
    // A null box leaves the width at 0, and then no vehicle passes the strict comparison below; an
    // infinite box gives an infinite limit.
    float width = 0.0f;
    if (box.isInfinite())
        width = std::numeric_limits<float>::infinity();
    else if (box.isFinite())
        width = box.getSize().x;
    // For a block 50 wide, range 2 gives 50 * 1.5 * 2 = 150 from the centre. A range below 1 is
    // replaced by 2, so 0.5 gives 150 as well.
    const float limit = width * 1.5f * (range < 1.0f ? 2.0f : range);
    const Ogre::Vector3 centre = block->getCenter();
    for (Vehicle* vehicle : vehicles) {
        if (vehicle && vehicle->isActive() && maxAbsXZ(vehicle->getPosition() - centre) < limit)
            out.push_back(vehicle);
    }
}

void BlockGrid::getVehiclesInBlock(const WorldBlock* block, std::vector<Vehicle*>& out) const {
    // Unlike getVehiclesNearBlock, an infinite box yields nothing here. Found vehicles are
    // appended to out.
    if (!block || !block->getBox().isFinite())
        return;
    // Half the x size serves both axes, which relies on blocks being square. A vehicle exactly on
    // the border is not counted.
    const float halfWidth = block->getBox().getSize().x * 0.5f;
    const Ogre::Vector3 centre = block->getCenter();
    for (Vehicle* vehicle : vehicles) {
        if (vehicle && vehicle->isActive() && maxAbsXZ(vehicle->getPosition() - centre) < halfWidth)
            out.push_back(vehicle);
    }
}

float BlockGrid::getNearBlockGatherRange() const {
    // This is three block widths: a world of 1000 with 20 columns gives 50 * 1.5 * 2 = 150. The
    // column check keeps the division from dividing by zero.
    return world && blockColumns > 0 ? world->getSize() / float(blockColumns) * 1.5f * 2.0f : 0.0f;
}

void BlockGrid::gatherFreeItemsNearBlock(const WorldBlock* block, std::vector<Grenade*>& out) const {
    out.clear();
    if (block)
        gatherLooseItems(grenades, block->getCenter(), out, getNearBlockGatherRange(), -1.0f);
}

bool BlockGrid::findFirstStaticHitByRay(const Ogre::Ray& ray, WorldBlock* block, StaticObject** object, float* distance,
                                   bool walkableOnly) const {
    StaticObject* found = nullptr;
    // Without a hit, or with a null block, the caller gets a null object and the distance -1.
    float nearest = -1.0f;
    if (block) {
        rayStaticsScratch.clear();
        rayStaticsScratch.insert(rayStaticsScratch.end(), block->getStaticObjects().begin(),
                                 block->getStaticObjects().end());
        // The start block's objects are already in the list, so it is passed as the block to skip;
        // otherwise they would be tested twice.
        collectStaticsAlongRay(ray.getOrigin(), ray.getDirection(), block, rayStaticsScratch);
        for (StaticObject* candidate : rayStaticsScratch) {
            // An object must be both transparent and see-through to let the ray pass; one of the
            // two is not enough.
            if (!candidate->isIntact() || !candidate->collides() ||
                (candidate->isTransparent() && candidate->isSeeThrough()) ||
                (walkableOnly && !candidate->isWalkable()))
                continue;
            float t = -1.0f;
            bool hit = false;
            if (candidate->getShapeType() == StaticObject::SHAPE_CYLINDER)
                hit = rayHitsSphereInHeightBand(ray, candidate->getPosition(), candidate->getRadius(),
                                                candidate->getHeight(), t);
            else if (candidate->getShapeType() == StaticObject::SHAPE_BOX)
                hit = rayHitsOrientedBox(ray, candidate->getLocalBox(), candidate->getInverseTransform(), t);
            // The check on found comes first because nearest starts at -1, which no valid distance
            // could beat. On equal distances the earlier candidate stays.
            if (hit && t >= 0.0f && (!found || t < nearest)) {
                found = candidate;
                nearest = t;
            }
        }
    }
    if (object)
        *object = found;
    if (distance)
        *distance = nearest;
    return found != nullptr;
}

void BlockGrid::collectStaticsAlongRay(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                  const WorldBlock* skip, std::vector<StaticObject*>& out) const {
    const Ogre::Vector3 from(origin.x, 0.0f, origin.z);
    Ogre::Vector3 along(direction.x, 0.0f, direction.z);
    // The flattened direction is stretched to length 1, so a steep ray such as (0.6, -0.8, 0)
    // still reaches 70 along x. A vertical ray has almost no flat part and stays at the origin's
    // place.
    if (along.length() > 1e-8f)
        along.normalise();
    BlockLineWalker walker;
    walker.start(this, from, from + RAY_BLOCK_REACH * along, true);
    while (!walker.isDone()) {
        const WorldBlock* block = walker.next();
        if (block && block != skip)
            out.insert(out.end(), block->getStaticObjects().begin(), block->getStaticObjects().end());
    }
}

void BlockGrid::getBlocksAlongLine(const Ogre::Vector3& from, const Ogre::Vector3& to,
                              std::vector<WorldBlock*>& out) const {
    out.clear();
    BlockLineWalker walker;
    walker.start(this, from, to, true);
    // Blocks are stored as the walker returns them, without a null check, so readers of the list
    // test each entry.
    while (!walker.isDone())
        out.push_back(walker.next());
}

bool BlockGrid::lineCrossesWater(const Ogre::Vector3& from, const Ogre::Vector3& to, bool allowBridges) const {
    BlockLineWalker walker;
    walker.start(this, from, to, true);
    while (!walker.isDone()) {
        const WorldBlock* block = walker.next();
        // The test is per block: water flagged anywhere in a crossed block counts, even if the
        // line misses it. With allowBridges, a single platform in the block is enough to let the
        // line pass.
        if (block && block->hasWater() && (!allowBridges || block->getPlatforms().empty()))
            return true;
    }
    return false;
}

bool BlockGrid::lineCrossesWalls(const Ogre::Vector3& from, const Ogre::Vector3& to) const {
    getBlocksAlongLine(from, to, lineBlocksScratch);
    lineWallsScratch.clear();
    for (const WorldBlock* block : lineBlocksScratch) {
        if (!block)
            continue;
        for (TrenchLine* line : block->getTrenchLines()) {
            // The same trench line can be listed by several of the crossed blocks; it is kept once
            // so that the crossing test does not repeat it.
            if (std::find(lineWallsScratch.begin(), lineWallsScratch.end(), line) == lineWallsScratch.end())
                lineWallsScratch.push_back(line);
        }
    }
    return segmentCrossesTrenchLines(lineWallsScratch, from, to);
}

void BlockGrid::collectCoverCandidates(WorldBlock* block, const Ogre::Vector3& point, std::vector<StaticObject*>& out,
                                       float extraRange, const Vehicle* excludedVehicle, bool includeShields) const {
    std::vector<StaticObject*>& near = coverObjectsScratch;
    // The flags ask for the wide neighbourhood and for vehicles that are broken or standing still,
    // so a driving vehicle is not offered as cover.
    getStaticObjectsNearBlock(block, near, true, includeShields, false, false);
    const StaticObject* excluded = excludedVehicle ? excludedVehicle->getCollisionObject() : nullptr;
    const float range = extraRange + COVER_CANDIDATE_RANGE;
    for (StaticObject* object : near) {
        if (!object || !object->isIntact() || !object->isUsableForCover() || object == excluded)
            continue;
        // With an extra range of 10, objects nearer than 40 are taken. They are appended, so out
        // keeps what it held before.
        if (lengthXZManhattan(object->getPosition() - point) < range)
            out.push_back(object);
    }
}

void BlockGrid::findVehicleHitByRay(const Ogre::Ray& ray, WorldBlock* block, Vehicle** hitVehicle, float* hitDistance,
                                    int32_t* shieldIndex) const {
    Vehicle* best = nullptr;
    float bestDistance = -1.0f;
    int32_t bestShield = -1;
    if (block) {
        std::vector<Vehicle*>& near = nearVehiclesScratch;
        near.clear();
        getVehiclesNearBlock(block, near, 2.0f);
        for (Vehicle* vehicle : near) {
            float distance = 0.0f;
            // Distances are compared only once a best hit exists, because bestDistance starts at
            // -1.
            if (rayHitsOrientedBox(ray, vehicle->getBoundingBox(), vehicle->getInverseTransform(), distance) &&
                distance >= 0.0f && (!best || distance < bestDistance)) {
                best = vehicle;
                bestDistance = distance;
                bestShield = -1;
            }
            // Shields compete with all hits so far, and they are tested even if the ray misses the
            // vehicle's box. A body at 12 with a shield at 10 reports the vehicle, 10 and the
            // shield's index; a body hit at 11 on a later vehicle changes nothing.
            for (const VehicleTurret& turret : vehicle->getTurrets()) {
                Weapon* weapon = turret.weapon;
                if (!weapon)
                    continue;
                int32_t shield = -1;
                float shieldDistance = -1.0f;
                if (weapon->intersectShields(ray, shield, shieldDistance) && shield >= 0 &&
                    (!best || shieldDistance < bestDistance)) {
                    best = vehicle;
                    bestDistance = shieldDistance;
                    // The index counts within one turret's weapon and does not tell which turret
                    // it was. A body hit reports -1.
                    bestShield = shield;
                }
            }
        }
    }
    if (hitVehicle)
        *hitVehicle = best;
    if (hitDistance)
        *hitDistance = bestDistance;
    if (shieldIndex)
        *shieldIndex = bestShield;
}

bool BlockGrid::hasEnemyRadioJammerNear(WorldBlock* block, int32_t factionId) const {
    std::vector<Vehicle*>& near = nearVehiclesScratch;
    near.clear();
    getVehiclesNearBlock(block, near, 2.0f);
    // A null block leaves the list empty, so the answer is false. One intact, unlocked vehicle
    // with another owner and the jamming flag in its spec is enough.
    for (const Vehicle* vehicle : near) {
        if (vehicle->getOwnerId() != factionId && !vehicle->isBroken() && !vehicle->isLocked() &&
            vehicle->getSpec() && vehicle->getSpec()->jams_enemy_radio)
            return true;
    }
    return false;
}
