/*
 * Checks how a column and row are read from text, and that a null block is formatted as "-1 -1".
 */
#include "world/BlockCoordinates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BlockCoordinatesTest, ParsingKeepsOutputsUnlessTwoFields) {
    struct Case {
        std::string text;
        int32_t column;
        int32_t row;
    };
    const Case cases[] = {
        {"  3   4  ", 3, 4}, {"3 4 5", 3, 4}, {"7", -1, -1}, {"", -1, -1}, {"a b", 0, 0}, {"-1 -1", -1, -1},
        {"99999999999 2", 2147483647, 2},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows untouched outputs: "7" leaves both, while "a b" has two fields and
        // writes 0 and 0.
        int32_t column = -1;
        int32_t row = -1;
        parseBlockCoordinates(c.text, column, row);
        EXPECT_EQ(column, c.column) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
    }
    EXPECT_EQ(formatBlockCoordinates(nullptr), "-1 -1");
}

}  // namespace
