#pragma once

#include "progression/UserStatsTriggerInterface.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class Game;
class TiXmlElement;

// One player's (or one faction's) statistics record.
class UserStats : public UserStatsTriggerInterface {
public:
    UserStats(int32_t ownerId, bool trackAchievements, Game* game)
        : mOwnerId(ownerId), mTrackAchievements(trackAchievements), mGame(game) {}
    virtual ~UserStats() = default;
    UserStats(const UserStats&) = default;
    UserStats& operator=(const UserStats&) = default;

    int32_t getOwnerId() const { return mOwnerId; }
    bool isTrackingAchievements() const { return mTrackAchievements; }
    // Adds dt to the time played.
    void update(float dt) { mTimePlayed += dt; }
    float getTimePlayed() const { return mTimePlayed; }

    // The stats element: counters as attributes; an absent or unreadable
    // attribute leaves its counter as it is.
    void writeXml(TiXmlElement* element) const;
    void readXml(const TiXmlElement* element, int32_t fileVersion);
    // The full binary form clients receive.
    void writeStream(std::ostream& out) const;
    // A statistic the metagame names by a tag.
    virtual void onCustomStat(const std::string& tag) { (void)tag; }

    int32_t kills = 0;
    int32_t deaths = 0;
    float time_played = 0.0f;
    int32_t player_kills = 0;
    int32_t teamkills = 0;

private:
    int32_t mOwnerId;
    bool mTrackAchievements;
    Game* mGame;
    float mTimePlayed = 0.0f;
};
