/*
 * Keeps a grid's cell nodes in step with the road network and thins out open areas.
 * connectGridCells writes connections to the network and notes their sources in the grid.
 * removeNavGridNode relies on those notes to unlink a node from both sides before dropping it.
 * simplifyNavGrid picks its centres from the unchanged network, then removes nodes and joins the
 * corners that remain.
 */
#include "world/NavGrid.h"

#include "world/RoadNetwork.h"
#include "world/BlockGrid.h"

#include <algorithm>

// Asking for cell 5 of an empty table grows it to six entries, all reading -1. The number must not
// be negative, since the cast would make it a huge index. Growth can move the storage, so don't
// keep the reference across another call.
int32_t& NavCells::operator[](int32_t cell) {
    if (size_t(cell) >= mNodes.size())
        mNodes.resize(size_t(cell) + 1, -1);
    return mNodes[size_t(cell)];
}

void NavCells::erase(int32_t cell) {
    if (cell >= 0 && size_t(cell) < mNodes.size())
        mNodes[size_t(cell)] = -1;
}

void NavCells::reserve(int32_t cells) {
    if (cells > 0)
        mNodes.reserve(size_t(cells));
}

int32_t NavGrid::nodeAt(int32_t cell) const { return cells.at(cell); }

// The tests are independent: shallow compares with the water level at the point, deep with a fixed
// height.
void classifyWaterDepth(const BlockGrid& grid, const Ogre::Vector3& point, bool& shallow, bool& deep) {
    if (point.y < grid.getWaterLevel(point))
        shallow = true;
    if (point.y < BlockGrid::DEEP_WATER_LEVEL)
        deep = true;
}

void connectGridCells(NavGrid& grid, int32_t cell, RoadNetwork& network, int32_t node, float length,
                      float extraCost, int32_t direction) {
    const int32_t cellNode = grid.nodeAt(cell);
    if (cellNode < 0)
        return;
    // NAV_BOTH_WAYS passes both tests, NAV_TO_GIVEN only this one and NAV_FROM_GIVEN only the
    // next. Each connect is paired with a note, without which removeNavGridNode would miss a
    // one-way connection into a node.
    if (direction != NAV_FROM_GIVEN) {
        network.connect(cellNode, node, length, extraCost, false);
        grid.noteConnection(cellNode, node);
    }
    if (direction != NAV_TO_GIVEN) {
        network.connect(node, cellNode, length, extraCost, false);
        grid.noteConnection(node, cellNode);
    }
}

namespace {

// Nodes a and b, with their connection lists (null: none), are joined by
// plain connections both ways.
bool linkedBothWays(int32_t a, const RoadNetwork::ConnectionList* listA, int32_t b,
                    const RoadNetwork::ConnectionList* listB) {
    return a >= 0 && b >= 0 && listA && listB && RoadNetwork::hasPlainConnection(*listA, b) &&
           RoadNetwork::hasPlainConnection(*listB, a);
}

// The pointer leads into the network's own graph, so it must not be used after the network
// changes.
const RoadNetwork::ConnectionList* connectionsOf(const RoadNetwork& network, int32_t node) {
    if (node < 0)
        return nullptr;
    const RoadNetwork::Graph& graph = network.getGraph();
    auto list = graph.find(node);
    return list == graph.end() ? nullptr : &list->second;
}

// Whether linked(cell, neighbour) holds for each of the eight cells step
// away around the cell.
template <typename Linked>
bool isSurrounded(int32_t column, int32_t row, int32_t columns, int32_t step, Linked linked) {
    // Up-left, up, up-right, left, right, down-left, down, down-right.
    static const int32_t AROUND[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // The column may itself lie outside the grid, as simplifyNavGrid also asks about side middles:
    // with a positive step a neighbour then falls past the same edge and the answer is false.
    const int32_t cell = row * columns + column;
    for (const auto& offset : AROUND) {
        const int32_t c = column + offset[0] * step;
        const int32_t r = row + offset[1] * step;
        // Past a row's end the cell number would name a cell of the next row;
        // rows outside the grid have no entries anyway.
        if (c < 0 || c >= columns)
            return false;
        if (!linked(cell, r * columns + c))
            return false;
    }
    return true;
}

// The grid's nodes with their connection lists, looked up once for a pass
// that reads the network without changing it.
class GridLinks {
public:
    GridLinks(const NavGrid& grid, const RoadNetwork& network, int32_t cellCount) : mGrid(grid) {
        mLists.resize(size_t(std::max(cellCount, 0)));
        for (size_t cell = 0; cell < mLists.size(); ++cell)
            mLists[cell] = connectionsOf(network, grid.nodeAt(int32_t(cell)));
    }

    bool linked(int32_t cellA, int32_t cellB) const {
        return linkedBothWays(mGrid.nodeAt(cellA), listOf(cellA), mGrid.nodeAt(cellB), listOf(cellB));
    }

private:
    // Rows above the grid give negative cell numbers, which must answer null here and not index
    // the vector.
    const RoadNetwork::ConnectionList* listOf(int32_t cell) const {
        return cell >= 0 && size_t(cell) < mLists.size() ? mLists[size_t(cell)] : nullptr;
    }

    const NavGrid& mGrid;
    std::vector<const RoadNetwork::ConnectionList*> mLists;
};

}  // namespace

bool areNavGridCellsLinked(int32_t cellA, int32_t cellB, const NavGrid& grid, const RoadNetwork& network) {
    const int32_t a = grid.nodeAt(cellA);
    const int32_t b = grid.nodeAt(cellB);
    if (a < 0 || b < 0)
        return false;
    return linkedBothWays(a, connectionsOf(network, a), b, connectionsOf(network, b));
}

bool isNavGridCellSurrounded(int32_t column, int32_t row, int32_t columns, int32_t step, const NavGrid& grid,
                             const RoadNetwork& network) {
    return isSurrounded(column, row, columns, step, [&](int32_t a, int32_t b) {
        return areNavGridCellsLinked(a, b, grid, network);
    });
}

void removeNavGridNode(RoadNetwork& network, NavGrid& grid, int32_t column, int32_t row, int32_t columns) {
    const int32_t cell = row * columns + column;
    const int32_t node = grid.nodeAt(cell);
    if (node < 0)
        return;
    const RoadNetwork::Graph& graph = network.getGraph();
    auto own = graph.find(node);
    const size_t count = own == graph.end() ? 0 : own->second.size();
    // The list shrinks as connections go, so each round looks the node up again and takes the
    // front entry. The target is copied because the removal changes the list it was read from.
    for (size_t i = 0; i < count; ++i) {
        own = graph.find(node);
        if (own == graph.end())
            break;
        const int32_t target = own->second.front().target;
        network.removeConnection(target, node);
        network.removeConnection(node, target);
    }
    // One-way connections into the node that it has none back to.
    auto into = grid.sources.find(node);
    if (into != grid.sources.end()) {
        // Connections made both ways were noted too, so some of these are already gone after the
        // loop above.
        for (int32_t source : into->second)
            network.removeConnection(source, node);
        grid.sources.erase(into);
    }
    network.removeNode(node);
    grid.cells.erase(cell);
}

void simplifyNavGrid(RoadNetwork& network, NavGrid& grid, int32_t rows, int32_t columns, int32_t step) {
    // A step of 0 would never advance the loops below.
    if (step < 1)
        return;
    // Step 1 tries centres at 1, 3, 5 and so on; step 2 tries 0, 4, 8.
    const int32_t offset = step % 2;
    std::vector<std::pair<int32_t, int32_t>> centres;
    {
        // The centres are all chosen before the network changes.
        const GridLinks links(grid, network, rows * columns);
        const auto surrounded = [&](int32_t column, int32_t row) {
            return isSurrounded(column, row, columns, step,
                                [&](int32_t a, int32_t b) { return links.linked(a, b); });
        };
        for (int32_t r = offset; r < rows; r += 2 * step) {
            for (int32_t c = offset; c < columns; c += 2 * step) {
                // The side middles must be surrounded too, so a square needs two steps of open
                // grid around its centre. At step 1, column 1 fails because its left middle,
                // column 0, has a neighbour at -1; column 3 is the first that can pass.
                if (surrounded(c, r) && surrounded(c - step, r) && surrounded(c + step, r) &&
                    surrounded(c, r - step) && surrounded(c, r + step))
                    centres.emplace_back(c, r);
            }
        }
    }
    for (const auto& centre : centres) {
        const int32_t c = centre.first;
        const int32_t r = centre.second;
        // At step 1 the centre (3, 3) also loses (2, 3), (4, 3), (3, 2) and (3, 4). The centre (5,
        // 3) shares (4, 3), whose second removal finds no node and does nothing. Corners lie one
        // step off in both directions, so no centre of this pass removes them.
        removeNavGridNode(network, grid, c, r, columns);
        removeNavGridNode(network, grid, c - step, r, columns);
        removeNavGridNode(network, grid, c + step, r, columns);
        removeNavGridNode(network, grid, c, r - step, columns);
        removeNavGridNode(network, grid, c, r + step, columns);
        const int32_t upLeft = grid.nodeAt((r - step) * columns + c - step);
        const int32_t upRight = grid.nodeAt((r - step) * columns + c + step);
        const int32_t downLeft = grid.nodeAt((r + step) * columns + c - step);
        const int32_t downRight = grid.nodeAt((r + step) * columns + c + step);
        // A qualifying centre has all four corners; a missing one is left
        // unlinked rather than queried.
        const std::pair<int32_t, int32_t> links[6] = {{upLeft, downRight}, {downLeft, upRight},
                                                      {upLeft, upRight},   {upRight, downRight},
                                                      {downRight, downLeft}, {downLeft, upLeft}};
        for (const auto& link : links) {
            if (link.first < 0 || link.second < 0)
                continue;
            network.connectByDistance(link.first, link.second, true);
            grid.noteConnection(link.first, link.second);
            grid.noteConnection(link.second, link.first);
        }
    }
}
