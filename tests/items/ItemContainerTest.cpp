#include "items/ItemContainer.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

TEST(ItemContainer, KindsWithoutContainerWarn) {
    struct Case {
        int32_t kind;
        const char* warning;
    };
    const Case cases[] = {
        {5, "WARNING, invalid old equipment drop target 5"},
        {7, "WARNING, unhandled old equipment drop target 7"},
        {-1, "WARNING, unhandled old equipment drop target -1"},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture capture;
        EXPECT_EQ(nullptr, createItemContainer(c.kind, nullptr, nullptr, ""));
        EXPECT_TRUE(capture.contains(c.warning)) << c.kind;
    }
}
