#pragma once

#include <cstdint>
#include <vector>

// What carrying an item changes. A definition that does not define a
// modifier leaves it disabled; callers test isEnabled before applying.
struct Modifier {
    bool isEnabled() const { return enabled; }

    bool enabled = false;
};

// Turns one character state a hit causes into another.
struct CharacterStateModifier : Modifier {
    void set(int32_t input, int32_t output, bool consumes);
    // The input state becomes the output state (true); other states are left.
    bool apply(int32_t& state) const;
    bool consumesItem() const { return consumes_item; }

    int32_t inputState = 0;
    int32_t outputState = 0;
    bool consumes_item = true;
};

// Shifts a value by a fixed amount.
struct ValueModifier : Modifier {
    void set(float amount);
    void apply(float& x) const { x += value; }
    float getValue() const { return value; }

    float value = 0.0f;
};

// The modifiers of weapon and carry item definitions.
struct ItemModifiers {
    // The value modifiers by kind, as item rules name them.
    enum ValueKind { SPEED = 0, HIT_SUCCESS_PROBABILITY, BACKPACK_WEIGHT_CAPACITY, DETECTABILITY, NIGHT_DETECTABILITY };
    const ValueModifier& getValueModifier(ValueKind kind) const;

    std::vector<CharacterStateModifier> projectile_hit_result;
    std::vector<CharacterStateModifier> projectile_blast_result;
    std::vector<CharacterStateModifier> melee_hit_result;
    ValueModifier speed;
    ValueModifier hit_success_probability;
    ValueModifier backpack_weight_capacity;
    ValueModifier detectability;
    ValueModifier night_detectability;
};

// The modifiers of vehicle definitions, added to the blasts that reach them.
struct VehicleModifiers {
    enum Kind { BLAST_RANGE = 0, BLAST_DAMAGE = 1 };

    ValueModifier blast_range;
    ValueModifier blast_damage;
};
