/*
 * Sorts the soldiers around a point into hostiles and friendlies, and turns static objects into
 * cover positions against a threat. Both methods only append to the caller's lists, so the results
 * of several calls add up, and an early return leaves the lists as they were. Sides are judged
 * from the leader's faction, and the squad's combat state decides how strictly cover is tested.
 */
#include "factions/CoverSpot.h"
#include "factions/TeamInfo.h"

#include "core/Log.h"
#include "core/MathUtil.h"
#include "items/Item.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/BlockGrid.h"

#include <algorithm>

// The squad's cover positions and the soldiers around it.

void TeamInfo::gatherNearbyCharacters(const Ogre::Vector3& position, std::vector<Character*>* hostiles,
                                      std::vector<Character*>* friendlies, float range) const {
    if (!mLeader || !mRegistry)
        return;
    if (!mLeader->getPerson()) {
        log("WARNING, going to crash, team leader's person data is invalid");
        const std::vector<Character*>& active = mRegistry->getCharacters();
        if (std::find(active.begin(), active.end(), mLeader) != active.end())
            log("- leader is among active characters anyhow");
        return;
    }
    WorldBlock* block = mGrid->getBlockAt(position);
    if (!block)
        return;
    mGrid->getCharactersNearBlock(block, mNearCharacters, false);
    const int32_t leaderFaction = mLeader->getFactionId();
    for (Character* character : mNearCharacters) {
        if (!character || character->isDead())
            continue;
        // With a range of 10, offsets of 6 and 5 sum to 11 and drop out, though the straight
        // distance is about 7.8. A sum equal to the range is out too.
        if (!(lengthXZManhattan(character->getPosition() - position) < range))
            continue;
        // A soldier whose side has no list is dropped, not moved to the other list.
        std::vector<Character*>* list =
            areHostileFactions(character->getFactionId(), leaderFaction) ? hostiles : friendlies;
        if (list)
            list->push_back(character);
    }
}

void TeamInfo::collectCoverSpots(const StaticObject* object, const Ogre::Vector3& threat,
                                 std::vector<PositionSlot>& slots) const {
    if (!object)
        return;
    const Ogre::Vector3 groundThreat(threat.x, 0.0f, threat.z);
    if (object->getShapeType() == StaticObject::SHAPE_CYLINDER) {
        PositionSlot slot;
        slot.position = coverPointBehindCylinder(object->getPosition(), object->getRadius(), threat);
        slot.reference = groundThreat;
        slots.push_back(slot);
        return;
    }
    if (object->getShapeType() != StaticObject::SHAPE_BOX)
        return;
    const bool strict = mInCombat;
    float protection = 1.0f;
    // An opaque object either is a low obstacle and gives nothing, or keeps the full 1. A
    // see-through one keeps 1 when it has cover height; otherwise it counts for what it reports,
    // and 0 or less gives no slot.
    if (!object->isTransparent()) {
        if (object->isLowObstacle())
            return;
    } else if (!object->hasCoverHeight()) {
        protection = object->getCoverProtection(strict);
        if (protection <= 0.0f)
            return;
    }
    CoverSpot spot;
    spot.reset();
    // Set after the reset, so that the reset cannot overwrite it.
    spot.protection = protection;
    if (!object->findCoverSpot(threat, spot, strict))
        return;
    const Ogre::Vector3 reference(spot.reference.x, 0.0f, spot.reference.z);
    PositionSlot first;
    first.position = spot.getFirstCoverPosition();
    first.reference = reference;
    first.shieldCover = object->isWeaponShield();
    slots.push_back(first);
    // The copy shares the reference and the shield flag; only the position differs.
    PositionSlot second = first;
    second.position = spot.getSecondCoverPosition();
    slots.push_back(second);
}
