/*
 * Builds the water and ground navigation networks by sampling the terrain on regular grids. A
 * usable sample becomes a node and is linked to neighbours sampled before it, provided the step
 * between them passes the depth or wall tests. The water pass also raises the block water flags,
 * one of which lineCrossesWater reads. The ground pass runs once per network resolver and adds
 * everything to one network: it measures the grid, caches the resolver's space, fills and
 * simplifies the grid, and then joins ladders to the nodes present by that time.
 */
#include "world/BlockGrid.h"

#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/StringUtil.h"
#include "core/geometry/Intersections.h"
#include "world/NavGrid.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/World.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>
#include <OgreStringConverter.h>

#include <cmath>
#include <vector>

namespace {

// The water grid is coarse so that it covers the whole world.
const float WATER_GRID_STEP = 28.0f;
// This is 28 * sqrt(2), so it has to change together with WATER_GRID_STEP.
const float WATER_GRID_DIAGONAL = 39.59798f;
// The block flags are sampled finer than the water grid.
const float WATER_FLAG_STEP = 10.0f;

// A wall is climbed where its top is less than this above the ground.
const float CLIMB_LIMIT = 3.5f;
// Charged once for a step over climbable walls, on top of the step's length.
const float CLIMB_COST = 5.0f;
// Charged when both ends of a step lie under water and no wall is climbed.
const float WADE_COST = 2.0f;
// A step passing this close beside a wall's end still counts as crossing it.
const float WALL_END_MARGIN = 0.3f;
// Ladder nodes stand this far out on either side of the ladder's foot.
const float LADDER_HALF_SPAN = 0.8f;
const float LADDER_COST = 4.0f;
// A whole 2048-wide map at step 1; larger grids are not built.
const double MAX_RESOLVER_CELLS = 4200000.0;

// Raises the block's water flags from the ground at the point; the block, or
// null when the point lies outside the grid.
WorldBlock* raiseBlockWaterFlags(const BlockGrid& blocks, Ogre::Vector3 point) {
    WorldBlock* block = blocks.getBlockAt(point);
    if (!block)
        return nullptr;
    // The height passed in is ignored; the depth is judged from the ground found here.
    point.y = blocks.getGroundHeightWithObject(point, block, nullptr);
    bool shallow = false;
    bool deep = false;
    classifyWaterDepth(blocks, point, shallow, deep);
    // The old flags are or-ed in, so a dry sample cannot undo what an earlier one found in the
    // same block, and the order of samples does not matter.
    block->setWaterFlags(shallow || block->isNearWater(), deep || block->hasWater());
    return block;
}

Ogre::Vector3 flatStep(const Ogre::Vector3& from, const Ogre::Vector3& to) {
    return Ogre::Vector3(to.x - from.x, 0.0f, to.z - from.z);
}

void logNetworkSize(const RoadNetwork& network) {
    log("  nodes: " + std::to_string(network.getNodes().size()));
    log("  connections: " + std::to_string(network.getGraph().size()));
}

bool isFiniteVector(const Ogre::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The grid's rows and columns; false when the grid is undefined or too large
// to build.
bool measureResolverGrid(const NetworkResolver& resolver, int32_t& rows, int32_t& columns) {
    const Ogre::Vector3& size = resolver.size;
    const float step = resolver.step;
    const Ogre::Quaternion& q = resolver.orientation;
    // The condition is written as a negated whole because comparisons with NaN are false, so a NaN
    // step or size is refused too.
    if (!(step > 0.0f && size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f) || !isFiniteVector(resolver.position) ||
        !(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)))
        return false;
    // Rounding down drops a partial last cell: 100 by 60 at step 7 gives 14 columns and 8 rows.
    // The counts stay doubles until the limit is checked, since a huge side could overflow
    // int32_t.
    const double rowCount = double(std::floor(size.z / step));
    const double columnCount = double(std::floor(size.x / step));
    // Written so that an infinite side times an empty one is refused too.
    if (!(rowCount * columnCount <= MAX_RESOLVER_CELLS))
        return false;
    // Either count may be huge when the other is 0; the grid is empty then.
    const bool empty = rowCount == 0.0 || columnCount == 0.0;
    rows = empty ? 0 : int32_t(rowCount);
    columns = empty ? 0 : int32_t(columnCount);
    return true;
}

// Stores the resolver's box in its own space, centred on its position, then the axis-aligned
// bounds of that box once rotated, and the matrix from world to local space. It has to run before
// addLadderNodes asks the resolver which ladders it contains.
void cacheResolverSpace(NetworkResolver& resolver) {
    const Ogre::Vector3 half = resolver.size * 0.5f;
    resolver.localBox = Ogre::AxisAlignedBox(-half, half);
    Ogre::Matrix4 transform;
    transform.makeTransform(resolver.position, Ogre::Vector3::UNIT_SCALE, resolver.orientation);
    resolver.worldBox = resolver.localBox;
    resolver.worldBox.transform(transform);
    resolver.inverseTransform = transform.inverse();
}

// BlockGrid::testGroundConnection with the static objects near the origin's
// block already gathered.
bool testGroundStep(const BlockGrid& blocks, const Ogre::Vector3& origin, const Ogre::Vector3& step,
                    const std::vector<StaticObject*>& near, float& extraCost, int32_t& direction) {
    // Both outputs are reset first, but a blocked step may still carry values from a wall tested
    // before the blocking one. They are meaningful only when the result is true.
    extraCost = 0.0f;
    direction = NAV_BOTH_WAYS;
    const Ogre::Vector3 destination = origin + step;
    const float height = blocks.getGroundHeightWithObject(destination, nullptr, nullptr);
    // The crossing test gets both ends at height 0, so heights matter only for climbing and
    // wading.
    const Ogre::Vector3 flatOrigin(origin.x, 0.0f, origin.z);
    const Ogre::Vector3 flatDestination(destination.x, 0.0f, destination.z);
    const Ogre::Vector3 margin(WALL_END_MARGIN, 0.0f, WALL_END_MARGIN);
    bool blocked = false;
    for (const StaticObject* object : near) {
        if (!object->isIntact() || object->getShapeType() != StaticObject::SHAPE_BOX)
            continue;
        const TrenchLine* line = object->getTrenchLine();
        if (object->isWalkable() && !line)
            continue;
        const Ogre::AxisAlignedBox& box = object->getLocalBox();
        const Ogre::AxisAlignedBox widened(box.getMinimum() - margin, box.getMaximum() + margin);
        float crossing = 0.0f;
        if (!segmentCrossesBoxPlane(flatOrigin, flatDestination, widened, object->getInverseTransform(), crossing))
            continue;
        // Only a climbable trench line that is not a contour goes on to the height test. Any other
        // crossed box ends the search at once.
        if (!line || !line->isClimbable() || line->isContour()) {
            blocked = true;
            break;
        }
        const float top = (object->getTransform() * Ogre::Vector3(0.0f, box.getMaximum().y, 0.0f)).y;
        // A wall is climbed from the side where its top is less than 3.5 above the ground. With
        // the top at 5, the origin at 0 and the destination at 2, the rises are 5 and 3, so only
        // the way from the destination to the origin is open. The given node is the one at the
        // origin, hence NAV_TO_GIVEN.
        const bool fromDestination = top - height < CLIMB_LIMIT;
        const bool fromOrigin = top - origin.y < CLIMB_LIMIT;
        int32_t code;
        if (fromDestination && fromOrigin) {
            code = NAV_BOTH_WAYS;
        } else if (fromDestination) {
            code = NAV_TO_GIVEN;
        } else if (fromOrigin) {
            code = NAV_FROM_GIVEN;
        } else {
            blocked = true;
            break;
        }
        // The cost is set and not summed, so two walls climbable in the same single direction cost
        // 5 together, not 10.
        if (direction == NAV_BOTH_WAYS) {
            direction = code;
            extraCost = CLIMB_COST;
        } else if (code != direction) {
            log("WARNING, tricky case in ground network resolving with several differently climbable walls, "
                "neglected");
            blocked = true;
            break;
        }
    }
    // A cost still at 0 means that no wall was climbed. Each end is compared with the water level
    // at its own place, and a step with one dry end is not charged.
    if (direction == NAV_BOTH_WAYS && extraCost <= 0.0f && origin.y < blocks.getWaterLevel(origin) &&
        height < blocks.getWaterLevel(destination))
        extraCost = WADE_COST;
    return !blocked;
}

// The static objects near a block, gathered once for the run of grid steps
// that start in it.
class StepObstacles {
public:
    // Gathers again only when the origin lies in another block than last time. The returned list
    // is refilled by the next gathering, so it must be used before near is called for a different
    // block.
    const std::vector<StaticObject*>& near(const BlockGrid& blocks, const Ogre::Vector3& origin) {
        WorldBlock* block = blocks.getBlockAt(origin);
        if (!mGathered || block != mBlock) {
            blocks.getStaticObjectsNearBlock(block, mNear, false, false, true, false);
            mBlock = block;
            mGathered = true;
        }
        return mNear;
    }

private:
    const WorldBlock* mBlock = nullptr;
    bool mGathered = false;
    std::vector<StaticObject*> mNear;
};

// Tests the step and connects the cell's node with the given node when it
// can be taken.
void linkGroundStep(const BlockGrid& blocks, StepObstacles& obstacles, RoadNetwork& network, NavGrid& grid,
                    const Ogre::Vector3& origin, const Ogre::Vector3& step, int32_t cell, int32_t node, float length) {
    // The node is where the step starts and the cell is where it leads. Swapping them would turn
    // the one-way codes from testGroundStep around.
    float extraCost = 0.0f;
    int32_t direction = NAV_BOTH_WAYS;
    if (testGroundStep(blocks, origin, step, obstacles.near(blocks, origin), extraCost, direction))
        connectGridCells(grid, cell, network, node, length, extraCost, direction);
}

// Walks the grid row by row, so a new node can link only to cells already visited: the one above,
// the one to the left and the one diagonally between them. The last corner of each square also
// tries the other diagonal, between its left and upper neighbours.
void buildGroundGrid(const BlockGrid& blocks, const NetworkResolver& resolver, RoadNetwork& network, NavGrid& grid,
                     int32_t rows, int32_t columns) {
    const float s = resolver.step;
    const float diagonal = std::sqrt(2.0f * s * s);
    const Ogre::Quaternion& orientation = resolver.orientation;
    // The steps are turned with the resolver, so they run along its rows and columns and not along
    // the world axes.
    const Ogre::Vector3 up = orientation * Ogre::Vector3(0.0f, 0.0f, -s);
    const Ogre::Vector3 left = orientation * Ogre::Vector3(-s, 0.0f, 0.0f);
    const Ogre::Vector3 upLeft = orientation * Ogre::Vector3(-s, 0.0f, -s);
    StepObstacles obstacles;
    // This only makes room; a sample that is rejected below leaves its cell without an entry. The
    // product fits because measureResolverGrid limits the number of cells.
    grid.cells.reserve(rows * columns);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // The grid starts at minus half the size: a side of 100 at step 10 has local samples
            // from -50 to 40, so the far edge itself is not sampled.
            Ogre::Vector3 point = orientation * Ogre::Vector3(float(c) * s - resolver.size.x * 0.5f, 0.0f,
                                                              float(r) * s - resolver.size.z * 0.5f) +
                                  resolver.position;
            // No step may start outside the world grid.
            WorldBlock* block = blocks.getBlockAt(point);
            if (!block)
                continue;
            // The ground height must be set before the object test, which checks the point against
            // boxes in all three dimensions.
            point.y = blocks.getGroundHeightWithObject(point, block, nullptr);
            if (!blocks.isPointOutsideObjects(point))
                continue;
            RoadNetworkNode record;
            record.position = point;
            record.inWater = point.y < blocks.getWaterLevel(point);
            const int32_t node = network.addNode(record);
            // Cells are numbered along the rows. With 10 columns, row 2 and column 3 give cell 23,
            // with 13 above it, 22 to its left and 12 diagonally between.
            const int32_t cell = r * columns + c;
            grid.cells[cell] = node;
            if (r > 0)
                linkGroundStep(blocks, obstacles, network, grid, point, up, cell - columns, node, s);
            if (c > 0)
                linkGroundStep(blocks, obstacles, network, grid, point, left, cell - 1, node, s);
            if (r > 0 && c > 0) {
                linkGroundStep(blocks, obstacles, network, grid, point, upLeft, cell - columns - 1, node, diagonal);
                const int32_t leftNode = grid.nodeAt(cell - 1);
                // Either neighbour may have been rejected, and its position can be read only if it
                // has a node.
                if (leftNode >= 0 && grid.nodeAt(cell - columns) >= 0) {
                    const Ogre::Vector3 from = network.getNode(leftNode).position;
                    const Ogre::Vector3 to = network.getNode(grid.nodeAt(cell - columns)).position;
                    // The start keeps its own ground height while the step is flat, because
                    // testGroundStep finds the destination's height itself.
                    linkGroundStep(blocks, obstacles, network, grid, from, flatStep(from, to), cell - columns, leftNode,
                                   diagonal);
                }
            }
        }
    }
}

// Ladders join the two sides of their wall: one node on each side, each
// linked to its nearest node of the network.
void addLadderNodes(const BlockGrid& blocks, const std::vector<StaticObject*>& staticObjects,
                    const NetworkResolver& resolver, RoadNetwork& network) {
    for (const StaticObject* object : staticObjects) {
        // Only ladders on trench lines count, and the resolver must contain the object's position,
        // not the foot of each ladder.
        if (!object->getTrenchLine() || !object->hasLadders() || !resolver.contains(object->getPosition()))
            continue;
        for (const StaticObject::Ladder& ladder : object->getLadders()) {
            // The normal is flattened first so that a leaning ladder does not shorten the distance
            // to either side.
            const Ogre::Vector3 across =
                normalisedIfLong(Ogre::Vector3(ladder.normal.x, 0.0f, ladder.normal.z)) * LADDER_HALF_SPAN;
            Ogre::Vector3 ends[2] = {ladder.foot + across, ladder.foot - across};
            int32_t nearest[2];
            float distances[2] = {0.0f, 0.0f};
            // Both ends find their nodes before either ladder node exists, so
            // that one end cannot pick the other's node through the wall.
            for (int32_t k = 0; k < 2; ++k) {
                ends[k].y = blocks.getGroundHeightWithObject(ends[k], nullptr, nullptr);
                // The search covers the whole shared network, so nodes of earlier resolvers and of
                // ladders already added can be picked as well.
                nearest[k] = network.findNearestNode(ends[k], &distances[k]);
            }
            int32_t added[2] = {-1, -1};
            for (int32_t k = 0; k < 2; ++k) {
                // An end that finds no node is not added, and the ladder is then left without its
                // link through the wall.
                if (nearest[k] < 0)
                    continue;
                RoadNetworkNode record;
                record.position = ends[k];
                added[k] = network.addNode(record);
                network.connectBoth(added[k], nearest[k], distances[k], 0.0f, false);
            }
            // The link is 1.6 long, 0.8 on either side of the foot, and carries the extra cost of
            // 4 whichever way it is taken.
            if (added[0] >= 0 && added[1] >= 0)
                network.connectBoth(added[0], added[1], 2.0f * LADDER_HALF_SPAN, LADDER_COST, false);
        }
    }
}

}  // namespace

// Samples the world every 28 units and makes a node wherever the water is deep. Without a world or
// a water network it returns before touching any block flags, so those depend on this call getting
// past the first check.
void BlockGrid::generateWaterNavMap(bool selfTest) {
    if (!getWorld() || !getWaterNetwork())
        return;
    RoadNetwork& network = *getWaterNetwork();
    log("generate water nav map");
    const float size = getWorld()->getSize();
    // A world of 1000 gives 35 samples a side, from 0 to 952; the strip beyond the last sample
    // gets no nodes.
    const int32_t n = int32_t(std::floor(size / WATER_GRID_STEP));
    NavGrid grid;
    grid.cells.reserve(n * n);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            Ogre::Vector3 point(float(j) * WATER_GRID_STEP, 0.0f, float(i) * WATER_GRID_STEP);
            // Flags are raised for every sample, including those that are too shallow to become a
            // node. The block may be null, which is checked again further down.
            WorldBlock* block = raiseBlockWaterFlags(*this, point);
            point.y = getGroundHeightWithBoundaries(point, block);
            bool shallow = false;
            bool deep = false;
            classifyWaterDepth(*this, point, shallow, deep);
            if (deep) {
                RoadNetworkNode record;
                record.position = point;
                const int32_t node = network.addNode(record);
                const int32_t cell = i * n + j;
                grid.cells[cell] = node;
                bool upLink = false;
                bool leftLink = false;
                // Rows and columns are walked upwards, so the cells above and to the left have
                // already been decided.
                if (i > 0 && isWaterPathClear(point, Ogre::Vector3(0.0f, 0.0f, -WATER_GRID_STEP))) {
                    connectGridCells(grid, cell - n, network, node, WATER_GRID_STEP, 0.0f, NAV_BOTH_WAYS);
                    upLink = true;
                }
                if (j > 0 && isWaterPathClear(point, Ogre::Vector3(-WATER_GRID_STEP, 0.0f, 0.0f))) {
                    connectGridCells(grid, cell - 1, network, node, WATER_GRID_STEP, 0.0f, NAV_BOTH_WAYS);
                    leftLink = true;
                }
                // Diagonals are tried only if both straight steps are clear, so a route cannot cut
                // a corner where one of them is blocked.
                if (upLink && leftLink) {
                    if (isWaterPathClear(point, Ogre::Vector3(-WATER_GRID_STEP, 0.0f, -WATER_GRID_STEP)))
                        connectGridCells(grid, cell - n - 1, network, node, WATER_GRID_DIAGONAL, 0.0f, NAV_BOTH_WAYS);
                    const int32_t leftNode = grid.nodeAt(cell - 1);
                    const int32_t upNode = grid.nodeAt(cell - n);
                    // The two link flags say that the water between the cells is deep, not that
                    // those cells have nodes, so both nodes are checked before they are joined.
                    if (leftNode >= 0 && upNode >= 0) {
                        const Ogre::Vector3 from = network.getNode(leftNode).position;
                        const Ogre::Vector3 to = network.getNode(upNode).position;
                        if (isWaterPathClear(from, flatStep(from, to)))
                            network.connectBoth(leftNode, upNode, WATER_GRID_DIAGONAL, 0.0f, false);
                    }
                }
            }
            // A block not yet known to hold both kinds of water gets a
            // second look between the grid points.
            if (block && !(block->isNearWater() && block->hasWater()) && j > 1 && i > 1) {
                raiseBlockWaterFlags(*this, Ogre::Vector3(float(j) * WATER_GRID_STEP - 0.5f * WATER_GRID_STEP, 0.0f,
                                                          float(i) * WATER_GRID_STEP - 0.5f * WATER_GRID_STEP));
            }
        }
    }
    // This pass only raises flags and adds no nodes. At a step of 10, a world of 1000 is sampled
    // 100 times a side, which catches water that lies between the coarse samples.
    const int32_t m = int32_t(std::floor(size / WATER_FLAG_STEP));
    for (int32_t r = 0; r < m; ++r) {
        for (int32_t c = 0; c < m; ++c)
            raiseBlockWaterFlags(*this, Ogre::Vector3(float(c) * WATER_FLAG_STEP, 0.0f, float(r) * WATER_FLAG_STEP));
    }
    network.pruneNodes();
    log("generate water nav map done");
    logNetworkSize(network);
    if (selfTest)
        network.selfTest();
}

void BlockGrid::generateGroundNavMap(const std::vector<StaticObject*>& staticObjects, bool selfTest) {
    // Without resolvers there is no ground network to build; the resolvers alone decide where the
    // ground is sampled.
    if (getNetworkResolvers().empty() || !getGroundNetwork())
        return;
    RoadNetwork& network = *getGroundNetwork();
    log("generate ground nav map");
    for (NetworkResolver& resolver : getNetworkResolvers()) {
        // Left in the list with its null boxes, so no position lies in it and
        // the later resolvers keep their places.
        int32_t rows = 0;
        int32_t columns = 0;
        if (!measureResolverGrid(resolver, rows, columns)) {
            log("WARNING, network resolver without a usable grid, skipped, position=" +
                vector3Text(resolver.position) + ", size=" + vector3Text(resolver.size) +
                ", step=" + Ogre::StringConverter::toString(resolver.step));
            continue;
        }
        cacheResolverSpace(resolver);
        // Each resolver gets its own cell table while the nodes go into the shared network, so the
        // grid steps of one resolver do not link to the cells of another.
        NavGrid grid;
        buildGroundGrid(*this, resolver, network, grid, rows, columns);
        simplifyNavGrid(network, grid, rows, columns, 1);
        simplifyNavGrid(network, grid, rows, columns, 2);
        log("ladders");
        // Ladder nodes are not entered in the cell table. They are added after both simplifying
        // passes, so each end looks for its nearest node in the network as those passes leave it.
        addLadderNodes(*this, staticObjects, resolver, network);
        log("generate ground nav map done");
        logNetworkSize(network);
        if (selfTest)
            network.selfTest();
    }
}

// The ground at the shifted point is compared with a fixed level, so the height of the given point
// has no influence.
bool BlockGrid::isDeepWaterAt(const Ogre::Vector3& point, const Ogre::Vector3& offset) const {
    return getGroundHeightWithObject(point + offset, nullptr, nullptr) < DEEP_WATER_LEVEL;
}

// Samples the step at a quarter, half and three quarters, which is 7, 14 and 21 units along a
// straight step of 28. The ends are not tested, so the caller has to know that they are deep.
bool BlockGrid::isWaterPathClear(const Ogre::Vector3& point, const Ogre::Vector3& step) const {
    return isDeepWaterAt(point, 0.25f * step) && isDeepWaterAt(point, 0.5f * step) &&
           isDeepWaterAt(point, 0.75f * step);
}

// Tells whether the point is clear of the solid objects listed in its own block; objects listed
// only by neighbouring blocks are not looked at. A point outside the grid counts as clear.
bool BlockGrid::isPointOutsideObjects(const Ogre::Vector3& point) const {
    const WorldBlock* block = getBlockAt(point);
    if (!block)
        return true;
    for (const StaticObject* object : block->getStaticObjects()) {
        if (!object->isIntact() || !object->collides() || object->isWalkable())
            continue;
        // The world box is a quick first check. It is larger than a rotated object, so a point
        // inside it is tested again in the object's own space.
        if (object->getWorldBox().contains(point) &&
            object->getLocalBox().contains(object->getInverseTransform() * point))
            return false;
    }
    return true;
}

bool BlockGrid::testGroundConnection(const Ogre::Vector3& origin, const Ogre::Vector3& step, float& extraCost,
                                int32_t& direction) const {
    // Gathers the objects anew on each call, which suits single steps, while grid building reuses
    // them through StepObstacles. The flags must match the ones used there, or the two would judge
    // the same step differently.
    std::vector<StaticObject*> near;
    getStaticObjectsNearBlock(getBlockAt(origin), near, false, false, true, false);
    return testGroundStep(*this, origin, step, near, extraCost, direction);
}
