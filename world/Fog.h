#pragma once

class Game;

// Timed fog sources and the fog they lay on the world blocks.
class Fog {
public:
    explicit Fog(Game* game) : mGame(game) {}
    virtual ~Fog() = default;
    Fog(const Fog&) = delete;
    Fog& operator=(const Fog&) = delete;

    Game* getGame() const { return mGame; }

private:
    Game* mGame;
};
