/*
 * Runs WorldLoader on small SVG maps written to a temporary folder, and on the default lobby map,
 * and compares what comes out. The visual side is replaced by a manager and a generator that draw
 * nothing and note what they are asked for in a GeneratorLog. A test builds layer groups, attaches
 * a loader to the fixture's game, loads, and then checks log lines, progress fractions and
 * generator calls, often exactly and in order. The game holds only addresses of fixture members,
 * so the order in which these are built and taken away matters.
 */
#include "maploader/WorldLoader.h"

#include "app/headless/VisualManagerInterface.h"
#include "config/StaticObjectSpec.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SvgText.h"
#include "tests/support/TempFolder.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace {

// Kept apart from the generator because the loader deletes the generator it was given, and the
// counts, that deletion included, must still be readable afterwards.
struct GeneratorLog {
    int32_t created = 0;
    int32_t deleted = 0;
    std::vector<std::string> genericMeshes;
    std::vector<std::string> signTextures;
    // Addresses are stored, so tests compare which pieces were passed, not what they contain.
    std::vector<std::pair<const StaticObject*, bool>> backLines;
    int32_t backLineBuilds = 0;
};

class RecordingGenerator : public Visual::GeneratorInterface {
public:
    explicit RecordingGenerator(GeneratorLog& log) : mLog(log) { ++mLog.created; }
    ~RecordingGenerator() override { ++mLog.deleted; }
    void createGenericMesh(const std::string& meshName, const std::string& texture) override {
        // Mesh name and texture are joined by one space, so one entry reads
        // "GenericMeshworld_atlas1.png world_atlas1.png".
        mLog.genericMeshes.push_back(meshName + " " + texture);
    }
    void addSign(const Ogre::Vector3&, const Ogre::Vector3&, const std::string& texture,
                 const Ogre::Vector4&) override {
        mLog.signTextures.push_back(texture);
    }
    void addBackLineObject(const StaticObject* object, bool trenchLinePiece) override {
        mLog.backLines.emplace_back(object, trenchLinePiece);
    }

private:
    GeneratorLog& mLog;
};

class RecordingManager : public Visual::ManagerInterface {
public:
    explicit RecordingManager(GeneratorLog& log) : mLog(log) {}
    // Keeps no pointer to what it creates: deleting the generator is left to the caller, and the
    // deleted count shows whether that happened.
    Visual::GeneratorInterface* createGenerator() override { return new RecordingGenerator(mLog); }
    void createBackLines() override { ++mLog.backLineBuilds; }

private:
    GeneratorLog& mLog;
};

// Keeps the fractions its reports give, since the shared progress report
// passes only about ten a second on.
class RecordingLoader : public WorldLoader {
public:
    // Both lists get one entry per report, so the same index in texts and fractions means the same
    // report. The entry is made before the base class runs, whatever that then does with the
    // report.
    void reportProgress(const std::string& text, float x) override {
        texts.push_back(text);
        fractions.push_back(progressFraction(x));
        WorldLoader::reportProgress(text, x);
    }
    std::vector<float> reportedFractions() const {
        std::vector<float> out;
        for (float fraction : fractions) {
            // A negative fraction marks a report without a place in the range. Such entries stay
            // in fractions to keep it in step with texts and are dropped only in this copy.
            if (fraction >= 0.0f)
                out.push_back(fraction);
        }
        return out;
    }
    std::vector<std::string> texts;
    std::vector<float> fractions;
};

using TestSupport::group;
using TestSupport::svgFile;

class WorldLoaderTest : public ::testing::Test {
protected:
    WorldLoaderTest() {
        GameTestAccess::visualManager(game) = &manager;
        GameTestAccess::roadNetwork(game) = &network;
        defaultSpec.id = 0;
        defaultSpec.key = "default";
        GameTestAccess::staticObjectSpecs(game).push_back(&defaultSpec);
    }
    ~WorldLoaderTest() override {
        // This body runs before any member is destroyed, so the game lets go of the manager, the
        // network and the spec while all of them still exist.
        GameTestAccess::visualManager(game) = nullptr;
        GameTestAccess::roadNetwork(game) = nullptr;
        GameTestAccess::staticObjectSpecs(game).clear();
    }

    std::string writeMap(const std::string& groups) {
        // The file name is fixed, so a further call in the same test replaces the earlier map. The
        // loop over layer cases relies on that.
        folder.write("objects.svg", svgFile(groups));
        return folder.file("objects.svg");
    }

    LogCapture capture;
    TempFolder folder;
    GeneratorLog generatorLog;
    // Must come after generatorLog, to which it keeps a reference. In the same way game stands
    // last, so that it is destroyed before everything it was given the address of.
    RecordingManager manager{generatorLog};
    RoadNetwork network;
    StaticObjectSpec defaultSpec;
    Game game{nullptr};
};

TEST_F(WorldLoaderTest, LoadWalksTheLayersWithProgressAndLog) {
    // No layer tags are set here, so layer2.night is passed over together with its sub layer, and
    // misc is not a kind that is walked. Neither may show up in the expected log.
    const std::string path = writeMap(group("layer1", group("objects")) + group("layer2.night", group("night")) +
                                      group("layer3", group("walls")) + group("materials") + group("bases") +
                                      group("roads") + group("alpha_road") + group("misc"));
    RecordingLoader loader;
    loader.attach(&game);
    // The second value is a width, not an end: a report lands at start + width * part. The
    // expected list has the parts 0, 0.1, 0.12, 0.16, 0.2, 0.4, 0.8 and 0.96, and the last gives
    // 0.25 + 0.35 * 0.96 = 0.586.
    loader.setProgressRange(0.25f, 0.35f);
    loader.load(path, false);

    const std::vector<float> expected = {0.25f, 0.285f, 0.292f, 0.306f, 0.32f, 0.39f, 0.53f, 0.586f};
    const std::vector<float> fractions = loader.reportedFractions();
    // Has to stop the test on a wrong count, because the loop below indexes fractions by the
    // length of expected.
    ASSERT_EQ(fractions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(fractions[i], expected[i], 1e-5f) << i;
    }
    // These lines close each top level layer once its sub layers are done, so the block is
    // inserted twice, after objects and again after walls.
    const std::vector<std::string> layerEnd = {"walls set to be merged = 0", "create merged walls",
                                               "merged walls created = 0", "post process objects",
                                               "post process objects done"};
    std::vector<std::string> lines = {"loading world objects", "adding tree config: TreeDefault", "layer: layer1",
                                      "layer: objects"};
    lines.insert(lines.end(), layerEnd.begin(), layerEnd.end());
    lines.insert(lines.end(), {"layer: layer3", "layer: walls"});
    lines.insert(lines.end(), layerEnd.begin(), layerEnd.end());
    lines.insert(lines.end(), {"layer: materials", "layer: bases", "layer: roads", "layer: alpha_road",
                               "attaching ladders, 0", "attaching ladders done", "road network", "  nodes: 0",
                               "  connections: 0"});
    EXPECT_EQ(capture.lines(), lines);
    EXPECT_EQ(generatorLog.genericMeshes, std::vector<std::string>{"GenericMeshworld_atlas1.png world_atlas1.png"});
    EXPECT_EQ(generatorLog.backLineBuilds, 1);
    EXPECT_EQ(generatorLog.created, 1);
    ASSERT_NE(loader.findTreeConfig("TreeDefault"), nullptr);
    EXPECT_EQ(loader.findTreeConfig("TreeDefault")->meshName, "GenericMeshworld_atlas1.png");
    const Ogre::FloatRect cell = atlasCellRect("9 9 16 16 0.00390625");
    EXPECT_EQ(loader.findTreeConfig("TreeDefault")->textureRect,
              Ogre::Vector4(cell.left, cell.top, cell.right, cell.bottom));
}

TEST_F(WorldLoaderTest, SignRecordsReachTheGeneratorAfterTheWalk) {
    const std::string path = writeMap(group("layer1", group("objects")));
    RecordingLoader loader;
    loader.attach(&game);
    loader.setProgressRange(0.25f, 0.35f);
    SignRecord sign;
    sign.texture = "road_signs.png";
    // The records are added before load, which must keep them and work through them once the
    // layers are walked.
    loader.addSignRecord(sign);
    loader.addLadderRecord(LadderRecord());
    loader.load(path, false);

    const std::vector<float> fractions = loader.reportedFractions();
    ASSERT_GE(fractions.size(), 2u);
    // With a sign waiting there is one more step before the last report: 0.25 + 0.35 * 0.92 =
    // 0.572. The walk without signs has no report at that place.
    EXPECT_NEAR(fractions[fractions.size() - 2], 0.572f, 1e-5f);
    EXPECT_EQ(generatorLog.signTextures, std::vector<std::string>{"road_signs.png"});
    EXPECT_TRUE(capture.contains("attaching ladders, 1"));
    EXPECT_TRUE(capture.contains("attaching signs"));
}

TEST_F(WorldLoaderTest, LayerKindsTagsAndReloading) {
    struct Case {
        std::string groups;
        bool reload;
        std::vector<std::string> layerLines;
    };
    // A label makes a layer when it begins with "layer" in upper or lower case, so "Layer 1" and
    // "layers" count and "mylayer" does not. In the last case, a reload, bases gives no line
    // although a normal load walks it.
    const Case cases[] = {
        {group("Layer 1", group("a")) + group("layer_walls", group("b")) + group("layers") + group("mylayer"), false,
         {"layer: Layer 1", "layer: a", "layer: layer_walls", "layer: b", "layer: layers"}},
        // Only the exact whole label of a tagged group includes it.
        {group("materials.night") + group("materials.day") + group("night"), false, {"layer: materials.night"}},
        {group("Materials") + group("bases") + group("offroad") + group("road_dirt"), true, {"layer: Materials"}},
    };
    GameTestAccess::layerTags(game) = {"materials.night", "night", "layer2.Night"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        const std::string path = writeMap(c.groups);
        capture.clear();
        WorldLoader loader;
        loader.attach(&game);
        loader.load(path, c.reload);
        std::vector<std::string> layerLines;
        for (const std::string& line : capture.lines()) {
            // compare cuts its range at the end of the string, so lines shorter than seven
            // characters are simply unequal.
            if (line.compare(0, 7, "layer: ") == 0)
                layerLines.push_back(line);
        }
        EXPECT_EQ(layerLines, c.layerLines);
        EXPECT_EQ(loader.isReloading(), c.reload);
    }
}

TEST_F(WorldLoaderTest, ALayerWithoutSubLayersWarnsAndStillCounts) {
    // The empty layer1 makes no layer report of its own but stays in the total, so layer2, the
    // second of two, reports 1/2 = 0.5.
    const std::string path = writeMap(group("layer1") + group("layer2", group("objects")));
    RecordingLoader loader;
    loader.attach(&game);
    loader.setProgressRange(0.0f, 1.0f);
    loader.load(path, false);
    EXPECT_TRUE(capture.contains("WARNING, no sub layers found"));
    std::vector<float> layerReports;
    for (size_t i = 0; i < loader.texts.size(); ++i) {
        if (loader.texts[i] == "world loader, top level layer")
            layerReports.push_back(loader.fractions[i]);
    }
    EXPECT_EQ(layerReports, std::vector<float>{0.5f});
}

TEST_F(WorldLoaderTest, TheLobbyMapLoadsWithoutWarnings) {
    // The lobby's bases need the block grid under them.
    GameTestAccess::buildGrid(game);
    // This reads the default map and not generated groups, so an edit to that map can change the 2
    // govern areas and 4 spawn points expected below.
    WorldLoader loader;
    loader.attach(&game);
    loader.load(std::string(Game::DEFAULT_MAP_FOLDER) + "/objects.svg", false);
    EXPECT_FALSE(capture.containsText("WARNING"));
    EXPECT_TRUE(capture.contains("layer: layer1"));
    EXPECT_EQ(game.getRegistry().getGovernAreas().size(), 2u);
    EXPECT_EQ(game.getRegistry().getStaticSpawnPoints().size(), 4u);
}

TEST_F(WorldLoaderTest, AFileWithoutSvgStopsTheProgram) {
    struct Case {
        std::string content;
        bool reload;
    };
    // Covers an empty file, a wrong root element and a tag cut off in the middle. The wrong root
    // is tried again as a reload, which must throw just the same.
    const Case cases[] = {{"", false}, {"<notsvg/>", false}, {"<svg", false}, {"<notsvg/>", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        folder.write("broken.svg", c.content);
        capture.clear();
        WorldLoader loader;
        loader.attach(&game);
        EXPECT_THROW(loader.load(folder.file("broken.svg"), c.reload), TextException);
        // The words "objects.svg unreadable" are fixed text; the path after them names the file
        // that was really tried.
        EXPECT_TRUE(capture.contains("ERROR, objects.svg unreadable, " + folder.file("broken.svg")));
    }
}

TEST_F(WorldLoaderTest, OneGeneratorServesTheLoaderAndDiesWithIt) {
    {
        // The inner block ends the loader's life before the test does, so the deletion can be
        // counted afterwards.
        WorldLoader loader;
        loader.attach(&game);
        Visual::GeneratorInterface* generator = loader.getVisualGenerator();
        EXPECT_EQ(loader.getVisualGenerator(), generator);
        EXPECT_EQ(generatorLog.created, 1);
        EXPECT_EQ(generatorLog.deleted, 0);
    }
    EXPECT_EQ(generatorLog.deleted, 1);
}

TEST_F(WorldLoaderTest, ListsIgnoreNullAndBackLinesCoverEveryPiece) {
    WorldLoader loader;
    loader.attach(&game);
    StaticObject first;
    StaticObject second;
    TrenchLine line;
    line.addSegment(&first);
    line.addSegment(&second);

    loader.addStaticObject(nullptr);
    loader.addStaticObject(&first);
    loader.addTrenchLine(nullptr);
    loader.addTrenchLine(&line);
    loader.addPlatform(nullptr);
    std::vector<Ogre::Vector3> region = {Ogre::Vector3(1, 10, 1), Ogre::Vector3(2, 10, 1)};
    loader.addAvoidRegion(region);
    // Emptying the caller's vector shows that the loader took a copy: its region still has two
    // points.
    region.clear();
    EXPECT_EQ(loader.getStaticObjects(), std::vector<StaticObject*>{&first});
    EXPECT_EQ(loader.getTrenchLines(), std::vector<TrenchLine*>{&line});
    EXPECT_TRUE(loader.getPlatforms().empty());
    ASSERT_EQ(loader.getAvoidRegions().size(), 1u);
    EXPECT_EQ(loader.getAvoidRegions()[0].size(), 2u);

    loader.addBackLineVisuals(&line);
    // One entry per segment, in the order they were added to the line, each flagged as a trench
    // line piece.
    const std::vector<std::pair<const StaticObject*, bool>> expected = {{&first, true}, {&second, true}};
    EXPECT_EQ(generatorLog.backLines, expected);
}

TEST_F(WorldLoaderTest, PartialLoadRegionIsOpenUntilSet) {
    WorldLoader loader;
    // The point lies far outside the box checked below and is still accepted, so the default
    // bounds shut nothing out until a region is set.
    EXPECT_TRUE(loader.isInPartialLoadRegion(Ogre::Vector3(-5000, 0, 7000)));
    EXPECT_EQ(loader.getPartialLoadRegion().getMinimum(), Ogre::Vector3(400, -400, 400));
    EXPECT_EQ(loader.getPartialLoadRegion().getMaximum(), Ogre::Vector3(600, 600, 600));
}

}  // namespace
