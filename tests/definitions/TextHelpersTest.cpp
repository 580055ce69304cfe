#include "definitions/TextHelpers.h"

#include "config/TextTable.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

TEST(TextHelpersTest, MacrosExpandToLineBreaks) {
    EXPECT_EQ(expandTextMacros("a%EOLb%PSc"), "a\nb\n \nc");
    EXPECT_EQ(expandTextMacros("%EOL%EOL"), "\n\n");
}

TEST(TextHelpersTest, TextTableReadsKeyedTexts) {
    TiXmlDocument document;
    document.Parse("<translation>"
                   "<text key=\"a\" text=\"A%EOLB\"/>"
                   "<text key=\"self\"/>"
                   "<text text=\"no key\"/>"
                   "<text key=\"\" text=\"empty key\"/>"
                   "<other key=\"x\" text=\"y\"/>"
                   "</translation>");
    TextTable table;
    readTextTable(document.RootElement(), "text", table);
    EXPECT_EQ(table.getRandom("a"), "A\nB");
    EXPECT_EQ(table.getRandom("self"), "self");
    EXPECT_EQ(table.count(""), 0);
    EXPECT_EQ(table.count("x"), 0);
}
