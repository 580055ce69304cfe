/*
 * Moves one AI soldier: every step it lets the state tree under root decide, asks the steering
 * behaviours for their directions, blends these into one vector and passes the smoothed result to
 * the character control. setup creates the behaviours, attachCharacter then gives them their owner
 * and enters the state tree, and update relies on both. Line steering works outside the areas of
 * the network resolvers and network steering inside them, while obstacle avoidance and separation
 * add to either. The trench timer and the last desired direction carry over from step to step. The
 * remaining methods answer questions about accuracy, vehicle use and squad, and keep a short
 * decision log.
 */
#include "ai/FighterAi.h"

#include "ai/states/Root.h"
#include "ai/steering/CollisionAvoidance.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/NetworkSteering.h"
#include "ai/steering/Separation.h"
#include "ai/steering/TrenchLineSteering.h"
#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/geometry/Directions.h"
#include "core/geometry/SeparatingAxis.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/NetworkResolver.h"
#include "world/ObjectRegistry.h"
#include "world/Platform.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>

namespace {

// A soldier is taken to its goal within this distance and slows down over
// the last stretch.
const float ARRIVAL_DISTANCE = 2.0f;
const float SLOWING_DISTANCE = 3.0f;
const float SEPARATION_RADIUS = 10.0f;
const float LOOK_AHEAD_TIME = 0.5f;
const float AVOIDANCE_MARGIN = 0.7f;
const float VEHICLE_BAN_TIME = 60.0f;
// Stuck reports beyond this many ban vehicles.
const int32_t STUCK_REPORTS_TOLERATED = 3;
// The order class of a soldier sent to a vehicle.
const int32_t VEHICLE_ORDER_CLASS = 3;

// Soldier state flags the step reads: climbing a wall, climbing a ladder.
const int32_t CLIMBING_FLAG = 15;
const int32_t LADDER_FLAG = 16;
// In trenches the separation radius shrinks so that soldiers file through
// narrow lines.
const float TRENCH_SEPARATION_OUTSIDE = 0.4f;
// With the base radius of 10 this gives 2.5 inside a resolver area and 4 outside, as long as the
// trench timer runs.
const float TRENCH_SEPARATION_INSIDE = 0.25f;
// Steering outputs no longer than this give nothing.
const float STEER_EPSILON = 0.0001f;
const float DEFAULT_VEHICLE_RANGE = 2.0f;
// A vehicle slower than this (per physics step) is avoided by its footprint.
const float STILL_VEHICLE_SPEED = 0.01f;
// Counted in physics steps: a vehicle moving 0.05 per step has its footprint stretched by 10
// units.
const float MOVING_VEHICLE_LOOK_AHEAD = 200.0f;
// A soldier this far above a vehicle (standing on it) does not flee it.
const float MOVING_VEHICLE_HEIGHT = 3.0f;

// Adds v to the sum, no longer than the limit.
void addClampedVector(const Ogre::Vector3& v, Ogre::Vector3& sum, float maxLength) {
    // The limit holds for this one contribution, not for the sum: with a limit of 2, a vector of
    // length 5 adds 2 along its direction. A zero vector has no direction and adds nothing.
    const float length = v.length();
    if (length > 0.0f)
        sum += normalisedIfLong(v) * std::min(length, maxLength);
}

// For a soldier whose group brings no AI parameters.
const CharacterAiSpec& defaultAiSpec() {
    // Built once and kept until the program ends, so the pointer that aiSpec takes to it stays
    // valid for each soldier sharing it.
    static const CharacterAiSpec spec;
    return spec;
}

}  // namespace

// The state tree leaves first, while the behaviours it can reach through this object still exist.
// It is created in attachCharacter, so it may be missing here.
FighterAi::~FighterAi() {
    if (root) {
        root->callExit();
        delete root;
    }
    delete moveTarget;
    delete separation;
    delete collisionAvoidance;
    delete trenchLineSteering;
    delete contourLineSteering;
    delete networkSteering;
}

// Creates the six behaviours, which this object owns and the destructor deletes. Call it once and
// before attachCharacter, since the pointers are overwritten here and dereferenced there.
void FighterAi::setup(GameServices* newGame, AiSystem* newAiSystem) {
    game = newGame;
    aiSystem = newAiSystem;

    moveTarget = new SteeringBehaviours::MoveTarget();
    moveTarget->setArrivalDistance(ARRIVAL_DISTANCE);
    moveTarget->setSlowingDistance(SLOWING_DISTANCE);
    moveTarget->reset();

    // Separation and moveTarget get no activate call here, unlike the four behaviours set up after
    // them; update asks isActive before using either.
    separation = new SteeringBehaviours::Separation();
    separation->setRadius(SEPARATION_RADIUS);
    separation->reset();

    collisionAvoidance = new SteeringBehaviours::CollisionAvoidance();
    collisionAvoidance->setLookAheadTime(LOOK_AHEAD_TIME);
    collisionAvoidance->setMargin(AVOIDANCE_MARGIN);
    collisionAvoidance->reset();
    collisionAvoidance->activate();

    trenchLineSteering = new SteeringBehaviours::TrenchLineSteering();
    trenchLineSteering->reset();
    trenchLineSteering->activate();

    // A second instance of the same class, set to contour mode. In update its waypoint becomes the
    // goal of the trench instance.
    contourLineSteering = new SteeringBehaviours::TrenchLineSteering();
    contourLineSteering->reset();
    contourLineSteering->activate();
    contourLineSteering->setContourMode(true);

    networkSteering = new SteeringBehaviours::NetworkSteering(game ? &game->getBlockGrid() : nullptr);
    networkSteering->reset();
    networkSteering->activate();

    wantsCrouch = false;
    wantsProne = false;
    wantsJump = false;
    // Any value up to zero means no ban, so vehicles are not banned at the start.
    vehicleBanTimer = -1.0f;
    deployBlocked = false;
    coverObject = nullptr;
    firstStep = true;
}

// Needs setup to have run, because each behaviour is given its owner here. The state tree is
// entered last, when the character and aiSpec are already in place for its states.
void FighterAi::attachCharacter(Character* value) {
    character = value;
    for (SteeringBehaviours::BaseSteering* behaviour :
         {static_cast<SteeringBehaviours::BaseSteering*>(moveTarget),
          static_cast<SteeringBehaviours::BaseSteering*>(separation),
          static_cast<SteeringBehaviours::BaseSteering*>(collisionAvoidance),
          static_cast<SteeringBehaviours::BaseSteering*>(trenchLineSteering),
          static_cast<SteeringBehaviours::BaseSteering*>(contourLineSteering),
          static_cast<SteeringBehaviours::BaseSteering*>(networkSteering)})
        behaviour->setOwner(character);
    networkSteering->setRoadNetwork(game ? game->getBlockGrid().getGroundNetwork() : nullptr);

    const Person* person = character->getPerson();
    const SoldierGroup* group = person ? person->getSoldierGroup() : nullptr;
    // A missing person, group or group spec falls back to the shared default, so aiSpec is not
    // null after this and the other methods read it unchecked.
    aiSpec = group && group->getCharacterAiSpec() ? group->getCharacterAiSpec() : &defaultAiSpec();

    root = new FighterAiStates::Root(this);
    root->callEnter();
}

// Runs one step. A dead character here is a fatal error, so the controller must be taken off the
// soldier before the next update.
void FighterAi::update(float dt) {
    if (character->isDead()) {
        ::log("CHECK: AI controller update, character dead");
        fatalError();
    }
    // Without a game there is no faction either, so everything below can count on a game. An
    // inactive faction stops the whole step, including the timers.
    const Faction* faction = game ? game->getRegistry().getFaction(character->getFactionId()) : nullptr;
    if (!faction || !faction->isActive())
        return;

    wearOffTimers(dt);

    // The states run before the steering, so that a target or a wish they set takes effect in the
    // same step.
    root->callUpdate(dt);

    const float maxSpeed = character->getMaxSpeed();
    const Ogre::Vector3 position = character->getPosition();
    const bool moving = moveTarget->isActive();
    const Ogre::Vector3 moveVel = moving ? moveTarget->compute(dt) : Ogre::Vector3::ZERO;
    // Asked again after compute, which may end the target; the rest of the step then treats the
    // soldier as having none.
    const bool hasMoveTarget = moveTarget->isActive();
    const int32_t resolver = findNetworkResolver();
    const bool outside = resolver == -1;
    const bool onLadder = character->isStateFlagSet(LADDER_FLAG);
    WorldBlock* block = character->getWorldBlock();

    const Ogre::Vector3 sepVel = separationVelocity(block, hasMoveTarget, outside, onLadder, dt);

    const Ogre::Vector3 target = hasMoveTarget ? moveTarget->getTarget() : Ogre::Vector3::ZERO;
    // The contour waypoint may replace this goal for the trench steering below. Network steering
    // keeps using the real target.
    Ogre::Vector3 goal = target;

    Ogre::Vector3 contourVel = Ogre::Vector3::ZERO;
    if (contourLineSteering->isActive()) {
        const Platform* platform = dynamic_cast<const Platform*>(character->getGroundObject());
        if (outside && !(platform && !platform->hasAiSeparation()) && hasMoveTarget && !isSquadBoundForWater()) {
            contourVel = guideAlongLines(*contourLineSteering, block, goal, dt);
            if (contourVel.length() > STEER_EPSILON) {
                contourVel = normalisedIfLong(contourVel);
                goal = contourLineSteering->getWaypoint();
            }
        } else {
            // A soldier who may not follow contour lines now gets a fresh plan later instead of
            // resuming one made from an old position.
            contourLineSteering->requestReplan();
        }
    }

    // The velocity the avoidance probe looks along: directly to the target, unless trench or
    // network steering replaces it with its own direction below.
    Ogre::Vector3 straight = Ogre::Vector3::ZERO;
    if (hasMoveTarget)
        straight = groundPlaneDirection(target - position) * maxSpeed;

    Ogre::Vector3 trenchVel = Ogre::Vector3::ZERO;
    if (trenchLineSteering->isActive()) {
        if (outside && hasMoveTarget) {
            trenchVel = guideAlongLines(*trenchLineSteering, block, goal, dt);
            if (trenchVel.length() > STEER_EPSILON) {
                trenchVel = normalisedIfLong(trenchVel);
                straight = trenchVel * maxSpeed;
            }
        } else {
            trenchLineSteering->requestReplan();
        }
    }

    Ogre::Vector3 netVel = Ogre::Vector3::ZERO;
    if (networkSteering->isActive()) {
        if (outside || !hasMoveTarget) {
            // Outside the resolver areas, or without a target, the route is dropped, so that an
            // old one is not followed on the next entry.
            networkSteering->clearRoute();
        } else {
            networkSteering->setResolverIndex(resolver);
            networkSteering->setClimbing(onLadder);
            // Periodic replanning pauses during a climb on a wall or ladder.
            networkSteering->setPeriodicReplan(!character->isStateFlagSet(CLIMBING_FLAG) && !onLadder);
            networkSteering->setGoal(target);
            netVel = networkSteering->compute(dt);
            if (netVel.length() > STEER_EPSILON) {
                netVel = normalisedIfLong(netVel);
                straight = netVel * maxSpeed;
            }
        }
    }

    Ogre::Vector3 avoidVel = avoidanceVelocity(block, straight);

    // The distance coverable in this step, 0.1 for a dt of 0.02 and a speed of 5. It limits the
    // single contributions and, in steerTowards, the sum.
    const float maxStep = dt * maxSpeed;
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    bool avoidanceUsed = false;
    bool contourUsed = false;
    bool networkUsed = false;
    bool jumpWish = wantsJump;
    if (collisionAvoidance->isActive() && avoidVel.length() > STEER_EPSILON) {
        slideAlongCoverWall(avoidVel);
        addClampedVector(avoidVel, sum, maxStep);
        avoidanceUsed = true;
    }
    if (trenchLineSteering->isActive()) {
        // A field rather than a local, because wearOffTrenchTimer reads it later in the step.
        trenchSteered = false;
        if (trenchVel.length() > STEER_EPSILON) {
            trenchSteered = true;
            addClampedVector(Ogre::Vector3(trenchVel.x, 0.0f, trenchVel.z), sum, maxStep);
            inTrenchesTimer = aiSpec->IN_TRENCHES_FADE_OFF_TIMER;
        }
        if (trenchLineSteering->isNearWaypoint())
            jumpWish = true;
    }
    // Contour guidance gives way to trench guidance, even though its waypoint may have shaped the
    // trench direction.
    if (contourLineSteering->isActive() && !trenchSteered && contourVel.length() > STEER_EPSILON) {
        addClampedVector(Ogre::Vector3(contourVel.x, 0.0f, contourVel.z), sum, maxStep);
        contourUsed = true;
    }
    if (networkSteering->isActive()) {
        if (netVel.length() > STEER_EPSILON) {
            addClampedVector(Ogre::Vector3(netVel.x, 0.0f, netVel.z), sum, maxStep);
            inTrenchesTimer = aiSpec->IN_TRENCHES_FADE_OFF_TIMER;
            networkUsed = true;
        }
        if (networkSteering->isAtJump())
            jumpWish = true;
    }
    // The control is called only on a change. A single wish therefore presses jump for one step
    // and releases it in the next, unless a steering behaviour still asks for it.
    if (jumpWish != character->isJumpPressed()) {
        control->setJump(jumpWish);
        wantsJump = false;
    }
    wearOffTrenchTimer(networkUsed, dt);
    // Separation may weigh twice as much as another contribution, so it can outweigh one that
    // pushes towards a comrade.
    if (separation->isActive())
        addClampedVector(sepVel, sum, 2.0f * maxStep);
    // The direct way to the target counts only when nothing else steered. Added to an avoidance
    // vector, it would pull the soldier back towards the obstacle.
    if (moveTarget->isActive() && !trenchSteered && !contourUsed && !networkUsed && !avoidanceUsed)
        addClampedVector(moveVel, sum, maxStep);

    steerTowards(sum, maxStep, sepVel, onLadder);

    firstStep = false;
}

// Lowers the accuracy penalty and the vehicle ban to zero at the least, and forgets one stuck
// report each time the stuck timer runs out. Two reports are thus forgotten after two full periods
// without a new one.
void FighterAi::wearOffTimers(float dt) {
    accuracyPenalty = std::max(0.0f, accuracyPenalty - aiSpec->ACCURACY_PENALTY_WEAR_OFF_RATE * dt);
    vehicleBanTimer = std::max(0.0f, vehicleBanTimer - dt);
    if (stuckCount > 0 && stuckTimer > 0.0f) {
        stuckTimer -= dt;
        if (stuckTimer <= 0.0f) {
            stuckCount = std::max(stuckCount - 1, 0);
            stuckTimer = aiSpec->VEHICLE_STUCK_SHORT_TIME;
        }
    }
}

// Gives zero for a soldier in cover, who holds the place, unless a ladder is being climbed.
Ogre::Vector3 FighterAi::separationVelocity(WorldBlock* block, bool hasMoveTarget, bool outside, bool onLadder,
                                            float dt) {
    Ogre::Vector3 sepVel = Ogre::Vector3::ZERO;
    if (separation->isActive()) {
        separation->setClimbing(onLadder);
        if (onLadder || !character->getCoverObject()) {
            const float radius = separation->getRadius();
            float factor = 1.0f;
            if (inTrenchesTimer > 0.0f)
                factor = outside ? TRENCH_SEPARATION_OUTSIDE : TRENCH_SEPARATION_INSIDE;
            separation->setRadius(radius * factor);
            gatherNeighbours(block, hasMoveTarget);
            separation->setNeighbours(neighbours);
            sepVel = separation->compute(dt);
            // The scaled radius serves this one call. Without restoring it the factor would pile
            // up, from 10 to 4 to 1.6 in two steps.
            separation->setRadius(radius);
        }
    }
    return sepVel;
}

// The probe must be prepared before the obstacle tests, which measure against it. The avoidance is
// flattened to the ground plane.
Ogre::Vector3 FighterAi::avoidanceVelocity(WorldBlock* block, const Ogre::Vector3& straight) {
    Vehicle* hitVehicle = nullptr;
    Ogre::Vector3 avoidVel = Ogre::Vector3::ZERO;
    if (collisionAvoidance->isActive()) {
        collisionAvoidance->prepareProbe(straight);
        if (probeObstacles(block, hitVehicle)) {
            const Ogre::Vector3& avoidance = collisionAvoidance->getAvoidance();
            avoidVel = Ogre::Vector3(avoidance.x, 0.0f, avoidance.z);
        }
    }
    // Passed on even when null, which clears the vehicle of an earlier step.
    if (networkSteering->isActive())
        networkSteering->setAvoidedVehicle(hitVehicle);
    return avoidVel;
}

// Acts on an intact box wall used as cover, and only if the avoidance points against the wall
// direction; otherwise the vector stays as it is.
void FighterAi::slideAlongCoverWall(Ogre::Vector3& avoidVel) const {
    const StaticObject* wall = character->getCoverObject();
    if (character->collidesWithStaticObjects() && wall && wall->getShapeType() == StaticObject::SHAPE_BOX &&
        wall->isIntact()) {
        const Ogre::Vector3& w = character->getWallDirection();
        if (w.dotProduct(groundPlaneDirection(avoidVel)) < 0.0f) {
            // Slides along the wall instead of pushing into it.
            const Ogre::Vector3 along = perpendicularXZ(w);
            // The sign of the perpendicular cancels out, since it enters twice: a wall direction
            // of (1, 0, 0) turns (-1, 0, 1) into (0, 0, 1).
            avoidVel = along * along.dotProduct(avoidVel);
        }
    }
}

// Counts down the time for which the soldier still counts as being in trenches. On running out it
// starts anew if trench steering near a line, or a network route, guided this step. The next
// step's separation radius depends on it.
void FighterAi::wearOffTrenchTimer(bool networkUsed, float dt) {
    if (inTrenchesTimer > 0.0f) {
        inTrenchesTimer -= dt;
        if (inTrenchesTimer <= 0.0f) {
            if (trenchLineSteering->isActive() && trenchSteered && trenchLineSteering->isNearAnyTrenchLine())
                inTrenchesTimer = aiSpec->IN_TRENCHES_FADE_OFF_TIMER;
            else if (networkSteering->isActive() && networkUsed && networkSteering->hasRoute())
                inTrenchesTimer = aiSpec->IN_TRENCHES_FADE_OFF_TIMER;
        }
    }
}

// Limits the sum, smooths it and sends movement and stance to the control. maxStep must be above
// zero, as the sum is divided by it.
void FighterAi::steerTowards(Ogre::Vector3 sum, float maxStep, const Ogre::Vector3& sepVel, bool onLadder) {
    const float length = sum.length();
    if (length > maxStep)
        sum *= maxStep / length;
    // Averages with the previous direction, so speed changes gradually: from rest under full
    // steering it goes 0.5, 0.75, 0.875. With no steering it halves per step until the threshold
    // below cuts it to zero.
    desiredDirection = 0.5f * (sum / maxStep + desiredDirection);
    float speed = desiredDirection.length();
    // An arrival distance below the usual 2 needs small movements near the goal, so the cut-off is
    // halved for it.
    const float threshold = moveTarget->isActive() && moveTarget->getArrivalDistance() < 2.0f ? 0.125f : 0.25f;
    if (speed < threshold) {
        desiredDirection = Ogre::Vector3::ZERO;
        speed = 0.0f;
    }
    // The climber keeps pushing along the ladder.
    if (sepVel.length() < 0.1f && onLadder && speed < 0.25f) {
        desiredDirection = character->getAimDirection();
        speed = 1.0f;
    }

    // A soldier who no longer wants to crouch rises only once moving, so one who stands still
    // stays down. Prone has no such condition.
    if (!character->isCrouching() && wantsCrouch)
        control->setCrouch(true);
    else if (character->isCrouching() && !wantsCrouch && speed > 0.15f)
        control->setCrouch(false);
    if (!character->isProne() && wantsProne)
        control->setProne(true);
    else if (character->isProne() && !wantsProne)
        control->setProne(false);
    if (desiredDirection != character->getMoveDirection())
        control->setMoveDirection(desiredDirection);
}

// Shared by trench and contour steering. A zero result means no guidance, which the caller
// recognises by its length; the goal is stored even then.
Ogre::Vector3 FighterAi::guideAlongLines(SteeringBehaviours::TrenchLineSteering& steering, WorldBlock* block,
                                         const Ogre::Vector3& goal, float dt) {
    steering.setGoal(goal);
    if (!block)
        return Ogre::Vector3::ZERO;
    if (block->getTrenchLines().empty()) {
        // A plan made from the lines of another block must not survive a block without lines.
        steering.requestReplan();
        return Ogre::Vector3::ZERO;
    }
    // The last block is shared by both instances: a change seen by the
    // first is not seen again by the second.
    if (block != lastBlock) {
        steering.requestReplan();
        lastBlock = block;
    }
    steering.setTrenchLines(block->getTrenchLines());
    return steering.compute(dt);
}

// Gives the index of the first resolver whose ground area contains the soldier, so list order
// decides where areas overlap; -1 means outside them all. Network steering receives this index.
int32_t FighterAi::findNetworkResolver() const {
    if (!game)
        return -1;
    const Ogre::Vector3 position = character->getPosition();
    const std::vector<NetworkResolver>& resolvers = game->getBlockGrid().getNetworkResolvers();
    for (size_t i = 0; i < resolvers.size(); ++i) {
        if (resolvers[i].containsXZ(position))
            return int32_t(i);
    }
    return -1;
}

// Tells whether the leader is taking the squad into water, in which case update stops following
// contour lines. The leader's own soldier and one without a leader get false.
bool FighterAi::isSquadBoundForWater() const {
    const Character* leader = teamInfo ? teamInfo->getLeader() : nullptr;
    if (!leader || leader == character)
        return false;
    if (leader->isSquadCommandPressed(0)) {
        const Ogre::Vector3& commandTarget = leader->getSquadCommandTarget(0);
        // A pressed command decides alone, whatever the leader is doing. With 0.2 of tolerance and
        // water at 1.0, a target at height 1.1 counts as water and one at 1.3 does not.
        return game->getBlockGrid().getWaterLevel(commandTarget) + 0.2f > commandTarget.y;
    }
    if (leader->isSwimming())
        return true;
    const Vehicle* vehicle = leader->getVehicle();
    return vehicle && vehicle->getSpec() && vehicle->getSpec()->can_steer_in_water;
}

// Collects the comrades this soldier keeps clear of. Those of lower authority are left out, so
// they make way for higher ranks, while equals avoid each other.
void FighterAi::gatherNeighbours(WorldBlock* block, bool walkingToTarget) {
    neighbours.clear();
    if (!game)
        return;
    game->getBlockGrid().getCharactersNearBlock(block, nearCharacters, false);
    const int32_t faction = character->getFactionId();
    const float authority = character->getAuthority();
    const Character* leader = teamInfo ? teamInfo->getLeader() : nullptr;
    for (Character* other : nearCharacters) {
        if (!other || other == character || other->isDead() || other->isInVehicle() ||
            other->getFactionId() != faction || other->getAuthority() < authority)
            continue;
        // While walking to a target only comrades on the move, climbers and
        // the leader are kept clear of.
        if (walkingToTarget && !other->isStateFlagSet(LADDER_FLAG) && other->isStandingStill() && other != leader)
            continue;
        // Carriers of a weapon with shields are left out, so others may stand close to them.
        const Weapon* weapon = other->getCurrentWeapon();
        if (weapon && weapon->hasShields())
            continue;
        neighbours.push_back(other);
    }
}

// Stops at the first hit, static objects before vehicles, so hitVehicle stays null when a static
// object is in the way. The avoidance itself is left in collisionAvoidance for the caller.
bool FighterAi::probeObstacles(WorldBlock* block, Vehicle*& hitVehicle) {
    hitVehicle = nullptr;
    if (block) {
        for (const StaticObject* object : block->getStaticObjects()) {
            if (object->getTrenchLine() || !object->collides() || !object->isUsableForCover() ||
                (object->isSupplyCrate() && !avoidSupplyCrates))
                continue;
            bool hit = false;
            if (object->getShapeType() == StaticObject::SHAPE_CYLINDER)
                hit = collisionAvoidance->testCylinder(object->getPosition(), object->getRadius());
            else if (object->getShapeType() == StaticObject::SHAPE_BOX)
                hit = collisionAvoidance->testQuad(object->getCorner1(), object->getCorner2(), object->getCorner3(),
                                                   object->getCorner4());
            if (hit)
                return true;
        }
    }
    if (character->isInVehicle() || !avoidVehicles || !game)
        return false;
    // The list is a reused field, so the vehicles of the previous probe are removed first.
    nearVehicles.clear();
    game->getBlockGrid().getVehiclesNearBlock(block, nearVehicles, DEFAULT_VEHICLE_RANGE);
    const Ogre::Vector3 position = character->getPosition();
    for (Vehicle* vehicle : nearVehicles) {
        Ogre::Vector3 corners[4];
        for (int32_t i = 0; i < 4; ++i)
            corners[i] = vehicle->getGroundCorner(i);
        const VehicleSpec* spec = vehicle->getSpec();
        // The stretched footprint is for vehicles with a driver slot that cannot steer in water,
        // and for soldiers no more than 3 above them. Other vehicles are tested where they stand.
        const bool movingVehicle = aiSpec->AVOID_MOVING_VEHICLES && spec && spec->hasDriverSlot &&
                                   !spec->can_steer_in_water &&
                                   !(position.y > vehicle->getPosition().y + MOVING_VEHICLE_HEIGHT);
        const Ogre::Vector3 velocity(vehicle->getVelocity().x, 0.0f, vehicle->getVelocity().z);
        const float speed = velocity.length();
        bool hit = false;
        if (movingVehicle && speed > STILL_VEHICLE_SPEED) {
            const Ogre::Quaternion& orientation = vehicle->getOrientation();
            const Ogre::Vector3 forwardAxis = groundPlaneDirection(orientation.zAxis());
            // Compares the motion with the vehicle's facing to tell reversing from driving ahead.
            // The speed test above keeps this division away from zero.
            const bool forward = (velocity / speed).dotProduct(forwardAxis) >= 0.0f;
            // The box reaches as far ahead as the vehicle gets in 200 steps.
            const float extension = (forward ? 1.0f : -1.0f) * MOVING_VEHICLE_LOOK_AHEAD * speed;
            const Ogre::Vector3 offset = forwardAxis * extension;
            Ogre::AxisAlignedBox box = vehicle->getBoundingBox();
            if (forward) {
                corners[2] += offset;
                corners[3] += offset;
                if (box.isFinite())
                    box.setMaximumZ(box.getMaximum().z + extension);
            } else {
                corners[0] += offset;
                corners[1] += offset;
                if (box.isFinite())
                    box.setMinimumZ(box.getMinimum().z + extension);
            }
            Ogre::Vector3 normal;
            float depth = 0.0f;
            // Decides whether the soldier, widened by 1, is already within the swept path. If so,
            // the moving test gets the vehicle's sideways axis; if not, the same stretched corners
            // go through the ordinary test.
            if (box.isFinite() && sphereHitsOrientedBox(character->getRadius() + 1.0f, position, box, orientation,
                                                        vehicle->getInverseTransform(), -1.0f, normal, depth)) {
                const Ogre::Vector3 right = groundPlaneDirection(orientation.xAxis());
                hit = collisionAvoidance->testMovingQuad(corners[0], corners[1], corners[2], corners[3], 1.0f,
                                                         &right);
            } else {
                hit = collisionAvoidance->testQuad(corners[0], corners[1], corners[2], corners[3]);
            }
        } else {
            hit = collisionAvoidance->testQuad(corners[0], corners[1], corners[2], corners[3]);
        }
        if (hit) {
            hitVehicle = vehicle;
            return true;
        }
    }
    return false;
}

VehicleController* FighterAi::getVehicleController() const {
    Vehicle* vehicle = character ? character->getVehicle() : nullptr;
    return vehicle ? vehicle->getController() : nullptr;
}

bool FighterAi::isSquadLeader() const {
    return teamInfo && teamInfo->getLeader() == character;
}

void FighterAi::setAlarmPosition(const Ogre::Vector3& position) {
    alarmPosition = position;
    alarmPositionKnown = true;
}

// Passes the wish on only when it differs from the current state, so states may repeat it every
// step.
void FighterAi::setRun(bool wish) {
    if (wish != character->isRunPressed())
        control->setRun(wish);
}

// Penalties add up to at most 1, so 0.8 and 0.5 give 1; wearOffTimers lowers the value again.
void FighterAi::addAccuracyPenalty(float amount) {
    accuracyPenalty = std::min(accuracyPenalty + amount, 1.0f);
}

// Faction accuracy plus the offset of the soldier's spec, limited to 1. The accuracy penalty is
// kept apart and is not subtracted here.
float FighterAi::getAccuracy() const {
    const Faction* faction = game ? game->getRegistry().getFaction(character->getFactionId()) : nullptr;
    float accuracy = (faction ? faction->getAiAccuracy() : 0.0f) + aiSpec->ACCURACY_OFFSET;
    const Character* leader = teamInfo ? teamInfo->getLeader() : nullptr;
    // The extra offset goes to followers whose leader has a machine id other than zero, not to the
    // leader.
    if (leader && leader != character && game->getCharacterMachineId(leader))
        accuracy += aiSpec->ACCURACY_OFFSET_IN_PLAYER_SQUAD;
    return std::min(accuracy, 1.0f);
}

// A spec without vehicle use rules them out entirely, whereas a ban is overridden by an order that
// sends the soldier to a vehicle.
bool FighterAi::mayUseVehicles() const {
    if (!aiSpec->USES_VEHICLES)
        return false;
    const Person* person = character->getPerson();
    return vehicleBanTimer <= 0.0f || (person && person->getOrderClass() == VEHICLE_ORDER_CLASS);
}

void FighterAi::banVehicles() {
    vehicleBanTimer = VEHICLE_BAN_TIME;
}

// The fourth report bans vehicles if none has been forgotten in between. Up to the third, each
// report restarts the period after which wearOffTimers forgets one.
void FighterAi::reportVehicleStuck() {
    ++stuckCount;
    if (stuckCount > STUCK_REPORTS_TOLERATED)
        vehicleBanTimer = VEHICLE_BAN_TIME;
    else
        stuckTimer = aiSpec->VEHICLE_STUCK_SHORT_TIME;
}

void FighterAi::addLogEntry(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    std::tm localTime{};
    // The variant that writes into the caller's buffer, so no shared static time is overwritten.
    localtime_r(&now, &localTime);
    addLogEntryAt(localTime, text);
}

// Puts the newest entry first, in the form 07:05:09: text. One entry comes in per call, so
// dropping a single old one keeps the log within its size.
void FighterAi::addLogEntryAt(const std::tm& localTime, const std::string& text) {
    decisionLog.push_front(zeroPadded(localTime.tm_hour, 2) + ":" + zeroPadded(localTime.tm_min, 2) + ":" +
                           zeroPadded(localTime.tm_sec, 2) + ": " + text);
    if (decisionLog.size() > DECISION_LOG_SIZE)
        decisionLog.pop_back();
}
