/*
 * Drives a player record through kills, updates and deaths and checks what its achievement
 * monitors count, show and reward. Events enter through the UserStats hooks, which pass them on to
 * the monitors; results are read back from the monitors' getters and from the kit's display and
 * interaction spies. The fixture supplies a soldier and known reward amounts, and play() turns a
 * short string into a sequence of events. The streak copies and the stored forms of the combo are
 * tested on bare monitors, without a game.
 */
#include "progression/AchievementMonitors.h"

#include "config/RewardConfig.h"
#include "core/BinaryStream.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "progression/UserStats.h"
#include "soldiers/Fighter.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::SoldierKit;

namespace {

const std::string COMBO1 = "hud_badge_kill_combo1.png none.png -1.000000";

// The local player's record (machine 0, tracked) in a game whose machine 0
// has a soldier, with the HUD and reward spies of the kit.
class MonitorTest : public ::testing::Test {
protected:
    // The stats member is already built when this body runs, so the expected amounts hold only if
    // a combo reads its reward after construction. The second number of each pair is the growth
    // per further kill: a combo of 3 earns 0.01 and 5, a combo of 4 earns 0.012 and 6.
    MonitorTest() {
        GameTestAccess::addMachines(kit.game, 1);
        soldier = kit.makeSoldier();
        kit.game.setUserCharacter(0, soldier);
        RewardPair& combo = kit.game.getContent().getRewardConfig().getReward(RewardConfig::ENEMY_KILL_COMBO);
        combo.xp.set(0.01f, 0.002f);
        combo.rp.set(5.0f, 1.0f);
    }
    ~MonitorTest() override { kit.game.setUserCharacter(0, nullptr); }

    // Monitors are found by position, 0 here and 4 for team kills. If their order in UserStats
    // changes, the reference cast throws std::bad_cast instead of reading a wrong monitor.
    const KillCombo& combo() const { return dynamic_cast<const KillCombo&>(*stats.getMonitors()[0]); }
    const TeamKill& teamKill() const { return dynamic_cast<const TeamKill&>(*stats.getMonitors()[4]); }
    std::vector<std::string>& badges() { return kit.hud.badges; }
    // Kills ('k'), updates of 1.0 ('u') and deaths ('d').
    void play(const std::string& events) {
        for (char event : events) {
            if (event == 'k')
                stats.onKill(nullptr, false);
            else if (event == 'u')
                stats.update(1.0f);
            else if (event == 'd')
                stats.onDeath(false);
        }
    }

    SoldierKit kit;
    Fighter* soldier = nullptr;
    // Declared after kit because it takes the game's address; it is also destroyed before the kit
    // for that reason.
    UserStats stats{0, true, &kit.game};
};

TEST_F(MonitorTest, KillsWithinThreeSecondsFormACombo) {
    // Three kills one unit apart. The combo is recorded when it reaches 3; the two shorter lengths
    // leave no entry in the histogram.
    play("kukuk");
    EXPECT_EQ(combo().getHistogram(), (std::map<int32_t, int32_t>{{3, 1}}));
    EXPECT_EQ(badges(), std::vector<std::string>{COMBO1});
    ASSERT_EQ(kit.interaction->rewards.size(), 1u);
    const TestSupport::RecordingInteraction::Reward& first = kit.interaction->rewards[0];
    EXPECT_EQ(first.character, soldier);
    EXPECT_FALSE(first.replaying);
    EXPECT_FLOAT_EQ(first.pair.xp.getValue(1.0f), 0.01f);
    EXPECT_FLOAT_EQ(first.pair.rp.getValue(1.0f), 5.0f);

    play("uuk");
    // The fourth kill moves the count from length 3 to length 4, and the emptied entry stays in
    // the map with 0. There is a reward for it but no new badge.
    EXPECT_EQ(combo().getHistogram(), (std::map<int32_t, int32_t>{{3, 0}, {4, 1}}));
    EXPECT_EQ(badges().size(), 1u);
    ASSERT_EQ(kit.interaction->rewards.size(), 2u);
    EXPECT_FLOAT_EQ(kit.interaction->rewards[1].pair.xp.getValue(1.0f), 0.012f);
    EXPECT_FLOAT_EQ(kit.interaction->rewards[1].pair.rp.getValue(1.0f), 6.0f);

    // Four updates end it: the next kill starts anew.
    play("uuuuk");
    EXPECT_EQ(combo().getCombo(), 1);
}

TEST_F(MonitorTest, AKillAtTheEndOfTheWindowKeepsTheComboAndRestartsTheTimer) {
    // The last kill comes when the timer stands at exactly 3.0. It neither raises the combo, which
    // stays at 2, nor ends it; it just sets the timer back to 0, so the next kill makes 3.
    play("kkuuuk");
    EXPECT_EQ(combo().getCombo(), 2);
    EXPECT_FLOAT_EQ(combo().getTimer(), 0.0f);
    play("k");
    EXPECT_EQ(combo().getCombo(), 3);
}

TEST_F(MonitorTest, ComboBadgesAtThreeFiveEightAndTen) {
    // Eleven kills with no time between them form one combo and one streak. The fifth and tenth
    // kills each reach a threshold of both monitors, and the eleventh shows nothing.
    play("kkkkkkkkkkk");
    // In call order: kill combo before kill streak on the same kill.
    EXPECT_EQ(badges(), (std::vector<std::string>{COMBO1, "hud_badge_kill_combo2.png none.png -1.000000",
                                                   "hud_badge_kill_streak1.png hud_text_kill_streak1.png -1.000000",
                                                   "hud_badge_kill_combo3.png none.png -1.000000",
                                                   "hud_badge_kill_combo4.png none.png -1.000000",
                                                   "hud_badge_kill_streak2.png hud_text_kill_streak2.png -1.000000"}));
    EXPECT_EQ(combo().getHistogram(), (std::map<int32_t, int32_t>{{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0},
                                                                  {8, 0}, {9, 0}, {10, 0}, {11, 1}}));
}

TEST_F(MonitorTest, StreaksEndWithDeathsAndShowTheirBadgesOnce) {
    // A not-counted death ends the combo and the streaks but adds no death.
    play("kk");
    stats.onDeath(true);
    EXPECT_EQ(combo().getCombo(), 0);
    play("dddd");
    // Four counted deaths are one short of the badge. Had the not-counted death been added, the
    // fourth would have been the fifth and shown it.
    EXPECT_TRUE(badges().empty());
    play("d");
    EXPECT_EQ(badges(), std::vector<std::string>{"hud_badge_death_streak.png none.png -1.000000"});
    play("d");
    EXPECT_EQ(badges().size(), 1u);
    badges().clear();

    // Kill streak badges at 5, 10, 15 and 20, kills an update apart.
    for (int kill = 1; kill <= 20; ++kill)
        play("kuuuu");
    // The four updates after each kill exceed the combo window, so no combo badge mixes with the
    // streak badges in this list.
    EXPECT_EQ(badges(), (std::vector<std::string>{"hud_badge_kill_streak1.png hud_text_kill_streak1.png -1.000000",
                                                   "hud_badge_kill_streak2.png hud_text_kill_streak2.png -1.000000",
                                                   "hud_badge_kill_streak3.png hud_text_kill_streak3.png -1.000000",
                                                   "hud_badge_kill_streak4.png hud_text_kill_streak4.png -1.000000"}));
    badges().clear();

    // The kill reset the death streak: five more deaths show it again.
    play("ddddd");
    EXPECT_EQ(badges().size(), 1u);
}

TEST_F(MonitorTest, EveryPlayerKillShowsTheDogtag) {
    for (int kill = 0; kill < 25; ++kill)
        stats.onPlayerKill();
    ASSERT_EQ(badges().size(), 25u);
    EXPECT_EQ(badges()[0], "hud_badge_dogtag.png none.png -1.000000");
    EXPECT_EQ(badges()[1], "hud_badge_dogtag.png hud_x2.png -1.000000");
    // This is the twenty-fifth kill, yet the second image is still the one for 20.
    EXPECT_EQ(badges()[24], "hud_badge_dogtag.png hud_x20.png -1.000000");
    // Even a not-counted death ends the streak, so the next kill is shown without a multiplier
    // again.
    stats.onDeath(true);
    stats.onPlayerKill();
    EXPECT_EQ(badges().back(), "hud_badge_dogtag.png none.png -1.000000");
}

// Both streaks share their counting; a copy takes only its own kind's count.
TEST(StreakMonitors, CopiesComeOnlyFromTheSameKind) {
    KillStreak kills;
    PlayerKillStreak playerKills;
    kills.onKill(nullptr, false);
    kills.onKill(nullptr, false);
    playerKills.onPlayerKill();

    KillStreak copy;
    // A source of the other kind leaves the count as it was, and so does the null source further
    // down: the copy keeps its 2.
    copy.copyFrom(&playerKills);
    EXPECT_EQ(copy.getCurrent(), 0);
    copy.copyFrom(&kills);
    EXPECT_EQ(copy.getCurrent(), 2);
    PlayerKillStreak playerCopy;
    playerCopy.copyFrom(&kills);
    EXPECT_EQ(playerCopy.getCurrent(), 0);
    playerCopy.copyFrom(&playerKills);
    EXPECT_EQ(playerCopy.getCurrent(), 1);
    copy.copyFrom(nullptr);
    EXPECT_EQ(copy.getCurrent(), 2);

    copy.onDeath(false);
    playerCopy.onDeath(true);
    EXPECT_EQ(copy.getCurrent(), 0);
    EXPECT_EQ(playerCopy.getCurrent(), 0);
}

TEST_F(MonitorTest, TwoTeamKillsWithinTwoSecondsShowABadge) {
    stats.onTeamKill();
    play("u");
    stats.onTeamKill();
    // The second kill comes 1.0 after the first and completes the pair. The third then counts as
    // the first of a new pair, hence a count of 1.
    EXPECT_EQ(badges(), std::vector<std::string>{"hud_badge_teamkill.png none.png -1.000000"});
    stats.onTeamKill();
    EXPECT_EQ(teamKill().getCount(), 1);
    badges().clear();

    play("uuu");
    stats.onTeamKill();
    // Exactly 2.0 after the previous team kill is already too late, unlike the kill combo, where
    // the limit itself still keeps the combo. The late kill starts over with count 1 and timer 0.
    play("uu");
    stats.onTeamKill();
    EXPECT_TRUE(badges().empty());
    EXPECT_EQ(teamKill().getCount(), 1);
    EXPECT_FLOAT_EQ(teamKill().getTimer(), 0.0f);
}

TEST_F(MonitorTest, OnlyTheLocalPlayersRecordShowsBadgesAndOnlyAServerRewards) {
    UserStats other(1, true, &kit.game);
    UserStats faction(-1, false, &kit.game);
    for (UserStats* record : {&other, &faction})
        for (int kill = 0; kill < 3; ++kill)
            record->onKill(nullptr, false);
    EXPECT_TRUE(badges().empty());
    // Machine 1 has no soldier: no reward either.
    EXPECT_TRUE(kit.interaction->rewards.empty());

    // In slave mode the local badge is still shown but no reward is given. The mode is switched
    // back before the fixture takes the game down.
    GameTestAccess::slaveMode(kit.game) = true;
    play("kkk");
    EXPECT_EQ(badges(), std::vector<std::string>{COMBO1});
    EXPECT_TRUE(kit.interaction->rewards.empty());
    GameTestAccess::slaveMode(kit.game) = false;
}

TEST(KillComboForms, LaterEntriesReplaceEarlierOnesAndCountsAreBoundedByTheBytes) {
    KillCombo combo;
    TiXmlDocument document;
    document.Parse("<monitor name='kill combo'><entry combo='3' count='2'/><entry combo='3' count='5'/>"
                   "<entry count='4'/></monitor>");
    // The second entry for combo 3 replaces the count 2 with 5 instead of adding to it. The entry
    // without a combo attribute is kept under the key -1.
    combo.readXml(document.RootElement(), 118);
    EXPECT_EQ(combo.getHistogram(), (std::map<int32_t, int32_t>{{-1, 4}, {3, 5}}));

    std::ostringstream written;
    combo.writeStream(written);
    std::istringstream bytes(written.str());
    KillCombo read;
    read.readStream(bytes);
    EXPECT_FALSE(bytes.fail());
    EXPECT_EQ(read.getHistogram(), combo.getHistogram());

    // A count the bytes left cannot hold: nothing read, the stream failed.
    std::ostringstream bigCount;
    // Announces 0x7fffffff entries but supplies a single pair, 3 and 1. The reader has to compare
    // the number with the bytes left before it stores anything, so not even that pair may appear
    // in the histogram.
    writeInt32(bigCount, 0x7fffffff);
    writeInt32(bigCount, 3);
    writeInt32(bigCount, 1);
    std::istringstream hostile(bigCount.str());
    KillCombo refused;
    refused.readStream(hostile);
    EXPECT_TRUE(hostile.fail());
    EXPECT_TRUE(refused.getHistogram().empty());
}

}  // namespace
