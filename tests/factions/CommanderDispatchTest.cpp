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

using TestSupport::CommanderStage;

namespace {

// Own base at (5, 5), the enemy's at (15, 5); nobody is wanted for defense.
struct DispatchStage : public CommanderStage {
    DispatchStage() {
        base(5, 5, 0);
        base(15, 5, 1);
        divide();
        setCapacity(0);
    }
    // A squad of attackers that reached where they were sent.
    Person* idleAttackers(int32_t column, int32_t row, int32_t size) {
        Person* head = squad(column, row, size);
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
    void startAndTarget(int32_t& column, int32_t& row) {
        ASSERT_NE(faction().getAttackStartBlock(), nullptr);
        faction().getAttackStartBlock()->getGridIndex(column, row);
    }
};

struct DispatchTest : public ::testing::Test, public DispatchStage {};

TEST(DispatchShareTest, WithoutAttackShareNothingIsSentOrAdvanced) {
    for (bool attacking : {true, false}) {
        SCOPED_TRACE(attacking);
        DispatchStage stage;
        if (!attacking) {
            stage.settings().base_defense = 0.9f;
            stage.settings().border_defense = 0.1f;
        }
        Person* spare = stage.squad(20, 20, 1);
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
    kit.game.setBaseCaptureSystem(2);
    Person* spare = squad(20, 20, 1);
    // A crew already on its way is sent again.
    Person* crewLeader = crew(22, 22);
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
    EXPECT_FALSE(straggler->hasMoveOrder());
}

TEST(DispatchLaunchTest, SeventeenAttackersAtTheStartLaunchTheAttack) {
    for (int32_t size : {16, 17}) {
        SCOPED_TRACE(size);
        DispatchStage stage;
        // Many wanted and no boost: a second enemy base, no final attack.
        stage.base(15, 15, 1);
        stage.setCapacity(1000);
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
    EXPECT_FALSE(straggler->hasMoveOrder());
    commander().update(2.0f);
    ASSERT_TRUE(straggler->hasMoveOrder());
    EXPECT_EQ(straggler->getOrderClass(), 2);
    EXPECT_TRUE(orderBlock(straggler)->isWithinGridDistance(faction().getAttackStartBlock(), 2));
}

}  // namespace
