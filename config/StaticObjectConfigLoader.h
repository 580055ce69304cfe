#pragma once

#include <string>

class Game;

// Reads static object files into the game's list of static object
// specifications.
class StaticObjectConfigLoader {
public:
    StaticObjectConfigLoader() = default;
    ~StaticObjectConfigLoader() = default;
    StaticObjectConfigLoader(const StaticObjectConfigLoader&) = delete;
    StaticObjectConfigLoader& operator=(const StaticObjectConfigLoader&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};

// The entry the game's initialisation uses.
void loadStaticObjects(StaticObjectConfigLoader* loader, const std::string& path);
void loadStaticObjectsFile(StaticObjectConfigLoader* loader, const std::string& path);
