/*
 * Checks the state and value modifiers of items and vehicles: when they change their argument, and
 * that freshly made ones are disabled and add nothing.
 */
#include "definitions/Modifiers.h"

#include <gtest/gtest.h>

namespace {

TEST(ModifiersTest, CharacterStateModifierIgnoresItsEnabledFlag) {
    CharacterStateModifier modifier;
    EXPECT_FALSE(modifier.isEnabled());
    EXPECT_TRUE(modifier.consumesItem());
    modifier.inputState = 1;
    modifier.outputState = 3;
    int32_t state = 1;
    // The modifier applies although isEnabled() is false; only the match with inputState counts,
    // so 1 becomes 3.
    EXPECT_TRUE(modifier.apply(state));
    EXPECT_EQ(state, 3);

    modifier.set(3, 4, false);
    EXPECT_TRUE(modifier.isEnabled());
    EXPECT_FALSE(modifier.consumesItem());
    state = 2;
    // State 2 does not match the input 3, so the call returns false and leaves the state alone.
    EXPECT_FALSE(modifier.apply(state));
    EXPECT_EQ(state, 2);
    state = 3;
    EXPECT_TRUE(modifier.apply(state));
    EXPECT_EQ(state, 4);
}

TEST(ModifiersTest, ValueModifierAddsItsValue) {
    ValueModifier modifier;
    float x = 1.0f;
    modifier.apply(x);
    EXPECT_FLOAT_EQ(x, 1.0f);
    modifier.set(-0.2f);
    EXPECT_TRUE(modifier.isEnabled());
    EXPECT_FLOAT_EQ(modifier.getValue(), -0.2f);
    // The value is added, not multiplied: 1.0 + (-0.2) gives 0.8.
    modifier.apply(x);
    EXPECT_FLOAT_EQ(x, 0.8f);
}

TEST(ModifiersTest, FreshBlocksDefineNothing) {
    const ItemModifiers item;
    EXPECT_TRUE(item.projectile_hit_result.empty());
    EXPECT_TRUE(item.projectile_blast_result.empty());
    EXPECT_TRUE(item.melee_hit_result.empty());
    for (const ValueModifier* modifier : {&item.speed, &item.hit_success_probability, &item.backpack_weight_capacity,
                                          &item.detectability, &item.night_detectability}) {
        EXPECT_FALSE(modifier->isEnabled());
        EXPECT_FLOAT_EQ(modifier->getValue(), 0.0f);
    }
    const VehicleModifiers vehicle;
    EXPECT_FALSE(vehicle.blast_range.isEnabled());
    EXPECT_FALSE(vehicle.blast_damage.isEnabled());
}

}  // namespace
