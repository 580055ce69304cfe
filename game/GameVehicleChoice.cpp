/*
 * Picks vehicles for AI soldiers by running nearby candidates through a chain of rejections. The
 * travel choice keeps one ground and one water candidate and settles between them at the end,
 * while the gun choice returns the first candidate that evaluateGunnerVehicle accepts. Both fill
 * the same member scratch list, so neither may run while the other is still walking it. In
 * inactive blocks the verdict on a gun is kept with the faction's commander and reused. The
 * remaining functions find a base block or a spawn point position for a vehicle.
 */
#include "game/Game.h"

#include "ai/AiChecks.h"
#include "ai/AiSystem.h"
#include "ai/VehicleTask.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "definitions/VehicleSpec.h"
#include "factions/CommanderAi.h"
#include "factions/GovernArea.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/RoadNetwork.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

// The soldier AI's choice of vehicles: one to travel in, a stationary gun to
// man, and where in the faction's bases a protected vehicle goes.

namespace {

// Shorter trips are walked.
const float MIN_TRIP = 20.0f;
// Shorter trips take only vehicles with a gun.
const float MIN_TRANSPORT_TRIP = 80.0f;
// Enemies nearer than this to a gun (or than the soldier is) keep him off it.
const float GUN_ENEMY_RANGE = 10.0f;

// Reads both blocks without a null test, so callers check them first. A mismatch rules the vehicle
// out in both choices below.
bool sameActivity(const WorldBlock* a, const WorldBlock* b) {
    return a->isActive() == b->isActive();
}

}  // namespace

// Returns null when nothing fits. A candidate is written to its slot only at the end of the loop
// body, so a rejected one leaves the earlier pick in place.
Vehicle* Game::chooseVehicleFor(int32_t factionId, WorldBlock* block, int32_t squadSize, const Ogre::Vector3& from,
                                const Ogre::Vector3& to, bool wantGunner, bool ignoreDistance, int32_t range,
                                bool requireDriverSlot) {
    if (!block)
        return nullptr;
    float distance = 0.0f;
    bool crossesWater = false;
    // With ignoreDistance set, distance stays 0 and crossesWater stays false: the trip limits are
    // skipped and no vehicle can reach the water slot.
    if (!ignoreDistance) {
        distance = distanceXZ(from, to);
        if (distance < MIN_TRIP)
            return nullptr;
        crossesWater = blockGrid->lineCrossesWater(from, to, false);
    }
    std::vector<Vehicle*>& candidates = vehicleChoiceScratch;
    candidates.clear();
    blockGrid->getVehiclesNearBlock(block, candidates, float(range));
    if (squadSize <= 0)
        squadSize = 1;
    const bool roads = blockGrid->getRoadNetwork() && !blockGrid->getRoadNetwork()->isEmpty();
    const bool waterways = blockGrid->getWaterNetwork() && !blockGrid->getWaterNetwork()->isEmpty();
    Vehicle* groundChoice = nullptr;
    Vehicle* waterChoice = nullptr;
    for (Vehicle* vehicle : candidates) {
        const VehicleSpec* spec = vehicle->getSpec();
        if (!spec)
            continue;
        // A vehicle that steers on both ground and water counts as a ground one while there are
        // roads. It competes for the water slot only without them.
        Vehicle** slot = nullptr;
        if (spec->can_steer_on_ground && roads)
            slot = &groundChoice;
        else if (spec->can_steer_in_water && crossesWater && waterways)
            slot = &waterChoice;
        else
            continue;
        if (!spec->allow_ai_to_use || !vehicle->isSteerable())
            continue;
        // The first fit holds its slot and gives way only to a vehicle with a gunner slot when it
        // has none itself. Otherwise the list order decides.
        if (*slot && !(spec->hasGunnerSlot && !(*slot)->getSpec()->hasGunnerSlot))
            continue;
        if (spec->allow_owner_to_use_only && vehicle->getOwnerId() != factionId)
            continue;
        if (requireDriverSlot && !spec->hasDriverSlot)
            continue;
        if (!vehicle->isAiPickAllowed())
            continue;
        WorldBlock* vehicleBlock = blockGrid->getBlockAt(vehicle->getPosition());
        if (!vehicleBlock || !sameActivity(vehicleBlock, block))
            continue;
        if (!wantGunner && !spec->hasDriverSlot)
            continue;
        if (!vehicle->isActive() || vehicle->isBroken() || vehicle->getDriver() || vehicle->isLocked() ||
            vehicle->needsProtection() || vehicle->hasRepairer())
            continue;
        // On a gun that nobody can drive, the first turret must also be free. A vehicle with a
        // driver slot passes even if that turret is manned.
        if (wantGunner && (!spec->hasGunnerSlot || (!spec->hasDriverSlot && vehicle->getGunnerOfTurret(0))))
            continue;
        if (spec->hasDriverAndGunner() && squadSize <= 1)
            continue;
        if (spec->hasGunnerSlot && !spec->hasDriverSlot && isForeignMapVehicle(factionId, vehicle))
            continue;
        // A trip of 50 gets past MIN_TRIP but is under 80, so only vehicles with a gunner slot
        // remain for it.
        if (!ignoreDistance && !spec->hasGunnerSlot && distance < MIN_TRANSPORT_TRIP)
            continue;
        // The division is done in floats to keep the fraction: a squad of 3 for 6 seats gives 0.5,
        // which fails a requirement of 0.6. An empty slot list counts as one seat, so the divisor
        // is never zero.
        const int32_t seats = spec->slots.empty() ? 1 : int32_t(spec->slots.size());
        if (float(squadSize) / float(seats) < spec->minimum_fill_requirement)
            continue;
        if (!vehicleBlock->isActive() && vehicleBlock->findVirtualLeaderInVehicle(vehicle))
            continue;
        *slot = vehicle;
    }
    // Ground wins whenever it has a candidate, even if only the water one carries a gun.
    return groundChoice ? groundChoice : waterChoice;
}

// Accepts only a gun without a driver slot. The tests on its state, occupant and nearby enemies
// come before the stored verdict is looked up, so they are made afresh on each call.
bool Game::evaluateGunnerVehicle(Person* person, const Ogre::Vector3& position, WorldBlock* block, Vehicle* vehicle,
                                 bool checkEnemies, VehicleTask* task) {
    if (!person || !block || !vehicle)
        return false;
    const VehicleSpec* spec = vehicle->getSpec();
    WorldBlock* vehicleBlock = blockGrid->getBlockAt(vehicle->getPosition());
    if (!spec || !vehicleBlock || !sameActivity(vehicleBlock, block) || spec->hasDriverSlot || !spec->hasGunnerSlot ||
        !spec->allow_ai_to_use || !vehicle->isActive() || vehicle->isBroken())
        return false;
    // The person may already be the gunner; only somebody else in the first turret rules the gun
    // out.
    const Character* gunner = vehicle->getGunnerOfTurret(0);
    if ((gunner && gunner->getPerson() != person) || vehicle->isLocked())
        return false;
    const int32_t factionId = person->getFactionId();
    if (spec->allow_owner_to_use_only && vehicle->getOwnerId() != factionId)
        return false;
    if (isForeignMapVehicle(factionId, vehicle))
        return false;
    VirtualCharacter* virtualLeader = nullptr;
    if (vehicleBlock->findVirtualLeaderInVehicle(vehicle, &virtualLeader) && virtualLeader &&
        virtualLeader->getPerson() != person)
        return false;
    if (checkEnemies) {
        // A soldier 6 away from the gun is kept off by an enemy 5 from it, but not by one 7 from
        // it. For a soldier 40 away the limit is 10.
        const float range = std::min(distanceXZ(position, vehicle->getPosition()), GUN_ENEMY_RANGE);
        std::vector<Character*>& near = vehicleChoiceCharactersScratch;
        near.clear();
        blockGrid->getCharactersNearBlock(block, near, true);
        for (const Character* character : near) {
            if (!character->isDead() && character->getFactionId() != factionId && !character->isStunned() &&
                !character->isWounded() && character->getPosition().distance(vehicle->getPosition()) < range)
                return false;
        }
    }
    if (block->isActive())
        return vehicle->isWorthManning(person, vehicleBlock, task);
    // Inactive blocks judge a gun once per faction while the commander keeps
    // the answer; a faction index without a commander has no cache.
    CommanderAi* commander = nullptr;
    if (objectRegistry->getAiSystem() && factionId >= 0 &&
        size_t(factionId) < objectRegistry->getAiSystem()->getCommanderAis().size())
        commander = objectRegistry->getAiSystem()->getCommanderAi(factionId);
    uint8_t stored = 0;
    // The stored answer serves the whole faction, whichever soldier it was first worked out for.
    // The details go into the decision record, not into the caller's task.
    if (commander && commander->findVehicleDecision(vehicle, stored))
        return stored != 0;
    VehicleDecision decision;
    const bool worth = vehicle->isWorthManning(person, vehicleBlock, &decision.task);
    if (commander) {
        decision.result = worth ? 1 : 0;
        commander->storeVehicleDecision(vehicle, decision);
    }
    return worth;
}

// Returns the first acceptable gun in list order, which need not be the nearest, or null if none
// is accepted.
Vehicle* Game::findVehicleForPerson(Person* person, const Ogre::Vector3& position, WorldBlock* block,
                                    bool inBlockOnly, bool checkEnemies, VehicleTask* task) {
    std::vector<Vehicle*>& candidates = vehicleChoiceScratch;
    candidates.clear();
    if (inBlockOnly)
        blockGrid->getVehiclesInBlock(block, candidates);
    else
        blockGrid->getVehiclesNearBlock(block, candidates, -1.0f);
    // The evaluation does not touch this list, so walking it is safe.
    for (Vehicle* vehicle : candidates)
        if (evaluateGunnerVehicle(person, position, block, vehicle, checkEnemies, task))
            return vehicle;
    return nullptr;
}

WorldBlock* Game::pickOtherOwnBaseBlock(int32_t factionId, GovernArea* avoid) {
    std::vector<GovernArea*> bases = getBasesOwnedBy(factionId);
    if (bases.size() < 2)
        return nullptr;
    // Works on a local copy of the list. An area to avoid that is null or not owned removes
    // nothing, and at least one base is left for the modulo below.
    for (auto it = bases.begin(); it != bases.end(); ++it) {
        if (*it == avoid) {
            bases.erase(it);
            break;
        }
    }
    return bases[size_t(randomInt()) % bases.size()]->getWorldBlock();
}

// Takes the first listed point that offers the specification and lies in the given base. A null
// base matches points whose block has no govern area.
Ogre::Vector3 Game::getVehicleSpawnPosition(GovernArea* base, int32_t vehicleSpecIndex,
                                            const Ogre::Vector3& fallback) {
    const std::vector<VehicleSpawnRecord>& vehicleSpawnPoints = objectRegistry->getVehicleSpawnPoints();
    for (const VehicleSpawnRecord& point : vehicleSpawnPoints) {
        bool offered = false;
        for (int32_t id : point.ids)
            offered = offered || id == vehicleSpecIndex;
        if (!offered)
            continue;
        const WorldBlock* block = blockGrid->getBlockAt(point.position);
        if (block && block->getGovernArea() == base)
            return point.position;
    }
    return fallback;
}
