#pragma once

class CharacterControl;
class Game;

// Records a soldier's control calls into the request stream and forwards
// them to the soldier.
class CharacterController {
public:
    CharacterController() = default;
    virtual ~CharacterController() = default;
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    void setGame(Game* game) { mGame = game; }
    void setTarget(CharacterControl* target) { mTarget = target; }
    CharacterControl* getTarget() const { return mTarget; }
    void setApplying(bool applying) { mApplying = applying; }
    void setRecording(bool recording) { mRecording = recording; }

private:
    Game* mGame = nullptr;
    CharacterControl* mTarget = nullptr;
    bool mApplying = true;
    bool mRecording = false;
};
