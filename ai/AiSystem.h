#pragma once

class Faction;
class FactionController;
class Game;

// The AI scheduler: runs the soldiers' and the commanders' thinking on the
// game's 30 Hz step.
class AiSystem {
public:
    AiSystem() = default;
    virtual ~AiSystem() = default;
    AiSystem(const AiSystem&) = delete;
    AiSystem& operator=(const AiSystem&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }
    // Off while the game mirrors a server.
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    void addCommanderAi(FactionController* controller, Faction* faction);
    void update(float dt);

private:
    Game* mGame = nullptr;
    bool mEnabled = true;
};
