#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class BlockGrid;
class RoadNetwork;

// The node of each cell of a grid, looked up by the cell's number (never
// negative); -1 for a cell without a node. Grows as cells get their nodes.
class NavCells {
public:
    // The cell's node, to be set; a cell without one reads -1.
    int32_t& operator[](int32_t cell);
    // 1 when the cell has a node, else 0.
    size_t count(int32_t cell) const { return at(cell) >= 0 ? 1 : 0; }
    void erase(int32_t cell);
    // Room for the cells below that number.
    void reserve(int32_t cells);
    int32_t at(int32_t cell) const {
        return cell >= 0 && size_t(cell) < mNodes.size() ? mNodes[size_t(cell)] : -1;
    }

private:
    std::vector<int32_t> mNodes;
};

// The nodes of one grid while a route network is generated over it (the whole
// world for water, one resolver area for ground). Cells are numbered
// row × columns + column.
struct NavGrid {
    NavCells cells;
    // For each node, the nodes whose connections were made to lead into it,
    // so that removing a node leaves no connection pointing at it without a
    // scan of the whole network.
    std::unordered_map<int32_t, std::vector<int32_t>> sources;

    // -1 when the cell has no node.
    int32_t nodeAt(int32_t cell) const;
    void noteConnection(int32_t from, int32_t to) { sources[to].push_back(from); }
};

// Raises the shallow flag for a point below the water surface and the deep
// flag below the depth boats need; never clears either.
void classifyWaterDepth(const BlockGrid& grid, const Ogre::Vector3& point, bool& shallow, bool& deep);

// Direction codes of a grid step.
const int32_t NAV_BOTH_WAYS = 0;
// Only from the cell's node (the step's destination) to the given node.
const int32_t NAV_TO_GIVEN = 1;
// Only from the given node to the cell's node.
const int32_t NAV_FROM_GIVEN = 2;

// Connects the cell's node with the given node in the coded direction;
// nothing when the cell has no node.
void connectGridCells(NavGrid& grid, int32_t cell, RoadNetwork& network, int32_t node, float length,
                      float extraCost, int32_t direction);
// Both cells have nodes joined by plain connections both ways.
bool areNavGridCellsLinked(int32_t cellA, int32_t cellB, const NavGrid& grid, const RoadNetwork& network);
// The cell is linked to each of the eight cells step away around it.
bool isNavGridCellSurrounded(int32_t column, int32_t row, int32_t columns, int32_t step, const NavGrid& grid,
                             const RoadNetwork& network);
// Removes the cell's node with every connection from and into it.
void removeNavGridNode(RoadNetwork& network, NavGrid& grid, int32_t column, int32_t row, int32_t columns);
// One coarsening pass: every centre whose 3 by 3 square (at the step) is
// open ground loses its centre and side middles, and its corners are linked
// directly.
void simplifyNavGrid(RoadNetwork& network, NavGrid& grid, int32_t rows, int32_t columns, int32_t step);
