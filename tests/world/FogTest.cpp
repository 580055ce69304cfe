/*
 * Follows fog from its specification through a single source to the blocks of the world grid. A
 * source grows, holds and fades as time is passed to it, and its strength at a point falls with
 * distance. The fog object advances its sources, removes the expired ones and leaves on each block
 * the strongest value together with the id of its specification. The first tests use
 * specifications and sources alone; the later ones need a game with a created world and grid.
 */
#include "world/Fog.h"

#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;

namespace {

const FogSpec& standardSpec() {
    // Static, because sources are given a pointer to the specification and it has to outlast this
    // call.
    static Fog fog(nullptr);
    return *fog.getSpecification(0);
}

// The lobby terrain (1024 units, blocks of 1024 / 30) with its grid.
struct FogOnTheLobby : ::testing::Test {
    FogOnTheLobby() {
        // The world comes first; the blocks are then laid over it.
        game.createWorld();
        game.createWorldBlocks();
    }

    LogCapture capture;
    // Root and resource groups are declared before the game, so they exist when it is built and
    // are still there when it is destroyed.
    EngineRoot root{true};
    ResourceGroup general{"General", {"media"}};
    ResourceGroup session{ContentTables::getSessionResourceGroup(), {"media/packages/vanilla/maps/lobby"}};
    Game game{nullptr};
};

TEST(FogTest, StandardSpecification) {
    Fog fog(nullptr);
    const FogSpec* spec = fog.getSpecification(0);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->getId(), 0);
    EXPECT_EQ(spec->colour, Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(spec->fadeInTime, 2.0f);
    EXPECT_FLOAT_EQ(spec->fullUntilTime, 11000.0f);
    EXPECT_FLOAT_EQ(spec->lifetime, 12000.0f);
    EXPECT_FLOAT_EQ(spec->radius, 150.0f);
    EXPECT_FLOAT_EQ(spec->intensity, 1.0f);
    EXPECT_EQ(fog.getSpecification(1), nullptr);
    EXPECT_EQ(fog.getSpecification(-1), nullptr);

    FogSpec other;
    EXPECT_EQ(other.getId(), -1);
    EXPECT_EQ(other.colour, Ogre::ColourValue::White);
    // An unadded specification has id -1. Adding gives it the next index as its id, here 1, and
    // that is the number addSource() takes.
    fog.addSpecification(other);
    ASSERT_NE(fog.getSpecification(1), nullptr);
    EXPECT_EQ(fog.getSpecification(1)->getId(), 1);
    // Adding keeps the first specification where it was.
    EXPECT_FLOAT_EQ(fog.getSpecification(0)->radius, 150.0f);
}

TEST(FogTest, SourceGrowsStaysFadesAndExpires) {
    FogSource source(&standardSpec(), Ogre::Vector3::ZERO);
    EXPECT_EQ(source.radius, 0.0f);
    EXPECT_EQ(source.intensity, 0.0f);
    EXPECT_FLOAT_EQ(source.timeLeft, 12000.0f);

    source.update(1.0f);
    // Radius and intensity grow linearly over the fade-in: after 1 of 2 seconds they are 150 / 2 =
    // 75 and 0.5.
    EXPECT_FLOAT_EQ(source.radius, 75.0f);
    EXPECT_FLOAT_EQ(source.intensity, 0.5f);
    source.update(1.0f);
    EXPECT_FLOAT_EQ(source.radius, 150.0f);
    EXPECT_FLOAT_EQ(source.intensity, 1.0f);

    // Two seconds have already passed, so this ends exactly at 11000, the last moment of full
    // strength.
    source.update(11000.0f - 2.0f);
    EXPECT_FLOAT_EQ(source.intensity, 1.0f);
    source.update(500.0f);
    // The fade runs from 11000 to 12000, so at 11500 half is left. Only the intensity fades; the
    // radius stays.
    EXPECT_FLOAT_EQ(source.intensity, 0.5f);
    EXPECT_FLOAT_EQ(source.radius, 150.0f);
    EXPECT_FALSE(source.isExpired());
    source.update(500.0f);
    EXPECT_NEAR(source.intensity, 0.0f, 1e-6f);
    EXPECT_TRUE(source.isExpired());
}

TEST(FogTest, IntensityFallsOffOnTheGroundPlane) {
    FogSource source(&standardSpec(), Ogre::Vector3(100.0f, 0.0f, 100.0f));
    // Before it grows it covers nothing.
    EXPECT_EQ(source.intensityAt(Ogre::Vector3(100.0f, 0.0f, 100.0f)), 0.0f);
    source.update(2.0f);
    // Height is ignored, so 50 units above the centre still reads full strength.
    EXPECT_FLOAT_EQ(source.intensityAt(Ogre::Vector3(100.0f, 50.0f, 100.0f)), 1.0f);
    // 75 units off centre with a radius of 150 leaves 1 - 75 / 150 = 0.5; at the radius and beyond
    // nothing is left.
    EXPECT_FLOAT_EQ(source.intensityAt(Ogre::Vector3(175.0f, -3.0f, 100.0f)), 0.5f);
    EXPECT_FLOAT_EQ(source.intensityAt(Ogre::Vector3(100.0f, 0.0f, 250.0f)), 0.0f);
    EXPECT_FLOAT_EQ(source.intensityAt(Ogre::Vector3(400.0f, 0.0f, 100.0f)), 0.0f);
}

TEST_F(FogOnTheLobby, SourcesAreCentredOnTheirBlock) {
    Fog& fog = *game.getBlockGrid().getFog();
    fog.addSource(0, Ogre::Vector3(10.0f, 0.0f, 20.0f));
    ASSERT_EQ(fog.getSources().size(), 1u);
    Ogre::Vector3 centre = game.getBlockGrid().getBlockAt(Ogre::Vector3(10.0f, 0.0f, 20.0f))->getCenter();
    EXPECT_EQ(fog.getSources()[0].position, centre);

    // Both points lie off the 1024 unit terrain, where there is no block to centre on, so no
    // source is added.
    fog.addSource(0, Ogre::Vector3(-10.0f, 0.0f, 20.0f));
    fog.addSource(0, Ogre::Vector3(10.0f, 0.0f, 5000.0f));
    EXPECT_EQ(fog.getSources().size(), 1u);

    fog.addSource(3, Ogre::Vector3(10.0f, 0.0f, 20.0f));
    EXPECT_TRUE(capture.contains("addFogSource, spec 3 not found"));
    EXPECT_EQ(fog.getSources().size(), 1u);
}

TEST_F(FogOnTheLobby, BlocksTakeTheStrongestSource) {
    Fog& fog = *game.getBlockGrid().getFog();
    fog.update(1.0f / 60.0f);
    for (WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        // Preset to a valid id, so the check shows that a clear block overwrites it with -1.
        int32_t id = 0;
        EXPECT_EQ(block->getFog(&id), 0.0f);
        EXPECT_EQ(id, -1);
    }

    FogSpec thin;
    thin.fadeInTime = 1.0f;
    thin.fullUntilTime = 100.0f;
    thin.lifetime = 200.0f;
    thin.radius = 300.0f;
    thin.intensity = 0.4f;
    fog.addSpecification(thin);
    WorldBlock* first = game.getBlockGrid().getBlock(10, 10);
    WorldBlock* second = game.getBlockGrid().getBlock(14, 10);
    fog.addSource(0, first->getCenter());
    fog.addSource(1, second->getCenter());
    // Three seconds in all: past both fade-ins, 2 and 1 seconds, and well before either source
    // starts to fade.
    for (int i = 0; i < 180; ++i) {
        fog.update(1.0f / 60.0f);
    }
    int32_t id = -2;
    // The sources are four blocks, about 136.5 units, apart. Here the thin fog adds only about
    // 0.22 against 1.0, and at the second block the standard fog has sunk to about 0.09 against
    // 0.4, so each block reports its own source.
    EXPECT_FLOAT_EQ(first->getFog(&id), 1.0f);
    EXPECT_EQ(id, 0);
    EXPECT_FLOAT_EQ(second->getFog(&id), 0.4f);
    EXPECT_EQ(id, 1);

    // 150 units east of the first source: the standard fog is spent there,
    // the wider thin fog still covers it.
    float blockWidth = 1024.0f / 30.0f;
    WorldBlock* edge = game.getBlockGrid().getBlockAt(first->getCenter() + Ogre::Vector3(150.0f, 0.0f, 0.0f));
    float distanceToSecond = std::abs(edge->getCenter().x - second->getCenter().x);
    ASSERT_LT(distanceToSecond, blockWidth);
    EXPECT_FLOAT_EQ(edge->getFog(&id), 0.4f * (300.0f - distanceToSecond) / 300.0f);
    EXPECT_EQ(id, 1);

    // Far from both.
    EXPECT_EQ(game.getBlockGrid().getBlock(0, 29)->getFog(&id), 0.0f);
    EXPECT_EQ(id, -1);
}

TEST_F(FogOnTheLobby, ExpiredSourcesAreRemoved) {
    Fog& fog = *game.getBlockGrid().getFog();
    FogSpec brief;
    brief.fadeInTime = 0.5f;
    brief.fullUntilTime = 0.75f;
    brief.lifetime = 1.0f;
    brief.radius = 100.0f;
    fog.addSpecification(brief);
    fog.addSource(1, Ogre::Vector3(500.0f, 0.0f, 500.0f));
    fog.addSource(0, Ogre::Vector3(100.0f, 0.0f, 100.0f));
    fog.update(0.5f);
    EXPECT_EQ(fog.getSources().size(), 2u);
    // This brings the brief source to its full lifetime of 1 second, and the same update removes
    // it. The standard source, added second, moves up to index 0.
    fog.update(0.5f);
    ASSERT_EQ(fog.getSources().size(), 1u);
    EXPECT_EQ(fog.getSources()[0].specification->getId(), 0);
    int32_t id = 0;
    // The remaining source is about 566 units away with a radius of 150 at most, so it cannot
    // reach this block.
    EXPECT_EQ(game.getBlockGrid().getBlockAt(Ogre::Vector3(500.0f, 0.0f, 500.0f))->getFog(&id), 0.0f);
    EXPECT_EQ(id, -1);
}

TEST_F(FogOnTheLobby, TheLastExpiredSourceLeavesTheBlocksClearUntilTheNextOne) {
    Fog& fog = *game.getBlockGrid().getFog();
    FogSpec brief;
    brief.fadeInTime = 0.5f;
    brief.fullUntilTime = 0.75f;
    brief.lifetime = 1.0f;
    brief.radius = 100.0f;
    fog.addSpecification(brief);
    WorldBlock* block = game.getBlockGrid().getBlockAt(Ogre::Vector3(500.0f, 0.0f, 500.0f));
    const auto fogAt = [&](int32_t& id) { return block->getFog(&id); };
    int32_t id = -2;
    // The second round shows that fog returns to the block after a time without any source.
    for (int round = 0; round < 2; ++round) {
        fog.addSource(1, block->getCenter());
        fog.update(0.5f);
        EXPECT_GT(fogAt(id), 0.0f) << round;
        EXPECT_EQ(id, 1) << round;
        // The first of these updates ends the source; the other three run with no source at all
        // and must leave the block clear.
        for (int i = 0; i < 4; ++i)
            fog.update(0.5f);
        EXPECT_TRUE(fog.getSources().empty()) << round;
        EXPECT_EQ(fogAt(id), 0.0f) << round;
        EXPECT_EQ(id, -1) << round;
    }
}

}  // namespace
