/*
 * Checks how factions are built from XML, either from a single element, a faction file or a whole
 * map configuration. Tests write files into a content package, publish it so that lookups can find
 * them, and let the loader or the game create factions. Results are read back through the game's
 * registry and the captured log. Bad input ends in one of two ways: some faults throw a
 * TextException, others only log a warning and leave a default or an empty value. The last test
 * loads the real lobby map and expects a log without warnings.
 */
#include "config/FactionConfigLoader.h"

#include "app/Packages.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/XmlText.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::XmlText;

namespace {

struct FactionConfig : ::testing::Test {
    // The first names hold a blank line and padding on purpose, for the test of name files. The
    // icon is an empty file, so the rank tests can rely only on its being there, not on its
    // content.
    FactionConfig() {
        loader.setGame(&game);
        package.write("first.txt", "Ada\n\n  Bo\t");
        package.write("last.txt", "Smith");
        package.write("icon.png", "");
    }
    // Deletes the factions while the game still exists, then empties the map so that the game is
    // not left with pointers to deleted objects.
    ~FactionConfig() override {
        for (auto& entry : GameTestAccess::factions(game))
            delete entry.second;
        GameTestAccess::factions(game).clear();
    }

    // The faction made from the element under index 0, in place of the
    // one made before.
    Faction& create(const std::string& element) {
        // On the first call there is no faction yet; the registry gives null, and deleting null
        // does nothing. The delete must come before the erase, which drops the pointer. References
        // from an earlier call, also to its soldier groups, are dead from here on, so a test must
        // finish with one faction before making the next.
        delete game.getRegistry().getFaction(0);
        GameTestAccess::factions(game).erase(0);
        package.publish();
        XmlText xml(element);
        loader.createFaction(xml.root(), 0);
        return *game.getRegistry().getFaction(0);
    }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    Game game{nullptr};
    FactionConfigLoader loader;
};

TEST_F(FactionConfig, ColourKeepsTheMapViewIntensityInItsAlpha) {
    struct Case {
        const char* attributes;
        Ogre::ColourValue stored;
    };
    // A missing intensity is stored as 0, and so is one that is not a number. The fourth colour
    // component does not stand in for it: 0.8 is dropped and the alpha is 0. The hexadecimal form
    // divides by 256, so ff becomes 255/256 and not 1.
    const Case cases[] = {
        {"color='1 0 0' map_view_color_intensity='0.5'", Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.5f)},
        {"color='1 0 0 0.8'", Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.0f)},
        {"color='#ff0000' map_view_color_intensity='none'", Ogre::ColourValue(255.0f / 256.0f, 0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        Faction& faction = create(std::string("<faction ") + c.attributes + "><rank /></faction>");
        EXPECT_EQ(faction.getMapViewColourIntensity(), c.stored.a) << c.attributes;
        Ogre::ColourValue opaque = c.stored;
        // The colour handed out is opaque whatever the stored alpha is, since that alpha carries
        // only the intensity.
        opaque.a = 1.0f;
        EXPECT_EQ(faction.getColour(), opaque) << c.attributes;
    }
}

TEST_F(FactionConfig, MissingColourStopsNamingTheFaction) {
    for (const char* element : {"<faction name='a' />", "<faction color='' />"}) {
        // Both elements log the same line, so without this the second check could pass on the
        // first one's output.
        capture.clear();
        package.publish();
        XmlText xml(element);
        EXPECT_THROW(loader.createFaction(xml.root(), 3), TextException) << element;
        EXPECT_TRUE(capture.contains("CHECK: color not defined for faction 3")) << element;
        // The failure comes before the faction is registered, so no half-made faction stays behind
        // at the index.
        EXPECT_EQ(game.getRegistry().getFaction(3), nullptr);
    }
}

TEST_F(FactionConfig, NamesAndIcons) {
    Faction& unnamed = create("<faction color='1 1 1'><rank /></faction>");
    EXPECT_EQ(unnamed.getName(), "");
    EXPECT_EQ(unnamed.getSecondName(), "");
    EXPECT_EQ(unnamed.getChatIcon(), "chat_icon_default.png");
    // Without any campaign_completion element the state "default" still has an icon.
    EXPECT_EQ(unnamed.getStateIcon("default"), "none.png");
    EXPECT_TRUE(capture.contains("creating faction, membership 0"));

    Faction& faction = create(
        "<faction name='Blue' color='1 1 1' chat_icon_filename='c.png' chat_icon_commander_filename='cc.png'"
        " campaign_completion_icon_filename='done.png'>"
        "<campaign_completion><state key='won' icon_filename='w.png' /><state key='won' icon_filename='w2.png' />"
        "<state key='default' icon_filename='d.png' /></campaign_completion><rank /></faction>");
    EXPECT_EQ(faction.getName(), "Blue");
    // The second name falls back to the first when the element gives none.
    EXPECT_EQ(faction.getSecondName(), "Blue");
    EXPECT_EQ(faction.getChatIcon(), "c.png");
    EXPECT_EQ(faction.getCommanderChatIcon(), "cc.png");
    // The state key won is listed twice, and the later icon replaces the earlier one.
    EXPECT_EQ(faction.getStateIcon("won"), "w2.png");
    EXPECT_EQ(faction.getStateIcon("default"), "d.png");
    // An unlisted state gives an empty string. It does not fall back to the icon of the state
    // "default", which is set here.
    EXPECT_EQ(faction.getStateIcon("lost"), "");
    EXPECT_TRUE(faction.isActive());
    EXPECT_NE(faction.getController(), nullptr);
    // Group 0 exists even though the element has no soldier children.
    EXPECT_EQ(faction.getSoldierGroup(0)->getName(), "default");
}

TEST_F(FactionConfig, RanksReplaceByThresholdAndFallBackToUndefined) {
    Faction& faction = create(
        "<faction color='1 1 1'>"
        "<rank xp='0.5' name='Old'><hud_icon filename='icon.png' /></rank>"
        "<rank xp='0.5' name='New'><hud_icon file='icon.png' /></rank>"
        "<rank xp='0.2' hud_icon='icon.png' />"
        "<rank xp='0.9' name='Plain'><hud_icon /></rank>"
        "</faction>");
    // Ranks are keyed by their xp threshold, so the four elements leave three entries: the second
    // 0.5 replaces the first. Lookups with at() need exactly the same float value.
    const std::map<float, FactionRank>& ranks = faction.getRanks();
    ASSERT_EQ(ranks.size(), 3u);
    EXPECT_EQ(ranks.at(0.5f).name, "New");
    EXPECT_EQ(ranks.at(0.5f).hudIcon, "icon.png");
    EXPECT_EQ(ranks.at(0.2f).name, "undefined");
    // The icon is read from the child element and not from an attribute of the rank, so this one
    // stays undefined. A child element that names no file gives an empty string instead, as the
    // rank at 0.9 shows.
    EXPECT_EQ(ranks.at(0.2f).hudIcon, "undefined");
    EXPECT_EQ(ranks.at(0.9f).hudIcon, "");
    EXPECT_FALSE(capture.containsText("WARNING"));
}

TEST_F(FactionConfig, NoRanksGiveTheElevenDefaults) {
    Faction& faction = create("<faction color='1 1 1' />");
    EXPECT_TRUE(capture.contains("WARNING, ranks not defined for faction, using defaults"));
    const std::map<float, FactionRank>& ranks = faction.getRanks();
    ASSERT_EQ(ranks.size(), 11u);
    EXPECT_EQ(ranks.begin()->second.name, "Private");
    EXPECT_EQ(ranks.at(0.1f).hudIcon, "hud_rank1.png");
    // The map is sorted by threshold, so begin() is the lowest rank and rbegin() the highest,
    // which sits at exactly 1.
    EXPECT_EQ(ranks.rbegin()->first, 1.0f);
    EXPECT_EQ(ranks.rbegin()->second.name, "Colonel");
    EXPECT_EQ(ranks.rbegin()->second.hudIcon, "hud_rank10.png");
}

TEST_F(FactionConfig, MissingRankIconStops) {
    package.publish();
    XmlText xml("<faction color='1 1 1'><rank><hud_icon filename='nowhere.png' /></rank></faction>");
    // An icon that is named but not found throws, unlike a rank without an icon, which loads
    // silently.
    EXPECT_THROW(loader.createFaction(xml.root(), 0), TextException);
    EXPECT_TRUE(capture.contains("CHECK, nowhere.png not found"));
}

TEST_F(FactionConfig, NameFilesFillTheDefaultGroupOnlyInPairs) {
    const SoldierGroup& named =
        *create("<faction color='1 1 1' firstnames_file='first.txt' lastnames_file='last.txt'><rank /></faction>")
             .getSoldierGroup(0);
    // Padding around a name is trimmed, but the blank line stays as an empty name, so the file
    // gives three entries.
    EXPECT_EQ(named.getFirstNames(), (std::vector<std::string>{"Ada", "", "Bo"}));
    EXPECT_EQ(named.getLastNames(), (std::vector<std::string>{"Smith"}));
    EXPECT_TRUE(capture.contains("loading names in " + package.file("first.txt") + ", first.txt"));

    const SoldierGroup& half =
        *create("<faction color='1 1 1' firstnames_file='first.txt'><rank /></faction>").getSoldierGroup(0);
    // With only one of the two attributes neither file is used, although first.txt exists.
    EXPECT_TRUE(half.getFirstNames().empty());

    const SoldierGroup& missing =
        *create("<faction color='1 1 1' firstnames_file='first.txt' lastnames_file='gone.txt'><rank /></faction>")
             .getSoldierGroup(0);
    // Once both attributes are given, each file stands for itself: the first names load although
    // the last names file is missing.
    EXPECT_EQ(missing.getFirstNames().size(), 3u);
    EXPECT_TRUE(missing.getLastNames().empty());
    // The double space is where the path would stand; it is empty because gone.txt was found
    // nowhere.
    EXPECT_TRUE(capture.contains("WARNING, file  not found"));
}

TEST_F(FactionConfig, FactionFileFailuresStop) {
    struct Case {
        std::string path;
        const char* line;
    };
    package.write("empty.xml", "<factions />");
    package.write("broken.xml", "<faction");
    package.publish();
    // A well-formed file with another root element and a file that does not parse end in the same
    // message; only the empty path has its own.
    const Case cases[] = {
        {"", "faction file could not be found; check packages and overlays in map config"},
        {package.file("empty.xml"), "CHECK: faction element not found"},
        {package.file("broken.xml"), "CHECK: faction element not found"},
    };
    for (const Case& c : cases) {
        // The last two cases expect the same line, so an uncleared log would let the third pass on
        // the second one's output.
        capture.clear();
        EXPECT_THROW(loader.loadFactionFile(c.path, 0), TextException) << c.path;
        EXPECT_TRUE(capture.contains(c.line)) << c.path;
    }
}

TEST_F(FactionConfig, IndexesFollowTheMapConfigurationOrder) {
    package.write("second.xml", "<faction name='From file' color='0 1 0'><rank /></faction>");
    package.write("map_config.xml",
                  "<map_config><faction name='Inline' color='1 0 0'><rank /></faction>"
                  "<faction file='second.xml' /><faction name='Last' color='0 0 1'><rank /></faction></map_config>");
    package.publish();
    // Inline elements and references to files share one count, so the faction from second.xml gets
    // index 1, between its neighbours.
    game.loadMapConfigFactions();
    const std::vector<std::string> names = {"Inline", "From file", "Last"};
    for (int32_t index = 0; index < 3; ++index) {
        ASSERT_NE(game.getRegistry().getFaction(index), nullptr) << index;
        EXPECT_EQ(game.getRegistry().getFaction(index)->getName(), names[size_t(index)]);
        EXPECT_EQ(game.getRegistry().getFaction(index)->getIndex(), index);
    }
    EXPECT_TRUE(capture.contains("loading faction in " + package.file("second.xml")));
}

TEST(FactionContent, LobbyFactionsLoadCleanly) {
    const std::string package = "media/packages/vanilla";
    LogCapture capture;
    EngineRoot root;
    TestSupport::ResourceGroup resources(
        ContentTables::getSessionResourceGroup(),
        {package + "/maps/lobby", package + "/factions", package + "/names", package + "/textures"});
    Game game(nullptr);
    // The texts must be loaded before the factions, because rank names are translated while the
    // factions are read. The lookup itself needs the resource group made above.
    game.loadTexts(findResourcePath("misc_text.xml", ContentTables::getSessionResourceGroup()));
    // Untranslated rank names show as verbose warnings.
    setVerbose(true);
    game.loadMapConfigFactions();
    // The setting is global and would otherwise carry over into later tests.
    setVerbose(false);
    for (int32_t index : {0, 1}) {
        const Faction* faction = game.getRegistry().getFaction(index);
        ASSERT_NE(faction, nullptr) << index;
        EXPECT_FALSE(faction->getName().empty());
        EXPECT_GT(faction->getMapViewColourIntensity(), 0.0f);
        EXPECT_GE(faction->getRanks().size(), 3u);
        EXPECT_FALSE(faction->getSoldierGroup(0)->getFirstNames().empty());
        EXPECT_FALSE(faction->getSoldierGroup(0)->getLastNames().empty());
        // A blank line in a names file loads as an empty name, so this also checks that the
        // package's name files have none.
        for (const std::string& name : faction->getSoldierGroup(0)->getFirstNames())
            EXPECT_FALSE(name.empty());
    }
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
    }
    // This test has no fixture to clean up after it, so it deletes the factions and empties the
    // map itself.
    for (auto& entry : GameTestAccess::factions(game))
        delete entry.second;
    GameTestAccess::factions(game).clear();
}

}  // namespace
