#pragma once

class Game;

// Hands the map configuration's achievement elements to the stats counter
// configuration reader.
class StatsCounterConfigLoader {
public:
    StatsCounterConfigLoader() = default;
    ~StatsCounterConfigLoader() = default;
    StatsCounterConfigLoader(const StatsCounterConfigLoader&) = delete;
    StatsCounterConfigLoader& operator=(const StatsCounterConfigLoader&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};
