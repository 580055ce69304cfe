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

private:
    std::map<int, int> mKeys;
    std::map<int, int> mMouseButtons;
};
