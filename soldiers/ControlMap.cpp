/*
 * Stores bindings from key or button to control and answers the reverse question by a linear
 * search.
 */
#include "soldiers/ControlMap.h"

namespace {

// std::map iterates in ascending order, so the first match is the lowest key.
int firstBoundTo(const std::map<int, int>& bindings, int control, int none) {
    for (const auto& binding : bindings)
        if (binding.second == control)
            return binding.first;
    return none;
}

}  // namespace

void ControlMap::bindKey(int key, int control) { mKeys[key] = control; }

void ControlMap::bindMouseButton(int button, int control) { mMouseButtons[button] = control; }

int ControlMap::keyForControl(int control) const { return firstBoundTo(mKeys, control, 0); }

int ControlMap::mouseButtonForControl(int control) const { return firstBoundTo(mMouseButtons, control, -1); }
