/*
 * Keeps the aiming settings as plain values behind getters and setters, together with a game
 * pointer and one owned visual. The setters store what they are given without a range check.
 */
#pragma once

#include <cstdint>
#include <memory>

class Game;

namespace Visual {
// A declaration is enough here because the constructor, destructor and setVisualObject are defined
// in the source file.
class Object;
}

// The local player's aiming aid and mouse settings; on the server only a
// record.
class Crosshair {
public:
    Crosshair();
    virtual ~Crosshair();
    // The visual has a single owner, so copying is ruled out.
    Crosshair(const Crosshair&) = delete;
    Crosshair& operator=(const Crosshair&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }
    void setValue(int32_t value) { mValue = value; }
    int32_t getValue() const { return mValue; }
    bool aimHelper() const { return aimHelperOn; }
    void setAimHelper(bool on) { aimHelperOn = on; }
    bool aimHelperSecondFlag() const { return aimHelperSecondOn; }
    void setAimHelperSecondFlag(bool on) { aimHelperSecondOn = on; }
    float aimHelperSpeed() const { return helperSpeed; }
    void setAimHelperSpeed(float speed) { helperSpeed = speed; }
    float mouseSensitivity() const { return sensitivity; }
    void setMouseSensitivity(float value) { sensitivity = value; }
    // The crosshair keeps and deletes its visual.
    void setVisualObject(Visual::Object* object);

private:
    // Borrowed: the destructor leaves the game alone.
    Game* mGame = nullptr;
    int32_t mValue = 0;
    bool aimHelperOn = true;
    bool aimHelperSecondOn = true;
    float helperSpeed = 0.015f;
    float sensitivity = 0.5f;
    std::unique_ptr<Visual::Object> mVisualObject;
};
