/*
 * Runs the commander AI on a small staged map and checks which squads, crews and players it sends
 * off to attack, where they go and when. A test places leaders, calls the commander's update with
 * steps of 2 seconds, then reads each leader's order class and the block the order points at.
 * Class 2 marks attack orders here, class 1 the other ones. The attack start and target are chosen
 * during an update, so tests that place soldiers relative to them run one update first and a
 * second one to see the reaction.
 */
#include "core/RandomGenerator.h"
#include "definitions/VehicleSlot.h"
#include "factions/CommanderAi.h"
#include "factions/CommanderSettings.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/factions/CommanderStage.h"
#include "tests/support/GameTestAccess.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using TestSupport::CommanderStage;

namespace {

// Own base at (5, 5), the enemy's at (15, 5); nobody is wanted for defense.
struct DispatchStage : public CommanderStage {
    DispatchStage() {
        base(5, 5, 0);
        base(15, 5, 1);
        divide();
        // Defense wants are shares of the capacity, so zero capacity leaves the squads free for
        // attack. Tests that need defenders set their own capacity afterwards.
        setCapacity(0);
    }
    // A squad of attackers that reached where they were sent.
    Person* idleAttackers(int32_t column, int32_t row, int32_t size) {
        Person* head = squad(column, row, size);
        // Stopping after a class 2 move clears the move order but leaves the class, and that pair
        // is what makes the squad idle attackers. The stop has to come second.
        head->orderMove(middle(column, row), 2);
        head->orderStop();
        return head;
    }
    // A virtual squad leader of faction 0 sitting in a vehicle with driver
    // and gunner seats, in an inactive block.
    Person* crew(int32_t column, int32_t row) {
        VirtualCharacter* leader = virtualSoldier(column, row, 0, true);
        VehicleSlot driver;
        driver.type = VehicleSlot::DRIVER;
        VehicleSlot gunner;
        gunner.type = VehicleSlot::GUNNER;
        VehicleSpec& spec = vehicles.defineWithSeats({driver, gunner});
        leader->setVehicle(&vehicles.spawn(&kit.game, spec, middle(column, row), 0));
        return leader->getPerson();
    }
    // Gives back only the grid position of the attack start, and needs an earlier update to have
    // chosen one. It returns void because ASSERT_NE needs that; a failure leaves just this helper,
    // and the caller goes on with its old column and row.
    void startAndTarget(int32_t& column, int32_t& row) {
        ASSERT_NE(faction().getAttackStartBlock(), nullptr);
        faction().getAttackStartBlock()->getGridIndex(column, row);
    }
};

// Tests that loop over cases build a DispatchStage per pass instead of using this fixture, so
// orders and elapsed time do not carry over between cases.
struct DispatchTest : public ::testing::Test, public DispatchStage {};

TEST(DispatchShareTest, WithoutAttackShareNothingIsSentOrAdvanced) {
    for (bool attacking : {true, false}) {
        SCOPED_TRACE(attacking);
        DispatchStage stage;
        if (!attacking) {
            // 0.9 and 0.1 add up to the whole, which leaves no share for attack. The other pass
            // keeps the default shares.
            stage.settings().base_defense = 0.9f;
            stage.settings().border_defense = 0.1f;
        }
        Person* spare = stage.squad(20, 20, 1);
        // One column from the target at (15, 5), so close enough to be sent in.
        Person* nearTarget = stage.idleAttackers(14, 5, 1);
        stage.commander().update(2.0f);
        EXPECT_EQ(spare->hasMoveOrder(), attacking);
        EXPECT_EQ(nearTarget->hasMoveOrder(), attacking);
        if (attacking) {
            EXPECT_EQ(spare->getOrderClass(), 2);
            EXPECT_EQ(stage.orderBlock(spare), stage.faction().getAttackStartBlock());
            // Sent into the capture zone of the target.
            EXPECT_EQ(stage.orderBlock(nearTarget), stage.block(15, 5));
        }
    }
}

TEST_F(DispatchTest, WithoutAttackStartSquadsAndCrewsGatherAtTheOnlyBaseAndWait) {
    // With this setting the update finds no attack start although an enemy base exists, which the
    // first check below confirms.
    kit.game.setBaseCaptureSystem(2);
    Person* spare = squad(20, 20, 1);
    // A crew already on its way is sent again.
    Person* crewLeader = crew(22, 22);
    // Class 1 and a different destination make the replacement visible: afterwards the order has
    // class 2 and ends near the base.
    crewLeader->orderMove(middle(22, 22), 1);
    Person* straggler = idleAttackers(25, 25, 1);
    commander().update(2.0f);
    EXPECT_EQ(faction().getAttackStartBlock(), nullptr);
    EXPECT_EQ(orderBlock(spare), block(5, 5));
    EXPECT_EQ(spare->getOrderClass(), 2);
    ASSERT_TRUE(crewLeader->hasMoveOrder());
    EXPECT_TRUE(orderBlock(crewLeader)->isWithinGridDistance(block(5, 5), 2));
    EXPECT_EQ(crewLeader->getOrderClass(), 2);

    // No regroup without an attack.
    for (int i = 0; i < 6; ++i)
        commander().update(2.0f);
    // Seven updates make 14 s, longer than the ten seconds after which a straggler regroups when
    // there is an attack start.
    EXPECT_FALSE(straggler->hasMoveOrder());
}

TEST(DispatchLaunchTest, SeventeenAttackersAtTheStartLaunchTheAttack) {
    // 16 and 17 lie on either side of the launch threshold.
    for (int32_t size : {16, 17}) {
        SCOPED_TRACE(size);
        DispatchStage stage;
        // Many wanted and no boost: a second enemy base, no final attack.
        stage.base(15, 15, 1);
        stage.setCapacity(1000);
        // Picks the attack start, so that the squad can be placed exactly on it.
        stage.commander().update(2.0f);
        int32_t column = 0, row = 0;
        stage.startAndTarget(column, row);
        Person* head = stage.idleAttackers(column, row, size);
        stage.commander().update(2.0f);
        EXPECT_EQ(head->hasMoveOrder(), size == 17);
        if (size == 17) {
            EXPECT_EQ(head->getOrderClass(), 2);
            EXPECT_TRUE(stage.orderBlock(head)->isWithinGridDistance(stage.faction().getAttackTargetBlock(), 2));
        }
    }
}

TEST_F(DispatchTest, IdleAttackersAwayFromBothAreasRegroupEveryTenSeconds) {
    Person* straggler = idleAttackers(25, 25, 1);
    for (int i = 0; i < 5; ++i)
        commander().update(2.0f);
    // Five updates make exactly 10 s, which is not enough yet; the sixth, at 12 s, triggers the
    // regroup.
    EXPECT_FALSE(straggler->hasMoveOrder());
    commander().update(2.0f);
    ASSERT_TRUE(straggler->hasMoveOrder());
    EXPECT_EQ(straggler->getOrderClass(), 2);
    EXPECT_TRUE(orderBlock(straggler)->isWithinGridDistance(faction().getAttackStartBlock(), 2));
}

TEST(DispatchSurplusTest, SquadsLargerThanTheSurplusGoFromBlocksThatKeepSeveral) {
    struct Case {
        const char* name;
        std::vector<int32_t> sizes;
        // A squad of this size is on its way to the base (0: none), listed
        // first as the farthest.
        int32_t coming;
        // One entry per leader in creation order, so a squad on its way takes index 0.
        std::vector<bool> sent;
    };
    // The base wants 10; the balance is what its squads hold beyond that.
    const Case cases[] = {
        {"balance 1, size 4 with three squads goes", {4, 4, 3}, 0, {true, false, false}},
        {"balance 1, size 4 with two squads stays, size 7 never goes", {4, 7}, 0, {false, false}},
        {"balance 1, size 2 goes only with more than two squads", {7, 2, 2}, 0, {false, true, false}},
        {"balance 1, size 2 with two squads stays", {2, 9}, 0, {false, false}},
        {"balance 2, size 3 goes", {3, 9}, 0, {true, false}},
        // 8 on the spot: the shortfall a squad would leave is not covered.
        {"a squad on its way does not count as there", {4, 4}, 3, {false, false, false}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DispatchStage stage;
        CommanderSettings& settings = stage.settings();
        settings.base_defense = 0.5f;
        settings.border_defense = 0.0f;
        settings.reduce_defense_for_final_attack = 0.0f;
        // Half of 30 is 15, and 15 are alive, so the want is not cut. Of these 15 the base block
        // gets 10. Sizes 4, 4 and 3 then hold 11, a balance of 1.
        stage.setCapacity(30);
        stage.addLiving(15);
        std::vector<Person*> leaders;
        if (each.coming) {
            leaders.push_back(stage.squad(20, 20, each.coming));
            leaders.back()->orderMove(stage.middle(5, 5), 1);
        }
        for (int32_t size : each.sizes)
            leaders.push_back(stage.squad(5, 5, size));
        stage.commander().update(2.0f);
        // The balances in the table hold only for a want of 10, so stop here if the spread
        // changes.
        ASSERT_EQ(stage.commander().getDefensePlanCount(stage.block(5, 5)), 10);
        ASSERT_EQ(leaders.size(), each.sent.size());
        // Class 2 means sent to attack; a squad that stays or moves for defense has another class.
        for (size_t i = 0; i < leaders.size(); ++i)
            EXPECT_EQ(leaders[i]->getOrderClass() == 2, each.sent[i]) << "squad " << i;
    }
}

TEST(DispatchDestinationTest, LargeAttacksSpreadOverTheStartItsFlanksAndSideBases) {
    struct Case {
        int32_t capacity;
        bool flanks;
    };
    // Up to 9 attackers wanted all go to the start, or to a side base.
    for (const Case& each : {Case{100, true}, Case{9, false}}) {
        SCOPED_TRACE(each.capacity);
        CommanderStage stage;
        stage.base(5, 5, 0);
        stage.base(15, 5, 1);
        GovernArea* side = stage.base(5, 25, 1);
        stage.divide();
        CommanderSettings& settings = stage.settings();
        // Without defense shares the whole capacity is wanted for attack: 100 is well above the
        // limit of 9, and 9 is just on it.
        settings.base_defense = 0.0f;
        settings.border_defense = 0.0f;
        settings.side_base_attack_probability = 0.25f;
        // Lets the one-man squads below qualify for the side base.
        settings.minimum_squad_size_to_send_to_side_base_attack = 1;
        stage.setCapacity(each.capacity);
        std::vector<Person*> leaders;
        // Enough squads for the random choice to reach each destination at least once.
        for (int i = 0; i < 40; ++i)
            leaders.push_back(stage.squad(2, 2, 1));
        // Fixes the random choices made in the update, so seed right before it. Random draws added
        // in between could leave a destination without a squad.
        seedRandom(11);
        stage.commander().update(2.0f);

        WorldBlock* start = stage.faction().getAttackStartBlock();
        WorldBlock* target = stage.faction().getAttackTargetBlock();
        ASSERT_NE(start, nullptr);
        ASSERT_EQ(target, stage.block(15, 5));
        WorldBlock* left = stage.commander().findLeftFlankBlock(start, target);
        WorldBlock* right = stage.commander().findRightFlankBlock(start, target);
        // Equal flanks would collapse into one key of the expected map and upset the count.
        ASSERT_TRUE(left && right && left != right);
        // The flanks lie in the faction's own base area, so they are kept.
        ASSERT_EQ(left->getGovernArea()->getOwnerId(), 0);
        ASSERT_EQ(right->getGovernArea()->getOwnerId(), 0);
        std::map<WorldBlock*, int32_t> reached;
        for (Person* leader : leaders) {
            ASSERT_EQ(leader->getOrderClass(), 2);
            ++reached[stage.orderBlock(leader)];
        }
        const std::map<WorldBlock*, bool> expected = {
            {start, true}, {side->getWorldBlock(), true}, {left, each.flanks}, {right, each.flanks}};
        int32_t counted = 0;
        for (const auto& destination : expected) {
            // Looking up a block nobody was sent to inserts a zero, so unused flanks read as not
            // reached.
            EXPECT_EQ(reached[destination.first] > 0, destination.second);
            counted += reached[destination.first];
        }
        // All 40 squads accounted for means none was sent anywhere else.
        EXPECT_EQ(counted, 40);
    }
}

TEST_F(DispatchTest, PlayersIdleAroundTheTargetAreSentIntoItsZone) {
    // Chooses the target before the players are placed around it.
    commander().update(2.0f);
    ASSERT_EQ(faction().getAttackTargetBlock(), block(15, 5));
    // Makes room for the machine numbers 1 to 3 used as indexes below.
    GameTestAccess::addMachines(kit.game, 4);
    auto player = [&](int32_t machine, int32_t column, int32_t row) {
        GameTestAccess::activateBlock(*block(column, row));
        Fighter* soldier = soldierAt(column, row, 0);
        // Entering the soldier in this table is what makes him a player; the guard below stands in
        // the same block as the first player but is not entered.
        GameTestAccess::userCharacters(kit.game)[size_t(machine)] = soldier;
        return soldier->getPerson();
    };
    Person* beside = player(1, 14, 6);
    Person* inside = player(2, 15, 5);
    // Near the target too, but his own move order must survive the update.
    Person* busy = player(3, 13, 5);
    busy->orderMove(middle(20, 20), 1);
    // An AI soldier that is no attacker is left alone.
    Person* guard = soldierAt(14, 6, 0)->getPerson();
    commander().update(2.0f);
    ASSERT_TRUE(beside->hasMoveOrder());
    EXPECT_EQ(beside->getOrderClass(), 2);
    EXPECT_EQ(orderBlock(beside), block(15, 5));
    EXPECT_FALSE(inside->hasMoveOrder());
    EXPECT_EQ(orderBlock(busy), block(20, 20));
    EXPECT_FALSE(guard->hasMoveOrder());
}

}  // namespace
