/*
 * Builds a small world around a real game, runs the water and ground passes over it, and checks
 * the resulting nodes, links, block flags and log lines. The fixture owns both road networks and
 * lends them to the game, so a test reads the results from its own members. Build comes first.
 * Walls and boxes are then created and handed to the block grid before a pass or a direct query
 * can take them into account. Areas have to be added before the ground pass, which does nothing
 * without them. Direct queries on the block grid cover single steps, and whole passes cover the
 * finished networks.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "config/StaticObjectSpec.h"
#include "maploader/MapTemplates.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingVisualManager.h"
#include "tests/support/VectorExpect.h"
#include "world/BlockGrid.h"
#include "world/NavGrid.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/WorldBlock.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::RecordingVisualManager;

namespace {

const Ogre::Vector3 AREA_CENTRE(500.0f, 0.0f, 500.0f);
const Ogre::Vector3 AREA_SIZE(30.0f, 10.0f, 30.0f);
// A side of 30 at step 3 gives ten grid points per axis, from 485 to 512. That makes the 100 nodes
// of the flooded test, and every hard-coded node position below depends on these three constants.
const float AREA_STEP = 3.0f;

// This text is only ever checked for absence, so if the logged wording changes, this constant has
// to follow. Otherwise those checks pass without testing anything.
const char* const SKIP_WARNING = "WARNING, connection in road network already exists, skipping";
const char* const TRICKY_WARNING =
    "WARNING, tricky case in ground network resolving with several differently climbable walls, neglected";

using TestSupport::distanceXZ;

// A game on flat ground 1024 wide with lent water and ground networks, a
// recording visual manager and one static-object specification.
class GameNavigationTest : public ::testing::Test {
protected:
    // A null application means no self test. The flag is declared before the game and so is set
    // first.
    explicit GameNavigationTest(Application* application = nullptr)
        : selfTest(application && application->hasArgument("test_navigation")), game(application) {}
    // Has to run before anything else touches the game, since it lends the networks, the visual
    // manager and the one specification. The height decides the scenario: 5.0 gives dry ground and
    // 0.0 gives ground under water.
    void build(float height, float worldSize = 1024.0f) {
        defaultSpec.id = 0;
        GameTestAccess::staticObjectSpecs(game).push_back(&defaultSpec);
        GameTestAccess::visualManager(game) = &visuals;
        GameTestAccess::waterNetwork(game) = &water;
        GameTestAccess::groundNetwork(game) = &ground;
        GameTestAccess::buildFlatGrid(game, worldSize, height);
    }
    // Everything lent is a member of the fixture, so the game gives it up here, before its
    // destructor runs, and is left with no pointer to an object it does not own.
    void TearDown() override {
        GameTestAccess::visualManager(game) = nullptr;
        GameTestAccess::waterNetwork(game) = nullptr;
        GameTestAccess::groundNetwork(game) = nullptr;
        GameTestAccess::staticObjectSpecs(game).clear();
    }
    // Ground heights are asked at the area's own height: a walkable object
    // counts only where that height lies within it.
    void addArea(const Ogre::Quaternion& orientation = Ogre::Quaternion::IDENTITY, float height = 0.0f) {
        game.addNetworkResolver(NetworkResolver(AREA_CENTRE + Ogre::Vector3(0.0f, height, 0.0f), orientation,
                                                AREA_SIZE, AREA_STEP));
    }
    // Call this after the last wall or box is created and before the grid is queried. It takes the
    // registry, trench lines and platforms as they are at that moment, so objects created later
    // are not in the blocks.
    void assignAll() {
        game.assignStaticsToBlocks(game.getRegistry().getStaticObjects(), game.getBlockGrid().getTrenchLines(),
                                   game.getBlockGrid().getPlatforms());
    }
    // Both passes, as the end of the map load runs them.
    void generate() {
        // The water pass goes first, and the expected log lists fix that order.
        game.getBlockGrid().generateWaterNavMap(selfTest);
        game.getBlockGrid().generateGroundNavMap(game.getRegistry().getStaticObjects(), selfTest);
    }
    // A wall piece along x at the given z, standing on the ground.
    StaticObject* wall(float x0, float x1, float z, float height, bool climbable) {
        // The end points carry y 0 whatever the ground height. The piece is set on the ground, so
        // with ground at 5.0 a height of 3.0 puts the top at 8.0.
        WallConfig config;
        config.depth = 0.5f;
        config.climbable = climbable;
        // The new piece is found by position: the registry's size before the call is the index of
        // the first object the call adds.
        const size_t first = game.getRegistry().getStaticObjects().size();
        game.createWallLine({{Ogre::Vector3(x0, 0, z), Ogre::Vector3(x1, 0, z)}}, height, 0.5f, false, config,
                            nullptr, false, false, "wall");
        return game.getRegistry().getStaticObjects()[first];
    }
    // The box stands on the ground even though its centre is given at y 0: 2.0 high on ground at
    // 5.0, it reaches up to 7.0.
    StaticObject* box(const Ogre::Vector3& centre, const Ogre::Vector3& size, bool walkable) {
        StaticObject* object = game.createGenericBox("box.mesh", centre, Ogre::Quaternion::IDENTITY, size);
        object->setWalkable(walkable);
        return object;
    }
    // The log lines of the generation, in order.
    std::vector<std::string> generationLines() const {
        // Other lines, such as warnings, drop out here, so tests look for those in the capture
        // directly.
        static const char* const PREFIXES[] = {"generate ", "ladders", "  nodes: ", "  connections: ",
                                               "doing network test", "test ok"};
        std::vector<std::string> out;
        for (const std::string& line : capture.lines()) {
            for (const char* prefix : PREFIXES) {
                // Searching backwards from position 0 can match only at the start of the line,
                // which makes this a prefix test. The break keeps a line from being added twice.
                if (line.rfind(prefix, 0) == 0) {
                    out.push_back(line);
                    break;
                }
            }
        }
        return out;
    }
    // The node at the x-z position, or -1.
    static int32_t nodeAt(const RoadNetwork& network, float x, float z) {
        // Height is ignored, so a node on a roof is found by its ground position. The tolerance is
        // far below the grid step of 3, so neighbouring points cannot be confused.
        for (const auto& node : network.getNodes()) {
            if (distanceXZ(node.second.position, Ogre::Vector3(x, 0, z)) < 1e-3f)
                return node.first;
        }
        return -1;
    }
    // Thinning the grid removes nodes, and a link or list left behind for a removed node would
    // show up here.
    static void expectTargetsExist(const RoadNetwork& network) {
        for (const auto& entry : network.getGraph()) {
            EXPECT_EQ(network.getNodes().count(entry.first), 1u) << entry.first;
            for (const RoadNetworkConnection& connection : entry.second)
                EXPECT_EQ(network.getNodes().count(connection.target), 1u) << entry.first << "->" << connection.target;
        }
    }
    // Looks in one direction only, which lets a test tell a one-way link from a two-way one. The
    // pointer refers into the network's own list and holds only while that list is unchanged.
    static const RoadNetworkConnection* findConnection(const RoadNetwork& network, int32_t from, int32_t to) {
        auto list = network.getGraph().find(from);
        if (list == network.getGraph().end())
            return nullptr;
        for (const RoadNetworkConnection& connection : list->second) {
            if (connection.target == to)
                return &connection;
        }
        return nullptr;
    }

    // Asked for on the command line, as the map load asks for it.
    const bool selfTest;
    LogCapture capture;
    StaticObjectSpec defaultSpec;
    RecordingVisualManager visuals;
    RoadNetwork water;
    RoadNetwork ground;
    // Declared last and so destroyed first, while the capture, the specification, the visual
    // manager and both networks still exist.
    Game game;
};

// Made before the game that refers to it.
struct NavigationTestArguments {
    NavigationTestArguments() { application.arguments() = {"zkt_server", "test_navigation"}; }
    Application application;
};

// The order of the bases matters: the arguments must be filled in before the fixture's constructor
// asks the application for the self test flag.
class GameNavigationSelfTest : public NavigationTestArguments, public GameNavigationTest {
protected:
    GameNavigationSelfTest() : GameNavigationTest(&application) {}
};

TEST_F(GameNavigationSelfTest, DryGroundIsCoarsenedAndBothNetworksTested) {
    build(5.0f);
    addArea();
    assignAll();
    generate();
    // The count of 67 fits 100 grid points less 33: nine centres at the odd indices 3, 5 and 7 on
    // each axis, plus their 24 side middles, which neighbouring centres share. The empty water
    // network is tested as well and passes.
    const std::vector<std::string> expected = {
        "generate water nav map", "generate water nav map done", "  nodes: 0", "  connections: 0",
        "doing network test", "test ok", "generate ground nav map", "ladders", "generate ground nav map done",
        "  nodes: 67", "  connections: 67", "doing network test", "test ok"};
    EXPECT_EQ(generationLines(), expected);
    EXPECT_FALSE(capture.contains(SKIP_WARNING));
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        EXPECT_FALSE(block->isNearWater());
        EXPECT_FALSE(block->hasWater());
    }

    // Grid points lie at 485 + 3 × index. The first pass removed the odd
    // centre (3, 3) and its side middles; the corners stay, linked
    // directly; (1, 1) is too near the edge to qualify.
    EXPECT_EQ(nodeAt(ground, 494, 494), -1);
    EXPECT_EQ(nodeAt(ground, 491, 494), -1);
    EXPECT_EQ(nodeAt(ground, 494, 491), -1);
    EXPECT_NE(nodeAt(ground, 488, 488), -1);
    const int32_t upLeft = nodeAt(ground, 491, 491);
    const int32_t downRight = nodeAt(ground, 497, 497);
    ASSERT_NE(upLeft, -1);
    ASSERT_NE(downRight, -1);
    const RoadNetworkConnection* corner = findConnection(ground, upLeft, downRight);
    ASSERT_NE(corner, nullptr);
    // The corners lie two steps apart on both axes, 6 by 6, so the link is the square root of 36 +
    // 36, about 8.49 long.
    EXPECT_NEAR(corner->length, std::sqrt(72.0f), 1e-4f);
    EXPECT_FLOAT_EQ(corner->extraCost, 0.0f);
    for (const auto& node : ground.getNodes()) {
        EXPECT_FALSE(node.second.inWater);
        EXPECT_FLOAT_EQ(node.second.position.y, 5.0f);
    }
    expectTargetsExist(ground);
}

// The plain fixture has no application, so the self test lines are missing from the expected log
// here.
TEST_F(GameNavigationTest, FloodedGroundWadesAndWaterCoversTheWorld) {
    build(0.0f);
    // Without resolvers the ground network stays empty and quiet.
    game.getBlockGrid().generateGroundNavMap(game.getRegistry().getStaticObjects(), selfTest);
    EXPECT_TRUE(ground.isEmpty());
    EXPECT_TRUE(generationLines().empty());

    addArea();
    assignAll();
    generate();
    // Water nodes stand every 28 units, and 36 of them fit along 1024, which gives 36 × 36 = 1296.
    // The ground keeps all 100 points, so flooded ground is not thinned. The connections figure
    // equals the node count although an inner water node has eight links, so it does not count
    // single links.
    const std::vector<std::string> expected = {
        "generate water nav map", "generate water nav map done", "  nodes: 1296", "  connections: 1296",
        "generate ground nav map", "ladders", "generate ground nav map done", "  nodes: 100", "  connections: 100"};
    EXPECT_EQ(generationLines(), expected);
    for (const auto& node : ground.getNodes())
        EXPECT_TRUE(node.second.inWater);
    // Wading adds 2.0 to every link on top of its length, while the same links on dry ground add
    // nothing.
    for (const auto& entry : ground.getGraph()) {
        for (const RoadNetworkConnection& connection : entry.second)
            EXPECT_FLOAT_EQ(connection.extraCost, 2.0f);
    }
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        EXPECT_TRUE(block->isNearWater());
        EXPECT_TRUE(block->hasWater());
    }
    // A water node links to its four grid neighbours and its four diagonal
    // ones.
    const int32_t inner = nodeAt(water, 280, 280);
    ASSERT_NE(inner, -1);
    ASSERT_EQ(water.getGraph().count(inner), 1u);
    EXPECT_EQ(water.getGraph().at(inner).size(), 8u);
    const RoadNetworkConnection* diagonal = findConnection(water, inner, nodeAt(water, 252, 252));
    ASSERT_NE(diagonal, nullptr);
    EXPECT_FLOAT_EQ(diagonal->length, 39.59798f);
}

TEST_F(GameNavigationTest, WorldSmallerThanTheWaterGridStillFlagsItsBlocks) {
    // Blocks 2/3 wide: the fine pass samples every 10 units.
    build(0.0f, 20.0f);
    game.getBlockGrid().generateWaterNavMap(selfTest);
    // The world is 20 wide and the water grid steps by 28, so no node results. The block flags
    // therefore cannot come from the nodes.
    EXPECT_TRUE(water.isEmpty());
    int32_t flagged = 0;
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        EXPECT_EQ(block->isNearWater(), block->hasWater());
        flagged += block->hasWater() ? 1 : 0;
    }
    // Samples at 0 and 10 on each axis make four points, each in a block of its own. The block at
    // (5, 5) lies between them and stays unflagged.
    EXPECT_EQ(flagged, 4);
    EXPECT_TRUE(game.getBlockGrid().getBlockAt(Ogre::Vector3(10.0f, 0.0f, 10.0f))->hasWater());
    EXPECT_FALSE(game.getBlockGrid().getBlockAt(Ogre::Vector3(5.0f, 0.0f, 5.0f))->hasWater());
}

TEST_F(GameNavigationTest, WaterPathNeedsDeepWaterAtItsInnerPoints) {
    build(0.0f);
    struct Case {
        float at;  // where along the step a raised patch of ground lies
        bool clear;
    };
    // For a step of 28 the patches are centred 7, 14 and 21 units along, and each one blocks the
    // path. A patch at 1.0 sits on the end point and does not count. The -1.0 row places no patch
    // at all.
    const Case cases[] = {{0.25f, false}, {0.5f, false}, {0.75f, false}, {1.0f, true}, {-1.0f, true}};
    const Ogre::Vector3 step(28.0f, 0.0f, 0.0f);
    float z = 100.0f;
    std::vector<Ogre::Vector3> starts;
    for (const Case& c : cases) {
        const Ogre::Vector3 start(100.0f, 0.0f, z);
        if (c.at >= 0.0f)
            box(start + c.at * step, Ogre::Vector3(2.0f, 1.5f, 2.0f), true);
        starts.push_back(start);
        // Rows 40 apart keep a patch, only 2 wide, from reaching the path of another case.
        z += 40.0f;
    }
    assignAll();
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(game.getBlockGrid().isWaterPathClear(starts[i], step), cases[i].clear) << cases[i].at;
    // The second argument is an offset from the first, so this asks about the patch centre at 7
    // units. The zero offset below asks about the start itself.
    EXPECT_FALSE(game.getBlockGrid().isDeepWaterAt(starts[0], 0.25f * step));
    EXPECT_TRUE(game.getBlockGrid().isDeepWaterAt(starts[0], Ogre::Vector3::ZERO));
}

TEST_F(GameNavigationTest, StepAcrossWallsAndBoxes) {
    build(5.0f);
    enum Obstacle { NONE, WALL, CONTOUR, PLAIN_BOX, WALKABLE_BOX };
    struct Case {
        const char* name;
        Obstacle obstacle;
        float height;  // above the ground at 5.0
        bool climbable;
        float originY;
        bool passable;
        float extraCost;
        int32_t direction;
    };
    // A side can climb a wall whose top is 3.0 above it, but not one 3.6 above. With the
    // destination on the ground at 5.0, a top at 8.0 is 4.0 above an origin at 4.0, so only the
    // destination can climb and the link leads to the origin. A top at 8.6 is 2.6 above an origin
    // at 6.0 and 3.6 above the destination, which turns the direction round. In the blocked rows
    // the last two values are not checked.
    const Case cases[] = {
        {"open ground", NONE, 0.0f, true, 5.0f, true, 0.0f, NAV_BOTH_WAYS},
        {"climbable both ways", WALL, 3.0f, true, 5.0f, true, 5.0f, NAV_BOTH_WAYS},
        {"climbable from the destination", WALL, 3.0f, true, 4.0f, true, 5.0f, NAV_TO_GIVEN},
        {"climbable from the origin", WALL, 3.6f, true, 6.0f, true, 5.0f, NAV_FROM_GIVEN},
        {"too high on both sides", WALL, 4.0f, true, 5.0f, false, 0.0f, NAV_BOTH_WAYS},
        {"not climbable", WALL, 1.0f, false, 5.0f, false, 0.0f, NAV_BOTH_WAYS},
        {"contour", CONTOUR, 1.0f, true, 5.0f, false, 0.0f, NAV_BOTH_WAYS},
        {"box of no line", PLAIN_BOX, 1.0f, true, 5.0f, false, 0.0f, NAV_BOTH_WAYS},
        {"walkable box", WALKABLE_BOX, 1.0f, true, 5.0f, true, 0.0f, NAV_BOTH_WAYS},
    };
    // Each case far enough from the others that no block is shared.
    float x = 60.0f;
    std::vector<float> places;
    for (const Case& c : cases) {
        if (c.obstacle == WALL || c.obstacle == CONTOUR) {
            StaticObject* piece = wall(x - 5.0f, x + 5.0f, 300.0f, c.height, c.climbable);
            EXPECT_FLOAT_EQ(piece->getTopHeight(), 5.0f + c.height) << c.name;
            // Set after creation but before the blocks are assigned. The contour row is low and
            // climbable and still blocks, so being a contour outweighs being climbable.
            piece->getTrenchLine()->setContour(c.obstacle == CONTOUR);
        } else if (c.obstacle != NONE) {
            box(Ogre::Vector3(x, 0.0f, 300.0f), Ogre::Vector3(10.0f, c.height, 0.5f), c.obstacle == WALKABLE_BOX);
        }
        places.push_back(x);
        // Nine cases from 60 in steps of 110 end at 940, inside the world of 1024. A further row
        // would start at 1050, outside it.
        x += 110.0f;
    }
    assignAll();
    const BlockGrid& grid = game.getBlockGrid();
    for (size_t i = 0; i < places.size(); ++i) {
        const Case& c = cases[i];
        // No row expects an extra cost of -1, so a passable step that leaves the value unwritten
        // fails the comparison.
        float extraCost = -1.0f;
        int32_t direction = -1;
        const bool passable = grid.testGroundConnection(Ogre::Vector3(places[i], c.originY, 298.0f),
                                                        Ogre::Vector3(0.0f, 0.0f, 4.0f), extraCost, direction);
        EXPECT_EQ(passable, c.passable) << c.name;
        if (passable) {
            EXPECT_FLOAT_EQ(extraCost, c.extraCost) << c.name;
            EXPECT_EQ(direction, c.direction) << c.name;
        }
        // Passing 0.2 beside the wall's end still crosses it; 0.4 does not.
        if (c.obstacle == WALL && !c.climbable) {
            EXPECT_FALSE(grid.testGroundConnection(Ogre::Vector3(places[i] + 5.2f, 5.0f, 298.0f),
                                                   Ogre::Vector3(0.0f, 0.0f, 4.0f), extraCost, direction));
            EXPECT_TRUE(grid.testGroundConnection(Ogre::Vector3(places[i] + 5.4f, 5.0f, 298.0f),
                                                  Ogre::Vector3(0.0f, 0.0f, 4.0f), extraCost, direction));
        }
    }
    // Each case crosses at most one obstacle, and the warning belongs to several walls that
    // disagree.
    EXPECT_FALSE(capture.contains(TRICKY_WARNING));
}

TEST_F(GameNavigationTest, WallsClimbableFromDifferentSidesBlockWithAWarning) {
    build(5.0f);
    // Seen from an origin at 4.0: the first wall (top 8.0) can be climbed
    // only from the destination, the second (top 7.0) from both sides.
    wall(495.0f, 505.0f, 300.0f, 3.0f, true);
    wall(495.0f, 505.0f, 300.5f, 2.0f, true);
    assignAll();
    float extraCost = 0.0f;
    int32_t direction = 0;
    // From the origin the tops are 4.0 and 3.0 above, from the far ground at 5.0 they are 3.0 and
    // 2.0. Each wall alone would let the step through in at least one direction, but the pair is
    // refused outright.
    EXPECT_FALSE(game.getBlockGrid().testGroundConnection(Ogre::Vector3(500.0f, 4.0f, 298.0f),
                                                          Ogre::Vector3(0.0f, 0.0f, 4.0f), extraCost, direction));
    EXPECT_TRUE(capture.contains(TRICKY_WARNING));
}

TEST_F(GameNavigationTest, ObjectsDecideWhereGridNodesStand) {
    build(5.0f);
    // A solid box over the grid point (503, 503) and a walkable roof 2.0
    // high over (491, 503); the corner points of the second pass stay.
    box(Ogre::Vector3(503.0f, 0.0f, 503.0f), Ogre::Vector3(2.0f, 2.0f, 2.0f), false);
    box(Ogre::Vector3(491.0f, 0.0f, 503.0f), Ogre::Vector3(2.0f, 2.0f, 2.0f), true);
    // At 6.0 the area lies inside the walkable box, which spans 5.0 to 7.0, so its roof is found.
    // At the ground's own height the test would not reliably exercise the roof.
    addArea(Ogre::Quaternion::IDENTITY, 6.0f);
    assignAll();
    generate();
    EXPECT_FALSE(game.getBlockGrid().isPointOutsideObjects(Ogre::Vector3(503.0f, 5.0f, 503.0f)));
    EXPECT_EQ(nodeAt(ground, 503, 503), -1);
    const int32_t roof = nodeAt(ground, 491, 503);
    ASSERT_NE(roof, -1);
    EXPECT_FLOAT_EQ(ground.getNode(roof).position.y, 7.0f);
    expectTargetsExist(ground);
}

TEST_F(GameNavigationTest, WallClimbableFromOneSideGivesOneWayLinksOnly) {
    build(5.0f);
    // Ground 6.0 from z 499.5 on (the grid row at z 500 and beyond), 5.0
    // before; the wall's top at 9.0 can be climbed only from the high side.
    box(Ogre::Vector3(500.0f, 0.0f, 510.0f), Ogre::Vector3(40.0f, 1.0f, 21.0f), true);
    wall(470.0f, 530.0f, 498.5f, 4.0f, true);
    // The raised ground spans 5.0 to 6.0, so a query height of 5.5 falls within it and the far
    // rows stand at 6.0.
    addArea(Ogre::Quaternion::IDENTITY, 5.5f);
    assignAll();
    generate();
    expectTargetsExist(ground);
    // The rows at 497 and 500 lie on either side of the wall at 498.5. On open dry ground both
    // points would be thinned away, so finding them also shows that the wall stops the thinning
    // here.
    const int32_t low = nodeAt(ground, 500, 497);
    const int32_t high = nodeAt(ground, 500, 500);
    ASSERT_NE(low, -1);
    ASSERT_NE(high, -1);
    // The top at 9.0 is 3.0 above the high side and 4.0 above the low one, so only the link down
    // exists, with the extra cost of climbing.
    const RoadNetworkConnection* down = findConnection(ground, high, low);
    ASSERT_NE(down, nullptr);
    EXPECT_FLOAT_EQ(down->extraCost, 5.0f);
    EXPECT_EQ(findConnection(ground, low, high), nullptr);
}

TEST_F(GameNavigationTest, LadderJoinsBothSidesOfItsWall) {
    build(5.0f);
    // Not climbable, so the ladder is the only way over this wall within the area.
    wall(470.0f, 530.0f, 498.5f, 3.0f, false);
    assignAll();
    // Only a position is passed, no wall, so the game has to find the wall itself. The next check
    // shows that the ladder ended up on the first static object.
    game.attachLadder(Ogre::Vector3(500.0f, 5.0f, 497.0f), false, "ladder");
    ASSERT_EQ(game.getRegistry().getStaticObjects()[0]->getLadders().size(), 1u);
    addArea();
    generate();
    EXPECT_FALSE(capture.contains(SKIP_WARNING));
    expectTargetsExist(ground);

    // The ladder's two nodes are the last ones added.
    ASSERT_GE(ground.getNodes().size(), 2u);
    // The nodes are ordered by id, so the last entry is the ladder's second node and the id before
    // it the first.
    const int32_t a = ground.getNodes().rbegin()->first - 1;
    const int32_t b = a + 1;
    const Ogre::Vector3 pa = ground.getNode(a).position;
    const Ogre::Vector3 pb = ground.getNode(b).position;
    EXPECT_NEAR(distanceXZ(pa, pb), 1.6f, 1e-4f);
    // The wall is 0.5 thick around z 498.5, so its faces lie at 498.25 and 498.75, and the two
    // ends must stand clear of them on opposite sides. Minimum and maximum are used because the
    // test does not rely on which end was added first.
    EXPECT_LT(std::min(pa.z, pb.z), 498.25f);
    EXPECT_GT(std::max(pa.z, pb.z), 498.75f);
    EXPECT_FLOAT_EQ(pa.y, 5.0f);
    for (const std::pair<int32_t, int32_t>& pair : {std::make_pair(a, b), std::make_pair(b, a)}) {
        const RoadNetworkConnection* across = findConnection(ground, pair.first, pair.second);
        ASSERT_NE(across, nullptr);
        EXPECT_FLOAT_EQ(across->length, 1.6f);
        EXPECT_FLOAT_EQ(across->extraCost, 4.0f);
    }
    // Each end is linked both ways to the grid node nearest to it.
    for (int32_t end : {a, b}) {
        const Ogre::Vector3 p = ground.getNode(end).position;
        int32_t nearest = -1;
        float best = 0.0f;
        for (const auto& node : ground.getNodes()) {
            const float d = distanceXZ(node.second.position, p);
            // Ids below the first ladder node are grid nodes only. Without that condition an end
            // would find itself at distance 0.
            if (node.first < a && (nearest < 0 || d < best)) {
                nearest = node.first;
                best = d;
            }
        }
        ASSERT_NE(nearest, -1);
        const RoadNetworkConnection* out = findConnection(ground, end, nearest);
        const RoadNetworkConnection* back = findConnection(ground, nearest, end);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_NEAR(out->length, best, 1e-4f);
        EXPECT_FLOAT_EQ(out->extraCost, 0.0f);
        EXPECT_FLOAT_EQ(back->length, out->length);
    }
}

TEST_F(GameNavigationTest, TurnedAreaCachesItsSpace) {
    build(5.0f);
    addArea(Ogre::Quaternion(Ogre::Degree(45.0f), Ogre::Vector3::UNIT_Y));
    // The area's world box and inverse transform are filled in by the ground pass, so it has to
    // run before they are read.
    game.getBlockGrid().generateGroundNavMap(game.getRegistry().getStaticObjects(), selfTest);
    const NetworkResolver& area = game.getBlockGrid().getNetworkResolvers().front();
    EXPECT_NEAR(area.worldBox.getSize().x, 30.0f * std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(area.worldBox.getSize().z, 30.0f * std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(area.worldBox.getSize().y, 10.0f, 1e-4f);
    const Ogre::Vector3 centre = area.inverseTransform * AREA_CENTRE;
    EXPECT_NEAR(centre.length(), 0.0f, 1e-3f);
    // Turned by 45 degrees, the square reaches 15 × √2, about 21.2, along x, so 20 is inside
    // although an unturned area would end at 15. The point at (16, 16) lies within the world box,
    // but it is about 22.6 out along what is now a side's axis and so outside. The test must
    // therefore use the turned shape and not the box.
    EXPECT_TRUE(area.contains(AREA_CENTRE + Ogre::Vector3(20.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(area.contains(AREA_CENTRE + Ogre::Vector3(16.0f, 0.0f, 16.0f)));
    EXPECT_FALSE(ground.isEmpty());
}

TEST_F(GameNavigationTest, AreaWithoutUsableGridIsSkippedInPlace) {
    build(5.0f);
    struct Case {
        Ogre::Vector3 size;
        float step;
    };
    // Each row breaks one condition: a zero step, a negative step, a negative size, and a grid of
    // 4.41 million cells.
    const Case cases[] = {
        {AREA_SIZE, 0.0f},
        {AREA_SIZE, -3.0f},
        {Ogre::Vector3(30.0f, -1.0f, 30.0f), 3.0f},
        // 2100 × 2100 cells at step 1.
        {Ogre::Vector3(2100.0f, 10.0f, 2100.0f), 1.0f},
    };
    for (const Case& c : cases)
        game.addNetworkResolver(NetworkResolver(AREA_CENTRE, Ogre::Quaternion::IDENTITY, c.size, c.step));
    // The usable area comes last, so it is reached only if skipping the four before it does not
    // end the pass.
    addArea();
    game.getBlockGrid().generateGroundNavMap(game.getRegistry().getStaticObjects(), selfTest);

    int32_t warnings = 0;
    for (const std::string& line : capture.lines()) {
        if (line.rfind("WARNING, network resolver", 0) == 0)
            ++warnings;
    }
    EXPECT_EQ(warnings, 4);
    EXPECT_TRUE(capture.containsText("size=Vector3(2100, 10, 2100), step=1"));
    ASSERT_EQ(game.getBlockGrid().getNetworkResolvers().size(), 5u);
    // Skipped areas keep their place in the list, so indices stay valid. Their world box stays
    // null and they contain nothing, not even their own centre.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(game.getBlockGrid().getNetworkResolvers()[i].worldBox.isNull()) << i;
        EXPECT_FALSE(game.getBlockGrid().getNetworkResolvers()[i].contains(AREA_CENTRE)) << i;
    }
    EXPECT_TRUE(game.getBlockGrid().getNetworkResolvers()[4].contains(AREA_CENTRE));
    // The same count as for the usable area alone on dry ground, so the skipped ones contributed
    // no node.
    EXPECT_EQ(ground.getNodes().size(), 67u);
}

}  // namespace
