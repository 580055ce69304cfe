#pragma once

#include <string>

class Game;

// Reads a map's objects.svg and hands what it finds to the game.
class WorldLoader {
public:
    WorldLoader() = default;
    virtual ~WorldLoader() = default;
    WorldLoader(const WorldLoader&) = delete;
    WorldLoader& operator=(const WorldLoader&) = delete;

    void attach(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }
    // Only the terrain layers of the map's materials layer.
    void loadTerrainLayers(const std::string& path);

private:
    Game* mGame = nullptr;
};
