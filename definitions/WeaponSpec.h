#pragma once

#include "definitions/Modifiers.h"
#include "items/ItemSpecification.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The definition of a kind of weapon.
class WeaponSpec : public ItemSpecification {
public:
    WeaponSpec() = default;
    WeaponSpec(const WeaponSpec&) = delete;
    WeaponSpec& operator=(const WeaponSpec&) = delete;

    // The position in the game's weapon list.
    int32_t getIndex() const { return index; }

    int32_t index = 0;
    // Firing effects, in order; empty for the default firing effect.
    std::vector<int32_t> effects;
    // Accuracy factor by stance index (0 still, 1 walking, 2 running,
    // 3 crouching, 4 crouch moving, 5 prone, 6 prone moving, 7 over a wall).
    std::map<int32_t, float> stanceAccuracies = {{0, 0.85f}, {1, 0.675f}, {2, 0.3f}, {3, 0.9f},
                                                 {4, 0.75f}, {5, 0.93f}, {6, 0.3f}, {7, 0.85f}};
    // 0.75 for a stance the table lacks.
    float getStanceAccuracy(int32_t stance) const {
        auto found = stanceAccuracies.find(stance);
        return found == stanceAccuracies.end() ? 0.75f : found->second;
    }
    ItemModifiers modifiers;
    bool suppressed = false;
    float sustained_fire_diminish_rate = 0.1f;
    bool can_shoot_standing = true;
    bool can_shoot_crouching = true;
    bool can_shoot_prone = true;
    // Smallest cosine of the soldier's aim turn per step while firing.
    float character_rotation_speed_limit = 0.95f;
    // Animation ids by action state.
    std::map<int32_t, std::vector<int32_t>> stateAnimationIds;
    // A random id of the state's animations; -1 when it has none.
    int32_t pickAnimation(int32_t state) const;
    // As the definition names them, and their ids once the map's resources
    // are loaded, in the same order.
    std::vector<std::string> tagNames;
    std::vector<int32_t> tagIds;
    // The definition's "class" (0 to 5) and kind value.
    int32_t weaponClass = 0;
    int32_t kind = 0;
    int32_t magazine_size = 0;
    float sight_range_modifier = 1.0f;
    bool carry_in_two_hands = true;
    // How far behind the weak hand the weapon is held when only that hand
    // holds it.
    float weak_hand_hold = 0.0f;
    // Sound indexes by key ("effect", "stab", the reload and cycle keys).
    std::map<std::string, int32_t> sounds;
};
