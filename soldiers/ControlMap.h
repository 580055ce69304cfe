#pragma once

#include <map>

// Binds keyboard keys and mouse buttons to the local player's control
// actions.
class ControlMap {
public:
    ControlMap() = default;
    virtual ~ControlMap() = default;
    ControlMap(const ControlMap&) = default;
    ControlMap& operator=(const ControlMap&) = default;

    // Replaces what the key or button was bound to.
    void bindKey(int key, int control);
    void bindMouseButton(int button, int control);
    // The lowest key bound to the control; 0 when none is.
    int keyForControl(int control) const;
    // The lowest button bound to the control; -1 when none is.
    int mouseButtonForControl(int control) const;

private:
    std::map<int, int> mKeys;
    std::map<int, int> mMouseButtons;
};
