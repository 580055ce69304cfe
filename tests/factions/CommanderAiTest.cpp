/*
 * Drives a faction's CommanderAi through staged matches, mostly in updates of 2 s, and reads back
 * the attack blocks, break clock, vehicle drivers and orders it leaves behind. The fixtures build
 * on each other: a bare stage, then one with two opposing bases and a squad leader, then one with
 * a further enemy base for breaks after a capture. Bases have to be placed before the blocks are
 * divided among them, and a block has to be active before a squad leader is put there. Order
 * classes recur as bare numbers: 1 for a unit held, 2 for an attacker, 3 for a driver.
 */
#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "config/CharacterAiSpec.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/VehicleSpec.h"
#include "factions/CommanderAi.h"
#include "factions/CommanderSettings.h"
#include "factions/Faction.h"
#include "factions/FactionController.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/factions/CommanderStage.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <sstream>

using TestSupport::CommanderStage;

namespace {

// googletest builds the fixture anew for each test, so no commander state carries over from one to
// the next.
struct CommanderTest : public ::testing::Test, public CommanderStage {};

TEST_F(CommanderTest, DecisionCacheKeepsOnlyFrozenActiveWholeOwnedVehicles) {
    GameTestAccess::factions(kit.game)[0]->updateComms(false, false);
    Vehicle* kept = &vehicle(10, 10, 0);
    Vehicle* broken = &vehicle(11, 10, 0);
    Vehicle* foreign = &vehicle(12, 10, 1);
    Vehicle* awake = &vehicle(13, 10, 0);
    // All four start out frozen in inactive blocks. Three of them then miss one condition each:
    // one is broken, one has another owner and one is woken by its block.
    for (Vehicle* each : {kept, broken, foreign, awake}) {
        each->setActive(true);
        each->updateFrozenState();
        EXPECT_TRUE(each->isFrozen());
    }
    broken->setBroken(true);
    GameTestAccess::activateBlock(*block(13, 10));
    awake->updateFrozenState();

    VehicleDecision decision;
    decision.result = 3;
    // Storing takes any vehicle; the conditions are applied later, by the update.
    for (Vehicle* each : {kept, broken, foreign, awake})
        commander().storeVehicleDecision(each, decision);
    // A second decision for the same vehicle replaces the first, so the count stays at 4.
    decision.result = 5;
    commander().storeVehicleDecision(kept, decision);
    uint8_t result = 0;
    ASSERT_TRUE(commander().findVehicleDecision(kept, result));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(commander().getVehicleDecisionCount(), 4u);

    // Pruned even though the comms are down.
    commander().update(2.0f);
    EXPECT_TRUE(commander().findVehicleDecision(kept, result));
    for (Vehicle* gone : {broken, foreign, awake})
        EXPECT_FALSE(commander().findVehicleDecision(gone, result));

    // Loading a game drops even the decision that pruning had kept.
    commander().onGameLoaded();
    EXPECT_FALSE(commander().findVehicleDecision(kept, result));
}

TEST(CommanderGateTest, GatedCommanderOrdersNothingAndKeepsItsBreakClock) {
    enum Gate { COMMS_OFF, AI_INACTIVE, NO_BASE };
    for (Gate gate : {COMMS_OFF, AI_INACTIVE, NO_BASE}) {
        SCOPED_TRACE(int(gate));
        CommanderStage stage;
        // For the last gate this base goes to the enemy too, which leaves the faction without any.
        stage.base(2, 2, gate == NO_BASE ? 1 : 0);
        stage.base(8, 2, 1);
        stage.divide();
        stage.settings().start_attack_break_time = 30.0f;
        stage.commander().onMatchStart();
        if (gate == COMMS_OFF)
            stage.faction().updateComms(false, false);
        if (gate == AI_INACTIVE)
            stage.settings().ai_active = false;
        stage.commander().update(2.0f);
        // A gated update returns before the clock is run down: it still shows 30, not 28.
        EXPECT_FLOAT_EQ(stage.commander().getBreakTimer(), 30.0f);
        // Matches are started again with -1, the value of a stopped clock, so that no break can be
        // the reason for the missing attack blocks.
        stage.settings().start_attack_break_time = -1.0f;
        stage.commander().onMatchStart();
        stage.commander().update(2.0f);
        EXPECT_EQ(stage.faction().getAttackTargetBlock(), nullptr);
        EXPECT_EQ(stage.faction().getAttackStartBlock(), nullptr);
    }
}

TEST_F(CommanderTest, MatchStartTakesTheStartBreakAndItsClockRunsDown) {
    base(2, 2, 0);
    base(8, 2, 1);
    divide();
    settings().start_attack_break_time = 3.0f;
    commander().onMatchStart();
    EXPECT_TRUE(commander().isOnBreak());
    // The clock goes from 3 to 1 and then below 0. The update that ends the break also picks the
    // target, and a start break leaves the break count at 0.
    commander().update(2.0f);
    EXPECT_FLOAT_EQ(commander().getBreakTimer(), 1.0f);
    EXPECT_EQ(faction().getAttackTargetBlock(), nullptr);
    commander().update(2.0f);
    EXPECT_FALSE(commander().isOnBreak());
    EXPECT_EQ(commander().getBreakCount(), 0);
    EXPECT_EQ(faction().getAttackTargetBlock(), block(8, 2));
}

}  // namespace

namespace {

// Own base at (3, 4), the enemy's at (8, 4), a squad leader of faction 0 in
// the active block (3, 4). The commander leaves its squads where they are,
// so that the orders seen are those of the steps under test.
struct CommanderDriverTest : public CommanderTest {
    CommanderDriverTest() {
        settings().distribute_defense = false;
        base(3, 4, 0);
        base(8, 4, 1);
        divide();
        // A squad leader in an inactive block stops the program, so the block is activated before
        // the leader is placed.
        GameTestAccess::activateBlock(*block(3, 4));
        person = leader(3, 4)->getPerson();
    }
    Person* person = nullptr;
};

TEST_F(CommanderDriverTest, FirstLeaderInTheBlockIsSentToDriveAndHeldWhenTheVehicleIsLocked) {
    Vehicle& car = vehicle(3, 4, 0, 2);
    // The last argument of vehicle() is its number of protectors, which the commander adds up. The
    // leader found in the vehicle's block gets an order of class 3 to the vehicle's place, the
    // middle of block (3, 4): 3 * 10 + 5 = 35 and 4 * 10 + 5 = 45.
    commander().update(2.0f);
    EXPECT_EQ(commander().getProtectorCount(), 2);
    ASSERT_EQ(commander().getVehicleDriver(&car), person);
    EXPECT_EQ(person->getOrderClass(), 3);
    EXPECT_TRUE(person->hasMoveOrder());
    EXPECT_EQ(person->getOrderTarget(), Ogre::Vector3(35.0f, 0.0f, 45.0f));
    EXPECT_FLOAT_EQ(person->getAuthority(), 1.0f);

    // Still class 3 and near: kept.
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), person);

    // Locking takes the vehicle out altogether: its driver is put on hold and its protectors no
    // longer count.
    car.setLocked(true);
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), nullptr);
    EXPECT_EQ(person->getOrderClass(), 1);
    EXPECT_FALSE(person->hasMoveOrder());
    EXPECT_EQ(commander().getProtectorCount(), 0);
}

TEST_F(CommanderDriverTest, DriverWithAnotherOrderIsDemotedAndForgotten) {
    Vehicle& car = vehicle(3, 4, 0, 2);
    commander().update(2.0f);
    ASSERT_EQ(commander().getVehicleDriver(&car), person);
    // Any order class other than 3 tells the commander that the driver is no longer on his way. He
    // is released with an authority of 0.3, and the vehicle stays without a driver for the rest of
    // that update.
    person->orderMove(Ogre::Vector3(100.0f, 0.0f, 100.0f), 2);
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), nullptr);
    EXPECT_FLOAT_EQ(person->getAuthority(), 0.3f);
    EXPECT_EQ(person->getOrderClass(), 1);
    // Looked for again at the next update.
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), person);
}

// A driver who gave the vehicle up (its seat out of his reach) dropped his
// guard order and keeps off vehicles: released, then passed over for the
// next leader while his ban lasts.
TEST_F(CommanderDriverTest, ADriverWhoGaveTheVehicleUpIsNotSentAgain) {
    // The fixture's leader was the first character placed, so the front of the list is his.
    FighterAi* ai = kit.addAi(static_cast<Fighter*>(kit.game.getRegistry().getCharacters().front()));
    Person* next = leader(3, 4)->getPerson();
    Vehicle& car = vehicle(3, 4, 0, 2);
    commander().update(2.0f);
    ASSERT_EQ(commander().getVehicleDriver(&car), person);
    // The ban alone would not release him; the hold order, which replaces class 3, does. The ban
    // matters one update later, when the search for a driver would otherwise meet him first again.
    ai->banVehicles();
    person->orderHold();
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), nullptr);
    EXPECT_FLOAT_EQ(person->getAuthority(), 0.3f);
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), next);
    EXPECT_EQ(next->getOrderClass(), 3);
    EXPECT_NE(person->getOrderClass(), 3);
}

TEST_F(CommanderDriverTest, LeadersOfGroupsWithoutVehiclesAreNotSent) {
    // The setting belongs to the soldier group's AI, so the leader is passed over although he
    // stands next to the vehicle.
    kit.aiSpec(0).USES_VEHICLES = false;
    Vehicle& car = vehicle(3, 4, 0, 2);
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), nullptr);
    EXPECT_NE(person->getOrderClass(), 3);
}

TEST_F(CommanderDriverTest, ProtectorsCountPerVehicleNotInAForeignBaseWithoutDriverSeat) {
    vehicle(3, 4, 0, 2);
    vehicle(3, 4, 0, 3);
    // Two guns share a definition without seats and with 4 protectors. The one in the enemy's base
    // does not count, the one on the faction's own ground does, which gives 2 + 3 + 4 = 9.
    VehicleSpec& seatless = vehicles.defineWithSeats({});
    seatless.protectors = 4;
    Vehicle& gun = vehicles.spawn(&kit.game, seatless, middle(8, 4), 0);
    GameTestAccess::vehicles(kit.game).push_back(&gun);
    Vehicle& homeGun = vehicles.spawn(&kit.game, seatless, middle(2, 4), 0);
    GameTestAccess::vehicles(kit.game).push_back(&homeGun);
    commander().update(2.0f);
    EXPECT_EQ(commander().getProtectorCount(), 2 + 3 + 4);
}

TEST_F(CommanderDriverTest, CaptureOfTheTargetHoldsTheFactionsSquads) {
    commander().update(2.0f);
    ASSERT_EQ(faction().getAttackTargetBlock(), block(8, 4));
    // Class 2 marks him as an attacker. When the next update finds the target in the faction's own
    // hands, it takes the move order away and holds him.
    person->orderMove(middle(8, 4), 2);
    block(8, 4)->getGovernArea()->setOwnerId(0);
    commander().update(2.0f);
    EXPECT_EQ(person->getOrderClass(), 1);
    EXPECT_FALSE(person->hasMoveOrder());
}

TEST_F(CommanderDriverTest, TeamKeyThatIsNotTheLeaderStopsTheProgram) {
    Fighter* other = leader(3, 4);
    // The team info stays filed under one fighter while it names another as its leader, a mismatch
    // the update treats as fatal.
    GameTestAccess::teamInfos(kit.game)[other]->setLeader(kit.game.getRegistry().getCharacters().front());
    EXPECT_THROW(commander().update(2.0f), TextException);
    clearHalt();
    EXPECT_TRUE(capture.containsText("CHECK: team info key doesn't match the leader"));
}

}  // namespace

namespace {

TEST_F(CommanderTest, FrontAndRearSearchesKeepTheFirstOfEqualNeighboursAndSkipWater) {
    // The expected blocks show a search of up to two blocks each way that starts at the lowest
    // column and row and replaces its pick for a strictly better one alone. So (11, 10) wins over
    // (12, 10) ahead, but (8, 10) over (9, 10) behind.
    CommanderAi& ai = commander();
    // Facing east: two neighbours lie exactly ahead and two exactly behind.
    EXPECT_EQ(ai.findFrontBlock(block(10, 10), block(20, 10)), block(11, 10));
    EXPECT_EQ(ai.findRearBlock(block(10, 10), block(20, 10)), block(8, 10));
    // x east, z south: facing east, the right hand points south.
    EXPECT_EQ(ai.findRightFlankBlock(block(10, 10), block(20, 10)), block(10, 11));
    EXPECT_EQ(ai.findLeftFlankBlock(block(10, 10), block(20, 10)), block(10, 8));

    // With the nearer block in water, the other one in the same direction is taken.
    block(11, 10)->setWaterFlags(true, true);
    EXPECT_EQ(ai.findFrontBlock(block(10, 10), block(20, 10)), block(12, 10));

    // The corner sees no block behind it; with water everywhere around, none
    // at all, but the flanks may lie in water.
    EXPECT_EQ(ai.findRearBlock(block(0, 0), block(0, 20)), block(1, 0));
    for (int32_t column = 0; column <= 2; ++column)
        for (int32_t row = 0; row <= 2; ++row)
            if (column + row > 0)
                block(column, row)->setWaterFlags(true, true);
    EXPECT_EQ(ai.findFrontBlock(block(0, 0), block(0, 20)), nullptr);
    EXPECT_EQ(ai.findRearBlock(block(0, 0), block(0, 20)), nullptr);
    // Facing south, the left hand points east, so (1, 0) is the answer although it now lies in
    // water.
    EXPECT_EQ(ai.findLeftFlankBlock(block(0, 0), block(0, 20)), block(1, 0));
}

TEST_F(CommanderTest, RandomBlockStaysWithinTheClampedSpread) {
    seedRandom(7);
    EXPECT_EQ(commander().getRandomBlockAround(block(4, 4), 0), block(4, 4));
    for (int i = 0; i < 50; ++i) {
        int32_t column = -1, row = -1;
        // Row 29 is the last of the grid. Around (0, 29) a spread of 2 is cut at the edges, which
        // leaves columns 0 to 2 and rows 27 to 29.
        commander().getRandomBlockAround(block(0, 29), 2)->getGridIndex(column, row);
        EXPECT_TRUE(column >= 0 && column <= 2 && row >= 27 && row <= 29) << column << "," << row;
    }
}

TEST_F(CommanderTest, SideBaseIsAnotherCapturableEnemyBase) {
    GovernArea* target = base(8, 4, 1);
    GovernArea* locked = base(12, 4, 1);
    locked->setCapturable(false);
    // The current target and a base that cannot be captured are both ruled out, so nothing is left
    // to pick.
    EXPECT_EQ(commander().pickSideBase({target, locked}, target->getWorldBlock()), nullptr);
    GovernArea* side = base(8, 12, 1);
    // Repeated, so that a pick falling on one of the two excluded bases now and then would show
    // up.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(commander().pickSideBase({target, locked, side}, target->getWorldBlock()), side->getWorldBlock());
    EXPECT_EQ(commander().pickSideBase({}, nullptr), nullptr);
}

TEST_F(CommanderDriverTest, AttackStartsFromTheBorderBlockNearestTheEnemyBase) {
    commander().update(2.0f);
    // Blocks go to the nearer base: column 5 is two blocks from the own base and three from the
    // enemy's, so it is the border column. Row 4 of it is nearest to the target.
    EXPECT_EQ(faction().getAttackStartBlock(), block(5, 4));
    EXPECT_EQ(faction().getAttackTargetBlock(), block(8, 4));

    // A border block in water is passed over; the tie goes to the first met.
    CommanderStage wet;
    wet.base(3, 4, 0);
    wet.base(8, 4, 1);
    wet.divide();
    wet.block(5, 4)->setWaterFlags(true, true);
    wet.commander().update(2.0f);
    // (5, 3) and (5, 5) are equally far from (8, 4), and the lower row is met first.
    EXPECT_EQ(wet.faction().getAttackStartBlock(), wet.block(5, 3));
    EXPECT_EQ(wet.faction().getAttackTargetBlock(), wet.block(8, 4));
}

TEST_F(CommanderTest, WithoutBorderBlocksTheAttackStartsFromAnOwnBase) {
    base(3, 4, 0);
    base(20, 4, 0);
    base(24, 4, 1);
    // Blocks are assigned to their bases here without the stage's divide(), and no border blocks
    // are known. The start falls back to the own base nearest the target: (20, 4) is 4 blocks
    // away, (3, 4) is 21.
    kit.game.assignBlocksToBases();
    commander().update(2.0f);
    EXPECT_EQ(faction().getAttackStartBlock(), block(20, 4));
    EXPECT_EQ(faction().getAttackTargetBlock(), block(24, 4));
}

TEST_F(CommanderDriverTest, NoBaseCaptureLeavesTheAttackBlocksEmpty) {
    // Both blocks are filled in first, so the test shows that the update clears them and does not
    // merely leave them unset.
    faction().setAttackStart(block(5, 4));
    faction().setAttackTarget(block(8, 4));
    kit.game.setBaseCaptureSystem(2);
    for (int i = 0; i < 3; ++i) {
        commander().update(2.0f);
        EXPECT_EQ(faction().getAttackStartBlock(), nullptr);
        EXPECT_EQ(faction().getAttackTargetBlock(), nullptr);
    }
}

TEST_F(CommanderDriverTest, PreferredOwnBaseIsTakenAsTargetAndFoundCapturedEveryUpdate) {
    // The preferred base is taken without regard to its owner. As it is the faction's own, each
    // later update sees a captured target, holds the attackers and then picks the same base again.
    commander().setPreferredTarget(block(3, 4)->getGovernArea());
    commander().update(2.0f);
    EXPECT_EQ(faction().getAttackTargetBlock(), block(3, 4));
    for (int i = 0; i < 2; ++i) {
        person->orderMove(middle(9, 9), 2);
        commander().update(2.0f);
        EXPECT_EQ(person->getOrderClass(), 1);
        EXPECT_EQ(faction().getAttackTargetBlock(), block(3, 4));
    }
}

// Bases of faction 1 at (8, 4) and (14, 4); faction 0 has just taken the
// first.
struct CommanderBreakTest : public CommanderDriverTest {
    // With a second enemy base there is a target left after the first has fallen.
    CommanderBreakTest() { base(14, 4, 1); }
    void capture() {
        commander().update(2.0f);
        ASSERT_EQ(faction().getAttackTargetBlock(), block(8, 4));
        // The owner is changed by hand after the commander has chosen this base, so its next
        // update is the one that notices the capture. The borders are renewed because the next
        // attack starts from them.
        block(8, 4)->getGovernArea()->setOwnerId(0);
        kit.game.updateBorders();
    }
    // Updates until the attack target is set again.
    int updatesToNextTarget() {
        // The result counts the update that sets the target as well. The limit ends the loop if no
        // target ever comes, and -1 then fails the comparison.
        for (int updates = 1; updates < 100; ++updates) {
            commander().update(2.0f);
            if (faction().getAttackTargetBlock())
                return updates;
        }
        return -1;
    }
};

TEST_F(CommanderBreakTest, CaptureBreaksTwiceWhileTheBaseIsNotHeldThenTakesTheNextTarget) {
    settings().attack_break_time = 30.0f;
    capture();
    // The update that notices the capture starts the break but does not run it down. Fifteen more
    // bring the clock to exactly 0, which still counts as a break, and the sixteenth ends it. The
    // base is not firmly held yet, so a second break of the same length follows.
    commander().update(2.0f);
    EXPECT_EQ(faction().getAttackTargetBlock(), nullptr);
    EXPECT_EQ(faction().getAttackStartBlock(), nullptr);
    EXPECT_FLOAT_EQ(commander().getBreakTimer(), 30.0f);
    // 30 s in steps of 2 end after 16 updates, twice over.
    EXPECT_EQ(updatesToNextTarget(), 32);
    EXPECT_EQ(faction().getAttackTargetBlock(), block(14, 4));
    EXPECT_FALSE(commander().isOnBreak());
}

TEST_F(CommanderBreakTest, WithoutBreaksTheNextTargetFollowsTheCaptureAtOnce) {
    // With a break time of 0 the capture is noticed and the next target chosen within the same
    // update.
    settings().attack_break_time = 0.0f;
    capture();
    commander().update(2.0f);
    EXPECT_EQ(faction().getAttackTargetBlock(), block(14, 4));
    EXPECT_FALSE(commander().isOnBreak());
}

TEST_F(CommanderDriverTest, FactionWithoutCommanderStopsEveryBreakOncePerChange) {
    for (int32_t index : {0, 1}) {
        settings(index).attack_break_time = 30.0f;
        settings(index).start_attack_break_time = 30.0f;
        commander(index).onMatchStart();
    }
    faction(1).setActive(true);
    faction(1).updateComms(false, false);
    // The update of commander 0 looks at every faction and, finding one without comms, stops the
    // breaks of all commanders, its own included.
    commander(0).update(2.0f);
    EXPECT_FLOAT_EQ(commander(1).getBreakTimer(), -1.0f);
    EXPECT_EQ(commander(1).getBreakCount(), 2);
    EXPECT_FALSE(commander(0).isOnBreak());

    // A break started afterwards runs on.
    commander(1).setAttackBreak(true, false);
    // The loss of comms has already been acted on, so the new break is left alone. It stays at 30
    // because this update does not run down the other commander's clock.
    commander(0).update(2.0f);
    EXPECT_FLOAT_EQ(commander(1).getBreakTimer(), 30.0f);
    // Commanded again, then not: stopped once more.
    faction(1).updateComms(true, false);
    // This update has to see the faction commanded again; without it the next loss of comms would
    // not count as a change.
    commander(0).update(2.0f);
    faction(1).updateComms(false, false);
    commander(0).update(2.0f);
    EXPECT_FLOAT_EQ(commander(1).getBreakTimer(), -1.0f);
}

}  // namespace

namespace {

TEST_F(CommanderDriverTest, AttackIsEngagedWithMoreThanSevenAttackersFightingInTheTargetBase) {
    EXPECT_FALSE(commander().isAttackEngaged());
    EXPECT_FALSE(commander().hasAttackBoost());
    faction().setAttackTarget(block(8, 4));
    for (WorldBlock* each : {block(8, 4), block(8, 5)})
        GameTestAccess::activateBlock(*each);
    // An attacker counts if his order is of class 2 and his block belongs to the target base and
    // has seen combat. Seven meet this here, one short of what is needed.
    block(8, 4)->addCombatEventCount(1);
    for (int i = 0; i < 7; ++i)
        leader(8, 4)->getPerson()->orderMove(middle(8, 4), 2);
    // A leader held back, and one in a quiet block of the same base, do not count.
    leader(8, 4)->getPerson()->orderHold();
    leader(8, 5)->getPerson()->orderMove(middle(8, 4), 2);
    EXPECT_FALSE(commander().isAttackEngaged());
    EXPECT_FALSE(commander().hasAttackBoost());
    // Combat in the second block makes its leader the eighth, and both answers turn true together.
    block(8, 5)->addCombatEventCount(1);
    EXPECT_TRUE(commander().isAttackEngaged());
    EXPECT_TRUE(commander().hasAttackBoost());
}

}  // namespace

namespace {

// The game deletes every vehicle when a match starts or a save game is read:
// a driver kept across either would name a vehicle that is gone.
TEST_F(CommanderDriverTest, MatchStartForgetsTheDrivers) {
    Vehicle& car = vehicle(3, 4, 0, 2);
    commander().update(2.0f);
    ASSERT_EQ(commander().getVehicleDriver(&car), person);
    // The leader keeps his order, but the record of who drives what is emptied, so the next update
    // has to assign him afresh.
    commander().onMatchStart();
    EXPECT_EQ(commander().getVehicleDriver(&car), nullptr);
    commander().update(2.0f);
    ASSERT_EQ(commander().getVehicleDriver(&car), person);
    commander().onGameLoaded();
    EXPECT_EQ(commander().getVehicleDriver(&car), nullptr);
}

TEST_F(CommanderDriverTest, DeadDriverStaysOnRecordUntilAnotherIsFound) {
    Vehicle& car = vehicle(3, 4, 0, 2);
    commander().update(2.0f);
    ASSERT_EQ(commander().getVehicleDriver(&car), person);
    // The dead leader was the only one in the block and the vehicle is broken, so the update finds
    // no successor and leaves the old entry in place. Code that asks for the driver may therefore
    // get a dead person.
    person->setDead(true);
    car.setBroken(true);
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), person);
    car.setBroken(false);
    Person* next = leader(3, 4)->getPerson();
    commander().update(2.0f);
    EXPECT_EQ(commander().getVehicleDriver(&car), next);
    EXPECT_EQ(next->getOrderClass(), 3);
}

}  // namespace

namespace {

TEST_F(CommanderBreakTest, BaseHeldAlmostWholeEndsTheBreakAfterTheFirst) {
    settings().attack_break_time = 30.0f;
    capture();
    // Faction 0 holds 0.96 of the taken base's zone.
    std::stringstream state;
    // The values must be written in the order GovernArea::readState takes them. The check of the
    // share afterwards makes sure that 0.96 arrived where it was meant to.
    writeIndexByte(state, 0);
    writeUnsigned(state, 1);
    writeUnsigned(state, 0);
    writeFloat(state, 0.96f);
    writeFloat(state, 0.0f);
    writeUInt8(state, 1);
    block(8, 4)->getGovernArea()->readState(state);
    ASSERT_FLOAT_EQ(block(8, 4)->getGovernArea()->getShare(0), 0.96f);
    commander().update(2.0f);
    // One break of 30 s in steps of 2 takes 16 updates; the high share saves the second one.
    EXPECT_EQ(updatesToNextTarget(), 16);
    EXPECT_EQ(faction().getAttackTargetBlock(), block(14, 4));
}

TEST_F(CommanderDriverTest, VirtualLeaderInAnInactiveBlockIsSentToDrive) {
    Vehicle& car = vehicle(12, 12, 0, 2);
    // Virtual characters may lead in an inactive block, where a real squad leader would stop the
    // program. The last argument makes this one a leader.
    VirtualCharacter* driver = virtualSoldier(12, 12, 0, true);
    commander().update(2.0f);
    ASSERT_EQ(commander().getVehicleDriver(&car), driver->getPerson());
    EXPECT_EQ(driver->getPerson()->getOrderClass(), 3);
    EXPECT_EQ(driver->getPerson()->getOrderTarget(), middle(12, 12));
    EXPECT_FLOAT_EQ(driver->getPerson()->getAuthority(), 1.0f);
}

TEST_F(CommanderDriverTest, CaptureHoldsVirtualAttackersOfTheFactionOnly) {
    commander().update(2.0f);
    // Created after the first update, which has already chosen the target, so the orders given
    // here are not touched before the capture. Each of the other two differs from the attacker in
    // one point: the defender in his order class, the enemy in his faction.
    Person* attacker = virtualSoldier(12, 12, 0)->getPerson();
    Person* defender = virtualSoldier(12, 12, 0)->getPerson();
    Person* enemy = virtualSoldier(12, 12, 1)->getPerson();
    attacker->orderMove(middle(8, 4), 2);
    defender->orderMove(middle(3, 4), 1);
    enemy->orderMove(middle(3, 4), 2);
    block(8, 4)->getGovernArea()->setOwnerId(0);
    commander().update(2.0f);
    EXPECT_FALSE(attacker->hasMoveOrder());
    EXPECT_EQ(attacker->getOrderClass(), 1);
    EXPECT_TRUE(defender->hasMoveOrder());
    EXPECT_TRUE(enemy->hasMoveOrder());
    EXPECT_EQ(enemy->getOrderClass(), 2);
}

TEST_F(CommanderDriverTest, SquadLeaderInAnInactiveBlockStopsTheProgram) {
    // Block (12, 12) was never activated, which breaks the rule that live squads stand in active
    // blocks. The update reports the failed check in the log and throws.
    leader(12, 12);
    EXPECT_THROW(commander().update(2.0f), TextException);
    clearHalt();
    EXPECT_TRUE(capture.containsText("CHECK: team info with leader exists in a block that is not active, block="));
}

}  // namespace
