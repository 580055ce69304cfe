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
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"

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

// For a soldier whose group brings no AI parameters.
const CharacterAiSpec& defaultAiSpec() {
    static const CharacterAiSpec spec;
    return spec;
}

}  // namespace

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

void FighterAi::setup(Game* newGame, AiSystem* newAiSystem) {
    game = newGame;
    aiSystem = newAiSystem;

    moveTarget = new SteeringBehaviours::MoveTarget();
    moveTarget->setArrivalDistance(ARRIVAL_DISTANCE);
    moveTarget->setSlowingDistance(SLOWING_DISTANCE);
    moveTarget->reset();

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

    contourLineSteering = new SteeringBehaviours::TrenchLineSteering();
    contourLineSteering->reset();
    contourLineSteering->activate();
    contourLineSteering->setContourMode(true);

    networkSteering = new SteeringBehaviours::NetworkSteering(game);
    networkSteering->reset();
    networkSteering->activate();

    wantsCrouch = false;
    wantsProne = false;
    wantsJump = false;
    vehicleBanTimer = -1.0f;
    deployBlocked = false;
    coverObject = nullptr;
    firstStep = true;
}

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
    networkSteering->setRoadNetwork(game ? game->getGroundNetwork() : nullptr);

    const Person* person = character->getPerson();
    const SoldierGroup* group = person ? person->getSoldierGroup() : nullptr;
    aiSpec = group && group->getCharacterAiSpec() ? group->getCharacterAiSpec() : &defaultAiSpec();

    root = new FighterAiStates::Root(game, this);
    root->callEnter();
}

void FighterAi::update(float dt) {
    if (character->isDead()) {
        ::log("CHECK: AI controller update, character dead");
        fatalError();
    }
    const Faction* faction = game ? game->getFaction(character->getFactionId()) : nullptr;
    if (!faction || !faction->isActive())
        return;

    accuracyPenalty = std::max(0.0f, accuracyPenalty - aiSpec->ACCURACY_PENALTY_WEAR_OFF_RATE * dt);
    vehicleBanTimer = std::max(0.0f, vehicleBanTimer - dt);
    if (stuckCount > 0 && stuckTimer > 0.0f) {
        stuckTimer -= dt;
        if (stuckTimer <= 0.0f) {
            stuckCount = std::max(stuckCount - 1, 0);
            stuckTimer = aiSpec->VEHICLE_STUCK_SHORT_TIME;
        }
    }

    root->callUpdate(dt);

    // Turning the steering into control requests comes with route guidance.

    firstStep = false;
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

void FighterAi::setRun(bool wish) {
    if (wish != character->isRunPressed())
        control->setRun(wish);
}

void FighterAi::addAccuracyPenalty(float amount) {
    accuracyPenalty = std::min(accuracyPenalty + amount, 1.0f);
}

float FighterAi::getAccuracy() const {
    const Faction* faction = game ? game->getFaction(character->getFactionId()) : nullptr;
    float accuracy = (faction ? faction->getAiAccuracy() : 0.0f) + aiSpec->ACCURACY_OFFSET;
    const Character* leader = teamInfo ? teamInfo->getLeader() : nullptr;
    if (leader && leader != character && game->getCharacterMachineId(leader))
        accuracy += aiSpec->ACCURACY_OFFSET_IN_PLAYER_SQUAD;
    return std::min(accuracy, 1.0f);
}

bool FighterAi::mayUseVehicles() const {
    if (!aiSpec->USES_VEHICLES)
        return false;
    const Person* person = character->getPerson();
    return vehicleBanTimer <= 0.0f || (person && person->getOrderClass() == VEHICLE_ORDER_CLASS);
}

void FighterAi::banVehicles() {
    vehicleBanTimer = VEHICLE_BAN_TIME;
}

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
    localtime_r(&now, &localTime);
    addLogEntryAt(localTime, text);
}

void FighterAi::addLogEntryAt(const std::tm& localTime, const std::string& text) {
    decisionLog.push_front(zeroPadded(localTime.tm_hour, 2) + ":" + zeroPadded(localTime.tm_min, 2) + ":" +
                           zeroPadded(localTime.tm_sec, 2) + ": " + text);
    if (decisionLog.size() > DECISION_LOG_SIZE)
        decisionLog.pop_back();
}
