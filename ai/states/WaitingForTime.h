/*
 * Declares a timed wait whose length and crouch the parent sets before entering it.
 */
#pragma once

#include "ai/states/AiState.h"

class FighterAi;

namespace FighterAiStates {

// Waits a set time, crouched when asked, then ends.
class WaitingForTime : public AiState<FighterAi> {
public:
    WaitingForTime(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    // Read on entry only; a change during a wait counts from the next.
    void setDuration(float seconds) { duration = seconds; }
    float getDuration() const { return duration; }
    // Keep it unchanged during a wait, since exit reads it again.
    void setCrouch(bool on) { crouch = on; }
    bool getCrouch() const { return crouch; }
    float getRemaining() const { return remaining; }

private:
    float remaining = 0.0f;
    float duration = 1.0f;
    bool crouch = false;
};

}  // namespace FighterAiStates
