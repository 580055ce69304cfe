#pragma once

#include "ai/states/AiState.h"

#include <cstdint>

class FighterAi;
class GovernArea;

namespace FighterAiStates {

class ExecutingObjective;
class Fighting;
class Healing;
class Moving;
class WaitingForMedic;

// A squad leader on foot: carries out his objective, fights, walks toward
// nearby fighting, heals a comrade or waits for a medic.
class Leading : public AiState<FighterAi> {
public:
    Leading(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;

    Fighting* getFighting() const { return fighting; }
    ExecutingObjective* getObjective() const { return objective; }
    Moving* getMoving() const { return moving; }
    WaitingForMedic* getWaitingForMedic() const { return waitingForMedic; }
    Healing* getHealing() const { return healing; }

private:
    // What the alarmed leader does when not healing.
    State* chooseWhileAlarmed();
    // Praises the squad when the base he stands in turns to his side.
    void commentOnBase();

    float enemyCheckTimer = 0.0f;
    float healingCheckTimer = 0.0f;
    Fighting* fighting;
    ExecutingObjective* objective;
    Moving* moving;
    WaitingForMedic* waitingForMedic;
    Healing* healing;
    const GovernArea* lastBase = nullptr;
    int32_t lastBaseOwner = 0;
};

}  // namespace FighterAiStates
