/*
 * Finds the bases that lie closest to a given block or to a set of source bases. selectFrontBases
 * uses findNearestBaseBlock to find each source's nearest capturable candidate, then widens that
 * choice by a margin.
 */
#include "ai/BaseProximity.h"

#include "core/MathUtil.h"
#include "factions/GovernArea.h"
#include "world/WorldBlock.h"

#include <algorithm>

namespace {

// Reported when no base is found, and the upper limit of the search: a base must be nearer than
// this.
const float NO_DISTANCE = 1000000.0f;

}  // namespace

void findNearestBaseBlock(const WorldBlock* block, const std::vector<GovernArea*>& bases, WorldBlock*& nearest,
                          float& distance, bool capturableOnly) {
    nearest = nullptr;
    distance = NO_DISTANCE;
    if (!block)
        return;
    const Ogre::Vector3 centre = block->getCenter();
    for (const GovernArea* base : bases) {
        if (!base || (capturableOnly && !base->isCapturable()))
            continue;
        WorldBlock* baseBlock = base->getWorldBlock();
        // A base in the starting block itself is passed over, so a source is not its own nearest
        // base.
        if (!baseBlock || baseBlock == block)
            continue;
        const float d = centre.distance(baseBlock->getCenter());
        if (d < distance) {
            nearest = baseBlock;
            distance = d;
        }
    }
}

void selectFrontBases(const std::vector<GovernArea*>& candidates, const std::vector<GovernArea*>& sources,
                      std::vector<GovernArea*>& out, float margin) {
    // Cleared before the inputs are read, so out must not be the same vector as candidates or
    // sources.
    out.clear();
    struct Front {
        float distance;
        const GovernArea* source;
    };
    // Runs parallel to out during the first pass: fronts[i] holds the closest source of out[i]. A
    // base reached from 100 and from 80 keeps the source at 80.
    std::vector<Front> fronts;
    for (const GovernArea* source : sources) {
        if (!source)
            continue;
        WorldBlock* block = nullptr;
        float distance = NO_DISTANCE;
        findNearestBaseBlock(source->getWorldBlock(), candidates, block, distance, true);
        if (!block)
            continue;
        GovernArea* base = block->getGovernArea();
        auto known = std::find(out.begin(), out.end(), base);
        if (known == out.end()) {
            out.push_back(base);
            fronts.push_back({distance, source});
        } else if (fronts[size_t(known - out.begin())].distance > distance) {
            fronts[size_t(known - out.begin())] = {distance, source};
        }
    }
    const size_t frontCount = fronts.size();
    for (size_t i = 0; i < frontCount; ++i) {
        // The source's block is set here, since a source without one found no nearest base and
        // made no front.
        const Ogre::Vector3 sourceCentre = fronts[i].source->getWorldBlock()->getCenter();
        for (GovernArea* candidate : candidates) {
            if (!candidate || candidate == out[i] || !candidate->isCapturable() || !candidate->getWorldBlock())
                continue;
            const float g = distanceXZ(sourceCentre, candidate->getWorldBlock()->getCenter());
            // With a front distance of 100 and a margin of 20, candidates nearer than 120 to that
            // source join. They go behind the fronts, so out[i] stays valid.
            if (fronts[i].distance + margin > g && std::find(out.begin(), out.end(), candidate) == out.end())
                out.push_back(candidate);
        }
    }
}
