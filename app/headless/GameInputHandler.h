#pragma once

#include "app/ControlMap.h"
#include "app/KeyListener.h"
#include "app/MouseListener.h"

#include <OgreVector.h>

class Character;
class CharacterControl;
class GameMode;

// The local player's keyboard and mouse. The server has neither, but the
// game still routes every event here, and the handler takes it.
class GameInputHandler : public KeyListener {
public:
    GameInputHandler() = default;
    virtual ~GameInputHandler() = default;
    GameInputHandler(const GameInputHandler&) = delete;
    GameInputHandler& operator=(const GameInputHandler&) = delete;

    bool keyPressed(const KeyEvent&) override { return true; }
    bool keyReleased(const KeyEvent&) override { return true; }
    virtual void setGame(GameMode* game) { mGame = game; }
    virtual bool mousePressed(const MouseEvent&) { return true; }
    virtual bool mouseReleased(const MouseEvent&) { return true; }
    // The game's 30 Hz step.
    virtual void step(float) {}

    // Nulls release the character.
    void setControlled(CharacterControl* control, Character* character);
    Character* controlled() const { return mCharacter; }
    CharacterControl* controlledControl() const { return mControl; }
    ControlMap& controlMap() { return mControlMap; }
    void setControlMap(const ControlMap& map) { mControlMap = map; }
    GameMode* game() const { return mGame; }
    const Ogre::Vector3& aimPoint() const { return mAimPoint; }
    void setAimPoint(float x, float y, float z) { mAimPoint = Ogre::Vector3(x, y, z); }

private:
    Character* mCharacter = nullptr;
    CharacterControl* mControl = nullptr;
    GameMode* mGame = nullptr;
    Ogre::Vector3 mAimPoint = Ogre::Vector3::ZERO;
    ControlMap mControlMap;
};
