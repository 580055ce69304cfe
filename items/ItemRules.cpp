#include "items/ItemRules.h"

#include "core/Log.h"
#include "core/physics/Animation.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "items/ItemSlot.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

#include <cmath>
#include <cstdint>

namespace {

// The slot type of the carried item.
const int32_t CARRY_SLOT = 4;

}  // namespace

void applyItemModifiers(const Game* game, const Character* character, ItemModifiers::ValueKind kind, float& value) {
    if (!character)
        return;
    const Person* person = character->getPerson();
    if (game && person) {
        const ItemSlot& slot = person->getItemSlot(CARRY_SLOT);
        const CarryItemSpec* spec = slot.amount > 0 && slot.index >= 0 ? game->getCarryItemSpec(slot.index) : nullptr;
        if (spec && spec->modifiers.getValueModifier(kind).isEnabled())
            spec->modifiers.getValueModifier(kind).apply(value);
    }
    const Weapon* weapon = character->getCurrentWeapon();
    const WeaponSpec* weaponSpec = weapon ? weapon->getSpec() : nullptr;
    if (weaponSpec && weaponSpec->modifiers.getValueModifier(kind).isEnabled())
        weaponSpec->modifiers.getValueModifier(kind).apply(value);
}

void findAnimationIndex(const std::map<int32_t, Animation>& animations, const std::string& key, int32_t& index) {
    if (key.empty())
        return;
    for (const auto& entry : animations) {
        if (entry.second.comment() == key) {
            index = entry.first;
            return;
        }
    }
    log("WARNING, animation key " + key + " not found");
}

int32_t countOtherFactions(const Game* game) {
    return game ? int32_t(game->getFactions().size()) - 1 : -1;
}

int32_t otherFactionIndex(int32_t faction, int32_t i, const Game* game) {
    if (countOtherFactions(game) <= 0)
        return -1;
    return i < faction ? i : i + 1;
}

bool matchesReservation(const std::string& playerName, const std::string& reservationName) {
    return reservationName.empty() || playerName.empty() || playerName == reservationName;
}

int32_t toXpKey(float xp) {
    const float shown = xp * 10000.0f;
    if (std::isnan(shown))
        return 0;
    // 2^31 is exact in a float; anything at or beyond it would not convert.
    if (shown >= 2147483648.0f)
        return INT32_MAX;
    if (shown <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(shown);
}

bool isWithinReach(const Ogre::Vector3& from, const Ogre::Vector3& to, float range, float height) {
    const Ogre::Vector3 d = from - to;
    if (!(std::fabs(d.x) + std::fabs(d.z) < range))
        return false;
    if (height <= 0.0f)
        return true;
    return (d.y >= 0.0f && d.y < 0.67f * height) || (d.y < 0.0f && -d.y < height);
}
