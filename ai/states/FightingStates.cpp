#include "ai/states/FightingStates.h"

#include "ai/FighterAi.h"
#include "ai/states/CoverStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/ShieldingStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/states/WeaponStates.h"
#include "config/CharacterAiSpec.h"

namespace FighterAiStates {

Fighting::Fighting(Game* game, FighterAi* ai) : FightingBase(game, ai) {
    fightingDefault = createSubState<FightingDefault>(this);
    fightingAgainstVehicle = createSubState<FightingAgainstVehicle>();
    shielding = createSubState<Shielding>();
    deploying = createSubState<Deploying>();
}

void Fighting::setCoverExtraSubState(std::unique_ptr<State> state) {
    fightingDefault->getTakingCover()->setExtraSubState(std::move(state));
}

FightingDefault::FightingDefault(Game* game, FighterAi* ai, Fighting* fighting)
    : AiState<FighterAi>(game, ai), fighting(fighting) {
    takingCover = createSubState<TakingCover>();
    leavingCover = createSubState<LeavingCover>();
    weaponsRoot = createSubState<WeaponsRoot>();
    moving = createSubState<Moving>();
    moving->setSeparationRadius(ai->getAiSpec()->DEFAULT_FIGHTING_SEPARATION);
    takingCoverFromExplosion = createSubState<TakingCoverFromExplosion>();
    enteringVehicle = createSubState<EnteringVehicle>();
}

void FightingDefault::setTarget(Character* soldier) {
    weaponsRoot->setTarget(soldier);
    target = handleOf(soldier);
}

void FightingDefault::setExtraSubState(std::unique_ptr<State> state) { extra = addSubState(std::move(state)); }

FightingAgainstVehicle::FightingAgainstVehicle(Game* game, FighterAi* ai) : AiState<FighterAi>(game, ai) {
    weaponsRoot = createSubState<WeaponsRootAgainstVehicle>();
    moving = createSubState<Moving>();
    moving->setSeparationRadius(ai->getAiSpec()->FIGHTING_AGAINST_VEHICLE_SEPARATION);
    moving->setArrivalDistance(ai->getAiSpec()->FIGHTING_AGAINST_VEHICLE_MOVE_RADIUS);
}

}  // namespace FighterAiStates
