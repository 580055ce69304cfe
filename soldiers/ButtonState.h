#pragma once

#include <cstdint>

// One control button as the soldier's states read it. A press and release
// within one tick still shows as a press: the change is latched and applied
// when the button is stepped.
class ButtonState {
public:
    enum : int32_t { UP = 1, DOWN = 2 };

    ButtonState() = default;

    int32_t set(bool down) {
        state = down ? DOWN : UP;
        if (state != previousState)
            latchedChange = state;
        return state;
    }
    // To that state with no history and nothing latched.
    void reset(bool down) {
        state = previousState = down ? DOWN : UP;
        latchedChange = 0;
    }
    bool isDown() const { return state == DOWN; }
    void restore() {
        state = previousState;
        latchedChange = 0;
    }
    void step() {
        previousState = state;
        if (latchedChange != 0 && latchedChange != state)
            state = latchedChange;
    }
    void destroy() {}

    int32_t state = UP;
    int32_t previousState = UP;
    int32_t latchedChange = 0;
};
