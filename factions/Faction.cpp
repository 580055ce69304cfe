#include "factions/Faction.h"

#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "factions/FactionController.h"
#include "items/Vehicle.h"

#include <iterator>

Faction::Faction() = default;
Faction::~Faction() = default;

void Faction::init(Game* game) {
    mGame = game;
    addSoldierGroup(0, "default");
    mController.reset(new FactionController());
    mRanks.clear();
    mActive = true;
}

void Faction::setNames(const std::string& name, const std::string& secondName) {
    mName = name;
    mSecondName = secondName;
}

std::string Faction::getStateIcon(const std::string& key) const {
    auto found = mStateIcons.find(key);
    return found != mStateIcons.end() ? found->second : std::string();
}

void Faction::addRank(const FactionRank& rank) {
    mRanks[rank.xp] = rank;
}

const FactionRank& Faction::findRank(float xp, int32_t* count) const {
    // Only a faction that was never configured has no ranks.
    static const FactionRank NO_RANK;
    int32_t below = 0;
    const FactionRank* found = mRanks.empty() ? &NO_RANK : &mRanks.begin()->second;
    for (const auto& entry : mRanks) {
        if (entry.first > xp)
            break;
        found = &entry.second;
        ++below;
    }
    if (count)
        *count = below;
    return *found;
}

int32_t Faction::getRankIndex(float xp) const {
    int32_t count = 0;
    findRank(xp, &count);
    return count;
}

float Faction::getRankXp(int32_t position) const {
    if (mRanks.empty())
        return 0.0f;
    if (position <= 1)
        return mRanks.begin()->first;
    if (size_t(position) >= mRanks.size())
        return mRanks.rbegin()->first;
    return std::next(mRanks.begin(), position - 1)->first;
}

bool Faction::isHostileVehicle(const Vehicle* vehicle) const {
    return vehicle && vehicle->getOwnerId() != mIndex;
}

// The per-block values come with factions and command.
void Faction::initBlockValues(int32_t) {}


SoldierGroup* Faction::getSoldierGroup(int32_t id) const {
    auto found = mSoldierGroups.find(id);
    if (found != mSoldierGroups.end())
        return found->second.get();
    log("ERROR, getting soldier group with id " + std::to_string(id) + ", not found, groups " +
        std::to_string(mSoldierGroups.size()));
    for (const auto& group : mSoldierGroups)
        log("id=" + std::to_string(group.first) + ", name=" + group.second->getName());
    fatalError();
}

int32_t Faction::findSoldierGroupId(const std::string& name) const {
    for (const auto& group : mSoldierGroups)
        if (group.second->getName() == name)
            return group.first;
    return -1;
}
