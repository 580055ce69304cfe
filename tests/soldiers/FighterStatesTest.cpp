/*
 * Checks the soldier's state tree as a structure: the path names and flags of its states, and the
 * record that carries a running path from one soldier to another. Helpers build soldiers, enter a
 * chosen path by hand and write the tree to bytes. The broadest test walks every path of the tree,
 * writes it from one soldier, reads it into a second and compares the bytes and flags of both,
 * while a third only skips the record. The others read the record of an idle tree, one with an
 * unknown index and one of a soldier who is shooting.
 */
#include "soldiers/FighterStates.h"

#include "soldiers/Fighter.h"
#include "soldiers/FighterStatesActions.h"
#include "soldiers/FighterStatesClimbing.h"
#include "soldiers/FighterStatesFalling.h"
#include "soldiers/FighterStatesMelee.h"
#include "soldiers/FighterStatesMoving.h"
#include "soldiers/FighterStatesProne.h"
#include "soldiers/FighterStatesRoot.h"
#include "soldiers/FighterStatesStanding.h"
#include "soldiers/FighterStatesSwimming.h"
#include "soldiers/FighterStatesVehicle.h"
#include "soldiers/FighterStatesWounded.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace FighterStates {
namespace {

// A soldier whose states can play every animation they name.
Fighter* makeActingSoldier(SoldierKit& kit) {
    Fighter* soldier = kit.makeUnboundSoldier();
    soldier->setAnimationTable(&TestSupport::getFullAnimationTable());
    return soldier;
}

Root* rootOf(Fighter* soldier) { return static_cast<Root*>(soldier->getStateTree()); }

State* at(State* state, const std::vector<int32_t>& path) {
    // A missing child makes the result null and keeps it null for the rest of the path, so a wrong
    // path reaches the caller as null.
    for (int32_t index : path)
        state = state ? state->subStateAt(index) : nullptr;
    return state;
}

std::string written(Fighter* soldier) {
    std::ostringstream out;
    rootOf(soldier)->serialize(out);
    return out.str();
}

std::bitset<Character::STATE_FLAG_COUNT> flagsOf(const Fighter* soldier) {
    std::bitset<Character::STATE_FLAG_COUNT> flags;
    for (int32_t bit = 0; bit < Character::STATE_FLAG_COUNT; ++bit)
        flags.set(size_t(bit), soldier->isStateFlagSet(bit));
    return flags;
}

// Children that their parent runs itself beside its active sub-state.
bool runByParent(const State* parent, const State* child) {
    // The first five casts look at the child's type and the last at the parent's: whatever hangs
    // below a TravellingInVehicle is run beside its active sub-state, whatever its own type.
    return dynamic_cast<const OnGroundActionsRoot*>(child) || dynamic_cast<const ProneActionsRoot*>(child) ||
           dynamic_cast<const OverWallActionsRoot*>(child) || dynamic_cast<const SwimmingActionsRoot*>(child) ||
           dynamic_cast<const FallingActionsRoot*>(child) || dynamic_cast<const TravellingInVehicle*>(parent);
}

// Enters every state of the path from the root down, as the tree's own
// states would.
void enterPath(Fighter* soldier, const std::vector<int32_t>& path) {
    State* parent = rootOf(soldier);
    for (int32_t index : path) {
        State* child = parent->subStateAt(index);
        // Entered without a first update: only the path itself runs.
        if (!runByParent(parent, child))
            parent->setActiveSubState(child);
        // An actions root is entered but not made its parent's active sub-state; the walk still
        // goes on below it and sets its child active there.
        child->callEnter();
        parent = child;
    }
}

// Visits a parent before its children, in index order: root/0, root/0/0 and so on, then root/1.
// One vector serves the whole walk and is popped on the way back, so a visitor must copy a path it
// wants to keep.
void forEachPath(State* state, std::vector<int32_t>& path, const std::function<void(const std::vector<int32_t>&)>& visit) {
    for (size_t i = 0; i < state->subStates().size(); ++i) {
        path.push_back(int32_t(i));
        visit(path);
        forEachPath(state->subStates()[i], path, visit);
        path.pop_back();
    }
}

// Fields that travel, away from their defaults so that a lost one shows.
void setTravellingFields(Root* root) {
    root->onGround->still->minFireDot = 0.25f;
    root->onGround->still->rememberedDirection = Ogre::Vector3(0, 0, 1);
    root->onGround->crouchStill->rememberedDirection = Ogre::Vector3(0, 1, 0);
    root->onGround->actions->changingWeapon->bringingIn = true;
    root->prone->proneStill->bodyDirection = Ogre::Vector3(1, 2, 3);
    root->prone->actions->actionsEnabled = false;
    root->wounded->autoDeathTimer = 4.5f;
    root->wounded->suicideHoldTimer = 1.5f;
    root->wounded->requestingStrike->timeLeft = 0.75f;
    root->requestingStrike->timeLeft = 1.25f;
    root->shootingOverWall->wallHeight = 0.9f;
    root->shootingOverWall->wallNormal = Ogre::Vector3(0, 0, -1);
    root->shootingOverWall->still->minFireDot = 0.5f;
    root->climbing->height = 2.2f;
    root->climbing->wallNormal = Ogre::Vector3(-1, 0, 0);
    root->climbing->wallKind = 1;
    root->climbingLadder->ladderPosition = Ogre::Vector3(5, 6, 7);
    root->climbingLadder->ladderFacing = Ogre::Vector3(0, 0, 1);
    root->climbingLadder->ladderFlag = true;
    root->climbingLadder->climbingUpLadder->topHeight = 8.5f;
    root->climbingLadder->climbingDownLadder->bottomHeight = 0.5f;
    root->climbingLadder->climbingSwitch->switchPosition = Ogre::Vector3(1, 1, 1);
    root->enteringVehicle->seatIndex = 3;
    root->inVehicle->travellingInVehicle->passengerActions->changingWeapon->bringingIn = true;
}

TEST(FighterStates, TreeNamesItsPaths) {
    SoldierKit kit;
    Root* root = rootOf(makeActingSoldier(kit));
    EXPECT_EQ(root->name(), "root");
    EXPECT_EQ(root->subStates().size(), 18u);

    State* stabbing = at(root, {0, 8, 4});
    ASSERT_NE(dynamic_cast<Stabbing*>(stabbing), nullptr);
    EXPECT_EQ(stabbing->name(), "root/0/8/4");
    EXPECT_TRUE(stabbing->subStates().empty());
    // The knife and the weapon stab are held as members and not as children, so the stabbing state
    // has no sub-states and its knife gets no path name.
    EXPECT_EQ(static_cast<Stabbing*>(stabbing)->swingingKnife->name(), "");
    EXPECT_TRUE(static_cast<Stabbing*>(stabbing)->swingingKnife->hideWeapon);
    EXPECT_EQ(static_cast<Stabbing*>(stabbing)->stabbingWithWeapon->getStateFlagIndex(), 10);

    struct Case {
        std::vector<int32_t> path;
        std::function<bool(State*)> is;
        // -1 is no bit that flagsOf reads: such a state has no flag of its own.
        int32_t flag;
    };
    // Some entries tell objects of one class apart by a setting: the Still at {0, 2} is casual and
    // the one at {12, 2} is not, yet both carry flag 3. The knives listed here do not hide the
    // weapon, unlike the one inside Stabbing.
    const Case cases[] = {
        {{14, 1}, [](State* s) { return dynamic_cast<TravellingInVehicle*>(s) != nullptr; }, -1},
        {{0, 0, 1}, [](State* s) { return dynamic_cast<WalkingBackwards*>(s) != nullptr; }, 4},
        {{0, 8, 0, 2}, [](State* s) { return dynamic_cast<Using*>(s) != nullptr; }, 18},
        {{1, 2, 1}, [](State* s) { return !static_cast<SwingingKnife*>(s)->hideWeapon; }, 10},
        {{2, 0, 0, 1}, [](State* s) { return !static_cast<SwingingKnife*>(s)->hideWeapon; }, 10},
        {{2, 1}, [](State* s) { return dynamic_cast<SkyDiving*>(s) != nullptr; }, 0},
        {{7, 2}, [](State* s) { return dynamic_cast<RequestingStrike*>(s) != nullptr; }, -1},
        {{9, 1}, [](State* s) { return dynamic_cast<ProneMovingForward*>(s) != nullptr; }, 1},
        {{10, 1}, [](State* s) { return dynamic_cast<GoingProneDiving*>(s) != nullptr; }, 20},
        {{12, 0, 0}, [](State* s) { return static_cast<Shooting*>(s)->overWall; }, -1},
        {{12, 2}, [](State* s) { return !static_cast<Still*>(s)->casual; }, 3},
        {{0, 2}, [](State* s) { return static_cast<Still*>(s)->casual; }, 3},
        {{14, 1, 0, 3}, [](State* s) { return dynamic_cast<NoActionWithAuxiliaryAnimation*>(s) != nullptr; }, 3},
        {{14, 3}, [](State* s) { return dynamic_cast<GunnerHiddenInVehicle*>(s) != nullptr; }, 17},
        {{17}, [](State* s) { return dynamic_cast<CelebratingStab*>(s) != nullptr; }, -1},
    };
    for (const Case& c : cases) {
        State* state = at(root, c.path);
        std::string path = "root";
        for (int32_t index : c.path)
            path += "/" + std::to_string(index);
        ASSERT_NE(state, nullptr) << path;
        EXPECT_TRUE(c.is(state)) << path;
        EXPECT_EQ(state->name(), path);
        EXPECT_EQ(static_cast<FighterState*>(state)->getStateFlagIndex(), c.flag) << path;
    }
    EXPECT_EQ(root->onGround->actions->listener, root->onGround);
}

TEST(FighterStates, FreshTreeRecordEndsARunningPath) {
    SoldierKit kit;
    Fighter* fresh = makeActingSoldier(kit);
    EXPECT_EQ(written(fresh), std::string("\xFF\x00", 2));

    Fighter* running = makeActingSoldier(kit);
    enterPath(running, {0, 2});
    EXPECT_TRUE(running->isStill());
    std::istringstream in(written(fresh));
    // Reading a record in which nothing runs must also leave what was running: the active child
    // goes, its status falls back to inactive and the still flag is cleared.
    rootOf(running)->unserialize(in, false);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(rootOf(running)->activeSubState(), nullptr);
    EXPECT_EQ(rootOf(running)->onGround->status(), State::INACTIVE);
    EXPECT_FALSE(running->isStill());
}

TEST(FighterStates, UnknownIndexFailsTheRecordAndTheProgramGoesOn) {
    SoldierKit kit;
    Fighter* soldier = makeActingSoldier(kit);
    enterPath(soldier, {0, 2});
    for (bool skip : {false, true}) {
        LogCapture capture;
        // 0x28 is 40, while the root's children end at 17. The stream has to fail both when
        // reading and when skipping, and the soldier must stay in the state he was in, so the
        // second round can use him as the first left him.
        std::istringstream in(std::string("\x28\x01", 2));
        rootOf(soldier)->unserialize(in, skip);
        EXPECT_TRUE(in.fail());
        EXPECT_TRUE(capture.contains("ERROR, unserializing soldier state, state not found for id 40 id: root"));
        EXPECT_EQ(rootOf(soldier)->activeSubState(), rootOf(soldier)->onGround);
        EXPECT_TRUE(soldier->isStill());
    }
}

TEST(FighterStates, EveryPathTravelsWhole) {
    SoldierKit kit;
    std::vector<int32_t> path;
    int32_t visited = 0;
    forEachPath(rootOf(makeActingSoldier(kit)), path, [&](const std::vector<int32_t>& statePath) {
        ++visited;
        std::string name = "root";
        for (int32_t index : statePath)
            name += "/" + std::to_string(index);
        Fighter* source = makeActingSoldier(kit);
        setTravellingFields(rootOf(source));
        enterPath(source, statePath);
        const std::string bytes = written(source);

        Fighter* copy = makeActingSoldier(kit);
        std::istringstream in(bytes);
        rootOf(copy)->unserialize(in, false);
        EXPECT_FALSE(in.fail()) << name;
        EXPECT_EQ(in.tellg(), std::streampos(bytes.size())) << name;
        // A field that was written but not read back would keep its default in the copy and make
        // these bytes differ.
        EXPECT_EQ(written(copy), bytes) << name;
        EXPECT_EQ(flagsOf(copy), flagsOf(source)) << name;

        Fighter* skipper = makeActingSoldier(kit);
        const std::string before = written(skipper);
        // Skipping has to use up exactly the record and change nothing. The byte added behind it
        // lets a skip that reads one too far show up as a position of size + 1.
        std::istringstream skipped(bytes + "x");
        rootOf(skipper)->unserialize(skipped, true);
        EXPECT_EQ(skipped.tellg(), std::streampos(bytes.size())) << name;
        EXPECT_EQ(written(skipper), before) << name;
        EXPECT_EQ(flagsOf(skipper).count(), 0u) << name;
    });
    // The checks all sit inside the visitor, so a walk that found few or no paths would pass
    // unnoticed without this.
    EXPECT_GT(visited, 80);
}

TEST(FighterStates, ShootingReadHoldsTheTrigger) {
    SoldierKit kit;
    Fighter* source = makeActingSoldier(kit);
    enterPath(source, {0, 8, 0});
    Fighter* copy = makeActingSoldier(kit);
    EXPECT_FALSE(copy->isTriggerOrFirePressed());
    std::istringstream in(written(source));
    // Nothing presses the trigger on the copy itself, and the check above shows it was not held,
    // so only reading the shooting path can have pressed it.
    rootOf(copy)->unserialize(in, false);
    EXPECT_TRUE(copy->isTriggerOrFirePressed());
}

}  // namespace
}  // namespace FighterStates
