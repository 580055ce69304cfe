/*
 * Pins how XML attributes become game text: macros are expanded, keyed texts are gathered into a
 * table, and a looked-up attribute falls back to its own raw value when the table has no entry for
 * it. The translation tests share a fixture that feeds a Game one text and then reads attributes
 * of a small vehicle element through it. Printing and child lookup are checked on parsed documents
 * and on a null element.
 */
#include "definitions/TextHelpers.h"

#include "config/TextTable.h"
#include "game/Game.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

TEST(TextHelpersTest, MacrosExpandToLineBreaks) {
    // %PS becomes a break, a single blank and another break, so the line it inserts holds one
    // blank and is not empty.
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
    // An element without a text attribute stands for its key, while a missing or empty key drops
    // the element.
    EXPECT_EQ(table.getRandom("self"), "self");
    EXPECT_EQ(table.count(""), 0);
    EXPECT_EQ(table.count("x"), 0);
}

namespace {

class TranslatedTextTest : public ::testing::Test {
protected:
    TranslatedTextTest() {
        // This document ends with the constructor, while the tests look the text up later through
        // the game.
        TiXmlDocument translation;
        translation.Parse("<translation><text key=\"jeep\" text=\"Jeep\"/></translation>");
        game.readTranslation(translation.RootElement());
        definition.Parse("<vehicle name=\"jeep\" hint_text=\"untranslated\"/>");
    }
    const TiXmlElement* element() const { return definition.RootElement(); }

    Game game{nullptr};
    TiXmlDocument definition;
};

TEST_F(TranslatedTextTest, PresentAttributesAreTranslated) {
    std::string text = "before";
    std::string raw = "before";
    game.readTranslatedText(element(), "name", text, &raw);
    EXPECT_EQ(text, "Jeep");
    EXPECT_EQ(raw, "jeep");
    game.readTranslatedText(element(), "hint_text", text);
    EXPECT_EQ(text, "untranslated");

    EXPECT_EQ(readTranslatedAttribute(&game, element(), "name", &raw), "Jeep");
    EXPECT_EQ(raw, "jeep");
}

TEST_F(TranslatedTextTest, AbsentAttributes) {
    std::string text = "before";
    std::string raw = "raw before";
    game.readTranslatedText(element(), "description", text, &raw);
    EXPECT_EQ(text, "before");
    EXPECT_EQ(raw, "raw before");

    // Unlike the member, which leaves both strings alone, the free function clears the raw value
    // when the attribute is absent.
    EXPECT_EQ(readTranslatedAttribute(&game, element(), "description", &raw), "");
    EXPECT_EQ(raw, "");
}

}  // namespace

TEST(TextHelpersTest, PrintElementIndentsByFourBlanks) {
    TiXmlDocument document;
    document.Parse("<a x=\"1\"><b><c/></b></a>");
    EXPECT_EQ(printElement(document.RootElement()), "<a x=\"1\">\n    <b>\n        <c />\n    </b>\n</a>\n");
    EXPECT_EQ(printElement(nullptr), "");
}

TEST(TextHelpersTest, ChildElementIsTheFirstOfItsName) {
    TiXmlDocument document;
    document.Parse("<a><b n=\"1\"/><c/><b n=\"2\"/></a>");
    const TiXmlElement* child = childElement(document.RootElement(), "b");
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->Attribute("n"), "1");
    EXPECT_EQ(childElement(document.RootElement(), "d"), nullptr);
    EXPECT_EQ(childElement(nullptr, "b"), nullptr);
}
