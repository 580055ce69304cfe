#pragma once

class Game;

// Stores the players' profiles locally and on the profile service.
class ProfileManager {
public:
    ProfileManager() = default;
    virtual ~ProfileManager() = default;
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

private:
    Game* mGame = nullptr;
};
