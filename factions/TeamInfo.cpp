#include "factions/TeamInfo.h"

#include <algorithm>

// The squad's own logic comes with factions and command.
void TeamInfo::update(float) {}

int32_t TeamInfo::findMemberIndex(const Character* character) const {
    auto found = std::find(mMembers.begin(), mMembers.end(), character);
    return found == mMembers.end() ? -1 : int32_t(found - mMembers.begin());
}

void TeamInfo::join(Character* character) {
    if (character && findMemberIndex(character) < 0)
        mMembers.push_back(character);
}

void TeamInfo::removeMember(Character* character) {
    auto found = std::find(mMembers.begin(), mMembers.end(), character);
    if (found != mMembers.end())
        mMembers.erase(found);
}
