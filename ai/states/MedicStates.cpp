#include "ai/states/MedicStates.h"

#include "ai/states/FightingBase.h"
#include "core/RandomGenerator.h"

namespace FighterAiStates {

Healing::Healing(Game* game, FighterAi* ai) : Moving(game, ai) {
    // Seeks the patient rather than arriving near him.
    announce = false;
    arrivalDistance = 0.05f;
    separationRadius = 0.0f;
    run = true;
}

void Healing::setPatient(Character* soldier) { patient = handleOf(soldier); }

WaitingForMedic::WaitingForMedic(Game* game, FighterAi* ai)
    : AiState<FighterAi>(game, ai), callTimer(randomRange(5.0f, 20.0f)) {}

GatheringSupplies::GatheringSupplies(Game* game, FighterAi* ai) : Moving(game, ai) {
    // Seeks: the crate itself never counts as reached.
    announce = false;
    arrivalDistance = 0.0f;
    separationRadius = 0.0f;
    run = false;
}

}  // namespace FighterAiStates
