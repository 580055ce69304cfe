/*
 * Runs the soldier's states in fixed steps and checks what they do to him and ask of the world. A
 * test gives him a press or a request, such as fire or reload, then step() runs one state under
 * its parent or stepActions() runs a root of hand actions. Both move the animations on first,
 * since states react to animation time and events. The weapon from arm() and the interaction in
 * RecordingHands record shots, blows and calls, and give the states the answers a test has set.
 */
#include "soldiers/FighterStatesActions.h"

#include "config/CharacterSpec.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "items/CallSpec.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "progression/UserStats.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesClimbing.h"
#include "soldiers/FighterStatesMelee.h"
#include "soldiers/FighterStatesMoving.h"
#include "soldiers/FighterStatesProne.h"
#include "soldiers/FighterStatesRoot.h"
#include "soldiers/FighterStatesStanding.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/StaticObject.h"
#include "world/SurfaceRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace FighterStates {
namespace {

// An eighth of a second, which a float holds exactly, so eight steps add up to 1.0 without
// rounding and a limit can be hit to the step.
const float DT = 0.125f;

// Animation ids the test weapons and states play.
const int32_t RECOIL = 70;
const int32_t CYCLE = 71;
const int32_t RELOAD_ROUNDS = 72;
const int32_t CHANGE_OUT = 73;
const int32_t CHANGE_IN = 74;
const int32_t WEAPON_STAB = 75;
const int32_t HOLD = 76;
const int32_t HOLD_CASUAL = 77;
const int32_t HOLD_ON_WALL = 78;
const int32_t STILL_AGAINST_WALL = 79;
const int32_t KNIFE_SWING = 16;
const int32_t GRENADE_THROW = 10;
// An animation event, not an animation: it has the same value as GRENADE_THROW but is passed as
// the event of addAnimationEvent().
const int32_t ACTION = 10;

ItemSlot grenadeSlot(int32_t index, int32_t amount) {
    ItemSlot slot;
    slot.index = index;
    slot.amount = amount;
    return slot;
}

// A weapon whose shots are recorded: it fires while its magazine holds
// rounds and, for classes 1 and 2, while cycled.
class ScriptedWeapon : public Weapon {
public:
    struct Shot {
        Ogre::Vector3 target;
        float precision;
        bool lastOfBurst;
    };
    // Zero alone counts as empty; a negative count can fire, and fire() does not lower it.
    bool canFire() const override { return ready && getMagazineCount() != 0 && isCycled(); }
    // A refused shot returns false and leaves no record. A shot made takes a round, and in classes
    // 1 and 2 it also clears cycled, so that the next one has to wait for setCycled().
    bool fire(const Ogre::Vector3& target, float, float, Character*, float precision, bool lastOfBurst) override {
        if (!canFire())
            return false;
        shots.push_back({target, precision, lastOfBurst});
        if (getMagazineCount() > 0)
            setMagazineCount(getMagazineCount() - 1);
        const int32_t weaponClass = getSpec()->weaponClass;
        if (weaponClass == 1 || weaponClass == 2)
            cycled = false;
        return true;
    }
    bool isCycled() const override { return cycled; }
    void setCycled() override { cycled = true; }
    Ogre::Vector3 getMuzzlePosition() const override { return Ogre::Vector3(1, 2, 3); }
    void resetShields() override { ++shieldResets; }

    std::vector<Shot> shots;
    // Off: the weapon is not ready to fire yet.
    bool ready = true;
    bool cycled = true;
    int32_t shieldResets = 0;
};

// Records what the soldier's hands ask of the world.
class RecordingHands : public TestSupport::RecordingInteraction {
public:
    explicit RecordingHands(Game* game) : RecordingInteraction(game) {}
    int32_t performMelee(Character*, const Ogre::Vector3& position, int32_t weaponIndex, bool replaying) override {
        melee.push_back({position, weaponIndex});
        EXPECT_FALSE(replaying);
        return 0;
    }
    void throwGrenade(Grenade* grenade, Character*, const Ogre::Vector3&, const Ogre::Vector3&, bool) override {
        thrown.push_back(grenade);
    }
    void equipItem(Character*, const PickupId&, int32_t slot, int32_t syncId, bool) override {
        calls.push_back("equipItem " + std::to_string(slot) + " " + std::to_string(syncId));
    }
    void pickUpToBackpack(Character*, const PickupId&, bool) override { calls.push_back("pickUpToBackpack"); }
    void requestCall(const Ogre::Vector3& target, int32_t index, Character*, bool) override {
        calls.push_back("requestCall " + std::to_string(index));
        callTarget = target;
    }
    void useItem(Character*, const Ogre::Vector3&, int32_t weaponIndex, bool) override {
        calls.push_back("useItem " + std::to_string(weaponIndex));
    }
    // The test sets the answer. Position and rotation are left as they came in, and pushOut is
    // written whether the item fits or not.
    bool checkItemPlacement(Character*, const WeaponSpec*, Ogre::Vector3&, Ogre::Quaternion&,
                            Ogre::Vector3& pushOut) override {
        ++placementChecks;
        pushOut = placementPush;
        return placementFits;
    }
    // The base class gets the call first; then a real grenade is put into the holder's hand. This
    // object owns it, and a new grenade destroys the one before, so the soldier must have let go
    // of the old one by then.
    void spawnGrenade(int32_t index, const Ogre::Vector3& position, const Ogre::Vector3& velocity, bool armed,
                      Character* holder, int32_t syncId, const std::string& reservedFor, bool replaying) override {
        RecordingInteraction::spawnGrenade(index, position, velocity, armed, holder, syncId, reservedFor, replaying);
        grenade.reset(new Grenade());
        grenade->addToWorld();
        holder->setGrenadeInHand(grenade.get());
    }

    struct Melee {
        Ogre::Vector3 position;
        int32_t weaponIndex;
    };
    std::vector<Melee> melee;
    std::vector<Grenade*> thrown;
    Ogre::Vector3 callTarget;
    int32_t placementChecks = 0;
    bool placementFits = true;
    Ogre::Vector3 placementPush = Ogre::Vector3::ZERO;
    std::unique_ptr<Grenade> grenade;
};

class FighterActionStates : public ::testing::Test {
protected:
    // hands needs the game of kit, which is declared first and so is ready. The animation table is
    // the fixture's own, so events and loops added by one test do not reach the next.
    FighterActionStates() : hands(&kit.game), animations(TestSupport::makeFullAnimationTable()) {
        GameTestAccess::interaction(kit.game) = &hands;
        soldier = kit.makeSoldier();
        soldier->setAnimationTable(&animations);
        root = static_cast<Root*>(soldier->getStateTree());
        soldier->setPosition(Ogre::Vector3(10, 0, 10));
    }
    // Members die after this body, hands before kit, so the game gets the kit's interaction back
    // before hands is gone.
    ~FighterActionStates() override { GameTestAccess::interaction(kit.game) = kit.interaction.get(); }

    // A weapon of the class in the soldier's hand, with every animation the
    // states ask for.
    ScriptedWeapon* arm(int32_t weaponClass, int32_t magazine = 10, bool secondary = false) {
        WeaponSpec* spec = kit.addWeapon("weapon" + std::to_string(++weaponCount));
        spec->name = "test gun";
        spec->weaponClass = weaponClass;
        spec->magazine_size = magazine;
        spec->stateAnimationIds = {{WeaponSpec::STATE_CYCLE, {CYCLE}},
                            {WeaponSpec::STATE_RECOIL, {RECOIL}},
                            {WeaponSpec::STATE_RELOAD, {RELOAD_ROUNDS}},
                            {WeaponSpec::STATE_HOLD, {HOLD}},
                            {WeaponSpec::STATE_HOLD_ON_WALL, {HOLD_ON_WALL}},
                            {WeaponSpec::STATE_STILL_AGAINST_WALL, {STILL_AGAINST_WALL}},
                            {WeaponSpec::STATE_CHANGING_WEAPON_IN, {CHANGE_IN}},
                            {WeaponSpec::STATE_CHANGING_WEAPON_OUT, {CHANGE_OUT}},
                            {WeaponSpec::STATE_HOLD_CASUAL, {HOLD_CASUAL}},
                            {WeaponSpec::STATE_STABBING, {WEAPON_STAB}}};
        ScriptedWeapon* weapon = new ScriptedWeapon();
        weapon->setSpec(spec);
        weapon->setup("weapon", &kit.game);
        weapon->addToWorld();
        weapon->setMagazineCount(magazine);
        // Taken out of the hand before the old weapon is deleted, since that may be the one he
        // holds.
        soldier->setCurrentWeapon(nullptr);
        if (secondary) {
            delete soldier->getSecondaryWeapon();
            soldier->setSecondaryWeapon(weapon);
        } else {
            delete soldier->getPrimaryWeapon();
            soldier->setPrimaryWeapon(weapon);
        }
        soldier->setCurrentWeapon(weapon);
        return weapon;
    }

    // Player 0 carries the hold animations, player 1 what the hands do, such as recoil or a stab.
    void advanceAnimations(float dt) {
        soldier->getAnimationPlayer(0).update(dt);
        soldier->getAnimationPlayer(1).update(dt);
    }
    // One step of a state under its parent, as the tree runs it.
    void step(State* parent, State* state, float dt = DT) {
        // Animations move first, so the state sees the time and events of this step. On the first
        // call changeSubState() enters the state and still spends dt in it; on later calls it goes
        // on with the running state.
        advanceAnimations(dt);
        parent->changeSubState(state, dt, false);
    }
    // One step of an actions root its movement parent runs.
    void stepActions(State* actions, float dt = DT) {
        advanceAnimations(dt);
        // A root that has ended is entered again, so a loop over this call can start it more than
        // once.
        if (actions->status() != State::RUNNING)
            actions->callEnter();
        actions->callUpdate(dt);
    }
    void pressFire(bool down, const Ogre::Vector3& target = Ogre::Vector3(10, 0, 30)) { soldier->fire(down, target); }

    SoldierKit kit;
    RecordingHands hands;
    std::map<int32_t, Animation> animations;
    Fighter* soldier = nullptr;
    Root* root = nullptr;
    int32_t weaponCount = 0;
};

// Standing.

TEST_F(FighterActionStates, StillRelaxesToTheCasualHoldAndFiringRestoresIt) {
    // With the wait between 0.5 and 0.75 s, the eight steps up to the second check, 1 s in all,
    // outlast whatever value is drawn.
    kit.spec->STILL_RELAX_MIN_TIME = 0.5f;
    kit.spec->STILL_RELAX_MAX_TIME = 0.75f;
    arm(0);
    Still* still = root->onGround->still;
    step(root->onGround, still);
    EXPECT_EQ(soldier->getAnimationPlayer(0).animation(), HOLD);
    // Drawn on entry, one step already spent.
    EXPECT_GE(still->relaxTimer, 0.5f - DT);
    EXPECT_LE(still->relaxTimer, 0.75f - DT);
    for (int32_t i = 0; i < 7; ++i)
        step(root->onGround, still);
    EXPECT_FALSE(still->holdAnimationFresh);
    EXPECT_EQ(soldier->getAnimationPlayer(0).animation(), HOLD_CASUAL);

    pressFire(true);
    step(root->onGround, still);
    EXPECT_TRUE(still->holdAnimationFresh);
    EXPECT_EQ(soldier->getAnimationPlayer(0).animation(), HOLD);
    EXPECT_GE(still->relaxTimer, 0.5f);
}

// The aim follows in both cases. At 120 degrees from the facing the body turns to the aim; at 45
// it stays on +z.
TEST_F(FighterActionStates, StillTurnsTheBodyOnlyForAnAimFarBehind) {
    struct Case {
        float degrees;
        bool bodyTurns;
    };
    for (const Case& c : {Case{120.0f, true}, Case{45.0f, false}}) {
        soldier->faceDirection(Ogre::Vector3::UNIT_Z);
        const float radians = c.degrees * float(M_PI) / 180.0f;
        const Ogre::Vector3 aim(std::sin(radians), 0.0f, std::cos(radians));
        soldier->aim(true, soldier->getPosition() + aim * 10.0f);
        step(root->onGround, root->onGround->still);
        const Ogre::Vector3 expected = c.bodyTurns ? aim : Ogre::Vector3::UNIT_Z;
        EXPECT_NEAR(soldier->getForward().dotProduct(expected), 1.0f, 1e-4f) << c.degrees;
        EXPECT_NEAR(soldier->getTargetAimDirection().dotProduct(aim), 1.0f, 1e-4f) << c.degrees;
    }
}

TEST_F(FighterActionStates, AgainstALowWallHeFacesItAgainstAHighOneHeLeansOnIt) {
    soldier->setWallDirection(Ogre::Vector3::UNIT_X);
    struct Case {
        float top;
        Ogre::Vector3 facing;
    };
    for (const Case& c : {Case{1.0f, Ogre::Vector3::NEGATIVE_UNIT_X}, Case{2.0f, Ogre::Vector3::UNIT_X}}) {
        StaticObject cover;
        cover.setHeight(c.top);
        soldier->setCoverObject(&cover);
        root->onGround->changeSubState(nullptr, DT, false);
        step(root->onGround, root->onGround->stillAgainstWall);
        EXPECT_NEAR(soldier->getForward().dotProduct(c.facing), 1.0f, 1e-5f) << c.top;
        // The cover lives for one case, so he must not keep a pointer to it.
        soldier->setCoverObject(nullptr);
    }
}

TEST_F(FighterActionStates, OverAWallHeCrouchesOrStandsByItsHeightAndLeavesWhenFireIsLetGo) {
    arm(0);
    struct Case {
        float height;
        std::string path;
    };
    for (const Case& c : {Case{0.5f, "root/12/1"}, Case{1.0f, "root/12/2"}}) {
        ShootingOverWall* overWall = root->shootingOverWall;
        // Height and fire press are both set before the step: the substate is chosen as the state
        // is entered, and without fire the state would end.
        overWall->wallHeight = c.height;
        pressFire(true);
        step(root, overWall);
        ASSERT_NE(overWall->activeSubState(), nullptr);
        EXPECT_EQ(overWall->activeSubState()->name(), c.path);
        EXPECT_TRUE(soldier->isShootingOverWall());
        EXPECT_EQ(overWall->actions->activeSubState(), overWall->actions->shooting);

        // Fire let go: the shooting ends, and with it the over-wall state.
        pressFire(false);
        step(root, overWall);
        EXPECT_EQ(root->activeSubState(), nullptr) << c.height;
        EXPECT_FALSE(soldier->isShootingOverWall());
    }
}

TEST_F(FighterActionStates, AVaultIgnoresStaticObjectsUntilItEnds) {
    State* climbing = root->climbing;
    // The parent is made active first with a zero step, so that the vault runs inside a climbing
    // state that has been entered.
    root->changeSubState(climbing, 0.0f, false);
    step(climbing, root->climbing->throwingSelfOver);
    EXPECT_FALSE(soldier->collidesWithStaticObjects());
    while (climbing->activeSubState())
        step(climbing, root->climbing->throwingSelfOver);
    EXPECT_TRUE(soldier->collidesWithStaticObjects());
}

// Firing.

TEST_F(FighterActionStates, ABurstFiresItsShotsOncePerPress) {
    struct Case {
        const char* what;
        int32_t releaseAfterSteps;  // -1: held throughout
        bool readyAtFirst;
        size_t shots;
    };
    const Case cases[] = {{"released after the first shot", 1, true, 3},
                          {"held", -1, true, 3},
                          {"released before the weapon was ready", 1, false, 0}};
    for (const Case& c : cases) {
        ScriptedWeapon* weapon = arm(4, 30);
        weapon->getSpec()->burst_shots = 3;
        weapon->ready = c.readyAtFirst;
        OnGroundActionsRoot* actions = root->onGround->actions;
        pressFire(true);
        for (int32_t i = 0; i < 8; ++i) {
            // Release and readiness come together, so in the third case there is no step with fire
            // pressed and the weapon ready.
            if (i == c.releaseAfterSteps) {
                pressFire(false);
                weapon->ready = true;
            }
            stepActions(actions);
        }
        ASSERT_EQ(weapon->shots.size(), c.shots) << c.what;
        for (size_t i = 0; i < c.shots; ++i)
            EXPECT_EQ(weapon->shots[i].lastOfBurst, i == 2) << c.what;
        if (c.releaseAfterSteps < 0) {
            EXPECT_EQ(actions->activeSubState(), actions->shooting);
            EXPECT_EQ(actions->shooting->activeSubState(), actions->shooting->firing);
            EXPECT_EQ(actions->shooting->firing->shotsFired, 3);
        }
        actions->callExit();
    }
}

// Class 1 clears cycled with its shot, so the weapon has to be cycled before another. Fire is let
// go once the recoil has begun, and the cycling still has to follow, leaving the weapon cycled
// with one shot made.
TEST_F(FighterActionStates, ABoltActionCyclesAfterItsRecoilAlsoWithFireLetGo) {
    ScriptedWeapon* weapon = arm(1);
    Shooting* shooting = root->onGround->actions->shooting;
    pressFire(true);
    stepActions(root->onGround->actions);
    ASSERT_EQ(weapon->shots.size(), 1u);
    EXPECT_EQ(soldier->getAnimationPlayer(1).animation(), RECOIL);
    pressFire(false);
    for (int32_t i = 0; i < 9 && shooting->activeSubState() != shooting->cycling; ++i)
        stepActions(root->onGround->actions);
    EXPECT_EQ(shooting->activeSubState(), shooting->cycling);
    for (int32_t i = 0; i < 10 && shooting->status() == State::RUNNING; ++i)
        stepActions(root->onGround->actions);
    EXPECT_TRUE(weapon->isCycled());
    EXPECT_EQ(weapon->shots.size(), 1u);
}

TEST_F(FighterActionStates, TheMatchEndCelebrationFiresAlongTheBarrelAndCountsNothing) {
    GameTestAccess::factionStats(kit.game).assign(1, UserStats(0, false, &kit.game));
    ScriptedWeapon* weapon = arm(0);
    weapon->setOrientationFromDirection(Ogre::Vector3::UNIT_X);
    pressFire(true);
    GameTestAccess::matchEndCountdown(kit.game) = 5.0f;
    stepActions(root->onGround->actions);
    EXPECT_EQ(root->onGround->actions->shooting->activeSubState(), root->onGround->actions->shooting->celebrateFiring);
    ASSERT_EQ(weapon->shots.size(), 1u);
    // Muzzle (1, 2, 3) plus 20 along the barrel's +x gives (21, 2, 3); the target he pressed fire
    // at is not used.
    EXPECT_LT(weapon->shots[0].target.distance(Ogre::Vector3(21, 2, 3)), 1e-4f);
    EXPECT_EQ(GameTestAccess::factionStats(kit.game)[0].getShotsFired(), 0);

    // The press is still down, so the next step goes on with ordinary fire, at his own target and
    // counted.
    GameTestAccess::matchEndCountdown(kit.game) = -1.0f;
    stepActions(root->onGround->actions);
    ASSERT_EQ(weapon->shots.size(), 2u);
    EXPECT_EQ(weapon->shots[1].target, soldier->getFireTarget());
    EXPECT_EQ(GameTestAccess::factionStats(kit.game)[0].getShotsFired(), 1);
}

TEST_F(FighterActionStates, AWeaponWithoutRecoilAnimationSaysSoOnceAndFires) {
    ScriptedWeapon* weapon = arm(0);
    // Said once per weapon in the whole run: a name of this run's own.
    static int32_t runs = 0;
    const std::string name = "silent gun " + std::to_string(++runs);
    weapon->getSpec()->name = name;
    weapon->getSpec()->stateAnimationIds.erase(WeaponSpec::STATE_RECOIL);
    LogCapture capture;
    pressFire(true);
    for (int32_t i = 0; i < 3; ++i)
        stepActions(root->onGround->actions);
    EXPECT_EQ(weapon->shots.size(), 3u);
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(),
                         "ERROR, no recoil animation for weapon " + name),
              1);
}

// Reloading and changing weapons.

TEST_F(FighterActionStates, ReloadWithAFullMagazineIsLetGo) {
    arm(0, 10);
    soldier->setReload(true);
    stepActions(root->onGround->actions);
    EXPECT_FALSE(soldier->isReloadPressed());
    ASSERT_NE(root->onGround->actions->activeSubState(), nullptr);
    EXPECT_EQ(root->onGround->actions->activeSubState()->name(), "root/0/8/3");
}

TEST_F(FighterActionStates, OneAtATimeLoadsARoundPerEventUntilFullOrLetGo) {
    Animation& reload = animations[RELOAD_ROUNDS];
    // Looped, so that the events come round again for the next round.
    reload.setLoop(true);
    TestSupport::addAnimationEvent(animations, RELOAD_ROUNDS, 0.5f, 11);
    TestSupport::addAnimationEvent(animations, RELOAD_ROUNDS, 0.875f, 12);
    struct Case {
        bool letGoAfterFirstRound;
        int32_t rounds;
    };
    // Starting from 2 rounds, the full run ends at the magazine size of 5, after three more.
    // Letting go as soon as the count reads 3 ends it there.
    for (const Case& c : {Case{false, 5}, Case{true, 3}}) {
        ScriptedWeapon* weapon = arm(0, 5);
        weapon->getSpec()->reload_one_at_a_time = true;
        weapon->setMagazineCount(2);
        OnGroundActionsRoot* actions = root->onGround->actions;
        soldier->setReload(true);
        // Nothing is reloading before the first step, hence the exception for i = 0. The limit of
        // 40 steps, 5 s, keeps a reload that does not end from hanging the test.
        for (int32_t i = 0; i < 40 && (i == 0 || actions->activeSubState() == actions->reloading); ++i) {
            stepActions(actions);
            if (c.letGoAfterFirstRound && weapon->getMagazineCount() == 3)
                soldier->setReload(false);
        }
        EXPECT_EQ(weapon->getMagazineCount(), c.rounds) << c.letGoAfterFirstRound;
        EXPECT_NE(actions->activeSubState(), actions->reloading);
        EXPECT_FALSE(soldier->isReloading());
        actions->callExit();
    }
}

// The secondary in hand is empty. From an amount of 3 one is used up, the launcher is loaded again
// and its shields are reset once; from 1 none is left, and he no longer holds the launcher.
TEST_F(FighterActionStates, AUsedUpSecondaryIsSwappedAwayOnlyWhenNoneIsLeft) {
    struct Case {
        int32_t amount;
        int32_t amountAfter;
        bool swapped;
    };
    for (const Case& c : {Case{3, 2, false}, Case{1, 0, true}}) {
        arm(0, 30);
        ScriptedWeapon* launcher = arm(3, 1, true);
        launcher->setMagazineCount(0);
        soldier->getPerson()->setSecondaryWeaponAmount(c.amount);
        ChangingWeapon* changing = root->onGround->actions->changingWeapon;
        changing->afterUse = true;
        State* actions = root->onGround->actions;
        // Entered by hand, because the loop looks for an active substate before its first step.
        // afterUse is set earlier, so that the entry finds it.
        actions->callEnter();
        for (int32_t i = 0; i < 20 && actions->activeSubState(); ++i)
            stepActions(actions);
        EXPECT_EQ(soldier->getPerson()->getSecondaryWeaponAmount(), c.amountAfter);
        EXPECT_EQ(soldier->getCurrentWeapon() != launcher, c.swapped) << c.amount;
        if (!c.swapped) {
            EXPECT_EQ(launcher->getMagazineCount(), 1);
            EXPECT_EQ(launcher->shieldResets, 1);
        }
        actions->callExit();
    }
}

// Item requests.

TEST_F(FighterActionStates, AnEquipRequestWaitsUntilTheItemIsInReach) {
    const Ogre::Vector3 item(12, 0, 10);
    struct Case {
        int32_t intoSlot;
        std::string call;
    };
    for (const Case& c : {Case{1, "equipItem 2 -1"}, Case{0, "pickUpToBackpack"}}) {
        hands.calls.clear();
        soldier->setPosition(Ogre::Vector3(10, 0, 10));
        soldier->requestEquip(makeStoredItemPickupId(&kit.game, ItemKey(), 0, "", item), c.intoSlot, 2);
        OnGroundActionsRoot* actions = root->onGround->actions;
        stepActions(actions);
        EXPECT_TRUE(hands.calls.empty());
        // Near enough, but the item lies too far below.
        soldier->setPosition(Ogre::Vector3(10.6f, 2.02f, 10));
        stepActions(actions);
        EXPECT_TRUE(hands.calls.empty());
        soldier->setPosition(Ogre::Vector3(10.6f, 2.0f, 10));
        stepActions(actions);
        ASSERT_EQ(hands.calls.size(), 1u);
        EXPECT_EQ(hands.calls[0], c.call);
        actions->callExit();
        EXPECT_FALSE(soldier->getEquipRequest().hasParts());
    }
}

// Melee.

TEST_F(FighterActionStates, AStabEnabledWeaponStabsItselfOthersBringOutTheKnife) {
    // The knife's blow falls on this event. WEAPON_STAB is given none here, and the blow is
    // checked for the knife alone.
    TestSupport::addAnimationEvent(animations, KNIFE_SWING, 0.5f, ACTION);
    FreeItem* knife = new FreeItem();
    knife->setup("knife", &kit.game);
    knife->removeFromWorld();
    soldier->setKnife(knife);
    for (bool stabEnabled : {true, false}) {
        hands.melee.clear();
        ScriptedWeapon* weapon = arm(0);
        weapon->getSpec()->stab_enabled = stabEnabled;
        OnGroundActionsRoot* actions = root->onGround->actions;
        soldier->setStab(true);
        stepActions(actions);
        EXPECT_TRUE(soldier->isStabbing());
        EXPECT_EQ(soldier->getAnimationPlayer(1).animation(), stabEnabled ? WEAPON_STAB : KNIFE_SWING);
        // Weapon and knife change places: the knife is in the world while it stabs, and when the
        // state ends it goes and the weapon comes back.
        EXPECT_EQ(weapon->isInWorld(), stabEnabled);
        EXPECT_EQ(knife->isInWorld(), !stabEnabled);
        for (int32_t i = 0; i < 12 && actions->activeSubState() == actions->stabbing; ++i)
            stepActions(actions);
        EXPECT_FALSE(soldier->isStabbing());
        EXPECT_TRUE(weapon->isInWorld());
        EXPECT_FALSE(knife->isInWorld());
        EXPECT_FALSE(soldier->isStabPressed());
        if (!stabEnabled) {
            ASSERT_EQ(hands.melee.size(), 1u);
            const Ogre::Vector3 reach = soldier->getPosition() + soldier->getAimDirection() * 0.8f;
            EXPECT_LT(hands.melee[0].position.distance(reach), 1e-5f);
            EXPECT_EQ(hands.melee[0].weaponIndex, -1);
        }
        actions->callExit();
    }
}

TEST_F(FighterActionStates, TheCelebrationStabLastsAsLongAsTheCountdown) {
    kit.spec->celebratingAnimationId = 80;
    // Looped, so that the animation's end does not come into it. Nothing here runs the countdown
    // down, so at 5.0 he is still stabbing after 20 steps; at -1.0 the state ends within them.
    animations[80].setLoop(true);
    for (bool countdown : {true, false}) {
        GameTestAccess::matchEndCountdown(kit.game) = countdown ? 5.0f : -1.0f;
        for (int32_t i = 0; i < 20 && (i == 0 || root->activeSubState()); ++i)
            step(root, root->celebratingStab);
        EXPECT_EQ(root->activeSubState() == root->celebratingStab, countdown);
        root->changeSubState(nullptr, 0.0f, false);
    }
}

// Grenades.

TEST_F(FighterActionStates, AGrenadeGoesAtLeastThreeAheadAndLeavesTheHandOnce) {
    GrenadeSpec* grenadeSpec = kit.addGrenade("grenade");
    // The case without the event has to run first, because the event stays in the table once
    // added.
    for (bool actionEvent : {false, true}) {
        if (actionEvent)
            TestSupport::addAnimationEvent(animations, GRENADE_THROW, 0.5f, ACTION);
        hands.thrown.clear();
        Person* person = soldier->getPerson();
        person->setGrenadeSlot(grenadeSlot(grenadeSpec->getIndex(), 2));
        // On the ground the target is (0.6, 0.8) away, a length of 1. Stretched to 3 that becomes
        // (1.8, 2.4), and the height of 5 is dropped.
        soldier->throwGrenade(true, soldier->getPosition() + Ogre::Vector3(0.6f, 5.0f, 0.8f));
        OnGroundActionsRoot* actions = root->onGround->actions;
        stepActions(actions);
        ThrowingGrenadeUpside* throwing = actions->throwingGrenadeUpside;
        ASSERT_EQ(actions->activeSubState(), throwing);
        EXPECT_LT(throwing->throwTarget.distance(soldier->getPosition() + Ogre::Vector3(1.8f, 0, 2.4f)), 1e-4f);
        EXPECT_EQ(person->getGrenadeAmount(), 1);
        Grenade* grenade = soldier->getGrenadeInHand();
        ASSERT_NE(grenade, nullptr);
        for (int32_t i = 0; i < 12 && actions->activeSubState() == throwing; ++i)
            stepActions(actions);
        EXPECT_EQ(soldier->getGrenadeInHand(), nullptr);
        EXPECT_FALSE(soldier->isGrenadePressed());
        // With the event the grenade goes out through throwGrenade(). Without it that call is not
        // made, yet the hand is still emptied and the person recorded as the thrower.
        if (actionEvent) {
            ASSERT_EQ(hands.thrown.size(), 1u);
            EXPECT_EQ(hands.thrown[0], grenade);
        } else {
            EXPECT_TRUE(hands.thrown.empty());
            EXPECT_EQ(grenade->getThrower(), person);
        }
        actions->callExit();
    }
}

// This test adds no grenade to the kit, so index 7 has no definition: nothing is spawned and the
// hand stays empty, but the throw goes on and the amount falls from 3 to 2.
TEST_F(FighterActionStates, AGrenadeWithoutProjectileDefinitionStillCostsOne) {
    soldier->getPerson()->setGrenadeSlot(grenadeSlot(7, 3));
    soldier->throwGrenade(true, soldier->getPosition() + Ogre::Vector3(10, 0, 0));
    stepActions(root->onGround->actions);
    EXPECT_TRUE(soldier->isThrowingGrenade());
    EXPECT_EQ(soldier->getGrenadeInHand(), nullptr);
    EXPECT_EQ(soldier->getPerson()->getGrenadeAmount(), 2);
    EXPECT_TRUE(hands.grenades.empty());
}

// Radio calls.

TEST_F(FighterActionStates, AJammedCallSaysNoSignalAndRequestsNothing) {
    kit.spec->texts.add("Hmm, no signal", "nothing but static", 0);
    soldier->makeVisible();
    kit.spec->REQUEST_STRIKE_TIME = 1.0f;
    kit.spec->REQUEST_STRIKE_NO_SIGNAL_TIME = 0.5f;
    VehicleSpec jammerSpec;
    jammerSpec.jams_enemy_radio = true;
    TestSupport::VehicleKit::shape(jammerSpec);
    Vehicle jammer;
    TestSupport::VehicleKit::build(jammer, &kit.game, jammerSpec,
                                   soldier->getWorldBlock()->getCenter() - Ogre::Vector3(0.0f, jammerSpec.tireRadius, 0.0f),
                                   1);
    struct Case {
        bool jammed;
        int32_t steps;
        std::string call;
    };
    for (const Case& c : {Case{true, 5, ""}, Case{false, 9, "requestCall 0"}}) {
        GameTestAccess::vehicles(kit.game).assign(c.jammed ? 1 : 0, &jammer);
        hands.calls.clear();
        kit.hud.speech.clear();
        soldier->requestCall(true, 0, Ogre::Vector3(40, 0, 50));
        for (int32_t i = 0; i < c.steps - 1; ++i)
            step(root, root->requestingStrike);
        EXPECT_EQ(root->activeSubState(), root->requestingStrike) << c.jammed;
        EXPECT_TRUE(hands.calls.empty());
        step(root, root->requestingStrike);
        EXPECT_EQ(root->activeSubState(), nullptr) << c.jammed;
        EXPECT_EQ(hands.calls, c.call.empty() ? std::vector<std::string>() : std::vector<std::string>{c.call});
        EXPECT_EQ(!kit.hud.speech.empty() && kit.hud.speech.back() == "nothing but static", c.jammed);
        EXPECT_FALSE(soldier->isCallPressed());
        EXPECT_FALSE(soldier->isCrouching());
    }
    // The jammer is a local, so the game must not keep a pointer to it; the stun check below also
    // runs without jamming.
    GameTestAccess::vehicles(kit.game).clear();

    soldier->requestCall(true, 0, Ogre::Vector3(40, 0, 50));
    step(root, root->requestingStrike);
    // Two steps, a quarter of a second, are far from the 1.0 s of a call, so it is the stun that
    // ends it.
    soldier->setStunned(true, Ogre::Vector3::UNIT_X);
    step(root, root->requestingStrike);
    EXPECT_EQ(root->activeSubState(), nullptr);
}

// Tools.

TEST_F(FighterActionStates, AToolThatDoesNotFitPushesHimAwayEveryHalfSecond) {
    ScriptedWeapon* tool = arm(5);
    tool->getSpec()->spawnInstanceClass = 3;
    hands.placementFits = false;
    const Ogre::Vector3 aim = soldier->getAimDirection();
    // Pushed forward along the aim: mirrored backwards.
    hands.placementPush = aim * 2.0f + Ogre::Vector3(0, 1, 0);
    pressFire(true);
    const Ogre::Vector3 start = soldier->getPosition();
    stepActions(root->onGround->actions, 0.25f);
    EXPECT_EQ(hands.placementChecks, 1);
    const Ogre::Vector3 moved = soldier->getPosition() - start;
    EXPECT_LT(moved.distance(-aim * (0.25f * 0.2f)), 1e-5f);
    // While the tool does not fit, it is checked in each of the three steps; once it fits, the
    // next two steps bring one check between them.
    stepActions(root->onGround->actions, 0.25f);
    stepActions(root->onGround->actions, 0.25f);
    EXPECT_EQ(hands.placementChecks, 3);

    hands.placementFits = true;
    stepActions(root->onGround->actions, 0.25f);
    stepActions(root->onGround->actions, 0.25f);
    EXPECT_EQ(hands.placementChecks, 4);
    pressFire(false);
    stepActions(root->onGround->actions, 0.25f);
    EXPECT_NE(root->onGround->actions->activeSubState(), root->onGround->actions->shooting);
}

// Prone.

TEST_F(FighterActionStates, GoingProneDivesWhenMovingAndDropsOtherwise) {
    struct Case {
        float speed;
        std::string path;
    };
    for (const Case& c : {Case{0.1f, "root/10/1"}, Case{0.04f, "root/10/0"}}) {
        soldier->setPosition(Ogre::Vector3(10, 0, 10));
        soldier->getBody()->setOldPosition(Ogre::Vector3(10 - c.speed, 0, 10));
        step(root, root->goingProne);
        ASSERT_NE(root->goingProne->activeSubState(), nullptr);
        EXPECT_EQ(root->goingProne->activeSubState()->name(), c.path);
        root->changeSubState(nullptr, 0.0f, false);
        EXPECT_TRUE(soldier->isProne());
        // The prone flag outlives the state, so it is cleared by hand for the next case.
        soldier->setProneFlag(false);
    }
}

// The dive ends on the ground, not by time. He is put back to a height of 0.5 before each of 20
// steps, 2.5 s, and is still diving; one step at height 0 ends it and leaves him prone.
TEST_F(FighterActionStates, ADiveAboveTheGroundNeverEnds) {
    soldier->getBody()->setOldPosition(Ogre::Vector3(9.8f, 0, 10));
    step(root, root->goingProne);
    for (int32_t i = 0; i < 20; ++i) {
        soldier->setPosition(Ogre::Vector3(10, 0.5f, 10));
        step(root, root->goingProne);
    }
    EXPECT_TRUE(soldier->isStateFlagSet(20));
    EXPECT_EQ(root->activeSubState(), root->goingProne);
    soldier->setPosition(Ogre::Vector3(10, 0, 10));
    step(root, root->goingProne);
    EXPECT_EQ(root->activeSubState(), nullptr);
    EXPECT_TRUE(soldier->isProne());
}

TEST_F(FighterActionStates, ADiveOntoAFrictionlessSurfaceStaysFinite) {
    const int32_t surface = kit.game.getBlockGrid().getWorld()->getSurfaceIndex(soldier->getPosition());
    const float friction = getSurfaceFriction(surface);
    // Friction is set by surface and not through this fixture's game, so the zero could outlast
    // the test. It is put back before the check, because a failing ASSERT above that line would
    // return and leave it in place.
    setSurfaceFriction(surface, 0.0f);
    soldier->getBody()->setOldPosition(Ogre::Vector3(9.8f, 0, 10));
    for (int32_t i = 0; i < 12; ++i)
        step(root, root->goingProne);
    setSurfaceFriction(surface, friction);
    const Ogre::Vector3 position = soldier->getPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
}

// With the target 30 degrees off the aim he first turns, in the crawling state and with his hand
// actions off. Once the target lies on the aim he is still, the actions are on and the shot falls
// in that same step.
TEST_F(FighterActionStates, FiringProneOffTheAimTurnsHimBeforeHeFires) {
    ScriptedWeapon* weapon = arm(0);
    soldier->setProneFlag(true);
    const Ogre::Vector3 aim = soldier->getAimDirection();
    const Ogre::Vector3 side = aim.crossProduct(Ogre::Vector3::UNIT_Y);
    const float off = float(M_PI) / 6.0f;
    // Lying with idle hands first.
    step(root, root->prone);
    pressFire(true, soldier->getPosition() + (aim * std::cos(off) + side * std::sin(off)) * 10.0f);
    step(root, root->prone);
    EXPECT_EQ(root->prone->activeSubState(), root->prone->proneMovingForward);
    EXPECT_FALSE(root->prone->actions->actionsEnabled);
    EXPECT_TRUE(weapon->shots.empty());
    // A cosine of 0.9998 is a turn of about 0.02 rad, a small part of the 0.52 rad to go, so no
    // shot is due yet.
    const float turned = soldier->getTargetAimDirection().dotProduct(aim);
    EXPECT_NEAR(turned, 0.9998f, 1e-4f);

    pressFire(true, soldier->getPosition() + aim * 10.0f);
    step(root, root->prone);
    EXPECT_EQ(root->prone->activeSubState(), root->prone->proneStill);
    EXPECT_TRUE(root->prone->actions->actionsEnabled);
    EXPECT_EQ(weapon->shots.size(), 1u);
}

// An order to crawl straight back against the aim turns him on the spot; his place on the ground
// does not change over the three steps.
TEST_F(FighterActionStates, CrawlingAgainstTheAimOnlyTurnsHim) {
    TestSupport::addAnimationEvent(animations, 34, 0.25f, 6);
    soldier->setProneFlag(true);
    const Ogre::Vector3 aim = soldier->getAimDirection();
    // Lying with idle hands first.
    step(root, root->prone);
    soldier->setAppliedMoveDirection(-aim);
    const Ogre::Vector3 start = soldier->getPosition();
    step(root, root->prone);
    EXPECT_EQ(root->prone->activeSubState(), root->prone->proneMovingForward);
    EXPECT_NEAR(soldier->getTargetAimDirection().dotProduct(aim), 0.9998f, 1e-4f);
    // The stroke (at 0.25 s of the crawl) turns him further in its step.
    step(root, root->prone);
    // The crawl animation starts in the step before, so it is at 0.125 s here and reaches the
    // stroke in the next step; until then the aim stands.
    EXPECT_NEAR(soldier->getTargetAimDirection().dotProduct(aim), 0.9998f, 1e-4f);
    step(root, root->prone);
    // A cosine of 0.985 is about 10 degrees from the first aim, against 1.1 after the step that
    // entered the crawl.
    EXPECT_NEAR(soldier->getTargetAimDirection().dotProduct(aim), 0.985f, 1e-4f);
    EXPECT_LT(std::fabs(soldier->getPosition().x - start.x) + std::fabs(soldier->getPosition().z - start.z), 1e-6f);

    // The move direction is still set, yet a reload has him lie still.
    soldier->setReload(true);
    step(root, root->prone);
    EXPECT_EQ(root->prone->activeSubState(), root->prone->proneStill);
}

}  // namespace
}  // namespace FighterStates
