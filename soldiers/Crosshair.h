#pragma once

#include <cstdint>
#include <memory>

class Game;

namespace Visual {
class Object;
}

// The local player's aiming mark; on the server only a record.
class Crosshair {
public:
    Crosshair();
    virtual ~Crosshair();
    Crosshair(const Crosshair&) = delete;
    Crosshair& operator=(const Crosshair&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }
    void setValue(int32_t value) { mValue = value; }
    int32_t getValue() const { return mValue; }
    // The crosshair keeps and deletes its visual.
    void setVisualObject(Visual::Object* object);

private:
    Game* mGame = nullptr;
    int32_t mValue = 0;
    std::unique_ptr<Visual::Object> mVisualObject;
};
