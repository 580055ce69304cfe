#include "factions/CommanderAi.h"
#include "factions/CommanderSettings.h"
#include "factions/GovernArea.h"
#include "soldiers/Person.h"
#include "tests/factions/CommanderStage.h"
#include "tests/support/GameTestAccess.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using TestSupport::CommanderStage;

namespace {

// Faction 0 defends its bases only (no border share), at full strength
// when only one enemy base is left.
struct DefenseStage : public CommanderStage {
    DefenseStage() {
        settings().border_defense = 0.0f;
        settings().reduce_defense_for_final_attack = 0.0f;
    }
    // Own base at (5, 5) facing the enemy's at (15, 5); the base defense
    // wants exactly the amount for the base.
    void faceEnemy(int32_t want) {
        base(5, 5, 0);
        base(15, 5, 1);
        divide();
        wantAtBase(want);
    }
    // With half the soldiers for base defense and enough of them alive.
    void wantAtBase(int32_t want) {
        settings().base_defense = 0.5f;
        setCapacity(2 * want);
        addLiving(want);
    }
    void fight(int32_t column, int32_t row) {
        GameTestAccess::activateBlock(*block(column, row));
        block(column, row)->addCombatEventCount(1);
    }
    int32_t wanted(int32_t column, int32_t row) { return commander().getDefensePlanCount(block(column, row)); }
};

struct DefensePlanTest : public ::testing::Test, public DefenseStage {};

TEST(DefenseBudgetTest, LoneBaseWithoutEnemyWantsItsShareOrEveryoneAlive) {
    struct Case {
        int32_t capacity;
        int32_t living;
        int32_t expected;
    };
    // 0.64 of 100 when enough are alive, else all of the living.
    for (const Case& each : {Case{100, 70, 64}, Case{100, 10, 10}}) {
        SCOPED_TRACE(each.living);
        CommanderStage stage;
        stage.base(5, 5, 0);
        stage.divide();
        stage.setCapacity(each.capacity);
        stage.addLiving(each.living);
        stage.commander().update(2.0f);
        EXPECT_EQ(stage.commander().getDefensePlanCount(stage.block(5, 5)), each.expected);
        EXPECT_EQ(stage.commander().getDefensePlanCount(stage.block(6, 5)), 0);
    }
}

TEST_F(DefensePlanTest, BasesWantByRankAndAFoughtOverBaseRanksFirstForAMinute) {
    // No enemy base: all rank alike and keep their order.
    base(2, 2, 0);
    base(2, 12, 0);
    base(2, 22, 0);
    divide();
    settings().base_defense = 0.5f;
    setCapacity(60);
    addLiving(40);
    commander().update(2.0f);
    EXPECT_EQ(wanted(2, 2), 12);
    EXPECT_EQ(wanted(2, 12), 10);
    EXPECT_EQ(wanted(2, 22), 8);

    fight(2, 22);
    commander().update(2.0f);
    EXPECT_EQ(wanted(2, 22), 12);
    EXPECT_EQ(wanted(2, 2), 10);
    EXPECT_EQ(wanted(2, 12), 8);

    // The fight ends; the base is remembered for 60 s of updates.
    block(2, 22)->addCombatEventCount(-1);
    for (int i = 0; i < 31; ++i)
        commander().update(2.0f);
    EXPECT_EQ(wanted(2, 22), 12);
    commander().update(2.0f);
    EXPECT_EQ(wanted(2, 22), 8);
    EXPECT_EQ(wanted(2, 2), 12);
}

TEST(DefenseSpreadTest, BaseWantSpreadsOverTheBlocksFacingTheEnemy) {
    // Base (5, 5), front (6, 5), left (5, 3), right (5, 6), rear (3, 5).
    struct Case {
        int32_t want;
        bool waterAround;
        int32_t base, front, left, right, rear;
    };
    const Case cases[] = {
        {15, false, 10, 4, 0, 0, 0},
        // Shares go by place in the list: the left flank takes the front's.
        {15, true, 9, 0, 3, 1, 0},
        {20, false, 11, 4, 2, 2, 0},
        {31, false, 15, 6, 3, 3, 3},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(::testing::Message() << each.want << (each.waterAround ? " wet" : ""));
        DefenseStage stage;
        if (each.waterAround)
            for (int32_t column = 3; column <= 7; ++column)
                for (int32_t row = 3; row <= 7; ++row)
                    if (column != 5 || row != 5)
                        stage.block(column, row)->setWaterFlags(true, true);
        stage.faceEnemy(each.want);
        stage.commander().update(2.0f);
        EXPECT_EQ(stage.wanted(5, 5), each.base);
        EXPECT_EQ(stage.wanted(6, 5), each.front);
        EXPECT_EQ(stage.wanted(5, 3), each.left);
        EXPECT_EQ(stage.wanted(5, 6), each.right);
        EXPECT_EQ(stage.wanted(3, 5), each.rear);
    }
}

TEST_F(DefensePlanTest, QuietBlocksNearAFightGiveUpPartOfTheirWantButBaseBlocksNever) {
    faceEnemy(31);
    fight(7, 5);
    commander().update(2.0f);
    // 40 % within 2 steps, 20 % further, rounded down.
    EXPECT_EQ(wanted(6, 5), 4);
    EXPECT_EQ(wanted(5, 3), 2);
    EXPECT_EQ(wanted(5, 6), 2);
    EXPECT_EQ(wanted(3, 5), 3);
    EXPECT_EQ(wanted(5, 5), 15);
    EXPECT_EQ(wanted(7, 5), 4);
}

TEST(DefenseBorderTest, BorderBlocksShareByNearnessToAnotherOwnBase) {
    struct Case {
        const char* name;
        int32_t capacity;
        int32_t reduceForBoost;
        bool enemyCapturable;
        int32_t protectors;
        int32_t atBase, near, far;
    };
    const Case cases[] = {
        // 14 soldiers; the base block has no other own base near it.
        {"plain", 100, 0, true, 0, 0, 7, 6},
        // The only enemy base left boosts the attack: 10 fewer.
        {"boost", 100, 10, true, 0, 0, 2, 1},
        // Protectors beyond capacity: nothing for the base, and the border
        // has soldiers to spare.
        {"protectors", 10, 10, false, 60, 60, -3, -3},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        CommanderStage stage;
        // Faction 0 borders faction 1 in three places of column 5.
        GovernArea* own = stage.base(5, 5, 0);
        GovernArea* enemy = stage.base(25, 25, 1);
        enemy->setCapturable(each.enemyCapturable);
        for (int32_t row : {5, 8, 12}) {
            own->addBlock(stage.block(5, row));
            enemy->addBlock(stage.block(6, row));
        }
        stage.kit.game.updateBorders();
        stage.setCapacity(each.capacity);
        stage.settings().reduce_border_soldier_count_for_attack_boost = each.reduceForBoost;
        if (each.protectors)
            stage.vehicle(5, 5, 0, each.protectors);
        stage.commander().update(2.0f);
        EXPECT_EQ(stage.commander().getDefensePlanCount(stage.block(5, 5)), each.atBase);
        EXPECT_EQ(stage.commander().getDefensePlanCount(stage.block(5, 8)), each.near);
        EXPECT_EQ(stage.commander().getDefensePlanCount(stage.block(5, 12)), each.far);
    }
}

}  // namespace

namespace {

struct DefenseSquadTest : public ::testing::Test, public DefenseStage {};

TEST_F(DefenseSquadTest, SquadCountsWhereItIsHeadingAndSpareSquadsFillTheLargestDeficit) {
    faceEnemy(15);
    // Heading for the base already: counted there and left alone.
    Person* coming = squad(20, 20, 1);
    coming->orderMove(middle(5, 5), 1);
    Person* idle = squad(20, 21, 1);
    commander().update(2.0f);
    EXPECT_EQ(coming->getOrderTarget(), middle(5, 5));
    ASSERT_TRUE(idle->hasMoveOrder());
    EXPECT_EQ(orderBlock(idle), block(5, 5));
    EXPECT_EQ(idle->getOrderClass(), 1);
}

TEST_F(DefenseSquadTest, FarSquadMovesFirstAndOneTooLargeForTheDeficitStays) {
    // The base wants 1 soldier (the front none).
    faceEnemy(2);
    Person* onSpot = squad(20, 20, 1);
    Person* far = squad(22, 22, 1);
    far->orderMove(middle(20, 20), 1);
    commander().update(2.0f);
    EXPECT_EQ(orderBlock(far), block(5, 5));
    EXPECT_EQ(far->getOrderClass(), 1);
    // Not needed for defense: sent to the attack start.
    EXPECT_EQ(onSpot->getOrderClass(), 2);
    EXPECT_EQ(orderBlock(onSpot), faction().getAttackStartBlock());
}

TEST_F(DefenseSquadTest, BlockWithSoldiersToSpareSendsOneSquadToItsNeediestNeighbour) {
    faceEnemy(31);
    std::vector<Person*> leaders;
    for (int i = 0; i < 7; ++i)
        leaders.push_back(squad(5, 5, 3));
    commander().update(2.0f);
    // 21 on the spot for 15 wanted: one squad to the front, short by 6,
    // though two would fit; then one more to the first of the blocks short
    // by 3.
    int32_t toFront = 0, toLeft = 0, staying = 0;
    for (Person* each : leaders) {
        if (!each->hasMoveOrder()) {
            ++staying;
            continue;
        }
        EXPECT_EQ(each->getOrderClass(), 1);
        toFront += orderBlock(each) == block(6, 5);
        toLeft += orderBlock(each) == block(5, 3);
    }
    EXPECT_EQ(toFront, 1);
    EXPECT_EQ(toLeft, 1);
    EXPECT_EQ(staying, 5);
}

TEST_F(DefenseSquadTest, OrderOffTheGridIsReportedAndTheSquadCountsWhereItStands) {
    faceEnemy(15);
    Person* lost = squad(5, 5, 1);
    lost->orderMove(Ogre::Vector3(-50.0f, 0.0f, -50.0f), 1);
    EXPECT_NO_THROW(commander().update(2.0f));
    EXPECT_TRUE(capture.containsText("CHECK: commander AI, bad block"));
    // Needed where it stands, so not moved.
    EXPECT_EQ(lost->getOrderTarget(), Ogre::Vector3(-50.0f, 0.0f, -50.0f));
}

}  // namespace
