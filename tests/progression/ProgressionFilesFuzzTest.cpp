/*
 * Passes altered copies of valid inputs to the loaders of counter definitions, of saved profiles
 * and persons, and of the counters' binary form. Each round loads one altered text and then uses
 * the result by counting kills or asking for progress, because bad data may do its harm only when
 * it is used. The game object is built once per test and shared by the rounds. Most steps have no
 * expectation: a round passes by coming back without an escaping exception.
 */
#include "app/AppData.h"
#include "app/Application.h"
#include "config/StatsCounterConfigLoader.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "progression/GenericStatsCounter.h"
#include "progression/ProfileManager.h"
#include "progression/StatsCounterConfig.h"
#include "progression/UserStats.h"
#include "soldiers/Person.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Stats counter config files, profile and person files and the counters'
// saved forms through their readers: whatever they hold, nothing may crash,
// hang or allocate from a count read, and a running server never halts.

namespace {

// Each criteria element gives two level values, matching the two level elements of the
// achievement. The second achievement refers to a file that these tests do not create, so the
// unaltered text already takes the path for a missing file.
const char* const DEFINITIONS = R"(<achievements test="00">
  <achievement name="n" no_level_title="t" include_in_alltime_stats="1">
    <criteria class="kill" soldier_group="g" stealth="1" description="K %target_count"><level value="1"/><level value="3"/></criteria>
    <criteria class="vehicle_destroy" owner="enemy"><vehicle key="v"/><vehicle tag="car"/><level value="0"/><level value="2"/></criteria>
    <criteria class="kill_shoot" weapon="w"><level value="1"/><level value="2"/></criteria>
    <criteria class="kill_blast" grenade="g"><level value="1"/><level value="2"/></criteria>
    <criteria class="custom_stat" tag="x"><level value="1"/><level value="2"/></criteria>
    <level><notification image="i" sound="s"/><rank title="r" image="ri"/></level>
    <level journal_key="j" steam_achievement_id="A"/>
  </achievement>
  <achievement file="other.xml"/>
</achievements>)";

// The monitor named "n" matches the achievement above but saves two criteria counts where the
// definition has five. The username and digest are the ones the test passes to checkCredentials.
const char* const PROFILE = R"(<profile game_version="118" username="abc" digest="D" sid="7" rid="" squad_tag="ab" color="1 1 1 1">
  <stats kills="5" deaths="1"><monitor name="kill combo"><entry combo="3" count="2"/></monitor>
  <monitor name="n" level="1"><criteria count="3"/><criteria count="2"/></monitor></stats></profile>)";

const char* const PERSON = R"(<person max_authority_reached="1" authority="0.5" job_points="2" faction="0" name="x" version="118" alive="1" soldier_group_id="0" soldier_group_name="default" block="1 2" squad_size_setting="0" squad_config_index="0"><order class="0"/></person>)";

}  // namespace

TEST(ProgressionFilesFuzz, StatsCounterConfigFiles) {
    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder;
    Game game(nullptr);
    const std::string path = folder.file("achievements.xml");
    TestSupport::fuzzBytes({DEFINITIONS}, 7301u, 400, [&](const std::string& text) {
        folder.write("achievements.xml", text);
        // Both modes read the same text. With skipping on, a TextException fails the test; with it
        // off, the exception is an accepted outcome.
        for (bool skip : {true, false}) {
            StatsCounterConfigLoader loader;
            loader.setGame(&game);
            loader.setSkipBroken(skip);
            loader.setIntegrityKey("0123456789abcdefWORDS");
            try {
                loadStatsCounterConfigFile(&loader, path);
            } catch (const TextException&) {
                // A start-up may halt on a broken file; a running server never.
                EXPECT_FALSE(skip);
                // The rounds share one process, so the halt is cleared before the next loader
                // runs.
                clearHalt();
            }
        }
        // Every definition kept is whole: counters run it.
        UserStats stats(0, true, &game);
        // A null victim and a null vehicle are passed on purpose, so the criteria have to cope
        // with events that lack details.
        stats.onKill(nullptr, false);
        stats.onCustomStat("x");
        stats.onVehicleDestroyed(nullptr);
        for (const auto& monitor : stats.getMonitors())
            (void)monitor->getProgressInfo();
        // The list holds plain pointers and the game outlives the round. Deleting without clearing
        // would leave the next round with dangling entries, and clearing without deleting would
        // leak them.
        for (StatsCounterConfig* definition : game.getContent().getStatsCounterConfigs())
            delete definition;
        game.getContent().getStatsCounterConfigs().clear();
    });
}

TEST(ProgressionFilesFuzz, ProfileAndPersonFiles) {
    TestSupport::LogCapture capture;
    TestSupport::TempFolder folder(true);
    Application application;
    Game game(&application);
    GameTestAccess::addMachines(game, 2);
    // Index 1 is used throughout: for the active user, for the profile key and for the statistics
    // read in each round.
    GameTestAccess::userInitData(game)[1].setActive(true);
    GameTestAccess::userInitData(game)[1].name = "other";
    StatsCounterConfigLoader loader;
    loader.setGame(&game);
    TiXmlDocument definitions;
    definitions.Parse(DEFINITIONS);
    // The definition is loaded unaltered and before any profile, so the saved monitor "n" has a
    // definition of the same name and only the saved files vary.
    loadStatsCounterConfig(&loader, definitions.RootElement()->FirstChildElement("achievement"), false);
    ProfileManager& profiles = *game.getProfileManager();
    const ProfileKey key("abc", 1);
    // Each text is written under both names, so the profile reader also meets person data and the
    // person reader meets profile data.
    TestSupport::fuzzBytes({PROFILE, PERSON}, 7302u, 400, [&](const std::string& text) {
        folder.write("profiles/" + profiles.getProfileFileName(key) + ".profile", text);
        folder.write("profiles/" + profiles.getProfileFileName(key) + ".person", text);
        (void)profiles.checkCredentials("abc", "D", "");
        profiles.loadProfile(key);
        // The person is new in each round, while the user's statistics live in the game and stay
        // there between rounds.
        Person person;
        (void)profiles.loadPerson(key, &person);
        (void)game.getUserStats()[1].getMonitors().back()->getProgressInfo();
        // Counting a kill after the load runs the counters on whatever values the altered profile
        // left in them.
        GameTestAccess::userStats(game)[1].onKill(nullptr, false);
    });
}

TEST(ProgressionFilesFuzz, CounterBinaryForms) {
    Game game(nullptr);
    StatsCounterConfigLoader loader;
    loader.setGame(&game);
    TiXmlDocument definitions;
    definitions.Parse(DEFINITIONS);
    loadStatsCounterConfig(&loader, definitions.RootElement()->FirstChildElement("achievement"), false);
    GenericStatsCounter source(*game.getContent().getStatsCounterConfigs().front());
    // One kill before saving makes the seed bytes describe a counter that has already been used,
    // not a fresh one.
    source.onKill(nullptr, false);
    std::ostringstream out;
    source.writeStream(out);
    TestSupport::fuzzBytes({out.str()}, 7303u, 400, [&](const std::string& bytes) {
        // A new counter on the same definition starts each round, so the bytes are the only thing
        // that differs and no state carries over.
        GenericStatsCounter counter(*game.getContent().getStatsCounterConfigs().front());
        std::istringstream in(bytes);
        counter.readStream(in);
        // Reading may stop early or restore odd counts; the kill and the progress text then show
        // that the counter can still be used.
        counter.onKill(nullptr, false);
        (void)counter.getProgressInfo();
    });
}
