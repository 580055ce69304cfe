/*
 * Gathers what can be seen of hostile factions from an observer's place and view direction.
 * findVisibleEnemies and findTargetableEnemies are two settings of collectEnemiesInSight, which
 * yields Character objects. findVisibleEnemyPositions also takes in the virtual characters of
 * inactive blocks, so it yields plain positions, and when it finds too few it fills up with random
 * ground points towards a base, made by scatterAimPoints. Finds are appended to the caller's
 * vector, which is not cleared first.
 */
#include "game/Game.h"

#include "ai/Sight.h"
#include "ai/VehicleTask.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/Item.h"
#include "soldiers/Character.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <utility>

// What the soldier AI sees: a cone test per soldier, no lines of sight.

namespace {

// A gun that sees fewer enemies than this is given random aim points.
const size_t FEW_VISIBLE_ENEMIES = 5;
const int32_t NEAREST_BASES_FOR_AIM = 4;
const int32_t AIM_POINT_COUNT = 10;
// The middle of the scattered points lies at most this far from the gun, however distant the base
// is.
const float AIM_POINT_CENTRE_LIMIT = 30.0f;
// Both spreads are half-widths: up to 10 nearer or farther than the centre, and up to 30 to either
// side.
const float AIM_POINT_DEPTH_SPREAD = 10.0f;
const float AIM_POINT_SIDE_SPREAD = 30.0f;

}  // namespace

void Game::findVisibleEnemies(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                              const Ogre::Vector3& viewDirection, std::vector<Character*>& out,
                              const SightParams& params) const {
    collectEnemiesInSight(block, factionId, observer, viewDirection, out, params, false, false);
}

void Game::findTargetableEnemies(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                                 const Ogre::Vector3& viewDirection, std::vector<Character*>& out,
                                 const SightParams& params, bool vehiclesOnly) const {
    collectEnemiesInSight(block, factionId, observer, viewDirection, out, params, true, vehiclesOnly);
}

void Game::collectEnemiesInSight(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                                 const Ogre::Vector3& viewDirection, std::vector<Character*>& out,
                                 const SightParams& params, bool skipWounded, bool vehiclesOnly) const {
    // This buffer outlives the call and is shared by all searches, so nothing called in the loop
    // below may start another search: it would change the vector being walked.
    std::vector<Character*>& near = sightCharactersScratch;
    blockGrid->getCharactersNearBlock(block, near, false);
    const Ogre::Vector3 view = groundPlaneDirection(viewDirection);
    for (Character* character : near) {
        if (!character || character->isDead() || !areHostileFactions(factionId, character->getFactionId()))
            continue;
        // Soldiers whose faction is missing or no longer active are not reported, even when their
        // faction id counts as hostile.
        const Faction* faction = character->getFaction();
        if (!faction || !faction->isActive())
            continue;
        if ((skipWounded && character->isWounded()) || (vehiclesOnly && !character->isInVehicle()))
            continue;
        if (isInSight(character->getDetectability(), character->getPosition(), params, observer, view))
            out.push_back(character);
    }
}

void Game::findVisibleEnemyPositions(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                                     const Ogre::Vector3& viewDirection, std::vector<Ogre::Vector3>& out,
                                     const SightParams& params, VehicleTask* task) const {
    if (!block)
        return;
    const Ogre::Vector3 view = groundPlaneDirection(viewDirection);
    // The caller may pass a vector that already holds positions; only those added after this mark
    // count towards FEW_VISIBLE_ENEMIES.
    const size_t firstFound = out.size();
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    blockGrid->getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    for (int32_t r = firstRow; r <= lastRow; ++r) {
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            WorldBlock* near = blockGrid->getBlock(c, r);
            if (!near)
                continue;
            // An active block is read through its characters, an inactive one through its virtual
            // characters. The continue at the end of this branch keeps a block from being read
            // both ways.
            if (near->isActive()) {
                for (Character* character : near->getCharacters()) {
                    if (!character || character->isDead() ||
                        !areHostileFactions(factionId, character->getFactionId()))
                        continue;
                    const Ogre::Vector3 position = character->getPosition();
                    if (isInSight(character->getDetectability(), position, params, observer, view))
                        out.push_back(position);
                }
                continue;
            }
            for (VirtualCharacter* virtualCharacter : near->getVirtualCharacters()) {
                if (!virtualCharacter || virtualCharacter->isDead() ||
                    !areHostileFactions(factionId, virtualCharacter->getFactionId()))
                    continue;
                Ogre::Vector3 position = virtualCharacter->getPosition();
                // Virtual characters are tested with a fixed detectability of 1. The ground height
                // is looked up only for those that pass, so the test still uses the stored height.
                if (!isInSight(1.0f, position, params, observer, view))
                    continue;
                position.y = blockGrid->getGroundHeightWithObject(position, near, nullptr);
                out.push_back(position);
            }
        }
    }
    // With five or more finds the search ends here, and task->nearOwnBase keeps the value it had
    // before the call.
    if (out.size() - firstFound >= FEW_VISIBLE_ENEMIES)
        return;

    std::vector<Ogre::Vector3> aimPoints;
    const GovernArea* base = block->getGovernArea();
    WorldBlock* baseBlock = base ? base->getWorldBlock() : nullptr;
    // Near the centre of an own base the gun gets aim points only when it looks away from that
    // base, towards another one. Anywhere else, including a block without a base, the nearest
    // foreign base gives the direction.
    if (base && base->getOwnerId() == factionId && baseBlock && baseBlock->isWithinGridDistance(block, 1)) {
        if (task)
            task->nearOwnBase = true;
        const Ogre::Vector3 toBase = groundPlaneDirection(baseBlock->getCenter() - observer);
        // A negative dot product means the own base lies more than 90 degrees off the view, so
        // behind the gun. A gun facing its own base gets no random points.
        if (toBase.dotProduct(view) < 0.0f) {
            for (GovernArea* other : findNearestBases(observer, NEAREST_BASES_FOR_AIM, base)) {
                WorldBlock* otherBlock = other->getWorldBlock();
                if (!otherBlock)
                    continue;
                const Ogre::Vector3 toOther = groundPlaneDirection(otherBlock->getCenter() - observer);
                // The bases come nearest first, and the first one inside the narrow cone is used
                // alone. With a highDot of 0.9 it must lie within about 26 degrees of the view.
                if (toOther.dotProduct(view) > params.highDot) {
                    scatterAimPoints(observer, toOther, distanceXZ(observer, otherBlock->getCenter()),
                                     aimPoints);
                    break;
                }
            }
        }
    } else {
        if (task)
            task->nearOwnBase = false;
        Ogre::Vector3 foreignCentre = Ogre::Vector3::ZERO;
        if (findNearestForeignBasePosition(block, factionId, foreignCentre)) {
            const Ogre::Vector3 toForeign = groundPlaneDirection(foreignCentre - observer);
            if (toForeign.dotProduct(view) > params.highDot)
                scatterAimPoints(observer, toForeign, distanceXZ(observer, foreignCentre), aimPoints);
        }
    }
    // The scatter is wider than many cones: from a centre 30 ahead, a point can end up 20 ahead
    // and 30 to the side, some 56 degrees off. Each point therefore has to pass the same sight
    // test as a soldier, and fewer than AIM_POINT_COUNT may remain.
    for (const Ogre::Vector3& point : aimPoints) {
        if (isInSight(1.0f, point, params, observer, view))
            out.push_back(point);
    }
}

std::vector<GovernArea*> Game::findNearestBases(const Ogre::Vector3& point, int32_t count,
                                                const GovernArea* leaveOut) const {
    std::vector<std::pair<float, GovernArea*>> ranked;
    for (GovernArea* base : objectRegistry->getGovernAreas()) {
        // Bases without a world block have no centre to measure from, so they are left out;
        // callers still test the block themselves.
        if (!base || base == leaveOut || !base->getWorldBlock())
            continue;
        ranked.emplace_back(distanceXZ(point, base->getWorldBlock()->getCenter()), base);
    }
    // Only the distances are compared. Being stable, the sort leaves equally distant bases in
    // registry order instead of letting pointer values decide.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const std::pair<float, GovernArea*>& a, const std::pair<float, GovernArea*>& b) {
                         return a.first < b.first;
                     });
    std::vector<GovernArea*> nearest;
    // With fewer bases than asked for the result is shorter, and a count of 0 or less gives an
    // empty one.
    for (size_t i = 0; i < ranked.size() && int32_t(i) < count; ++i)
        nearest.push_back(ranked[i].second);
    return nearest;
}

void Game::scatterAimPoints(const Ogre::Vector3& origin, const Ogre::Vector3& direction, float distance,
                            std::vector<Ogre::Vector3>& out) const {
    // A base 200 away puts the centre 30 out, a base 12 away puts it at 12. The direction must
    // have unit length, or this distance and the depth spread would be scaled with it.
    const Ogre::Vector3 centre = origin + direction * std::min(distance, AIM_POINT_CENTRE_LIMIT);
    const Ogre::Vector3 side = perpendicularXZ(direction);
    for (int32_t i = 0; i < AIM_POINT_COUNT; ++i) {
        const float along = randomRange(-AIM_POINT_DEPTH_SPREAD, AIM_POINT_DEPTH_SPREAD);
        const float across = randomRange(-AIM_POINT_SIDE_SPREAD, AIM_POINT_SIDE_SPREAD);
        Ogre::Vector3 point = centre + direction * along + side * across;
        // A point that falls where there is no block is dropped and not drawn again.
        WorldBlock* pointBlock = blockGrid->getBlockAt(point);
        if (!pointBlock)
            continue;
        point.y = blockGrid->getGroundHeightWithObject(point, pointBlock, nullptr);
        out.push_back(point);
    }
}
