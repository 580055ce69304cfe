/*
 * Feeds achievement elements to the stats counter config reader, either directly or through files
 * in a content package, and checks the definitions that end up in the game's content. The
 * fixture's loader carries the settings that steer a read: the game, the integrity key and whether
 * broken definitions are skipped or halt. Accepted definitions are appended to one list, so a test
 * looks at the newest one after each read. Files must be written and published before an element
 * refers to them, and a halt must be cleared before the next read.
 */
#include "progression/StatsCounterConfig.h"

#include "config/StatsCounterConfigLoader.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

const std::string KEY = "0123456789abcdefWORDS";

// A game with the vehicles "pickup" (index 0, tag "car") and "tank"
// (index 1), and content files found through the session's group.
class StatsCounterConfigTest : public ::testing::Test {
protected:
    StatsCounterConfigTest() {
        addVehicle("pickup", {"car"});
        addVehicle("tank", {});
        loader.setGame(&game);
        loader.setIntegrityKey(KEY);
    }
    // A test that provokes a halt may end before its own clearHalt, so it is cleared here as well.
    ~StatsCounterConfigTest() override { clearHalt(); }

    void addVehicle(const std::string& key, const std::vector<std::string>& tags) {
        VehicleSpec* spec = new VehicleSpec();
        // Taken before the push, so the index equals the position in the list. The vehicle filters
        // are expected to hold these indices.
        spec->index = int32_t(game.getContent().getVehicleSpecs().size());
        spec->key = key;
        for (const std::string& tag : tags)
            spec->tagIds.push_back(game.getContent().getTagId(tag));
        game.getContent().getVehicleSpecs().push_back(spec);
    }
    // Reads one achievement element as the map configuration hands it over.
    void read(const std::string& text, bool validated = false) {
        // The document dies when this returns, so the definitions checked afterwards cannot lean
        // on its nodes.
        TiXmlDocument document;
        document.Parse(text.c_str());
        loadStatsCounterConfig(&loader, document.RootElement(), validated);
    }
    const std::vector<StatsCounterConfig*>& definitions() { return game.getContent().getStatsCounterConfigs(); }
    const StatsCounterConfig& last() { return *definitions().back(); }
    // The file with its test attribute set to its digest.
    std::string signedText(const std::string& text) {
        TiXmlDocument document;
        document.Parse(text.c_str());
        // The digest is computed while the root has no test attribute yet, and only then stored
        // there. Changing anything but the formatting afterwards makes the stored value stale.
        document.RootElement()->SetAttribute("test", statsCounterDigest(document, KEY));
        TiXmlPrinter printer;
        document.Accept(&printer);
        // The printer writes attributes in double quotes whatever the input used, which is why the
        // tests search the signed text for double quotes.
        return printer.CStr();
    }

    // Fields are destroyed in reverse order, so the loader goes before the game it was given.
    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    Game game{nullptr};
    StatsCounterConfigLoader loader;
};

// The smallest definition that loads: one target inside the criteria and one level beside it, so
// the two counts agree.
const char* const ONE_LEVEL_CRITERIA = "<criteria class='kill'><level value='1'/></criteria><level/>";

TEST_F(StatsCounterConfigTest, OrdersCriteriaByClassAndReadsTheirFilters) {
    read(R"(<achievement name="n" no_level_title="t" include_in_alltime_stats="true">
        <criteria class="death" description="d"><level value="1"/><level value="2"/></criteria>
        <criteria class="kill" soldier_group="sniper" stealth="1"><level value="3"/><level value="-1"/><level value="x"/><level value="4"/></criteria>
        <criteria class="vehicle_destroy" owner="owner"><level value="0"/><level value="1"/></criteria>
        <criteria class="vehicle_destroy" owner="enemy"><level value="0"/><level value="1"/></criteria>
        <criteria class="custom_stat" tag="flag"><level value="0"/><level value="1"/></criteria>
        <criteria class="nonsense"><level value="1"/></criteria>
        <level><notification image="n1.png" sound="s.wav"/><rank title="Private" image="r1.png"/></level>
        <level journal_key="j2"/>
      </achievement>)");
    ASSERT_EQ(definitions().size(), 1u);
    const StatsCounterConfig& definition = last();
    EXPECT_EQ(definition.name, "n");
    EXPECT_EQ(definition.noLevelTitle, "t");
    EXPECT_FALSE(definition.includeInAlltimeStats);
    // Six criteria are in the file, but the one with the unknown class is dropped without failing
    // the definition. The rest are numbered by class, not by file order: vehicle destruction takes
    // 0 and 1, kill 2, custom stat 3 and death 4.
    ASSERT_EQ(definition.orderedCriteria.size(), 5u);
    // The ordered list holds pointers into the lists kept for each class, so those lists must not
    // grow or move once the pointers are taken.
    EXPECT_EQ(definition.orderedCriteria[0], &definition.vehicleDestroyCriteria[0]);
    EXPECT_EQ(definition.killCriteria[0].index, 2);
    EXPECT_EQ(definition.customStatCriteria[0].index, 3);
    EXPECT_EQ(definition.deathCriteria[0].index, 4);
    // The word "owner" is not a relation the reader knows, so it falls back to any owner.
    EXPECT_EQ(definition.vehicleDestroyCriteria[0].ownerRelation, VehicleDestroyCriteria::OWNER_ANY);
    EXPECT_EQ(definition.vehicleDestroyCriteria[1].ownerRelation, VehicleDestroyCriteria::OWNER_ENEMY);
    // Of 3, -1, x and 4 the negative and the non-numeric value are dropped, which leaves two
    // targets for the two levels. Zero does count: the criteria with 0 and 1 would otherwise have
    // one target and fail the comparison.
    EXPECT_EQ(definition.killCriteria[0].targets, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(definition.killCriteria[0].soldierGroup, game.getContent().getTagId("sniper"));
    EXPECT_TRUE(definition.killCriteria[0].stealth);
    EXPECT_EQ(definition.customStatCriteria[0].tag, "flag");
    EXPECT_EQ(definition.deathCriteria[0].description, "d");
    ASSERT_EQ(definition.levels.size(), 2u);
    EXPECT_EQ(definition.levels[0].notificationImage, "n1.png");
    // The sound is stored as an index and is -1 when the file is not found, while the image names
    // are kept as plain text.
    EXPECT_EQ(definition.levels[0].notificationSound, -1);
    EXPECT_EQ(definition.levels[0].rankTitle, "Private");
    EXPECT_EQ(definition.levels[0].rankImage, "r1.png");
    EXPECT_EQ(definition.levels[1].journalKey, "j2");

    // Death before kill in the file: the kill still counts first.
    read("<achievement><criteria class='death'><level value='1'/></criteria>"
         "<criteria class='kill'><level value='1'/></criteria><level/></achievement>");
    EXPECT_EQ(last().killCriteria[0].index, 0);
    EXPECT_EQ(last().deathCriteria[0].index, 1);
    EXPECT_EQ(last().name, "unnamed");
    EXPECT_EQ(last().noLevelTitle, "unnamed");
    // Only the form with 1 switches the flag on; the word true in the first element left it off.
    read("<achievement include_in_alltime_stats='1'>" + std::string(ONE_LEVEL_CRITERIA) + "</achievement>");
    EXPECT_TRUE(last().includeInAlltimeStats);
}

TEST_F(StatsCounterConfigTest, VehicleKeysAndTagsMakeTheFilter) {
    struct Case {
        std::string vehicles;
        std::vector<int32_t> expected;
        bool warned;
    };
    // An unknown key is warned about, and leaves -1 only if the filter is still empty at that
    // point: jeep then tank gives -1 and 1, tank then jeep just 1. An unknown tag adds nothing and
    // gives no such warning. In the last case the empty key falls back to the tag and gives 0,
    // then the key tank adds 1 and its tag adds no second 0.
    const Case cases[] = {
        {"<vehicle key='jeep'/><vehicle key='tank'/>", {-1, 1}, true},
        {"<vehicle key='tank'/><vehicle key='jeep'/>", {1}, true},
        {"<vehicle key='jeep'/>", {-1}, true},
        {"<vehicle tag='boat'/>", {}, false},
        {"<vehicle tag='car'/>", {0}, false},
        {"<vehicle key='' tag='car'/><vehicle key='tank' tag='car'/>", {0, 1}, false},
    };
    for (const Case& test : cases) {
        // Without this the jeep warning of an earlier case would still be found in the later ones.
        capture.clear();
        read("<achievement><criteria class='vehicle_spot'>" + test.vehicles +
             "<level value='1'/></criteria><level/></achievement>");
        EXPECT_EQ(last().vehicleSpotCriteria[0].vehicles, test.expected) << test.vehicles;
        EXPECT_EQ(capture.contains("WARNING, key jeep not found"), test.warned) << test.vehicles;
    }
}

TEST_F(StatsCounterConfigTest, BrokenDefinitionsHaltAStartAndAreSkippedOnARunningServer) {
    struct Case {
        std::string element;
        std::string line;
    };
    // Two counts are compared. All criteria of a definition need the same number of targets, here
    // 3 against 4, and that number must equal the levels beside them, here 2 against 1. In the
    // third case the unknown class is dropped first, which leaves a definition without criteria.
    const Case cases[] = {
        {"<achievement><criteria class='kill'><level value='1'/><level value='1'/><level value='1'/></criteria>"
         "<criteria class='death'><level value='1'/><level value='1'/><level value='1'/><level value='1'/></criteria>"
         "<level/><level/><level/></achievement>",
         "ERROR, target level mismatch issue with generic stats counter config, target = 3, found = 4"},
        {"<achievement><criteria class='kill'><level value='1'/><level value='2'/></criteria><level/></achievement>",
         "ERROR, target level notification mismatch issue with generic stats counter config, target = 2, "
         "notifications = 1"},
        {"<achievement><criteria class='nonsense'/><level/></achievement>", "ERROR, stats counter with no criterias"},
        {"<achievement><criteria class='kill'/></achievement>", "ERROR, stats counter with no levels"},
    };
    for (const Case& test : cases) {
        loader.setSkipBroken(false);
        capture.clear();
        EXPECT_THROW(read(test.element), TextException) << test.line;
        EXPECT_TRUE(capture.contains(test.line)) << test.line;
        // The throwing read also sets the halt state, which must be gone before the same element
        // is read again in skipping mode.
        clearHalt();
        loader.setSkipBroken(true);
        capture.clear();
        read(test.element);
        EXPECT_TRUE(capture.contains(test.line)) << test.line;
        // Covers both reads of the case: neither the halted nor the skipped one may leave a
        // half-built definition in the list.
        EXPECT_TRUE(definitions().empty()) << test.line;
    }
    // A file without either root halts as well, or is skipped.
    package.write("empty.xml", "<other/>");
    package.publish();
    loader.setSkipBroken(false);
    EXPECT_THROW(read("<achievement file='empty.xml'/>"), TextException);
    EXPECT_TRUE(capture.contains("CHECK: achievements or achievement element not found"));
    clearHalt();
    loader.setSkipBroken(true);
    read("<achievement file='empty.xml'/><achievement file='missing.xml'/>");
    EXPECT_TRUE(definitions().empty());
}

TEST_F(StatsCounterConfigTest, FilesReadEveryDefinitionAndCutReferenceCycles) {
    package.write("list.xml", "<achievements><achievement name='a'>" + std::string(ONE_LEVEL_CRITERIA) +
                                  "</achievement><achievement fileref='single.xml'/></achievements>");
    package.write("single.xml", "<achievement name='b'>" + std::string(ONE_LEVEL_CRITERIA) + "</achievement>");
    package.write("bare.xml", "<achievements/>");
    package.write("loop.xml", "<achievements><achievement file='loop.xml'/><achievement name='c'>" +
                                  std::string(ONE_LEVEL_CRITERIA) + "</achievement></achievements>");
    // Ten files, each holding nothing but a reference to the next. No file repeats, so only a
    // limit on the depth can stop the walk.
    for (int i = 0; i < 10; ++i) {
        package.write("chain" + std::to_string(i) + ".xml",
                      "<achievement file='chain" + std::to_string(i + 1) + ".xml'/>");
    }
    package.publish();
    read("<achievement filename='list.xml'/>");
    read("<achievement file='bare.xml'/>");
    // The list gives a from its own element and b through a file whose root is a single
    // achievement. The file with an empty list adds nothing. The attributes filename, file and
    // fileref all work as a reference.
    ASSERT_EQ(definitions().size(), 2u);
    EXPECT_EQ(definitions()[0]->name, "a");
    EXPECT_EQ(definitions()[1]->name, "b");
    EXPECT_TRUE(capture.contains("loading stats counter config in " + package.file("list.xml")));

    read("<achievement file='loop.xml'/>");
    // The inner reference to the file being read is logged and left out without an exception, and
    // reading goes on with the element after it, so c is still defined.
    EXPECT_TRUE(capture.contains("ERROR, stats counter config reference cycle, " + package.file("loop.xml")));
    EXPECT_EQ(last().name, "c");
    read("<achievement file='chain0.xml'/>");
    // Files 0 to 7 are opened, eight levels deep. The ninth, chain8, is refused with the same
    // message as a true cycle, so its reference to chain9 is never followed.
    EXPECT_TRUE(capture.contains("ERROR, stats counter config reference cycle, " + package.file("chain8.xml")));
    EXPECT_FALSE(capture.containsText("chain9.xml"));
}

TEST_F(StatsCounterConfigTest, OnlyASignedFileKeepsPlatformAchievementIds) {
    const std::string text = "<achievements>\n  <achievement name='s'>" + std::string(ONE_LEVEL_CRITERIA) +
                             "</achievement>\n</achievements>";
    // The map configuration's own elements never keep an id.
    const std::string withId = "<achievement>" + std::string(ONE_LEVEL_CRITERIA).replace(
                                                     std::string(ONE_LEVEL_CRITERIA).find("<level/>"), 8,
                                                     "<level steam_achievement_id='ACH_1'/>") +
                               "</achievement>";
    read(withId);
    // Only the id is lost; the definition itself is still loaded.
    EXPECT_EQ(last().levels[0].platformAchievementId, "");
    EXPECT_TRUE(capture.contains("WARNING, steam_achievement_id ACH_1 skipped, validation failed"));
    // The flag handed in by the caller decides: the same element keeps its id when it comes from a
    // validated source.
    read(withId, true);
    EXPECT_EQ(last().levels[0].platformAchievementId, "ACH_1");

    std::string file = text;
    // Finds the bare level element, as the one inside the criteria has an attribute and does not
    // match. The 8 is the length of the replaced text.
    file.replace(file.find("<level/>"), 8, "<level steam_achievement_id='ACH_1'/>");
    const std::string signedFile = signedText(file);
    std::string lowerCase = signedFile;
    // Steps over the six characters of test=" to the first of the 64 hex digits. Only the digest
    // changes case, which shows that it is compared exactly.
    const size_t digest = lowerCase.find("test=\"") + 6;
    for (size_t i = digest; i < digest + 64; ++i)
        lowerCase[i] = char(std::tolower(static_cast<unsigned char>(lowerCase[i])));
    std::string edited = signedFile;
    edited.replace(edited.find("name=\"s\""), 8, "name=\"t\"");
    // Blanks, quotes and line breaks vanish in the canonical printing.
    std::string reformatted = signedFile;
    // The blank at the end of the search text keeps it from matching the achievements root. The
    // extra line breaks and blanks change the text of the file but not its digest.
    reformatted.replace(reformatted.find("<achievement "), 13, "\n\n   <achievement  ");
    struct Case {
        std::string text;
        bool kept;
    };
    const Case cases[] = {{signedFile, true}, {reformatted, true}, {lowerCase, false}, {edited, false}};
    for (const Case& test : cases) {
        capture.clear();
        package.write("signed.xml", test.text);
        package.publish();
        read("<achievement file='signed.xml'/>");
        // The file is read in every case, so the last definition belongs to this case; a digest
        // that does not match costs the id and a warning, nothing more.
        EXPECT_EQ(last().levels[0].platformAchievementId, test.kept ? "ACH_1" : "") << test.text;
        EXPECT_EQ(capture.contains("WARNING, steam_achievement_id ACH_1 skipped, validation failed"), !test.kept);
    }
    // Without a configured key nothing validates.
    loader.setIntegrityKey("");
    package.write("signed.xml", signedFile);
    package.publish();
    read("<achievement file='signed.xml'/>");
    EXPECT_EQ(last().levels[0].platformAchievementId, "");
}

}  // namespace
