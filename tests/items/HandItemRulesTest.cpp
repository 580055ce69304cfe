/*
 * Checks four rules around hand items: whether a place is within reach, how a call announcement
 * fills in its target, which animation a stance gets and whether a weapon counts as having a blast
 * result. The tests build their specs as plain local values and need no game.
 */
#include "definitions/BulletSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CallSpec.h"
#include "items/ItemRules.h"

#include <gtest/gtest.h>

#include <limits>

TEST(HandItemRules, ReachCountsTheGroundDistanceAndHowFarBelowOrAbove) {
    struct Case {
        Ogre::Vector3 to;
        bool within;
    };
    const Ogre::Vector3 from(10, 5, 10);
    const Case cases[] = {
        {{12, 5, 10}, false},     // 2 away
        {{11, 5, 10.6f}, false},  // |dx| + |dz| = 1.6, though nearer in a straight line
        {{11.4f, 5, 10}, true},   {{11.4f, 3.0f, 10}, true},  // 2.0 below: within 0.67 x 3
        {{11.4f, 2.98f, 10}, false},                             // 2.02 below
        {{11.4f, 7.9f, 10}, true},                               // 2.9 above
        {{11.4f, 8.0f, 10}, false},                              // 3.0 above
    };
    // The ground limit is 1.5 and the height limit 3; downwards only about two thirds of the
    // latter count, so 2.9 above passes and 2.02 below fails.
    for (const Case& c : cases)
        EXPECT_EQ(isWithinReach(from, c.to, 1.5f, 3.0f), c.within) << c.to;
    // A height limit of 0 switches the height check off: 95 units above still counts.
    EXPECT_TRUE(isWithinReach(from, Ogre::Vector3(11, 100, 10), 1.5f, 0.0f));
}

TEST(HandItemRules, TheCallAnnouncementNamesTheTargetInWholeUnits) {
    CallSpec call;
    EXPECT_EQ(call.formatInitiationComment(Ogre::Vector3(1, 2, 3)), "");
    call.initiationComment = "Strike on %target_position, again %target_position";
    // Fractions are cut towards zero, so -56.7 gives -56, and the height is left out.
    EXPECT_EQ(call.formatInitiationComment(Ogre::Vector3(123.9f, 0, -56.7f)), "Strike on 123 -56, again 123 -56");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Not a number becomes 0 and a huge value stops at the largest int, since converting either
    // directly is undefined in C++.
    EXPECT_EQ(call.formatInitiationComment(Ogre::Vector3(nan, 0, 1e30f)), "Strike on 0 2147483647, again 0 2147483647");
    call.initiationComment = "Incoming";
    EXPECT_EQ(call.formatInitiationComment(Ogre::Vector3::ZERO), "Incoming");
}

TEST(HandItemRules, AStanceAnimationStandsBeforeTheWeaponsOwn) {
    WeaponSpec spec;
    spec.stateAnimationIds[1] = {40};
    spec.stanceAnimationIds[5][1] = {41};
    // An entry of -1 counts as no animation, so stance 6 falls back to the weapon's own 40.
    spec.stanceAnimationIds[6][1] = {-1};
    EXPECT_EQ(spec.pickStanceAnimation(1, 5), 41);
    EXPECT_EQ(spec.pickStanceAnimation(1, 6), 40);
    EXPECT_EQ(spec.pickStanceAnimation(1, 0), 40);
    EXPECT_EQ(spec.pickAnimation(2), -1);
}

TEST(HandItemRules, TheBulletsResultDecidesABlastBeforeTheGrenades) {
    BulletSpec hitBullet, blastBullet;
    blastBullet.projectile.resultMode = ProjectileSpec::RESULT_BLAST;
    GrenadeSpec blastGrenade;
    blastGrenade.projectile.resultMode = ProjectileSpec::RESULT_BLAST;
    struct Case {
        BulletSpec* bullet;
        GrenadeSpec* grenade;
        bool blast;
    };
    const Case cases[] = {
        {nullptr, nullptr, false},
        {&hitBullet, nullptr, false},
        {&blastBullet, nullptr, true},
        {nullptr, &blastGrenade, true},
        {&hitBullet, &blastGrenade, false},
    };
    for (const Case& c : cases) {
        WeaponSpec spec;
        spec.bullet = c.bullet;
        spec.grenade = c.grenade;
        // With a bullet present the grenade is not asked, so the last case is false despite its
        // blast grenade.
        EXPECT_EQ(spec.hasBlastResult(), c.blast) << (c.bullet != nullptr) << (c.grenade != nullptr);
    }
}
