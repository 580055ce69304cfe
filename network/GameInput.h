#pragma once

#include <cstdint>
#include <istream>
#include <map>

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
    // Applies a client's recorded game input (message 4) as its machine's;
    // machines to disconnect go into the drop list with their reason.
    void replay(std::istream& in, int32_t machineId, std::map<int32_t, int32_t>& dropList);

private:
    Game* mGame = nullptr;
};
