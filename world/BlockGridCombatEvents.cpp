/*
 * Keeps a list of short-lived combat events and answers which one is near a point. addCombatEvent
 * fills the list, expireCombatEvents ages it by the time step, and the two find methods read it.
 * Every listed event that has a block adds one to that block's count, so entries have to be filled
 * and dropped through the two helpers below, or the counts drift.
 */
#include "world/BlockGrid.h"

#include "core/MathUtil.h"
#include "items/Item.h"
#include "world/WorldBlock.h"

namespace {
// Combat events count as near within this |dx| + |dz|.
const float COMBAT_EVENT_RANGE = 110.0f;
// A new event this close to a listed one takes that one's place.
const float COMBAT_EVENT_MERGE_RANGE = 30.0f;

void setCombatEvent(CombatEvent& event, const Ogre::Vector3& position, WorldBlock* block, int32_t faction,
                    int32_t value) {
    // The old block gives up its count before the new one gains it, so reusing an entry within one
    // block leaves the count as it was. A fresh entry must start with a null block.
    if (event.block)
        event.block->addCombatEventCount(-1);
    event.timeLeft = 2.0f;
    event.position = position;
    event.faction = faction;
    event.value = value;
    event.block = block;
    if (block)
        block->addCombatEventCount(1);
}

void releaseCombatEvent(CombatEvent& event) {
    if (event.block)
        event.block->addCombatEventCount(-1);
    event.block = nullptr;
}

} // namespace

void BlockGrid::addCombatEvent(const Ogre::Vector3& position, WorldBlock* block, int32_t faction, int32_t value) {
    if (!block)
        block = getBlockAt(position);
    for (CombatEvent& event : combatEvents) {
        // The first listed event in range is overwritten, not the nearest one, and it moves to the
        // new position.
        if (lengthXZManhattan(event.position - position) < COMBAT_EVENT_MERGE_RANGE) {
            setCombatEvent(event, position, block, faction, value);
            return;
        }
    }
    combatEvents.emplace_back();
    setCombatEvent(combatEvents.back(), position, block, faction, value);
}

bool BlockGrid::findCombatEventNear(const Ogre::Vector3& position, int32_t* faction, int32_t* value) const {
    for (const CombatEvent& event : combatEvents) {
        // List order decides here, not distance. Without a match the outputs keep their old
        // values.
        if (lengthXZManhattan(event.position - position) < COMBAT_EVENT_RANGE) {
            if (faction)
                *faction = event.faction;
            if (value)
                *value = event.value;
            return true;
        }
    }
    return false;
}

bool BlockGrid::findCombatEventInRing(const Ogre::Vector3& position, Ogre::Vector3& found, float minimum,
                                      int32_t relationMode, int32_t faction, float maximum) const {
    float best;
    if (maximum <= 0.0f) {
        maximum = COMBAT_EVENT_RANGE;
        best = COMBAT_EVENT_RANGE + 1.0f;
    } else {
        best = maximum + 1.0f;
    }
    bool any = false;
    for (const CombatEvent& event : combatEvents) {
        if (!matchesFactionRelation(relationMode, event.faction, faction))
            continue;
        const float d = lengthXZManhattan(event.position - position);
        // Both bounds are exclusive. With minimum 20 and maximum 0, events at 20 or 110 are
        // refused, and of two at 50 and 80 the one at 50 wins.
        if (minimum < d && d < maximum && d < best) {
            best = d;
            found = event.position;
            any = true;
        }
    }
    return any;
}

void BlockGrid::expireCombatEvents(float dt) {
    size_t kept = 0;
    for (size_t i = 0; i < combatEvents.size(); ++i) {
        CombatEvent& event = combatEvents[i];
        if (event.timeLeft > 0.0f) {
            event.timeLeft -= dt;
        }
        // Survivors slide down in order: if the first of three expires, the others move to slots 0
        // and 1. Slot 2 still names a block, but its count now belongs to the copy, so resize
        // drops it unreleased.
        if (event.timeLeft > 0.0f) {
            combatEvents[kept++] = event;
        } else {
            releaseCombatEvent(event);
        }
    }
    combatEvents.resize(kept);
}

void BlockGrid::clearCombatEvents() {
    for (CombatEvent& event : combatEvents) {
        releaseCombatEvent(event);
    }
    combatEvents.clear();
}
