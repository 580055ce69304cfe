#include "world/NavGrid.h"

#include "tests/support/LogCapture.h"
#include "world/RoadNetwork.h"

#include <gtest/gtest.h>

using TestSupport::LogCapture;

namespace {

// One row of cells 0, 1, 2 with a node each.
struct NavGridTest : ::testing::Test {
    void SetUp() override {
        for (int32_t cell = 0; cell < 3; ++cell) {
            RoadNetworkNode node;
            node.position = Ogre::Vector3(float(cell), 0.0f, 0.0f);
            grid.cells[cell] = network.addNode(node);
        }
    }
    LogCapture capture;
    RoadNetwork network;
    NavGrid grid;
};

TEST_F(NavGridTest, DirectionCodesAndPlainLinks) {
    struct Case {
        int32_t direction;
        float extraCost;
        bool cellToGiven;
        bool givenToCell;
        bool linked;
    };
    const Case cases[] = {
        {NAV_BOTH_WAYS, 0.0f, true, true, true},
        {NAV_BOTH_WAYS, 5.0f, true, true, false},
        {NAV_TO_GIVEN, 0.0f, true, false, false},
        {NAV_FROM_GIVEN, 0.0f, false, true, false},
    };
    for (const Case& c : cases) {
        RoadNetwork fresh;
        NavGrid cells;
        const int32_t given = fresh.addNode(RoadNetworkNode());
        cells.cells[7] = fresh.addNode(RoadNetworkNode());
        cells.cells[8] = given;
        connectGridCells(cells, 7, fresh, given, 1.0f, c.extraCost, c.direction);
        const RoadNetwork::Graph& graph = fresh.getGraph();
        EXPECT_EQ(graph.count(cells.cells[7]) == 1, c.cellToGiven) << c.direction;
        EXPECT_EQ(graph.count(given) == 1, c.givenToCell) << c.direction;
        EXPECT_EQ(areNavGridCellsLinked(7, 8, cells, fresh), c.linked) << c.direction << " " << c.extraCost;
        // A cell without a node connects nothing.
        connectGridCells(cells, 9, fresh, given, 1.0f, 0.0f, NAV_BOTH_WAYS);
        EXPECT_EQ(graph.size(), size_t(c.cellToGiven) + size_t(c.givenToCell));
    }
    EXPECT_FALSE(capture.containsText("WARNING"));
}

TEST_F(NavGridTest, RemovedNodeLeavesNoConnectionLeadingToIt) {
    // 0 leads into 1 one way (1 has no connection back); 1 and 2 are linked
    // both ways.
    connectGridCells(grid, 0, network, grid.cells[1], 1.0f, 5.0f, NAV_TO_GIVEN);
    connectGridCells(grid, 2, network, grid.cells[1], 1.0f, 0.0f, NAV_BOTH_WAYS);
    const int32_t removed = grid.cells[1];
    removeNavGridNode(network, grid, 1, 0, 3);
    EXPECT_EQ(network.getNodes().count(removed), 0u);
    EXPECT_EQ(grid.cells.count(1), 0u);
    // Nothing leads anywhere any more, so the lists are gone.
    EXPECT_TRUE(network.getGraph().empty());
    // A cell without a node is left alone.
    removeNavGridNode(network, grid, 1, 0, 3);
    EXPECT_EQ(network.getNodes().size(), 2u);
}

TEST(NavGridSurroundTest, CellsPastARowsEndAreNotNeighbours) {
    // A 3 by 3 grid fully linked with plain connections: only the centre is
    // surrounded; a column outside the grid never wraps into the next row.
    RoadNetwork network;
    NavGrid grid;
    const int32_t columns = 3;
    for (int32_t cell = 0; cell < 9; ++cell)
        grid.cells[cell] = network.addNode(RoadNetworkNode());
    for (int32_t a = 0; a < 9; ++a) {
        for (int32_t b = 0; b < 9; ++b) {
            if (a != b)
                network.connect(grid.cells[a], grid.cells[b], 1.0f, 0.0f, true);
        }
    }
    EXPECT_TRUE(isNavGridCellSurrounded(1, 1, columns, 1, grid, network));
    EXPECT_FALSE(isNavGridCellSurrounded(0, 1, columns, 1, grid, network));
    EXPECT_FALSE(isNavGridCellSurrounded(2, 1, columns, 1, grid, network));
    EXPECT_FALSE(isNavGridCellSurrounded(1, 0, columns, 1, grid, network));
    // The centre's neighbours are not surrounded, so nothing is coarsened.
    simplifyNavGrid(network, grid, 3, columns, 1);
    EXPECT_EQ(network.getNodes().size(), 9u);
}

TEST(NavCellsTest, CellsWithoutANodeReadMinusOne) {
    NavCells cells;
    cells.reserve(4);
    cells[5] = 0;
    cells[2] = 7;
    const struct {
        int32_t cell;
        int32_t node;
    } cases[] = {{-1, -1}, {0, -1}, {2, 7}, {4, -1}, {5, 0}, {6, -1}, {1000000, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(cells.at(c.cell), c.node) << c.cell;
        EXPECT_EQ(cells.count(c.cell), c.node >= 0 ? 1u : 0u) << c.cell;
    }
    cells.erase(2);
    cells.erase(-3);
    cells.erase(99);
    EXPECT_EQ(cells.at(2), -1);
    EXPECT_EQ(cells.at(5), 0);
}

}  // namespace
