#pragma once

#include <map>
#include <string>

// Binds keyboard keys and mouse buttons to the local player's control
// actions and names those actions.
class ControlMap {
public:
    ControlMap() = default;
    virtual ~ControlMap();
    ControlMap(const ControlMap&) = default;
    ControlMap& operator=(const ControlMap&) = default;

    // Replaces what the key or button was bound to.
    void bindKey(int key, int action);
    void bindMouseButton(int button, int action);
    // -1 when nothing is bound.
    int getActionForKey(int key) const;
    int getActionForMouseButton(int button) const;
    // The lowest key bound to the action; 0 when none is.
    int getKeyForAction(int action) const;
    // The lowest button bound to the action; -1 when none is.
    int getMouseButtonForAction(int action) const;
    // Removes the lowest key and the lowest button bound to the action.
    void unbindAction(int action);
    void clear();
    // Empty for an id without a name.
    static const std::string& getActionName(int action);

private:
    std::map<int, int> mKeys;
    std::map<int, int> mMouseButtons;
};
