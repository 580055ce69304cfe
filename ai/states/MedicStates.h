#pragma once

#include "ai/states/MovingStates.h"
#include "core/Handle.h"

class Character;
class FighterAi;

namespace FighterAiStates {

// A medic running to a wounded soldier.
class Healing : public Moving {
public:
    Healing(FighterAi* ai);
    ~Healing() override;

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // The patient's medic handle points at this soldier while he is the
    // patient; the old patient's is released.
    void setPatient(Character* soldier);
    Character* getPatient() const { return patient.get(); }

private:
    // Gives the patient's medic handle back and forgets him.
    void releasePatient();
    // Near the patient the healing item comes to hand and is used on him.
    void treat(Character* patient);

    ZKT::Handle<Character> patient;
};

// A wounded soldier calling for a medic.
class WaitingForMedic : public AiState<FighterAi> {
public:
    WaitingForMedic(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    float getCallTimer() const { return callTimer; }

private:
    float callTimer;
};

// Walks into a supply crate.
class GatheringSupplies : public Moving {
public:
    GatheringSupplies(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

}  // namespace FighterAiStates
