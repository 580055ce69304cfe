/*
 * Checks the tables of named templates that a WorldLoader keeps: what attach registers by itself,
 * how the find methods answer and warn, and what a second registration under a used name does to
 * the stored record. The fixture gives a bare Game two static object specs and attaches a loader
 * to it before a test body runs. Tests then register records, hold on to the pointers that the
 * find methods return and compare them later, so stable addresses are part of what is checked. Log
 * lines are compared word for word.
 */
#include "maploader/MapTemplates.h"

#include "config/StaticObjectSpec.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "maploader/WorldLoader.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

// Members are destroyed in reverse order: the loader goes before the game it is attached to, and
// the two specs outlive both.
class MapTemplatesTest : public ::testing::Test {
protected:
    MapTemplatesTest() {
        defaultSpec.id = 0;
        defaultSpec.key = "default";
        crateSpec.id = 1;
        crateSpec.key = "crate";
        // The game gets bare pointers to fixture members. They are set before attach, because the
        // built-in templates are expected to point at defaultSpec.
        GameTestAccess::staticObjectSpecs(game) = {&defaultSpec, &crateSpec};
        loader.attach(&game);
    }
    // Empties the pointer list while the game is still alive, since the specs belong to the
    // fixture.
    ~MapTemplatesTest() override { GameTestAccess::staticObjectSpecs(game).clear(); }

    LogCapture capture;
    StaticObjectSpec defaultSpec;
    StaticObjectSpec crateSpec;
    Game game{nullptr};
    WorldLoader loader;
};

// Counts destructions through a reference, as the object itself is gone when the test looks; the
// counter has to outlive it.
class CountingProvider : public WallConfig::MeshConfigProvider {
public:
    explicit CountingProvider(int32_t& deleted) : mDeleted(deleted) {}
    ~CountingProvider() override { ++mDeleted; }
    const MeshTemplate* getMeshConfig() override { return nullptr; }

private:
    int32_t& mDeleted;
};

TEST_F(MapTemplatesTest, AttachRegistersTheBuiltInRocksAndStones) {
    const char* rockMeshes[] = {"rock_b1.mesh", "rock_b2.mesh", "rock_b3.mesh", "rock_b4.mesh",
                                "rock_m1.mesh", "rock_m2.mesh", "rock_m3.mesh", "rock_m4.mesh",
                                "rock_s1.mesh", "rock_s2.mesh", "rock_s3.mesh", "rock_s4.mesh"};
    const MeshSetTemplate* rockSet = loader.findMeshSetTemplate("_rockSet");
    ASSERT_NE(rockSet, nullptr);
    // Stops the test here on a wrong size, because the loop below indexes twelve entries.
    ASSERT_EQ(rockSet->meshNames.size(), 12u);
    for (int32_t i = 0; i < 12; ++i) {
        // Numbers run from 0 through all three mesh groups: 0 to 3 are the b meshes, 4 to 7 the m
        // ones and 8 to 11 the s ones, so rock1_7 is rock_m4.mesh.
        const std::string name = "rock1_" + std::to_string(i);
        EXPECT_EQ(rockSet->meshNames[size_t(i)], name);
        const MeshTemplate* rock = loader.findMeshTemplate(name);
        ASSERT_NE(rock, nullptr) << name;
        EXPECT_EQ(rock->meshName, rockMeshes[i]);
        EXPECT_EQ(rock->collisionModelType, 1);
        EXPECT_EQ(rock->textures, std::vector<std::string>{"world_atlas1.png"});
        EXPECT_EQ(rock->texture0Rect, Ogre::Vector4(0.0f, 0.03125f, 0.125f, 0.125f));
        EXPECT_EQ(rock->staticObjectSpec, &defaultSpec);
        EXPECT_FALSE(rock->walkable);
    }
    EXPECT_EQ(loader.findMeshTemplate("rock1_7")->collisionModelSize, Ogre::Vector3(1.6f, 1.15f, 2.1f));

    const MeshSetTemplate* stoneSet = loader.findMeshSetTemplate("_stoneSet");
    ASSERT_NE(stoneSet, nullptr);
    ASSERT_EQ(stoneSet->meshNames.size(), 5u);
    const MeshTemplate* lastStone = loader.findMeshTemplate(stoneSet->meshNames.back());
    ASSERT_NE(lastStone, nullptr);
    // Template names count from 0 but mesh files from 1, so the last of five stones pairs stone1_4
    // with stone_5.mesh.
    EXPECT_EQ(stoneSet->meshNames.back(), "stone1_4");
    EXPECT_EQ(lastStone->meshName, "stone_5.mesh");
    EXPECT_EQ(lastStone->collisionModelType, -1);
    EXPECT_EQ(lastStone->collisionModelSize, Ogre::Vector3(-1.0f, -1.0f, -1.0f));

    const RockConfig* rock = loader.findRockConfig("rock1");
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->rockMeshSet, "_rockSet");
    EXPECT_EQ(rock->stoneMeshSet, "_stoneSet");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(MapTemplatesTest, LookupsWarnOncePerMissAndNeverForTheEmptyName) {
    struct Case {
        // Returning const void* lets finders with different record types share one table; only
        // null or not null matters here.
        std::function<const void*(const std::string&)> find;
        std::string kind;
    };
    const Case cases[] = {
        {[this](const std::string& name) { return loader.findWallTemplate(name); }, "wall"},
        {[this](const std::string& name) { return loader.findMeshTemplate(name); }, "mesh"},
        {[this](const std::string& name) { return loader.findDecalTemplate(name); }, "decal"},
        {[this](const std::string& name) { return loader.findRockConfig(name); }, "rock"},
        {[this](const std::string& name) { return loader.findTreeConfig(name); }, "tree"},
        {[this](const std::string& name) { return loader.findMeshSetTemplate(name); }, "mesh set"},
        {[this](const std::string& name) { return loader.findPostTemplate(name); }, "post"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        capture.clear();
        EXPECT_EQ(c.find(""), nullptr);
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_EQ(c.find("x"), nullptr);
        // Asked twice on purpose: a miss is not remembered, so the same warning is expected two
        // times.
        EXPECT_EQ(c.find("x"), nullptr);
        const std::string warning = "WARNING, " + c.kind + " template not found, template=x";
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{warning, warning}));
    }
    // Names are exact and case-sensitive.
    EXPECT_EQ(loader.findRockConfig("Rock1"), nullptr);
}

TEST_F(MapTemplatesTest, ALaterRegistrationReplacesTheRecordInPlace) {
    const MeshTemplate* rock = loader.findMeshTemplate("rock1_0");
    ASSERT_NE(rock, nullptr);
    MeshTemplate replacement;
    replacement.name = "rock1_0";
    replacement.meshName = "boulder.mesh";
    loader.registerMeshTemplate("rock1_0", replacement);
    // Fifty more entries would make a container that moves its elements as it grows change the
    // address held in rock.
    for (int32_t i = 0; i < 50; ++i) {
        loader.registerMeshTemplate("filler" + std::to_string(i), replacement);
    }
    EXPECT_EQ(rock, loader.findMeshTemplate("rock1_0"));
    EXPECT_EQ(rock->meshName, "boulder.mesh");
    // Every field is replaced, the lists too.
    EXPECT_TRUE(rock->textures.empty());
    // The built-in rock had 1 here. The replacement never set the field, so its default of -1
    // shows that the records are not merged.
    EXPECT_EQ(rock->collisionModelType, -1);

    RockConfig rockConfig;
    rockConfig.rockMeshSet = "boulders";
    loader.registerRockConfig("rock1", rockConfig);
    EXPECT_EQ(loader.findRockConfig("rock1")->rockMeshSet, "boulders");
    EXPECT_EQ(loader.findRockConfig("rock1")->stoneMeshSet, "");
}

TEST_F(MapTemplatesTest, AWallTemplateReplacedOverFreesItsProvider) {
    int32_t deleted = 0;
    WallConfig wall;
    wall.height = 2.5f;
    loader.registerWallTemplate("fence", wall);
    WallConfig* stored = loader.findWallTemplate("fence");
    ASSERT_NE(stored, nullptr);
    // Set on the stored record and not on wall, because copying a WallConfig leaves the provider
    // behind, as the copy below shows.
    stored->meshConfigProvider.reset(new CountingProvider(deleted));

    WallConfig copy(*stored);
    EXPECT_EQ(copy.height, 2.5f);
    EXPECT_EQ(copy.meshConfigProvider, nullptr);

    wall.height = 3.0f;
    // The old provider must be destroyed exactly once, and stored, which is not looked up again,
    // must show the new height.
    loader.registerWallTemplate("fence", wall);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(stored->height, 3.0f);
    EXPECT_EQ(stored->meshConfigProvider, nullptr);
    EXPECT_FALSE(stored->hasNegativeDepth());
}

TEST_F(MapTemplatesTest, MeshSetsPickAndSpecsAreFoundByExactKey) {
    MeshSetTemplate empty;
    // With no names to pick from, the result is the empty string and nothing is logged.
    EXPECT_EQ(empty.pickRandomMesh(), "");
    MeshSetTemplate one;
    one.meshNames = {"only"};
    EXPECT_EQ(one.pickRandomMesh(), "only");
    EXPECT_TRUE(capture.lines().empty());

    struct Case {
        std::string key;
        int32_t expected;
    };
    // The finder leaves id alone when no key matches, so 7 means a miss. "crat" and "crates" would
    // catch matching by prefix, "Crate" matching without case, and "default" shows that a hit on
    // id 0 differs from a miss.
    const Case cases[] = {{"crate", 1}, {"", 7}, {"Crate", 7}, {"crates", 7}, {"crat", 7}, {"default", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int32_t id = 7;
        findStaticObjectSpecIdByKey(c.key, game.getContent().getStaticObjectSpecs(), id);
        EXPECT_EQ(id, c.expected);
    }
}

}  // namespace
