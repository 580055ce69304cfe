/*
 * Checks how a map's name, description and menu visibility are read, at three levels: the text of
 * a desc, the XML element around it, and a whole file through WorldLoader::loadMapInfo(). Each
 * level hands its result down to the same MapInfo fields, whose defaults are empty texts and a
 * visible map. Input that says nothing leaves those defaults alone.
 */
#include "maploader/MapInfo.h"

#include "maploader/WorldLoader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

using TestSupport::LogCapture;
using TestSupport::TempFolder;

TEST(MapInfo, DescItemsSetNameDescriptionAndVisibility) {
    struct Case {
        std::string text;
        std::string name;
        std::string description;
        bool visible;
    };
    // Spaces around a value are cut off. A visibility that is not a number hides the map. Keys
    // match loosely: "names" and "Name" both set the name, and the later of two items wins.
    const Case cases[] = {
        {"", "", "", true},
        {"name=Bridge; description=Two banks ;visible_in_menu=1", "Bridge", "Two banks", true},
        {"visible_in_menu=0", "", "", false},
        {"visible_in_menu=maybe", "", "", false},
        {"names=x", "x", "", true},
        {"name=a;Name=b", "b", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MapInfo info;
        readMapInfoDesc(c.text, info);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.description, c.description);
        EXPECT_EQ(info.visibleInMenu, c.visible);
    }
}

TEST(MapInfo, ElementReadersNeedADescWithText) {
    TiXmlDocument document;
    document.Parse("<svg><rect id=\"a\"><desc>name=A</desc></rect><rect id=\"b\"><desc/></rect><rect/></svg>");
    MapInfo info;
    const TiXmlElement* rect = document.RootElement()->FirstChildElement("rect");
    // One info goes through all four calls, so the name "A" surviving to the end shows that an
    // empty desc, a missing desc and a null element change nothing.
    readMapInfoFromElement(rect, info);
    EXPECT_EQ(info.name, "A");
    readMapInfoFromElement(rect->NextSiblingElement("rect"), info);
    readMapInfoFromElement(rect->NextSiblingElement("rect")->NextSiblingElement("rect"), info);
    readMapInfoFromElement(nullptr, info);
    EXPECT_EQ(info.name, "A");
}

TEST(MapInfo, LoadReadsTheDescAfterTheGeneralLabel) {
    // 100000 opening tags with no closing ones, far past the limit of 256 named in the error
    // below.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    struct Case {
        std::string content;
        std::string name;
        std::string description;
        bool visible;
    };
    // Only a desc after the "#general" label counts, and the first of several wins. The label's
    // attribute name may be in capitals, and the closing tags of the file may be missing.
    const Case cases[] = {
        {"<svg>\n<rect inkscape:label=\"other\">\n<desc>name=No</desc>\n</rect>\n</svg>\n", "", "", true},
        // A desc over three lines is one text, joined without separators.
        {"<svg>\n  <desc>name=Too early</desc>\n  <rect\n     id=\"rect1\"\n     INKSCAPE:label=\"#general\">\n"
         "    <desc\n>name=Hill;description=Over\nthree lines;visible_in_menu=no\n    </desc>\n"
         "  </rect>\n</svg>\n",
         "Hill", "Overthree lines", false},
        {"<svg>\n<rect\ninkscape:label=\"#general\">\n<desc>name=One line</desc>\n<desc>name=Second</desc>\n",
         "One line", "", true},
        {"<svg>\n<rect\ninkscape:label=\"#general\">\n</rect>\n</svg>\n", "", "", true},
        // Nested deep enough to run the parser's stack out: refused unparsed.
        {"<svg>\n<rect\ninkscape:label=\"#general\">\n<desc>" + deep + "name=Deep</desc>\n", "", "", true},
    };
    LogCapture capture;
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        folder.write("objects.svg", c.content);
        const MapInfo info = WorldLoader::loadMapInfo(folder.file("objects.svg"));
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.description, c.description);
        EXPECT_EQ(info.visibleInMenu, c.visible);
    }
    // A file that does not exist gives the defaults instead of an exception.
    const MapInfo missing = WorldLoader::loadMapInfo(folder.file("missing.svg"));
    EXPECT_TRUE(missing.visibleInMenu);
    EXPECT_TRUE(capture.contains("loading map info"));
    // The capture is not cleared between cases, so the error of the last case is still there.
    EXPECT_TRUE(capture.contains("ERROR, " + folder.file("objects.svg") + " is nested deeper than 256 elements"));
}
