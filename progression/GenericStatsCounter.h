#pragma once

#include "progression/AchievementMonitor.h"

#include <cstdint>
#include <vector>

class StatsCounterConfig;

// Runs one stats counter definition for one statistics record: counts the
// events its criteria pass and completes its levels one at a time. The
// definition belongs to the game's list, which outlives the counter.
class GenericStatsCounter : public AchievementMonitor {
public:
    explicit GenericStatsCounter(const StatsCounterConfig& definition);

    void onVehicleDestroyed(const Vehicle* vehicle) override;
    void onVehicleSpotted(const Vehicle* vehicle) override;
    void onKill(const Character* killed, bool alarm) override;
    void onKillByStab(const Character* killed, bool alarm) override;
    void onKillByBullet(const Character* killed, int32_t weaponIndex, bool alarm) override;
    void onKillByBlast(const Character* killed, int32_t itemKind, int32_t itemIndex) override;
    void onKillByVehicle(const Character* killed) override;
    void onUnwound(const Character* healed) override;
    void onDeath(bool notCounted) override;
    void onCustomStat(const std::string& tag) override;
    void onShotFired() override;

    std::string getName() const override;
    void syncPlatformAchievements() override;
    AchievementProgressInfo getProgressInfo() const override;
    bool hasProgressInfo() const override;
    void copyFrom(const AchievementMonitor* other) override;
    void writeXml(TiXmlElement* element) const override;
    // A level outside 0 ... the number of levels is held to it.
    void readXml(const TiXmlElement* element, int32_t fileVersion) override;
    void writeStream(std::ostream& out) const override;
    // A count the bytes left cannot hold fails the stream unread.
    void readStream(std::istream& in) override;

    bool hasNextLevel() const;
    // Completes the current level when every count meets its target.
    void checkLevelComplete();

    const StatsCounterConfig& getDefinition() const { return *mDefinition; }
    const std::vector<int32_t>& getCounts() const { return mCounts; }
    int32_t getLevel() const { return mLevel; }

private:
    void addCount(int32_t index);
    void clampLevel();

    const StatsCounterConfig* mDefinition;
    std::vector<int32_t> mCounts;
    int32_t mLevel = 0;
};
