#pragma once

#include "progression/UserStatsTriggerInterface.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class GameServices;
class TiXmlElement;
class UserStats;

// Adds to a count held to the 32-bit range: counts read from files may
// stand at its ends already.
void addSaturated(int32_t& value, int32_t change);

// What a monitor offers a display about its progress.
struct AchievementProgressInfo {
    std::string title;
    std::string image;
    std::string text;
};

// Watches the events of one statistics record and keeps a small state of its
// own. The record owns its monitors and tells them each hook after its own
// counting.
class AchievementMonitor : public UserStatsTriggerInterface {
public:
    AchievementMonitor() = default;
    virtual ~AchievementMonitor() = default;
    AchievementMonitor(const AchievementMonitor&) = delete;
    AchievementMonitor& operator=(const AchievementMonitor&) = delete;

    virtual void attach(GameServices* game, UserStats* stats);
    virtual void update(float dt) { (void)dt; }
    // Names the monitor's element in the stats element; empty for a monitor
    // without a saved form.
    virtual std::string getName() const { return std::string(); }
    virtual void syncPlatformAchievements() {}
    virtual void getSummary(int32_t& value, std::string& name) const;
    virtual bool hasSummary() const { return false; }
    virtual AchievementProgressInfo getProgressInfo() const { return AchievementProgressInfo(); }
    virtual bool hasProgressInfo() const { return false; }
    // Takes the state of a monitor of the same class; any other changes
    // nothing.
    virtual void copyFrom(const AchievementMonitor* other) { (void)other; }
    virtual void writeXml(TiXmlElement* element) const { (void)element; }
    virtual void readXml(const TiXmlElement* element, int32_t fileVersion) { (void)element, (void)fileVersion; }
    virtual void writeStream(std::ostream& out) const { (void)out; }
    virtual void readStream(std::istream& in) { (void)in; }

    GameServices* getGame() const { return mGame; }
    UserStats* getStats() const { return mStats; }

protected:
    // A badge on the local player's display only; the second image is a text
    // image or "none.png".
    void showBadge(const std::string& image, const std::string& secondImage) const;

private:
    GameServices* mGame = nullptr;
    UserStats* mStats = nullptr;
};
