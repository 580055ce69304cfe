#pragma once

class Game;

// Replays the players' recorded game input into the game.
class GameInput {
public:
    GameInput() = default;
    virtual ~GameInput() = default;
    GameInput(const GameInput&) = delete;
    GameInput& operator=(const GameInput&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};
