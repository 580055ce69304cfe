/*
 * Checks the tree of states that drives a fighter's AI: which children each branch has, and which
 * branch the root and its main state choose. The structural test compares child types in order and
 * settings that owners put on their children. The others seat soldiers in vehicles, give orders or
 * start the end of the match, then step the AI and read the active child. Where a soldier has to
 * leave one branch for another, he is stepped before the change as well, so the switch itself is
 * seen.
 */
#include "ai/FighterAi.h"
#include "ai/states/AttackingAndDefending.h"
#include "ai/states/Celebrating.h"
#include "ai/states/CoverStates.h"
#include "ai/states/DrivingStates.h"
#include "ai/states/FightingStates.h"
#include "ai/states/Idling.h"
#include "ai/states/Leading.h"
#include "ai/states/MedicStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/ObjectiveStates.h"
#include "ai/states/Root.h"
#include "ai/states/ShieldingStates.h"
#include "ai/states/Supporting.h"
#include "ai/states/VehicleStates.h"
#include "ai/states/WaitingForTime.h"
#include "ai/states/WeaponStates.h"
#include "config/CharacterAiSpec.h"
#include "definitions/VehicleSpec.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <set>
#include <typeindex>
#include <vector>

using namespace FighterAiStates;
using TestSupport::AiKit;

namespace {

using TestSupport::AI_STEP;

// Takes the dynamic type of the direct children only, in their stored order, so a reordered branch
// compares as different just as a missing child does.
std::vector<std::type_index> typesOf(const State* state) {
    std::vector<std::type_index> types;
    for (const State* child : state->subStates())
        types.emplace_back(typeid(*child));
    return types;
}

// Walks the whole tree below the state, the state itself included. Being a set, it counts a class
// used in several branches once.
void collectTypes(const State* state, std::set<std::type_index>& types) {
    types.insert(typeid(*state));
    for (const State* child : state->subStates())
        collectTypes(child, types);
}

TEST(BehaviourTree, SubStatesAreBuiltInOrderWithTheOwnersExtras) {
    AiKit kit;
    FighterAi* ai = kit.makeAiSoldier();
    Root* root = ai->getRoot();
    AttackingAndDefending* main = root->getAttackingAndDefending();
    Leading* leading = main->getLeading();
    Supporting* supporting = main->getSupporting();
    // Leaders and members use the same fighting classes, but the owner chooses some children. The
    // leader's default fighting ends with carrying out his objective and idles in cover; the
    // member's ends with following squad commands, and in cover he crouches near his leader.
    FightingDefault* leaderFighting = leading->getFighting()->getFightingDefault();
    FightingDefault* memberFighting = supporting->getFighting()->getFightingDefault();
    using T = std::type_index;
    // Holds the direct children expected of one state; deeper levels have rows of their own.
    struct Case {
        const State* state;
        std::vector<std::type_index> children;
    } cases[] = {
        {root, {T(typeid(AttackingAndDefending)), T(typeid(ProtectingVehicle)), T(typeid(Celebrating))}},
        {main,
         {T(typeid(Leading)), T(typeid(Supporting)), T(typeid(SupportingInVehicle)), T(typeid(Driving)),
          T(typeid(FightingInVehicle))}},
        {leading,
         {T(typeid(Fighting)), T(typeid(ExecutingObjective)), T(typeid(Moving)), T(typeid(Healing)),
          T(typeid(WaitingForMedic))}},
        {supporting,
         {T(typeid(ExecutingSquadCommandOrFollowing)), T(typeid(Fighting)), T(typeid(Guarding)),
          T(typeid(WaitingForMedic)), T(typeid(Healing)), T(typeid(GatheringSupplies))}},
        {leading->getFighting(),
         {T(typeid(FightingDefault)), T(typeid(FightingAgainstVehicle)), T(typeid(Shielding)), T(typeid(Deploying))}},
        {leaderFighting,
         {T(typeid(TakingCover)), T(typeid(LeavingCover)), T(typeid(WeaponsRoot)), T(typeid(Moving)),
          T(typeid(TakingCoverFromExplosion)), T(typeid(EnteringVehicle)), T(typeid(ExecutingObjective))}},
        {memberFighting,
         {T(typeid(TakingCover)), T(typeid(LeavingCover)), T(typeid(WeaponsRoot)), T(typeid(Moving)),
          T(typeid(TakingCoverFromExplosion)), T(typeid(EnteringVehicle)),
          T(typeid(ExecutingSquadCommandOrFollowing))}},
        {leaderFighting->getTakingCover(), {T(typeid(UsingCover)), T(typeid(Idling))}},
        {memberFighting->getTakingCover(), {T(typeid(UsingCover)), T(typeid(CrouchingNearLeader))}},
        {leading->getFighting()->getFightingAgainstVehicle(), {T(typeid(WeaponsRootAgainstVehicle)), T(typeid(Moving))}},
        {leaderFighting->getWeaponsRoot(), {T(typeid(Shooting)), T(typeid(MeleeAttacking)), T(typeid(WaitingForTime))}},
        {main->getDriving(),
         {T(typeid(DrivingForward)), T(typeid(Turning360)), T(typeid(GettingOutOfStuckDriving)),
          T(typeid(WaitingForTeamInVehicle)), T(typeid(WaitingForRepairInVehicle))}},
        {root->getProtectingVehicle(), {T(typeid(EnteringVehicle)), T(typeid(Driving)), T(typeid(Idling))}},
        {leading->getObjective(),
         {T(typeid(Idling)), T(typeid(Moving)), T(typeid(GatheringSupplies)), T(typeid(EnteringVehicle)),
          T(typeid(Guarding))}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typesOf(c.state), c.children) << typeid(*c.state).name();

    // Owners' settings on their children.
    EXPECT_FLOAT_EQ(leaderFighting->getMoving()->getSeparationRadius(), kit.aiSpec(0).DEFAULT_FIGHTING_SEPARATION);
    // These are settings of this one owner's children; the same classes also appear elsewhere in
    // the tree.
    EXPECT_TRUE(leading->getObjective()->getIdling()->getAnnounceReinforcements());
    EXPECT_TRUE(leading->getObjective()->getMoving()->getAnnounce());
    // The same driving class behaves differently per owner: under vehicle protection it neither
    // stops to fight nor leaves at its destination, while in the main branch it does stop to
    // fight.
    EXPECT_FALSE(root->getProtectingVehicle()->getDriving()->getStopToFight());
    EXPECT_FALSE(root->getProtectingVehicle()->getDriving()->getLeaveAtDestination());
    EXPECT_TRUE(main->getDriving()->getStopToFight());
    const Deploying* deploying = leading->getFighting()->getDeploying();
    EXPECT_FLOAT_EQ(deploying->getWaiting()->getDuration(), 1.5f);
    EXPECT_FLOAT_EQ(deploying->getMoving()->getArrivalDistance(), 2.0f);
    EXPECT_TRUE(leading->getFighting()->getShielding()->getWaiting()->getCrouch());
    // Every class but the two bases that only others derive from.
    std::set<std::type_index> types;
    collectTypes(root, types);
    // Adding a state class to the tree, or dropping its last use, changes this number; using an
    // existing class once more does not.
    EXPECT_EQ(types.size(), 45u);
}

// A soldier of order class 3 guards a vehicle even at the match's end; at
// the end only the driver of a vehicle goes on as before, the others
// celebrate and leave their branch at once.
TEST(BehaviourTree, TheRootChoosesByOrderClassAndTheMatchEnd) {
    // Covers the order of precedence: the vehicle order wins over the end of the match, which wins
    // over fighting unless the soldier is driving. The second row is the ordinary course without a
    // countdown.
    struct Case {
        int32_t orderClass;
        bool countdown;
        bool driving;
        int32_t chosen;  // 0 attacking and defending, 1 protecting, 2 celebrating
    } cases[] = {
        {Person::VEHICLE_ORDER_CLASS, true, false, 1}, {Person::ATTACK_ORDER_CLASS, false, false, 0},
        {Person::ATTACK_ORDER_CLASS, true, false, 2},  {Person::ATTACK_ORDER_CLASS, true, true, 0},
    };
    for (const Case& c : cases) {
        // Fresh kits for each case, so no countdown, order or active state carries over.
        AiKit kit;
        TestSupport::VehicleKit vehicles;
        Vehicle& car = vehicles.spawn(&kit.game, vehicles.define(), Ogre::Vector3(35.0f, 0.0f, 45.0f));
        FighterAi* ai = kit.makeAiSoldier();
        Root* root = ai->getRoot();
        // The first step settles the soldier in the attacking and defending branch, before the
        // order, seat and countdown change. The next step then has to move him out of a running
        // branch where the case asks for it.
        ai->update(AI_STEP);
        EXPECT_EQ(root->activeSubState(), root->getAttackingAndDefending());
        ai->getCharacter()->getPerson()->orderMove(Ogre::Vector3::ZERO, c.orderClass);
        // Seat 0 is the driver's.
        if (c.driving)
            ai->getCharacter()->setVehicle(&car, 0);
        if (c.countdown)
            GameTestAccess::matchEndCountdown(kit.game) = 10.0f;
        ai->update(AI_STEP);
        const State* expected[] = {root->getAttackingAndDefending(), root->getProtectingVehicle(),
                                   root->getCelebrating()};
        EXPECT_EQ(root->activeSubState(), expected[c.chosen]) << c.orderClass << c.countdown << c.driving;
        // A branch that was not chosen must be inactive within the same step, not merely no longer
        // the active child of the root.
        EXPECT_EQ(root->getAttackingAndDefending()->status(), c.chosen == 0 ? State::RUNNING : State::INACTIVE);
        // The vehicle kit is destroyed before the AI kit that made the soldier, so he is taken out
        // of the car while both still exist.
        ai->getCharacter()->setVehicle(nullptr, -1);
    }
}

TEST(BehaviourTree, InTheFirstStepTheSeatDecidesTheSquad) {
    AiKit kit;
    TestSupport::VehicleKit vehicles;
    VehicleSlot driverSeat, passengerSeat;
    passengerSeat.type = VehicleSlot::PASSENGER;
    Vehicle& car = vehicles.spawn(&kit.game, vehicles.defineWithSeats({driverSeat, passengerSeat}),
                                  Ogre::Vector3(35.0f, 0.0f, 45.0f));
    // A strong leader nearby whom a squad choice would follow.
    FighterAi* strong = kit.makeAiSoldier();
    strong->getCharacter()->getPerson()->setAuthority(1.0f);
    // The squad must exist already for him to be a leader others could join; that he is not chosen
    // is the point of the test.
    kit.game.getRegistry().getOrCreateTeamInfo(strong->getCharacter());
    kit.game.getBlockGrid().getBlock(3, 4)->addCharacter(strong->getCharacter());
    FighterAi* driver = kit.makeAiSoldier();
    FighterAi* passenger = kit.makeAiSoldier();
    // Both are seated before their first step, because that is the step in which they settle on a
    // squad.
    driver->getCharacter()->setVehicle(&car, 0);
    passenger->getCharacter()->setVehicle(&car, 1);
    // The driver steps first, so he can lead by the time the passenger looks for a squad.
    driver->update(AI_STEP);
    passenger->update(AI_STEP);
    EXPECT_TRUE(driver->isSquadLeader());
    EXPECT_EQ(passenger->getTeamInfo(), driver->getTeamInfo());
    // Only the passenger is listed; the driver leads the squad and is no member of it.
    EXPECT_EQ(driver->getTeamInfo()->getMembers(), std::vector<Character*>{passenger->getCharacter()});
    EXPECT_EQ(driver->getRoot()->getAttackingAndDefending()->activeSubState(),
              driver->getRoot()->getAttackingAndDefending()->getDriving());
    EXPECT_EQ(passenger->getRoot()->getAttackingAndDefending()->activeSubState(),
              passenger->getRoot()->getAttackingAndDefending()->getSupportingInVehicle());
    // Unseated here because the vehicle kit goes out of scope before the soldiers' kit does.
    for (FighterAi* ai : {driver, passenger})
        ai->getCharacter()->setVehicle(nullptr, -1);
}

// A member at a gun whose AI leader is far keeps it for the minimum time,
// then leaves; with his leader near he stays.
TEST(BehaviourTree, AMemberLeavesAGunOnceHisFarLeadersTimeIsOut) {
    // The two distances lie on either side of the limit at which a leader counts as far; the rest
    // of the setup is the same.
    struct Case {
        float leaderDistance;
        bool leaves;
    } cases[] = {{40.0f, true}, {20.0f, false}};
    for (const Case& c : cases) {
        AiKit kit;
        // Shortened so that it runs out within a few steps. It must be set before the member is
        // stepped.
        kit.aiSpec(0).MIN_TIME_TO_OCCUPY_STATIONARY_WEAPON_AS_SQUADMEMBER = 0.5f;
        TestSupport::VehicleKit vehicles;
        VehicleSlot gunner;
        // The gun has a gunner's seat and no other, so seat 0 is not a driver's seat here.
        gunner.type = VehicleSlot::GUNNER;
        Vehicle& gun = vehicles.spawn(&kit.game, vehicles.defineWithSeats({gunner}), Ogre::Vector3(35.0f, 0.0f, 45.0f));
        FighterAi* member = kit.makeAiSoldier();
        member->getCharacter()->setPosition(Ogre::Vector3(35.0f, 0.0f, 45.0f));
        // The leader gets no AI and is never updated, so he stays where he is put and the distance
        // holds for the whole case.
        Fighter* leader = kit.makeSoldier();
        leader->getPerson()->setAuthority(1.0f);
        leader->setPosition(Ogre::Vector3(35.0f + c.leaderDistance, 0.0f, 45.0f));
        TeamInfo* squad = kit.game.getRegistry().getOrCreateTeamInfo(leader);
        // The squad's list and the member's own pointer are separate and both have to be set.
        squad->join(member->getCharacter());
        member->setTeamInfo(squad);
        member->getCharacter()->setVehicle(&gun, 0);
        AttackingAndDefending* main = member->getRoot()->getAttackingAndDefending();
        // 0.5 s runs out in the sixth step; the seventh leaves.
        for (int i = 0; i < 6; ++i) {
            member->update(AI_STEP);
            // Holds for both cases: even with his leader far away the member keeps the gun until
            // the time is out.
            EXPECT_EQ(main->activeSubState(), main->getFightingInVehicle()) << i;
        }
        member->update(AI_STEP);
        // Compared as a yes or no, so one line serves both cases: with the leader 40 away the
        // state must have changed to the plain member's, with 20 it must not.
        EXPECT_EQ(main->activeSubState() == main->getSupportingInVehicle(), c.leaves);
        const auto& log = member->getDecisionLog();
        if (c.leaves) {
            // Seated as a plain member now, he wants out of the vehicle his
            // leader is not in.
            ASSERT_GE(log.size(), 3u);
            // The newest entry comes first. Read from index 2 down to 0, the time runs out, he
            // gives up the gun, and as a plain member he then wants to jump out.
            EXPECT_NE(log[0].find("no squad split and leader no longer in this vehicle, jump"), std::string::npos);
            EXPECT_NE(log[1].find("not gonna stay at the weapon"), std::string::npos);
            EXPECT_NE(log[2].find("leader too far and time is out"), std::string::npos);
        } else {
            // With the leader near, seven steps pass without a single logged decision, so he did
            // not even consider leaving.
            EXPECT_TRUE(log.empty());
        }
        // Done at the end of each case, since the gun's kit is destroyed before the member's.
        member->getCharacter()->setVehicle(nullptr, -1);
    }
}

}  // namespace
