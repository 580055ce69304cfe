/*
 * Answers the trigger questions that take more than one flag: whether a projectile's time is up,
 * and whether a hit on a character or vehicle counts under the colliders and faction modes.
 */
#include "definitions/Trigger.h"

#include "items/Item.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"

bool TimeTrigger::isTimeReached(float timeLeft, float step) const {
    const float remaining = timeLeft - step;
    // Exactly 0 is not reached yet: with a step of 0.5, 0.5 left answers no and 0.25 left answers
    // yes.
    return remaining < 0.0f;
}

ImpactTrigger::ImpactTrigger() : characterFactionCompare(ANY_FACTION), vehicleFactionCompare(ANY_FACTION) {}

bool ImpactTrigger::acceptsCharacter(const Character* character, int32_t factionId) const {
    if (!characterCollider || !character)
        return false;
    return matchesFactionRelation(characterFactionCompare, factionId, character->getFactionId());
}

bool ImpactTrigger::acceptsVehicle(const Vehicle* vehicle, int32_t factionId) const {
    if (!vehicleCollider || !vehicle)
        return false;
    const Character* driver = vehicle->getDriver();
    const int32_t vehicleFaction = driver ? driver->getFactionId() : vehicle->getOwnerId();
    return matchesFactionRelation(vehicleFactionCompare, factionId, vehicleFaction);
}
