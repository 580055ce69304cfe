/*
 * Moves soldiers on foot by setting the shared move target and separation steering, and decides
 * when squad members follow, obey, board or take cover. The moving states set up steering on entry
 * and reset it on exit, so the next state must set its own. A member's hub picks a duty on each
 * update from what the leader is doing; the squad command below it walks to the commanded point
 * and then switches to cover. Targets are reissued while following or obeying, since leader and
 * command point can move.
 */
#include "ai/states/MovingStates.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/CoverStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/Separation.h"
#include "ai/steering/TrenchLineSteering.h"
#include "config/CharacterAiSpec.h"
#include "core/MathUtil.h"
#include "core/geometry/Directions.h"
#include "definitions/VehicleSlot.h"
#include "factions/TeamInfo.h"
#include "items/Item.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <algorithm>

namespace FighterAiStates {

namespace {

// Below this the move target seeks instead of arriving.
const float SEEK_ARRIVAL_LIMIT = 0.1f;
// With a redirected target, newer points nearer than this to the last one
// asked for keep the redirect.
const float REDIRECT_KEEP_DISTANCE = 10.0f;
const float REDIRECT_ARRIVAL_DISTANCE = 2.0f;
// Members walk this far apart, before the group's factor.
const float MEMBER_SEPARATION_RADIUS = 7.0f;
const float FOLLOW_ARRIVAL_DISTANCE = 6.0f;
const float FOLLOW_SLOWING_DISTANCE = 8.0f;
const float COMMAND_SLOWING_DISTANCE = 8.0f;
// A member this much level with his leader, in front of him inside this
// cone and nearer than the range stands in his line of fire.
const float LINE_OF_FIRE_HEIGHT = 1.0f;
// A cosine of 0.4 is about 66 degrees to either side of the leader's aim.
const float LINE_OF_FIRE_COSINE = 0.4f;
const float LINE_OF_FIRE_RANGE = 25.0f;
// Physics steps of the leader's motion a follower aims ahead of him.
const float FOLLOW_LEAD_STEPS = 100.0f;
const float MIN_COMMAND_ARRIVAL = 2.0f;
const float COMMAND_ARRIVAL_PER_MEMBER = 1.5f;
// A new command point farther than this (|dx| + |dz|) sends the members
// out of cover again.
const float COMMAND_MOVED_DISTANCE = 4.0f;
const int32_t MOVE_CHANNEL = 0;

// Null without a team, or when the team has no leader.
Character* squadLeaderOf(const FighterAi* ai) {
    const TeamInfo* team = ai->getTeamInfo();
    return team ? team->getLeader() : nullptr;
}

// The states that call this on entry reset the separation again on exit.
void activateMemberSeparation(FighterAi* ai) {
    SteeringBehaviours::Separation* separation = ai->getSeparation();
    separation->setRadius(MEMBER_SEPARATION_RADIUS * ai->getAiSpec()->GLOBAL_SEPARATION_RADIUS_FACTOR);
    separation->setWeight(1.0f);
    separation->activate();
}

}  // namespace

// The gap between the two limits keeps a soldier near the limit from switching gait at every step.
// With a limit of 20 and a margin of 5 he runs beyond 25, walks below 15, and keeps his last wish
// in between. Height plays no part.
void runIfFar(FighterAi* ai, const Ogre::Vector3& point) {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    const Ogre::Vector3 position = ai->getCharacter()->getPosition();
    const float distance = Ogre::Vector2(point.x - position.x, point.z - position.z).length();
    if (distance > spec.RUN_LIMIT + spec.RUN_LIMIT_MARGIN)
        ai->setRun(true);
    else if (distance < spec.RUN_LIMIT - spec.RUN_LIMIT_MARGIN)
        ai->setRun(false);
}

Moving::Moving(FighterAi* ai) : AiState<FighterAi>(ai) {}

// A point refused during a redirect does not become the last requested one, so small shifts add
// up: requests 6 and then 12 away from the old point are ignored and accepted in turn. Before
// entry the point is merely stored, and entering issues it.
void Moving::setTarget(const Ogre::Vector3& point) {
    if (preferRoofs && redirected) {
        if (point.distance(lastRequestedTarget) <= REDIRECT_KEEP_DISTANCE)
            return;
        // Clearing the mark also lets a later update redirect the new target.
        redirected = false;
    }
    lastRequestedTarget = point;
    target = point;
    if (mStatus == RUNNING)
        issueMove();
}

void Moving::setSeparationRadius(float value) {
    separationRadius = value;
    if (mStatus == RUNNING)
        ai->getSeparation()->setRadius(value * ai->getAiSpec()->GLOBAL_SEPARATION_RADIUS_FACTOR);
}

// The choice rests on this state's own arrival distance, not on the one set in the move target, so
// a redirect does not alter it. The default of 8 arrives; healing with 0.05 and gathering with 0
// seek.
void Moving::issueMove() {
    if (arrivalDistance > SEEK_ARRIVAL_LIMIT)
        ai->getMoveTarget()->arriveAt(target);
    else
        ai->getMoveTarget()->seekTo(target);
}

// The target has to be set before entry, as it is issued here; otherwise the soldier heads for the
// origin. A redirect from an earlier run is forgotten, so each entry may redirect anew.
void Moving::onEnter() {
    redirected = false;
    SteeringBehaviours::MoveTarget* moveTarget = ai->getMoveTarget();
    moveTarget->reset();
    moveTarget->setArrivalDistance(arrivalDistance);
    if (separationRadius > 0.0f) {
        SteeringBehaviours::Separation* separation = ai->getSeparation();
        separation->setRadius(separationRadius * ai->getAiSpec()->GLOBAL_SEPARATION_RADIUS_FACTOR);
        separation->setWeight(1.0f);
        separation->activate();
    }
    issueMove();
    const TeamInfo* team = ai->getTeamInfo();
    if (announce && team && !team->getMembers().empty())
        ai->getControl()->sayPhrase("Move out", false, -1);
}

// An inactive move target counts as arrival and ends the state. Derived states call this first and
// then look at the status: healing sets itself running again, while gathering stops there if it
// has ended.
void Moving::update(float) {
    if (!ai->getMoveTarget()->isActive()) {
        end();
        return;
    }
    // Tried on each step until a redirect succeeds, because the soldier may commit to a suitable
    // line only later on his way.
    if (preferRoofs && !redirected && ai->isInTrenches())
        redirectOverLine();
    if (run)
        ai->setRun(true);
    else
        runIfFar(ai, ai->getMoveTarget()->getTarget());
}

void Moving::redirectOverLine() {
    const SteeringBehaviours::TrenchLineSteering* steering = ai->getTrenchLineSteering();
    const TrenchLine* line = steering->getCommittedLine();
    if (!line || !steering->getCommittedSide() || !line->isClosed() || !line->isCrossableFromSide(true))
        return;
    // The last requested target stays untouched, so setTarget goes on comparing new points with
    // what was asked for and not with the line's edge.
    target = line->getNearestSidePoint(target, false);
    redirected = true;
    ai->getMoveTarget()->setArrivalDistance(REDIRECT_ARRIVAL_DISTANCE);
    issueMove();
}

void Moving::onExit() {
    ai->getMoveTarget()->reset();
    ai->getSeparation()->reset();
}

Following::Following(FighterAi* ai) : AiState<FighterAi>(ai) {}

// Sets no destination yet; the first update with a leader does that.
void Following::onEnter() {
    ai->setRun(false);
    ai->getMoveTarget()->setArrivalDistance(FOLLOW_ARRIVAL_DISTANCE);
    ai->getMoveTarget()->setSlowingDistance(FOLLOW_SLOWING_DISTANCE);
    activateMemberSeparation(ai);
}

// Without a leader nothing is changed: the last destination and stance wishes stay in force.
void Following::update(float) {
    const Character* leader = squadLeaderOf(ai);
    if (!leader)
        return;
    const Ogre::Vector3 leaderPosition = leader->getPosition();
    const Ogre::Vector3 position = ai->getCharacter()->getPosition();
    bool inLineOfFire = false;
    if (std::fabs(position.y - leaderPosition.y) < LINE_OF_FIRE_HEIGHT) {
        const Ogre::Vector3 away = groundPlaneDirection(position - leaderPosition);
        const Ogre::Vector3 aim = groundPlaneDirection(leader->getAimDirection());
        const float distance = Ogre::Vector2(position.x - leaderPosition.x, position.z - leaderPosition.z).length();
        // With the leader at the origin aiming along x, a member at (10, 0, 10) has a cosine of
        // 0.71 and a distance of 14, so he is in the way. At (5, 0, 20) the cosine is 0.24 and he
        // walks on.
        inLineOfFire = away.dotProduct(aim) > LINE_OF_FIRE_COSINE && distance < LINE_OF_FIRE_RANGE;
    }
    if (inLineOfFire) {
        // Stops at once rather than walk through the leader's fire.
        ai->getMoveTarget()->arriveAt(position);
    } else {
        // Inside trenches he aims at the leader himself, with no lead. Elsewhere a leader velocity
        // of 0.1 along x puts the destination 10 ahead of him.
        const float lead = ai->isInTrenches() ? 0.0f : FOLLOW_LEAD_STEPS;
        ai->getMoveTarget()->arriveAt(leaderPosition + lead * leader->getVelocity());
        // Running is judged by the distance to the leader, not to the point ahead of him.
        runIfFar(ai, leaderPosition);
    }
    ai->setWantsCrouch(leader->isCrouching());
    // Crouching wins over prone, so the two are not wished for together.
    ai->setWantsProne(!leader->isCrouching() && leader->isProne());
}

void Following::onExit() {
    ai->getSeparation()->reset();
    ai->getMoveTarget()->reset();
    ai->setWantsCrouch(false);
    ai->setWantsProne(false);
}

ExecutingCommandMoving::ExecutingCommandMoving(FighterAi* ai) : AiState<FighterAi>(ai) {}

void ExecutingCommandMoving::onEnter() {
    ai->setRun(false);
    ai->getMoveTarget()->setArrivalDistance(arrivalDistance);
    ai->getMoveTarget()->setSlowingDistance(COMMAND_SLOWING_DISTANCE);
    activateMemberSeparation(ai);
}

// Reads the command point anew on each step, so a point moved during the walk is followed. Without
// a leader the walk neither changes its target nor ends here.
void ExecutingCommandMoving::update(float) {
    const Character* leader = squadLeaderOf(ai);
    if (!leader)
        return;
    const Ogre::Vector3& target = leader->getSquadCommandTarget(MOVE_CHANNEL);
    ai->getMoveTarget()->arriveAt(target);
    runIfFar(ai, target);
    if (!ai->getMoveTarget()->isActive())
        end();
}

void ExecutingCommandMoving::onExit() {
    ai->getSeparation()->reset();
    ai->getMoveTarget()->reset();
}

ExecutingSquadCommand::ExecutingSquadCommand(FighterAi* ai) : AiState<FighterAi>(ai) {
    commandMoving = createSubState<ExecutingCommandMoving>();
    takingCover = createSubState<TakingCover>();
}

// Members 0 and 1 stop at the minimum of 2, member 2 at 3 and member 4 at 6. An index of -1, as
// without a team, also gives the minimum.
void ExecutingSquadCommand::spreadArrival() {
    const TeamInfo* team = ai->getTeamInfo();
    const int32_t index = team ? team->findMemberIndex(ai->getCharacter()) : -1;
    commandMoving->setArrivalDistance(std::max(MIN_COMMAND_ARRIVAL, float(index) * COMMAND_ARRIVAL_PER_MEMBER));
}

void ExecutingSquadCommand::onEnter() {
    if (const Character* leader = squadLeaderOf(ai))
        commandPoint = leader->getSquadCommandTarget(MOVE_CHANNEL);
    // The walker takes its arrival distance on entry, so it is spread
    // before the first walk too.
    spreadArrival();
    // The walk is made active and entered by hand, so the first update already finds it running
    // and takes the walking branch.
    setActiveSubState(commandMoving);
    commandMoving->callEnter();
}

void ExecutingSquadCommand::update(float dt) {
    spreadArrival();
    const Character* leader = squadLeaderOf(ai);
    if (activeSubState() == commandMoving) {
        runActive(dt);
        // Kept up to date while walking, so that afterwards it holds the point the walk was last
        // heading for.
        if (leader)
            commandPoint = leader->getSquadCommandTarget(MOVE_CHANNEL);
        return;
    }
    const Ogre::Vector3 current = leader ? leader->getSquadCommandTarget(MOVE_CHANNEL) : commandPoint;
    // The point is not updated in cover, so small moves add up: 3 and then 2 more along x make 5
    // and start a walk. With no leader the difference is zero and he stays in cover.
    if (lengthXZManhattan(current - commandPoint) > COMMAND_MOVED_DISTANCE)
        changeSubState(commandMoving, dt, false);
    else
        changeSubState(takingCover, dt, false);
}

// Crouching near the leader is added to this hub's own cover state; the squad command creates a
// separate one without it.
ExecutingSquadCommandOrFollowing::ExecutingSquadCommandOrFollowing(FighterAi* ai) : AiState<FighterAi>(ai) {
    takingCover = createSubState<TakingCover>();
    takingCover->setExtraSubState(std::make_unique<CrouchingNearLeader>(ai));
    squadCommand = createSubState<ExecutingSquadCommand>();
    following = createSubState<Following>();
    enteringVehicle = createSubState<EnteringVehicle>();
}

void ExecutingSquadCommandOrFollowing::onEnter() { meleeCheckTimer = 0.0f; }

// The melee check runs whatever the duty, before the sub-state changes. Without a leader the duty
// is following.
void ExecutingSquadCommandOrFollowing::update(float dt) {
    Character* leader = squadLeaderOf(ai);
    State* next = leader ? chooseDuty(leader) : following;
    checkMelee(dt);
    changeSubState(next, dt, false);
}

// The order is the priority. A vehicle assigned to him beats everything, then comes a pressed
// command, which means boarding if the leader's vehicle has room and walking if not. Without a
// command, a crouching leader keeps members from boarding.
State* ExecutingSquadCommandOrFollowing::chooseDuty(Character* leader) {
    if (findAssignedVehicle())
        return enteringVehicle;
    Vehicle* vehicle = leader->getVehicle();
    const bool boarding = vehicle && !leader->isSquadDismounted();
    if (leader->isSquadCommandPressed(MOVE_CHANNEL)) {
        if (boarding && vehicleHasSeatFor(vehicle)) {
            enteringVehicle->setVehicle(vehicle);
            return enteringVehicle;
        }
        return squadCommand;
    }
    // Tested before plain crouching, so a leader moving in a crouch is followed instead of sending
    // his members into cover.
    if (leader->isCrouchMoving())
        return following;
    if (leader->isCrouching())
        return takingCover;
    if (boarding && vehicleHasSeatFor(vehicle)) {
        enteringVehicle->setVehicle(vehicle);
        return enteringVehicle;
    }
    return following;
}

// The timer restarts whether or not an enemy was found. Asking the block first spares the search
// for an enemy when no other faction is present in it.
void ExecutingSquadCommandOrFollowing::checkMelee(float dt) {
    meleeCheckTimer -= dt;
    if (meleeCheckTimer >= 0.0f)
        return;
    const CharacterAiSpec& spec = *ai->getAiSpec();
    const Character* soldier = ai->getCharacter();
    const WorldBlock* block = soldier->getWorldBlock();
    if (block && block->hasSoldiersInRelation(OTHER_FACTION, soldier->getFactionId())) {
        if (Character* enemy = ai->chooseEnemy(spec.STAB_RANGE))
            ai->stabIfInReach(enemy);
    }
    meleeCheckTimer = spec.MONITOR_ENEMIES_TO_STAB_WHILE_PEACE;
}

// Besides answering, it hands the first vehicle assigned to this soldier to the entering state.
// The user check must come first, as the leader is used below without a null test.
bool findAssignedVehicle(const FighterAi* ai, EnteringVehicle& entering) {
    if (!isLeaderAUser(ai))
        return false;
    Character* leader = squadLeaderOf(ai);
    for (const auto& assignment : leader->getVehicleRequests()) {
        if (assignment.second.get() == ai->getCharacter()) {
            entering.setVehicle(assignment.first);
            return true;
        }
    }
    return false;
}

bool ExecutingSquadCommandOrFollowing::findAssignedVehicle() {
    // The qualified name is needed: inside the class the member of the same name hides the free
    // function.
    return FighterAiStates::findAssignedVehicle(ai, *enteringVehicle);
}

bool ExecutingSquadCommandOrFollowing::vehicleHasSeatFor(const Vehicle* vehicle) const {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team || !vehicle)
        return false;
    int32_t ahead = team->findMemberIndex(ai->getCharacter());
    const std::vector<Character*>& members = team->getMembers();
    for (int32_t i = 0; i < ahead && i < int32_t(members.size()); ++i) {
        if (members[size_t(i)] && members[size_t(i)]->getVehicle() == vehicle)
            --ahead;
    }
    // Each member still counted ahead of him uses up one free seat. With two ahead and three free
    // seats the third is his; with only two free seats there is none. A soldier not in the list
    // has an index of -1 and takes the first free seat.
    for (const VehicleSlot& seat : vehicle->getSlots()) {
        if (seat.occupant)
            continue;
        if (ahead <= 0)
            return true;
        --ahead;
    }
    return false;
}

}  // namespace FighterAiStates
