#include "ai/states/DrivingStates.h"

#include "ai/steering/CollisionAvoidance.h"

namespace FighterAiStates {

Driving::Driving(Game* game, FighterAi* ai)
    : AiState<FighterAi>(game, ai), avoidance(std::make_unique<SteeringBehaviours::CollisionAvoidance>()) {
    // Raw probe values (lateral shift, depth) rather than a steering force.
    avoidance->setLookAheadTime(17.0f);
    avoidance->setMargin(0.7f);
    avoidance->reset();
    avoidance->activate();
    avoidance->setRotateToHeading(false);
    forward = createSubState<DrivingForward>(avoidance.get());
    turning = createSubState<Turning360>(avoidance.get());
    stuck = createSubState<GettingOutOfStuckDriving>();
    waitingForTeam = createSubState<WaitingForTeamInVehicle>();
    waitingForRepair = createSubState<WaitingForRepairInVehicle>();
}

Driving::~Driving() = default;

DrivingForward::DrivingForward(Game* game, FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance)
    : AiState<FighterAi>(game, ai), avoidance(avoidance) {}

void DrivingForward::setTarget(const Ogre::Vector3& point, float value, const Ogre::Vector3& hint) {
    target = point;
    factor = value > 0.0f ? value : 0.0f;
    headingHint = hint.length() < 1e-6f ? point : hint;
}

Turning360::Turning360(Game* game, FighterAi* ai, SteeringBehaviours::CollisionAvoidance* avoidance)
    : AiState<FighterAi>(game, ai), avoidance(avoidance) {}

GettingOutOfStuckDriving::GettingOutOfStuckDriving(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

WaitingInVehicle::WaitingInVehicle(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

WaitingForTeamInVehicle::WaitingForTeamInVehicle(Game* game, FighterAi* ai) : WaitingInVehicle(game, ai) {}

WaitingForRepairInVehicle::WaitingForRepairInVehicle(Game* game, FighterAi* ai) : WaitingInVehicle(game, ai) {}

}  // namespace FighterAiStates
