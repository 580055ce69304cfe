#pragma once

#include <vector>

class Character;
class CharacterControl;
class CommanderAi;
class Faction;
class FactionController;
class FighterAi;
class GameServices;

// The AI scheduler: owns every soldier's and every faction commander's AI
// and steps them at fixed rates of game time on the game's 30 Hz step.
class AiSystem {
public:
    // The fixed step lengths handed to each pass.
    static constexpr float FIGHTER_STEP = 0.09f;
    static constexpr float COMMANDER_STEP = 2.0f;

    AiSystem() = default;
    // Deletes the fighters, then the commanders.
    virtual ~AiSystem();
    AiSystem(const AiSystem&) = delete;
    AiSystem& operator=(const AiSystem&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }
    // Off while the game mirrors a server.
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }

    // Fighters first, each pass over the whole list, then commanders.
    void update(float dt);
    // The next update steps every fighter and every commander at least once.
    void forceUpdate();
    float getFighterTime() const { return mFighterTime; }
    float getCommanderTime() const { return mCommanderTime; }

    // The control is the soldier's own controller, so that the AI's requests
    // travel the recorded path of a player's input.
    void addFighterAi(CharacterControl* control, Character* character);
    void addCommanderAi(FactionController* controller, Faction* faction);
    // A leader's removal dissolves his squad, a member's leaves it; a
    // character without AI is ignored.
    void removeFighterAi(Character* character);
    bool hasFighterAi(const Character* character) const;
    FighterAi* findFighterAi(const Character* character) const;
    const std::vector<FighterAi*>& getFighterAis() const { return mFighters; }
    const std::vector<CommanderAi*>& getCommanderAis() const { return mCommanders; }
    // By faction index; an index outside the list throws std::out_of_range.
    CommanderAi* getCommanderAi(int index) const;
    void deleteFighterAis();

private:
    GameServices* mGame = nullptr;
    float mFighterTime = 0.0f;
    float mCommanderTime = 0.0f;
    std::vector<FighterAi*> mFighters;
    std::vector<CommanderAi*> mCommanders;
    bool mEnabled = true;
};
