#pragma once

#include "ai/states/AiState.h"

#include <OgreVector.h>

class FighterAi;

namespace FighterAiStates {

// Crouches and looks toward the likeliest threat.
class Idling : public AiState<FighterAi> {
public:
    Idling(FighterAi* ai);

    void onEnter() override;
    void onExit() override;

    // An attacking leader at his attack start says he waits for
    // reinforcements.
    void setAnnounceReinforcements(bool on) { announceReinforcements = on; }
    bool getAnnounceReinforcements() const { return announceReinforcements; }

private:
    Ogre::Vector3 findLookPoint() const;
    bool waitsForReinforcements() const;

    bool announceReinforcements = false;
};

}  // namespace FighterAiStates
