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
