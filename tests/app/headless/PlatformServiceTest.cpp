/*
 * Checks that with no platform behind it the service answers each query with an empty or failing
 * value, and that its other operations can still be called.
 */
#include "app/headless/PlatformService.h"

#include <gtest/gtest.h>

TEST(PlatformService, ReportsItselfUnavailableAndKnowsNothing) {
    EXPECT_FALSE(PlatformService::initialise());
    EXPECT_FALSE(platformAvailable());
    PlatformService platform;
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, platform.userId());
    EXPECT_TRUE(platform.friendIds().empty());
    EXPECT_TRUE(platform.subscribedItems().empty());
    EXPECT_FALSE(platform.isItemInstalled(123));
    EXPECT_EQ("", platform.itemFolder(123));
    // Operations with nothing to do leave the lists as they were.
    PlatformService::runCallbacks();
    PlatformService::resetAchievements();
    PlatformService::setAchievement("first_kill", "First kill");
    platform.setServerSettingsId(5);
    platform.endOnlineSession();
    EXPECT_TRUE(PlatformService().subscribedItems().empty());
    // Two separate instances return the same address, so the list is shared between them and not a
    // member of each object.
    EXPECT_EQ(&platform.friendIds(), &PlatformService().friendIds());
}
