#pragma once

#include <cstdint>

class AiSystem;
class Faction;
class FactionController;
class Game;

// The automatic commander of one faction, stepped by the AI scheduler every
// 2.0 s of game time.
class CommanderAi {
public:
    CommanderAi() = default;
    virtual ~CommanderAi() = default;
    CommanderAi(const CommanderAi&) = delete;
    CommanderAi& operator=(const CommanderAi&) = delete;

    void init(Game* game, AiSystem* aiSystem);
    void setController(FactionController* value) { controller = value; }
    void setFaction(Faction* value) { faction = value; }
    void update(float dt);
    // A new match starts, or a save game was loaded: the commander starts
    // its planning afresh.
    void onMatchStart();
    void onGameLoaded();

    Game* getGame() const { return game; }
    AiSystem* getAiSystem() const { return aiSystem; }
    FactionController* getController() const { return controller; }
    Faction* getFaction() const { return faction; }
    // Updates since construction.
    int32_t getUpdateCount() const { return updateCount; }

private:
    Game* game = nullptr;
    AiSystem* aiSystem = nullptr;
    Faction* faction = nullptr;
    FactionController* controller = nullptr;
    int32_t updateCount = 0;
};
