/*
 * Drives one soldier through his wounded, stunned, surrendering, dead and swimming states and
 * checks what the game sees of each. A test sets flags or input on the soldier, advances him with
 * fixed time steps, then reads the state tree, his position, the recorded speech and the recorded
 * stabs. State changes happen inside update, so a flag set without a following run() leaves the
 * old state active. Timers are checked just at and just past their limit, which makes the size and
 * number of steps part of what is tested.
 */
#include "soldiers/FighterStatesWounded.h"

#include "config/CharacterSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesActions.h"
#include "soldiers/FighterStatesMelee.h"
#include "soldiers/FighterStatesRoot.h"
#include "soldiers/FighterStatesSwimming.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using TestSupport::SeenVisual;
using TestSupport::SoldierKit;
using TestSupport::expectNear;

namespace {

const int32_t KNIFE_SWING_ANIMATION = 16;
const int32_t SWIMMING_FORWARD_ANIMATION = 26;
const int32_t LEAVING_WOUNDED_ANIMATION = 90;

// A seen soldier standing on flat ground above the water, with every
// animation the states ask for (one second, not looping).
class FighterWoundedSwimming : public ::testing::Test {
protected:
    // The height of 5.0 keeps him clear of the water, whose surface is at 2.0. The texts pair each
    // spoken line with a short word, and that short word is what arrives in the recorded speech
    // and what speechCount() looks for.
    FighterWoundedSwimming() : animations(TestSupport::makeFullAnimationTable()) {
        soldier = kit.makeSoldier();
        // The table is handed over by address and belongs to the fixture, so a test can still
        // change an animation after this point, as the stroke test does.
        soldier->setAnimationTable(&animations);
        centre = soldier->getWorldBlock()->getCenter();
        centre.y = 5.0f;
        stand(centre);
        soldier->setVisual(new SeenVisual());
        soldier->makeVisible();
        root = static_cast<FighterStates::Root*>(soldier->getStateTree());
        kit.spec->texts.add("Medic!", "medic", 0);
        kit.spec->texts.add("I feel good!", "good", 0);
        kit.spec->texts.add("We surrender!", "surrender", 0);
    }

    // Position and ground contact are set together so that his feet are exactly on the contact
    // point. The water state is not touched: a test that takes him out of the water must clear it
    // separately.
    void stand(const Ogre::Vector3& place) {
        soldier->setPosition(place);
        soldier->setGroundContact(true, place, Ogre::Vector3::UNIT_Y, nullptr);
    }

    // In deep water, floating (no ground under his feet).
    void putInWater(const Ogre::Vector3& place) {
        // Contact is reported as false although a point is given, so the point does not count as
        // ground. Water state 1 is what sends him to the swimming states in the next update.
        soldier->setPosition(place);
        soldier->setGroundContact(false, place, Ogre::Vector3::UNIT_Y, nullptr);
        soldier->setWaterState(1);
    }

    // Two updates of 0.25 s are not the same as one of 0.5 s: a state change can take an update of
    // its own, so tests choose the count on purpose.
    void run(float dt, int32_t updates = 1) {
        for (int32_t i = 0; i < updates; ++i)
            soldier->update(dt);
    }

    // Returns "none" while the root has no active sub-state. That is a real moment between two
    // states, for example after a stab or right after standing up, and several tests expect it.
    std::string rootChild() const {
        return root->activeSubState() ? root->activeSubState()->name() : std::string("none");
    }

    // Walks down to the deepest active state and returns that state's name, which already holds
    // the whole path, such as "root/7/2".
    std::string activePath() const {
        const State* state = root;
        while (state->activeSubState())
            state = state->activeSubState();
        return state->name();
    }

    Weapon* arm() {
        // The name ends in the number of weapon specs so far, so a second call in the same test
        // gets a different one.
        WeaponSpec* spec = kit.addWeapon("rifle" + std::to_string(kit.game.getContent().getWeaponSpecs().size()));
        Weapon* weapon = kit.makeWeapon(spec);
        soldier->setPrimaryWeapon(weapon, true);
        soldier->setCurrentWeapon(weapon);
        return weapon;
    }

    // Wounded and lying in the wounded state.
    void wound() {
        // The single update both enters the state and counts 0.1 s of its time, which tests with
        // wounded timers must subtract.
        soldier->setWounded(true, Ogre::Vector3::UNIT_X);
        run(0.1f);
        ASSERT_EQ(rootChild(), "root/7");
    }

    // Counts exact matches since the start of the test. The list is not emptied in between, so
    // expected values are running totals.
    size_t speechCount(const std::string& text) const {
        return size_t(std::count(kit.hud.speech.begin(), kit.hud.speech.end(), text));
    }

    SoldierKit kit;
    std::map<int32_t, Animation> animations;
    // Plain pointers that the fixture does not delete; the soldier comes from the kit and the root
    // from the soldier's state tree.
    Fighter* soldier = nullptr;
    FighterStates::Root* root = nullptr;
    Ogre::Vector3 centre;
};

// Wounded.

TEST_F(FighterWoundedSwimming, HoldingStabEndsHisLifeOnlyAfterTheWholeHoldTime) {
    // The limit is set before wound(), so it is in place when the state is entered.
    kit.spec->SUICIDE_HOLD_TIME = 3.0f;
    wound();
    soldier->setStab(true);
    // Holding for 2.5 s and letting go for one update must start the count again. Were the 2.5 s
    // kept, the second update of the next hold would already reach 3.5 s and end his life too
    // early.
    run(0.5f, 5);
    soldier->setStab(false);
    run(0.5f);
    soldier->setStab(true);
    // 3.0 s exactly is not yet past the hold time.
    run(0.5f, 6);
    EXPECT_TRUE(kit.interaction->stabs.empty());
    EXPECT_EQ(rootChild(), "root/7");

    // The seventh update of the second hold brings it to 3.5 s, past the limit of 3.0 s.
    run(0.5f);
    ASSERT_EQ(kit.interaction->stabs.size(), 1u);
    const auto& stab = kit.interaction->stabs[0];
    EXPECT_EQ(stab.victim, soldier);
    expectNear(stab.position, soldier->getPosition());
    expectNear(stab.direction, Ogre::Vector3::ZERO);
    // Ending his own life this way names no attacker, unlike the automatic death in the next test,
    // where the soldier himself is given.
    EXPECT_EQ(stab.attacker, nullptr);
    EXPECT_EQ(stab.weaponIndex, -1);
    EXPECT_TRUE(stab.inCombat);
    EXPECT_FALSE(stab.replaying);
    // The same update that sends the stab also leaves the wounded state and lets go of the stab
    // key.
    EXPECT_EQ(rootChild(), "none");
    EXPECT_FALSE(soldier->isStabPressed());
}

TEST_F(FighterWoundedSwimming, LeftAloneHeDiesByHimselfUnlessMirrored) {
    // Both passes use the same soldier. The mirrored pass ends with him still wounded, so it comes
    // second; the first leaves him unwounded and ready for another wound().
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        kit.interaction->stabs.clear();
        GameTestAccess::slaveMode(kit.game) = mirrored;
        kit.spec->WOUNDED_AUTO_DEATH_TIME = 1.0f;
        // Entered and updated once: 0.9 s left.
        wound();
        // Three updates use 0.75 s of the remaining 0.9 s, leaving 0.15 s. The fourth goes past
        // the limit by 0.1 s.
        run(0.25f, 3);
        EXPECT_TRUE(kit.interaction->stabs.empty());
        run(0.25f);
        // A mirrored game does not decide the death itself: the time runs out, yet no stab is sent
        // and he stays wounded in the same state.
        if (mirrored) {
            EXPECT_TRUE(kit.interaction->stabs.empty());
            EXPECT_TRUE(soldier->isWounded());
            EXPECT_EQ(rootChild(), "root/7");
        } else {
            ASSERT_EQ(kit.interaction->stabs.size(), 1u);
            EXPECT_EQ(kit.interaction->stabs[0].attacker, soldier);
            EXPECT_EQ(kit.interaction->stabs[0].weaponIndex, -1);
            EXPECT_FALSE(soldier->isWounded());
            EXPECT_EQ(rootChild(), "none");
        }
    }
    GameTestAccess::slaveMode(kit.game) = false;
}

TEST_F(FighterWoundedSwimming, FireHeldCallsForAMedicAtOnceThenOncePerCallTime) {
    kit.spec->WOUNDED_MEDIC_CALL_TIME = 5.0f;
    // Fire is pressed before the wound to show that the press does not carry over into the wounded
    // state and cause a call.
    soldier->fire(true, centre + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    wound();
    // Going down lets go of the trigger.
    EXPECT_FALSE(soldier->isFirePressed());
    EXPECT_EQ(speechCount("medic"), 0u);

    soldier->fire(true, centre + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    // The first call does not wait for the call time; it comes in the first update with the
    // trigger held.
    run(0.5f);
    EXPECT_EQ(speechCount("medic"), 1u);
    EXPECT_TRUE(soldier->isStateFlagSet(FighterStates::Wounded::MEDIC_CALLED_FLAG));
    // Ten updates make exactly 5.0 s since the call, which is not yet past the call time. The
    // eleventh makes 5.5 s and brings the second call.
    run(0.5f, 10);
    EXPECT_EQ(speechCount("medic"), 1u);
    run(0.5f);
    EXPECT_EQ(speechCount("medic"), 2u);

    soldier->setWounded(false, Ogre::Vector3::ZERO);
    // Getting up brings the "good" line and clears the flag that the medic call raised.
    run(0.5f);
    EXPECT_EQ(speechCount("good"), 1u);
    EXPECT_FALSE(soldier->isStateFlagSet(FighterStates::Wounded::MEDIC_CALLED_FLAG));
}

TEST_F(FighterWoundedSwimming, HealedDuringAStrikeRequestHeFinishesItThenGetsUp) {
    // A request that gets no signal lasts this long, which bounds how long the heal below has to
    // wait.
    kit.spec->REQUEST_STRIKE_NO_SIGNAL_TIME = 1.0f;
    kit.spec->leavingWoundedAnimationId = LEAVING_WOUNDED_ANIMATION;
    Weapon* weapon = arm();
    wound();
    // The weapon is out of the world while he lies wounded and is back only once he has stood up,
    // as the last check shows.
    EXPECT_FALSE(weapon->isInWorld());
    soldier->requestCall(true, -1, centre);
    run(0.25f);
    EXPECT_EQ(activePath(), "root/7/2");

    soldier->setWounded(false, Ogre::Vector3::ZERO);
    // Together with the update before the heal this makes exactly 1.0 s, so the request is still
    // running. The two updates after that take it past the limit and on to the leaving state.
    run(0.25f, 3);
    EXPECT_EQ(activePath(), "root/7/2");
    run(0.25f, 2);
    EXPECT_EQ(activePath(), "root/7/3");
    EXPECT_EQ(soldier->getAnimationPlayer(0).animation(), LEAVING_WOUNDED_ANIMATION);
    EXPECT_EQ(speechCount("good"), 0u);

    // Once the one-second animation has played he stands up.
    for (int32_t i = 0; i < 6 && speechCount("good") == 0; ++i)
        run(0.25f);
    // The loop allows up to 1.5 s for the animation and stops at the first "good", so the state
    // below is read in the very update in which he stood up.
    EXPECT_EQ(speechCount("good"), 1u);
    EXPECT_EQ(rootChild(), "none");
    EXPECT_TRUE(weapon->isInWorld());
}

TEST_F(FighterWoundedSwimming, DraggingHimselfHeMovesOnlyAgainstHisFacing) {
    struct Case {
        Ogre::Vector3 input;
        bool moves;
    };
    for (const Case& c : {Case{Ogre::Vector3(-1.0f, 0.0f, 0.0f), true}, Case{Ogre::Vector3(1.0f, 0.0f, 0.0f), false}}) {
        SCOPED_TRACE(c.input.x);
        // Place, input and facing are set again in each pass, since the one before may have moved
        // him. He faces +x, so the input of -1 pulls him backwards and the input of +1 would push
        // him forwards.
        stand(centre);
        soldier->setMoveDirection(Ogre::Vector3::ZERO);
        soldier->faceDirection(Ogre::Vector3::UNIT_X);
        wound();
        soldier->setMoveDirection(c.input);
        run(0.5f);
        EXPECT_EQ(activePath(), "root/7/1");
        const float moved = soldier->getPosition().x - centre.x;
        if (c.moves)
            EXPECT_LT(moved, -1e-3f);
        else
            EXPECT_NEAR(moved, 0.0f, 1e-6f);
        // Healing him and updating once lets the next pass start from a new wound.
        soldier->setWounded(false, Ogre::Vector3::ZERO);
        soldier->setMoveDirection(Ogre::Vector3::ZERO);
        run(0.5f);
    }
}

// Stunned, surrendering, dead.

TEST_F(FighterWoundedSwimming, StunnedHeIsPushedFacingTheHitAndAWoundEndsItAtOnce) {
    // The push is given a length of 2, yet in one update of 0.1 s he moves by exactly the steer
    // amount: neither the length nor the time step scales it. He turns to -x, against the push.
    soldier->setStunned(true, Ogre::Vector3(2.0f, 0.0f, 0.0f));
    run(0.1f);
    EXPECT_EQ(rootChild(), "root/6");
    expectNear(soldier->getForward(), Ogre::Vector3(-1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(soldier->getPosition().x - centre.x, kit.spec->BEING_STUNNED_STEER_AMOUNT, 1e-5f);

    soldier->setWounded(true, Ogre::Vector3::UNIT_X);
    // The change takes two updates. The first drops the stunned state and leaves the root empty,
    // the second enters the wounded state.
    run(0.1f);
    EXPECT_EQ(rootChild(), "none");
    EXPECT_FALSE(soldier->isStunned());
    run(0.1f);
    EXPECT_EQ(rootChild(), "root/7");
}

TEST_F(FighterWoundedSwimming, ALostFactionSurrendersOnTheGround) {
    Weapon* weapon = arm();
    // Only the position is raised by 0.3; the ground contact stays at the centre's height.
    // Surrendering must bring him down to that contact, which the last check measures.
    soldier->setPosition(centre + Ogre::Vector3(0.0f, 0.3f, 0.0f));
    kit.game.getRegistry().getFaction(0)->setActive(false);
    run(0.1f);
    EXPECT_EQ(rootChild(), "root/8");
    EXPECT_EQ(speechCount("surrender"), 1u);
    EXPECT_TRUE(soldier->isStateFlagSet(11));
    EXPECT_FALSE(weapon->isInWorld());
    EXPECT_NEAR(soldier->getPosition().y, centre.y, 1e-5f);
}

TEST_F(FighterWoundedSwimming, TheDeadLeaveTheSeatAndTheirItemsAsTheDeathSays) {
    // The flag given to die() and the keep setting decide between three ends for the weapon: in
    // the registry's free list, still in his slot, or in neither.
    struct Case {
        const char* name;
        bool dieFlag;
        bool keepsItems;
        bool dropped;
        bool kept;
    };
    for (const Case& c : {Case{"dropped", false, false, true, false}, Case{"kept", false, true, false, true},
                          Case{"lost", true, false, false, false}}) {
        SCOPED_TRACE(c.name);
        // Each case builds its own game, so one death and its dropped weapon cannot affect the
        // next.
        SoldierKit other;
        Fighter* body = other.makeSoldier();
        body->setAnimationTable(&animations);
        const Ogre::Vector3 place = body->getWorldBlock()->getCenter() + Ogre::Vector3(0.0f, 5.0f, 0.0f);
        body->setPosition(place);
        body->setGroundContact(true, place, Ogre::Vector3::UNIT_Y, nullptr);
        WeaponSpec* spec = other.addWeapon("rifle");
        Weapon* weapon = other.makeWeapon(spec);
        body->setPrimaryWeapon(weapon, true);
        body->setCurrentWeapon(weapon);
        body->setKeepsItemsOnDeath(c.keepsItems);
        TestSupport::VehicleKit vehicles;
        Vehicle& vehicle = vehicles.spawn(nullptr, vehicles.defineWithSeats({VehicleSlot(), VehicleSlot()}),
                                          Ogre::Vector3::ZERO);
        // He sits in the second of the two seats; after his death both sides of that link, the
        // slot and his own reference, must be empty.
        body->setVehicle(&vehicle, 1);

        body->die(c.dieFlag);
        body->update(0.1f);
        EXPECT_EQ(body->getStateTree()->activeSubState()->name(), "root/5");
        EXPECT_EQ(vehicle.getSlotCharacter(1), nullptr);
        EXPECT_FALSE(body->isInVehicle());
        const std::vector<Weapon*>& free = other.game.getRegistry().getFreeWeapons();
        EXPECT_EQ(std::find(free.begin(), free.end(), weapon) != free.end(), c.dropped);
        EXPECT_EQ(body->getPrimaryWeapon() == weapon, c.kept);
        // Unseen, the body is laid down: here into the water over the
        // empty world's ground.
        EXPECT_LT(body->getPosition().y, place.y);
    }
}

// Swimming.

TEST_F(FighterWoundedSwimming, EnteringTheWaterStowsTheWeaponAndLeavingBringsItBack) {
    Weapon* weapon = arm();
    // Both postures are set before he goes in, so the checks below show that entering the water
    // clears them.
    soldier->setCrouching(true);
    soldier->setProneFlag(true);
    putInWater(centre + Ogre::Vector3(0.0f, -5.0f, 0.0f));
    run(0.1f);
    EXPECT_EQ(activePath(), "root/1/1");
    // Swimming runs a separate set of action states beside the movement; with nothing pressed it
    // rests in noAction.
    EXPECT_EQ(root->swimming->actions->activeSubState(), root->swimming->actions->noAction);
    EXPECT_FALSE(weapon->isInWorld());
    EXPECT_FALSE(soldier->isCrouching());
    EXPECT_FALSE(soldier->isProne());

    stand(centre);
    // Ground under his feet comes from stand(), but the water state has to be cleared as well
    // before he counts as out of the water.
    soldier->setWaterState(0);
    run(0.1f);
    EXPECT_EQ(rootChild(), "root/0");
    EXPECT_TRUE(weapon->isInWorld());
}

TEST_F(FighterWoundedSwimming, GroundAboveTheSwimmingHeightHoldsHimThere) {
    // Water at 2.0: the swimming height is 2.0 - 1.45.
    struct Case {
        bool onGround;
        float groundY;
        float target;
    };
    // Without ground, or with ground at -3.0, he aims for 0.55. Ground at 0.8 lies above that and
    // becomes the target itself.
    for (const Case& c : {Case{false, -3.0f, 0.55f}, Case{true, -3.0f, 0.55f}, Case{true, 0.8f, 0.8f}}) {
        SCOPED_TRACE(c.groundY);
        const Ogre::Vector3 place(centre.x, 0.5f, centre.z);
        soldier->setPosition(place);
        soldier->setGroundContact(c.onGround, Ogre::Vector3(place.x, c.groundY, place.z), Ogre::Vector3::UNIT_Y,
                                  nullptr);
        soldier->setWaterState(1);
        run(0.1f);
        EXPECT_EQ(activePath(), "root/1/1");
        // One update covers only a fixed share of the way to the target: from 0.5 that is the
        // factor times 0.05 in the first two cases and times 0.3 in the third.
        EXPECT_NEAR(soldier->getPosition().y - place.y, kit.spec->SWIMMING_Y_HANDLING_FACTOR * (c.target - place.y),
                    1e-6f);
    }
}

TEST_F(FighterWoundedSwimming, AStrokeReplacesTheGlideInItsUpdate) {
    animations[SWIMMING_FORWARD_ANIMATION].setLoop(true);
    TestSupport::addAnimationEvent(animations, SWIMMING_FORWARD_ANIMATION, 0.3f, FighterStates::EVENT_PUSH);
    // An eighth of a second is exact in binary, so the animation times 0.125, 0.25 and 0.375 carry
    // no rounding error.
    const float dt = 0.125f;
    putInWater(centre + Ogre::Vector3(0.0f, -5.0f, 0.0f));
    soldier->setMoveDirection(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    std::vector<float> steps;
    for (int32_t i = 0; i < 6; ++i) {
        const float before = soldier->getPosition().x;
        soldier->setWaterState(1);
        run(dt);
        steps.push_back(soldier->getPosition().x - before);
    }
    EXPECT_EQ(activePath(), "root/1/0");
    expectNear(soldier->getForward(), Ogre::Vector3::UNIT_X);
    // The layer crosses 0.3 s in its third advance, which the fourth update
    // hands over.
    const float glide = steps[0];
    // A glide of zero would make the expected steps and their tolerance zero too, and the
    // comparison below would say nothing.
    ASSERT_GT(glide, 0.0f);
    for (size_t i = 0; i < steps.size(); ++i) {
        // The stroke's amount stands in place of the normal one. Were it added to the glide, the
        // fourth step would come out larger by one glide.
        const float expected =
            i == 3 ? glide * kit.spec->SWIMMING_STEER_AMOUNT_STROKE / kit.spec->SWIMMING_STEER_AMOUNT : glide;
        // Positions far from the origin leave about four digits of a step.
        EXPECT_NEAR(steps[i], expected, expected * 1e-3f) << i;
    }
}

TEST_F(FighterWoundedSwimming, AKnifeSwingInTheWaterRunsToItsEnd) {
    putInWater(centre + Ogre::Vector3(0.0f, -5.0f, 0.0f));
    FighterStates::SwimmingActionsRoot* actions = root->swimming->actions;
    soldier->setStab(true);
    run(0.25f);
    EXPECT_EQ(actions->activeSubState(), actions->swingingKnife);
    EXPECT_EQ(soldier->getAnimationPlayer(1).animation(), KNIFE_SWING_ANIMATION);
    // The key is let go at once, so what keeps the swing going from here is the swing itself.
    soldier->setStab(false);
    // With the first update these three make exactly 1.0 s, the full length of the animation, and
    // the swing is still active. The two updates after the loop take it past the end.
    for (int32_t i = 0; i < 3; ++i) {
        soldier->setWaterState(1);
        run(0.25f);
        EXPECT_EQ(actions->activeSubState(), actions->swingingKnife) << i;
    }
    soldier->setWaterState(1);
    run(0.25f, 2);
    EXPECT_EQ(actions->activeSubState(), actions->noAction);
}

}  // namespace
