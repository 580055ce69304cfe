#pragma once

#include "progression/AchievementMonitor.h"

#include <cstdint>
#include <map>

// The five monitors every statistics record has, in this order.

// Kills less than 3 s apart form a combo; every combo is counted once, at
// the length it reached. The timer holds whole seconds (the game updates
// once a second): -1 when no combo runs.
class KillCombo : public AchievementMonitor {
public:
    static const char* const NAME;

    void onKill(const Character* killed, bool alarm) override;
    void onDeath(bool notCounted) override;
    void update(float dt) override;
    std::string getName() const override { return NAME; }
    void getSummary(int32_t& value, std::string& name) const override;
    bool hasSummary() const override { return true; }
    void copyFrom(const AchievementMonitor* other) override;
    void writeXml(TiXmlElement* element) const override;
    void readXml(const TiXmlElement* element, int32_t fileVersion) override;
    void writeStream(std::ostream& out) const override;
    // A pair count the bytes left cannot hold fails the stream unread.
    void readStream(std::istream& in) override;

    int32_t getCombo() const { return mCombo; }
    float getTimer() const { return mTimer; }
    // Combo length -> how many combos reached it.
    const std::map<int32_t, int32_t>& getHistogram() const { return mHistogram; }

private:
    void giveComboReward() const;

    int32_t mCombo = 0;
    float mTimer = 0.0f;
    std::map<int32_t, int32_t> mHistogram;
};

// Counted deaths without a kill between them.
class DeathStreak : public AchievementMonitor {
public:
    static const char* const NAME;

    void onKill(const Character* killed, bool alarm) override;
    void onDeath(bool notCounted) override;
    std::string getName() const override { return NAME; }
    void getSummary(int32_t& value, std::string& name) const override;
    bool hasSummary() const override { return true; }
    void copyFrom(const AchievementMonitor* other) override;
    void writeXml(TiXmlElement* element) const override;
    void readXml(const TiXmlElement* element, int32_t fileVersion) override;
    void writeStream(std::ostream& out) const override;
    void readStream(std::istream& in) override;

    int32_t getCurrent() const { return mCurrent; }
    int32_t getLongest() const { return mLongest; }

private:
    int32_t mCurrent = 0;
    int32_t mLongest = 0;
};

// A count that every death, counted or not, sets back to 0.
class StreakMonitor : public AchievementMonitor {
public:
    void onDeath(bool notCounted) override;
    // Only from a monitor of the same class.
    void copyFrom(const AchievementMonitor* other) override;

    int32_t getCurrent() const { return mCurrent; }

protected:
    int32_t mCurrent = 0;
};

// Kills since the last death, with badges at 5, 10, 15 and 20.
class KillStreak : public StreakMonitor {
public:
    void onKill(const Character* killed, bool alarm) override;
};

// Other players' soldiers killed since the last death; every one shows the
// dogtag.
class PlayerKillStreak : public StreakMonitor {
public:
    void onPlayerKill() override;
};

// Two team kills less than 2 s apart show a badge.
class TeamKill : public AchievementMonitor {
public:
    void onTeamKill() override;
    void update(float dt) override;
    void copyFrom(const AchievementMonitor* other) override;

    int32_t getCount() const { return mCount; }
    float getTimer() const { return mTimer; }

private:
    int32_t mCount = 0;
    float mTimer = 0.0f;
};
