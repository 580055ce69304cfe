#pragma once

#include "progression/UserStatsTriggerInterface.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class AchievementMonitor;
class GameServices;
class TiXmlElement;

// One player's (or one faction's) statistics record and its achievement
// monitors. The game keeps records by value: a copy builds monitors of its
// own and carries over their state.
class UserStats : public UserStatsTriggerInterface {
public:
    // ownerId: the player's machine id, -1 for a record that is no single
    // player's. A tracked record counts as a player's and gets the
    // configured stats counters as well.
    UserStats(int32_t ownerId, bool trackAchievements, GameServices* game);
    UserStats(const UserStats& other);
    UserStats& operator=(const UserStats& other);
    virtual ~UserStats();

    // Each hook counts first and then tells every monitor, in list order;
    // the distance moved stays with the record.
    void onVehicleDestroyed(const Vehicle* vehicle) override;
    void onVehicleSpotted(const Vehicle* vehicle) override;
    void onKill(const Character* killed, bool alarm) override;
    void onPlayerKill() override;
    void onTeamKill() override;
    void onKillByStab(const Character* killed, bool alarm) override;
    void onKillByBullet(const Character* killed, int32_t weaponIndex, bool alarm) override;
    void onKillByBlast(const Character* killed, int32_t itemKind, int32_t itemIndex) override;
    void onKillByVehicle(const Character* killed) override;
    void onUnwound(const Character* healed) override;
    void onDeath(bool notCounted) override;
    void onCustomStat(const std::string& tag) override;
    void onShotFired() override;
    void onDistanceMoved(float distance) override;

    // A kill in the coarse combat of inactive blocks; no monitor hears of it.
    void countVirtualKill();
    void countThrowable() { ++mThrowablesThrown; }
    void countCallRequest() { ++mCallRequests; }
    // A change of the person's xp; may be negative.
    void addRankProgression(float change);
    // The game calls it once a second with 1.0.
    void update(float dt);

    // kills minus deaths, or the xp as players see it when the match scores
    // by xp.
    int32_t getScore() const;
    bool isLocalPlayer() const;
    bool isTrackedPlayer() const { return mTrackAchievements && mOwnerId >= 0; }
    virtual void syncAchievements();
    // The first monitor of that name; none for an empty name.
    AchievementMonitor* findMonitor(const std::string& name) const;

    // Builds the record's monitor set anew.
    void installMonitors();
    // The record owns the monitor from here on.
    void addMonitor(std::unique_ptr<AchievementMonitor> monitor);
    void deleteMonitors();
    const std::vector<std::unique_ptr<AchievementMonitor>>& getMonitors() const { return mMonitors; }

    GameServices* getGame() const { return mGame; }
    int32_t getOwnerId() const { return mOwnerId; }
    void setOwnerId(int32_t ownerId) { mOwnerId = ownerId; }
    bool isTrackingAchievements() const { return mTrackAchievements; }

    int32_t getKills() const { return mKills; }
    int32_t getDeaths() const { return mDeaths; }
    float getTimePlayed() const { return mTimePlayed; }
    int32_t getLongestKillStreak() const { return mLongestKillStreak; }
    int32_t getPlayerKills() const { return mPlayerKills; }
    int32_t getTeamkills() const { return mTeamkills; }
    int32_t getSoldiersHealed() const { return mSoldiersHealed; }
    int32_t getTimesGotHealed() const { return mTimesGotHealed; }
    int32_t getTargetsDestroyed() const { return mTargetsDestroyed; }
    int32_t getVehiclesDestroyed() const { return mVehiclesDestroyed; }
    int32_t getThrowablesThrown() const { return mThrowablesThrown; }
    int32_t getCallRequests() const { return mCallRequests; }
    float getRankProgression() const { return mRankProgression; }
    int32_t getShotsFired() const { return mShotsFired; }
    float getDistanceMoved() const { return mDistanceMoved; }
    int32_t getCurrentKillStreak() const { return mCurrentKillStreak; }

    // The stats element ("stats" in profiles, "faction_stats" in saves). An
    // absent or unreadable attribute leaves its counter as it is; files of
    // version 58 and older keep the first two monitors in an older form.
    void writeXml(TiXmlElement* element) const;
    void readXml(const TiXmlElement* element, int32_t fileVersion);
    // The full binary form, monitors included. The reader leaves a short
    // stream failed for the caller to test.
    void writeStream(std::ostream& out) const;
    void readStream(std::istream& in);
    // kills, deaths, time_played, longest_kill_streak, rank_progression.
    void writeSummaryStream(std::ostream& out) const;
    void readSummaryStream(std::istream& in);

private:
    void copyCounters(const UserStats& other);
    void copyMonitorStates(const UserStats& other);

    int32_t mKills = 0;
    int32_t mDeaths = 0;
    int32_t mPlayerKills = 0;
    int32_t mTeamkills = 0;
    float mTimePlayed = 0.0f;
    int32_t mLongestKillStreak = 0;
    int32_t mShotsFired = 0;
    int32_t mTargetsDestroyed = 0;
    int32_t mVehiclesDestroyed = 0;
    int32_t mSoldiersHealed = 0;
    // Nothing raises it; every form carries it.
    int32_t mTimesGotHealed = 0;
    // 1.0 shows as 10000 XP.
    float mRankProgression = 0.0f;
    int32_t mOwnerId;
    float mDistanceMoved = 0.0f;
    int32_t mThrowablesThrown = 0;
    // In memory only.
    int32_t mCallRequests = 0;
    int32_t mCurrentKillStreak = 0;
    std::vector<std::unique_ptr<AchievementMonitor>> mMonitors;
    GameServices* mGame;
    int32_t mVehicleTagId = 0;
    int32_t mTargetTagId = 0;
    bool mTrackAchievements;
};
