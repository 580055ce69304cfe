#include "network/ActionRate.h"

#include <gtest/gtest.h>

#include <string>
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
