/*
 * Exercises the free functions for faction relations, item reservations and throw velocities. The
 * faction checks read the registry of a game that borrows its factions from a small fixture. The
 * reservation and throw checks work on plain values, with throw noise switched off except where
 * the noise itself is measured. Throw results are velocities per sixtieth of a second, so expected
 * speeds are divided, or results multiplied, by 60.
 */
#include "core/RandomGenerator.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "items/Item.h"
#include "items/ItemRules.h"
#include "items/ThrowParameters.h"
#include "tests/support/GameTestAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The game holds raw pointers into the vector, so the vector must not grow or move once they are
// set. The destructor empties the game's list before the game and then the factions are destroyed.
struct FactionGame {
    explicit FactionGame(int32_t count) : factions(size_t(count)) {
        for (int32_t index = 0; index < count; ++index)
            GameTestAccess::factions(game)[index] = &factions[size_t(index)];
    }
    ~FactionGame() { GameTestAccess::factions(game).clear(); }

    std::vector<Faction> factions;
    Game game{nullptr};
};

}  // namespace

TEST(FactionHelpers, IndexesRelationsAndHostility) {
    FactionGame three(3);
    FactionGame one(1);
    EXPECT_EQ(countOtherFactions(&three.game.getRegistry()), 2);
    // The second argument counts through the factions left once the own one is skipped: without 1,
    // three factions leave 0 and 2. A lone faction has no second entry, hence -1.
    EXPECT_EQ(otherFactionIndex(1, 0, &three.game.getRegistry()), 0);
    EXPECT_EQ(otherFactionIndex(1, 1, &three.game.getRegistry()), 2);
    EXPECT_EQ(otherFactionIndex(1, 1, &one.game.getRegistry()), -1);

    struct Relation {
        int32_t mode, a, b;
        bool expected;
    };
    // Mode 2 accepts any pair here, mode 0 equal indices and mode 1 differing ones.
    const Relation relations[] = {{2, 0, 5, true}, {2, 3, 3, true}, {0, 3, 3, true},
                                  {1, 3, 3, false}, {0, 1, 2, false}, {1, 1, 2, true}};
    for (const Relation& r : relations)
        EXPECT_EQ(matchesFactionRelation(r.mode, r.a, r.b), r.expected) << r.mode << " " << r.a << " " << r.b;

    EXPECT_FALSE(areHostileFactions(-1, 0));
    EXPECT_FALSE(areHostileFactions(1, 1));
    EXPECT_TRUE(areHostileFactions(0, 1));
    // No game or no such block: nobody there.
    EXPECT_FALSE(blockHasSoldiersOfOtherFaction(0, 3, nullptr));
    EXPECT_FALSE(blockHasSoldiersOfOtherFaction(0, 3, &three.game.getBlockGrid()));
}

TEST(ItemRulesTest, ReservationsMatchTheirPlayerOrAnEmptyName) {
    EXPECT_TRUE(matchesReservation("beta", ""));
    // Either side may be empty, and letter case counts.
    EXPECT_TRUE(matchesReservation("", "alpha"));
    EXPECT_TRUE(matchesReservation("alpha", "alpha"));
    EXPECT_FALSE(matchesReservation("beta", "alpha"));
    EXPECT_FALSE(matchesReservation("Alpha", "alpha"));
}

TEST(ThrowLaunch, NearTargetsTakeTheFlatArcWithinTheCap) {
    ThrowParameters parameters;
    // Without noise two calls agree exactly, so plain equality works.
    parameters.randomness = 0.0f;
    const Ogre::Vector3 start(10.0f, 1.0f, 10.0f);
    const Ogre::Vector3 near(13.0f, 1.0f, 10.0f);
    const Ogre::Vector3 velocity = computeLaunchVelocity(parameters, start, near);
    EXPECT_EQ(velocity, computeLaunchVelocity(parameters, start, near));
    // A cap of 11 per second is about 0.183 per step; the small term allows for rounding.
    EXPECT_LE(velocity.length(), 11.0f / 60.0f + 1e-6f);
    EXPECT_GT(velocity.x, 0.0f);
    // The flat arc at 20 climbs much less than 45 degrees.
    EXPECT_LT(velocity.y, 0.2f * velocity.x);

    // Exactly at the near-far distance counts as near: the flat arc, where
    // the far one would be the steep arc.
    const Ogre::Vector3 edge = start + Ogre::Vector3(parameters.near_far_distance, 0.0f, 0.0f);
    const Ogre::Vector3 atEdge = computeLaunchVelocity(parameters, start, edge);
    EXPECT_LT(atEdge.y, 0.2f * atEdge.x);
    // A hundredth past the edge selects the steep arc, which rises more than it advances.
    const Ogre::Vector3 beyond = computeLaunchVelocity(parameters, start, edge + Ogre::Vector3(0.01f, 0.0f, 0.0f));
    EXPECT_GT(beyond.y, beyond.x);
}

TEST(ThrowLaunch, CurvedFarThrowsAimOverTheMiddleAndNoiseIsBounded) {
    ThrowParameters parameters;
    parameters.randomness = 0.0f;
    parameters.curve_height = 2.0f;
    // A high cap keeps the solution from being scaled down.
    parameters.max_speed = 100.0f;
    const Ogre::Vector3 start(0.0f, 0.0f, 0.0f);
    const Ogre::Vector3 velocity = computeLaunchVelocity(parameters, start, Ogre::Vector3(0.0f, 0.0f, 20.0f));
    // Unscaled, the solution is the launch line's point above the middle of
    // the way: 10 ahead, and above the raised point.
    EXPECT_NEAR(velocity.z * 60.0f, 10.0f, 1e-3f);
    EXPECT_GT(velocity.y * 60.0f, 2.0f);

    parameters.randomness = 0.5f;
    // The fixed seed makes the draw repeatable.
    globalRandomGenerator().seed(5);
    const Ogre::Vector3 noisy = computeLaunchVelocity(parameters, start, Ogre::Vector3(0.0f, 0.0f, 20.0f));
    EXPECT_NE(noisy, velocity);
    // Noise of at most 0.5 on each axis has a greatest length of 0.5 times the root of 3, about
    // 0.866.
    EXPECT_LE((noisy - velocity).length() * 60.0f, 0.5f * std::sqrt(3.0f) + 1e-4f);
}
