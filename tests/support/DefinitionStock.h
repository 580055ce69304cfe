#pragma once

#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "tests/support/GameTestAccess.h"

#include <string>
#include <vector>

namespace TestSupport {

// Bare weapon and grenade definitions under the given keys, appended to the
// game's lists with their indexes; the game deletes them.
inline void addWeapons(Game& game, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        WeaponSpec* weapon = new WeaponSpec();
        weapon->key = key;
        weapon->index = int32_t(GameTestAccess::weaponSpecs(game).size());
        GameTestAccess::weaponSpecs(game).push_back(weapon);
    }
}

inline void addGrenade(Game& game, const std::string& key) {
    GrenadeSpec* grenade = new GrenadeSpec();
    grenade->key = key;
    grenade->projectile.index = int32_t(GameTestAccess::grenadeSpecs(game).size());
    GameTestAccess::grenadeSpecs(game).push_back(grenade);
}

}  // namespace TestSupport
