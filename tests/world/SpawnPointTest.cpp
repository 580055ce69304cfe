/*
 * Checks the two kinds of spawn point. The static one has a fixed position and compares the
 * factions it is given, while the mobile one works out its answers from the bound vehicle each
 * time it is asked. The tests therefore bind the vehicle once, change its state and its spec, and
 * ask the same point again.
 */
#include "world/MobileSpawnPoint.h"
#include "world/StaticSpawnPoint.h"

#include "definitions/VehicleSpec.h"
#include "items/Vehicle.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VehicleKit.h"

#include <gtest/gtest.h>

#include <string>

using TestSupport::LogCapture;

TEST(SpawnPointTest, StaticPointServesTheOwnerOfItsBase) {
    const StaticSpawnPoint point(3, Ogre::Vector3(10, 0, 20), false);
    // The two arguments are matched against each other; the 3 given to the constructor plays no
    // part in the answer.
    EXPECT_TRUE(point.isFaction(2, 2));
    EXPECT_FALSE(point.isFaction(2, -1));
    EXPECT_FALSE(point.isFaction(2, 1));
    EXPECT_TRUE(point.isUsable());
    EXPECT_TRUE(point.isEnabled());
    EXPECT_EQ(point.getPosition(), Ogre::Vector3(10, 0, 20));
}

TEST(SpawnPointTest, MobilePointWithoutVehicleIsEnabledButUnusable) {
    LogCapture capture;
    const MobileSpawnPoint point;
    EXPECT_TRUE(point.isEnabled());
    EXPECT_FALSE(point.isUsable());
    EXPECT_FALSE(point.isFaction(0, 0));
    // Without a vehicle the position falls back to this fixed spot, and the error below is logged.
    EXPECT_EQ(point.getPosition(), Ogre::Vector3(512, 0, 512));
    EXPECT_TRUE(capture.contains("ERROR: mobile spawn point, no vehicle bound"));
}

TEST(SpawnPointTest, MobilePointFollowsItsVehicle) {
    VehicleSpec spec;
    spec.hasSpawnPoint = true;
    TestSupport::VehicleKit::shape(spec);
    Vehicle vehicle;
    // Lowering the vehicle by its tire radius is what brings the spawn height checked at the end
    // to exactly 2.
    TestSupport::VehicleKit::build(vehicle, nullptr, spec, Ogre::Vector3(100, 2 - spec.tireRadius, 50), 1);
    TestSupport::VehicleKit::turn(vehicle, Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    MobileSpawnPoint point;
    point.setVehicle(&vehicle);

    struct Case {
        const char* name;
        float speed;
        bool broken;
        bool locked;
        bool active;
        int32_t holder;
        bool usable;
    };
    // Each refused case spoils a single condition. The speed limit lies between 0.09 and 0.1001,
    // and the holder must be 1, the faction the vehicle was built with.
    const Case cases[] = {
        {"slow", 0.09f, false, false, true, 1, true},
        {"at the limit", 0.1001f, false, false, true, 1, false},
        {"broken", 0.0f, true, false, true, 1, false},
        {"locked", 0.0f, false, true, true, 1, false},
        {"inactive", 0.0f, false, false, false, 1, false},
        {"held by another faction", 0.0f, false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::VehicleKit::setVelocity(vehicle, Ogre::Vector3(0, 0, c.speed));
        vehicle.setBroken(c.broken);
        vehicle.setLocked(c.locked);
        vehicle.setActive(c.active);
        vehicle.setHolderId(c.holder, false);
        EXPECT_EQ(point.isUsable(), c.usable);
    }
    vehicle.setActive(true);

    // The last case left the holder at 0, yet faction 1 still matches and 0 doesn't: the vehicle's
    // own faction decides, and two equal arguments aren't enough here.
    EXPECT_TRUE(point.isFaction(1, 0));
    EXPECT_FALSE(point.isFaction(0, 0));
    EXPECT_TRUE(spec.player_only);
    EXPECT_FALSE(point.isEnabled());
    // The point reads the spec through the vehicle, so the change counts at once without
    // rebuilding anything.
    spec.player_only = false;
    EXPECT_TRUE(point.isEnabled());

    // The offset (0, 0, -7) turned a quarter about y points along -x.
    const Ogre::Vector3 position = point.getPosition();
    // 100 - 7 = 93, while z keeps the vehicle's 50.
    EXPECT_NEAR(position.x, 93.0f, 1e-4f);
    EXPECT_NEAR(position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(position.z, 50.0f, 1e-4f);
}
