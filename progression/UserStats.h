#pragma once

#include <cstdint>

class Game;

// One player's (or one faction's) statistics record.
class UserStats {
public:
    UserStats(int32_t ownerId, bool trackAchievements, Game* game)
        : mOwnerId(ownerId), mTrackAchievements(trackAchievements), mGame(game) {}
    virtual ~UserStats() = default;
    UserStats(const UserStats&) = default;
    UserStats& operator=(const UserStats&) = default;

    int32_t getOwnerId() const { return mOwnerId; }
    bool isTrackingAchievements() const { return mTrackAchievements; }

private:
    int32_t mOwnerId;
    bool mTrackAchievements;
    Game* mGame;
};
