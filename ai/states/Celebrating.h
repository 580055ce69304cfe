#pragma once

#include "ai/states/AiState.h"

class FighterAi;

namespace FighterAiStates {

// The end-of-match celebration: after a short delay a comment and a stab,
// or a few seconds of firing in the air with a weapon made for it.
class Celebrating : public AiState<FighterAi> {
public:
    Celebrating(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

private:
    bool canShoot() const;

    float shootTime = 0.0f;
    float delay = 0.0f;
    float shootRoll = 0.0f;
};

}  // namespace FighterAiStates
