/*
 * Checks which resource locations a session's group gets, in which order, and which file a lookup
 * then returns. Each fixture test writes a small package tree, calls setUpSessionResources and
 * compares the engine's own location list with one built by packageLocations. Order is the point
 * of the list: where two locations hold the same file name, the later one wins. The remaining
 * tests cover splitting a map folder into package and map, and resolving package paths with the
 * workshop items file.
 */
#include "app/Packages.h"

#include "core/Log.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <OgreArchive.h>
#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>

#include <gtest/gtest.h>

namespace {

// The expected error text in ScriptsTheEngineRejectsAreReportedNotThrown spells this name out, so
// the two must change together.
const char* const GROUP = "sessionResourceGroup";

// The locations of one package folder, in the order they are added.
std::vector<std::string> packageLocations(const std::string& folder) {
    // The folder must end in a slash, because the subfolder names are appended to it without a
    // separator. It yields 19 locations: the folder itself and its 18 subfolders.
    std::vector<std::string> locations = {folder};
    for (const char* sub : {"factions", "fonts", "models", "names", "sounds", "textures", "weapons",
                            "vehicles", "items", "calls", "grenades", "projectiles",
                            "static_objects", "scripts", "scripts.legacy", "custom_matches",
                            "languages", "languages/en"})
        locations.push_back(folder + sub);
    return locations;
}

std::vector<std::string> groupLocations(const std::string& group) {
    std::vector<std::string> names;
    for (const Ogre::ResourceGroupManager::ResourceLocation& location :
         Ogre::ResourceGroupManager::getSingleton().getResourceLocationList(group))
        names.push_back(location.archive->getName());
    return names;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

class Packages : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the engine root goes first and the folder that
    // its locations point into goes last.
    TestSupport::TempFolder folder{true};
    TestSupport::LogCapture capture;
    TestSupport::EngineRoot root;
};

TEST_F(Packages, SessionLocationsGoFromTheBasePackageToTheBattlesPackages) {
    folder.write("media/packages/vanilla/weapons/rifle.weapon", "base");
    folder.write("media/packages/vanilla/maps/lobby/objects.svg", "");
    folder.write("media/packages/extra/weapons/rifle.weapon", "extra");
    folder.write("media/packages/vanilla/shared.material", "material FromBase\n{\n}\n");
    folder.write("media/packages/extra/shared.material", "material FromExtra\n{\n}\n");

    // The extra package is an overlay: it adds its own 19 locations, then a nested copy of the
    // map's package with the map folder. The total is 19 + 2 + 19 + 19 + 1 = 60. The overlay
    // without a folder on disk adds nothing, while subfolders are listed whether they exist or
    // not.
    setUpSessionResources(GROUP, "media/packages/vanilla/maps/lobby",
                          {"media/packages/extra", "media/packages/missing"}, {}, "en");

    std::vector<std::string> expected = packageLocations("media/packages/vanilla/");
    expected.push_back("media/packages/vanilla/languages/en/maps/lobby");
    expected.push_back("media/packages/vanilla/maps/lobby");
    append(expected, packageLocations("media/packages/extra/"));
    append(expected, packageLocations("media/packages/extra/packages/vanilla/"));
    expected.push_back("media/packages/extra/packages/vanilla/maps/lobby");
    EXPECT_EQ(expected, groupLocations(GROUP));
    EXPECT_TRUE(capture.contains("adding package resource location media/packages/vanilla/"));
    EXPECT_FALSE(capture.containsText("media/packages/missing"));

    EXPECT_EQ("media/packages/extra/weapons/rifle.weapon", findResourcePath("rifle.weapon", GROUP));
    EXPECT_EQ("media/packages/vanilla/maps/lobby/objects.svg", findResourcePath("objects.svg", GROUP));
    EXPECT_EQ("", findResourcePath("absent.xml", GROUP));

    // The script in both packages was parsed once, from the later one.
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    EXPECT_TRUE(materials.resourceExists("FromExtra", GROUP));
    EXPECT_FALSE(materials.resourceExists("FromBase", GROUP));
}

TEST_F(Packages, AMapInAnotherPackageAddsThatPackageAfterTheBase) {
    // The base package still comes first although the map lies elsewhere, and the map's language
    // folder comes just before the map folder.
    setUpSessionResources(GROUP, "media/packages/extra/maps/m1", {}, {}, "en");
    std::vector<std::string> expected = packageLocations("media/packages/vanilla/");
    append(expected, packageLocations("media/packages/extra/"));
    expected.push_back("media/packages/extra/languages/en/maps/m1");
    expected.push_back("media/packages/extra/maps/m1");
    EXPECT_EQ(expected, groupLocations(GROUP));

    // A second session replaces the first one's group.
    setUpSessionResources(GROUP, "media/packages/vanilla/maps/lobby", {}, {}, "en");
    // Only the second session counts here: 19 base locations plus the map's language folder and
    // the map folder. Locations left from the first session would make the number larger.
    EXPECT_EQ(21u, groupLocations(GROUP).size());
}

TEST_F(Packages, AMapOutsideThePackagesHasNoPackage) {
    struct Case {
        std::string folder;
        std::string package;
        std::string map;
        bool warned;
    };
    // A package folder without a maps part gives its last name as both package and map. The path
    // media/pack shows that a mere beginning of media/packages does not count as lying inside it.
    const Case cases[] = {
        {"media/packages/vanilla/maps/lobby", "vanilla", "lobby", false},
        {"media/packages/extra", "extra", "extra", false},
        {"maps/custom", "", "custom", true},
        {"media/pack", "", "pack", true},
        {"", "", "", true},
    };
    for (const Case& c : cases) {
        // Without this, the warning of one case would still be there for the next and satisfy its
        // check.
        capture.clear();
        MapFolder split = splitMapFolder(c.folder);
        EXPECT_EQ(c.folder, split.folder);
        EXPECT_EQ(c.package, split.packageName) << c.folder;
        EXPECT_EQ(c.map, split.mapName) << c.folder;
        EXPECT_EQ(c.warned, capture.containsText("WARNING, ")) << c.folder;
    }

    folder.write("mods/extra/weapons/x.weapon", "");
    // With no package name there is no language folder for the map and no nested package below the
    // overlay: 19 + 1 + 19 locations.
    setUpSessionResources(GROUP, "maps/custom", {"mods/extra"}, {}, "en");
    std::vector<std::string> expected = packageLocations("media/packages/vanilla/");
    expected.push_back("maps/custom");
    append(expected, packageLocations("mods/extra/"));
    EXPECT_EQ(expected, groupLocations(GROUP));
}

TEST_F(Packages, ScriptsTheEngineRejectsAreReportedNotThrown) {
    // Two scripts of one group define the same material, which makes the engine's group
    // initialisation throw.
    folder.write("media/packages/vanilla/one.material", "material Same\n{\n}\n");
    folder.write("media/packages/vanilla/two.material", "material Same\n{\n}\n");
    EXPECT_NO_THROW(
        setUpSessionResources(GROUP, "media/packages/vanilla/maps/lobby", {}, {}, "en"));
    EXPECT_TRUE(capture.containsText("ERROR, resource group sessionResourceGroup initialisation failed: "));
}

TEST_F(Packages, LookupsInAnUnknownGroupFindNothing) {
    EXPECT_EQ("", findResourcePath("language.xml", "noSuchGroup"));
}

TEST_F(Packages, GeneralGroupLookupPrefersTheLaterLocation) {
    folder.write("media/language.xml", "<language/>");
    Ogre::ResourceGroupManager& manager = Ogre::ResourceGroupManager::getSingleton();
    manager.addResourceLocation("media", "FileSystem", "General");
    // The models folder gets its file only after this call, so the last lookup must also find
    // files written later than their location was added.
    manager.addResourceLocation("media/models", "FileSystem", "General");
    setVerbose(true);
    EXPECT_EQ("media/language.xml", findResourcePath("language.xml", "General"));
    EXPECT_TRUE(capture.contains("path: media/language.xml"));
    setVerbose(false);
    folder.write("media/models/language.xml", "<language/>");
    EXPECT_EQ("media/models/language.xml", findResourcePath("language.xml", "General"));
}

TEST_F(Packages, MissingPackagePathsFallBackToTheWorkshopItemsFile) {
    // Of the four lines only 123 becomes an item: the empty line, the word and the zero are passed
    // over.
    folder.write("steam_workshop_items.txt", "123\n\nabc\n0\n");
    std::vector<uint64_t> items;
    EXPECT_EQ("media/packages/gone", resolvePackagePath("media/packages/gone", items));
    EXPECT_EQ((std::vector<uint64_t>{123}), items);
    EXPECT_TRUE(capture.contains("Steam not ok"));

    // A list that already holds items is not extended from the file.
    items = {7};
    resolvePackagePath("media/packages/gone", items);
    EXPECT_EQ((std::vector<uint64_t>{7}), items);

    // An existing path is kept and still collects the file's items.
    folder.write("media/packages/here/package_config.xml", "<package/>");
    capture.clear();
    items.clear();
    EXPECT_EQ("media/packages/here", resolvePackagePath("media/packages/here", items));
    EXPECT_EQ((std::vector<uint64_t>{123}), items);
    EXPECT_FALSE(capture.contains("Steam not ok"));

    EXPECT_EQ("media/packages/gone", resolveContentPath("media/packages/gone", {123}));
    EXPECT_TRUE(pathExists("media/packages/here"));
    EXPECT_TRUE(pathExists("media/packages/here/package_config.xml"));
    EXPECT_FALSE(pathExists("media/packages/gone"));
}

TEST(PackagesWithoutFile, NoWorkshopItemsFileGivesNoItems) {
    // A plain test without the fixture, as none of these calls is given an engine group.
    TestSupport::TempFolder folder(true);
    TestSupport::LogCapture capture;
    std::vector<uint64_t> items;
    resolvePackagePaths({"a", "b"}, items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(2, countResourceName({"x", "y", "x"}, "x"));
}

}  // namespace
