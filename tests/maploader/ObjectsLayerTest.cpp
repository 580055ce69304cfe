/*
 * Checks how WorldLoader turns the rects and paths of an objects layer into static objects,
 * buildings, trench lines, spawn points, hitboxes, nodes and records in a Game. A recording visual
 * manager keeps what is drawn, so drawing and registration can be checked apart. Most tests write
 * a layer as text with the rect and path helpers and pass it to loadObjects; two go through a
 * whole map file. Random results are checked by seeding from an element's id and repeating the
 * draws, which makes the order of draws in the loader part of what these tests hold in place.
 */
#include "maploader/WorldLoader.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/StaticObjectSpec.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "definitions/VehicleSpec.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VectorExpect.h"
#include "world/GenericNode.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/StaticSpawnPoint.h"
#include "world/TrenchLine.h"
#include "world/VehicleSpawnRecord.h"
#include "world/WorldBlock.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace {

// Height of the flat grid. The expected log texts spell out a height of 0 and do not follow this
// constant.
const float GROUND = 0.0f;
// Enough of a building material for its reader.
const std::string BRICK = "detail_texture=d.png;1st_floor_1=f.png;name=";

using TestSupport::expectClose;

// Either sign of a quaternion is the same rotation.
void expectClose(const Ogre::Quaternion& actual, const Ogre::Quaternion& expected) {
    // Works for unit quaternions: the dot product is 1 for equal ones and -1 when one is negated,
    // so its absolute value is compared with 1.
    EXPECT_NEAR(std::fabs(actual.Dot(expected)), 1.0f, 1e-5f) << actual << " vs " << expected;
}

Ogre::Quaternion yaw(float angle) { return Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y); }

// What the map's drawing is asked to show, from every generator of the game.
struct Drawing {
    struct Mesh {
        std::string name;
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
    };
    struct Decal {
        Ogre::Vector3 size;
        Ogre::Quaternion orientation;
        std::string texture;
        std::string name;
    };
    std::vector<Mesh> meshes;
    std::vector<Decal> decals;
    std::vector<std::vector<Ogre::Vector3>> cords;
    // Size of each standing or fallen tree.
    std::vector<Ogre::Vector3> trees;
    std::vector<Visual::BuildingVisual> buildings;
};

// Copies what it receives into a Drawing shared by all generators, so tests can look at it without
// reaching the generator itself.
class DrawingGenerator : public Visual::GeneratorInterface {
public:
    explicit DrawingGenerator(Drawing& drawing) : mDrawing(drawing) {}
    void addMesh(const std::string& meshName, const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                 const std::vector<std::string>&, const Ogre::Vector4&) override {
        mDrawing.meshes.push_back({meshName, position, orientation});
    }
    // The position is not recorded, so tests can check only the size, turn, texture and name of a
    // decal.
    void addDecal(const Ogre::Vector3&, const Ogre::Vector3& size, const Ogre::Quaternion& orientation,
                  const std::string& texture, const std::string& name, const Ogre::Vector4&) override {
        mDrawing.decals.push_back({size, orientation, texture, name});
    }
    void addCord(const std::vector<Ogre::Vector3>& cord) override { mDrawing.cords.push_back(cord); }
    void generateTree(const Ogre::Vector3&, const Ogre::Vector3& size, const Ogre::Vector3&, const StaticObject*,
                      const TreeConfig*) override {
        mDrawing.trees.push_back(size);
    }
    void generateBuilding(const Visual::BuildingVisual& building) override {
        mDrawing.buildings.push_back(building);
        // The copy can outlive the loader that holds the material, as in the test with two games,
        // so the pointer is not kept.
        mDrawing.buildings.back().material = nullptr;
    }

private:
    Drawing& mDrawing;
};

class DrawingManager : public Visual::ManagerInterface {
public:
    explicit DrawingManager(Drawing& drawing) : mDrawing(drawing) {}
    // The caller has to delete the generator, since the manager keeps no pointer to it.
    Visual::GeneratorInterface* createGenerator() override { return new DrawingGenerator(mDrawing); }

private:
    Drawing& mDrawing;
};

// A rect centred on (x, z) of the given size, all in world units.
std::string rect(const std::string& id, const std::string& label, float x, float z, float width, float depth,
                 const std::string& desc = "") {
    std::ostringstream out;
    // A world unit is two SVG units, and x and y name the corner, not the centre. For a centre of
    // 50 and a width of 4 this writes x=96 and width=8, which covers 48 to 52 in the world.
    out << "<rect id=\"" << id << "\" inkscape:label=\"" << label << "\" x=\"" << 2.0f * x - width << "\" y=\""
        << 2.0f * z - depth << "\" width=\"" << 2.0f * width << "\" height=\"" << 2.0f * depth << "\">"
        << (desc.empty() ? "" : "<desc>" + desc + "</desc>") << "</rect>";
    return out.str();
}

// Path data in SVG units.
std::string path(const std::string& id, const std::string& label, const std::string& data,
                 const std::string& desc = "") {
    return "<path id=\"" + id + "\" inkscape:label=\"" + label + "\" d=\"" + data + "\">" +
           (desc.empty() ? "" : "<desc>" + desc + "</desc>") + "</path>";
}

// A game on flat ground 300 wide, with a visual manager that
// records the drawing, one building material and two vehicle definitions.
class ObjectsLayerTest : public ::testing::Test {
protected:
    ObjectsLayerTest() {
        // The switch is not part of the fixture, so the destructor turns it off again for the
        // tests that follow.
        setVerbose(true);
        defaultSpec.id = 0;
        GameTestAccess::staticObjectSpecs(game).push_back(&defaultSpec);
        GameTestAccess::visualManager(game) = &manager;
        GameTestAccess::buildFlatGrid(game, 300.0f, GROUND);
        loader.attach(&game);
        // Three definitions whose index equals their place in the game's list: jeep 0, truck 1,
        // tank 2. The tag car fits the first two, which the vehicle spawn test relies on.
        const char* keys[] = {"jeep", "truck", "tank"};
        const std::vector<std::string> tags[] = {{"car", "light"}, {"car"}, {"armour"}};
        for (int32_t i = 0; i < 3; ++i) {
            vehicles.emplace_back(new VehicleSpec());
            vehicles.back()->index = i;
            vehicles.back()->key = keys[i];
            vehicles.back()->tagNames = tags[i];
            // The game gets bare pointers; the specs stay owned by vehicles.
            GameTestAccess::vehicleSpecs(game).push_back(vehicles.back().get());
        }
    }
    // Takes back the pointers to fixture members before the game is destroyed, as it does not own
    // them.
    ~ObjectsLayerTest() override {
        setVerbose(false);
        GameTestAccess::staticObjectSpecs(game).clear();
        GameTestAccess::vehicleSpecs(game).clear();
        GameTestAccess::visualManager(game) = nullptr;
    }

    void loadSubLayer(const std::string& children, const std::string& tag = "") {
        TiXmlDocument document;
        // TinyXML does not resolve namespaces, so the inkscape prefix needs no declaration here.
        document.Parse(("<g inkscape:label=\"objects\">" + children + "</g>").c_str());
        // A failed ASSERT leaves only this helper; the test that called it carries on.
        ASSERT_FALSE(document.Error()) << children;
        // The document is destroyed on return, so the loader must be done with its elements by
        // then. The tag shows up later as the layerName of generic nodes.
        loader.loadObjects(document.RootElement(), tag);
    }
    // Writes a full map whose materials layer defines brick, so objects can name that material.
    // The file lies in the fixture's temporary folder.
    std::string writeMap(const std::string& objects) {
        folder.write("objects.svg", "<?xml version=\"1.0\"?>\n<svg "
                                    "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">"
                                    "<g inkscape:label=\"materials\">" +
                                        rect("material1", "", 10, 10, 2, 2, BRICK + "brick") +
                                        "</g><g inkscape:label=\"layer1\"><g inkscape:label=\"objects\">" +
                                        objects + "</g></g></svg>\n");
        return folder.file("objects.svg");
    }
    // Returns the first object with the name, or null. Trees and crates get a shared name such as
    // "Tree", so for those it only tells whether there is one.
    const StaticObject* findObject(const std::string& name) const {
        for (const StaticObject* object : game.getRegistry().getStaticObjects()) {
            if (object->getName() == name)
                return object;
        }
        return nullptr;
    }
    WorldBlock* blockAt(float x, float z) const { return game.getBlockGrid().getBlockAt(Ogre::Vector3(x, 0.0f, z)); }

    // The order of the members matters: the loader is destroyed first, then the game, and the
    // specs, manager and drawing they refer to only after that.
    LogCapture capture;
    TempFolder folder;
    Drawing drawing;
    DrawingManager manager{drawing};
    StaticObjectSpec defaultSpec;
    std::vector<std::unique_ptr<VehicleSpec>> vehicles;
    Game game{nullptr};
    WorldLoader loader;
};

TEST(ObjectDescReaders, ValuesAndHeightsFollowTheirOwnMatching) {
    struct Case {
        std::string desc;
        std::vector<std::string> keys;
        float height;
    };
    // The key is found without regard to case and also inside longer names, so keys=c counts as a
    // key and wall_height as a height. An entry without an equals sign gives its own text. For
    // heights the last readable number wins: wall_height=3;height=9 gives 9, and the other order
    // gives 3.
    const Case cases[] = {
        {"key=a;key=b;keys=c", {"a", "b", "c"}, -1.0f},
        {" KEY = x ; tag=car ;key", {"x", "key"}, -1.0f},
        {"wall_height=3;height=9", {}, 9.0f},
        {"height=9;wall_height=3", {}, 3.0f},
        {"height=tall;Roof_Height=2.5", {}, 2.5f},
        {"height=tall", {}, -1.0f},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        document.Parse(("<rect><desc>" + c.desc + "</desc></rect>").c_str());
        std::vector<std::string> keys;
        readDescValues(document.RootElement(), "key", keys);
        EXPECT_EQ(keys, c.keys) << c.desc;
        // -1 is what remains when no entry holds a readable number, as the reader then leaves the
        // variable alone.
        float height = -1.0f;
        readDescHeight(document.RootElement(), height);
        EXPECT_FLOAT_EQ(height, c.height) << c.desc;
    }
    TiXmlDocument bare;
    bare.Parse("<rect/>");
    std::vector<std::string> none;
    readDescValues(bare.RootElement(), "key", none);
    EXPECT_TRUE(none.empty());
    // Numbers are written with up to six significant digits and no trailing zeros, so 1/3 becomes
    // 0.333333 and 100 stays 100.
    EXPECT_EQ(objectVectorText(Ogre::Vector3(1.0f / 3.0f, 100, -2.5f)), "Vector3(0.333333, 100, -2.5)");
}

TEST_F(ObjectsLayerTest, KindsAreChosenInTheTableOrder) {
    // The kind comes from the id or the label: rect17 is a tree by its id, and box a crate by its
    // label. grenadecrate1 contains the word crate and still must not become one, so the order in
    // which kinds are tried matters.
    loadSubLayer(rect("rect17", "", 20, 20, 1, 1) + rect("box", "crate", 30, 30, 1, 1) +
                 rect("grenadecrate1", "", 40, 40, 1, 1) + rect("unknown", "", 45, 45, 1, 1));
    ASSERT_EQ(drawing.trees.size(), 1u);
    const Ogre::Vector3 tree = drawing.trees[0];
    // No height is given, so it is drawn from 4 up to 10. The width is not drawn separately but is
    // 0.3 of the height.
    EXPECT_GE(tree.y, 4.0f);
    EXPECT_LT(tree.y, 10.0f);
    expectClose(tree, Ogre::Vector3(0.3f * tree.y, tree.y, 0.0f));
    // The tree and the crate; the grenade crate and the unknown kind make
    // nothing.
    ASSERT_EQ(game.getRegistry().getStaticObjects().size(), 2u);
    EXPECT_EQ(game.getRegistry().getStaticObjects()[0]->getName(), "Tree");
    EXPECT_EQ(game.getRegistry().getStaticObjects()[1]->getName(), "GenericBox");
    expectClose(game.getRegistry().getStaticObjects()[1]->getPosition(), Ogre::Vector3(30, GROUND, 30));
    EXPECT_EQ(loader.getStaticObjects().size(), 2u);

    MeshTemplate stone;
    stone.meshName = "stone.mesh";
    stone.collisionModelType = 1;
    stone.collisionModelSize = Ogre::Vector3(1, 1, 1);
    loader.registerMeshTemplate("stone", stone);
    MeshSetTemplate set;
    // One name in the set leaves the random pick a single outcome.
    set.meshNames = {"stone"};
    loader.registerMeshSetTemplate("stones", set);
    loadSubLayer(rect("mesh_set2", "", 50, 50, 1, 1, "template=stones"));
    ASSERT_EQ(game.getRegistry().getStaticObjects().size(), 3u);
    // The object takes the id of its rect, not the name of the set or of the mesh that was picked.
    EXPECT_EQ(game.getRegistry().getStaticObjects()[2]->getName(), "mesh_set2");
}

TEST_F(ObjectsLayerTest, BuildingsGetCellsFloorsAndTheirMaterial) {
    // A material rect is also read in the objects layer. It comes before the buildings that name
    // it.
    loadSubLayer(rect("material1", "", 10, 10, 2, 2, BRICK + "brick") + rect("building1", "", 50, 50, 4.4f, 1.2f, "material=brick;height=1") +
                 rect("building2", "", 80, 80, 1.0f, 3.1f, "material=brick;height=4;roof_type=elevated") +
                 rect("building3", "", 110, 110, 4, 4, "material=stone") + rect("building4", "", 130, 130, 4, 4));
    // building3 names a material that was never registered and building4 names none, so neither is
    // drawn.
    ASSERT_EQ(drawing.buildings.size(), 2u);
    // Sides of 4.4 and 1.2 give 2 and 1 cells, and sides of 1.0 and 3.1 give 1 and 2. A short side
    // still gets one cell.
    EXPECT_EQ(drawing.buildings[0].widthCells, 2);
    EXPECT_EQ(drawing.buildings[0].depthCells, 1);
    EXPECT_EQ(drawing.buildings[0].name, "building1");
    // No floors is one low storey.
    EXPECT_FLOAT_EQ(drawing.buildings[0].floorHeight, 1.0f);
    EXPECT_EQ(drawing.buildings[1].floors, 2);
    EXPECT_EQ(drawing.buildings[1].widthCells, 1);
    EXPECT_EQ(drawing.buildings[1].depthCells, 2);
    EXPECT_TRUE(drawing.buildings[1].elevatedRoof);
    ASSERT_EQ(loader.getStaticObjects().size(), 2u);
    EXPECT_TRUE(loader.getStaticObjects()[0]->getPostProcessFlag());
    EXPECT_TRUE(capture.contains("create building, position Vector3(50, 0, 50) extents Vector3(4.4, 0, 1.2) "
                                 "tracking=building1"));
}

TEST_F(ObjectsLayerTest, RocksDrawTheirMeshTurnAndStonesInTheirOrder) {
    // Replays the draws of the built-in rock for an id, from the id's seed.
    struct Stone {
        Ogre::Vector3 position;
        std::string mesh;
        Ogre::Quaternion orientation;
    };
    struct Rock {
        std::string mesh;
        Ogre::Quaternion orientation;
        std::vector<Stone> stones;
    };
    // Collision sizes of the built-in rocks, in the same order as the mesh names below. One index
    // picks from both lists, so they must stay in step.
    const Ogre::Vector3 sizes[] = {{4.0f, 1.6f, 5.0f}, {3.2f, 1.8f, 3.8f},  {3.4f, 1.8f, 3.3f},  {2.3f, 1.5f, 2.4f},
                                   {2.5f, 1.1f, 3.6f}, {2.5f, 1.0f, 2.8f},  {2.5f, 1.3f, 2.5f},  {1.6f, 1.15f, 2.1f},
                                   {1.5f, 0.8f, 2.7f}, {1.8f, 0.9f, 1.9f}, {1.8f, 0.95f, 1.7f}, {1.0f, 0.9f, 1.7f}};
    const char* meshes[] = {"rock_b1.mesh", "rock_b2.mesh", "rock_b3.mesh", "rock_b4.mesh",
                            "rock_m1.mesh", "rock_m2.mesh", "rock_m3.mesh", "rock_m4.mesh",
                            "rock_s1.mesh", "rock_s2.mesh", "rock_s3.mesh", "rock_s4.mesh"};
    const Ogre::Vector3 centre(60, 0, 60);
    // Makes the same draws in the same order as the loader is expected to. They share one
    // generator, so adding, dropping or swapping a single draw changes all that follow it.
    auto replay = [&](const std::string& id) {
        Rock rock;
        seedRandomFromId(id);
        // The cast to unsigned keeps the remainder between 0 and 11 even when the drawn integer is
        // negative.
        const size_t mesh = size_t(uint32_t(randomInt()) % 12u);
        rock.mesh = meshes[mesh];
        rock.orientation = yaw(randomRange(0.0f, Ogre::Math::TWO_PI));
        // n lies between 0 and 6 and the loop starts at 1, so a rock gets n - 1 stones: none for 0
        // or 1, and five at most.
        const int32_t n = int32_t(uint32_t(randomInt()) % 7u);
        for (int32_t i = 1; i < n; ++i) {
            float a = randomRange(0.05f, 0.5f);
            const float b = randomRange(0.05f, 0.5f);
            // The larger of the two draws, held to 0.3, becomes the upper bound for c. Draws of
            // 0.1 and 0.45 give 0.3, while 0.1 and 0.2 give 0.2. Both draws start at 0.05, so the
            // range for c is never reversed.
            a = std::min(std::max(a, b), 0.3f);
            const float c = randomRange(0.05f, a);
            const float t = randomRange(0.0f, 1.0f);
            const float s = randomRange(1.0f, 1.4f);
            const float angle = Ogre::Math::TWO_PI * t;
            // A point on an ellipse whose radii are the rock's x and z sizes, turned together with
            // the rock.
            const Ogre::Vector3 r = rock.orientation * Ogre::Vector3(std::cos(angle) * sizes[mesh].x, 0.0f,
                                                                     std::sin(angle) * sizes[mesh].z);
            Stone stone;
            // s moves the stone outwards, from 1 to 1.4 times the distance to the ellipse, and its
            // height above the ground is half of c.
            stone.position = Ogre::Vector3(centre.x + s * r.x, c * 0.5f + GROUND, centre.z + s * r.z);
            // The remainder runs from 0 to 4 while the mesh files count from 1 to 5.
            stone.mesh = "stone_" + std::to_string(uint32_t(randomInt()) % 5u + 1) + ".mesh";
            stone.orientation = yaw(randomRange(0.0f, Ogre::Math::TWO_PI));
            rock.stones.push_back(stone);
        }
        return rock;
    };
    std::string id;
    Rock expected;
    // Looks for an id whose rock has at least two stones, so the loader has to get through one
    // stone's draws and start the next correctly. It stops at the first such id and tries fifty at
    // most.
    for (int32_t i = 0; i < 50 && expected.stones.size() < 2; ++i) {
        id = "rock" + std::to_string(i);
        expected = replay(id);
    }
    ASSERT_GE(expected.stones.size(), 2u);

    // The loader seeds from the id itself, so the draws already made by replay have no effect on
    // it.
    loadSubLayer(rect(id, "", centre.x, centre.z, 3, 3));
    // The rock comes first, then its stones in the order they were drawn.
    ASSERT_EQ(drawing.meshes.size(), 1 + expected.stones.size());
    EXPECT_EQ(drawing.meshes[0].name, expected.mesh);
    expectClose(drawing.meshes[0].position, centre + Ogre::Vector3(0, GROUND, 0));
    expectClose(drawing.meshes[0].orientation, expected.orientation);
    for (size_t i = 0; i < expected.stones.size(); ++i) {
        const Drawing::Mesh& stone = drawing.meshes[1 + i];
        EXPECT_EQ(stone.name, expected.stones[i].mesh) << i;
        expectClose(stone.position, expected.stones[i].position, 1e-3f);
        expectClose(stone.orientation, expected.stones[i].orientation);
    }
    // Stones are drawn only; the rock is the one object, named by its id.
    ASSERT_EQ(game.getRegistry().getStaticObjects().size(), 1u);
    EXPECT_EQ(game.getRegistry().getStaticObjects()[0]->getName(), id);
}

TEST_F(ObjectsLayerTest, OneFileDecoratesTwoGamesAlike) {
    // Chosen for their random parts: a rock with its stones, a standing and a fallen tree, and a
    // pick from a mesh set. The building uses the brick that writeMap defines.
    const std::string objects = rect("rock5", "", 60, 60, 3, 3) + rect("rect17", "", 20, 20, 1, 1) +
                                rect("tree2", "", 30, 30, 8, 1, "mode=fallen") +
                                rect("building1", "", 90, 90, 4, 4, "material=brick") +
                                rect("mesh_set1", "", 100, 100, 1, 1, "template=_rockSet");
    const std::string map = writeMap(objects);
    auto load = [&](Game& target) {
        // A new loader for each game, so no template or random state kept in a loader can carry
        // over.
        WorldLoader fresh;
        fresh.attach(&target);
        fresh.load(map, false);
    };
    load(game);
    // The pointers in this copy stay good because the first game lives until the end of the test.
    const std::vector<StaticObject*> first = game.getRegistry().getStaticObjects();
    const Drawing firstDrawing = drawing;
    ASSERT_GE(first.size(), 5u);

    // The manager refers to this very object, so it is emptied in place after its content was
    // copied.
    drawing = Drawing();
    Game other{nullptr};
    GameTestAccess::staticObjectSpecs(other).push_back(&defaultSpec);
    GameTestAccess::visualManager(other) = &manager;
    GameTestAccess::buildFlatGrid(other, 300.0f, GROUND);
    // Puts the generator in a different state before the second load. A draw that depended on what
    // ran before, and not on the map, would now give another result.
    seedRandom(12345);
    load(other);
    const std::vector<StaticObject*>& second = other.getRegistry().getStaticObjects();
    // The loops below index both lists together, so unequal sizes have to end the test here.
    ASSERT_EQ(second.size(), first.size());
    // Ids count on from objects of earlier games still alive: their steps
    // must be the same.
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i]->getId() - second[0]->getId(), first[i]->getId() - first[0]->getId()) << i;
        EXPECT_EQ(second[i]->getName(), first[i]->getName()) << i;
        expectClose(second[i]->getPosition(), first[i]->getPosition());
        expectClose(second[i]->getOrientation(), first[i]->getOrientation());
    }
    ASSERT_EQ(drawing.trees.size(), firstDrawing.trees.size());
    for (size_t i = 0; i < drawing.trees.size(); ++i)
        expectClose(drawing.trees[i], firstDrawing.trees[i]);
    ASSERT_EQ(drawing.meshes.size(), firstDrawing.meshes.size());
    for (size_t i = 0; i < drawing.meshes.size(); ++i)
        EXPECT_EQ(drawing.meshes[i].name, firstDrawing.meshes[i].name);
    // The second game is local to this test and the fixture's destructor does not reach it, so its
    // pointers are taken back by hand.
    GameTestAccess::staticObjectSpecs(other).clear();
    GameTestAccess::visualManager(other) = nullptr;
}

TEST_F(ObjectsLayerTest, MeshObjectsStandOnTheGroundAsTheirTemplateSays) {
    // No collision model is set, so this template makes a drawn mesh but no object.
    MeshTemplate bush;
    bush.meshName = "bush.mesh";
    loader.registerMeshTemplate("bush", bush);
    MeshTemplate barrel;
    barrel.meshName = "barrel.mesh";
    barrel.collisionModelType = 1;
    barrel.collisionModelSize = Ogre::Vector3(1, 1, 1);
    barrel.walkable = true;
    barrel.backline = true;
    loader.registerMeshTemplate("barrel", barrel);
    MeshTemplate fence;
    fence.meshName = "fence.mesh";
    fence.collisionModelType = 1;
    fence.collisionModelSize = Ogre::Vector3(0.5f, 2.0f, 6.0f);
    // Makes a single mesh count as a wall: it is expected as a trench line with one segment.
    fence.appearAsWall = true;
    loader.registerMeshTemplate("fence", fence);

    loadSubLayer(rect("mesh1", "", 20, 20, 1, 1, "template=bush") +
                 rect("mesh2", "", 30, 30, 1, 1, "template=barrel;offset=0 2 0") +
                 rect("mesh3", "", 40, 40, 1, 1, "name=chairSet") + rect("mesh4", "", 50, 50, 1, 1, "template=fence") +
                 rect("mesh5", "", 60, 60, 1, 1));
    // The bush is only drawn.
    ASSERT_GE(drawing.meshes.size(), 1u);
    EXPECT_EQ(drawing.meshes[0].name, "bush.mesh");
    expectClose(drawing.meshes[0].position, Ogre::Vector3(20, GROUND, 20));

    const StaticObject* raised = findObject("mesh2");
    ASSERT_NE(raised, nullptr);
    // The offset from the desc is added to the ground height and does not replace it.
    expectClose(raised->getPosition(), Ogre::Vector3(30, GROUND + 2.0f, 30));
    EXPECT_TRUE(raised->isWalkable());
    EXPECT_TRUE(raised->getPostProcessFlag());

    // The game puts the chair set on the ground; the loader adds nothing.
    const StaticObject* chairs = findObject("mesh3");
    ASSERT_NE(chairs, nullptr);
    EXPECT_NEAR(chairs->getPosition().y, GROUND, 1e-4f);

    ASSERT_EQ(loader.getTrenchLines().size(), 1u);
    const TrenchLine* wall = loader.getTrenchLines()[0];
    ASSERT_EQ(wall->getSegmentCount(), 1);
    EXPECT_EQ(wall->getSegmentObject(0)->getName(), "mesh4");
    // Multiplying by (1, 0, 1) removes the height, so only the place on the ground is compared.
    expectClose(wall->getSegmentObject(0)->getPosition() * Ogre::Vector3(1, 0, 1), Ogre::Vector3(50, 0, 50));
    EXPECT_EQ(loader.getStaticObjects().size(), 2u);
}

TEST_F(ObjectsLayerTest, PostsFaceTheirSegmentsAndCarryTheCords) {
    PostTemplate wires;
    wires.cordOffsets = {Ogre::Vector3(0.5f, 0, 0), Ogre::Vector3(-0.5f, -1, 0)};
    loader.registerPostTemplate("wires", wires);
    // Along +z, then along +x.
    loadSubLayer(path("post1", "", "M 200,200 L 200,220 L 220,220", "post_template=wires"));
    ASSERT_EQ(drawing.meshes.size(), 3u);
    // The first post looks along +z and needs no turn. The second stands at the corner and gets
    // half of the quarter turn from +z to +x, which is 45 degrees. The last post is expected to
    // keep that same turn.
    const Ogre::Quaternion expected[] = {Ogre::Quaternion::IDENTITY, yaw(0.25f * Ogre::Math::PI),
                                         yaw(0.25f * Ogre::Math::PI)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(drawing.meshes[i].name, "utility_post.mesh");
        expectClose(drawing.meshes[i].orientation, expected[i]);
    }
    ASSERT_EQ(game.getRegistry().getStaticObjects().size(), 3u);
    // Each post is in the layer's list twice.
    EXPECT_EQ(loader.getStaticObjects().size(), 6u);
    // There is one cord for each offset of the template and one point in it for each post: two
    // cords of three points.
    ASSERT_EQ(drawing.cords.size(), 2u);
    for (size_t j = 0; j < 2; ++j) {
        ASSERT_EQ(drawing.cords[j].size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            const StaticObject* post = game.getRegistry().getStaticObjects()[k];
            Ogre::Vector3 top = post->getPosition();
            top.y = post->getTopHeight();
            // The offset is turned with its post before it is added to the top, so a cord stays on
            // the same side of the posts around a corner.
            expectClose(drawing.cords[j][k], top + expected[k] * wires.cordOffsets[j]);
        }
    }
    // The first offset has no height, so this is the top of the post itself, 7.5 above the ground.
    EXPECT_NEAR(drawing.cords[0][0].y, GROUND + 7.5f, 1e-4f);

    // A post that makes no object leaves its cord points out.
    MeshTemplate ghost;
    ghost.meshName = "ghost.mesh";
    loader.registerMeshTemplate("ghost", ghost);
    // Copied from wires and so still has two offsets, which is why two cords are expected again.
    PostTemplate ghosts = wires;
    ghosts.meshTemplate = "ghost";
    loader.registerPostTemplate("ghosts", ghosts);
    drawing.cords.clear();
    loadSubLayer(path("post2", "", "M 200,200 L 200,220", "post_template=ghosts"));
    ASSERT_EQ(drawing.cords.size(), 2u);
    // The cords are still sent to the drawing, just without points.
    EXPECT_TRUE(drawing.cords[0].empty());
    EXPECT_TRUE(capture.contains("WARNING, utility post without an object, no cord points added, id=post2"));
}

TEST_F(ObjectsLayerTest, PropsAreRecordsOrStandingObjects) {
    // A template that exists but has no texture, so decal2 is drawn only because its own desc
    // names one.
    DecalTemplate blank;
    loader.registerDecalTemplate("blank", blank);
    loadSubLayer(rect("sign1", "", 20, 20, 2, 1) +
                 rect("sign2", "", 30, 30, 2, 1, "mode=stand;texture=road.png;rect=0 0 0.5 0.5") +
                 rect("ladder1", "", 40, 40, 1, 1, "add_visual=false") + rect("decal1", "", 50, 50, 2, 2) +
                 rect("decal2", "", 55, 55, 2, 2, "template=blank;texture0=oil.png") +
                 rect("boundary1", "", 60, 60, 10, 2));
    // Without a mode, sign1 becomes a record that carries the values used when the desc is silent.
    // sign2, with mode=stand, becomes an object in a trench line instead.
    ASSERT_EQ(loader.getSignRecords().size(), 1u);
    const SignRecord& record = loader.getSignRecords()[0];
    EXPECT_EQ(record.texture, "signs.png");
    EXPECT_EQ(record.textureRect, Ogre::Vector4(0, 0, 1, 1));
    EXPECT_EQ(record.mode, "");
    expectClose(record.position, Ogre::Vector3(20, 0, 20));

    ASSERT_EQ(loader.getTrenchLines().size(), 1u);
    const TrenchLine* line = loader.getTrenchLines()[0];
    ASSERT_EQ(line->getSegmentCount(), 1);
    // The links go both ways: the line holds its object and the object knows its line. The game's
    // grid lists the line as well.
    EXPECT_EQ(line->getSegmentObject(0)->getTrenchLine(), line);
    EXPECT_EQ(game.getBlockGrid().getTrenchLines().back(), line);

    ASSERT_EQ(loader.getLadderRecords().size(), 1u);
    EXPECT_FALSE(loader.getLadderRecords()[0].addVisual);
    EXPECT_EQ(loader.getLadderRecords()[0].name, "ladder1");

    EXPECT_TRUE(capture.contains("WARNING, decal without texture skipped, id=decal1"));
    ASSERT_EQ(drawing.decals.size(), 1u);
    EXPECT_EQ(drawing.decals[0].texture, "oil.png");
    EXPECT_EQ(drawing.decals[0].name, "decal2");
    // The sign and the boundary.
    ASSERT_EQ(game.getRegistry().getStaticObjects().size(), 2u);
    EXPECT_TRUE(game.getRegistry().getStaticObjects()[1]->isBoundary());
}

TEST_F(ObjectsLayerTest, TreesDrawInTheirOrderWhateverTheDescGives) {
    DecalTemplate ground;
    // A tree uses this template for its ground by default. It is registered here so that the
    // decal, and with it the tree's turn, can be seen.
    ground.textures = {"ground.png"};
    loader.registerDecalTemplate("tree_ground_base1", ground);
    loadSubLayer(rect("tree1", "", 20, 20, 1, 1, "height=10") + rect("tree2", "", 30, 30, 8, 1, "mode=fallen"));
    ASSERT_EQ(drawing.trees.size(), 2u);
    // The height is taken from the desc and the width is again 0.3 of it: 3 for 10.
    expectClose(drawing.trees[0], Ogre::Vector3(3, 10, 0));
    seedRandomFromId("tree1");
    // The result is thrown away. The loader draws a height even when the desc gives one, so the
    // turn is the second draw after the seed; skipping this call would compare with the wrong
    // number.
    randomRange(4.0f, 10.0f);
    const Ogre::Quaternion turn = yaw(randomRange(0.0f, 2.0f) * Ogre::Math::PI);
    // Only the standing tree gets a ground decal.
    ASSERT_EQ(drawing.decals.size(), 1u);
    expectClose(drawing.decals[0].orientation, turn);
    expectClose(drawing.decals[0].size, Ogre::Vector3(2.5f, 2.5f, 2.5f));

    seedRandomFromId("tree2");
    const float thickness = randomRange(0.2f, 0.35f);
    // The long side of the 8 by 1 rect is the length of the trunk, and the width is the drawn
    // share of it: a draw of 0.25 would give 2.
    expectClose(drawing.trees[1], Ogre::Vector3(8 * thickness, 8, 0));
    ASSERT_EQ(loader.getTrenchLines().size(), 1u);
    // A fallen tree also becomes a trench line of one segment.
    EXPECT_EQ(loader.getTrenchLines()[0]->getSegmentObject(0)->getName(), "FallenTree");
}

TEST_F(ObjectsLayerTest, SpawnPointsStandOnWalkableObjects) {
    MeshTemplate deck;
    deck.meshName = "deck.mesh";
    deck.collisionModelType = 1;
    deck.collisionModelSize = Ogre::Vector3(6, 3, 6);
    deck.walkable = true;
    loader.registerMeshTemplate("deck", deck);
    loadSubLayer(rect("mesh1", "", 50, 50, 1, 1, "template=deck"));
    // Puts the deck into the world blocks. This has to come before the second layer, whose first
    // spawn point is expected to stand on the deck.
    game.assignStaticsToBlocks(loader.getStaticObjects(), {}, {});

    loadSubLayer(rect("spawn1", "", 50, 50, 1, 1) + rect("spawn2", "", 80, 80, 1, 1, "id=4"));
    ASSERT_EQ(game.getRegistry().getStaticSpawnPoints().size(), 2u);
    const StaticSpawnPoint& onDeck = game.getRegistry().getStaticSpawnPoints()[0];
    // The deck is 3 high, so the point lies 3 above the ground; spawn2 has nothing beneath it.
    expectClose(onDeck.getPosition(), Ogre::Vector3(50, GROUND + 3.0f, 50));
    // No id in the desc means 0.
    EXPECT_EQ(onDeck.getId(), 0);
    EXPECT_FALSE(onDeck.getFlag());
    EXPECT_EQ(game.getRegistry().getStaticSpawnPoints()[1].getId(), 4);
    EXPECT_TRUE(capture.contains("create spawn point, position=Vector3(80, 0, 80) type="));
}

TEST_F(ObjectsLayerTest, VehicleSpawnPointsListTheirDefinitions) {
    loadSubLayer(rect("spawn1", "", 20, 20, 1, 1, "type=vehicle;id=2;key=jeep") +
                 rect("spawn2", "", 30, 30, 1, 1, "type=vehicle;key=boat;key=;tag=none") +
                 rect("spawn3", "", 40, 40, 1, 1, "type=vehicle;tag=car;key=tank") +
                 rect("spawn4", "", 50, 50, 1, 1, "type=vehicle;id=9"));
    const std::vector<VehicleSpawnRecord>& points = game.getRegistry().getVehicleSpawnPoints();
    // spawn2 finds nothing by key or tag and makes no point. spawn4 has an id that does not exist
    // and still makes one, with an empty list.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].name, "spawn1");
    // An id decides alone: the key=jeep beside it is not added.
    EXPECT_EQ(points[0].ids, std::vector<int32_t>({2}));
    // Keys first, then each tag over the definitions in order.
    EXPECT_EQ(points[1].name, "spawn3");
    // tag=car stands first in the desc, yet the tank (2) from the key comes before the jeep (0)
    // and truck (1) from the tag.
    EXPECT_EQ(points[1].ids, std::vector<int32_t>({2, 0, 1}));
    EXPECT_EQ(points[2].name, "spawn4");
    EXPECT_TRUE(points[2].ids.empty());
    EXPECT_TRUE(capture.contains("WARNING, vehicle for key boat not found"));
    // An empty key is looked up like any other, which leaves two spaces in the message.
    EXPECT_TRUE(capture.contains("WARNING, vehicle for key  not found"));
    EXPECT_TRUE(capture.contains("WARNING, vehicle for id 9 not found"));
    EXPECT_TRUE(capture.contains("adding vehicle truck to spawnpoint"));
    // Only through the tag.
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(), "adding vehicle jeep to spawnpoint"), 1);
}

TEST_F(ObjectsLayerTest, SupplyPointsAndHitboxesGoToTheirBlock) {
    loadSubLayer(rect("rack1", "weapon_rack", 25, 25, 1, 1) + rect("stash1", "item_supply", 26, 26, 1, 1,
                                                         "type=stash;soldier_group=medics") +
                 rect("supply3", "item_supply", 27, 27, 1, 1, "type=item_supply") +
                 rect("hitbox1", "", 21, 22, 4, 2) + rect("hitbox1", "", 23, 24, 2, 2));
    // All five rects lie close enough together to share this block, so one lookup serves every
    // check.
    WorldBlock* block = blockAt(25, 25);
    ASSERT_NE(block, nullptr);
    const std::vector<Placement>& points = block->getItemSupplyPoints();
    ASSERT_EQ(points.size(), 3u);
    // The rack and the item_supply type both give kind 1, and the stash gives 3.
    EXPECT_EQ(points[0].kind, 1);
    expectClose(points[0].position, Ogre::Vector3(25, GROUND, 25));
    EXPECT_EQ(points[1].kind, 3);
    EXPECT_EQ(points[1].soldierGroup, "medics");
    EXPECT_EQ(points[2].kind, 1);

    // The hitbox of a supply point is named by the rect's id, an underscore and its kind.
    const Hitbox* rack = block->findHitbox("rack1_weapon_rack");
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->getRegistry(), &game.getRegistry());
    // Reaches 15 to each side of the centre at 25, whatever the size of the rect, which is only 1
    // by 1. The height runs from -100 to 100.
    EXPECT_EQ(rack->getBox(), Ogre::AxisAlignedBox(10, -100, 10, 40, 100, 40));
    EXPECT_NE(block->findHitbox("stash1_stash"), nullptr);
    EXPECT_NE(block->findHitbox("supply3_item_supply"), nullptr);

    const Hitbox* later = block->findHitbox("hitbox1");
    ASSERT_NE(later, nullptr);
    // Two rects share the id hitbox1. The lookup has to give the second, 22 to 24 by 23 to 25, and
    // not the first, 19 to 23 by 21 to 23.
    EXPECT_EQ(later->getBox(), Ogre::AxisAlignedBox(22, -100, 23, 24, 100, 25));
    EXPECT_TRUE(capture.contains("create hit box, position=Vector3(23, 0, 24), "
                                 "aabb=AxisAlignedBox(min=Vector3(22, -100, 23), max=Vector3(24, 100, 25))"));
    EXPECT_TRUE(capture.contains("create item supply point, position=Vector3(26, 0, 26), type=3"));
}

TEST_F(ObjectsLayerTest, NodesAndResolversKeepTheirPlaces) {
    // The path has five points. Its small m moves relative to 120,120 and so adds 160,120 as a
    // point of its own.
    loadSubLayer(rect("resolver1", "network_resolver", 20, 20, 6, 4, "step=1.5") +
                     rect("generic_node1", "", 30, 30, 2, 2, "tag=flag") +
                     path("nodes", "generic_node", "M 100,100 L 120,100 L 120,120 m 40,0 L 180,120", "tag=wp"),
                 "night");
    ASSERT_EQ(game.getBlockGrid().getNetworkResolvers().size(), 1u);
    EXPECT_FLOAT_EQ(game.getBlockGrid().getNetworkResolvers()[0].step, 1.5f);
    expectClose(game.getBlockGrid().getNetworkResolvers()[0].size, Ogre::Vector3(6, 0, 4));

    const std::vector<GenericNode>& nodes = game.getRegistry().getGenericNodes();
    // One node from the rect and five from the path, in the order of the layer.
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[0].name, "generic_node1");
    EXPECT_EQ(nodes[0].tag, "flag");
    EXPECT_EQ(nodes[0].layerName, "night");
    expectClose(nodes[0].extent, Ogre::Vector3(2, 0, 2));
    for (size_t i = 1; i < nodes.size(); ++i) {
        // Nodes of a path are numbered from 0 after the path's id, so nodes[1] is called nodes0.
        EXPECT_EQ(nodes[i].name, "nodes" + std::to_string(i - 1));
        EXPECT_EQ(nodes[i].tag, "wp");
        expectClose(nodes[i].extent, Ogre::Vector3(1, 0, 1));
    }
    expectClose(nodes[1].position, Ogre::Vector3(50, 0, 50));
    // The last SVG point, 180,120, halved.
    expectClose(nodes[5].position, Ogre::Vector3(90, 0, 60));
}

TEST_F(ObjectsLayerTest, AReloadMakesNoMarkers) {
    // The layer mixes kinds that a reload leaves out, such as spawn points, racks, hitboxes,
    // resolvers and nodes, with objects that it makes again.
    const std::string map =
        writeMap(rect("spawn1", "", 20, 20, 1, 1) + rect("rack1", "", 30, 30, 1, 1) + rect("hitbox1", "", 35, 35, 2, 2) +
                 rect("network_resolver1", "", 40, 40, 2, 2) + rect("generic_node1", "", 45, 45, 2, 2) +
                 path("generic_node2", "", "M 100,100 L 120,100") + rect("building1", "", 60, 60, 4, 4, "material=brick") +
                 rect("crate1", "", 70, 70, 1, 1) + rect("tree1", "", 80, 80, 1, 1));
    WorldLoader reloader;
    reloader.attach(&game);
    // The second argument makes this a reload. The game was never loaded before, so a marker found
    // below could only come from this call.
    reloader.load(map, true);
    EXPECT_TRUE(game.getRegistry().getStaticSpawnPoints().empty());
    EXPECT_TRUE(game.getBlockGrid().getNetworkResolvers().empty());
    EXPECT_TRUE(game.getRegistry().getGenericNodes().empty());
    EXPECT_TRUE(blockAt(30, 30)->getItemSupplyPoints().empty());
    EXPECT_TRUE(blockAt(35, 35)->getHitboxes().empty());
    // The building, the tree and the crate are still made, so the empty lists above do not come
    // from a load that did nothing.
    EXPECT_EQ(drawing.buildings.size(), 1u);
    EXPECT_NE(findObject("Tree"), nullptr);
    EXPECT_NE(findObject("GenericBox"), nullptr);
}

TEST_F(ObjectsLayerTest, APartialLoadGatesByPlaceAndKind) {
    // Covers world x and z from 0 to 50. Most of the layer below is placed at (100, 100), outside
    // of it.
    loader.setReloadRegion(Ogre::AxisAlignedBox(0, -10, 0, 50, 10, 50));
    loadSubLayer(rect("material1", "", 100, 100, 1, 1, BRICK + "far") +
                 rect("building1", "", 100, 100, 4, 4, "material=far") + rect("spawn1", "", 100, 100, 1, 1) +
                 rect("building2", "", 20, 20, 4, 4, "material=far") + path("hitbox9", "", "M 200,200 L 220,200") +
                 path("generic_node1", "", "M 200,200 L 20,20") + path("post1", "", "M 20,20 L 200,200"));
    // Materials are read wherever they lie, because building2 inside the region needs this one
    // from outside.
    EXPECT_EQ(loader.getMaterials().count("far"), 1u);
    ASSERT_EQ(drawing.buildings.size(), 1u);
    EXPECT_EQ(drawing.buildings[0].name, "building2");
    // A spawn point is not held back by the region either, although building1 at the same place
    // is.
    EXPECT_EQ(game.getRegistry().getStaticSpawnPoints().size(), 1u);
    // Paths go by their first point only.
    EXPECT_TRUE(game.getRegistry().getGenericNodes().empty());
    // post1 starts inside the region, so both of its posts are drawn, even the one at (100, 100).
    // The node path runs the other way, starts outside and is skipped whole.
    EXPECT_EQ(drawing.meshes.size(), 2u);
    // A hitbox given as a path normally logs an error and stops the load. hitbox9 starts outside
    // the region and is passed over before that happens.
    EXPECT_FALSE(capture.containsText("ERROR"));
}

TEST_F(ObjectsLayerTest, BrokenPathsAreSkippedOrStopTheLoad) {
    // A path with no data costs only a warning with its id, and the load goes on.
    loadSubLayer(path("post7", "", ""));
    EXPECT_TRUE(capture.contains("WARNING, path without points skipped, id=post7"));
    EXPECT_TRUE(game.getRegistry().getStaticObjects().empty());

    // The label makes this a hitbox, but the message names the id, which is how the element can be
    // found in the map.
    EXPECT_THROW(loadSubLayer(path("zone1", "hitbox", "M 20,20 L 40,20")), TextException);
    EXPECT_TRUE(capture.contains("ERROR, hitbox id=zone1 is a path - fix by making it as an object instead"));
}

}  // namespace
