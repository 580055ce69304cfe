/*
 * Answers each query with a fixed value and drops each order, so the calls depend on no state and
 * may come in any order, whether or not initialise was called.
 */
#include "app/headless/PlatformService.h"

namespace {

// Both stay empty for the whole run; callers get read-only references.
const std::vector<uint64_t> FRIEND_IDS;
const std::vector<uint64_t> SUBSCRIBED_ITEMS;

}  // namespace

bool PlatformService::initialise() { return false; }

void PlatformService::runCallbacks() {}

void PlatformService::resetAchievements() {}

void PlatformService::setAchievement(const std::string&, const std::string&) {}

// All 64 bits set, 18446744073709551615, so the answer differs from an id of 0.
uint64_t PlatformService::userId() const { return ~uint64_t(0); }

const std::vector<uint64_t>& PlatformService::friendIds() const { return FRIEND_IDS; }

void PlatformService::setServerSettingsId(uint64_t) {}

void PlatformService::endOnlineSession() {}

const std::vector<uint64_t>& PlatformService::subscribedItems() const { return SUBSCRIBED_ITEMS; }

bool PlatformService::isItemInstalled(uint64_t) const { return false; }

// Empty for every id, in step with isItemInstalled.
std::string PlatformService::itemFolder(uint64_t) const { return std::string(); }

bool platformAvailable() { return false; }
