/*
 * Scales a stack by its drop factor and rounds at random, so the average keeps the fraction.
 */
#include "soldiers/DropCount.h"

#include "core/RandomGenerator.h"
#include "items/ItemDropParameters.h"

#include <cmath>

int32_t randomRound(float x) {
    const float whole = std::floor(x);
    const float fraction = x - whole;
    // For 2.25 a draw below 0.25 gives 3, otherwise 2.
    return int32_t(whole) + (globalRandomGenerator().real() < double(fraction) ? 1 : 0);
}

int32_t dropCount(int32_t n, bool player, const ItemDropParameters* parameters) {
    float factor = 1.0f;
    if (parameters)
        factor = player ? parameters->drop_count_factor_on_player_death : parameters->drop_count_factor_on_death;
    return randomRound(float(n) * factor);
}
