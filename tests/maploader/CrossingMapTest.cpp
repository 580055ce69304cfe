/*
 * Checks the crossing map's objects file as it stands in the source tree, from three sides. It is
 * parsed as plain XML to check its layers, ids, painting and paths, read through WorldLoader for
 * its menu entry, and rendered by whichever drawing programs are installed. The tests share only
 * the path of the file and do not write to it.
 */
#include "maploader/MapInfo.h"
#include "maploader/WorldLoader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MapDrawing.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Built from the source directory, so the tests do not depend on the directory they are started
// in.
const std::string OBJECTS_PATH = std::string(ZKT_SOURCE_DIR) + "/media/packages/vanilla/maps/crossing/objects.svg";

}  // namespace

TEST(CrossingMap, ObjectsFileIsADrawingOfLayers) {
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(OBJECTS_PATH)) << document.ErrorDesc();
    const TiXmlElement* svg = document.RootElement();
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->ValueStr(), "svg");
    // TinyXML does not resolve namespaces, so declarations and prefixed names are looked up as
    // literal attribute names.
    EXPECT_STREQ(svg->Attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_STREQ(svg->Attribute("xmlns:inkscape"), "http://www.inkscape.org/namespaces/inkscape");
    EXPECT_STREQ(svg->Attribute("width"), "2048");
    EXPECT_STREQ(svg->Attribute("height"), "2048");

    std::vector<std::string> labels;
    for (const TiXmlElement* group = svg->FirstChildElement(); group; group = group->NextSiblingElement()) {
        EXPECT_EQ(group->ValueStr(), "g");
        EXPECT_STREQ(group->Attribute("inkscape:groupmode"), "layer");
        // Attribute() returns null when the label is missing, and a string must not be built from
        // null; the empty label then fails the comparison below.
        labels.push_back(group->Attribute("inkscape:label") ? group->Attribute("inkscape:label") : "");
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"materials", "bases", "road", "layer1"}));

    TestSupport::DrawingFaults faults;
    TestSupport::inspectDrawing(svg, faults);
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // offending entries.
    EXPECT_EQ(faults.repeatedIds, std::vector<std::string>());
    EXPECT_EQ(faults.unpainted, std::vector<std::string>());
    EXPECT_EQ(faults.badPaths, std::vector<std::string>());
    // Guards against an inspection that found no faults because it visited next to nothing.
    EXPECT_GT(faults.ids.size(), 100u);
}

TEST(CrossingMap, MapInfoNamesAndDescribesTheMap) {
    TestSupport::LogCapture capture;
    const MapInfo info = WorldLoader::loadMapInfo(OBJECTS_PATH);
    EXPECT_EQ(info.name, "Crossing");
    EXPECT_EQ(info.description, "Two bases on the banks of a river, one bridge between them");
    EXPECT_TRUE(info.visibleInMenu);
}

// Drawing programs that can render the file show it is well formed beyond
// what the loader reads: the renderer that make deps installs, and the
// desktop editor where it is installed.
TEST(CrossingMap, DrawingProgramsRenderTheFile) {
    struct Renderer {
        const char* program;
        std::string arguments;
    };
    TestSupport::TempFolder folder;
    const std::string image = folder.file("crossing.png");
    const Renderer renderers[] = {
        {"rsvg-convert", "--output='" + image + "' '" + OBJECTS_PATH + "'"},
        {"inkscape", "--export-type=png --export-filename='" + image + "' '" + OBJECTS_PATH + "'"},
    };
    int rendered = 0;
    for (const Renderer& renderer : renderers) {
        SCOPED_TRACE(renderer.program);
        // The shell's "command -v" fails for a program that is not installed, which is then passed
        // over.
        if (std::system(("command -v " + std::string(renderer.program) + " > /dev/null 2>&1").c_str()) != 0)
            continue;
        // Without this, the second program could pass on the image left by the first.
        std::filesystem::remove(image);
        // HOME points into the temporary folder, so settings or caches a program keeps there do
        // not touch the user's own.
        const std::string command = "HOME='" + folder.path() + "' " + renderer.program + " " + renderer.arguments +
                                    " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(std::filesystem::exists(image));
        EXPECT_GT(std::filesystem::file_size(image), 0u);
        ++rendered;
    }
    if (rendered == 0)
        GTEST_SKIP() << "no drawing program is installed (make deps installs rsvg-convert): the check is skipped";
}
