/*
 * Checks that the location is read from geoinfo.xml in the working folder, and is "Unknown" when
 * the file is missing or cut short, the root element differs, or the value is absent or outside 3
 * to 39 bytes.
 */
#include "app/GeoInfo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

TEST(GeoInfo, LocationOfThreeTo39BytesFromTheWorkingFolderElseUnknown) {
    TestSupport::TempFolder folder(true);
    std::unique_ptr<GeoInfo> geo = createGeoInfo();
    EXPECT_EQ("Unknown", geo->location());

    struct Case {
        std::string content;
        std::string expected;
    };
    const std::string longest(39, 'x');
    const Case cases[] = {
        {"<geoinfo><location value=\"FIN\"/></geoinfo>", "FIN"},
        {"<geoinfo><location value=\"DE\"/></geoinfo>", "Unknown"},
        {"<geoinfo><location value=\"" + longest + "\"/></geoinfo>", longest},
        {"<geoinfo><location value=\"" + longest + "y\"/></geoinfo>", "Unknown"},
        {"<geoinfo><location/></geoinfo>", "Unknown"},
        {"<other><location value=\"FIN\"/></other>", "Unknown"},
        {"<geoinfo><location value=\"FIN\"", "Unknown"},
    };
    // One object serves each case, so a location cached from an earlier call would fail here.
    for (const Case& c : cases) {
        folder.write("geoinfo.xml", c.content);
        EXPECT_EQ(c.expected, geo->location()) << c.content;
    }
}
