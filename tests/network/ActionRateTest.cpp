#include "network/ActionRate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

double actionRateNow = 0.0;
double actionRateClock() { return actionRateNow; }

}  // namespace

// Each kind has its own burst and rate per player; drops are counted and
// reported once their second is over, or when the player leaves.
TEST(ActionRate, EachKindKeepsItsOwnBurstAndRateAndDropsAreCountedASecondAtATime) {
    using Network::ActionRate;
    actionRateNow = 10.0;
    ActionRate rate(actionRateClock);
    struct Case {
        double at;
        int32_t machine;
        ActionRate::Kind kind;
        int events;
        int admitted;
    };
    const Case cases[] = {
        {10.0, 1, ActionRate::RESPAWN, 6, 4},
        // Another kind, another player: their own bursts.
        {10.0, 1, ActionRate::PLAYER_RECORD, 5, 4},
        {10.0, 2, ActionRate::RESPAWN, 4, 4},
        {10.0, 1, ActionRate::JOIN, 3, 2},
        // Two seconds give one respawn back, five seconds one join.
        {12.0, 1, ActionRate::RESPAWN, 2, 1},
        {15.0, 1, ActionRate::JOIN, 2, 1},
        // Never more than the burst, however long the wait.
        {100.0, 1, ActionRate::RESPAWN, 6, 4},
        // Machine ids outside the game are refused and not counted.
        {100.0, -1, ActionRate::RESPAWN, 1, 0},
        {100.0, ActionRate::MACHINE_LIMIT, ActionRate::RESPAWN, 1, 0},
    };
    std::vector<std::string> reports;
    for (const Case& c : cases) {
        actionRateNow = c.at;
        rate.reportEnded(reports);
        int admitted = 0;
        for (int i = 0; i < c.events; ++i)
            admitted += rate.admit(c.machine, c.kind) ? 1 : 0;
        EXPECT_EQ(admitted, c.admitted) << "at " << c.at << ", machine " << c.machine << ", kind " << c.kind;
    }
    // The drops of 10.0 (2 + 1 + 1) at 12.0, that of 12.0 at 15.0 and that
    // of 15.0 at 100.0; none of the others.
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 4 game input events of machine 1 over its rate dropped",
                                                 "WARNING, 1 game input event of machine 1 over its rate dropped",
                                                 "WARNING, 1 game input event of machine 1 over its rate dropped"}));
    // The two of 100.0 are reported as the player leaves; the next player
    // on the machine starts with every burst.
    reports.clear();
    rate.forget(1, reports);
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 2 game input events of machine 1 over its rate dropped"}));
    int admitted = 0;
    for (int i = 0; i < 6; ++i)
        admitted += rate.admit(1, ActionRate::RESPAWN) ? 1 : 0;
    EXPECT_EQ(admitted, 4);
}

// A respawn the game refuses costs no respawn: only one that made a soldier
// is spent. The attempts keep to a rate of their own.
TEST(ActionRate, OnlyRespawnsThatMadeASoldierAreSpentAndAttemptsKeepToTheirOwnRate) {
    using Network::ActionRate;
    actionRateNow = 10.0;
    ActionRate rate(actionRateClock);
    struct Case {
        const char* name;
        int32_t machine;
        // Whether each admitted attempt made a soldier.
        bool made;
        int attempts;
        int admitted;
    };
    const Case cases[] = {
        {"every attempt made a soldier", 1, true, 6, int(ActionRate::RESPAWN_LIMIT.burst)},
        {"none did", 2, false, 20, int(ActionRate::RESPAWN_ATTEMPT_LIMIT.burst)},
    };
    for (const Case& c : cases) {
        int admitted = 0;
        for (int i = 0; i < c.attempts; ++i) {
            if (!rate.mayRespawn(c.machine))
                continue;
            ++admitted;
            if (c.made)
                rate.spendRespawn(c.machine);
        }
        EXPECT_EQ(admitted, c.admitted) << c.name;
    }
    // The refused ones left machine 2 every respawn.
    actionRateNow = 12.0;
    int made = 0;
    for (int i = 0; i < 6; ++i) {
        if (rate.mayRespawn(2)) {
            rate.spendRespawn(2);
            ++made;
        }
    }
    EXPECT_EQ(made, int(ActionRate::RESPAWN_LIMIT.burst));
}

// Held events come out oldest first as the record allowance refills; a newer
// one of the same slot replaces the held one (and counts as dropped), a held
// respawn needs no record allowance but waits for the changes before it, and
// a player who leaves or joins again takes nothing held with him.
TEST(ActionRate, HeldEventsComeOutInOrderAsTheRateRefills) {
    using Network::ActionRate;
    using Ready = std::vector<std::pair<int32_t, std::string>>;
    actionRateNow = 10.0;
    ActionRate rate(actionRateClock);
    for (int32_t machine : {1, 2, 3}) {
        for (int i = 0; i < int(ActionRate::PLAYER_RECORD_LIMIT.burst); ++i)
            ASSERT_TRUE(rate.admitRecordChange(machine));
        EXPECT_FALSE(rate.admitRecordChange(machine));
    }
    // Machine 1: faction, tag, a newer faction (the first is dropped), then
    // a respawn behind them.
    rate.hold(1, 4, true, "faction A");
    rate.hold(1, 7, true, "tag");
    rate.hold(1, 4, true, "faction B");
    rate.hold(1, 1, false, "respawn");
    rate.hold(2, 4, true, "two");
    rate.hold(3, 4, true, "three");
    EXPECT_TRUE(rate.holds(1));
    // Machine 3 joins again: his held change is not his choice any more.
    rate.forgetHeld(3);
    EXPECT_FALSE(rate.holds(3));
    // A change behind held ones waits its turn, allowance or not.
    actionRateNow = 20.0;
    EXPECT_FALSE(rate.admitRecordChange(1));
    struct Step {
        double at;
        Ready ready;
    };
    // At 20.0 the bursts have come back: every held event comes out, the
    // respawn last of machine 1's.
    const Step steps[] = {
        {20.0, {{1, "tag"}, {1, "faction B"}, {1, "respawn"}, {2, "two"}}},
        {21.0, {}},
    };
    for (const Step& step : steps) {
        actionRateNow = step.at;
        Ready ready;
        rate.takeReady(ready);
        EXPECT_EQ(ready, step.ready) << "at " << step.at;
    }
    EXPECT_FALSE(rate.holds(1));
    EXPECT_FALSE(rate.holds(2));
    // Held while machine 2 leaves with one held: the next holder is still
    // let through.
    rate.hold(2, 4, true, "gone");
    std::vector<std::string> reports;
    rate.forget(2, reports);
    rate.hold(1, 8, false, "later");
    Ready ready;
    rate.takeReady(ready);
    EXPECT_EQ(ready, (Ready{{1, "later"}}));
    // A respawn held behind a change stays behind the newer change that
    // replaces it: it spawns in the faction chosen last.
    rate.hold(4, 4, true, "faction A");
    rate.hold(4, 1, false, "respawn");
    rate.hold(4, 4, true, "faction B");
    ready.clear();
    actionRateNow = 30.0;
    rate.takeReady(ready);
    EXPECT_EQ(ready, (Ready{{4, "faction B"}, {4, "respawn"}}));
    // The dropped faction A of 10.0.
    rate.reportEnded(reports);
    EXPECT_NE(std::find(reports.begin(), reports.end(), "WARNING, 1 game input event of machine 1 over its rate dropped"),
              reports.end());
}

// An address keeps what its players had left when they went: a player who
// comes back from it at once gets no fresh burst, one from another address
// does, and so does one after a while; the joins of one address share its
// allowance, with room for a household joining at once.
TEST(ActionRate, AnAddressKeepsWhatItsPlayersHadLeftAndSharesItsJoins) {
    using Network::ActionRate;
    actionRateNow = 10.0;
    ActionRate rate(actionRateClock);
    const uint32_t home = 0x0100007F;
    const uint32_t other = 0x0200007F;
    std::vector<std::string> reports;
    auto respawns = [&](int32_t machine) {
        int made = 0;
        for (int i = 0; i < 10; ++i) {
            if (rate.mayRespawn(machine)) {
                rate.spendRespawn(machine);
                ++made;
            }
        }
        return made;
    };
    struct Case {
        const char* name;
        double at;
        int32_t machine;
        uint32_t address;
        int respawns;
    };
    const Case cases[] = {
        {"the first player", 10.0, 1, home, int(ActionRate::RESPAWN_LIMIT.burst)},
        {"back at once, on another slot", 10.0, 2, home, 0},
        {"a player of another address", 10.0, 3, other, int(ActionRate::RESPAWN_LIMIT.burst)},
        {"back two seconds later", 12.0, 1, home, 1},
        {"back after the address forgot", 12.0 + ActionRate::KEEP_SECONDS, 2, home,
         int(ActionRate::RESPAWN_LIMIT.burst)},
    };
    for (const Case& c : cases) {
        actionRateNow = c.at;
        rate.bind(c.machine, c.address);
        EXPECT_EQ(respawns(c.machine), c.respawns) << c.name;
        rate.forget(c.machine, reports);
    }
    // Nine players of one address join at once: the household's eight.
    actionRateNow = 200.0;
    int joined = 0;
    for (int32_t machine = 10; machine < 19; ++machine) {
        rate.bind(machine, other);
        joined += rate.admit(machine, ActionRate::JOIN) ? 1 : 0;
    }
    EXPECT_EQ(joined, int(ActionRate::ADDRESS_JOIN_LIMIT.burst));
}
