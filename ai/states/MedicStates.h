#pragma once

#include "ai/states/MovingStates.h"
#include "core/Handle.h"

class Character;
class FighterAi;

namespace FighterAiStates {

// A medic running to a wounded soldier.
class Healing : public Moving {
public:
    Healing(Game* game, FighterAi* ai);

    void setPatient(Character* soldier);
    Character* getPatient() const { return patient.get(); }

private:
    ZKT::Handle<Character> patient;
};

// A wounded soldier calling for a medic.
class WaitingForMedic : public AiState<FighterAi> {
public:
    WaitingForMedic(Game* game, FighterAi* ai);

    float getCallTimer() const { return callTimer; }

private:
    float callTimer;
};

// Walks into a supply crate.
class GatheringSupplies : public Moving {
public:
    GatheringSupplies(Game* game, FighterAi* ai);
};

}  // namespace FighterAiStates
