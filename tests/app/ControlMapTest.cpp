/*
 * Checks the two-way lookup between actions and the keys and mouse buttons bound to them. A key or
 * button leads to one action, while an action may hold several of each and answers with the lowest
 * number. The action names are checked too, with an empty string for codes that have none.
 */
#include "app/ControlMap.h"

#include <gtest/gtest.h>

TEST(ControlMap, FindsTheLowestBindingOfAnAction) {
    ControlMap map;
    // Button 0 can be bound, as it is to action 7 below, so a missing button is -1, while a
    // missing key is 0.
    EXPECT_EQ(map.getKeyForAction(3), 0);
    EXPECT_EQ(map.getMouseButtonForAction(3), -1);
    EXPECT_EQ(map.getActionForKey(20), -1);

    map.bindKey(40, 3);
    map.bindKey(20, 3);
    map.bindKey(30, 5);
    map.bindMouseButton(2, 3);
    map.bindMouseButton(0, 7);
    EXPECT_EQ(map.getKeyForAction(3), 20);
    EXPECT_EQ(map.getKeyForAction(5), 30);
    EXPECT_EQ(map.getMouseButtonForAction(3), 2);
    EXPECT_EQ(map.getMouseButtonForAction(7), 0);
    EXPECT_EQ(map.getActionForMouseButton(0), 7);

    // A key bound again leaves its former action.
    map.bindKey(20, 5);
    // Key 20 has moved, so 40 is all that action 3 has left, and 20 now comes before 30 for action
    // 5.
    EXPECT_EQ(map.getKeyForAction(3), 40);
    EXPECT_EQ(map.getKeyForAction(5), 20);
    EXPECT_EQ(map.getActionForKey(20), 5);

    map.clear();
    EXPECT_EQ(map.getActionForKey(40), -1);
    EXPECT_EQ(map.getMouseButtonForAction(3), -1);
}

TEST(ControlMap, UnbindingRemovesOnlyTheLowestKeyAndButton) {
    ControlMap map;
    map.bindKey(40, 4);
    map.bindKey(30, 4);
    map.bindMouseButton(2, 4);
    map.bindMouseButton(5, 4);
    EXPECT_EQ(map.getKeyForAction(4), 30);
    EXPECT_EQ(map.getMouseButtonForAction(4), 2);

    // One call takes away key 30 and button 2 only, so an action with several bindings needs
    // repeated calls to be freed.
    map.unbindAction(4);
    EXPECT_EQ(map.getKeyForAction(4), 40);
    EXPECT_EQ(map.getActionForKey(30), -1);
    EXPECT_EQ(map.getMouseButtonForAction(4), 5);
}

TEST(ControlMap, NamesItsActions) {
    struct Case {
        int action;
        const char* name;
    };
    const Case cases[] = {{0, "Up"},         {13, "Pick_Up"},          {26, "Previous_Squad_Config"},
                          {27, ""},          {36, ""},                 {37, "Map_Zoom_In"},
                          {44, "Controls_Config_Shortcut"}, {45, "Squad_Chat"}, {46, ""},
                          {47, "Hotkey6"},   {53, "Secondary_Weapon"}, {54, ""},
                          {60, ""},          {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ControlMap::getActionName(c.action), c.name) << c.action;
}
