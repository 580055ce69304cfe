#include "factions/TeamInfo.h"

#include "config/SquadConfig.h"
#include "core/Log.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

#include <algorithm>

void PositionSlot::reset() {
    position = Ogre::Vector3::ZERO;
    reference = Ogre::Vector3::ZERO;
    occupant = nullptr;
    shieldCover = false;
}

bool weaponMatchesSlotTag(int32_t tagId, const Weapon* weapon) {
    if (tagId < 0)
        return true;
    return weapon && weapon->getSpec() && weapon->getSpec()->containsTagId(tagId);
}

// The squad's own logic comes with factions and command.
void TeamInfo::update(float) {}

void TeamInfo::setLeader(Character* leader) {
    mLeader = leader;
    const Person* person = leader ? leader->getPerson() : nullptr;
    mSquadConfigIndex = person ? person->getSquadConfigIndex() : -1;
    mSoldierGroup = person ? person->getSoldierGroup() : nullptr;
}

int32_t TeamInfo::findMemberIndex(const Character* character) const {
    auto found = std::find(mMembers.begin(), mMembers.end(), character);
    return found == mMembers.end() ? -1 : int32_t(found - mMembers.begin());
}

void TeamInfo::join(Character* character) {
    if (!character)
        return;
    mMembers.push_back(character);
    int32_t slot = findBestSlot(character);
    if (slot < 0) {
        log("WARNING, something wrong happening with joining to a squad");
        slot = int32_t(mMembers.size());
    }
    mMemberSlots[character] = slot;
}

void TeamInfo::removeMember(Character* character) {
    auto found = std::find(mMembers.begin(), mMembers.end(), character);
    if (found != mMembers.end())
        mMembers.erase(found);
    mMemberSlots.erase(character);
}

int32_t TeamInfo::findBestSlot(const Character* character) const {
    if (mSquadConfigIndex == -1)
        return -1;
    if (!mLeader) {
        log("WARNING, getting best slot for character in team, no leader");
        return -1;
    }
    const SquadConfig* config = mGame ? mGame->getSquadConfig(mSquadConfigIndex) : nullptr;
    if (!config || !character)
        return -1;
    const Person* person = mLeader->getPerson();
    const int32_t limit = person ? person->getSquadSizeSetting() : -1;
    for (size_t i = 0; i < config->slots.size(); ++i) {
        if (limit >= 0 && int32_t(i) >= limit)
            return -1;
        if (isSlotTaken(int32_t(i)))
            continue;
        const SquadSlot& slot = config->slots[i];
        if (weaponMatchesSlotTag(slot.weapon1TagId, character->getPrimaryWeapon()) &&
            weaponMatchesSlotTag(slot.weapon2TagId, character->getSecondaryWeapon()))
            return int32_t(i);
    }
    return -1;
}

bool TeamInfo::isSlotTaken(int32_t index) const {
    for (const auto& entry : mMemberSlots)
        if (entry.second == index)
            return true;
    return false;
}

float TeamInfo::getJoinMargin(const Character* character) const {
    if (mSquadConfigIndex == -1)
        return -1.0f;
    const int32_t slot = findBestSlot(character);
    const Person* person = mLeader ? mLeader->getPerson() : nullptr;
    if (slot < 0 || !person)
        return -1.0f;
    return person->getSquadXpMargin(slot);
}

float TeamInfo::getSlotMargin(const Character* member) const {
    const Person* person = mLeader ? mLeader->getPerson() : nullptr;
    if (!person)
        return -1.0f;
    if (person->getOrderClass() == Person::VEHICLE_ORDER_CLASS) {
        const Vehicle* vehicle = mLeader->getVehicle();
        if (vehicle && vehicle->getSpec() && vehicle->getSpec()->designated_squad_as_driver_only)
            return -1.0f;
    }
    if (mSquadConfigIndex == -1)
        return -1.0f;
    const int32_t slot = getMemberSlot(member);
    if (slot < 0)
        return -1.0f;
    return person->getSquadXpMargin(slot);
}

int32_t TeamInfo::getMemberSlot(const Character* member) const {
    auto found = mMemberSlots.find(member);
    return found == mMemberSlots.end() ? -1 : found->second;
}
