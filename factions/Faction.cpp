#include "factions/Faction.h"

#include "config/SoldierGroup.h"
#include "core/Log.h"

Faction::Faction() = default;
Faction::~Faction() = default;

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
