#pragma once

#include "ai/states/AiState.h"

class FighterAi;

namespace FighterAiStates {

class ExecutingSquadCommandOrFollowing;
class Fighting;
class GatheringSupplies;
class Guarding;
class Healing;
class WaitingForMedic;

// A squad member on foot: follows the leader's commands, fights, guards
// the leader, fetches supplies, heals or waits for a medic.
class Supporting : public AiState<FighterAi> {
public:
    Supporting(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;

    Fighting* getFighting() const { return fighting; }
    Guarding* getGuarding() const { return guarding; }
    GatheringSupplies* getGatheringSupplies() const { return gatheringSupplies; }
    ExecutingSquadCommandOrFollowing* getSquadDuties() const { return squadDuties; }
    WaitingForMedic* getWaitingForMedic() const { return waitingForMedic; }
    Healing* getHealing() const { return healing; }
    bool isWillingToGuard() const { return willingToGuard; }

private:
    // What the member does while his squad is not alarmed; may step the
    // squad duties itself.
    State* chooseAtPeace(float dt);

    Fighting* fighting;
    Guarding* guarding;
    GatheringSupplies* gatheringSupplies;
    ExecutingSquadCommandOrFollowing* squadDuties;
    WaitingForMedic* waitingForMedic;
    Healing* healing;
    float suppliesCheckTimer = 0.0f;
    float healingCheckTimer = 0.0f;
    float enemyCheckTimer = 0.0f;
    float fightHoldTimer = 0.0f;
    bool willingToGuard = false;
};

}  // namespace FighterAiStates
