#pragma once

class Game;

// The record of what the players achieved over a campaign.
class Journal {
public:
    Journal() = default;
    virtual ~Journal() = default;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};
