#include "world/RoadNetwork.h"

#include "core/Log.h"
#include "core/MathUtil.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <utility>

namespace {

const float SEARCH_RADIUS_SQUARED = 1000000.0f;
const float HEADING_PENALTY = 15.0f;
// The spatial index aims at about this many nodes per grid cell, with at
// most this many cells along a side.
const float NODES_PER_CELL = 2.0f;
const float MOST_CELLS_ALONG = 4095.0f;
// Positions this far from the grid (in world units) are left to a scan of
// every node, so that cell numbers stay small.
const double FARTHEST_INDEXED = 1.0e7;
// A ring of cells is skipped only when it lies beyond the reach by more
// than rounding could account for.
const double REACH_MARGIN = 1.0e-4;

float distanceSquaredXZ(const Ogre::Vector3& a, const Ogre::Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The same figure as above, for a node of the spatial index.
float distanceSquaredXZ(float x, float z, const Ogre::Vector3& b) {
    const float dx = x - b.x;
    const float dz = z - b.z;
    return dx * dx + dz * dz;
}

bool isFiniteXZ(const Ogre::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.z);
}

Ogre::Vector3 flatHeading(const Ogre::Vector3& heading) {
    return normalisedIfLong(Ogre::Vector3(heading.x, 0.0f, heading.z));
}

const float UNREACHED = std::numeric_limits<float>::max();

// A search's tables as a caller keeps them: an entry for every id.
struct CallerTables {
    RoadNetwork::DistanceTable& distances;
    RoadNetwork::PredecessorTable& predecessors;

    float distance(size_t id) const { return distances[id]; }
    void reach(size_t id, float distance, int32_t predecessor) {
        distances[id] = distance;
        predecessors[id] = predecessor;
    }
};

// A search's tables whose entries count only under the search's stamp.
template <typename Entry>
struct StampedTables {
    Entry* entries;
    uint32_t stamp;

    float distance(size_t id) const { return entries[id].stamp == stamp ? entries[id].distance : UNREACHED; }
    int32_t predecessor(size_t id) const { return entries[id].stamp == stamp ? entries[id].predecessor : -1; }
    void reach(size_t id, float distance, int32_t predecessor) { entries[id] = Entry{stamp, distance, predecessor}; }
};

// The route from the start to the goal, following predecessorOf (-1: none)
// over ids below the bound; the goal alone when it has no predecessor.
template <typename PredecessorOf>
std::list<int32_t> routeTo(int32_t goal, size_t bound, PredecessorOf predecessorOf) {
    std::list<int32_t> route{goal};
    // The bound stops a cyclic table (negative costs) from looping forever.
    for (size_t steps = 0; steps <= bound; ++steps) {
        const int32_t id = route.front();
        if (id < 0 || size_t(id) >= bound)
            break;
        const int32_t predecessor = predecessorOf(size_t(id));
        if (predecessor < 0)
            break;
        route.push_front(predecessor);
    }
    return route;
}

// A search's open entry as one integer that orders as the (distance, id)
// pair does: the distance's bits made to order as the float (no NaN enters
// the open set: a NaN candidate is never nearer), then the id, which is
// never negative.
uint64_t openKey(float distance, int32_t id) {
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return (uint64_t(bits) << 32) | uint32_t(id);
}

float openKeyDistance(uint64_t key) {
    uint32_t bits = uint32_t(key >> 32);
    bits = (bits & 0x80000000u) ? (bits & 0x7FFFFFFFu) : ~bits;
    float distance;
    std::memcpy(&distance, &bits, sizeof(distance));
    return distance;
}

int32_t openKeyId(uint64_t key) { return int32_t(uint32_t(key)); }

// The open set is a heap with four children a node, smallest key on top:
// half the levels of a binary heap, each child group within a cache line.
const size_t OPEN_HEAP_ARITY = 4;

void pushOpenKey(std::vector<uint64_t>& heap, uint64_t key) {
    size_t at = heap.size();
    heap.push_back(key);
    while (at > 0) {
        const size_t parent = (at - 1) / OPEN_HEAP_ARITY;
        if (heap[parent] <= key)
            break;
        heap[at] = heap[parent];
        at = parent;
    }
    heap[at] = key;
}

uint64_t popOpenKey(std::vector<uint64_t>& heap) {
    const uint64_t top = heap.front();
    const uint64_t last = heap.back();
    heap.pop_back();
    const size_t count = heap.size();
    if (count == 0)
        return top;
    size_t at = 0;
    for (;;) {
        const size_t first = at * OPEN_HEAP_ARITY + 1;
        if (first >= count)
            break;
        const size_t end = std::min(first + OPEN_HEAP_ARITY, count);
        size_t smallest = first;
        for (size_t child = first + 1; child < end; ++child) {
            if (heap[child] < heap[smallest])
                smallest = child;
        }
        if (heap[smallest] >= last)
            break;
        heap[at] = heap[smallest];
        at = smallest;
    }
    heap[at] = last;
    return top;
}

// The last revision any network took.
std::atomic<uint64_t> lastRevision{0};

}  // namespace

RoadNetwork::RoadNetwork() : mRevision(++lastRevision) {}

void RoadNetwork::noteChange() {
    mRevision = ++lastRevision;
    mIndexesStale = true;
}

int32_t RoadNetwork::addNode(const RoadNetworkNode& node) {
    const int32_t id = mNextId++;
    mNodes[id] = node;
    mIdBound = std::max(mIdBound, id + 1);
    noteChange();
    return id;
}

void RoadNetwork::removeNode(int32_t id) {
    mNodes.erase(id);
    noteChange();
}

void RoadNetwork::connect(int32_t from, int32_t to, float length, float extraCost, bool quiet) {
    mIdBound = std::max({mIdBound, from + 1, to + 1});
    ConnectionList& list = mGraph[from];
    for (const RoadNetworkConnection& connection : list) {
        if (connection.target == to) {
            if (!quiet)
                log("WARNING, connection in road network already exists, skipping");
            return;
        }
    }
    noteChange();
    list.push_back(RoadNetworkConnection{to, length, extraCost});
}

void RoadNetwork::connectBoth(int32_t a, int32_t b, float length, float extraCost, bool quiet) {
    connect(a, b, length, extraCost, quiet);
    connect(b, a, length, extraCost, quiet);
}

void RoadNetwork::connectByDistance(int32_t a, int32_t b, bool quiet) {
    const float distance = std::sqrt(distanceSquaredXZ(getNode(a).position, getNode(b).position));
    connectBoth(a, b, distance, 0.0f, quiet);
}

void RoadNetwork::removeConnection(int32_t from, int32_t to) {
    auto entry = mGraph.find(from);
    if (entry == mGraph.end())
        return;
    ConnectionList& list = entry->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->target == to) {
            noteChange();
            list.erase(it);
            break;
        }
    }
    if (list.empty())
        mGraph.erase(entry);
}

void RoadNetwork::pruneNodes() {
    std::vector<int32_t> lonely;
    for (const auto& node : mNodes) {
        if (mGraph.find(node.first) == mGraph.end())
            lonely.push_back(node.first);
    }
    for (int32_t id : lonely) {
        logVerbose("removing node id=" + std::to_string(id));
        mNodes.erase(id);
    }
    noteChange();
}

void RoadNetwork::refreshIndexes() const {
    if (!mIndexesStale)
        return;
    mIndexesStale = false;
    mNodesById.assign(size_t(mIdBound), nullptr);
    for (const auto& node : mNodes) {
        if (node.first >= 0 && node.first < mIdBound)
            mNodesById[size_t(node.first)] = &node.second;
    }
    mLinkStarts.assign(size_t(mIdBound) + 1, 0);
    mLinks.clear();
    for (const auto& entry : mGraph) {
        if (entry.first >= 0 && entry.first < mIdBound) {
            mLinkStarts[size_t(entry.first) + 1] = uint32_t(entry.second.size());
            mLinks.insert(mLinks.end(), entry.second.begin(), entry.second.end());
        }
    }
    for (size_t i = 1; i < mLinkStarts.size(); ++i)
        mLinkStarts[i] += mLinkStarts[i - 1];

    mGridColumns = 0;
    mGridRows = 0;
    mCellStarts.clear();
    mCellNodes.clear();
    if (mNodes.empty())
        return;
    float minX = std::numeric_limits<float>::max();
    float minZ = minX;
    float maxX = -minX;
    float maxZ = -minX;
    for (const auto& node : mNodes) {
        const Ogre::Vector3& p = node.second.position;
        // Such a node is left to the scans, which treat it as they always did.
        if (!isFiniteXZ(p))
            return;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    const double width = double(maxX) - double(minX);
    const double depth = double(maxZ) - double(minZ);
    if (width > FARTHEST_INDEXED || depth > FARTHEST_INDEXED)
        return;
    const double nodes = double(mNodes.size());
    double cell = std::sqrt(std::max(width, 1.0) * std::max(depth, 1.0) * double(NODES_PER_CELL) / nodes);
    cell = std::max({cell, 1.0, width / double(MOST_CELLS_ALONG), depth / double(MOST_CELLS_ALONG)});
    mCellSize = float(cell);
    mGridOriginX = minX;
    mGridOriginZ = minZ;
    mGridColumns = int32_t(width / double(mCellSize)) + 1;
    mGridRows = int32_t(depth / double(mCellSize)) + 1;

    // A counting sort by cell; the node table's id order is kept in a cell.
    std::vector<int32_t> cells;
    cells.reserve(mNodes.size());
    mCellStarts.assign(size_t(mGridColumns) * size_t(mGridRows) + 1, 0);
    for (const auto& node : mNodes) {
        const Ogre::Vector3& p = node.second.position;
        const int32_t column = std::min(mGridColumns - 1, int32_t((double(p.x) - mGridOriginX) / double(mCellSize)));
        const int32_t row = std::min(mGridRows - 1, int32_t((double(p.z) - mGridOriginZ) / double(mCellSize)));
        cells.push_back(row * mGridColumns + column);
        ++mCellStarts[size_t(cells.back()) + 1];
    }
    for (size_t i = 1; i < mCellStarts.size(); ++i)
        mCellStarts[i] += mCellStarts[i - 1];
    mCellNodes.resize(mNodes.size());
    std::vector<int32_t> filled(mCellStarts.begin(), mCellStarts.end() - 1);
    size_t k = 0;
    for (const auto& node : mNodes) {
        const int32_t slot = filled[size_t(cells[k++])]++;
        mCellNodes[size_t(slot)] = IndexedNode{node.second.position.x, node.second.position.z, node.first};
    }
}

bool RoadNetwork::canSearchIndex(const Ogre::Vector3& position) const {
    return mGridColumns > 0 && isFiniteXZ(position) &&
           std::fabs(double(position.x) - mGridOriginX) < FARTHEST_INDEXED &&
           std::fabs(double(position.z) - mGridOriginZ) < FARTHEST_INDEXED;
}

template <typename Visit, typename Reach>
void RoadNetwork::visitNearby(const Ogre::Vector3& position, Visit visit, Reach reach) const {
    const double cell = double(mCellSize);
    const double fx = (double(position.x) - mGridOriginX) / cell;
    const double fz = (double(position.z) - mGridOriginZ) / cell;
    // The position's own cell, which may lie outside the grid.
    const int32_t cx = int32_t(std::floor(fx));
    const int32_t cz = int32_t(std::floor(fz));
    const int32_t lastColumn = mGridColumns - 1;
    const int32_t lastRow = mGridRows - 1;
    const int32_t firstRing = std::max({0, -cx, cx - lastColumn, -cz, cz - lastRow});
    const int32_t lastRing = std::max({std::abs(cx), std::abs(cx - lastColumn), std::abs(cz), std::abs(cz - lastRow)});
    auto visitCell = [&](int32_t column, int32_t row) {
        const size_t index = size_t(row) * size_t(mGridColumns) + size_t(column);
        for (int32_t i = mCellStarts[index]; i < mCellStarts[index + 1]; ++i)
            visit(mCellNodes[size_t(i)]);
    };
    for (int32_t ring = firstRing; ring <= lastRing; ++ring) {
        if (ring > 0) {
            // Every cell of this ring lies outside the square of the cells
            // nearer than it, which holds the position.
            const double gap = cell * std::min({fx - double(cx - ring + 1), double(cx + ring) - fx,
                                                fz - double(cz - ring + 1), double(cz + ring) - fz});
            const double farthest = double(reach());
            if (gap > 0.0 && gap * gap > farthest * (1.0 + REACH_MARGIN))
                break;
        }
        const int32_t left = std::max(cx - ring, 0);
        const int32_t right = std::min(cx + ring, lastColumn);
        for (int32_t row : {cz - ring, cz + ring}) {
            if (row >= 0 && row <= lastRow) {
                for (int32_t column = left; column <= right; ++column)
                    visitCell(column, row);
            }
            if (ring == 0)
                break;
        }
        if (ring == 0)
            continue;
        const int32_t top = std::max(cz - ring + 1, 0);
        const int32_t bottom = std::min(cz + ring - 1, lastRow);
        for (int32_t column : {cx - ring, cx + ring}) {
            if (column < 0 || column > lastColumn)
                continue;
            for (int32_t row = top; row <= bottom; ++row)
                visitCell(column, row);
        }
    }
}

const RoadNetworkNode& RoadNetwork::getNode(int32_t id) const {
    // Between changes, once a query has built the indexes, they answer; a
    // network being built is read through its table.
    if (!mIndexesStale && id >= 0 && size_t(id) < mNodesById.size() && mNodesById[size_t(id)])
        return *mNodesById[size_t(id)];
    auto it = mNodes.find(id);
    if (it == mNodes.end()) {
        log("ERROR, querying non-existent road network node id=" + std::to_string(id));
        fatalError();
    }
    return it->second;
}

bool RoadNetwork::hasPlainConnection(const ConnectionList& list, int32_t id) {
    for (const RoadNetworkConnection& connection : list) {
        if (connection.target == id && connection.extraCost <= 0.0f)
            return true;
    }
    return false;
}

const RoadNetworkConnection* RoadNetwork::findConnection(int32_t from, int32_t to) const {
    // Between changes, once a query has built the indexes, the array of
    // every connection answers; a network being built is read through its
    // table.
    if (!mIndexesStale && from >= 0 && from < mIdBound) {
        const uint32_t last = mLinkStarts[size_t(from) + 1];
        for (uint32_t link = mLinkStarts[size_t(from)]; link < last; ++link) {
            if (mLinks[link].target == to)
                return &mLinks[link];
        }
        return nullptr;
    }
    const auto entry = mGraph.find(from);
    if (entry == mGraph.end())
        return nullptr;
    for (const RoadNetworkConnection& connection : entry->second) {
        if (connection.target == to)
            return &connection;
    }
    return nullptr;
}

int32_t RoadNetwork::findNearestNode(const Ogre::Vector3& position, float* distance) const {
    refreshIndexes();
    int32_t best = -1;
    float bestSquared = SEARCH_RADIUS_SQUARED;
    if (canSearchIndex(position)) {
        // The grid visits nodes out of id order: a tie goes to the smaller id.
        visitNearby(
            position,
            [&](const IndexedNode& node) {
                const float squared = distanceSquaredXZ(node.x, node.z, position);
                if (squared < bestSquared || (squared == bestSquared && best >= 0 && node.id < best)) {
                    bestSquared = squared;
                    best = node.id;
                }
            },
            [&]() { return bestSquared; });
        if (best >= 0 && distance)
            *distance = std::sqrt(bestSquared);
        return best;
    }
    for (const auto& node : mNodes) {
        const float squared = distanceSquaredXZ(node.second.position, position);
        if (squared < bestSquared) {
            bestSquared = squared;
            best = node.first;
        }
    }
    if (best >= 0 && distance)
        *distance = std::sqrt(bestSquared);
    return best;
}

std::vector<int32_t> RoadNetwork::findNearestNodes(const Ogre::Vector3& position, uint32_t count) const {
    refreshIndexes();
    if (count > 0 && canSearchIndex(position)) {
        // The count smallest (squared distance, id) pairs, in order: what
        // the scan below keeps, whatever order the grid visits nodes in.
        std::vector<std::pair<float, int32_t>> best;
        best.reserve(size_t(count) + 1);
        visitNearby(
            position,
            [&](const IndexedNode& node) {
                const std::pair<float, int32_t> entry(distanceSquaredXZ(node.x, node.z, position), node.id);
                if (best.size() == count && !(entry < best.back()))
                    return;
                best.insert(std::upper_bound(best.begin(), best.end(), entry), entry);
                if (best.size() > count)
                    best.pop_back();
            },
            [&]() {
                return best.size() < count ? std::numeric_limits<float>::infinity() : best.back().first;
            });
        std::vector<int32_t> ids;
        ids.reserve(best.size());
        for (const auto& entry : best)
            ids.push_back(entry.second);
        return ids;
    }
    std::set<std::pair<float, int32_t>> nearest;
    if (count > 0) {
        for (const auto& node : mNodes) {
            const float squared = distanceSquaredXZ(node.second.position, position);
            if (nearest.size() < count) {
                nearest.emplace(squared, node.first);
            } else if (squared < nearest.rbegin()->first) {
                nearest.emplace(squared, node.first);
                nearest.erase(std::prev(nearest.end()));
            }
        }
    }
    std::vector<int32_t> ids;
    ids.reserve(nearest.size());
    for (const auto& entry : nearest) {
        ids.push_back(entry.second);
    }
    return ids;
}

int32_t RoadNetwork::findNearestNodeAhead(const Ogre::Vector3& position, const Ogre::Vector3& heading) const {
    const Ogre::Vector3 forward = flatHeading(heading);
    int32_t best = -1;
    float bestSquared = SEARCH_RADIUS_SQUARED;
    for (const auto& node : mNodes) {
        float squared = distanceSquaredXZ(node.second.position, position);
        // The sign of the dot product needs no normalised direction, so a
        // node at the query position (no direction) simply counts as ahead.
        const Ogre::Vector3 offset(node.second.position.x - position.x, 0.0f, node.second.position.z - position.z);
        if (offset.dotProduct(forward) < 0.0f)
            squared *= 3.0f;
        if (squared < bestSquared) {
            bestSquared = squared;
            best = node.first;
        }
    }
    return best;
}

float RoadNetwork::getDistanceToNearestConnection(const Ogre::Vector3& position) const {
    const Ogre::Vector3 flatPosition(position.x, 0.0f, position.z);
    float best = -1.0f;
    for (const auto& entry : mGraph) {
        for (const RoadNetworkConnection& connection : entry.second) {
            Ogre::Vector3 a = getNode(entry.first).position;
            Ogre::Vector3 b = getNode(connection.target).position;
            a.y = 0.0f;
            b.y = 0.0f;
            const float distance = std::sqrt(distanceSquaredXZ(closestPointOnSegment(a, b, flatPosition), flatPosition));
            if (best < 0.0f || distance < best)
                best = distance;
        }
    }
    return best;
}

template <typename Tables>
void RoadNetwork::search(int32_t start, int32_t goal, Tables& tables, bool headingPenalty,
                         const Ogre::Vector3& heading) const {
    const Ogre::Vector3 forward = headingPenalty ? flatHeading(heading) : Ogre::Vector3::ZERO;
    if (start < 0 || start >= mIdBound)
        return;
    tables.reach(size_t(start), 0.0f, -1);

    // The open set as a heap of (distance, id) keys, smallest first; a
    // node whose distance drops enters again and its older, larger key is
    // passed over when it comes up, so the keys taken are those an ordered
    // set with removal would give.
    std::vector<uint64_t>& open = mOpen;
    // Held locally: the tables' writes could otherwise alias the arrays'
    // own pointers, which would be reloaded for every link.
    const uint32_t* const linkStarts = mLinkStarts.data();
    const RoadNetworkConnection* const links = mLinks.data();
    open.clear();
    pushOpenKey(open, openKey(0.0f, start));
    while (!open.empty()) {
        const uint64_t current = popOpenKey(open);
        const int32_t id = openKeyId(current);
        const float base = tables.distance(size_t(id));
        if (openKeyDistance(current) != base)
            continue;
        if (id == goal)
            break;
        const uint32_t last = linkStarts[size_t(id) + 1];
        for (uint32_t link = linkStarts[size_t(id)]; link < last; ++link) {
            const RoadNetworkConnection& connection = links[link];
            float cost = connection.length + connection.extraCost;
            if (headingPenalty && id == start) {
                const Ogre::Vector3 direction =
                    normalisedIfLong(getNode(connection.target).position - getNode(start).position);
                if (direction.dotProduct(forward) < 0.0f)
                    cost += HEADING_PENALTY;
            }
            const float candidate = base + cost;
            // No node has a negative id; the rest lie within the bound.
            if (connection.target < 0)
                continue;
            if (tables.distance(size_t(connection.target)) > candidate) {
                tables.reach(size_t(connection.target), candidate, id);
                pushOpenKey(open, openKey(candidate, connection.target));
            }
        }
    }
}

void RoadNetwork::findRoute(int32_t start, int32_t goal, DistanceTable& distances, PredecessorTable& predecessors,
                            bool headingPenalty, const Ogre::Vector3& heading) const {
    refreshIndexes();
    distances.assign(size_t(mIdBound), UNREACHED);
    predecessors.assign(size_t(mIdBound), -1);
    CallerTables tables{distances, predecessors};
    search(start, goal, tables, headingPenalty, heading);
}

std::list<int32_t> RoadNetwork::findRoute(int32_t start, int32_t goal, bool headingPenalty,
                                          const Ogre::Vector3& heading) const {
    refreshIndexes();
    const size_t ids = size_t(mIdBound);
    if (mSearchEntries.size() < ids)
        mSearchEntries.resize(ids, SearchEntry{0, UNREACHED, -1});
    // Stamp 0 is never a search's, so entries never stamped read as unreached.
    if (++mSearchStamp == 0) {
        for (SearchEntry& entry : mSearchEntries)
            entry.stamp = 0;
        mSearchStamp = 1;
    }
    StampedTables<SearchEntry> tables{mSearchEntries.data(), mSearchStamp};
    search(start, goal, tables, headingPenalty, heading);
    return routeTo(goal, ids, [&](size_t id) { return tables.predecessor(id); });
}

std::list<int32_t> RoadNetwork::extractRoute(int32_t goal, const PredecessorTable& predecessors) {
    return routeTo(goal, predecessors.size(), [&](size_t id) { return predecessors[id]; });
}

void RoadNetwork::selfTest() const {
    log("doing network test");
    for (const auto& start : mNodes) {
        for (const auto& goal : mNodes) {
            DistanceTable distances;
            PredecessorTable predecessors;
            findRoute(start.first, goal.first, distances, predecessors, false, Ogre::Vector3(0.0f, 0.0f, 1.0f));
        }
    }
    log("test ok");
}
