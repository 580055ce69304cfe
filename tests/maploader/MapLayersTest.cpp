/*
 * Checks how the labelled groups of a map drawing become bases, a road network, road paint,
 * terrain layers and surface settings. Each test puts together a small drawing from group(),
 * rect() and path(), writes it to a temporary folder and runs the loader on it, then reads the
 * result from the game, the network or the surface registry. SVG units are halved on the way, so a
 * drawn length of 40 is 20 in the world. Paint requests travel from the game's visual manager to a
 * generator and end up in the fixture's list, while progress texts are kept by the loader
 * subclass.
 */
#include "maploader/WorldLoader.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SvgText.h"
#include "tests/support/TempFolder.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"
#include "world/SurfaceRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace {

// One paint request: the three numbers in the order they were passed, and the points of the line.
struct PaintRecord {
    Ogre::Vector3 values;
    std::vector<Ogre::Vector3> points;
};

// Stores both kinds of paint in one list in call order, so a test tells them apart by their
// numbers and position only.
class PaintGenerator : public Visual::GeneratorInterface {
public:
    explicit PaintGenerator(std::vector<PaintRecord>& paint) : mPaint(paint) {}
    void addDotLine(float a, float b, float c, const std::vector<Ogre::Vector3>& points) override {
        mPaint.push_back(PaintRecord{Ogre::Vector3(a, b, c), points});
    }
    void addZebraCrossing(float a, float b, float c, const std::vector<Ogre::Vector3>& points) override {
        mPaint.push_back(PaintRecord{Ogre::Vector3(a, b, c), points});
    }

private:
    std::vector<PaintRecord>& mPaint;
};

class PaintManager : public Visual::ManagerInterface {
public:
    explicit PaintManager(std::vector<PaintRecord>& paint) : mPaint(paint) {}
    // Every generator writes to the same list, so the records remain after a generator is gone.
    Visual::GeneratorInterface* createGenerator() override { return new PaintGenerator(mPaint); }

private:
    std::vector<PaintRecord>& mPaint;
};

class ProgressLoader : public WorldLoader {
public:
    // Keeps the text, then passes the call on so that the loader's own handling still runs.
    void reportProgress(const std::string& text, float x) override {
        texts.push_back(text);
        WorldLoader::reportProgress(text, x);
    }
    bool reported(const std::string& text) const {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<std::string> texts;
};

using TestSupport::group;
using TestSupport::svgFile;

// An empty desc leaves the element out altogether. The texts go in unescaped, so they must be
// valid XML already.
std::string rect(const std::string& id, const std::string& label, const std::string& desc,
                 const std::string& geometry = "x=\"380\" y=\"580\" width=\"40\" height=\"40\"") {
    return "<rect id=\"" + id + "\" inkscape:label=\"" + label + "\" " + geometry + ">" +
           (desc.empty() ? "" : "<desc>" + desc + "</desc>") + "</rect>\n";
}

std::string path(const std::string& label, const std::string& data) {
    return "<path inkscape:label=\"" + label + "\" d=\"" + data + "\"/>\n";
}

class MapLayersTest : public ::testing::Test {
protected:
    MapLayersTest() {
        // The grid has to exist before a load, since bases are tied to its blocks.
        GameTestAccess::buildGrid(game);
        GameTestAccess::visualManager(game) = &manager;
        GameTestAccess::roadNetwork(game) = &network;
        loader.attach(&game);
        clearSurfaceRegistry();
    }
    ~MapLayersTest() override {
        // The manager and the network are members of the fixture, so the game gives up its
        // pointers to them before it is destroyed.
        GameTestAccess::visualManager(game) = nullptr;
        GameTestAccess::roadNetwork(game) = nullptr;
        // Surface settings and the two indices are reached through free functions and outlive the
        // fixture; resetting them keeps one test from affecting the next.
        clearSurfaceRegistry();
        setPlatformSurfaceIndex(0);
        setStaticObjectSurfaceIndex(0);
    }

    void load(const std::string& groups) {
        folder.write("objects.svg", svgFile(groups));
        loader.load(folder.file("objects.svg"), false);
    }
    // Runs the terrain stage alone, without the rest of load().
    void loadTerrain(const std::string& groups) {
        folder.write("objects.svg", svgFile(groups));
        loader.loadTerrainLayers(folder.file("objects.svg"));
    }
    const std::vector<GovernArea*>& bases() const { return game.getRegistry().getGovernAreas(); }

    LogCapture capture;
    TempFolder folder;
    // Declared before the manager, which keeps a reference to it, so that it is destroyed later.
    std::vector<PaintRecord> paint;
    PaintManager manager{paint};
    RoadNetwork network;
    Game game{nullptr};
    ProgressLoader loader;
};

TEST_F(MapLayersTest, BaseRectsBecomeBases) {
    // A rect counts as a base when its label contains "base", as "enemybase" does; "outpost" does
    // not and uses up no id, so the ids here run 0, 1, 2.
    load(group("bases", rect("r1", "base_a", "") + rect("rect12", "enemybase", "name=North") +
                            rect("r3", "outpost", "name=Nowhere") +
                            rect("r4", "base_b", "name=South;key=s;faction_index=1;capturable=0;"
                                                 "simulation_defense_modifier=2;simulation_attack_modifier=0.5")));
    ASSERT_EQ(bases().size(), 3u);
    const GovernArea* plain = bases()[0];
    EXPECT_EQ(plain->getId(), 0);
    EXPECT_EQ(plain->getName(), "unnamed");
    EXPECT_EQ(plain->getSecondName(), "unnamed");
    EXPECT_EQ(plain->getKey(), "unnamed");
    EXPECT_EQ(plain->getMapFactionIndex(), -1);
    EXPECT_EQ(plain->getOwnerId(), -1);
    EXPECT_TRUE(plain->isCapturable());
    EXPECT_FLOAT_EQ(plain->getSimulationDefenseModifier(), 1.0f);
    EXPECT_FLOAT_EQ(plain->getSimulationAttackModifier(), 1.0f);
    // Rect 380..420 x 580..620 in SVG units: centre (200, 300), size 20.
    EXPECT_EQ(plain->getCaptureZone(), Ogre::AxisAlignedBox(190, -1000, 290, 210, 1000, 310));
    // The inner zone has the same centre and half the width: x from 190 to 210 becomes 195 to 205.
    EXPECT_EQ(plain->getInnerZone(), Ogre::AxisAlignedBox(195, -1000, 295, 205, 1000, 305));
    EXPECT_EQ(plain->getWorldBlock(), game.getBlockGrid().getBlockAt(Ogre::Vector3(200, 0, 300)));
    EXPECT_EQ(plain->getWorldBlock()->getGovernArea(), bases()[2]);  // the last base of the same block

    EXPECT_EQ(bases()[1]->getId(), 1);
    EXPECT_EQ(bases()[1]->getName(), "North");
    // Without a key of its own, a base uses its name as the key.
    EXPECT_EQ(bases()[1]->getKey(), "North");

    const GovernArea* full = bases()[2];
    EXPECT_EQ(full->getId(), 2);
    EXPECT_EQ(full->getName(), "South");
    EXPECT_EQ(full->getKey(), "s");
    EXPECT_EQ(full->getMapFactionIndex(), 1);
    EXPECT_FALSE(full->isCapturable());
    EXPECT_FLOAT_EQ(full->getSimulationDefenseModifier(), 2.0f);
    EXPECT_FLOAT_EQ(full->getSimulationAttackModifier(), 0.5f);
    EXPECT_TRUE(loader.reported("world loader, bases"));
}

TEST_F(MapLayersTest, BaseZoneIsAxisAlignedAndMovedByTheLayer) {
    // The rect is centred on the origin, so the last two numbers of the matrix are its centre:
    // (400, 600) in the drawing, (200, 300) in the world.
    const std::string geometry = "x=\"-20\" y=\"-10\" width=\"40\" height=\"20\" transform=\"matrix(";
    load(group("bases", rect("b1", "base", "", geometry + "1,0,0,1,400,600)\"") +
                            rect("b2", "base", "", geometry + "0.6,0.8,-0.8,0.6,400,600)\"")) +
         group("bases2", rect("b3", "base", "", geometry + "1,0,0,1,400,600)\""), "translate(100,40)"));
    ASSERT_EQ(bases().size(), 3u);
    const Ogre::AxisAlignedBox expected(190, -1000, 295, 210, 1000, 305);
    EXPECT_EQ(bases()[0]->getCaptureZone(), expected);
    // Turning the rect moves nothing: the zone keeps the drawn width and height around the turned
    // centre.
    EXPECT_EQ(bases()[1]->getCaptureZone(), expected);
    // The layer's shift is added before halving: (400 + 100, 600 + 40) gives the centre (250,
    // 320).
    EXPECT_EQ(bases()[2]->getCaptureZone(), Ogre::AxisAlignedBox(240, -1000, 315, 260, 1000, 325));
}

TEST_F(MapLayersTest, BrokenBaseZonesStopTheLoad) {
    struct Case {
        const char* geometry;
        const char* message;
    };
    // The first two zones are 400 long in the world around centres at (250, 52.5) and (52.5, 250),
    // and fail by their extent. The third has its centre at x = -147.5 and fails by its position.
    const Case cases[] = {
        {"x=\"100\" y=\"100\" width=\"800\" height=\"10\"", "ERROR, base = wide capture zone out of bounds"},
        {"x=\"100\" y=\"100\" width=\"10\" height=\"800\"", ", block Z min="},
        {"x=\"-300\" y=\"100\" width=\"10\" height=\"10\"", "ERROR, base = wide, position out of bounds, pos = "},
    };
    for (const Case& c : cases) {
        capture.clear();
        EXPECT_THROW(load(group("bases", rect("b", "base", "name=wide", c.geometry))), std::exception) << c.geometry;
        EXPECT_TRUE(capture.containsText(c.message)) << c.geometry;
        // A base that fails is not registered, so the next case starts without bases in the same
        // game.
        EXPECT_TRUE(bases().empty());
    }
}

TEST_F(MapLayersTest, EmptyBasesAndRoadGroupsReportNothing) {
    // Each group holds the wrong kind of element: bases are read from rects, roads from paths.
    // Progress is reported only when something was built.
    load(group("bases", path("base_path", "M 0,0 L 10,0")) + group("roads", rect("road1", "navigation", "")));
    EXPECT_TRUE(bases().empty());
    EXPECT_TRUE(network.isEmpty());
    EXPECT_FALSE(loader.reported("world loader, bases"));
    EXPECT_FALSE(loader.reported("world loader, roads"));
}

TEST_F(MapLayersTest, NavigationPathsBuildTheRoadNetwork) {
    load(group("roads", path("navigation", "M 0,0 L 200,0")));
    // The path is 100 long in the world and is cut into six stretches of 16.67, which takes seven
    // nodes.
    EXPECT_EQ(network.getNodes().size(), 7u);
    EXPECT_EQ(network.getGraph().size(), 7u);
    EXPECT_NEAR(network.getNode(1).position.x, 100.0f / 6.0f, 1e-3f);
    EXPECT_TRUE(capture.contains("  nodes: 7"));
    // This number matches the size of the graph, one entry for each node, and not the six
    // stretches.
    EXPECT_TRUE(capture.contains("  connections: 7"));
    EXPECT_TRUE(loader.reported("world loader, roads"));

    // Drawn there and back again: the same two nodes, one link each way.
    RoadNetwork other;
    GameTestAccess::roadNetwork(game) = &other;
    capture.clear();
    // The shift puts the start at (10, 10), and the length of 59 becomes 29.5, short enough to
    // stay one stretch. The way back finds both links already made, hence the warning.
    load(group("offroad", path("navigation", "M 0,0 L 59,0 L 0,0"), "translate(20,20)"));
    ASSERT_EQ(other.getNodes().size(), 2u);
    EXPECT_EQ(other.getNode(0).position, Ogre::Vector3(10, 0, 10));
    EXPECT_EQ(other.getNode(1).position, Ogre::Vector3(39.5f, 0, 10));
    EXPECT_EQ(other.getGraph().at(0).size(), 1u);
    EXPECT_EQ(other.getGraph().at(1).size(), 1u);
    EXPECT_TRUE(capture.contains("WARNING, connection in road network already exists, skipping"));
    // The local network is about to go out of scope, so the game must stop pointing at it.
    GameTestAccess::roadNetwork(game) = &network;
}

TEST_F(MapLayersTest, NavigationPathEndsJoinWhenClose) {
    struct Case {
        const char* secondStart;  // SVG units; the first path ends at (40, 0)
        size_t nodes;
    };
    // The gap is measured in the world and in a straight line. From (40, 0), a start at (48, 0) is
    // 4 away and joins, while (50, 0) is 5 away and does not. (46, 6) is only 3 away along each
    // axis but 4.24 in all, so it stays apart; (34, 2) is 3.16 away and joins. A joined pair has
    // three nodes, a separate one four.
    const Case cases[] = {{"48,0", 3}, {"50,0", 4}, {"46,6", 4}, {"34,2", 3}};
    for (const Case& c : cases) {
        RoadNetwork fresh;
        GameTestAccess::roadNetwork(game) = &fresh;
        load(group("road", path("navigation1", "M 0,0 L 40,0") +
                               path("navigation2", std::string("M ") + c.secondStart + " L 48,50")));
        EXPECT_EQ(fresh.getNodes().size(), c.nodes) << c.secondStart;
        // Must come before the end of the iteration, where the fresh network is destroyed.
        GameTestAccess::roadNetwork(game) = &network;
    }
}

TEST_F(MapLayersTest, RoadPaintReachesTheGenerator) {
    // Labels are searched for words. "dot" wins over "zebra" in the first path, which is painted
    // once; "dot_navigation" is both painted and added to the network; "kerb" matches nothing.
    load(group("alpha_road", path("dot_zebra", "M 0,0 L 4,0") + path("zebra1", "M 0,0 L 2,0") +
                                 path("dot_navigation", "M 0,0 L 100,0") + path("kerb", "M 0,0 L 2,0")));
    ASSERT_EQ(paint.size(), 3u);
    EXPECT_EQ(paint[0].values, Ogre::Vector3(0, 0, 0.5f));
    // Points are one world unit apart: a drawn length of 4 is 2 in the world and gives points at
    // 0, 1 and 2.
    EXPECT_EQ(paint[0].points, (std::vector<Ogre::Vector3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(paint[1].values, Ogre::Vector3(0, 0, 1.5f));
    EXPECT_EQ(paint[1].points, (std::vector<Ogre::Vector3>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(paint[2].values, Ogre::Vector3(0, 0, 0.5f));
    // All from "dot_navigation": 50 in the world makes three stretches and so four nodes.
    EXPECT_EQ(network.getNodes().size(), 4u);
}

TEST_F(MapLayersTest, TerrainLayersComeInIndexOrder) {
    // The group "materials.night" comes first but is not read; the label has to be "materials"
    // itself. Layer t0 names no index and gets 0.
    loadTerrain(group("materials.night", rect("t9", "terrain_layer", "index=9;texture=night.png")) +
                group("materials",
                      rect("t5", "terrain_layer", "index=5;texture=five.png") +
                          rect("t0", "terrain_layer",
                               "texture=zero.png;alpha=a0.png;scale=0.5 0.25;outline=1;outline_color=#00ff00;"
                               "auto_decoration=3;auto_decoration_texture=deco.png;auto_decoration_multiplier=x;"
                               "auto_decoration_size=2;auto_decoration_density=0.5;"
                               "auto_decoration_texture_rect=1 2 3 4;auto_decoration_texture_rect=5 6 7 8") +
                          rect("t2a", "terrain_layer", "index=2;texture=first.png;outline=1") +
                          rect("t2b", "terrain_layer", "index=2;texture=second.png") +
                          rect("other", "grass", "index=7;texture=no.png")));
    const std::vector<TerrainLayer>& layers = game.getBlockGrid().getTerrainLayers();
    // Indices 0, 2 and 5 only give the order. The list has no gaps, so they end up at positions 0,
    // 1 and 2.
    ASSERT_EQ(layers.size(), 3u);
    const TerrainLayer& zero = layers[0];
    EXPECT_EQ(zero.texture, "zero.png");
    EXPECT_EQ(zero.alphaTexture, "a0.png");
    EXPECT_EQ(zero.scale, Ogre::Vector2(0.5f, 0.25f));
    EXPECT_TRUE(zero.outline);
    EXPECT_EQ(zero.decorationTexture, "deco.png");
    // The multiplier "x" is not a number and reads as 0.
    EXPECT_EQ(zero.decorationMultiplier, 0);
    EXPECT_FLOAT_EQ(zero.decorationSize, 2.0f);
    EXPECT_FLOAT_EQ(zero.decorationDensity, 0.5f);
    // A repeated rect item adds to the list, where other repeated items would replace a value.
    EXPECT_EQ(zero.decorationRects, (std::vector<Ogre::Vector4>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    // A colour byte is divided by 256, so ff gives 255 / 256 = 0.996094 and not 1.
    EXPECT_TRUE(capture.contains("outline color=ColourValue(0, 0.996094, 0, 1)"));
    // The second layer of index 2 replaced the first whole.
    EXPECT_EQ(layers[1].texture, "second.png");
    EXPECT_FALSE(layers[1].outline);
    EXPECT_EQ(layers[2].texture, "five.png");
    // The two indices follow on from the layers: three layers take 0 to 2, platforms get 3 and
    // static objects 4.
    EXPECT_EQ(getPlatformSurfaceIndex(), 3);
    EXPECT_EQ(getStaticObjectSurfaceIndex(), 4);
    EXPECT_TRUE(capture.contains("loading terrain layers"));
}

TEST_F(MapLayersTest, TerrainWithoutMaterials) {
    // A value from before, to show that a drawing without materials sets the index to 0 instead of
    // leaving it.
    setPlatformSurfaceIndex(7);
    loadTerrain(group("layer1", rect("t0", "terrain_layer", "texture=zero.png")));
    EXPECT_TRUE(game.getBlockGrid().getTerrainLayers().empty());
    EXPECT_EQ(getPlatformSurfaceIndex(), 0);
    EXPECT_EQ(getStaticObjectSurfaceIndex(), 1);

    // Well-formed XML whose root is not svg is refused like an unreadable file.
    folder.write("broken.svg", "<notsvg/>");
    EXPECT_THROW(loader.loadTerrainLayers(folder.file("broken.svg")), std::exception);
    EXPECT_TRUE(capture.contains("ERROR, objects.svg unreadable, " + folder.file("broken.svg")));
}

TEST_F(MapLayersTest, SurfaceConfigActsOnTheCurrentIndex) {
    // Items are applied from left to right and "index" switches the surface for those after it. In
    // s1 the friction therefore goes to surface 0 and the drag to surface 2.
    loadTerrain(group("materials",
                      rect("s1", "surface_config", "friction=0.5;index=2;drag=1") +
                          rect("s2", "surface_config",
                               "index=3;color=#ff0000;step_dust_size=0.4;step_sound=0;step_sound=12;"
                               "step_sound_volume=0.8;tag=mud") +
                          rect("s3", "surface_config", "index=4;friction=soft")));
    EXPECT_FLOAT_EQ(getSurfaceFriction(0), 0.5f);
    EXPECT_FLOAT_EQ(getSurfaceDrag(2), 1.0f);
    EXPECT_FALSE(hasSurfaceStepDust(0));
    // Surface 2 was given a drag but no colour or dust size, so it shows the values of a surface
    // without dust.
    EXPECT_EQ(getSurfaceStepDustColor(2), Ogre::ColourValue(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(getSurfaceStepDustSize(2), -1.0f);

    const float red = 255.0f / 256.0f;
    // One colour item sets two things: the surface colour, darkened to 0.7 of the drawn one, and
    // the dust colour at full strength. Alpha stays 1 in both.
    EXPECT_EQ(getSurfaceColor(3), Ogre::ColourValue(0.7f * red, 0, 0, 1.0f));
    EXPECT_EQ(getSurfaceStepDustColor(3), Ogre::ColourValue(red, 0, 0, 1.0f));
    EXPECT_FLOAT_EQ(getSurfaceStepDustSize(3), 0.4f);
    // The item step_sound=0 that came first is not what the pick returns.
    EXPECT_EQ(pickSurfaceStepSound(3), 12);
    EXPECT_FLOAT_EQ(getSurfaceStepSoundVolume(3), 0.8f);
    EXPECT_EQ(getSurfaceTagName(3), "mud");
    // An unreadable number gives 0, not the old value.
    EXPECT_FLOAT_EQ(getSurfaceFriction(4), 0.0f);
}

}  // namespace
