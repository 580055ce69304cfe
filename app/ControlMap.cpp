/*
 * Keeps two tables, from key to action and from mouse button to action, and answers lookups both
 * ways. A code has one action, but an action may have several codes; the reverse lookups search
 * the table in ascending order and settle on the lowest code.
 */
#include "app/ControlMap.h"

namespace {

// Indexed by action id; the gaps have no name.
const std::string ACTION_NAMES[] = {
    "Up", "Down", "Left", "Right", "Shoot", "Reload", "Grenade", "Radio", "Knife", "Jump", "Crouch", "Prone",
    "Walk", "Pick_Up", "Faction_Chat", "Squad_Command", "Global_Chat", "Crouch_Toggle", "Prone_Toggle",
    "Swap_Weapon", "Map", "Statistics", "Increase_Squad_Size", "Decrease_Squad_Size", "Squad_Command_Modifier",
    "Next_Squad_Config", "Previous_Squad_Config", "", "", "", "", "", "", "", "", "", "", "Map_Zoom_In",
    "Map_Zoom_Out", "Hotkey1", "Hotkey2", "Hotkey3", "Hotkey4", "Hotkey5", "Controls_Config_Shortcut",
    "Squad_Chat", "", "Hotkey6", "Hotkey7", "Hotkey8", "Hotkey9", "Hotkey10", "Primary_Weapon", "Secondary_Weapon"};
// Taken from the table, so names added at its end are covered by the range check in getActionName.
const int ACTION_NAME_COUNT = int(sizeof ACTION_NAMES / sizeof ACTION_NAMES[0]);
// A lasting object, because getActionName returns a reference.
const std::string NO_NAME;

// With keys 17 and 30 both bound to action 4, this finds 17, since the map iterates in key order.
std::map<int, int>::const_iterator firstBoundTo(const std::map<int, int>& bindings, int action) {
    for (auto binding = bindings.begin(); binding != bindings.end(); ++binding)
        if (binding->second == action)
            return binding;
    return bindings.end();
}

int boundTo(const std::map<int, int>& bindings, int action, int none) {
    auto binding = firstBoundTo(bindings, action);
    return binding == bindings.end() ? none : binding->first;
}

int actionOf(const std::map<int, int>& bindings, int code) {
    auto binding = bindings.find(code);
    return binding == bindings.end() ? -1 : binding->second;
}

void unbindFirst(std::map<int, int>& bindings, int action) {
    auto binding = firstBoundTo(bindings, action);
    if (binding != bindings.end())
        bindings.erase(binding);
}

}  // namespace

ControlMap::~ControlMap() { clear(); }

void ControlMap::bindKey(int key, int action) { mKeys[key] = action; }

void ControlMap::bindMouseButton(int button, int action) { mMouseButtons[button] = action; }

int ControlMap::getActionForKey(int key) const { return actionOf(mKeys, key); }

int ControlMap::getActionForMouseButton(int button) const { return actionOf(mMouseButtons, button); }

int ControlMap::getKeyForAction(int action) const { return boundTo(mKeys, action, 0); }

// Uses -1 for none, unlike the key lookup, so button 0 remains a valid answer.
int ControlMap::getMouseButtonForAction(int action) const { return boundTo(mMouseButtons, action, -1); }

// Takes one code from each table. With keys 17 and 30 on an action, 30 still triggers it until a
// second call.
void ControlMap::unbindAction(int action) {
    unbindFirst(mKeys, action);
    unbindFirst(mMouseButtons, action);
}

void ControlMap::clear() {
    mKeys.clear();
    mMouseButtons.clear();
}

const std::string& ControlMap::getActionName(int action) {
    if (action < 0 || action >= ACTION_NAME_COUNT)
        return NO_NAME;
    return ACTION_NAMES[action];
}
