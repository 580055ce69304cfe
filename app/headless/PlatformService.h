#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The desktop platform service (user ids, friends, achievements, workshop
// items). The dedicated server links none: the service never starts, reports
// itself unavailable and knows nothing, so every caller takes its fallback.
class PlatformService {
public:
    PlatformService() = default;

    static bool initialise();
    static void runCallbacks();
    static void resetAchievements();
    static void setAchievement(const std::string& platformId, const std::string& text);

    uint64_t userId() const;
    const std::vector<uint64_t>& friendIds() const;
    void setServerSettingsId(uint64_t id);
    void endOnlineSession();
    const std::vector<uint64_t>& subscribedItems() const;
    bool isItemInstalled(uint64_t itemId) const;
    std::string itemFolder(uint64_t itemId) const;
};

bool platformAvailable();
