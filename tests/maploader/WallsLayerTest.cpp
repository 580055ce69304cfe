/*
 * Feeds SVG paths and groups to a WorldLoader attached to a flat test game and checks the walls,
 * avoid regions and platforms that result. A wall goes one of two ways: it is built at once as a
 * TrenchLine, or, when marked for merging, it waits in the loader's merge groups until mergeWalls
 * joins walls whose ends meet. Several platform tests mark their walls for merging so that the
 * polyline can be read from the queued record. SVG coordinates are halved on the way in, so 200
 * stands for 100 in the world.
 */
#include "maploader/WallsLayer.h"

#include "config/StaticObjectSpec.h"
#include "core/TextException.h"
#include "game/Game.h"
#include "maploader/MapTemplates.h"
#include "maploader/WorldLoader.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VectorExpect.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

using TestSupport::expectClose;

// An empty desc leaves the desc element out altogether. The arguments go in unescaped, so they
// must not hold quotes, angle brackets or ampersands.
std::string pathElement(const std::string& id, const std::string& label, const std::string& data,
                        const std::string& desc) {
    return "<path id=\"" + id + "\" inkscape:label=\"" + label + "\" d=\"" + data + "\">" +
           (desc.empty() ? "" : "<desc>" + desc + "</desc>") + "</path>";
}

// A platform group of one start and one end path (SVG units).
std::string platformGroup(const std::string& id, const std::string& startData, const std::string& endData,
                          const std::string& startDesc, const std::string& endDesc = "type=end") {
    // Both paths carry the same ids in every group, so a log line or wall name can be traced only
    // through the id of the group.
    return "<g id=\"" + id + "\">" + pathElement("platform_s", "", startData, startDesc) +
           pathElement("platform_e", "", endData, endDesc) + "</g>";
}

// A game on flat ground 300 wide with one wall template ("w", depth 1,
// height 1.5) and one fence template ("f", depth -1).
class WallsLayerTest : public ::testing::Test {
protected:
    WallsLayerTest() {
        defaultSpec.id = 0;
        // The game receives a pointer to a fixture member. The destructor empties the list again
        // before the members are destroyed.
        GameTestAccess::staticObjectSpecs(game).push_back(&defaultSpec);
        GameTestAccess::buildFlatGrid(game, 300.0f, 0.0f);
        loader.attach(&game);
        WallConfig wall;
        wall.height = 1.5f;
        wall.staticObjectSpec = &defaultSpec;
        loader.registerWallTemplate("w", wall);
        // The copy keeps the height and object spec of the wall, so the two templates differ in
        // depth alone.
        WallConfig fence = wall;
        fence.depth = -1.0f;
        loader.registerWallTemplate("f", fence);
    }
    ~WallsLayerTest() override { GameTestAccess::staticObjectSpecs(game).clear(); }

    // The document and its elements are gone when this returns. A failed ASSERT leaves only this
    // helper, not the calling test, while an exception from the loader passes through to the
    // caller's EXPECT_THROW.
    void loadSubLayer(const std::string& children) {
        TiXmlDocument document;
        document.Parse(("<g inkscape:label=\"objects\">" + children + "</g>").c_str());
        ASSERT_FALSE(document.Error()) << children;
        loader.loadWallsAndPlatforms(document.RootElement());
    }
    // The wall pieces of a line, in line order.
    static std::vector<const StaticObject*> wallPieces(const TrenchLine* line) {
        std::vector<const StaticObject*> pieces;
        for (int32_t i = 0; i < line->getSegmentCount(); ++i) {
            if (line->getSegmentObject(i)->getName() == "GenericWall")
                pieces.push_back(line->getSegmentObject(i));
        }
        return pieces;
    }
    // Separator posts belong to their line without being its segments.
    int32_t separators(const TrenchLine* line) const {
        // Posts cannot be found through the segments, so the whole registry is searched for those
        // that point back to the line.
        int32_t count = 0;
        for (const StaticObject* object : game.getRegistry().getStaticObjects())
            count += object->getName() == "GenericWallSeparator" && object->getTrenchLine() == line;
        return count;
    }
    // Skips the SVG side and puts a one-segment wall straight into the merge queue; nothing is
    // built until mergeWalls runs.
    void queue(const std::string& name, const Ogre::Vector3& from, const Ogre::Vector3& to) {
        loader.addWall(name, {{from, to}}, 1.5f, 0.1f, false, loader.findWallTemplate("w"), true, true, true, true,
                       true);
    }

    // Members are destroyed in reverse order: the loader goes before the game it is attached to,
    // and the game before the spec it points to.
    LogCapture capture;
    StaticObjectSpec defaultSpec;
    Game game{nullptr};
    WorldLoader loader;
};

// The word trench in a label gets the path refused, even with wall beside it, whereas in the id
// trench1 it does no harm. The avoid path is known by its id, and the one labelled road yields
// neither a wall nor a region.
TEST_F(WallsLayerTest, PathKindsAreChosenByIdAndLabel) {
    loadSubLayer(pathElement("path1", "old trench wall", "M 200,200 L 220,200", "template=w") +
                 pathElement("trench1", "wall 3", "M 200,240 L 220,240", "template=w;can_go_around_end=0") +
                 pathElement("avoid2", "", "M 300,300 L 320,300 320,320", "") +
                 pathElement("path4", "road", "M 200,260 L 220,260", "template=w"));
    EXPECT_TRUE(capture.contains("WARNING, deprecated trench keyword found, not processed; use keyword wall instead"));
    ASSERT_EQ(loader.getTrenchLines().size(), 1u);
    const TrenchLine* wall = loader.getTrenchLines()[0];
    EXPECT_TRUE(wall->canGoAroundStart());
    EXPECT_FALSE(wall->canGoAroundEnd());
    ASSERT_EQ(wallPieces(wall).size(), 1u);
    // The path runs from 200 to 220 at 240, which is 100 to 110 at 120 in the world, and the piece
    // stands at its middle.
    expectClose(wallPieces(wall)[0]->getPosition(), Ogre::Vector3(105.0f, 0.0f, 120.0f));
    EXPECT_EQ(separators(wall), 2);

    // Avoid points stand 10 high whatever the ground.
    ASSERT_EQ(loader.getAvoidRegions().size(), 1u);
    const std::vector<Ogre::Vector3>& region = loader.getAvoidRegions()[0];
    ASSERT_EQ(region.size(), 3u);
    expectClose(region[0], Ogre::Vector3(150.0f, 10.0f, 150.0f));
    expectClose(region[2], Ogre::Vector3(160.0f, 10.0f, 160.0f));
}

// An empty desc names no template and fails like an unknown name. In wall3 the relative "m" opens
// a second polyline, and a wall in two parts cannot be merged; its line says WARNING, yet the load
// stops all the same.
TEST_F(WallsLayerTest, BrokenWallPathsStopTheLoad) {
    struct Case {
        std::string path;
        std::string line;
    };
    const Case cases[] = {
        {pathElement("wall1", "", "M 200,200 L 220,200", ""), "ERROR; wall template not found: "},
        {pathElement("wall2", "", "M 200,200 L 220,200", "template=nope"), "ERROR; wall template not found: nope"},
        {pathElement("wall3", "", "M 200,200 L 220,200 m 20,40 L 260,260", "template=w;merge=1"),
         "WARNING, wall set to be merged, but is disconnected itself, can't handle -- fix your walls! "
         "tracking id=wall3"},
        {pathElement("wall4", "", "", "template=w"), "ERROR, path without points, tracking id=wall4"},
    };
    for (const Case& c : cases) {
        // Without this, a line logged by an earlier case could satisfy the check below.
        capture.clear();
        EXPECT_THROW(loadSubLayer(c.path), TextException) << c.line;
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
    }
}

// Three walls, two ways: wall1 and the deck's wall are queued, while wall2 has no merge key and is
// built at once.
TEST_F(WallsLayerTest, MergedWallsAreQueuedWithTheirSeparatorFlags) {
    const std::string desc = "template=w;merge=1;separator_at_start=false;closed=1";
    loadSubLayer(pathElement("wall1", "", "M 200,200 L 220,200", desc) +
                 pathElement("wall2", "", "M 200,240 L 220,240", "template=w;separator_at_start=false") +
                 platformGroup("deck1", "M 200,300 L 220,300", "M 200,320 L 220,320",
                               "type=deck_start;height=2;wall_template=w;wall_merge=1"));
    // The platform's walls come before the layer's wall paths.
    ASSERT_EQ(loader.getMergeGroups().size(), 2u);
    // A platform's wall takes the group's id with " end" added. The group stands last in the layer
    // but is queued first.
    EXPECT_EQ(loader.getMergeGroups()[0].name, "deck1 end");
    const WallMergeRecord& queued = loader.getMergeGroups()[1];
    EXPECT_EQ(queued.name, "wall1");
    EXPECT_FALSE(queued.separatorAtStart);
    EXPECT_TRUE(queued.separatorAtEnd);
    // The desc of wall1 gives no height, so the 1.5 comes from the template.
    EXPECT_FLOAT_EQ(queued.wallHeight, 1.5f);

    // Without merge both separators stand, whatever the desc says.
    ASSERT_EQ(loader.getTrenchLines().size(), 1u);
    EXPECT_EQ(separators(loader.getTrenchLines()[0]), 2);
}

// A runs from x 100 to 110, B from 110.2 to 120 and C from 95 to 99.9, leaving gaps of 0.2 and
// 0.1. C is queued last but has to come first along the line, because its end meets A's start.
TEST_F(WallsLayerTest, WallsWhoseEndsMeetBecomeOneLine) {
    const Ogre::Vector3 origin(100.0f, 0.0f, 100.0f);
    queue("A", origin + Ogre::Vector3(0, 0, 0), origin + Ogre::Vector3(10, 0, 0));
    queue("B", origin + Ogre::Vector3(10.2f, 0, 0), origin + Ogre::Vector3(20, 0, 0));
    queue("C", origin + Ogre::Vector3(-5, 0, 0), origin + Ogre::Vector3(-0.1f, 0, 0));
    loader.mergeWalls();
    const std::vector<std::string> expected = {"walls set to be merged = 3", "  going to merge with B",
                                               "  going to merge with C", "create merged walls",
                                               "merged walls created = 1"};
    // Keeps just the expected lines, in logged order, so other output does not matter but a wrong
    // order or a repeat does.
    std::vector<std::string> logged;
    for (const std::string& line : capture.lines()) {
        if (std::find(expected.begin(), expected.end(), line) != expected.end())
            logged.push_back(line);
    }
    EXPECT_EQ(logged, expected);
    EXPECT_TRUE(loader.getMergeGroups().empty());
    ASSERT_EQ(loader.getTrenchLines().size(), 1u);
    const TrenchLine* line = loader.getTrenchLines()[0];
    EXPECT_FALSE(line->isClosed());
    // C, A, B along the line.
    const std::vector<const StaticObject*> pieces = wallPieces(line);
    ASSERT_EQ(pieces.size(), 3u);
    // The pieces keep their own middles, such as (95 + 99.9) / 2 = 97.45 for C, so merging does
    // not stretch them over the gaps.
    EXPECT_NEAR(pieces[0]->getPosition().x, 97.45f, 1e-3f);
    EXPECT_NEAR(pieces[1]->getPosition().x, 105.0f, 1e-3f);
    EXPECT_NEAR(pieces[2]->getPosition().x, 115.1f, 1e-3f);
}

// A gap of 0.29 joins and one of 0.3 does not. In the reversed case two ends coincide exactly, but
// no start meets an end, so the walls stay apart.
TEST_F(WallsLayerTest, OnlyAStartMeetingAnEndCloserThanTheLimitJoins) {
    struct Case {
        float gap;
        bool reversed;
        size_t lines;
    };
    // Reversed: the second wall runs back to the first one's end.
    const Case cases[] = {{0.29f, false, 1}, {0.3f, false, 2}, {0.0f, true, 2}};
    for (const Case& c : cases) {
        capture.clear();
        // A new loader per case keeps its count of lines apart, although all cases build into the
        // same game. The template still belongs to the fixture's loader.
        WorldLoader fresh;
        fresh.attach(&game);
        const WallConfig* wall = loader.findWallTemplate("w");
        const Ogre::Vector3 a0(100, 0, 100), a1(110, 0, 100), b0(110 + c.gap, 0, 100), b1(120, 0, 100);
        fresh.addWall("A", {{a0, a1}}, 1.5f, 0.1f, false, wall, true, true, true, true, true);
        fresh.addWall("D", {c.reversed ? Polyline{b1, b0} : Polyline{b0, b1}}, 1.5f, 0.1f, false, wall, true, true,
                      true, true, true);
        fresh.mergeWalls();
        // Walls that find no partner are still built, each as a line of its own, with a warning
        // for both.
        EXPECT_EQ(fresh.getTrenchLines().size(), c.lines) << c.gap;
        EXPECT_TRUE(capture.contains("merged walls created = " + std::to_string(c.lines)));
        const bool warned = capture.contains("WARNING, wall marked for merging, but no merge results found, id=A") &&
                            capture.contains("WARNING, wall marked for merging, but no merge results found, id=D");
        EXPECT_EQ(warned, c.lines == 2) << c.gap;
    }
}

// The defaults show through where a desc is silent: dock mode, height -1, end on and
// StonePlatform. For no_collision_end the key alone counts, so "=false" still turns the end off.
// "heights" is taken as height, a later height or material replaces an earlier one, and "Deck"
// with a capital leaves the bridge mode standing. The materials none and wood are translated;
// marble passes through as written.
TEST_F(WallsLayerTest, PlatformDescItemsApplyInOrder) {
    struct Case {
        std::string desc;
        int32_t mode;
        float height;
        bool end;
        std::string topMaterial;
    };
    const Case cases[] = {
        {"no_collision_end=false", PlatformGroupSettings::MODE_DOCK, -1.0f, false, "StonePlatform"},
        {"Mode=deck;heights=3", PlatformGroupSettings::MODE_DECK, 3.0f, true, "StonePlatform"},
        {"mode=bridge;mode=Deck;height=1;height=2", PlatformGroupSettings::MODE_BRIDGE, 2.0f, true, "StonePlatform"},
        {"top_material=none", PlatformGroupSettings::MODE_DOCK, -1.0f, true, ""},
        {"top_material=marble;top_material=wood", PlatformGroupSettings::MODE_DOCK, -1.0f, true, "WoodPlatform"},
        {" top_material = marble ", PlatformGroupSettings::MODE_DOCK, -1.0f, true, "marble"},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        document.Parse(pathElement("p", "", "", c.desc).c_str());
        // Each case needs fresh settings, since keys missing from the desc leave the fields
        // untouched.
        PlatformGroupSettings settings;
        readPlatformDesc(document.RootElement(), settings);
        EXPECT_EQ(settings.mode, c.mode) << c.desc;
        EXPECT_FLOAT_EQ(settings.height, c.height) << c.desc;
        EXPECT_EQ(settings.end, c.end) << c.desc;
        EXPECT_EQ(settings.topMaterial, c.topMaterial) << c.desc;
    }
}

// The length is divided into as many equal parts as fit with at least 8 each: 20 / 8 gives 2 parts
// of 10. A line shorter than 8 keeps its two ends, and one of length 0 yields the same point
// twice.
TEST_F(WallsLayerTest, StraightLinesAreSampledAtLeastEightApart) {
    struct Case {
        float length;
        std::vector<float> xs;
    };
    const Case cases[] = {{20.0f, {0.0f, 10.0f, 20.0f}}, {16.0f, {0.0f, 8.0f, 16.0f}}, {6.0f, {0.0f, 6.0f}},
                          {0.0f, {0.0f, 0.0f}}};
    for (const Case& c : cases) {
        Polyline points;
        sampleStraightLine(Ogre::Vector3(5, 1, 5), Ogre::Vector3(5 + c.length, 1, 5), points);
        ASSERT_EQ(points.size(), c.xs.size()) << c.length;
        for (size_t i = 0; i < points.size(); ++i)
            expectClose(points[i], Ogre::Vector3(5 + c.xs[i], 1, 5));
    }
}

// With neither a height nor wall keys the platform itself is still created, but no wall is queued
// or built for it.
TEST_F(WallsLayerTest, LowDeckWithoutKeysGetsNoWalls) {
    loadSubLayer(platformGroup("deck1", "M 200,200 L 220,200 240,200", "M 200,220 L 220,220 240,220",
                               "type=deck_start", "type=deck_end"));
    EXPECT_EQ(game.getBlockGrid().getPlatforms().size(), 1u);
    EXPECT_TRUE(loader.getMergeGroups().empty());
    EXPECT_TRUE(game.getBlockGrid().getTrenchLines().empty());
}

// The deck covers x 100 to 120 and z 100 to 110, and its wall is pulled inwards by 0.01 for a
// positive depth and by 0.2 for the fence's depth of -1. Three start points, three end points and
// the repeated corner make seven.
TEST_F(WallsLayerTest, DeckWallRunsRoundTheDeckInsideItsEdges) {
    struct Case {
        std::string wallTemplate;
        float inset;
    };
    const Case cases[] = {{"w", 0.01f}, {"f", 0.2f}};
    for (const Case& c : cases) {
        WorldLoader fresh;
        fresh.attach(&game);
        WallConfig config;
        config.height = 1.5f;
        config.depth = c.wallTemplate == "f" ? -1.0f : 1.0f;
        fresh.registerWallTemplate(c.wallTemplate, config);
        TiXmlDocument document;
        document.Parse(("<g>" +
                        platformGroup("deck1", "M 200,200 L 220,200 240,200", "M 200,220 L 220,220 240,220",
                                      "type=start;mode=deck;height=2;wall_merge=1;wall_template=" + c.wallTemplate) +
                        "</g>")
                           .c_str());
        fresh.loadWallsAndPlatforms(document.RootElement());
        ASSERT_EQ(fresh.getMergeGroups().size(), 1u);
        const WallMergeRecord& record = fresh.getMergeGroups()[0];
        EXPECT_EQ(record.name, "deck1 end");
        // The wall's height is the template's 1.5; the height=2 in the desc belongs to the
        // platform.
        EXPECT_FLOAT_EQ(record.wallHeight, 1.5f);
        ASSERT_EQ(record.polylines.size(), 1u);
        // Start points backwards, then the end edge, then the last start
        // point again. The start corners move twice, so they land a little
        // off the exact inset.
        const float d = c.inset;
        const std::vector<Ogre::Vector3> expected = {
            {120 - d, 0, 100 + d}, {110, 0, 100 + d}, {100 + d, 0, 100 + d}, {100 + d, 0, 110 - d},
            {110, 0, 110 - d},     {120 - d, 0, 110 - d}, {120 - d, 0, 100 + d}};
        ASSERT_EQ(record.polylines[0].size(), expected.size()) << c.wallTemplate;
        // The tolerance grows with the inset, to about 0.01 for 0.2, to allow for the corners that
        // move twice.
        for (size_t i = 0; i < expected.size(); ++i)
            expectClose(record.polylines[0][i], expected[i], d / 20.0f + 1e-4f);
    }

    // Built at once the same wall is one closed line.
    loadSubLayer(platformGroup("deck2", "M 200,200 L 220,200 240,200", "M 200,220 L 220,220 240,220",
                               "type=start;mode=deck;height=2;wall_template=w"));
    ASSERT_EQ(loader.getTrenchLines().size(), 1u);
    // The repeated corner brings the polyline back to where it began, which makes the ring closed.
    EXPECT_TRUE(loader.getTrenchLines()[0]->isClosed());
    EXPECT_EQ(loader.getTrenchLines()[0]->getSegmentObject(0)->getName(), "GenericWall");
}

// The wall covers the side at x 100 and then the end at z 110. It stops there and does not return
// to the start path's second point, as no_collision_side2 asks; that key works without a value.
TEST_F(WallsLayerTest, DockWallRunsFromTheFirstStartPointAlongTheEnd) {
    loadSubLayer(platformGroup("dock1", "M 200,200 L 220,200", "M 200,220 L 220,220",
                               "type=start;wall_merge=1;no_collision_side2;can_go_around_end=0"));
    ASSERT_EQ(loader.getMergeGroups().size(), 1u);
    const WallMergeRecord& record = loader.getMergeGroups()[0];
    // A queued dock wall may lack a template, whereas a wall path without one stops the load.
    EXPECT_EQ(record.wallTemplate, nullptr);
    EXPECT_TRUE(record.canGoAroundStart);
    EXPECT_FALSE(record.canGoAroundEnd);
    ASSERT_EQ(record.polylines.size(), 1u);
    // No template: the wider inset.
    const std::vector<Ogre::Vector3> expected = {{100.2f, 0, 100.2f}, {100.2f, 0, 109.8f}, {109.8f, 0, 109.8f}};
    ASSERT_EQ(record.polylines[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expectClose(record.polylines[0][i], expected[i], 0.01f);
}

// The sides link matching points of the two paths: (100, 100) to (100, 120) is 20 long, and (106,
// 100) to (106, 106) is 6 long.
TEST_F(WallsLayerTest, BridgeSidesAreSampledPlatformEdges) {
    // Sides 20 and 6 long, one each.
    loadSubLayer(platformGroup("bridge1", "M 200,200 L 212,200", "M 200,240 L 212,212",
                               "type=start;mode=bridge;wall_template=w"));
    ASSERT_EQ(loader.getTrenchLines().size(), 2u);
    for (const TrenchLine* line : loader.getTrenchLines()) {
        EXPECT_TRUE(line->isPlatformEdge());
        EXPECT_FALSE(line->isClosed());
    }
    // Sampling gives the long side three points and so two pieces; the short side, under 8, stays
    // one piece.
    EXPECT_EQ(wallPieces(loader.getTrenchLines()[0]).size(), 2u);
    EXPECT_EQ(wallPieces(loader.getTrenchLines()[1]).size(), 1u);
}

// The cases fail at different stages: g1 has no path, g2 an unknown type, and g3 two ends but no
// start. In g4 both paths hold four points, yet the start is split into two polylines and the end
// is not, so they cannot be paired. g5 names a template that was never registered.
TEST_F(WallsLayerTest, BrokenPlatformGroupsStopTheLoad) {
    struct Case {
        std::string group;
        std::string line;
    };
    const Case cases[] = {
        {"<g id=\"g1\"><rect/></g>", "ERROR, no path element in platform group, tracking id=g1"},
        {platformGroup("g2", "M 200,200 L 220,200", "M 200,220 L 220,220", "type=side"),
         "ERROR, problem occurred when creating platform"},
        {platformGroup("g3", "M 200,200 L 220,200", "M 200,220 L 220,220", "type=end"),
         "ERROR, platform parsing failed, id=g3"},
        {platformGroup("g4", "M 200,200 L 220,200 m 20,0 L 260,200", "M 200,220 L 220,220 240,220 260,220",
                       "type=start;wall_template=w"),
         "ERROR, platform start and end paths do not pair, tracking id=g4"},
        {platformGroup("g5", "M 200,200 L 220,200", "M 200,220 L 220,220", "type=start;wall_template=nope"),
         "ERROR; wall template not found: nope"},
    };
    for (const Case& c : cases) {
        capture.clear();
        EXPECT_THROW(loadSubLayer(c.group), TextException) << c.line;
        EXPECT_TRUE(capture.contains(c.line)) << c.line;
    }
}

}  // namespace
