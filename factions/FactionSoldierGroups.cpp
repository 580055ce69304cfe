/*
 * Creates a faction's soldier groups and draws one at random by spawn score. Group 0 is the base:
 * groups added after it take over its equipment and names, and lookups of unknown ids fall back to
 * it. accumulateSoldierGroupWeights must run after scores or groups change, since pickSoldierGroup
 * relies on its running sums.
 */
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "factions/Faction.h"

// An id already present keeps its group and old name, but its lists are set from group 0 again.
// Without a group 0, nothing is taken over.
SoldierGroup* Faction::addSoldierGroup(int32_t id, const std::string& name) {
    std::unique_ptr<SoldierGroup>& group = mSoldierGroups[id];
    if (!group)
        group.reset(new SoldierGroup(id, name));
    logVerbose("adding soldier group " + name + " with id " + std::to_string(id));
    logVerbose(group->getName());
    auto found = mSoldierGroups.find(0);
    if (found != mSoldierGroups.end() && found->second.get() != group.get()) {
        const SoldierGroup& base = *found->second;
        group->setWeapons(base.getWeapons());
        group->setProjectiles(base.getProjectiles());
        group->setCarryItems(base.getCarryItems());
        group->setVehicles(base.getVehicles());
        group->setCalls(base.getCalls());
        group->setNames(base.getFirstNames(), base.getLastNames());
    }
    return group.get();
}

SoldierGroup* Faction::getSoldierGroupOrDefault(int32_t id) const {
    auto found = mSoldierGroups.find(id);
    if (found != mSoldierGroups.end())
        return found->second.get();
    log("WARNING, getting soldier group with id " + std::to_string(id) + ", not found, groups " +
        std::to_string(mSoldierGroups.size()));
    return getSoldierGroup(0);
}

// Scores of 2, 0 and 3 give sums of 2, 2 and 5.
void Faction::accumulateSoldierGroupWeights() {
    float sum = 0.0f;
    for (auto& entry : mSoldierGroups) {
        sum += entry.second->getSpawnScore();
        entry.second->setSpawnScoreSum(sum);
    }
}

SoldierGroup* Faction::pickSoldierGroup() const {
    if (mSoldierGroups.empty())
        return nullptr;
    // The last group's sum is the total. With sums 2, 2 and 5, a draw of 1 picks the first group
    // and 2.5 the third; the second, with score 0, is never picked.
    const float x = randomRange(0.0f, mSoldierGroups.rbegin()->second->getSpawnScoreSum());
    for (const auto& entry : mSoldierGroups) {
        if (entry.second->getSpawnScoreSum() > x)
            return entry.second.get();
    }
    // Reached when no sum exceeds the draw, as when every score is zero.
    return mSoldierGroups.begin()->second.get();
}
