/*
 * Gives monitors their shared base: the link to a game and a statistics record, an empty summary,
 * and badges for the local player.
 */
#include "progression/AchievementMonitor.h"

#include "app/headless/VisualHudInterface.h"
#include "game/facets/GameServices.h"
#include "progression/UserStats.h"

#include <algorithm>

void addSaturated(int32_t& value, int32_t change) {
    // The sum is formed in 64 bits, where it cannot overflow, and then clamped: 2147483647 plus 1
    // stays 2147483647.
    value = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, int64_t(value) + change)));
}

void AchievementMonitor::attach(GameServices* game, UserStats* stats) {
    mGame = game;
    mStats = stats;
}

void AchievementMonitor::getSummary(int32_t& value, std::string& name) const {
    value = 0;
    name.clear();
}

void AchievementMonitor::showBadge(const std::string& image, const std::string& secondImage) const {
    // Before attach both pointers are null, and no badge is shown.
    if (!mGame || !mStats || !mStats->isLocalPlayer())
        return;
    if (Visual::HudInterface* hud = mGame->getHud())
        hud->showKillStreak(image, secondImage, -1.0f);
}
