/*
 * Checks the counters that achievement definitions add to a player's record: which events count,
 * when a level completes, what is shown for it and how counts are stored. A definition is parsed
 * from XML into the game's content first; a UserStats built afterwards then holds a counter for it
 * behind its fixed monitors. Events go in through the record's hooks, and the results are read
 * from the counter, the log and the display. Some tests build a counter directly from a definition
 * to try its XML and binary forms.
 */
#include "progression/GenericStatsCounter.h"

#include "config/StatsCounterConfigLoader.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "progression/Journal.h"
#include "progression/StatsCounterConfig.h"
#include "progression/UserStats.h"
#include "soldiers/Fighter.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

// The kit's display, also keeping the notification texts.
class NotifyingHud : public TestSupport::RecordingHud {
public:
    // Keeps the text and the duration in one string, the duration with six decimals as
    // std::to_string writes it, so -1 reads "-1.000000". The last argument is not recorded.
    void showNotification(const std::string& text, float duration, bool) override {
        notifications.push_back(text + " " + std::to_string(duration));
    }
    std::vector<std::string> notifications;
};

// Counters of definitions read as the map configuration reads them, in
// records of the kit's game; the local player is machine 0.
class GenericStatsCounterTest : public ::testing::Test {
protected:
    // The game's display is replaced so that notification texts can be seen. Verbose logging is
    // needed because the tests look for the lines that say whether an event was approved.
    GenericStatsCounterTest() {
        GameTestAccess::hud(kit.game) = &hud;
        loader.setGame(&kit.game);
        setVerbose(true);
    }
    // hud is declared after kit and so is destroyed first; the game must be given the kit's own
    // display again before that happens.
    ~GenericStatsCounterTest() override {
        setVerbose(false);
        GameTestAccess::hud(kit.game) = &kit.hud;
    }

    // Call this before building the UserStats under test, since a record gets its counters when it
    // is constructed. The result refers to the definition held by the game's content and stays
    // usable after the parsed document is gone.
    const StatsCounterConfig& define(const std::string& text) {
        TiXmlDocument document;
        document.Parse(text.c_str());
        loadStatsCounterConfig(&loader, document.RootElement(), true);
        return *kit.game.getContent().getStatsCounterConfigs().back();
    }
    // The record's counter of the last definition.
    static GenericStatsCounter& counterOf(const UserStats& stats) {
        // The counter of the latest definition is the last monitor. The reference belongs to the
        // record and must not be used after it, which matters where a temporary record is passed.
        return dynamic_cast<GenericStatsCounter&>(*stats.getMonitors().back());
    }

    LogCapture capture;
    SoldierKit kit;
    NotifyingHud hud;
    StatsCounterConfigLoader loader;
};

// Kills decide the levels, at 5 and then at 10, because the death targets of 0 are met from the
// start. The death criterion has no description and therefore does not appear in the progress
// text.
const char* const KILLS = R"(<achievement name="killer" no_level_title="Recruit">
    <criteria class="kill" description="Kills %target_count"><level value="5"/><level value="10"/></criteria>
    <criteria class="death"><level value="0"/><level value="0"/></criteria>
    <level><notification image="n1.png" sound="fanfare.wav"/><rank title="Corporal" image="r1.png"/></level>
    <level steam_achievement_id="ACH_2" journal_key="killer/2"><rank title="Sergeant" image="r2.png"/></level>
  </achievement>)";

TEST_F(GenericStatsCounterTest, KillsCompleteLevelsAndShowTheirProgress) {
    define(KILLS);
    // The second level names this journal key. The entry is the first in the journal, so its
    // completion reaches the display as index 0.
    kit.game.getJournal()->addEntry("killer/2", JournalEntry("i", "t", "T"));
    TiXmlDocument texts;
    // The title placeholder stands twice in the text, and both places must be filled in: "Now
    // Corporal (Corporal)".
    texts.Parse("<translation><text key='Rank challenge completed' text='Now %rank_title (%rank_title)'/>"
                "</translation>");
    kit.game.readTranslation(texts.RootElement());
    UserStats stats(0, true, &kit.game);
    GenericStatsCounter& counter = counterOf(stats);
    EXPECT_TRUE(counter.hasProgressInfo());

    stats.onKill(nullptr, false);
    stats.onKill(nullptr, true);
    // Before the first level the title comes from no_level_title and the image is the one for an
    // uncompleted badge. In the text %target_count turns into the count and the target, here 2/5.
    AchievementProgressInfo info = counter.getProgressInfo();
    EXPECT_EQ(info.title, "Recruit");
    EXPECT_EQ(info.image, "hud_badge_not_completed.png");
    EXPECT_EQ(info.text, "Next rank 1:\nKills 2/5");
    EXPECT_TRUE(capture.contains("kill, -1 alarm=1 approved"));

    // The fifth kill meets the first target. The count is not reset by the new level, so progress
    // goes on at 5/10.
    for (int i = 0; i < 3; ++i)
        stats.onKill(nullptr, false);
    EXPECT_EQ(counter.getLevel(), 1);
    // The fixed monitors show their own badges beside it.
    EXPECT_EQ(hud.badges.back(), "n1.png none.png -1.000000");
    const size_t badges = hud.badges.size();
    EXPECT_EQ(kit.sounds.loaded, std::vector<std::string>{"fanfare.wav"});
    EXPECT_EQ(kit.sounds.priorities, std::vector<int>{100});
    EXPECT_EQ(hud.notifications, std::vector<std::string>{"Now Corporal (Corporal) -1.000000"});
    info = counter.getProgressInfo();
    EXPECT_EQ(info.title, "Corporal");
    EXPECT_EQ(info.image, "r1.png");
    EXPECT_EQ(info.text, "Next rank 2:\nKills 5/10");

    for (int i = 0; i < 5; ++i)
        stats.onKill(nullptr, false);
    EXPECT_EQ(counter.getLevel(), 2);
    // Reaching the second level completes its journal key, which tells the display about entry 0.
    EXPECT_EQ(hud.journalEntries, std::vector<int>{0});
    info = counter.getProgressInfo();
    EXPECT_EQ(info.text, "Challenge completed!\nKills 10/10");
    // Complete: nothing more is counted or logged.
    capture.clear();
    stats.onKill(nullptr, false);
    // An eleventh kill leaves the count at 10, because a counter at its last level takes no more
    // events.
    EXPECT_EQ(counter.getCounts()[0], 10);
    EXPECT_FALSE(capture.containsText("approved"));

    // Another player's record counts without showing anything.
    UserStats other(3, true, &kit.game);
    for (int i = 0; i < 5; ++i)
        other.onKill(nullptr, false);
    EXPECT_EQ(counterOf(other).getLevel(), 1);
    // The badge was shown once, for the local player. The other record reached the same level
    // without adding a second one.
    EXPECT_EQ(std::count(hud.badges.begin(), hud.badges.end(), "n1.png none.png -1.000000"), 1);
    EXPECT_GE(badges, 1u);
}

TEST_F(GenericStatsCounterTest, OneLevelCompletesPerCountingCall) {
    const StatsCounterConfig& definition = define(R"(<achievement name="z">
        <criteria class="shot_fired"><level value="0"/><level value="2"/><level value="3"/><level value="4"/></criteria>
        <level/><level/><level/><level/></achievement>)");
    UserStats stats(0, true, &kit.game);
    GenericStatsCounter& counter = counterOf(stats);
    // The definition has neither descriptions nor rank titles, so there is no progress to present.
    EXPECT_FALSE(counter.hasProgressInfo());
    // The inherited hooks never complete a level; a not-counted death changes
    // nothing.
    stats.onPlayerKill();
    stats.onTeamKill();
    stats.onDistanceMoved(1.0f);
    stats.onDeath(true);
    EXPECT_EQ(counter.getLevel(), 0);
    // A first level of zero targets completes at the first counting hook.
    stats.onCustomStat("x");
    // A custom stat does not match the shot_fired criterion, but the hook still compares counts
    // with targets, and 0 shots meet a target of 0.
    EXPECT_EQ(counter.getLevel(), 1);

    GenericStatsCounter restored(definition);
    TiXmlElement element("monitor");
    TiXmlElement criteria("criteria");
    // The restored count of 9 is above the targets of all four levels, while the missing level
    // attribute leaves the counter at level 0. Reading alone completes nothing.
    criteria.SetAttribute("count", 9);
    element.InsertEndChild(criteria);
    restored.readXml(&element, 118);
    // Each counted death raises the level by one and no more, though 9 shots would satisfy the
    // rest at once. The comma expression makes the call run before the level is read.
    for (int32_t expected : {1, 2, 3})
        EXPECT_EQ((restored.onDeath(false), restored.getLevel()), expected);
    restored.onDeath(false);
    EXPECT_EQ(restored.getLevel(), 4);
}

TEST_F(GenericStatsCounterTest, CriteriaFiltersDecideWhatCounts) {
    // The targets of 9 are far above the single event expected per criterion, so the level never
    // completes and counting does not stop early.
    define(R"(<achievement name="f">
        <criteria class="kill_shoot" stealth="1"><level value="9"/></criteria>
        <criteria class="kill_blast"><level value="9"/></criteria>
        <criteria class="kill_stab" soldier_group="default"><level value="9"/></criteria>
        <criteria class="death"><level value="9"/></criteria>
        <criteria class="custom_stat" tag="flag"><level value="9"/></criteria>
        <level/></achievement>)");
    UserStats stats(1, true, &kit.game);
    GenericStatsCounter& counter = counterOf(stats);
    Fighter* victim = kit.makeSoldier();
    Fighter* surrendering = kit.makeSoldier();
    surrendering->setStateFlag(11, true);

    // One of these three bullet kills counts. The second has the alarm raised although the
    // criterion asks for stealth, and the third victim has state flag 11 set.
    stats.onKillByBullet(victim, 4, false);
    stats.onKillByBullet(victim, 4, true);
    stats.onKillByBullet(surrendering, 4, false);
    stats.onKillByBlast(victim, 0, 0);
    stats.onKillByBlast(victim, 1, 0);
    // The stab criterion does not ask for stealth, so the raised alarm does not matter. It does
    // name a soldier group, and the null victim of the next call does not match it.
    stats.onKillByStab(victim, true);
    stats.onKillByStab(nullptr, false);
    stats.onDeath(true);
    stats.onDeath(false);
    // Tags are compared with case: "flag" counts and "Flag" does not.
    stats.onCustomStat("flag");
    stats.onCustomStat("Flag");
    stats.onVehicleDestroyed(nullptr);
    // Ordered: stab, shoot, custom stat, blast, death.
    EXPECT_EQ(counter.getCounts(), (std::vector<int32_t>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(capture.contains("kill by bullet, 0 weapon id=4 alarm=0 approved"));
    EXPECT_TRUE(capture.contains("kill by blast, 0 grenade id=0 approved"));
    EXPECT_TRUE(capture.contains("kill by stab, 0 alarm=1"));
    EXPECT_TRUE(capture.contains("kill by stab, 0 alarm=1 approved"));
    EXPECT_TRUE(capture.contains("custom stat, flag approved"));
    // A null vehicle has no key, which leaves two spaces in the line, and its owner is logged as
    // -1. No criterion asks for vehicles, so it is not approved.
    EXPECT_TRUE(capture.contains("vehicle destroy,  owned by -1 not approved"));
}

TEST_F(GenericStatsCounterTest, CountsTravelInXmlAndBinaryForms) {
    const StatsCounterConfig& definition = define(R"(<achievement name="N">
        <criteria class="kill"><level value="5"/><level value="6"/></criteria>
        <criteria class="death"><level value="1"/><level value="2"/></criteria>
        <level/><level/></achievement>)");
    GenericStatsCounter counter(definition);
    TiXmlDocument document;
    // The saved level is taken as it stands: 2, although 3 kills are below the first target of 5.
    // It is not worked out again from the counts.
    document.Parse(R"(<monitor name="N" level="2"><criteria count="3" /><criteria count="2" /></monitor>)");
    counter.readXml(document.RootElement(), 118);
    EXPECT_EQ(counter.getLevel(), 2);
    EXPECT_EQ(counter.getCounts(), (std::vector<int32_t>{3, 2}));
    TiXmlElement written("monitor");
    counter.writeXml(&written);
    TiXmlPrinter printer;
    written.Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()), "<monitor name=\"N\" level=\"2\">\n    <criteria count=\"3\" />\n"
                                           "    <criteria count=\"2\" />\n</monitor>\n");

    struct Case {
        std::string xml;
        std::vector<int32_t> counts;
        int32_t level;
        std::string warning;
    };
    // In the first case the two known criteria are read and the third is reported and dropped. In
    // the second, level 9 is limited to the two levels defined and the unlisted criterion keeps
    // its 2. In the third, level -4 becomes 0, and a missing or unreadable count keeps the old
    // value without a warning.
    const Case cases[] = {
        {"<monitor level='1'><criteria count='7'/><criteria count='8'/><criteria count='9'/></monitor>", {7, 8}, 1,
         "WARNING, stats counter save data has more criterias than configuration, aborting"},
        {"<monitor level='9'><criteria count='7'/></monitor>", {7, 2}, 2,
         "WARNING, stats counter save data has less criterias than configuration"},
        {"<monitor level='-4'><criteria/><criteria count='x'/></monitor>", {3, 2}, 0, ""},
    };
    for (const Case& test : cases) {
        GenericStatsCounter read(definition);
        // Starts from the counts 3 and 2, so that a value left alone can be told from one that was
        // reset to 0.
        read.copyFrom(&counter);
        TiXmlDocument input;
        input.Parse(test.xml.c_str());
        capture.clear();
        read.readXml(input.RootElement(), 118);
        EXPECT_EQ(read.getCounts(), test.counts) << test.xml;
        EXPECT_EQ(read.getLevel(), test.level) << test.xml;
        if (!test.warning.empty()) {
            EXPECT_TRUE(capture.contains(test.warning)) << test.xml;
        }
    }

    std::ostringstream out;
    counter.writeStream(out);
    // Four little-endian 32-bit numbers: level 2, two counts, then 3 and 2. The length is given
    // because the zero bytes would otherwise end the string early.
    EXPECT_EQ(out.str(), std::string("\x02\0\0\0\x02\0\0\0\x03\0\0\0\x02\0\0\0", 16));
    GenericStatsCounter back(definition);
    std::istringstream in(out.str());
    back.readStream(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(back.getCounts(), counter.getCounts());
    EXPECT_EQ(back.getLevel(), 2);
    // A count the bytes left cannot hold fails the stream; extra values are
    // read and dropped.
    std::istringstream huge(std::string("\x01\0\0\0\xFF\xFF\xFF\x7F\x01\0\0\0", 12));
    GenericStatsCounter refused(definition);
    refused.readStream(huge);
    EXPECT_TRUE(huge.fail());
    // The stream begins with level 1, but the failed read must not apply it, so the level stays at
    // 0.
    EXPECT_EQ(refused.getLevel(), 0);
    // Level 1, then three values: 4, 5 and 6. The definition has two criteria, so 6 is consumed
    // and dropped, and the stream stays good.
    std::istringstream extra(std::string("\x01\0\0\0\x03\0\0\0\x04\0\0\0\x05\0\0\0\x06\0\0\0", 20));
    GenericStatsCounter dropped(definition);
    dropped.readStream(extra);
    EXPECT_FALSE(extra.fail());
    EXPECT_EQ(dropped.getCounts(), (std::vector<int32_t>{4, 5}));
}

TEST_F(GenericStatsCounterTest, RecordsGetCountersByOwnerAndTracking) {
    define(KILLS);
    define("<achievement name='allTime' include_in_alltime_stats='1'>"
           "<criteria class='death'><level value='1'/></criteria><level/></achievement>");
    // An untracked record has the five fixed monitors alone. A tracked player gets both
    // definitions as well, 5 + 2 = 7, while owner -1 gets just the one marked for all-time
    // statistics, 5 + 1 = 6.
    EXPECT_EQ(UserStats(2, true, &kit.game).getMonitors().size(), 7u);
    EXPECT_EQ(UserStats(-1, true, &kit.game).getMonitors().size(), 6u);
    EXPECT_EQ(counterOf(UserStats(-1, true, &kit.game)).getName(), "allTime");
    EXPECT_EQ(UserStats(2, false, &kit.game).getMonitors().size(), 5u);
    // A copied record keeps the counts.
    UserStats stats(2, true, &kit.game);
    stats.onKill(nullptr, false);
    const UserStats copy(stats);
    // Index 5 is the first place after the five fixed monitors, the counter of the first
    // definition.
    EXPECT_EQ(dynamic_cast<const GenericStatsCounter&>(*copy.getMonitors()[5]).getCounts()[0], 1);
}

}  // namespace
