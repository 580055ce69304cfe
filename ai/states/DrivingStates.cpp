/*
 * Runs a driver's behaviour one step at a time: Driving::update probes for obstacles, then tries
 * its rules in a fixed order, from leaving the vehicle through fighting, waiting and backing out
 * to following the route. A rule that takes the step marks it handled; otherwise the forward state
 * drives at the target. The forward and turning states read the avoidance object that Driving owns
 * and its probe fills, so the probe has to come first. The sub-states express their wish as
 * steering (x) and throttle (z) and hand it to the vehicle's controller.
 */
#include "ai/states/DrivingStates.h"

#include "ai/FighterAi.h"
#include "ai/states/DrivingRoutines.h"
#include "ai/steering/CollisionAvoidance.h"
#include "ai/steering/MoveTarget.h"
#include "core/MathUtil.h"
#include "definitions/VehicleSpec.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "items/VehicleController.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "world/ObjectRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// Used for both x and z on entry, so a new ride starts at (-100, 0, -100) instead of the last
// ride's goal.
const float NO_DESTINATION = -100.0f;
const float LINE_INTERVAL = 5.0f;
// Below this the driver may jump out.
const float STOPPED_SPEED = 0.05f;
// Squad members on foot this near (|dx| + |dz|) are waited for.
const float BOARDING_RANGE = 50.0f;
const float REVERSE_TIME = 3.0f;
const float TURN_PHASE_TIME = 1.0f;
const float TURN_STOPPED_SPEED = 0.01f;
const float TURN_GAP = 0.75f;
// Drive input.
const float BRAKE_DISTANCE = 2.0f;
const float REVERSE_DISTANCE = 22.0f;
// Cosine of 120 degrees: a target counts as behind only when it lies further than that off the
// nose.
const float BEHIND_DOT = -0.5f;
const float CRUISE_THROTTLE = 0.3f;
const float WHEELED_ESCAPE_SPEED = 0.15f;
const float APPROACH_DISTANCE = 40.0f;
const float APPROACH_FACTOR = 0.95f;
const float CRAWL_SPEED = 0.04f;
const float HARD_BRAKE_SHARE = 0.8f;

using DrivingRoutines::flat;
using DrivingRoutines::halfDepth;
using DrivingRoutines::horizontalSpeed;

// Without a controller the input is dropped, so callers need not check for one.
void steerVehicle(FighterAi* ai, const Ogre::Vector3& input) {
    if (VehicleController* controller = ai->getVehicleController())
        controller->steer(input);
}

}  // namespace

// Compares the flattened heading with the flattened velocity: rolling forwards gives -1, rolling
// backwards gives 1. At a horizontal speed of 0.001 or less the input stays zero, so a resting
// vehicle isn't pushed to and fro. A null vehicle gives zero too.
Ogre::Vector3 computeBrakeInput(const Vehicle* vehicle) {
    Ogre::Vector3 input = Ogre::Vector3::ZERO;
    if (!vehicle)
        return input;
    const Ogre::Vector3 velocity = vehicle->getVelocity();
    if (horizontalSpeed(velocity) > 0.001f)
        input.z = flat(vehicle->getForwardAxis()).dotProduct(flat(velocity)) > 0.0f ? -1.0f : 1.0f;
    return input;
}

namespace FighterAiStates {

Driving::Driving(FighterAi* ai)
    : AiState<FighterAi>(ai), avoidance(std::make_unique<SteeringBehaviours::CollisionAvoidance>()) {
    // Raw probe values (lateral shift, depth) rather than a steering force.
    avoidance->setLookAheadTime(17.0f);
    // Holds only until onEnter, which fits the margin to the vehicle.
    avoidance->setMargin(0.7f);
    avoidance->reset();
    avoidance->activate();
    avoidance->setRotateToHeading(false);
    forward = createSubState<DrivingForward>(avoidance.get());
    turning = createSubState<Turning360>(avoidance.get());
    stuck = createSubState<GettingOutOfStuckDriving>();
    waitingForTeam = createSubState<WaitingForTeamInVehicle>();
    waitingForRepair = createSubState<WaitingForRepairInVehicle>();
    route.reserve(64);
}

// Defined here, where CollisionAvoidance is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
Driving::~Driving() = default;

Vehicle* Driving::getVehicle() const {
    return ai->getCharacter()->getVehicle();
}

// Clears what the last ride left behind. The line timers start at 0 but the say methods want them
// below 0, so an update has to count them down before a line can be spoken.
void Driving::onEnter() {
    destination = Ogre::Vector3(NO_DESTINATION, 0.0f, NO_DESTINATION);
    hasCombatDestination = false;
    combatDestination = Ogre::Vector3::ZERO;
    combatDestinationTimer = 0.0f;
    stuckTime = 0.0f;
    squadLineTimer = 0.0f;
    warningLineTimer = 0.0f;
    aboutToDriveOverFriendly = false;
    askedWhereTo = false;
    Vehicle* vehicle = getVehicle();
    avoidance->setOwner(vehicle);
    // Half the box's depth plus a small gap: a box 4 deep gives 2.03.
    avoidance->setMargin((vehicle ? halfDepth(vehicle->getBoundingBox()) : 0.0f) + 0.03f);
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    // A squad leader driving a vehicle with a gun sets the squad size to its number of gunner
    // seats, so two such seats give 2. onExit puts back -1.
    if (ai->isSquadLeader() && spec && spec->hasGunnerSlot) {
        int32_t gunners = 0;
        for (const VehicleSlot& slot : spec->slots)
            gunners += slot.type == VehicleSlot::GUNNER ? 1 : 0;
        ai->getControl()->setSquadSize(gunners);
    }
}

void Driving::onExit() {
    ai->setWantsJump(false);
    if (ai->isSquadLeader())
        ai->banVehicles();
    ai->getControl()->setSquadSize(-1);
}

// Gives one step's brake input, so it has to be called again each step until the vehicle rests.
// The speed tested here includes the vertical part, so a falling vehicle doesn't count as stopped.
void Driving::brakeAndLeave() {
    Vehicle* vehicle = getVehicle();
    if (!vehicle)
        return;
    steerVehicle(ai, computeBrakeInput(vehicle));
    if (vehicle->getVelocity().length() < STOPPED_SPEED) {
        ai->log("vehicle brake done, jump out");
        ai->setWantsJump(true);
    }
}

void Driving::sayToSquad(const std::string& text) {
    // update counts the timer down and leaves it alone once negative. A line that comes too early
    // is dropped, not queued.
    if (squadLineTimer < 0.0f && ai->getCharacter()->getSquadMemberCount() > 0) {
        ai->getControl()->sayPhrase(text, false, -1);
        squadLineTimer = LINE_INTERVAL;
    }
}

void Driving::sayWarning(const std::string& text) {
    if (warningLineTimer < 0.0f) {
        ai->getControl()->sayPhrase(text, true, -1);
        warningLineTimer = LINE_INTERVAL;
    }
}

bool Driving::hasOccupiedGunnerSeat() const {
    const Vehicle* vehicle = getVehicle();
    if (!vehicle || !vehicle->getSpec() || !vehicle->getSpec()->hasGunnerSlot)
        return false;
    for (const VehicleSlot& slot : vehicle->getSlots())
        if (slot.type == VehicleSlot::GUNNER && slot.occupant)
            return true;
    return false;
}

Character* Driving::findOtherLeaderPassenger() const {
    const Vehicle* vehicle = getVehicle();
    const TeamInfo* team = ai->getTeamInfo();
    Character* leader = team ? team->getLeader() : nullptr;
    if (!vehicle || !leader)
        return nullptr;
    const Character* soldier = ai->getCharacter();
    for (const VehicleSlot& slot : vehicle->getSlots()) {
        Character* occupant = slot.occupant;
        // Equal authority is enough. The driver and his own leader are ruled out first, since
        // either could otherwise match.
        if (occupant && occupant != soldier && occupant != leader &&
            occupant->getAuthority() >= leader->getAuthority() && owner()->getRegistry().hasTeamInfo(occupant))
            return occupant;
    }
    return nullptr;
}

void Driving::update(float dt) {
    if (squadLineTimer >= 0.0f)
        squadLineTimer -= dt;
    if (warningLineTimer >= 0.0f)
        warningLineTimer -= dt;
    checkObstacles(owner()->getBlockGrid(), dt);
    Character* soldier = ai->getCharacter();
    TeamInfo* team = ai->getTeamInfo();
    Character* leader = team ? team->getLeader() : nullptr;
    Vehicle* vehicle = getVehicle();
    const bool isLeader = leader && leader == soldier;
    bool handled = false;

    if (leaveIfUnfit(vehicle, leader, isLeader)) {
        handled = true;
    } else {
        const bool stopping = updateFighting(dt, vehicle, team, isLeader);
        bool waiting = false;
        // leaveIfUnfit has already returned true for a missing vehicle or leader, so both can be
        // used unchecked from here on.
        if (!stopping && leader->isInVehicle())
            waiting = waitForSquadOrRepair(dt, vehicle, team, leader);
        handled = stopping || waiting;

        if (!stopping && !waiting) {
            // In the step that starts the backing out the rule returns false, so the route is
            // still followed once after the reset; while he keeps backing out it is skipped.
            if (!applyStuckRule(dt, handled))
                followRoute(dt, vehicle, leader, handled);
            // Checked after the route was followed, so an emptied route counts in the same step. A
            // manned gun or a passenger who leads a squad of his own keeps the driver at the
            // wheel.
            if (isLeader && !hasOccupiedGunnerSeat() && leaveAtDestination && route.empty() &&
                !findOtherLeaderPassenger()) {
                ai->log("leader driver, vehicle not combat enabled and set to leave at destination, no more path");
                brakeAndLeave();
                handled = true;
            }
        }
    }
    if (aboutToDriveOverFriendly)
        sayWarning("about to drive over a friendly");
    // A handled step already has its sub-state or brake input; choosing the forward state here
    // would replace it.
    if (!handled)
        changeSubState(forward, dt, false);
}

// The order matters: the vehicle is tested before it is used, and the last rule may read the
// leader only because a missing one was caught above it. With no vehicle nothing is logged and the
// brake does nothing, but true still ends the step's other rules.
bool Driving::leaveIfUnfit(Vehicle* vehicle, Character* leader, bool isLeader) {
    const char* leaving = nullptr;
    bool leave = false;
    if (!vehicle) {
        leave = true;
    } else if (!vehicle->isSteerable()) {
        leaving = "leader driver, vehicle health too low to steer";
    } else if (isLeader && !ai->mayUseVehicles()) {
        leaving = "leader driver, banned from vehicles";
    } else if (!leader) {
        leaving = "driving, leader doesn't exist, leave vehicle";
    } else if (!isLeader && !leader->isSquadDismounted() && leader->getVehicle() != vehicle) {
        leaving = "not leader driver, no squad split, leader not in vehicle, jump";
    }
    if (leaving || leave) {
        if (leaving)
            ai->log(leaving);
        brakeAndLeave();
        return true;
    }
    return false;
}

bool Driving::waitForSquadOrRepair(float dt, Vehicle* vehicle, TeamInfo* team, Character* leader) {
    Character* soldier = ai->getCharacter();
    bool waiting = false;
    // Boarding is waited for only while a seat is free and the leader's machine id is zero.
    if (!owner()->getCharacterMachineId(leader) && !vehicle->isFull()) {
        bool comingAboard = false;
        for (const Character* member : team->getMembers()) {
            // Adds both axis distances instead of measuring straight: a member 30 away in x and 25
            // in z gives 55 and is not waited for, though he is only about 39 away. Members
            // already in a vehicle, the driver among them, don't count.
            if (member && !member->isInVehicle() &&
                lengthXZManhattan(member->getPosition() - vehicle->getPosition()) < BOARDING_RANGE)
                comingAboard = true;
        }
        if (comingAboard || soldier->hasTaxiRequests()) {
            changeSubState(waitingForTeam, dt, false);
            waiting = true;
        }
    }
    // Boarding comes first; a repairer of the driver's own faction is considered only when nobody
    // is waited for.
    if (!waiting && vehicle->getRepairerFactionId() == soldier->getFactionId()) {
        changeSubState(waitingForRepair, dt, false);
        waiting = true;
    }
    return waiting;
}

DrivingForward::DrivingForward(FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance)
    : AiState<FighterAi>(ai), avoidance(avoidance) {}

void DrivingForward::setTarget(const Ogre::Vector3& point, float value, const Ogre::Vector3& hint) {
    target = point;
    factor = value > 0.0f ? value : 0.0f;
    headingHint = hint.length() < 1e-6f ? point : hint;
}

void DrivingForward::onEnter() {
    ai->getMoveTarget()->reset();
}

void DrivingForward::update(float) {
    Vehicle* vehicle = ai->getCharacter()->getVehicle();
    if (!vehicle)
        return;
    const Ogre::Vector3 position = vehicle->getPosition();
    Ogre::Vector3 desired(target.x - position.x, 0.0f, target.z - position.z);
    // Height is left out of the wish, so a target up or down a slope doesn't count as further
    // away. The call rewrites desired from a world direction into control input.
    computeDriveInput(vehicle, desired, factor, avoidance->getAvoidance());
    steerVehicle(ai, desired);
}

// Works in stages that overwrite one another: steering toward the target, then avoidance, then
// damping of a turn under way, then the speed limit and the dead zone. The caller passes an
// unnormalised v, since its length is the distance the thresholds are tested against.
void DrivingForward::computeDriveInput(const Vehicle* vehicle, Ogre::Vector3& v, float factor,
                                       const Ogre::Vector3& avoid) {
    const float d = v.length();
    if (d > 1e-8f)
        v /= d;
    if (d < BRAKE_DISTANCE) {
        v = computeBrakeInput(vehicle);
        return;
    }
    const VehicleSpec* spec = vehicle->getSpec();
    const bool tracked = spec && spec->tracked;
    const float speed = vehicle->getVelocity().length();
    bool behind = false;
    // Only a near target is reached in reverse; further off, the vehicle steers round to it.
    if (d < REVERSE_DISTANCE)
        behind = flat(vehicle->getForwardAxis()).dotProduct(flat(v)) < BEHIND_DOT;
    const Ogre::Vector3 local = vehicle->getOrientation().Inverse() * v;
    float s = std::max(-1.0f, std::min(1.0f, local.x));
    v.z = CRUISE_THROTTLE;
    bool avoidanceSteered = false;
    // A wheeled vehicle goes to full lock on the side of the avoidance and brakes first if it
    // moves at 0.15 or more. Below that it keeps its throttle, because wheels turn a vehicle only
    // while it rolls.
    if (std::fabs(avoid.x) > 0.01f) {
        if (!tracked) {
            if (speed >= WHEELED_ESCAPE_SPEED)
                v = computeBrakeInput(vehicle);
            s = avoid.x > 0.0f ? 1.0f : -1.0f;
        } else {
            // Tracks blend the two wishes, and the stronger one wins. Avoidance on the side
            // already steered to is halved: with s 0.6, an avoidance of 0.8 becomes 0.4 and s
            // stays 0.6, while -0.8 keeps its full size and replaces it.
            float e = std::max(-1.0f, std::min(1.0f, avoid.x));
            if ((e > 0.0f && s > 0.0f) || (e < 0.0f && s < 0.0f))
                e *= 0.5f;
            if (std::fabs(e) > std::fabs(s))
                s = e;
            avoidanceSteered = true;
        }
    }
    // When the vehicle already turns the wanted way harder than asked, steering is let go to avoid
    // overshooting: a rate of 0.5 with a wish of 0.3 gives 0.
    const float r = tracked ? vehicle->getTurnRateFromTires() : vehicle->getControlInput().x;
    if (((r > 0.0f && s > 0.0f) || (r < 0.0f && s < 0.0f)) && std::fabs(r) > std::fabs(s))
        s = 0.0f;
    v.x = s;
    if (behind)
        v.z = -v.z;
    // Slows a wheeled vehicle before a sharp turn; the limit falls with distance and factor. With
    // a top speed of 0.5, factor 0.5 and distance 20, k is 0.27 and the limit 0.385. At speed 0.4
    // the throttle is cut to 0; at 0.5 the ratio is 0.77, below 0.8, so it goes to -1.
    if (!tracked && d < APPROACH_DISTANCE && factor < APPROACH_FACTOR) {
        const float m = vehicle->getMaxStepSpeed();
        const float k = CRAWL_SPEED + (m - CRAWL_SPEED) * factor;
        const float limit = std::min(m, k + (m - k) * d / APPROACH_DISTANCE);
        if (speed > limit) {
            v.z = 0.0f;
            if (limit / speed < HARD_BRAKE_SHARE)
                v.z = -1.0f;
        }
    }
    if (tracked) {
        // Small corrections are dropped, more so near standstill, so that tracks don't twitch.
        // After avoidance the zone is -1, which no absolute value can undercut, so that steering
        // stays.
        float deadZone = speed < STOPPED_SPEED ? 0.4f : 0.1f;
        if (avoidanceSteered)
            deadZone = -1.0f;
        if (std::fabs(v.x) < deadZone)
            v.x = 0.0f;
    }
}

Turning360::Turning360(FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance)
    : AiState<FighterAi>(ai), avoidance(avoidance) {}

void Turning360::onEnter() {
    phaseTimer = 0.0f;
    phase = 0;
}

// Phases 0 and 2 brake, 1 reverses and 3 drives forward. After 3 it starts again at 0; the state
// never ends itself and turns until another sub-state is chosen.
void Turning360::update(float dt) {
    Vehicle* vehicle = ai->getCharacter()->getVehicle();
    if (!vehicle)
        return;
    if (phase == 0 || phase == 2) {
        const Ogre::Vector3 input = computeBrakeInput(vehicle);
        // The next phase starts only from near rest, and its timer is set here, so each driving
        // phase lasts at least a second.
        if (horizontalSpeed(vehicle->getVelocity()) < TURN_STOPPED_SPEED) {
            ++phase;
            phaseTimer = TURN_PHASE_TIME;
        }
        steerVehicle(ai, input);
        return;
    }
    // Reverse with the wheels turned the other way, then forward with them.
    const Ogre::Vector3 input =
        phase == 1 ? Ogre::Vector3(-turnDirection, 0.0f, -1.0f) : Ogre::Vector3(turnDirection, 0.0f, 1.0f);
    if (phaseTimer >= 0.0f)
        phaseTimer -= dt;
    const float depth = avoidance->getAvoidance().z;
    // A depth of 0.5 or less counts as nothing in the way and gives a wide gap. With half a depth
    // of 2, a probe depth of 2.6 leaves 0.6, under 0.75, and ends the phase once its second is
    // over.
    const float gap = depth > 0.5f ? depth - halfDepth(vehicle->getBoundingBox()) : 100.0f;
    if (phaseTimer < 0.0f && gap < TURN_GAP) {
        ++phase;
        if (phase == 4)
            phase = 0;
    }
    steerVehicle(ai, input);
}

void Turning360::onExit() {
    phase = 0;
}

GettingOutOfStuckDriving::GettingOutOfStuckDriving(FighterAi* ai) : AiState<FighterAi>(ai) {}

void GettingOutOfStuckDriving::onEnter() {
    reverseTimer = REVERSE_TIME;
    ai->getControl()->sayPhrase("Uh, I can't drive this thing", false, -1);
    ai->reportVehicleStuck();
}

// Reverses straight back for 3 seconds, then ends itself. Without a vehicle the timer stands
// still.
void GettingOutOfStuckDriving::update(float dt) {
    if (!ai->getCharacter()->getVehicle())
        return;
    steerVehicle(ai, Ogre::Vector3(0.0f, 0.0f, -1.0f));
    reverseTimer -= dt;
    if (reverseTimer < 0.0f)
        end();
}

WaitingInVehicle::WaitingInVehicle(FighterAi* ai) : AiState<FighterAi>(ai) {}

// Brakes afresh each step, so a vehicle that is pushed or rolls off while waiting is stopped
// again.
void WaitingInVehicle::update(float) {
    if (Vehicle* vehicle = ai->getCharacter()->getVehicle())
        steerVehicle(ai, computeBrakeInput(vehicle));
}

WaitingForTeamInVehicle::WaitingForTeamInVehicle(FighterAi* ai) : WaitingInVehicle(ai) {}

void WaitingForTeamInVehicle::onEnter() {
    ai->getControl()->sayPhrase("Waiting for squad", false, -1);
}

WaitingForRepairInVehicle::WaitingForRepairInVehicle(FighterAi* ai) : WaitingInVehicle(ai) {}

}  // namespace FighterAiStates
