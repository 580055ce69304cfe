/*
 * Checks the defaults of a Placement, how its kind number selects a container name, and what
 * happens to an item list when the kind has no container.
 */
#include "items/Placement.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

TEST(Placement, DefaultsToAnArmoryAtTheMapCentre) {
    Placement placement;
    EXPECT_EQ(Ogre::Vector3(512, 0, 512), placement.position);
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, placement.orientation);
    EXPECT_EQ(1, placement.kind);
    EXPECT_EQ("", placement.soldierGroup);
    EXPECT_EQ("armory", containerName(placement));
    placement.kind = 3;
    EXPECT_EQ("stash", containerName(placement));
}

TEST(Placement, KindWithoutContainerListsNothing) {
    TestSupport::LogCapture capture;
    Placement placement;
    placement.kind = 7;
    // One key is there beforehand, so both a cleared and a lengthened list would show.
    std::vector<ItemKey> items = {ItemKey(0, 2)};
    listPlacementItems(placement, nullptr, nullptr, items);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(ItemKey(0, 2), items[0]);
    EXPECT_TRUE(capture.contains("WARNING, unhandled old equipment drop target 7"));
}
