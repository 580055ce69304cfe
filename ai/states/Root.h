#pragma once

#include "ai/states/AiState.h"

class FighterAi;

namespace FighterAiStates {

class AttackingAndDefending;
class Celebrating;
class ProtectingVehicle;

// The top of a soldier's behaviour tree: normal play, guarding a vehicle,
// or the celebration at the end of a match.
class Root : public AiState<FighterAi> {
public:
    // Builds the whole tree.
    Root(FighterAi* ai);

    void update(float dt) override;

    AttackingAndDefending* getAttackingAndDefending() const { return attackingAndDefending; }
    ProtectingVehicle* getProtectingVehicle() const { return protectingVehicle; }
    Celebrating* getCelebrating() const { return celebrating; }

private:
    AttackingAndDefending* attackingAndDefending;
    ProtectingVehicle* protectingVehicle;
    Celebrating* celebrating;
};

}  // namespace FighterAiStates
