/*
 * Checks that a control map finds the lowest key or mouse button bound to a control, and answers 0
 * or -1 when there is none.
 */
#include "soldiers/ControlMap.h"

#include <gtest/gtest.h>

TEST(ControlMap, FindsTheLowestBindingOfAControl) {
    ControlMap map;
    EXPECT_EQ(map.keyForControl(3), 0);
    EXPECT_EQ(map.mouseButtonForControl(3), -1);

    map.bindKey(40, 3);
    map.bindKey(20, 3);
    map.bindKey(30, 5);
    map.bindMouseButton(2, 3);
    map.bindMouseButton(0, 7);
    EXPECT_EQ(map.keyForControl(3), 20);
    EXPECT_EQ(map.keyForControl(5), 30);
    EXPECT_EQ(map.mouseButtonForControl(3), 2);
    EXPECT_EQ(map.mouseButtonForControl(7), 0);

    // A key bound again leaves its former control.
    map.bindKey(20, 5);
    // Control 3 falls back to its remaining key, 40.
    EXPECT_EQ(map.keyForControl(3), 40);
    EXPECT_EQ(map.keyForControl(5), 20);
}
