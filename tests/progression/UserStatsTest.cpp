/*
 * Checks how a match record counts events, hands them to its monitors, and comes back after being
 * saved and loaded. The tests drive a UserStats through its hooks, several of them with playSome,
 * then write it as XML, as a full binary stream or as a short summary and read that into a fresh
 * record to compare. Monitors are reached by position, the kill combo first and the death streak
 * second, and the two cast helpers rely on that order. A Game is built before each record because
 * the record takes a pointer to it, and the score follows that game's match settings.
 */
#include "progression/UserStats.h"

#include "app/MatchSettings.h"
#include "core/BinaryStream.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "tests/support/VehicleKit.h"
#include "progression/AchievementMonitors.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

// Notes every hook a record passes on.
class RecordingMonitor : public AchievementMonitor {
public:
    void onVehicleDestroyed(const Vehicle*) override { calls.push_back("vehicle destroyed"); }
    void onKill(const Character*, bool) override { calls.push_back("kill"); }
    // The flag is kept in the text so that a test can tell a death that was passed on but not
    // counted from an ordinary one.
    void onDeath(bool notCounted) override { calls.push_back(notCounted ? "death not counted" : "death"); }
    void onShotFired() override { calls.push_back("shot"); }
    // Present so that a distance handed on to the monitors would show up in the calls; the hook
    // test expects none.
    void onDistanceMoved(float) override { calls.push_back("distance"); }
    // Grows in the order the hooks arrive, so comparing the whole list checks order, repeats and
    // absences at once.
    std::vector<std::string> calls;
};

// Follows the element's own attribute chain, which TinyXML keeps in the order the attributes were
// added, so the result shows the order of writing and not just which names exist.
std::vector<std::string> attributeNames(const TiXmlElement& element) {
    std::vector<std::string> names;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        names.push_back(attribute->Name());
    return names;
}

// Casts to a reference on purpose: if another type of monitor came to stand at index 0, the cast
// would throw std::bad_cast and the test would fail there instead of reading a wrong object.
const KillCombo& killCombo(const UserStats& stats) { return dynamic_cast<const KillCombo&>(*stats.getMonitors()[0]); }

// Same scheme as killCombo, for the monitor at index 1.
const DeathStreak& deathStreak(const UserStats& stats) {
    return dynamic_cast<const DeathStreak&>(*stats.getMonitors()[1]);
}

// Kills, deaths and every other counter set to a distinct value.
void playSome(UserStats& stats) {
    // Four kills before the death make the longest streak 4. The kill after it brings the total to
    // 5 without touching that record, so kills and longest streak cannot be mistaken for each
    // other.
    for (int i = 0; i < 4; ++i)
        stats.onKill(nullptr, false);
    stats.onDeath(false);
    stats.onKill(nullptr, false);
    stats.onPlayerKill();
    stats.onTeamKill();
    stats.onTeamKill();
    stats.onTeamKill();
    stats.onUnwound(nullptr);
    for (int i = 0; i < 6; ++i)
        stats.onShotFired();
    stats.countThrowable();
    // Call requests have no attribute in the XML, so this count is expected to be 0 again in a
    // record read from it.
    stats.countCallRequest();
    // 7.25 and 12.5 have exact float forms, so they print and compare without rounding noise.
    stats.onDistanceMoved(7.25f);
    stats.addRankProgression(0.0125f);
    stats.update(12.5f);
}

}  // namespace

TEST(UserStats, WritesEveryCounterInItsOrderWithTheMonitorsBetween) {
    Game game(nullptr);
    UserStats stats(0, true, &game);
    playSome(stats);
    TiXmlElement element("stats");
    stats.writeXml(&element);

    // The whole list is compared, so a new, renamed or moved counter fails here. Call requests and
    // the current kill streak are not among the names.
    EXPECT_EQ(attributeNames(element),
              (std::vector<std::string>{"kills", "deaths", "time_played", "player_kills", "teamkills",
                                        "longest_kill_streak", "targets_destroyed", "vehicles_destroyed",
                                        "soldiers_healed", "times_got_healed", "distance_moved", "shots_fired",
                                        "throwables_thrown", "rank_progression"}));
    EXPECT_STREQ(element.Attribute("kills"), "5");
    // Floats are written with six decimals, which is why 0.0125 appears as 0.012500 below.
    EXPECT_STREQ(element.Attribute("time_played"), "12.500000");
    EXPECT_STREQ(element.Attribute("distance_moved"), "7.250000");
    EXPECT_STREQ(element.Attribute("rank_progression"), "0.012500");
    EXPECT_STREQ(element.Attribute("longest_kill_streak"), "4");

    std::vector<std::string> names;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        EXPECT_STREQ(child->Value(), "monitor");
        // A child without a name attribute is noted as an empty string, because a std::string must
        // not be built from a null pointer.
        names.push_back(child->Attribute("name") ? child->Attribute("name") : "");
    }
    // The five monitors are written in their fixed order; the last three carry no name, so only
    // the first two can be found by name when the XML is read.
    EXPECT_EQ(names, (std::vector<std::string>{"kill combo", "death streak", "", "", ""}));
    const TiXmlElement* combo = element.FirstChildElement("monitor");
    // Stops the test here if the entry is missing, since the next line follows the pointer.
    ASSERT_NE(combo->FirstChildElement("entry"), nullptr);
    EXPECT_STREQ(combo->FirstChildElement("entry")->Attribute("combo"), "3");
    EXPECT_STREQ(combo->NextSiblingElement("monitor")->Attribute("longest_death_streak"), "1");
}

TEST(UserStats, XmlKeepsTheCountersAndTheBinaryFormsComeBackExact) {
    Game game(nullptr);
    UserStats stats(0, true, &game);
    playSome(stats);

    TiXmlElement element("stats");
    stats.writeXml(&element);
    UserStats read(0, true, &game);
    // Passing the current game version selects the form in which monitors are found by name, the
    // one writeXml has just produced.
    read.readXml(&element, ContentTables::getGameVersion());
    EXPECT_EQ(read.getKills(), 5);
    EXPECT_EQ(read.getDeaths(), 1);
    EXPECT_EQ(read.getPlayerKills(), 1);
    EXPECT_EQ(read.getTeamkills(), 3);
    EXPECT_EQ(read.getLongestKillStreak(), 4);
    EXPECT_EQ(read.getSoldiersHealed(), 1);
    EXPECT_EQ(read.getShotsFired(), 6);
    EXPECT_EQ(read.getThrowablesThrown(), 1);
    EXPECT_FLOAT_EQ(read.getTimePlayed(), 12.5f);
    EXPECT_FLOAT_EQ(read.getDistanceMoved(), 7.25f);
    EXPECT_FLOAT_EQ(read.getRankProgression(), 0.0125f);
    // Neither of these two is stored in the XML, so they start again from 0 although the source
    // record had a call request and a kill after its death.
    EXPECT_EQ(read.getCallRequests(), 0);
    EXPECT_EQ(read.getCurrentKillStreak(), 0);
    EXPECT_EQ(killCombo(read).getHistogram(), killCombo(stats).getHistogram());
    EXPECT_EQ(deathStreak(read).getLongest(), 1);

    std::ostringstream written;
    stats.writeStream(written);
    std::istringstream full(written.str());
    UserStats fromStream(0, true, &game);
    fromStream.readStream(full);
    // Shows that reading did not run past the end. The comparison of the rewritten bytes below
    // covers the rest: a value lost or read in the wrong place would change them.
    EXPECT_FALSE(full.fail());
    std::stringstream again;
    fromStream.writeStream(again);
    EXPECT_EQ(again.str(), written.str());
    // The streak in progress is 0 after the full binary form as well; only the longest one is
    // carried over.
    EXPECT_EQ(fromStream.getCurrentKillStreak(), 0);

    std::stringstream summary;
    stats.writeSummaryStream(summary);
    // The summary is rebuilt by hand to pin its layout: kills, deaths, time played, longest
    // streak, rank progression, and nothing after them. Another order or an extra field would
    // break the byte comparison.
    std::stringstream expected;
    writeInt32(expected, 5);
    writeInt32(expected, 1);
    writeFloat(expected, 12.5f);
    writeInt32(expected, 4);
    writeFloat(expected, 0.0125f);
    EXPECT_EQ(summary.str(), expected.str());
    UserStats fromSummary(-1, false, &game);
    fromSummary.readSummaryStream(summary);
    EXPECT_EQ(fromSummary.getLongestKillStreak(), 4);
    EXPECT_FLOAT_EQ(fromSummary.getRankProgression(), 0.0125f);
}

TEST(UserStats, ReadsTheOlderAwardFormByPositionAndTheCurrentOneByName) {
    // The first two elements hold the older awards without a monitor name, the third the named
    // form. Whichever form the version does not call for must leave no trace in the result.
    const char* const AWARDS =
        "<stats kills='3'>"
        "<monitor><award name_hint='Kill combo 3x' count='2'/><award name_hint='Headshot' count='9'/>"
        "<award name_hint='Kill combo 8x' count='1'/></monitor>"
        "<monitor><award count='3'/><award count='0'/></monitor>"
        "<monitor name='kill combo'><entry combo='4' count='7'/></monitor>"
        "</stats>";
    struct Case {
        int32_t version;
        std::map<int32_t, int32_t> histogram;
        int32_t longestDeathStreak;
    };
    // From 59 on the unnamed elements are skipped and the named one read.
    for (const Case& c : {Case{58, {{3, 2}, {8, 1}}, 5}, Case{59, {{4, 7}}, 0}, Case{118, {{4, 7}}, 0}}) {
        // Adds the version to a failure message, since the three cases share the same checks.
        SCOPED_TRACE(c.version);
        Game game(nullptr);
        UserStats stats(0, true, &game);
        TiXmlDocument document;
        document.Parse(AWARDS);
        stats.readXml(document.RootElement(), c.version);
        EXPECT_EQ(killCombo(stats).getHistogram(), c.histogram);
        EXPECT_EQ(deathStreak(stats).getLongest(), c.longestDeathStreak);
        EXPECT_EQ(stats.getKills(), 3);
    }

    Game game(nullptr);
    UserStats stats(0, true, &game);
    TiXmlDocument document;
    // With a single award whose count is 0 the older form must leave the longest death streak at
    // 0.
    document.Parse("<stats><monitor><award count='0'/></monitor><monitor><award count='0'/></monitor></stats>");
    stats.readXml(document.RootElement(), 40);
    EXPECT_EQ(deathStreak(stats).getLongest(), 0);
}

TEST(UserStats, AnUnknownMonitorIsReportedAndTheRestRead) {
    LogCapture capture;
    Game game(nullptr);
    UserStats stats(0, true, &game);
    TiXmlDocument document;
    // The unknown monitor comes first, so the value 6 read from the second proves that reading
    // went on after the warning.
    document.Parse("<stats kills='2' shots_fired='x'><monitor name='medals'/>"
                   "<monitor name='death streak' longest_death_streak='6'/></stats>");
    stats.readXml(document.RootElement(), 118);
    EXPECT_TRUE(capture.contains("WARNING, monitor not found"));
    EXPECT_EQ(deathStreak(stats).getLongest(), 6);
    EXPECT_EQ(stats.getKills(), 2);
    // Text that is not a number leaves the counter at 0 and does not stop the other attributes
    // from being read.
    EXPECT_EQ(stats.getShotsFired(), 0);
}

TEST(UserStats, ScoresByXpOrByKillsMinusDeaths) {
    Game game(nullptr);
    UserStats stats(0, true, &game);
    stats.onKill(nullptr, false);
    stats.onDeath(false);
    stats.onDeath(false);
    stats.addRankProgression(0.12345f);
    // One kill less two deaths gives -1, so a score may be negative.
    EXPECT_EQ(stats.getScore(), -1);
    // The mode is looked up when the score is asked for: the same record changes its answer once
    // the setting changes. A progression of 0.12345 then counts as 1234, in ten-thousandths
    // without the remainder.
    game.getMatchSettings().score_mode = 1;
    EXPECT_EQ(stats.getScore(), 1234);
}

TEST(UserStats, RankProgressionStaysFiniteAndTheSummaryRefusesNumbersThatAreNot) {
    LogCapture capture;
    Game game(nullptr);
    UserStats stats(0, true, &game);
    stats.addRankProgression(3.4e38f);
    // Twice 3.4e38 is 6.8e38, beyond the largest float of about 3.4028e38, so the sum is held at
    // that limit instead of becoming infinite.
    stats.addRankProgression(3.4e38f);
    EXPECT_EQ(stats.getRankProgression(), std::numeric_limits<float>::max());
    // Three steps are needed to reach the lower limit: from the maximum the first leaves about
    // 2.8e35, the second about -3.397e38, and the third would overflow and is held.
    stats.addRankProgression(-3.4e38f);
    stats.addRankProgression(-3.4e38f);
    stats.addRankProgression(-3.4e38f);
    EXPECT_EQ(stats.getRankProgression(), -std::numeric_limits<float>::max());

    // Kills, deaths, time played, longest streak and rank progression.
    std::stringstream summary;
    writeInt32(summary, 3);
    writeInt32(summary, 1);
    // The bad value still takes up its place in the stream, so the streak of 2 after it must be
    // read from the right position.
    writeFloat(summary, std::numeric_limits<float>::quiet_NaN());
    writeInt32(summary, 2);
    writeFloat(summary, -std::numeric_limits<float>::infinity());
    UserStats read(-1, false, &game);
    // Gives both float fields a value beforehand, to show that a refused number leaves the old one
    // standing.
    read.update(4.0f);
    read.addRankProgression(0.5f);
    read.readSummaryStream(summary);
    EXPECT_EQ(read.getKills(), 3);
    EXPECT_EQ(read.getLongestKillStreak(), 2);
    EXPECT_EQ(read.getTimePlayed(), 4.0f);
    EXPECT_EQ(read.getRankProgression(), 0.5f);
    EXPECT_TRUE(capture.contains("WARNING, stats time_played not a finite number"));
    EXPECT_TRUE(capture.contains("WARNING, stats rank_progression not a finite number"));
}

TEST(UserStats, CountsTheHooksAndPassesThemOn) {
    Game game(nullptr);
    UserStats stats(0, true, &game);
    auto owned = std::make_unique<RecordingMonitor>();
    // The plain pointer is taken before the move because the record owns the monitor from then on;
    // it stays usable while stats lives.
    RecordingMonitor* monitor = owned.get();
    stats.addMonitor(std::move(owned));
    EXPECT_EQ(monitor->getStats(), &stats);

    stats.onKill(nullptr, false);
    stats.onKill(nullptr, false);
    // An uncounted death leaves deaths at 0 but still ends the streak: two kills before it give
    // the longest, and the one after it starts again at 1.
    stats.onDeath(true);
    stats.onKill(nullptr, false);
    EXPECT_EQ(stats.getDeaths(), 0);
    EXPECT_EQ(stats.getCurrentKillStreak(), 1);
    EXPECT_EQ(stats.getLongestKillStreak(), 2);
    stats.onDistanceMoved(3.5f);
    stats.onShotFired();
    // Raises the kills to 4 and the streak to 2, yet no fourth "kill" reaches the monitors.
    stats.countVirtualKill();
    EXPECT_EQ(stats.getKills(), 4);
    EXPECT_EQ(stats.getCurrentKillStreak(), 2);

    VehicleSpec both;
    both.tagIds = {game.getContent().getTagId("vehicle"), game.getContent().getTagId("target")};
    VehicleSpec target;
    target.tagIds = {game.getContent().getTagId("target")};
    VehicleSpec neither;
    // Declared after the three specs, so it is destroyed before them.
    Vehicle vehicle;
    for (VehicleSpec* spec : {&both, &target, &neither}) {
        TestSupport::VehicleKit::shape(*spec);
        vehicle.setSpec(spec);
        stats.onVehicleDestroyed(&vehicle);
    }
    // The spec with both tags counts as a vehicle and not as a target as well; otherwise the
    // targets would come to 2. The one with neither tag counts nowhere, but all three calls reach
    // the monitor.
    EXPECT_EQ(stats.getVehiclesDestroyed(), 1);
    EXPECT_EQ(stats.getTargetsDestroyed(), 1);
    EXPECT_EQ(monitor->calls, (std::vector<std::string>{"kill", "kill", "death not counted", "kill", "shot",
                                                        "vehicle destroyed", "vehicle destroyed",
                                                        "vehicle destroyed"}));
}

TEST(UserStats, EveryRecordHasItsOwnFiveMonitorsAndACopyGoesOnWithTheCombo) {
    Game game(nullptr);
    UserStats untracked(-1, false, &game);
    // An assertion, because later lines index into such a list.
    ASSERT_EQ(untracked.getMonitors().size(), 5u);
    EXPECT_NE(untracked.findMonitor("kill combo"), nullptr);
    EXPECT_EQ(untracked.findMonitor(""), nullptr);

    UserStats stats(0, true, &game);
    stats.onKill(nullptr, false);
    stats.onKill(nullptr, false);
    UserStats copy(stats);
    ASSERT_EQ(copy.getMonitors().size(), 5u);
    // A copy must own separate monitors that point back at the copy. Sharing them would credit the
    // copy's kills to the original.
    EXPECT_NE(copy.getMonitors()[0].get(), stats.getMonitors()[0].get());
    EXPECT_EQ(copy.getMonitors()[0]->getStats(), &copy);
    // The third kill completes the combo only in the copy, which took over the two before it; the
    // original's histogram stays empty.
    copy.onKill(nullptr, false);
    EXPECT_EQ(killCombo(copy).getHistogram(), (std::map<int32_t, int32_t>{{3, 1}}));
    EXPECT_TRUE(killCombo(stats).getHistogram().empty());

    UserStats assigned(-1, false, &game);
    // Assignment replaces the owner id and the monitor state, but the monitors must point at the
    // record assigned to, not at the source.
    assigned = copy;
    EXPECT_EQ(assigned.getKills(), 3);
    EXPECT_EQ(assigned.getOwnerId(), 0);
    EXPECT_EQ(killCombo(assigned).getCombo(), 3);
    EXPECT_EQ(assigned.getMonitors()[1]->getStats(), &assigned);

    std::vector<UserStats> list;
    // Growing the vector without reserving makes it move its records to new storage several times,
    // so back pointers left at an old address would show up below.
    for (int i = 0; i < 9; ++i)
        list.push_back(stats);
    for (const UserStats& record : list)
        EXPECT_EQ(record.getMonitors()[0]->getStats(), &record);
}
