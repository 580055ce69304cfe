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

// A player keeps what he had left when he went: back at once from his
// address he gets no fresh burst, while a housemate, the same name from
// another address, and he himself after a while do; the joins of one
// address share its allowance, with room for a household joining at once,
// or for as many as the operator lets one address hold.
TEST(ActionRate, APlayerKeepsWhatHeHadLeftAndAnAddressSharesItsJoins) {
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
        const char* player;
        int respawns;
    };
    const int burst = int(ActionRate::RESPAWN_LIMIT.burst);
    const Case cases[] = {
        {"the first player", 10.0, 1, home, "ANNA", burst},
        {"back at once, on another slot", 10.0, 2, home, "ANNA", 0},
        {"a housemate at once", 10.0, 3, home, "BEN", burst},
        {"the same name from another address", 10.0, 4, other, "ANNA", burst},
        {"back two seconds later", 12.0, 1, home, "ANNA", 1},
        {"back after he was forgotten", 12.0 + ActionRate::KEEP_SECONDS, 2, home, "ANNA", burst},
    };
    for (const Case& c : cases) {
        actionRateNow = c.at;
        rate.bind(c.machine, c.address, c.player);
        EXPECT_EQ(respawns(c.machine), c.respawns) << c.name;
        rate.forget(c.machine, reports);
    }
    struct Household {
        const char* name;
        int32_t slots;
        int players;
        int joined;
    };
    const Household households[] = {
        {"nine players of one address at once: the household's eight", 8, 9, int(ActionRate::ADDRESS_JOIN_LIMIT.burst)},
        {"an address the operator lets hold 33", 33, 34, 33},
    };
    double at = 200.0;
    uint32_t address = 0x0300007F;
    for (const Household& h : households) {
        actionRateNow = at;
        rate.setAddressSlots(h.slots);
        int joined = 0;
        for (int32_t machine = 10; machine < 10 + h.players; ++machine) {
            rate.bind(machine, address, "P" + std::to_string(machine));
            joined += rate.admit(machine, ActionRate::JOIN) ? 1 : 0;
        }
        EXPECT_EQ(joined, h.joined) << h.name;
        for (int32_t machine = 10; machine < 10 + h.players; ++machine)
            rate.forget(machine, reports);
        at += 100.0;
        address += 0x01000000;
    }
}

// A join over the rates waits and comes out, before what its player held
// after it, once his and his address's joins allow it, the address's
// players in the order they came; one that would wait too long is refused
// at once, holding nothing.
TEST(ActionRate, AJoinOverTheRatesWaitsItsTurnOrIsRefusedAtOnce) {
    using Network::ActionRate;
    using Ready = std::vector<std::pair<int32_t, std::string>>;
    actionRateNow = 10.0;
    ActionRate rate(actionRateClock);
    const uint32_t lan = 0x0100007F;
    for (int32_t machine = 1; machine <= 20; ++machine)
        rate.bind(machine, lan, "P" + std::to_string(machine));
    int joined = 0;
    for (int32_t machine = 1; machine <= 8; ++machine)
        joined += rate.admit(machine, ActionRate::JOIN) ? 1 : 0;
    ASSERT_EQ(joined, 8);
    // The address's joins are spent: three more wait, in the order they came.
    for (int32_t machine : {11, 9, 10}) {
        EXPECT_FALSE(rate.admitJoin(machine));
        EXPECT_TRUE(rate.holdJoin(machine, "join " + std::to_string(machine)));
    }
    rate.hold(11, 1, false, "respawn 11");
    // Joins wait at the address's rate, as long as the limit allows.
    const int waitingRoom = int(ActionRate::JOIN_HOLD_SECONDS * ActionRate::ADDRESS_JOIN_LIMIT.perSecond);
    int32_t machine = 12;
    for (int i = 3; i < waitingRoom; ++i)
        ASSERT_TRUE(rate.holdJoin(machine++, "more")) << i;
    EXPECT_FALSE(rate.holdJoin(machine, "too late"));
    EXPECT_FALSE(rate.holds(machine));
    struct Step {
        double at;
        Ready ready;
    };
    const Step steps[] = {
        {10.5, {}},
        {11.3, {{11, "join 11"}, {11, "respawn 11"}}},
        {12.6, {{9, "join 9"}}},
        {13.9, {{10, "join 10"}}},
    };
    for (const Step& step : steps) {
        actionRateNow = step.at;
        Ready ready;
        rate.takeReady(ready);
        EXPECT_EQ(ready, step.ready) << "at " << step.at;
    }
    // The rest in time; only the refused one counts as dropped.
    actionRateNow = 100.0;
    Ready rest;
    rate.takeReady(rest);
    EXPECT_EQ(rest.size(), size_t(waitingRoom - 3));
    std::vector<std::string> reports;
    rate.reportEnded(reports);
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 1 game input event of machine " + std::to_string(machine) +
                                                 " over its rate dropped"}));
    // A player's own joins: two at once, then one every five seconds; the
    // newer of two held joins replaces the older, which counts as dropped.
    reports.clear();
    actionRateNow = 500.0;
    rate.bind(40, 0x0200007F, "SOLO");
    EXPECT_TRUE(rate.admit(40, ActionRate::JOIN));
    EXPECT_TRUE(rate.admit(40, ActionRate::JOIN));
    EXPECT_TRUE(rate.holdJoin(40, "first"));
    EXPECT_TRUE(rate.holdJoin(40, "second"));
    actionRateNow = 505.5;
    Ready ready;
    rate.takeReady(ready);
    EXPECT_EQ(ready, (Ready{{40, "second"}}));
    rate.reportEnded(reports);
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 1 game input event of machine 40 over its rate dropped"}));
}

// The joins of as many addresses as the table keeps, and more: a new
// address makes room by forgetting the one used longest ago, never one
// whose joins wait, and keeps to its own burst.
TEST(ActionRate, AFullTableOfAddressesForgetsTheOldestIdleOneForANewOne) {
    using Network::ActionRate;
    using Ready = std::vector<std::pair<int32_t, std::string>>;
    actionRateNow = 10.0;
    ActionRate rate(actionRateClock);
    const int burst = int(ActionRate::ADDRESS_JOIN_LIMIT.burst);
    // The first address spends its joins; one more of it waits.
    const uint32_t first = 1;
    for (int32_t machine = 1; machine <= burst; ++machine) {
        rate.bind(machine, first, "P" + std::to_string(machine));
        ASSERT_TRUE(rate.admit(machine, ActionRate::JOIN));
    }
    rate.bind(burst + 1, first, "LATE");
    ASSERT_FALSE(rate.admitJoin(burst + 1));
    ASSERT_TRUE(rate.holdJoin(burst + 1, "late join"));
    for (int32_t machine = 1; machine <= burst; ++machine) {
        std::vector<std::string> reports;
        rate.forget(machine, reports);
    }
    // Each address after it joins a player and leaves, until twice the table.
    const int32_t churner = 100;
    for (uint32_t address = 2; address <= 2 * ActionRate::KEPT_ADDRESS_LIMIT; ++address) {
        rate.bind(churner, address, "C");
        ASSERT_TRUE(rate.admit(churner, ActionRate::JOIN)) << address;
        std::vector<std::string> reports;
        rate.forget(churner, reports);
    }
    // A new address is counted still: a household's burst, no more.
    const uint32_t last = 0x7F000001;
    int joined = 0;
    for (int32_t machine = 110; machine < 110 + burst + 2; ++machine) {
        rate.bind(machine, last, "H" + std::to_string(machine));
        joined += rate.admit(machine, ActionRate::JOIN) ? 1 : 0;
    }
    EXPECT_EQ(joined, burst);
    // The waiting join's address was kept with its joins spent: the join
    // comes out when the address's rate allows it, once.
    Ready ready;
    rate.takeReady(ready);
    EXPECT_TRUE(ready.empty());
    actionRateNow = 12.0;
    rate.takeReady(ready);
    EXPECT_EQ(ready, (Ready{{burst + 1, "late join"}}));
}

// Respawns held while the battle has no room come out as room comes, in
// the order their players began to wait, none dropped: asking again is the
// same request.
TEST(ActionRate, RespawnsHeldForRoomComeOutInTurnAndNoneIsDropped) {
    using Network::ActionRate;
    using Ready = std::vector<std::pair<int32_t, std::string>>;
    actionRateNow = 10.0;
    ActionRate rate(actionRateClock);
    EXPECT_TRUE(rate.hasSoldierRoom()) << "as much as asked for until the game gives it";
    rate.setSoldierRoom(0);
    EXPECT_FALSE(rate.hasSoldierRoom());
    for (int32_t machine : {3, 1, 2})
        rate.hold(machine, 1, false, "respawn " + std::to_string(machine));
    rate.hold(3, 1, false, "respawn 3 again");
    Ready ready;
    rate.takeReady(ready);
    EXPECT_TRUE(ready.empty());
    rate.setSoldierRoom(2);
    rate.takeReady(ready);
    EXPECT_EQ(ready, (Ready{{3, "respawn 3 again"}, {1, "respawn 1"}}));
    EXPECT_FALSE(rate.hasSoldierRoom()) << "the held ones took the room first";
    ready.clear();
    rate.setSoldierRoom(1);
    rate.takeReady(ready);
    EXPECT_EQ(ready, (Ready{{2, "respawn 2"}}));
    rate.setSoldierRoom(1);
    EXPECT_TRUE(rate.hasSoldierRoom());
    rate.spendSoldierRoom();
    EXPECT_FALSE(rate.hasSoldierRoom());
    actionRateNow = 20.0;
    std::vector<std::string> reports;
    rate.reportEnded(reports);
    EXPECT_TRUE(reports.empty());
}
