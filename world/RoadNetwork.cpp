#include "world/RoadNetwork.h"

#include "core/Log.h"
#include "core/MathUtil.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <utility>

namespace {

const float SEARCH_RADIUS_SQUARED = 1000000.0f;
const float HEADING_PENALTY = 15.0f;

float distanceSquaredXZ(const Ogre::Vector3& a, const Ogre::Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

Ogre::Vector3 flatHeading(const Ogre::Vector3& heading) {
    return normalisedIfLong(Ogre::Vector3(heading.x, 0.0f, heading.z));
}

}  // namespace

int32_t RoadNetwork::addNode(const RoadNetworkNode& node) {
    const int32_t id = mNextId++;
    mNodes[id] = node;
    return id;
}

void RoadNetwork::removeNode(int32_t id) {
    mNodes.erase(id);
}

void RoadNetwork::connect(int32_t from, int32_t to, float length, float extraCost, bool quiet) {
    ConnectionList& list = mGraph[from];
    for (const RoadNetworkConnection& connection : list) {
        if (connection.target == to) {
            if (!quiet)
                log("WARNING, connection in road network already exists, skipping");
            return;
        }
    }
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
}

const RoadNetworkNode& RoadNetwork::getNode(int32_t id) const {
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

int32_t RoadNetwork::findNearestNode(const Ogre::Vector3& position, float* distance) const {
    int32_t best = -1;
    float bestSquared = SEARCH_RADIUS_SQUARED;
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

void RoadNetwork::findRoute(int32_t start, int32_t goal, DistanceTable& distances, PredecessorTable& predecessors,
                            bool headingPenalty, const Ogre::Vector3& heading) const {
    const Ogre::Vector3 forward = headingPenalty ? flatHeading(heading) : Ogre::Vector3::ZERO;
    const float unreached = std::numeric_limits<float>::max();
    distances.clear();
    predecessors.clear();
    for (const auto& entry : mGraph) {
        distances[entry.first] = unreached;
        for (const RoadNetworkConnection& connection : entry.second) {
            distances[connection.target] = unreached;
        }
    }
    distances[start] = 0.0f;

    std::set<std::pair<float, int32_t>> open;
    open.emplace(0.0f, start);
    while (!open.empty()) {
        const std::pair<float, int32_t> current = *open.begin();
        open.erase(open.begin());
        const int32_t id = current.second;
        if (id == goal)
            break;
        auto entry = mGraph.find(id);
        if (entry == mGraph.end())
            continue;
        const float base = distances[id];
        for (const RoadNetworkConnection& connection : entry->second) {
            float cost = connection.length + connection.extraCost;
            if (headingPenalty && id == start) {
                const Ogre::Vector3 direction =
                    normalisedIfLong(getNode(connection.target).position - getNode(start).position);
                if (direction.dotProduct(forward) < 0.0f)
                    cost += HEADING_PENALTY;
            }
            const float candidate = base + cost;
            float& known = distances[connection.target];
            if (known > candidate) {
                open.erase(std::make_pair(known, connection.target));
                known = candidate;
                predecessors[connection.target] = id;
                open.emplace(candidate, connection.target);
            }
        }
    }
}

std::list<int32_t> RoadNetwork::extractRoute(int32_t goal, const PredecessorTable& predecessors) {
    std::list<int32_t> route{goal};
    // The bound stops a cyclic table (negative costs) from looping forever.
    for (size_t steps = 0; steps <= predecessors.size(); ++steps) {
        auto it = predecessors.find(route.front());
        if (it == predecessors.end())
            break;
        route.push_front(it->second);
    }
    return route;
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
