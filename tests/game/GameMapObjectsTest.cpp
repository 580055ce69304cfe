/*
 * Checks how Game turns map data into world objects: walls and fences, boundaries, signs, trees,
 * platforms, crates, mesh objects and ladders. Each test calls build first, creates objects
 * through the game, then reads the result back from the object registry, the block grid, the
 * recorded visuals and the captured log. Objects enter world blocks through assignStaticsToBlocks,
 * so tests that need a walkable object or a wall to be found nearby assign before they take the
 * next step. Expected positions and boxes are worked out by hand from flat ground of a known
 * height and blocks 10 wide.
 */
#include "game/Game.h"

#include "config/StaticObjectSpec.h"
#include "core/TextException.h"
#include "maploader/MapTemplates.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingVisualManager.h"
#include "tests/support/VectorExpect.h"
#include "world/ObjectRegistry.h"
#include "world/Platform.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::RecordingVisualManager;

namespace {

using Path = std::vector<Ogre::Vector3>;

// A game on flat ground 300 wide (blocks 10 wide), with a recording visual
// manager and one static-object specification.
class GameMapObjectsTest : public ::testing::Test {
protected:
    // Must run before anything else in a test: it hands the game raw pointers to fixture members
    // and lays out the grid. The ground height is a parameter so that a test can tell a height
    // taken from the terrain from one that merely stayed 0.
    void build(float ground) {
        defaultSpec.id = 0;
        GameTestAccess::staticObjectSpecs(game).push_back(&defaultSpec);
        GameTestAccess::visualManager(game) = &visuals;
        GameTestAccess::buildFlatGrid(game, 300.0f, ground);
    }
    // Runs after the test body and before the members are destroyed, so the game drops its
    // pointers to the visual manager and the specifications first. A specification local to a test
    // body, such as crateSpec, is already gone by now; clearing the list only discards the
    // pointers.
    void TearDown() override {
        GameTestAccess::visualManager(game) = nullptr;
        GameTestAccess::staticObjectSpecs(game).clear();
    }

    // Names of the game's static objects from the given index on; their ids
    // must follow their order.
    std::vector<std::string> namesFrom(size_t first) const {
        // The registry keeps growing during a test, so callers note its size before a call and
        // pass it as the first index to see just what that call added.
        const std::vector<StaticObject*>& objects = game.getRegistry().getStaticObjects();
        std::vector<std::string> names;
        for (size_t i = first; i < objects.size(); ++i) {
            if (i > first) {
                // The first object has no predecessor in the range, hence the guard. EXPECT is
                // needed rather than ASSERT, because the fatal gtest macros return without a value
                // and do not compile in a function that returns one.
                EXPECT_EQ(objects[i]->getId(), objects[i - 1]->getId() + 1);
            }
            names.push_back(objects[i]->getName());
        }
        return names;
    }
    // Matches come back in registry order, so at(0) and at(1) mean the first and second object
    // created under that name. The result is empty when nothing matches; callers use at() or check
    // for that before taking the front.
    std::vector<StaticObject*> named(const std::string& name) const {
        std::vector<StaticObject*> found;
        for (StaticObject* object : game.getRegistry().getStaticObjects()) {
            if (object->getName() == name)
                found.push_back(object);
        }
        return found;
    }
    // Shorthand for the usual case: one path, posts wanted at both ends, and a null pointer in
    // place of a line to extend, so the game creates the line itself and returns it.
    std::vector<TrenchLine*> wall(const Path& path, float height, float separatorHeight, const WallConfig& config,
                                  bool closed = false, const std::string& id = "wall1") {
        return game.createWallLine({path}, height, separatorHeight, closed, config, nullptr, true, true, id);
    }
    // Covers just what is registered at the moment of the call. Objects made afterwards are in no
    // block until it is called again, so its place among the creation steps matters.
    void assignAll() {
        game.assignStaticsToBlocks(game.getRegistry().getStaticObjects(), game.getBlockGrid().getTrenchLines(),
                                   game.getBlockGrid().getPlatforms());
    }
    // Columns run along x and rows along z, each 10 wide: a point at x 150, z 155 lies in block
    // (15, 15). The block is dereferenced unchecked, so both indices must lie on the grid, 0 to 29
    // here. An object listed twice fails as surely as a missing one.
    bool inBlock(const StaticObject* object, int32_t column, int32_t row) const {
        const std::vector<StaticObject*>& list = game.getBlockGrid().getBlock(column, row)->getStaticObjects();
        return std::count(list.begin(), list.end(), object) == 1;
    }

    // Members are destroyed in reverse order: the game goes first, while the visuals, the
    // specification and the log capture it may still touch are alive. Keep the game last.
    LogCapture capture;
    StaticObjectSpec defaultSpec;
    RecordingVisualManager visuals;
    Game game{nullptr};
};

using TestSupport::expectClose;

void expectBox(const Ogre::AxisAlignedBox& box, const Ogre::Vector3& minimum, const Ogre::Vector3& maximum) {
    expectClose(box.getMinimum(), minimum);
    expectClose(box.getMaximum(), maximum);
}

// Hands out the same template at every draw and counts the draws.
class SameMesh : public WallConfig::MeshConfigProvider {
public:
    // Keeps a pointer and a reference without owning either, so the template and the counter must
    // outlive the wall call that draws from them. A null template is accepted and stands for a
    // provider with nothing to offer.
    SameMesh(const MeshTemplate* mesh, int32_t& draws) : mMesh(mesh), mDraws(draws) {}
    // Counts before returning, so draws that yield null are counted too.
    const MeshTemplate* getMeshConfig() override {
        ++mDraws;
        return mMesh;
    }

private:
    const MeshTemplate* mMesh;
    int32_t& mDraws;
};

// Three points in a row give two wall pieces. The objects registered by each call are compared by
// name in creation order, which also checks that their ids run on without a gap.
TEST_F(GameMapObjectsTest, WallPiecesAndPostsInIdOrder) {
    build(0.0f);
    struct Case {
        bool closed;
        bool separatorAtStart;
        bool separatorAtEnd;
        std::vector<std::string> names;
    };
    const std::string W = "GenericWall";
    const std::string S = "GenericWallSeparator";
    // The first post follows the first piece and depends on separatorAtStart; the final one
    // depends on separatorAtEnd. The middle point never adds an object: with both flags set there
    // are two posts for three points, and clearing a flag removes exactly one S from the list.
    const Case cases[] = {
        {false, true, true, {W, S, W, S}},
        // Closed: no post at the last point, and the middle one has no body.
        {true, true, true, {W, S, W}},
        {false, false, true, {W, W, S}},
        {false, true, false, {W, S, W}},
    };
    WallConfig config;
    config.climbable = false;
    float z = 20.0f;
    for (const Case& c : cases) {
        const size_t first = game.getRegistry().getStaticObjects().size();
        const size_t lineCount = game.getBlockGrid().getTrenchLines().size();
        const Path path = {Ogre::Vector3(10, 0, z), Ogre::Vector3(20, 0, z), Ogre::Vector3(30, 0, z)};
        std::vector<TrenchLine*> lines = game.createWallLine({path}, 2.0f, 0.5f, c.closed, config, nullptr,
                                                             c.separatorAtStart, c.separatorAtEnd, "w");
        EXPECT_EQ(namesFrom(first), c.names) << c.closed << c.separatorAtStart << c.separatorAtEnd;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(game.getBlockGrid().getTrenchLines().size(), lineCount + 1);
        EXPECT_EQ(game.getBlockGrid().getTrenchLines().back(), lines[0]);
        // Two segments for three points, also in the closed case: closing the line adds no piece
        // from the last point back to the first.
        EXPECT_EQ(lines[0]->getSegmentCount(), 2);
        EXPECT_EQ(lines[0]->isClosed(), c.closed);
        EXPECT_FALSE(lines[0]->isClimbable());
        EXPECT_EQ(lines[0]->getSegmentObject(1)->getTrenchLine(), lines[0]);
        // Moves the next wall to a row of its own, so the cases do not overlap on the map.
        z += 10.0f;
    }
}

// Runs one 10-long wall per case and checks how depth and height choose the kind of piece, its box
// and its flags. With end points at x 10 and 20 the piece is centred on 15 and reaches 5 to either
// side.
TEST_F(GameMapObjectsTest, WallPieceShapes) {
    build(0.0f);
    struct Case {
        float depth;
        float height;
        float separatorHeight;
        std::string name;
        float halfDepth;
        size_t separators;
        bool walkable;
    };
    // The sign of the depth picks the kind. A negative depth makes a fence with a fixed half depth
    // of 0.1; zero or more makes a wall with half the given depth, so 0.5 becomes 0.25 and 0 stays
    // a box without thickness.
    const Case cases[] = {
        {-1.0f, 2.0f, 0.5f, "GenericFence", 0.1f, 2, false},
        {0.0f, 2.0f, 0.5f, "GenericWall", 0.0f, 2, false},
        {0.5f, 2.0f, 0.5f, "GenericWall", 0.25f, 2, false},
        // Height 0: walkable whatever the template says, and no posts.
        {0.5f, 0.0f, 0.0f, "GenericWall", 0.25f, 0, true},
    };
    float z = 20.0f;
    for (const Case& c : cases) {
        WallConfig config;
        config.depth = c.depth;
        config.penetrability = 0.4f;
        config.seeThrough = false;
        // Set in all cases but expected back from the fence alone; a wall reports climb type 0
        // whatever the configuration says.
        config.climbType = 3;
        const size_t first = game.getRegistry().getStaticObjects().size();
        wall({Ogre::Vector3(10, 0, z), Ogre::Vector3(20, 0, z)}, c.height, c.separatorHeight, config);
        // The wall piece is registered before its posts, so the index noted before the call is the
        // piece itself.
        const StaticObject* piece = game.getRegistry().getStaticObjects()[first];
        EXPECT_EQ(piece->getName(), c.name);
        expectBox(piece->getLocalBox(), Ogre::Vector3(-5, 0, -c.halfDepth), Ogre::Vector3(5, c.height, c.halfDepth));
        EXPECT_EQ(piece->getShapeType(), StaticObject::SHAPE_BOX);
        expectClose(piece->getPosition(), Ogre::Vector3(15, 0, z));
        EXPECT_FLOAT_EQ(piece->getTopHeight(), c.height);
        EXPECT_FLOAT_EQ(piece->getTransparency(), 0.4f);
        EXPECT_EQ(piece->isWalkable(), c.walkable);
        const bool fence = c.depth < 0.0f;
        EXPECT_EQ(piece->getPostProcessFlag(), !fence);
        EXPECT_EQ(piece->getClimbType(), fence ? 3 : 0);
        EXPECT_EQ(piece->isSeeThrough(), false);
        // One piece plus its posts: 3 new objects for the walls of height 2, and 1 for the wall of
        // height 0.
        EXPECT_EQ(game.getRegistry().getStaticObjects().size() - first, 1 + c.separators) << c.name;
        z += 10.0f;
    }

    // Height 2 and posts 0.5 over it on ground 0: 2.6 high, the cylinder
    // rising from 1.2.
    const std::vector<StaticObject*> posts = named("GenericWallSeparator");
    // Fatal on purpose: front() on an empty vector is undefined behaviour. The post taken here
    // belongs to the first case, the fence of height 2.
    ASSERT_FALSE(posts.empty());
    const StaticObject* post = posts.front();
    EXPECT_EQ(post->getShapeType(), StaticObject::SHAPE_CYLINDER);
    EXPECT_NEAR(post->getHeight(), 2.6f, 1e-5f);
    EXPECT_NEAR(post->getPosition().y, 1.2f, 1e-5f);
    EXPECT_NEAR(post->getWorldBox().getMinimum().y, 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(post->getRadius(), 0.5f);
    // The configuration names no specification, and the post gets the one with id 0 that build
    // registered.
    EXPECT_EQ(post->getSpecification(), &defaultSpec);
    EXPECT_NE(post->getTrenchLine(), nullptr);
}

TEST_F(GameMapObjectsTest, FenceOnAWalkableObjectReachesDownToTheTerrain) {
    build(0.0f);
    StaticObject* deck = game.createGenericBox("deck.mesh", Ogre::Vector3(50, 0, 50), Ogre::Quaternion::IDENTITY,
                                               Ogre::Vector3(4, 1, 4));
    deck->setWalkable(true);
    // The deck has to be in its blocks before the fence is built, so that looking up the height
    // beneath the fence can find it.
    game.assignStaticsToBlocks({deck}, {}, {});
    WallConfig config;
    config.depth = -1.0f;
    wall({Ogre::Vector3(47, 0, 50), Ogre::Vector3(53, 0, 50)}, 1.0f, 0.5f, config);
    const StaticObject* fence = named("GenericFence").at(0);
    EXPECT_FLOAT_EQ(fence->getPosition().y, 1.0f);
    // The origin sits on the deck at height 1, so the local range -1 to 1 spans 0 to 2 in the
    // world: down to the terrain and 1 above the deck. The path from 47 to 53 gives the half
    // length of 3.
    expectBox(fence->getLocalBox(), Ogre::Vector3(-3, -1, -0.1f), Ogre::Vector3(3, 1, 0.1f));
    EXPECT_FLOAT_EQ(fence->getCoverHeight(), -1.0f);

    // Beside the object the fence has no cover height.
    wall({Ogre::Vector3(47, 0, 80), Ogre::Vector3(53, 0, 80)}, 1.0f, 0.5f, config);
    EXPECT_FALSE(named("GenericFence").at(1)->hasCoverHeight());
}

// A blast-destroyable specification makes the wall pieces destructible, and each then gets a
// visual of its own under a numbered name. Two lines of two pieces show that the numbering
// continues from one wall call to the next.
TEST_F(GameMapObjectsTest, DestructiblePiecesAreNumberedAcrossLines) {
    build(0.0f);
    StaticObjectSpec breakable;
    breakable.destroy_on_blast = true;
    WallConfig config;
    config.staticObjectSpec = &breakable;
    const Path path = {Ogre::Vector3(10, 0, 20), Ogre::Vector3(20, 0, 20), Ogre::Vector3(30, 0, 20)};
    wall(path, 2.0f, 0.5f, config, false, "first");
    const Path other = {Ogre::Vector3(10, 0, 40), Ogre::Vector3(20, 0, 40), Ogre::Vector3(30, 0, 40)};
    wall(other, 2.0f, 0.5f, config, false, "second");

    // Two pieces in each of two lines; the posts place no visual. Fatal because the next lines
    // index the list.
    ASSERT_EQ(visuals.staticObjectVisuals.size(), 4u);
    const std::string prefix = "DestructibleStaticObject";
    // The starting number is read from the first name instead of being assumed, so the test
    // depends only on the numbers increasing by one.
    const int32_t number = std::stoi(visuals.staticObjectVisuals[0].substr(prefix.size()));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(visuals.staticObjectVisuals[i], prefix + std::to_string(number + int32_t(i)));
    std::vector<std::string> pieceNames;
    for (const TrenchLine* line : game.getBlockGrid().getTrenchLines()) {
        for (int32_t i = 0; i < line->getSegmentCount(); ++i) {
            const StaticObject* piece = line->getSegmentObject(i);
            EXPECT_TRUE(piece->isDestructible());
            EXPECT_NE(piece->getVisualObject(), nullptr);
            EXPECT_EQ(piece->getSpecification(), &breakable);
            pieceNames.push_back(piece->getName());
        }
    }
    // Destructible pieces carry the id of their wall as their name, not GenericWall, while the
    // posts keep their generic name.
    EXPECT_EQ(pieceNames, (std::vector<std::string>{"first", "first", "second", "second"}));
    for (const StaticObject* post : named("GenericWallSeparator"))
        EXPECT_FALSE(post->isDestructible());
}

// With a mesh provider the pieces follow the size of the drawn meshes instead of the path's
// points, so a path of two points can hold more than one segment.
TEST_F(GameMapObjectsTest, MeshRowsDrawAtEveryPoint) {
    build(0.0f);
    MeshTemplate mesh;
    mesh.name = "fence_post";
    mesh.collisionModelType = 1;
    // The x size, 4, is the step along the row.
    mesh.collisionModelSize = Ogre::Vector3(4, 2, 1);
    int32_t draws = 0;
    WallConfig config;
    config.meshConfigProvider.reset(new SameMesh(&mesh, draws));
    std::vector<TrenchLine*> lines = wall({Ogre::Vector3(10, 0, 50), Ogre::Vector3(20, 0, 50)}, 2.0f, 0.5f, config,
                                          false, "row");
    ASSERT_EQ(lines.size(), 1u);
    const TrenchLine* line = lines[0];
    ASSERT_EQ(line->getSegmentCount(), 3);
    // Centres lie half a mesh beyond each start: starts at 10, 14 and 18 give 12, 16 and 20. The
    // third mesh starts before the end point at 20 and is placed whole, so it reaches to 22.
    const float along[] = {12.0f, 16.0f, 20.0f};
    for (int32_t i = 0; i < 3; ++i) {
        const StaticObject* piece = line->getSegmentObject(i);
        expectClose(piece->getPosition(), Ogre::Vector3(along[i], 0, 50));
        EXPECT_EQ(piece->getName(), "row");
        EXPECT_EQ(piece->getTrenchLine(), line);
    }
    // Three draws place the piece's meshes; the last point's unit piece
    // draws once more and places nothing. No posts.
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(game.getRegistry().getStaticObjects().size(), 3u);

    // Rows that never advance stop with a warning naming the wall.
    WallConfig empty;
    // The counter is passed on only because the provider needs one; its value is not read again
    // after the check above.
    empty.meshConfigProvider.reset(new SameMesh(nullptr, draws));
    EXPECT_TRUE(wall({Ogre::Vector3(10, 0, 80), Ogre::Vector3(20, 0, 80)}, 2.0f, 0.5f, empty, false, "nothing")
                    .empty());
    EXPECT_TRUE(capture.contains("WARNING, wall mesh row does not advance, stopped, id=nothing"));
    // The stopped row left nothing behind: the three objects are those of the first row.
    EXPECT_EQ(game.getRegistry().getStaticObjects().size(), 3u);

    // A template that exists but was given no size. It cannot move the row forward either, so the
    // row must stop for this as well as for a null template, or it would never end.
    MeshTemplate unsized;
    WallConfig stuck;
    stuck.meshConfigProvider.reset(new SameMesh(&unsized, draws));
    wall({Ogre::Vector3(10, 0, 110), Ogre::Vector3(20, 0, 110)}, 2.0f, 0.5f, stuck, false, "stuck");
    EXPECT_TRUE(capture.contains("WARNING, wall mesh row does not advance, stopped, id=stuck"));
}

// Covers a path too short for a segment and a caller that supplies its own line.
TEST_F(GameMapObjectsTest, SinglePointPathsAndLinesToExtend) {
    build(0.0f);
    WallConfig config;
    EXPECT_TRUE(wall({Ogre::Vector3(10, 0, 50)}, 2.0f, 0.5f, config).empty());
    EXPECT_TRUE(game.getRegistry().getStaticObjects().empty());
    EXPECT_TRUE(game.getBlockGrid().getTrenchLines().empty());

    // Lives on the stack and stays the caller's. The empty result and the empty grid list below
    // show that the game neither reports nor registers it as a line of its own.
    TrenchLine own;
    const Path path = {Ogre::Vector3(10, 0, 50), Ogre::Vector3(20, 0, 50), Ogre::Vector3(30, 0, 50)};
    // Two paths of two segments each go into the one line, giving 4. The paths are identical, so
    // this also shows that repeated segments are not merged.
    EXPECT_TRUE(game.createWallLine({path, path}, 2.0f, 0.5f, false, config, &own, true, true, "merged").empty());
    EXPECT_EQ(own.getSegmentCount(), 4);
    EXPECT_TRUE(game.getBlockGrid().getTrenchLines().empty());
}

// Objects placed by position and size, each with its own rule for turning the size into a box,
// followed by positions off the map.
TEST_F(GameMapObjectsTest, BoundariesSignsAndTrees) {
    build(0.0f);
    // The size is the full extent: 20 by 4 around (100, 100) gives x 90 to 110 and z 98 to 102.
    // The height ignores the size's y of 0 and spans -1000 to 1000.
    const StaticObject* boundary =
        game.createBoundary(Ogre::Vector3(20, 0, 4), Ogre::Vector3(100, 0, 100), Ogre::Quaternion::IDENTITY);
    EXPECT_EQ(boundary->getName(), "Boundary");
    expectBox(boundary->getWorldBox(), Ogre::Vector3(90, -1000, 98), Ogre::Vector3(110, 1000, 102));
    EXPECT_TRUE(boundary->isBoundary());
    EXPECT_FLOAT_EQ(boundary->getTransparency(), 1.0f);
    EXPECT_TRUE(boundary->isSeeThrough());

    const StaticObject* sign = game.createSign(Ogre::Vector3(100, 0, 120), Ogre::Quaternion::IDENTITY, "signs.png",
                                               "stand", Ogre::Vector4(0, 0, 256, 128));
    EXPECT_EQ(sign->getName(), "unnamed");
    // The box keeps the 2:1 proportion of the 256 by 128 texture region, 2.5 wide and 1.25 high,
    // and stands on its lower edge.
    expectBox(sign->getLocalBox(), Ogre::Vector3(-1.25f, 0, -0.15f), Ogre::Vector3(1.25f, 1.25f, 0.15f));
    EXPECT_FALSE(sign->isDestructible());

    // The size feeds two shapes. Its x of 3 widens the visual hit box to 3 on either side of the
    // trunk, while the collision cylinder has a radius of just 0.5; its y of 12 is the height of
    // both.
    const StaticObject* tree = game.createTree(Ogre::Vector3(3, 12, 0), Ogre::Vector3(100, 0, 140), TreeConfig());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getName(), "Tree");
    EXPECT_EQ(tree->getShapeType(), StaticObject::SHAPE_CYLINDER);
    EXPECT_FLOAT_EQ(tree->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(tree->getHeight(), 12.0f);
    EXPECT_FLOAT_EQ(tree->getTopHeight(), 12.0f);
    ASSERT_TRUE(tree->hasVisualHitbox());
    expectBox(tree->getVisualHitbox(), Ogre::Vector3(97, -1, 137), Ogre::Vector3(103, 12, 143));

    struct Fallen {
        float height;
        float length;
    };
    // The trunk's length follows the height but is held between 4 and 10: 15 is cut to 10, 2 is
    // raised to 4, and 6 passes unchanged.
    for (const Fallen& f : {Fallen{15.0f, 10.0f}, Fallen{2.0f, 4.0f}, Fallen{6.0f, 6.0f}}) {
        const TrenchLine* log = game.createFallenTree(Ogre::Vector3(0.4f, f.height, 0), Ogre::Vector3(150, 0, 150),
                                                      Ogre::Quaternion::IDENTITY, TreeConfig());
        ASSERT_NE(log, nullptr);
        ASSERT_EQ(log->getSegmentCount(), 1);
        const StaticObject* trunk = log->getSegmentObject(0);
        EXPECT_EQ(trunk->getName(), "FallenTree");
        EXPECT_EQ(trunk->getTrenchLine(), log);
        // The length runs along the local x axis, half to either side. The box also reaches 5
        // below its origin, so there is no gap under the trunk.
        expectBox(trunk->getLocalBox(), Ogre::Vector3(-0.5f * f.length, -5, -0.3f),
                  Ogre::Vector3(0.5f * f.length, 0.2f, 0.3f));
        EXPECT_TRUE(trunk->isSeeThrough());
        EXPECT_FLOAT_EQ(trunk->getTransparency(), 0.1f);
        EXPECT_EQ(game.getBlockGrid().getTrenchLines().back(), log);
    }

    // Taken just before the two failing calls, to show that a tree off the map returns null and
    // registers nothing. The map runs from 0 to 300, so x -5 and z 301 are both outside; both
    // kinds of tree log the same message.
    const size_t count = game.getRegistry().getStaticObjects().size();
    EXPECT_EQ(game.createTree(Ogre::Vector3(3, 12, 0), Ogre::Vector3(-5, 0, 10), TreeConfig()), nullptr);
    EXPECT_TRUE(capture.contains("WARNING: creating tree, position Vector3(-5, 0, 10) out of bounds"));
    EXPECT_EQ(game.createFallenTree(Ogre::Vector3(1, 6, 0), Ogre::Vector3(10, 0, 301), Ogre::Quaternion::IDENTITY,
                                    TreeConfig()),
              nullptr);
    EXPECT_TRUE(capture.contains("WARNING: creating tree, position Vector3(10, 0, 301) out of bounds"));
    EXPECT_EQ(game.getRegistry().getStaticObjects().size(), count);
}

TEST_F(GameMapObjectsTest, FallenTreeLiesAlongItsTurnedTrunk) {
    build(0.0f);
    // Tilted down onto the ground: the trunk's local +y runs along world +x.
    const Ogre::Quaternion tilt(Ogre::Degree(-90), Ogre::Vector3::UNIT_Z);
    // A height of 8 lies within the length limits, so the trunk is 8 long. It starts at x 100 and
    // its centre is half a length further along the tilted axis, at 104.
    const TrenchLine* log = game.createFallenTree(Ogre::Vector3(0.4f, 8.0f, 0), Ogre::Vector3(100, 0, 100), tilt,
                                                  TreeConfig());
    const StaticObject* trunk = log->getSegmentObject(0);
    expectClose(trunk->getPosition(), Ogre::Vector3(104, 0.25f, 100));
    expectClose(trunk->getOrientation() * Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_X);
    // The centre height of 0.25 plus the box's upper edge of 0.2.
    EXPECT_NEAR(trunk->getTopHeight(), 0.45f, 1e-5f);
}

// Start and end points are joined in pairs across the deck, and each two neighbouring pairs form a
// quad of two triangles. Vertices alternate: start 0 is vertex 0, end 0 is vertex 1, start 1 is
// vertex 2, and so on.
TEST_F(GameMapObjectsTest, PlatformsFromPairsOfPoints) {
    build(0.0f);
    // Walkable blocks lift the first end point and the last start point, so
    // the heights show which diagonal each quad was cut along.
    for (const Ogre::Vector3& at : {Ogre::Vector3(110, 0, 100), Ogre::Vector3(100, 0, 120)}) {
        StaticObject* lift = game.createGenericBox("lift", at, Ogre::Quaternion::IDENTITY, Ogre::Vector3(1, 3, 1));
        lift->setWalkable(true);
    }
    // The lifting blocks must be in the world blocks before the platforms are created, as the
    // vertices take their heights from what stands at each point.
    assignAll();
    const Path starts = {Ogre::Vector3(100, 0, 100), Ogre::Vector3(100, 0, 110), Ogre::Vector3(100, 0, 120)};
    const Path ends = {Ogre::Vector3(110, 0, 100), Ogre::Vector3(110, 0, 110), Ogre::Vector3(110, 0, 120)};
    Platform* bridge = game.createPlatform(starts, ends, true, "WoodPlatform", "bridge1", 0.0f, "", false, false,
                                           false, false, nullptr, true);
    ASSERT_EQ(game.getBlockGrid().getPlatforms().size(), 1u);
    EXPECT_EQ(game.getBlockGrid().getPlatforms()[0], bridge);
    EXPECT_TRUE(bridge->hasAiSeparation());
    float height = 0.0f;
    // Vertex 1 (3.1) and vertex 4 (3.1), the rest 0.1: triangles (0, 1, 2),
    // (2, 1, 3), (2, 3, 4), (4, 3, 5) cut both quads along a diagonal
    // through a lifted vertex; next to it the deck stands 1.6 high, where
    // the other diagonal would give 0.13.
    ASSERT_TRUE(bridge->getHeightAt(Ogre::Vector3(105, 0, 104.9f), height));
    // In triangle (0, 1, 2) the height grows with x alone, from 0.1 at x 100 to 3.1 at x 110. Half
    // way, at x 105, that is 0.1 + 3 * 0.5 = 1.6.
    EXPECT_NEAR(height, 1.6f, 1e-4f);
    ASSERT_TRUE(bridge->getHeightAt(Ogre::Vector3(104.9f, 0, 115), height));
    EXPECT_NEAR(height, 1.6f, 1e-4f);
    ASSERT_TRUE(bridge->getHeightAt(Ogre::Vector3(101, 0, 101), height));
    // One tenth of the way from vertex 0 to the lifted vertex 1, so a tenth of the rise of 3: 0.4.
    EXPECT_NEAR(height, 0.1f + 3.0f * 0.1f, 1e-4f);
    // The deck height is that of the unlifted vertices; the two raised ones do not change it.
    EXPECT_FLOAT_EQ(bridge->getDeckHeight(), 0.1f);

    // Not a bridge: each end point at its start point's height.
    Platform* deck = game.createPlatform(starts, ends, false, "", "deck1", 0.0f, "", false, false, false, false,
                                         nullptr, false);
    // Close to the lifted end point at (110, 100), where the bridge would stand about 3 high. Here
    // the end point takes the 0.1 of its start point instead, so the deck stays level.
    ASSERT_TRUE(deck->getHeightAt(Ogre::Vector3(109.9f, 0, 100.05f), height));
    EXPECT_NEAR(height, 0.1f, 1e-3f);
    // A height of its own: flat over the ground under the first start point.
    Platform* flat = game.createPlatform({Ogre::Vector3(110, 0, 100), Ogre::Vector3(110, 0, 110)},
                                         {Ogre::Vector3(120, 0, 100), Ogre::Vector3(120, 0, 110)}, false, "Terrain",
                                         "flat", 3.0f, "", false, false, false, false, nullptr, false);
    ASSERT_TRUE(flat->getHeightAt(Ogre::Vector3(118, 0, 108), height));
    // The first start point, (110, 100), lies on a lifting block 3 high; the platform's own height
    // of 3 comes on top, giving 6.
    EXPECT_FLOAT_EQ(height, 6.0f);
    // A single pair makes no triangle.
    Platform* line = game.createPlatform({Ogre::Vector3(10, 0, 10)}, {Ogre::Vector3(20, 0, 10)}, false, "", "one",
                                         0.0f, "", false, false, false, false, nullptr, false);
    EXPECT_FALSE(line->getHeightAt(Ogre::Vector3(15, 0, 10), height));

    EXPECT_THROW(game.createPlatform(starts, {ends[0]}, false, "", "broken", 0.0f, "", false, false, false, false,
                                     nullptr, false),
                 TextException);
    EXPECT_TRUE(capture.contains("WARNING, creating platform, start size 3 != end size 1, tracking=broken"));
    // The bridge, the deck, the flat one and the single pair, which counts although it has no
    // surface. The mismatched call threw without adding a platform.
    EXPECT_EQ(game.getBlockGrid().getPlatforms().size(), 4u);
}

// The ground is at 2 while the crates are given y 0, so a height of 2 in the results can only come
// from the terrain.
TEST_F(GameMapObjectsTest, CratesStandOnTheGround) {
    build(2.0f);
    const StaticObject* plain =
        game.createCrate(Ogre::Vector3(50, 0, 50), Ogre::Quaternion::IDENTITY, "crate1");
    EXPECT_EQ(plain->getName(), "GenericBox");
    expectClose(plain->getPosition(), Ogre::Vector3(50, 2, 50));
    expectBox(plain->getLocalBox(), Ogre::Vector3(-0.6f, -0.6f, -0.6f), Ogre::Vector3(0.6f, 0.6f, 0.6f));
    // Ground 2 plus the crate's full edge of 1.2.
    EXPECT_NEAR(plain->getTopHeight(), 3.2f, 1e-5f);
    EXPECT_TRUE(plain->isDestructible());
    EXPECT_EQ(plain->getSpecification(), &defaultSpec);
    EXPECT_NE(plain->getVisualObject(), nullptr);
    EXPECT_EQ(visuals.staticObjectVisuals, std::vector<std::string>{"crate.mesh"});

    // Crates look up their specification by this key. The first crate, made before it was listed,
    // fell back to the one with id 0; the next one takes this. The id equals its position in the
    // list, as with the default.
    StaticObjectSpec crateSpec;
    crateSpec.id = 1;
    crateSpec.key = "crate.static_object";
    GameTestAccess::staticObjectSpecs(game).push_back(&crateSpec);
    EXPECT_EQ(game.createCrate(Ogre::Vector3(60, 0, 50), Ogre::Quaternion::IDENTITY, "crate2")->getSpecification(),
              &crateSpec);

    const StaticObject* box = game.createGenericBox("box.mesh", Ogre::Vector3(70, 0, 50), Ogre::Quaternion::IDENTITY,
                                                    Ogre::Vector3(2, 1, 2));
    EXPECT_FALSE(box->isDestructible());
    EXPECT_NE(box->getVisualObject(), nullptr);

    // Unlike a tree, a crate off the map is an error: the call logs the position and the tracking
    // name and then throws, where createTree returns null.
    EXPECT_THROW(game.createCrate(Ogre::Vector3(-1, 0, 50), Ogre::Quaternion::IDENTITY, "crate3"), TextException);
    EXPECT_TRUE(capture.contains(
        "CHECK, crate, error while creating objects, position = Vector3(-1, 0, 50) tracking = crate3"));
}

// A template's collision type and size decide the object's shape. The first part runs through the
// types and unusable sizes, the second adds an offset, a rotation and a visual hit box.
TEST_F(GameMapObjectsTest, MeshObjectsTakeTheirTemplatesShape) {
    build(0.0f);
    struct Case {
        int32_t type;
        Ogre::Vector3 size;
        int32_t shape;
        Ogre::AxisAlignedBox localBox;
        float radius;
        float height;
        bool intact;
    };
    // Type 1 is a box standing on its base with halved x and z, so (2, 3, 4) spans 1 and 2 to
    // either side and 3 up. Type 0 is a cylinder. Type 2 ignores the size and is not intact. One
    // negative component discards the whole size: the shape falls back to 1 on either side with
    // height 0, even if the other components are usable.
    const Case cases[] = {
        {1, {2, 3, 4}, StaticObject::SHAPE_BOX, {-1, 0, -2, 1, 3, 2}, 1.0f, 3.0f, true},
        {0, {2, 3, 4}, StaticObject::SHAPE_CYLINDER, {-2, 0, -2, 2, 3, 2}, 2.0f, 3.0f, true},
        {2, {2, 3, 4}, StaticObject::SHAPE_BOX, {-1, 0, -1, 1, 1, 1}, 1.0f, 1.0f, false},
        {1, {-1, 3, 4}, StaticObject::SHAPE_BOX, {-1, 0, -1, 1, 0, 1}, 1.0f, 0.0f, true},
        {0, {2, -1, 4}, StaticObject::SHAPE_CYLINDER, {-1, 0, -1, 1, 0, 1}, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        MeshTemplate mesh;
        mesh.name = "crate_stack";
        mesh.collisionModelType = c.type;
        mesh.collisionModelSize = c.size;
        mesh.staticObjectSpec = &defaultSpec;
        const StaticObject* object =
            game.createMeshStaticObject(mesh, Ogre::Vector3(40, 0, 40), Ogre::Quaternion::IDENTITY, {});
        EXPECT_EQ(object->getName(), "crate_stack");
        EXPECT_EQ(object->getShapeType(), c.shape) << c.type;
        expectBox(object->getLocalBox(), c.localBox.getMinimum(), c.localBox.getMaximum());
        // The radius column matters for cylinders alone; in the box rows it is a filler and is not
        // compared.
        if (c.shape == StaticObject::SHAPE_CYLINDER) {
            EXPECT_FLOAT_EQ(object->getRadius(), c.radius);
        }
        EXPECT_FLOAT_EQ(object->getTopHeight(), c.height) << c.type;
        EXPECT_EQ(object->isIntact(), c.intact);
        EXPECT_FALSE(object->isDestructible());
        EXPECT_EQ(object->getVisualObject(), nullptr);
        EXPECT_EQ(object->getSpecification(), &defaultSpec);
    }
    // These templates set name but not meshName, and none of them placed a visual; the template
    // below has a meshName, which is the string recorded.
    EXPECT_TRUE(visuals.staticObjectVisuals.empty());

    // The offset turns with the object; the visual hit box sits on the
    // offset position.
    MeshTemplate turned;
    turned.meshName = "barrel.mesh";
    turned.collisionModelType = 1;
    turned.collisionModelSize = Ogre::Vector3(2, 2, 2);
    turned.collisionModelOffset = Ogre::Vector3(1, 0, 0);
    turned.hasVisualHitbox = true;
    turned.visualHitboxSize = Ogre::Vector3(2, 4, 2);
    StaticObjectSpec breakable;
    breakable.destroy_on_stab = true;
    turned.staticObjectSpec = &breakable;
    // A quarter turn about +y takes +x to -z, so the offset (1, 0, 0) becomes (0, 0, -1) and the
    // object moves from z 40 to 39.
    const Ogre::Quaternion quarter(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    const StaticObject* object = game.createMeshStaticObject(turned, Ogre::Vector3(40, 0, 40), quarter, {});
    expectClose(object->getPosition(), Ogre::Vector3(40, 0, 39));
    ASSERT_TRUE(object->hasVisualHitbox());
    // Centred on the moved position (40, 39) with half the size of 2 to each side, and rising the
    // full 4 from the ground.
    expectBox(object->getVisualHitbox(), Ogre::Vector3(39, 0, 38), Ogre::Vector3(41, 4, 40));
    EXPECT_TRUE(object->isDestructible());
    EXPECT_NE(object->getVisualObject(), nullptr);
    EXPECT_EQ(visuals.staticObjectVisuals, std::vector<std::string>{"barrel.mesh"});
}

// Places objects on, near and away from the borders between blocks, assigns them all at once, then
// checks which blocks list them. Boxes are enlarged a little before the comparison, so an object
// close to a border also enters the neighbouring block.
TEST_F(GameMapObjectsTest, BlocksGetWhatTheirGrownBoxesTouch) {
    build(0.0f);
    const Ogre::Quaternion q = Ogre::Quaternion::IDENTITY;
    const Ogre::Vector3 unit(1, 1, 1);
    // Centred exactly on the border between columns 0 and 1, so both must list it. The next two
    // stand at x 9.2, near enough to reach column 1, and at x 7, too far from it.
    StaticObject* across = game.createGenericBox("b", Ogre::Vector3(10, 0, 55), q, unit);
    StaticObject* grown = game.createGenericBox("b", Ogre::Vector3(9.2f, 0, 65), q, unit);
    StaticObject* inside = game.createGenericBox("b", Ogre::Vector3(7, 0, 75), q, unit);
    StaticObject* tall = game.createGenericBox("b", Ogre::Vector3(5, 0, 75), q, Ogre::Vector3(1, 5, 1));
    // A span of 35 around x 150 runs from 132.5 to 167.5, which is columns 13 to 16; 12 and 17 are
    // checked as the neighbours that must stay empty.
    StaticObject* wide = game.createBoundary(Ogre::Vector3(35, 0, 1), Ogre::Vector3(150, 0, 155), q);
    // The boxes of this object and the next cross the map's border at opposite corners. The range
    // of blocks must be cut to the grid, leaving block (0, 0) and block (29, 29).
    StaticObject* edge = game.createGenericBox("b", Ogre::Vector3(0.2f, 0, 0.2f), q, unit);
    StaticObject* far = game.createGenericBox("b", Ogre::Vector3(299.9f, 0, 299.9f), q, unit);
    StaticObject* blank = game.createSign(Ogre::Vector3(200, 0, 200), q, "signs.png", "stand",
                                          Ogre::Vector4(0, 0, 256, 0));
    Platform* deck = game.createPlatform({Ogre::Vector3(22, 0, 22), Ogre::Vector3(22, 0, 38)},
                                         {Ogre::Vector3(38, 0, 22), Ogre::Vector3(38, 0, 38)}, false, "", "deck", 1.0f,
                                         "", false, false, false, false, nullptr, false);
    WallConfig config;
    TrenchLine* line = wall({Ogre::Vector3(52, 0, 155), Ogre::Vector3(58, 0, 155)}, 2.0f, 0.5f, config).at(0);
    // Comes after the last creation, since an object registered later would be missing from the
    // blocks.
    assignAll();

    EXPECT_TRUE(inBlock(across, 0, 5) && inBlock(across, 1, 5));
    EXPECT_FALSE(inBlock(across, 2, 5) || inBlock(across, 0, 4) || inBlock(across, 0, 6));
    EXPECT_TRUE(inBlock(grown, 0, 6) && inBlock(grown, 1, 6));
    EXPECT_TRUE(inBlock(inside, 0, 7));
    EXPECT_FALSE(inBlock(inside, 1, 7));
    for (int32_t column = 12; column <= 17; ++column)
        EXPECT_EQ(inBlock(wide, column, 15), column >= 13 && column <= 16) << column;
    EXPECT_TRUE(inBlock(edge, 0, 0));
    EXPECT_TRUE(inBlock(far, 29, 29));
    // Highest first.
    const std::vector<StaticObject*>& sorted = game.getBlockGrid().getBlock(0, 7)->getStaticObjects();
    ASSERT_EQ(sorted.size(), 2u);
    // The tall box was registered after the other one, so finding it first shows that the list is
    // sorted by height and not left in creation order.
    EXPECT_EQ(sorted[0], tall);
    EXPECT_EQ(sorted[1], inside);
    // A sign whose texture has no height has no finite box and enters no
    // block.
    EXPECT_TRUE(capture.contains("CHECK: static object outside the world blocks, id=" +
                                 std::to_string(blank->getId()) + ", name=unnamed"));
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        const std::vector<StaticObject*>& list = block->getStaticObjects();
        // Fatal, so that a failure is reported once and not for every remaining block of the grid.
        ASSERT_EQ(std::count(list.begin(), list.end(), blank), 0);
    }

    for (int32_t column = 1; column <= 4; ++column) {
        for (int32_t row = 1; row <= 4; ++row) {
            const std::vector<Platform*>& list = game.getBlockGrid().getBlock(column, row)->getPlatforms();
            // The deck spans 22 to 38 both ways, which lies within columns and rows 2 and 3. The
            // loops also visit the ring of blocks around those four, where it must not appear.
            const bool expected = column >= 2 && column <= 3 && row >= 2 && row <= 3;
            EXPECT_EQ(std::count(list.begin(), list.end(), deck), expected ? 1 : 0) << column << "," << row;
        }
    }
    // The wall runs from x 52 to 58, inside column 5, and even its enlarged box stays clear of
    // columns 4 and 6.
    EXPECT_EQ(game.getBlockGrid().getBlock(5, 15)->getTrenchLines(), std::vector<TrenchLine*>{line});
    EXPECT_TRUE(game.getBlockGrid().getBlock(4, 15)->getTrenchLines().empty());
    EXPECT_TRUE(game.getBlockGrid().getBlock(6, 15)->getTrenchLines().empty());
    // Side heights are known: the wall of height 2 on flat ground can be
    // climbed.
    EXPECT_TRUE(line->isCrossableFromSide(true));
    EXPECT_TRUE(line->isCrossableFromSide(false));
}

TEST_F(GameMapObjectsTest, LaddersLeanOnTheNearestWallFace) {
    build(0.0f);
    WallConfig config;
    config.depth = 0.5f;
    TrenchLine* near = wall({Ogre::Vector3(100, 0, 100), Ogre::Vector3(110, 0, 100)}, 4.0f, 0.5f, config).at(0);
    TrenchLine* far = wall({Ogre::Vector3(100, 0, 108), Ogre::Vector3(110, 0, 108)}, 4.0f, 0.5f, config).at(0);
    // The walls have to be in their blocks before the first ladder is attached, so that the search
    // around the given point can find them.
    assignAll();
    StaticObject* nearWall = near->getSegmentObject(0);
    StaticObject* farWall = far->getSegmentObject(0);

    // 3 from the near wall's +z face.
    game.attachLadder(Ogre::Vector3(105, 0, 103.25f), true, "ladder1");
    ASSERT_EQ(nearWall->getLadders().size(), 1u);
    // The near wall is 0.5 deep, so its +z face is at 100.25; the foot stands 0.1 in front of it.
    // Side true is the +z side and side false the -z side.
    expectClose(nearWall->getLadders()[0].foot, Ogre::Vector3(105, 0, 100.35f));
    expectClose(nearWall->getLadders()[0].normal, Ogre::Vector3::UNIT_Z);
    EXPECT_EQ(nearWall->countLaddersOnSide(true), 1);
    ASSERT_EQ(visuals.ladders.size(), 1u);
    EXPECT_NEAR(visuals.ladders[0].height, 4.6f, 1e-5f);

    // Nearer to the far wall's -z face than to the near wall.
    game.attachLadder(Ogre::Vector3(105, 0, 104.5f), false, "ladder2");
    ASSERT_EQ(farWall->getLadders().size(), 1u);
    // The given point is 4.25 from the near wall's face at 100.25 and 3.25 from the far wall's at
    // 107.75, so the far wall wins. The foot is again 0.1 out, on the -z side this time.
    expectClose(farWall->getLadders()[0].foot, Ogre::Vector3(105, 0, 107.65f));
    EXPECT_EQ(farWall->countLaddersOnSide(false), 1);
    EXPECT_EQ(nearWall->getLadders().size(), 1u);
    // The second ladder was attached with its flag false: the wall knows of it, but no ladder
    // visual was added.
    EXPECT_EQ(visuals.ladders.size(), 1u);

    // Beyond the grown boxes of both: nothing.
    game.attachLadder(Ogre::Vector3(105, 0, 94), true, "ladder3");
    // The two points lie 5.75 and 6.05 from the nearest faces, beyond the reach that still held at
    // 3.25. The call changes nothing and does not throw.
    game.attachLadder(Ogre::Vector3(105, 0, 114.3f), true, "ladder4");
    EXPECT_EQ(nearWall->getLadders().size(), 1u);
    EXPECT_EQ(farWall->getLadders().size(), 1u);
}

// Maps give ladders no height: one beside a wall on raised ground still finds
// the wall, and its foot stands on that ground.
TEST_F(GameMapObjectsTest, LaddersOnRaisedGroundFindTheirWall) {
    // Ground at 5 puts the wall well above the ladder's given y of 0, so a search that compared
    // heights would miss it.
    build(5.0f);
    WallConfig config;
    config.depth = 0.6f;
    TrenchLine* line = wall({Ogre::Vector3(100, 0, 100), Ogre::Vector3(110, 0, 100)}, 4.0f, 0.5f, config).at(0);
    assignAll();
    game.attachLadder(Ogre::Vector3(105, 0, 98.5f), true, "ladder1");
    StaticObject* piece = line->getSegmentObject(0);
    ASSERT_EQ(piece->getLadders().size(), 1u);
    // A depth of 0.6 puts the -z face at 99.7, and the foot 0.1 further out at 99.6. Its y is the
    // ground's 5, not the 0 that was passed in.
    expectClose(piece->getLadders()[0].foot, Ogre::Vector3(105, 5, 99.6f));
    expectClose(piece->getLadders()[0].normal, Ogre::Vector3::NEGATIVE_UNIT_Z);
    ASSERT_EQ(visuals.ladders.size(), 1u);
    // The same 4.6 as on ground 0 for a wall of the same height: the ladder's length is measured
    // from its foot, not from height 0.
    EXPECT_NEAR(visuals.ladders[0].height, 4.6f, 1e-4f);
}

}  // namespace
