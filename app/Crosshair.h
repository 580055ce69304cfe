/*
 * Stores the aiming state and mouse settings that others set and read, and owns one optional
 * visual. The setters keep values as given, without range checks, and only the visual has
 * behaviour of its own, run through updateVisual.
 */
#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <memory>

class GameMode;

namespace Visual {
// Only declared here, so users of this header do not pull in the visual's definition.
class Object;
}

// The local player's aiming aid and mouse settings; on the server only a
// record.
class Crosshair {
public:
    Crosshair();
    // Defined in the source file, because destroying the unique_ptr needs the complete type.
    virtual ~Crosshair();
    Crosshair(const Crosshair&) = delete;
    Crosshair& operator=(const Crosshair&) = delete;

    // The game is only pointed to and never deleted here; it is null until set.
    void setGame(GameMode* game) { mGame = game; }
    GameMode* getGame() const { return mGame; }
    void setSizeValue(int32_t value) { sizeValue = value; }
    int32_t getSizeValue() const { return sizeValue; }
    void setPosition(const Ogre::Vector3& value) { position = value; }
    const Ogre::Vector3& getPosition() const { return position; }
    void setAimPoint(const Ogre::Vector3& value) { aimPoint = value; }
    const Ogre::Vector3& getAimPoint() const { return aimPoint; }
    bool isAimHelperOn() const { return aimHelperOn; }
    // Independent of the full flag: switching the helper off leaves full as it was.
    void setAimHelperOn(bool on) { aimHelperOn = on; }
    // The stronger of the two helper modes.
    bool isAimHelperFull() const { return aimHelperFull; }
    void setAimHelperFull(bool on) { aimHelperFull = on; }
    float getAimHelperSpeed() const { return aimHelperSpeed; }
    void setAimHelperSpeed(float speed) { aimHelperSpeed = speed; }
    float getMouseSensitivity() const { return mouseSensitivity; }
    void setMouseSensitivity(float value) { mouseSensitivity = value; }
    // The crosshair keeps and deletes its visual.
    void setVisual(Visual::Object* object);
    // Does nothing while there is no visual.
    void updateVisual(float dt);

private:
    GameMode* mGame = nullptr;
    int32_t sizeValue = 0;
    bool aimHelperOn = true;
    bool aimHelperFull = true;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    float aimHelperSpeed = 0.015f;
    std::unique_ptr<Visual::Object> visual;
    float mouseSensitivity = 0.5f;
    Ogre::Vector3 aimPoint = Ogre::Vector3::ZERO;
};
