/*
 * Picks what a leader does outside combat and runs a patrol on foot. ExecutingObjective::update
 * settles on one sub-state per step and hands it to changeSubState. Fetching supplies and boarding
 * a vehicle hold their place until they end or the vehicle is given up; otherwise chooseObjective
 * weighs supplies, a vehicle, the order and guarding, and gives the chosen sub-state its target
 * before returning it. Guarding alternates waits and walks: update counts the wait down,
 * chooseNextSpot starts the next leg, and the soldier's move target shows when that leg is over.
 */
#include "ai/states/ObjectiveStates.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/Idling.h"
#include "ai/states/MedicStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/Separation.h"
#include "config/CharacterAiSpec.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"

#include <OgreQuaternion.h>

namespace FighterAiStates {

namespace {

// The squad logic reads this flag of the soldier as "guarding".
const int32_t GUARDING_FLAG = 12;
const float GUARD_ARRIVAL_DISTANCE = 3.0f;
const float GUARD_SLOWING_DISTANCE = 5.0f;
const float GUARD_SEPARATION_RADIUS = 8.0f;
const float SPOT_ARRIVAL_DISTANCE = 5.0f;
const float SPOT_SEPARATION_RADIUS = 5.0f;
// A free cover slot nearer than this (|dx| + |dz|) to a planned spot is
// taken instead, and approached closer.
const float SLOT_PULL_DISTANCE = 5.0f;
const float SLOT_ARRIVAL_DISTANCE = 2.0f;
const float CENTRE_ARRIVAL_DISTANCE = 7.0f;
const float CENTRE_SEPARATION_RADIUS = 8.0f;
// The sideways leg leaves the quarter turn at this angle.
const float SIDE_DEVIATION = Ogre::Math::PI / 4.0f;

}  // namespace

ExecutingObjective::ExecutingObjective(FighterAi* ai) : AiState<FighterAi>(ai) {
    idling = createSubState<Idling>();
    idling->setAnnounceReinforcements(true);
    moving = createSubState<Moving>();
    moving->setAnnounce(true);
    gatheringSupplies = createSubState<GatheringSupplies>();
    enteringVehicle = createSubState<EnteringVehicle>();
    guarding = createSubState<Guarding>();
}

// The checks test for a timer below zero, so starting at zero makes the supply check due on the
// first update with a positive dt, and the vehicle check due as soon as its conditions hold.
void ExecutingObjective::onEnter() {
    suppliesTimer = 0.0f;
    vehicleTimer = 0.0f;
    activeGuarding = randomRange(0.0f, 1.0f) < ai->getAiSpec()->ACTIVE_GUARDING_PROBABILITY;
}

void ExecutingObjective::update(float dt) {
    State* next;
    // Both errands come before a fresh choice, so a new order does not pull the soldier away
    // halfway. Once an errand has ended it is no longer the active sub-state and chooseObjective
    // decides again.
    if (activeSubState() == gatheringSupplies)
        next = gatheringSupplies;
    else if (activeSubState() == enteringVehicle)
        next = isVehicleStillUsable(enteringVehicle->getVehicle(), ai) && !enteringVehicle->giveUpIfStalled()
                   ? static_cast<State*>(enteringVehicle)
                   : idling;
    else
        next = chooseObjective(dt);
    changeSubState(next, dt, false);
}

State* ExecutingObjective::chooseObjective(float dt) {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    Character* soldier = ai->getCharacter();
    suppliesTimer -= dt;
    if (suppliesTimer < 0.0f) {
        suppliesTimer = spec.CHECK_SUPPLIES_TIME;
        Ogre::Vector3 crate;
        bool flag = false;
        if (findSupplyCrateNear(ai, crate, flag)) {
            gatheringSupplies->setTarget(crate);
            return gatheringSupplies;
        }
    }

    Person* person = soldier->getPerson();
    const TeamInfo* team = ai->getTeamInfo();
    const bool ordered = person && person->hasMoveOrder();
    const bool alarmed = team && team->getStatusFlag();
    const Ogre::Vector3 position = soldier->getPosition();
    const int32_t squadSize = soldier->getSquadMemberCount() + 1;
    Ogre::Vector3 destination = position;
    // Holding the position: the squad is in combat rather than on its way.
    const bool holding = alarmed;
    // An alarmed squad keeps its own position as the destination even when it has an order, so the
    // vehicle search below is made for the place where it stands.
    if (ordered && !alarmed)
        destination = person->getOrderTarget();
    // Without an order the destination is the soldier's own position. Setting it during a patrol
    // would drag the centre along with him, so the centre stays fixed while guarding is active.
    if (activeSubState() != guarding)
        guarding->setCentre(destination);

    if ((ordered || alarmed) && ai->mayUseVehicles()) {
        vehicleTimer -= dt;
        if (vehicleTimer < 0.0f) {
            vehicleTimer = spec.CHECK_VEHICLES_INTERVAL;
            Vehicle* vehicle = owner()->chooseVehicleFor(soldier->getFactionId(), soldier->getWorldBlock(), squadSize,
                                                         position, destination, holding, holding, -1, false);
            if (vehicle) {
                enteringVehicle->setVehicle(vehicle);
                return enteringVehicle;
            }
        }
    }
    // Reached when no vehicle was found or the check was not due. The soldier sets out on foot,
    // and a later check may still put him into a vehicle on the way.
    if (ordered) {
        moving->setTarget(person->getOrderTarget());
        return moving;
    }
    // A soldier who gave up a seat he could not reach keeps off guns too.
    if (team && ai->mayUseVehicles() && squadSize <= spec.MAX_SQUAD_SIZE_TO_PICK_STATIC_VEHICLE) {
        // The timer is shared with the search for an ordered or alarmed squad, so a search just
        // made there also puts this one off.
        vehicleTimer -= dt;
        if (vehicleTimer < 0.0f) {
            vehicleTimer = spec.CHECK_VEHICLES_INTERVAL;
            Vehicle* vehicle = owner()->findVehicleForPerson(person, position, soldier->getWorldBlock(), false, false,
                                                             &soldier->getVehicleTask());
            if (vehicle) {
                enteringVehicle->setVehicle(vehicle);
                return enteringVehicle;
            }
        }
    }
    // A soldier alone in his team patrols; one with fellows idles, and so does one without a team.
    return team && team->getMembers().size() <= 1 ? static_cast<State*>(guarding) : idling;
}

Guarding::Guarding(FighterAi* ai) : AiState<FighterAi>(ai) {}

// A guard walks, so running is switched off here and given back in onExit. With the wait timer
// below zero the first update draws a waiting time instead of choosing a spot, so the soldier
// stands for a while before his first leg.
void Guarding::onEnter() {
    ai->getControl()->setRun(false);
    SteeringBehaviours::MoveTarget* moveTarget = ai->getMoveTarget();
    moveTarget->setArrivalDistance(GUARD_ARRIVAL_DISTANCE);
    moveTarget->setSlowingDistance(GUARD_SLOWING_DISTANCE);
    moveTarget->reset();
    SteeringBehaviours::Separation* separation = ai->getSeparation();
    separation->setRadius(GUARD_SEPARATION_RADIUS);
    separation->setWeight(1.0f);
    separation->activate();
    ai->getCharacter()->setStateFlag(GUARDING_FLAG, true);
    waitTimer = -1.0f;
    step = 0;
}

void Guarding::onExit() {
    ai->getControl()->setRun(true);
    ai->getSeparation()->reset();
    ai->getMoveTarget()->reset();
    ai->getCharacter()->setStateFlag(GUARDING_FLAG, false);
}

void Guarding::update(float dt) {
    // The wait timer stands still during a leg, so the pause is counted from the arrival.
    if (ai->getMoveTarget()->isActive()) {
        // A guard walks his round.
        if (ai->getCharacter()->isRunning())
            ai->getControl()->setRun(false);
        return;
    }
    if (waitTimer >= 0.0f) {
        const float comment = ai->getAiSpec()->GUARDING_COMMENT_BEFORE_PROCEED_TIME;
        const float next = waitTimer - dt;
        // True just once per wait, on the step that crosses the threshold: with a threshold of
        // 2.0, a timer of 2.1 and a dt of 0.2 it goes from 2.1 to 1.9 and he speaks. Step 0 means
        // that no leg was walked yet or that he is back at the centre, and then he keeps quiet.
        if (waitTimer > comment && next <= comment && step > 0)
            ai->getControl()->sayPhrase("All quiet here", false, -1);
        waitTimer = next;
        if (next < 0.0f)
            chooseNextSpot();
    }
    if (waitTimer < 0.0f) {
        const CharacterAiSpec& spec = *ai->getAiSpec();
        waitTimer = randomRange(spec.GUARD_WAIT_TIME_MIN, spec.GUARD_WAIT_TIME_MAX);
    }
}

// The step is the number of the leg. With GUARD_STEPS at 2, steps 0 and 1 lead outwards and
// sideways, and the call at step 2 leads back to the centre and starts the count again.
void Guarding::chooseNextSpot() {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    Character* soldier = ai->getCharacter();
    SteeringBehaviours::MoveTarget* moveTarget = ai->getMoveTarget();
    SteeringBehaviours::Separation* separation = ai->getSeparation();
    if (step < spec.GUARD_STEPS) {
        Ogre::Vector3 direction = Ogre::Vector3::ZERO;
        if (step == 0) {
            if (ai->hasAlarmPosition())
                direction = groundPlaneDirection(ai->getAlarmPosition() - soldier->getPosition());
            else
                direction = groundPlaneDirection(Ogre::Vector3(randomSigned(), 0.0f, randomSigned()));
            spot = Ogre::Vector3(centre.x, 0.0f, centre.z);
        } else if (step == 1) {
            // The side leg starts from the end of the outward one, so the outward direction can be
            // read back from the spot and the centre.
            direction = perpendicularXZ(groundPlaneDirection(spot - centre));
            if (randomUnit() < 0.5f)
                direction = -direction;
            // Off the quarter turn by a fixed angle, to a random side.
            const Ogre::Quaternion spin(Ogre::Radian(randomRange(0.0f, Ogre::Math::TWO_PI)), direction);
            // The direction is flat, so turning the up vector about it gives an axis at right
            // angles to it. If that axis is vertical, the leg leaves at 45 or 135 degrees from the
            // outward one; a tilted axis also gives it some height.
            const Ogre::Vector3 axis = spin * Ogre::Vector3::UNIT_Y;
            direction = Ogre::Quaternion(Ogre::Radian(SIDE_DEVIATION), axis) * direction;
            // The alarm has steered the first leg of this round. Without clearing it the next
            // round would head the same way again instead of in a random direction.
            ai->clearAlarmPosition();
        }
        // From step 2 on the direction is still zero, so a larger GUARD_STEPS keeps the old spot
        // here.
        spot += (spec.GUARD_RANGE_FROM_LEADER_STEP + randomSigned() * spec.GUARD_RANGE_FROM_LEADER_MARGIN) * direction;
        moveTarget->setArrivalDistance(SPOT_ARRIVAL_DISTANCE);
        separation->setRadius(SPOT_SEPARATION_RADIUS);
        if (const TeamInfo* team = ai->getTeamInfo()) {
            for (const PositionSlot& slot : team->getPositionSlots()) {
                // The first free slot in range wins, not the nearest one. Offsets of 2 and 2.5 add
                // up to 4.5 and count as near; 3 and 2.5 add up to 5.5 and do not.
                if (!slot.occupant && lengthXZManhattan(slot.position - spot) < SLOT_PULL_DISTANCE) {
                    spot = slot.position;
                    moveTarget->setArrivalDistance(SLOT_ARRIVAL_DISTANCE);
                    separation->setRadius(SPOT_SEPARATION_RADIUS);
                    break;
                }
            }
        }
        // Water above the ground at the spot means he would have to swim there. A soldier who is
        // swimming already may go on.
        if (!soldier->isSwimming() && owner()->getBlockGrid().getWaterLevel(spot) >
                                          owner()->getBlockGrid().getGroundHeightWithObject(spot, nullptr, nullptr))
            end();
        ++step;
    } else {
        spot = Ogre::Vector3(centre.x, 0.0f, centre.z);
        moveTarget->setArrivalDistance(CENTRE_ARRIVAL_DISTANCE);
        separation->setRadius(CENTRE_SEPARATION_RADIUS);
        step = 0;
    }
    // The state may have ended just above, and then no walk to the flooded spot must start.
    if (mStatus != ENDED)
        moveTarget->arriveAt(spot);
}

}  // namespace FighterAiStates
