/*
 * Setting a modifier also enables it, so the flag that callers test cannot lag behind the values
 * set here.
 */
#include "definitions/Modifiers.h"

void CharacterStateModifier::set(int32_t input, int32_t output, bool consumes) {
    inputState = input;
    outputState = output;
    consumes_item = consumes;
    enabled = true;
}

bool CharacterStateModifier::apply(int32_t& state) const {
    if (state != inputState)
        return false;
    state = outputState;
    return true;
}

void ValueModifier::set(float amount) {
    value = amount;
    enabled = true;
}

const ValueModifier& ItemModifiers::getValueModifier(ValueKind kind) const {
    switch (kind) {
    case SPEED:
        return speed;
    case HIT_SUCCESS_PROBABILITY:
        return hit_success_probability;
    case BACKPACK_WEIGHT_CAPACITY:
        return backpack_weight_capacity;
    case DETECTABILITY:
        return detectability;
    case NIGHT_DETECTABILITY:
        // Leaves the switch to share the final return, which also gives a value outside the enum a
        // valid reference to return.
        break;
    }
    return night_detectability;
}
