#pragma once

#include <string>

class Character;
class Game;
struct RewardPair;

// Applies the world changes that clients must see and records them as
// events, one stream per world block.
class Interaction {
public:
    explicit Interaction(Game* game) : mGame(game) {}
    virtual ~Interaction() = default;
    Interaction(const Interaction&) = delete;
    Interaction& operator=(const Interaction&) = delete;

    Game* getGame() const { return mGame; }
    void setSoundtrack(const std::string& fileName, bool enabled, bool replaying);
    void giveReward(Character* character, const RewardPair& reward, bool replaying);

private:
    Game* mGame;
};
