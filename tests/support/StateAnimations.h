#pragma once

#include "core/physics/Animation.h"
#include "tests/support/SoldierKit.h"

#include <map>

namespace TestSupport {

// An animation table for the soldier states: every id from 0 to 99 is a
// one-second, non-looping animation on the kit model's pose, so that any
// character animation a state names can play. Tests add controls and loops
// to the ids they follow.
inline std::map<int32_t, Animation> makeStateAnimations() {
    std::map<int32_t, Animation> table;
    for (int32_t id = 0; id < 100; ++id) {
        Animation animation;
        animation.addKeyframe(0.0f, getSoldierModel().bonePositions);
        animation.setEnd(1.0f);
        table[id] = animation;
    }
    return table;
}

inline void addAnimationEvent(std::map<int32_t, Animation>& table, int32_t id, float time, int32_t kind,
                              int32_t value = 0) {
    AnimationControl control;
    control.kind = kind;
    control.value = value;
    table[id].addControl(time, control);
}

}  // namespace TestSupport
