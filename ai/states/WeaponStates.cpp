#include "ai/states/WeaponStates.h"

#include "ai/states/FightingBase.h"
#include "ai/states/WaitingForTime.h"

namespace FighterAiStates {

WeaponsRoot::WeaponsRoot(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    shooting = createSubState<Shooting>();
    meleeAttacking = createSubState<MeleeAttacking>();
    waiting = createSubState<WaitingForTime>();
}

void WeaponsRoot::setTarget(Character* soldier) { target = handleOf(soldier); }

Shooting::Shooting(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

void Shooting::setTarget(Character* soldier) { target = handleOf(soldier); }

MeleeAttacking::MeleeAttacking(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

void MeleeAttacking::setTarget(Character* soldier) { target = handleOf(soldier); }

WeaponsRootAgainstVehicle::WeaponsRootAgainstVehicle(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    shootingWithRocket = createSubState<ShootingWithRocket>();
}

void WeaponsRootAgainstVehicle::setTarget(Character* soldier) { target = handleOf(soldier); }

ShootingWithRocket::ShootingWithRocket(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {}

void ShootingWithRocket::setTarget(Character* soldier) { target = handleOf(soldier); }

}  // namespace FighterAiStates
