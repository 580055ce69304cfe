/*
 * Runs the faction, resource and soldier passes of a Game over map configurations held in a
 * temporary package, and checks what was logged, thrown or stored. A test writes its XML through
 * the fixture, publishes the package and only then calls a pass. Captured log lines show which
 * files were read and in what order, GameTestAccess reaches state the Game does not expose, and a
 * recording visual manager keeps the camera and voxel calls. Because the log capture is shared
 * through a whole test, it is cleared wherever earlier lines could satisfy a later check.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/SquadConfig.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "progression/Journal.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// Keeps the calls in the order they arrive, so a test can compare whole vectors and an empty
// vector proves that a setting was never passed on.
class RecordingVisualManager : public Visual::ManagerInterface {
public:
    // Only a copy of the id is kept, not the element, so the record stays valid after the XML
    // document is gone.
    void configureCamera(const TiXmlElement* element) override { cameras.push_back(getId(element)); }
    void setVoxelSize(float size) override { voxelSizes.push_back(size); }
    static std::string getId(const TiXmlElement* element) {
        // TinyXML returns null for a missing attribute, and a std::string must not be built from
        // null, so a camera without an id is recorded as an empty string.
        const char* id = element->Attribute("id");
        return id ? id : "";
    }
    std::vector<std::string> cameras;
    std::vector<float> voxelSizes;
};

const char* const SQUADS = "<squad_configs />";
const char* const REWARDS = "<reward_config />";
// The id "file" tells this camera from the one with id "map" that a map configuration brings.
const char* const SCENE = "<scene><camera id=\"file\" /></scene>";

// A package with what the resources pass needs beside the map configuration.
struct MapConfig : ::testing::Test {
    // The files are written here but not published; writeMapConfig does that, or the test itself
    // after further writes.
    MapConfig() {
        setVerbose(true);
        package.write("all_squad_configs.xml", SQUADS);
        package.write("rewards.xml", REWARDS);
        package.write("scene.xml", SCENE);
    }
    // The body runs before the members are destroyed, so the game's own teardown no longer meets
    // these pointers. The weapon list has to be emptied because a test may have put in a raw
    // pointer to a weapon it owned itself, which is already gone by now.
    ~MapConfig() override {
        setVerbose(false);
        GameTestAccess::weaponSpecs(game).clear();
        delete GameTestAccess::visualManager(game);
        GameTestAccess::visualManager(game) = nullptr;
    }

    // Publishing covers whatever was written to the package before, so other files must be changed
    // ahead of this call.
    void writeMapConfig(const std::string& content, const std::string& name = "map_config.xml") {
        package.write(name, content);
        package.publish();
    }
    RecordingVisualManager& recordVisuals() {
        RecordingVisualManager* manager = new RecordingVisualManager();
        GameTestAccess::visualManager(game) = manager;
        return *manager;
    }
    // Matches whole lines, not parts, and gives npos on a miss. Passing the last hit plus one
    // finds the next occurrence; after a miss, npos + 1 wraps to 0 and the search starts from the
    // top again.
    size_t indexOf(const std::string& line, size_t from = 0) const {
        const std::vector<std::string>& lines = capture.lines();
        for (size_t i = from; i < lines.size(); ++i) {
            if (lines[i] == line)
                return i;
        }
        return std::string::npos;
    }

    // Declaration order matters: the capture is built first and destroyed last, so it spans the
    // life of the game, which is built last and destroyed first.
    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    Game game{nullptr};
};

// The file names no layers, so the tag "custom" can only come from the custom text.
TEST_F(MapConfig, CustomTextWinsOverTheMapsFile) {
    writeMapConfig("<map_config />");
    // Drops the lines of the setup, since the next check compares the complete log.
    capture.clear();
    game.setCustomMapConfig("<map_config><include_layer name=\"custom\" /></map_config>");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"using custom map config",
                                                         "<map_config><include_layer name=\"custom\" /></map_config>"}));
    game.loadMapConfigResources();
    EXPECT_TRUE(capture.contains("loading custom map config"));
    EXPECT_FALSE(capture.containsText("loading map config /"));
    EXPECT_EQ(GameTestAccess::layerTags(game), std::set<std::string>{"custom"});
}

// The default file has the wrong root and would halt a pass, so a pass that ignored the changed
// name would show up as a CHECK line.
TEST_F(MapConfig, EveryPassReadsTheNamedFile) {
    writeMapConfig("<other />");
    writeMapConfig("<map_config />", "other.xml");
    GameTestAccess::mapConfigName(game) = "other.xml";
    game.loadMapConfigFactions();
    game.loadMapConfigResources();
    game.loadMapConfigSoldiers();
    const std::string line = "loading map config " + package.file("other.xml");
    size_t first = indexOf(line);
    size_t second = indexOf(line, first + 1);
    // Must be an ASSERT: with a single logged line, second would be npos, the next search would
    // wrap to 0, find that same line and pass wrongly.
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(indexOf(line, second + 1), std::string::npos);
    EXPECT_FALSE(capture.containsText("CHECK"));
}

TEST_F(MapConfig, EveryPassStopsWithoutAMapConfigElement) {
    struct Case {
        const char* custom;
        const char* file;
    };
    // A null file means that no map_config.xml exists. The last two cases pair bad custom text
    // with a good file, which shows that a pass does not fall back to the file.
    const Case cases[] = {
        {"", "<other />"},
        {"", "<map_config>"},
        {"", nullptr},
        {"<other />", "<map_config />"},
        {"<map_config><faction></map_config>", "<map_config />"},
    };
    const std::function<void()> passes[] = {[this] { game.loadMapConfigFactions(); },
                                            [this] { game.loadMapConfigResources(); },
                                            [this] { game.loadMapConfigSoldiers(); }};
    for (const Case& c : cases) {
        // The file of the previous case would otherwise still be there for the case that needs
        // none. On the first round there is nothing to remove, and the result is ignored.
        std::remove(package.file("map_config.xml").c_str());
        if (c.file)
            package.write("map_config.xml", c.file);
        package.publish();
        game.setCustomMapConfig(c.custom);
        for (const auto& pass : passes) {
            // Cleared for each pass, or the lines of the pass before would satisfy the checks.
            capture.clear();
            EXPECT_THROW(pass(), TextException) << c.custom << " / " << (c.file ? c.file : "no file");
            EXPECT_TRUE(capture.contains("CHECK: map_config element not found"));
            EXPECT_TRUE(capture.contains("!!!EXECUTION HALTED!!!"));
        }
    }
}

TEST_F(MapConfig, ResourcesPassReadsItsFilesInOrder) {
    // The repeated layer collapses into one tag and the nameless one adds none, so four elements
    // leave a set of two.
    writeMapConfig(R"(<map_config>
        <include_layer name="layer2.night" />
        <include_layer name="layer2.night" />
        <include_layer />
        <include_layer name="layer3.snow" />
        <hotkey index="1" text="map" />
      </map_config>)");
    // The test keeps ownership; the game's list gets only the raw pointer, which the fixture's
    // destructor clears away.
    std::unique_ptr<WeaponSpec> weapon(new WeaponSpec());
    // The second "rifle" must reuse the first one's id: rifle gets 2, scoped gets 3, and the list
    // resolves to 2, 3, 2.
    weapon->tagNames = {"rifle", "scoped", "rifle"};
    GameTestAccess::weaponSpecs(game).push_back(weapon.get());
    package.write("all_squad_configs.xml", R"(<squad_config><soldier weapon1_tag="scoped" /></squad_config>)");
    package.publish();

    game.loadMapConfigResources();
    // These are beginnings of lines, so the paths after "in " need not be known.
    const char* const lines[] = {"loading resources in map config",
                                 "adding tag rifle, id=2",
                                 "adding tag scoped, id=3",
                                 "loading squad configs in ",
                                 "loading reward config in ",
                                 "enabling all resources for all factions",
                                 "setting up initial faction resources",
                                 "map config weapons loaded",
                                 "adding tag target, id=4",
                                 "adding tag denied_in_penalty, id=5"};
    size_t at = 0;
    // Looks for the prefixes as an ordered subsequence: other lines may stand between them, but
    // the position never moves back, so a line logged too early fails. With start 0, rfind tests
    // only the beginning of the line.
    for (const char* line : lines) {
        const std::vector<std::string>& all = capture.lines();
        while (at < all.size() && all[at].rfind(line, 0) != 0)
            ++at;
        ASSERT_LT(at, all.size()) << line;
        ++at;
    }
    EXPECT_EQ(weapon->tagIds, (std::vector<int32_t>{2, 3, 2}));
    ASSERT_EQ(game.getContent().getSquadConfigs().size(), 1u);
    // The squad file asks for "scoped" and gets the weapon's id 3, which fits the weapon tags
    // being numbered before the squad configs are read.
    EXPECT_EQ(game.getContent().getSquadConfigs()[0]->slots[0].weapon1TagId, 3);
    EXPECT_EQ(GameTestAccess::layerTags(game), (std::set<std::string>{"layer2.night", "layer3.snow"}));
    EXPECT_EQ(game.getContent().getTargetTagId(), 4);
    EXPECT_EQ(game.getContent().getDeniedInPenaltyTagId(), 5);
    // Asking again registers nothing and logs nothing.
    capture.clear();
    EXPECT_EQ(game.getContent().getTagId("rifle"), 2);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_FALSE(game.getJournal()->getEntryCount());
}

// Each element sets a different reward and both values are expected, so the second element adds to
// the first instead of starting over.
TEST_F(MapConfig, RewardElementsOfTheMapConfigurationReplaceTheRewardsFile) {
    writeMapConfig(R"(<map_config>
        <reward_config><reward class="spotting" base="1" /></reward_config>
        <reward_config><reward class="promotion" base="2" /></reward_config>
      </map_config>)");
    game.loadMapConfigResources();
    EXPECT_FLOAT_EQ(game.getContent().getRewardConfig().getReward(RewardConfig::SPOTTING).xp.getBase(), 1.0f);
    EXPECT_FLOAT_EQ(game.getContent().getRewardConfig().getReward(RewardConfig::PROMOTION).xp.getBase(), 2.0f);
    EXPECT_FALSE(capture.containsText("rewards.xml"));
}

// Index 1 is defined in three places, index 2 in two and index 3 only in the map, so each source
// wins exactly once: user, then package, then map.
TEST_F(MapConfig, HotkeysOfTheUserWinOverThePackageAndTheMap) {
    TestSupport::TempFolder user(true);
    user.write("hotkeys.xml", R"(<hotkeys><hotkey index="1" text="user" /></hotkeys>)");
    package.write("hotkeys.xml", R"(<hotkeys><hotkey index="1" text="package" /><hotkey index="2" text="package" />)"
                                 R"(</hotkeys>)");
    writeMapConfig(R"(<map_config><hotkey index="1" text="map" /><hotkey index="2" text="map" />)"
                   R"(<hotkey index="3" text="map" /></map_config>)");
    Application app;
    Game withUser(&app);
    withUser.loadMapConfigResources();
    const HotkeyTable& hotkeys = withUser.getHotkeys();
    ASSERT_EQ(hotkeys.size(), 3u);
    EXPECT_EQ(hotkeys.at(1).text, "user");
    EXPECT_EQ(hotkeys.at(2).text, "package");
    EXPECT_EQ(hotkeys.at(3).text, "map");
}

TEST_F(MapConfig, SceneOfTheMapConfigurationElseOfTheSceneFile) {
    struct Case {
        const char* mapConfig;
        bool sceneFile;
        std::vector<std::string> cameras;
        std::vector<float> voxelSizes;
    };
    // A scene in the map configuration shuts out the scene file, so cases without a camera there
    // record none. A negative or unreadable voxel size is not passed on, and after a first
    // character with -1 the second one's 2 is not used either.
    const Case cases[] = {
        {R"(<map_config><scene><camera id="map" /><character voxel_size="0.5" /></scene></map_config>)", true,
         {"map"}, {0.5f}},
        {R"(<map_config><scene><character voxel_size="-1.0" /></scene></map_config>)", true, {}, {}},
        {R"(<map_config><scene><character voxel_size="-1" /><character voxel_size="2" /></scene></map_config>)",
         true, {}, {}},
        {R"(<map_config><scene><character voxel_size="big" /></scene></map_config>)", true, {}, {}},
        {"<map_config />", true, {"file"}, {}},
    };
    for (const Case& c : cases) {
        Game other(nullptr);
        RecordingVisualManager* manager = new RecordingVisualManager();
        GameTestAccess::visualManager(other) = manager;
        writeMapConfig(c.mapConfig);
        other.loadMapConfigResources();
        EXPECT_EQ(manager->cameras, c.cameras) << c.mapConfig;
        EXPECT_EQ(manager->voxelSizes, c.voxelSizes) << c.mapConfig;
        // Deleted and nulled before the Game goes out of scope at the end of the round.
        delete manager;
        GameTestAccess::visualManager(other) = nullptr;
    }

    // Without any scene the program stops.
    package.write("scene.xml", "<scenery />");
    writeMapConfig("<map_config />");
    capture.clear();
    EXPECT_THROW(game.loadMapConfigResources(), TextException);
    EXPECT_TRUE(capture.contains("CHECK: scene element not found"));
    EXPECT_TRUE(capture.contains("!!!EXECUTION HALTED!!!"));
}

// Spawn and item events name a weapon, projectile, carry item, vehicle or
// call definition in one byte: 255 of a kind load, one more stops the load
// with a line naming the kind and the count.
TEST_F(MapConfig, MoreDefinitionsOfAKindThanOneByteNamesStopTheLoad) {
    // An element is first + number + rest, giving for instance a weapon with key k0; the number
    // keeps the keys distinct.
    struct Case {
        const char* list;
        const char* first;
        const char* rest;
        const char* kind;
    };
    const Case cases[] = {
        {"weapons", "<weapon key=\"k", "\" />", "weapon"},
        {"projectiles", "<projectile class=\"grenade\" key=\"k", "\" />", "projectile"},
        {"carry_items", "<carry_item key=\"k", "\" />", "carry_item"},
        {"vehicles", "<vehicle key=\"k",
         "\"><tire_set offset=\"1 0 1\" radius=\"0.4\" /><tire_set offset=\"1 0 -1\" /></vehicle>", "vehicle"},
        {"calls", "<call key=\"k", "\" />", "call"},
    };
    for (const Case& c : cases) {
        // Both sides of the limit: 255 elements have keys k0 to k254 and load, while k255 makes
        // the 256th and stops the load.
        for (int32_t count : {255, 256}) {
            std::string mapConfig = std::string("<map_config><") + c.list + ">";
            for (int32_t i = 0; i < count; ++i)
                mapConfig += c.first + std::to_string(i) + c.rest;
            writeMapConfig(mapConfig + "</" + c.list + "></map_config>");
            capture.clear();
            // A new Game for each count, so definitions from one load do not add to the next.
            Game other(nullptr);
            const std::string line =
                std::string("ERROR, too many ") + c.kind + " definitions, 256, more than the 255 one byte can name";
            if (count == 255) {
                EXPECT_NO_THROW(other.loadMapConfigResources()) << c.kind;
                EXPECT_FALSE(capture.containsText("ERROR")) << c.kind;
            } else {
                EXPECT_THROW(other.loadMapConfigResources(), TextException) << c.kind;
                clearHalt();
                EXPECT_TRUE(capture.contains(line)) << c.kind;
            }
        }
    }
}

}  // namespace
