#include "soldiers/Character.h"

#include "config/SquadConfig.h"
#include "config/StaticObjectSpec.h"
#include "core/TextException.h"
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/CharacterController.h"
#include "soldiers/CharacterOrder.h"
#include "soldiers/Fighter.h"
#include "progression/Journal.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/BlockGrid.h"
#include "world/StaticObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <new>
#include <vector>
#include <stdexcept>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

TEST(CharacterTest, FreshSoldier) {
    SoldierKit kit;
    Fighter* soldier = kit.makeUnboundSoldier();
    EXPECT_EQ(soldier->getAimDirection(), Ogre::Vector3::UNIT_X);
    EXPECT_EQ(soldier->getTargetAimDirection(), Ogre::Vector3::UNIT_X);
    EXPECT_EQ(soldier->getForward(), Ogre::Vector3::UNIT_X);
    EXPECT_TRUE(soldier->isRunPressed());
    int32_t down = 0;
    for (int32_t i = 0; i < Character::BUTTON_COUNT; ++i)
        down += soldier->getButton(i).isDown() ? 1 : 0;
    // Together with isRunPressed above, this shows that run is the one button that starts held
    // down.
    EXPECT_EQ(down, 1);
    EXPECT_EQ(soldier->getCallIndex(), -1);
    EXPECT_TRUE(soldier->isSquadCommandFresh(0));
    EXPECT_TRUE(soldier->isSquadCommandFresh(1));
    // There are two squad commands, 0 and 1; any other index must throw instead of reading past
    // them.
    EXPECT_THROW(soldier->isSquadCommandFresh(2), std::out_of_range);
    EXPECT_NE(soldier->getStateTree(), nullptr);
    ASSERT_NE(soldier->getController(), nullptr);
    EXPECT_EQ(soldier->getController()->getTarget(), soldier);
    EXPECT_TRUE(soldier->isAnimated());
    EXPECT_EQ(soldier->getVehicleContactFactor(), 1.0f);
}

TEST(CharacterTest, BindingAndReleasingPersons) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    EXPECT_EQ(soldier->getCharacterSpec(), kit.spec);
    ZKT::Handle<Character> held = soldier->acquireHandle();
    EXPECT_EQ(held.get(), soldier);

    LogCapture capture;
    // A soldier refuses a second person while one is bound. The caller has to release the old one
    // with setPerson(nullptr) first.
    EXPECT_THROW(soldier->setPerson(kit.makePerson()), TextException);
    EXPECT_TRUE(capture.contains("CHECK: setting new person to character, while old still exists"));

    soldier->setPerson(nullptr);
    // Releasing the person also empties the handles given out for the soldier, so their holders
    // cannot go on using him. The count of 1 below is the held handle itself.
    EXPECT_TRUE(held.isEmpty());
    EXPECT_EQ(soldier->getPerson(), nullptr);
    EXPECT_EQ(held.getCount(), 1);

    Person* dead = kit.makePerson();
    dead->setDead(true);
    soldier->setPerson(dead);
    // A person who is already dead puts the soldier straight into the ragdoll state, without a
    // call to die.
    EXPECT_FALSE(soldier->isAnimated());
}

TEST(CharacterTest, ResetAfterDeathLosesTheItems) {
    SoldierKit kit;
    Person* person = kit.makePerson();
    person->setPrimaryWeapon(0);
    person->setGrenadeAmount(3);
    person->getBackpack().add(ItemKey(0, 0));
    Fighter* soldier = kit.makeSoldier(person);
    Weapon* weapon = kit.makeWeapon();
    // The handle shows whether the weapon went away without touching the weapon pointer, which may
    // no longer be used after the reset.
    ZKT::Handle<Weapon> weaponHandle = weapon->acquireHandle();
    soldier->setPrimaryWeapon(weapon);
    soldier->setCurrentWeapon(weapon);

    soldier->die(true);
    EXPECT_TRUE(person->isDead());
    EXPECT_TRUE(soldier->getDieFlag());
    // The losses reach the person too, not just the soldier's body: the weapon index falls back to
    // -1, and grenades and backpack are emptied. The die flag is cleared, so the next reset does
    // not count as one after a death.
    soldier->reset();
    EXPECT_TRUE(weaponHandle.isEmpty());
    EXPECT_EQ(soldier->getCurrentWeapon(), nullptr);
    EXPECT_EQ(person->getPrimaryWeaponIndex(), -1);
    EXPECT_EQ(person->getGrenadeAmount(), 0);
    EXPECT_TRUE(person->getBackpack().getItems().empty());
    EXPECT_FALSE(soldier->getDieFlag());
}

TEST(CharacterTest, RagdollMovesByItsMiddle) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    soldier->setPosition(Ogre::Vector3(10.0f, 0.0f, 10.0f));
    soldier->moveBody(Ogre::Vector3::UNIT_X);
    EXPECT_EQ(soldier->getPosition(), Ogre::Vector3(11.0f, 0.0f, 10.0f));

    // From here the skeleton is driven by physics. moveBody then shifts the bones and leaves the
    // soldier's own position alone.
    soldier->die(false);
    EXPECT_FALSE(soldier->isAnimated());
    const Skeleton::Bone& middle = *soldier->getSkeleton()->bones()[6];
    // The index 6 is tied to the model's bone order, so the name is asserted before the bone is
    // used.
    ASSERT_EQ(middle.name, "midspine");
    const Ogre::Vector3 before = middle.particle->position();
    soldier->moveBody(Ogre::Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(soldier->getPosition(), Ogre::Vector3(11.0f, 0.0f, 10.0f));
    EXPECT_EQ(middle.particle->position(), before + Ogre::Vector3(0.0f, 0.0f, 2.0f));
}

TEST(CharacterTest, PressAndReleaseInOneTickIsSeen) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    // A tick runs in this order: restoreButtons drops the changes latched in the last tick, input
    // is set, and stepButtons works out what counts as pressed.
    soldier->restoreButtons();
    soldier->setJump(true);
    soldier->setJump(false);
    soldier->stepButtons();
    // The button is already up again, but the press was latched and so counts for this tick. After
    // the next restore and step it is gone.
    EXPECT_TRUE(soldier->isJumpPressed());
    soldier->restoreButtons();
    soldier->stepButtons();
    EXPECT_FALSE(soldier->isJumpPressed());

    const Ogre::Vector3 first(1.0f, 2.0f, 3.0f);
    soldier->fire(true, first);
    // Letting go does not overwrite the target, so a shot from a press and release within one tick
    // still goes where the press pointed.
    soldier->fire(false, Ogre::Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(soldier->getFireTarget(), first);
    soldier->requestCall(true, 3, first);
    EXPECT_EQ(soldier->getCallIndex(), 3);
    soldier->releaseCallButton();
    EXPECT_FALSE(soldier->isCallPressed());
}

TEST(CharacterTest, SquadSizeSteps) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    Person* person = soldier->getPerson();
    person->setAuthority(0.45f);
    // The limit of 4 follows from the authority, and the expected values below are only right for
    // that limit.
    ASSERT_EQ(person->getMaxSquadSize(), 4);
    struct Case {
        int32_t setting;
        int32_t delta;
        int32_t expected;
    };
    // The setting -1 lies one step above the maximum. From 4 a step up leads to -1, and from -1 a
    // step down leads back to 4. A larger step from below stops at the maximum, so 2 + 5 gives 4
    // and not -1, and nothing goes below 0.
    const Case steps[] = {{4, 1, -1}, {-1, 1, -1}, {-1, -1, 4}, {0, -1, 0}, {2, 5, 4}, {2, -1, 1}, {1, 1, 2}};
    for (const Case& c : steps) {
        person->setSquadSizeSetting(c.setting);
        soldier->changeSquadSize(c.delta);
        EXPECT_EQ(person->getSquadSizeSetting(), c.expected) << c.setting << " by " << c.delta;
    }
    // Here the second number is the size asked for and the first is unused. A size below zero
    // becomes -1, one above the limit becomes 4.
    const Case sets[] = {{0, -7, -1}, {0, 9, 4}, {0, 3, 3}};
    for (const Case& c : sets) {
        soldier->setSquadSize(c.delta);
        EXPECT_EQ(person->getSquadSizeSetting(), c.expected) << c.delta;
    }

    kit.setSquadConfigCount(3);
    // The index goes round, but not by remainder: stepping below 0 leads to the last of the three,
    // and any step past the end leads to 0, so 0 + 5 gives 0 and not 2.
    const Case configs[] = {{0, -1, 2}, {2, 1, 0}, {0, 5, 0}, {1, 1, 2}};
    for (const Case& c : configs) {
        person->setSquadConfigIndex(c.setting);
        soldier->cycleSquadConfig(c.delta);
        EXPECT_EQ(person->getSquadConfigIndex(), c.expected) << c.setting << " by " << c.delta;
    }
}

TEST(CharacterTest, SpeechAndCombatEvents) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    soldier->setPosition(Ogre::Vector3(100.0f, 0.0f, 120.0f));
    // A phrase that is not known leaves no trace, not even a combat event.
    soldier->sayPhrase("unknown", true, -1);
    EXPECT_TRUE(kit.game.getBlockGrid().getCombatEvents().empty());

    soldier->sayText("over here", true);
    // The event is found from a point about 58 units away from the speaker, so the search covers a
    // wide area and not just his own spot.
    EXPECT_TRUE(kit.game.getBlockGrid().findCombatEventNear(Ogre::Vector3(150.0f, 0.0f, 150.0f)));
    ASSERT_EQ(kit.game.getBlockGrid().getCombatEvents().size(), 1u);
    EXPECT_EQ(kit.game.getBlockGrid().getCombatEvents()[0].value, -1);
    // An invisible soldier says nothing to the display.
    EXPECT_TRUE(kit.hud.speech.empty());

    // A null argument must be accepted and must not produce any speech.
    soldier->requestFollow(nullptr);
    EXPECT_TRUE(kit.hud.speech.empty());
}

TEST(CharacterTest, RequestsDetonationAndSpotting) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    PickupId stored = makeStoredItemPickupId(&kit.game, ItemKey(0, 1), 2, "", Ogre::Vector3::ZERO);
    soldier->requestEquip(stored, 1, 4);
    EXPECT_TRUE(soldier->getEquipRequest().hasParts());
    // Equip and transfer requests exclude each other: making one clears the other, so at most one
    // is pending.
    soldier->requestTransfer(stored, 3);
    EXPECT_FALSE(soldier->getEquipRequest().hasParts());
    EXPECT_EQ(soldier->getTransferContainer(), 3);
    soldier->requestEquip(stored, 1, 4);
    EXPECT_FALSE(soldier->getTransferRequest().hasParts());
    kit.spec->CAN_USE_INVENTORY = false;
    // The old request is cleared by hand first, since its parts would otherwise hide that the new
    // one was refused.
    soldier->clearEquipRequest();
    soldier->requestEquip(stored, 1, 4);
    EXPECT_FALSE(soldier->getEquipRequest().hasParts());

    Grenade own;
    own.setThrower(soldier->getPerson());
    Grenade foreign;
    // Only a grenade thrown by the soldier's own person is set off. Null and a grenade without
    // that thrower are passed over, which leaves a single detonate entry in the recorded calls.
    soldier->detonate(nullptr);
    soldier->detonate(&foreign);
    soldier->detonate(&own);
    Vehicle vehicle;
    soldier->spotVehicle(false, &vehicle);
    EXPECT_EQ(kit.interaction->calls, (std::vector<std::string>{"detonateGrenade", "spotVehicle 0"}));
}

TEST(CharacterTest, QueriesWithARule) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    soldier->setProneFlag(true);
    soldier->setCrouching(true);
    // Prone wins when both stance flags are set.
    EXPECT_EQ(soldier->getStance(), 3);
    // State flags are checked against their range, and 21 lies outside it.
    EXPECT_THROW(soldier->setStateFlag(21, true), std::out_of_range);

    soldier->setProneFlag(false);
    kit.spec->DETECTABILITY_CROUCHING = 1.7f;
    // The soldier still crouches from above, so the value 1.7 applies and is cut to the upper
    // limit of 1.
    EXPECT_FLOAT_EQ(soldier->getDetectability(), 1.0f);

    soldier->noteFired(Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(soldier->hasFiredRecently());
    EXPECT_EQ(soldier->getLastFireTarget(), Ogre::Vector3::UNIT_Y);

    TestSupport::VehicleKit vehicles;
    Vehicle& vehicle = vehicles.spawn(nullptr, vehicles.defineWithSeats({VehicleSlot(), VehicleSlot()}),
                                      Ogre::Vector3::ZERO);
    // Seat and soldier are linked from both sides: this call also enters him in the vehicle's
    // slot, and the call with null takes him out again.
    soldier->setVehicle(&vehicle, 1);
    EXPECT_EQ(vehicle.getSlotCharacter(1), soldier);
    soldier->setVehicle(nullptr, -1);
    EXPECT_EQ(vehicle.getSlotCharacter(1), nullptr);
    // Starts at 0, a real seat, so the -1 must have been written by the call.
    int32_t seat = 0;
    EXPECT_EQ(soldier->getVehicle(&seat), nullptr);
    EXPECT_EQ(seat, -1);

    soldier->setSmoothingOffset(Ogre::Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(soldier->getSmoothingOffset(), Ogre::Vector3(1.0f, 1.0f, 1.0f));
    // An offset of (1, 1, 1) is about 1.73 long and is kept. One of (2, 2, 1) has length 3 and is
    // dropped to zero, not shortened.
    soldier->setSmoothingOffset(Ogre::Vector3(2.0f, 2.0f, 1.0f));
    EXPECT_EQ(soldier->getSmoothingOffset(), Ogre::Vector3::ZERO);

    std::map<int32_t, Animation> animations;
    animations[0] = Animation();
    animations[1] = Animation();
    animations[2] = Animation();
    soldier->setAnimationTable(&animations);
    EXPECT_EQ(soldier->getLayerAnimation(0), nullptr);
    soldier->getAnimationPlayer(1).setAnimation(2);
    // The table is used in place, so the result is the address of the map's own entry.
    EXPECT_EQ(soldier->getLayerAnimation(1), &animations[2]);
    // The player takes any index without checking it. The look-up in the table is what stops on a
    // missing one.
    soldier->getAnimationPlayer(1).setAnimation(7);
    LogCapture capture;
    EXPECT_THROW(soldier->getLayerAnimation(1), TextException);
    EXPECT_TRUE(capture.contains("CHECK: character animation index not found, size=3 index=7"));
}

TEST(CharacterTest, SquadConfigurationIsAnnouncedToThePlayerOnly) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    SquadConfig first;
    first.name = "riflemen";
    SquadConfig second;
    second.name = "support";
    GameTestAccess::squadConfigs(kit.game) = {&first, &second};
    soldier->cycleSquadConfig(1);
    EXPECT_TRUE(kit.hud.messages.empty());
    kit.setPlayer(soldier);
    // The index moved to 1 during the silent call, so this step goes round to the first entry and
    // the next one reaches the second.
    soldier->cycleSquadConfig(1);
    soldier->cycleSquadConfig(1);
    EXPECT_EQ(kit.hud.messages, (std::vector<std::string>{"riflemen enabled -1.000000 0", "support enabled -1.000000 0"}));
}

TEST(CharacterTest, StanceAccuracyAndDetectabilityFollowTheItems) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    // With empty hands there is no table to consult and the accuracy is 1.
    EXPECT_FLOAT_EQ(soldier->getStanceAccuracy(), 1.0f);
    WeaponSpec* rifle = kit.addWeapon("rifle");
    // Removes the entry for crouching, so that the last case below has to use the fallback of
    // 0.75.
    rifle->stanceAccuracies.erase(3);
    Weapon inHand;
    inHand.setSpec(rifle);
    soldier->setCurrentWeapon(&inHand);
    struct Case {
        int32_t flag;
        bool crouching;
        float accuracy;
    };
    // Running, walking, still and prone moving; crouching is missing from
    // this weapon's table.
    const Case stances[] = {{6, false, 0.3f}, {4, false, 0.675f}, {3, false, 0.85f}, {1, false, 0.3f}, {-1, true, 0.75f}};
    for (const Case& c : stances) {
        // Clears the state flag of the previous case, after which the weapon is put back in hand.
        // A flag of -1 in the table means that none is set.
        soldier->reset();
        soldier->setCurrentWeapon(&inHand);
        if (c.flag >= 0)
            soldier->setStateFlag(c.flag, true);
        soldier->setCrouching(c.crouching);
        EXPECT_FLOAT_EQ(soldier->getStanceAccuracy(), c.accuracy) << c.flag;
    }

    soldier->reset();
    kit.spec->DETECTABILITY_STILL = 0.5f;
    // An angle of pi is day and an angle of 0 is night. Both are asserted, since the sums below
    // depend on it.
    kit.game.setDayAngle(float(M_PI));
    ASSERT_FALSE(kit.game.isNight());
    EXPECT_FLOAT_EQ(soldier->getDetectability(), 0.5f);
    CarryItemSpec* cloak = kit.addCarryItem("cloak");
    cloak->modifiers.detectability.set(-0.2f);
    cloak->modifiers.night_detectability.set(-0.25f);
    ItemSlot carried;
    carried.setIndex(cloak->index);
    carried.amount = 1;
    soldier->getPerson()->setItemSlot(4, carried);
    rifle->modifiers.detectability.set(0.1f);
    soldier->setCurrentWeapon(&inHand);
    // By day the night modifier is left out: 0.5 for standing still, -0.2 from the cloak and +0.1
    // from the rifle make 0.4.
    EXPECT_FLOAT_EQ(soldier->getDetectability(), 0.4f);
    kit.game.setDayAngle(0.0f);
    ASSERT_TRUE(kit.game.isNight());
    // At night the night modifier is added to the ordinary one and does not replace it: 0.4 - 0.25
    // = 0.15.
    EXPECT_FLOAT_EQ(soldier->getDetectability(), 0.15f);
    cloak->modifiers.night_detectability.set(-2.0f);
    // The sum would be 0.4 - 2 = -1.6, and the result stops at 0.
    EXPECT_FLOAT_EQ(soldier->getDetectability(), 0.0f);
    // An empty carry slot adds nothing.
    carried.amount = 0;
    soldier->getPerson()->setItemSlot(4, carried);
    // Taking the rifle out of his hands removes its 0.1 as well, which leaves the bare 0.5.
    soldier->setCurrentWeapon(nullptr);
    EXPECT_FLOAT_EQ(soldier->getDetectability(), 0.5f);
}

TEST(CharacterTest, ThePlayerMeetingAStabbableObjectTellsTheJournal) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    StaticObjectSpec stabbable;
    stabbable.destroy_on_stab = true;
    StaticObjectSpec plain;
    StaticObject crate;
    crate.setDestructible(true);
    crate.setSpecification(&stabbable);
    StaticObject wall;
    wall.setDestructible(true);
    wall.setSpecification(&plain);
    // Only a key with entries of its own completes.
    kit.game.getJournal()->addEntry("move_against_stabbable_static_object", JournalEntry("", "", ""));
    // Held by reference, so the later checks see the journal's current list.
    const std::vector<std::string>& keys = kit.game.getJournal()->getCompletedKeys();

    // The attempts up to the last one each miss one condition: here the soldier is not the player,
    // then the wall cannot be stabbed, then the crate is no longer intact, and finally the crate
    // is not new to him.
    soldier->setCoverObject(&crate);
    EXPECT_TRUE(keys.empty());
    kit.setPlayer(soldier);
    soldier->setCoverObject(&wall);
    crate.setIntact(false);
    soldier->setCoverObject(&crate);
    EXPECT_TRUE(keys.empty());
    crate.setIntact(true);
    // Only a new object counts: the crate is already the one he touches.
    soldier->touchStaticObject(&crate);
    EXPECT_TRUE(keys.empty());
    soldier->setCoverObject(nullptr);
    // With the cover object cleared the crate counts as new, and the touch both completes the key
    // and makes it the cover object again.
    soldier->touchStaticObject(&crate);
    EXPECT_EQ(keys, std::vector<std::string>{"move_against_stabbable_static_object"});
    EXPECT_EQ(soldier->getCoverObject(), &crate);
}

TEST(CharacterTest, OnlyALivingSoldierOnFootSplashesIntoDeepWater) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    soldier->setPosition(Ogre::Vector3(10.0f, 1.0f, 20.0f));
    soldier->setWaterState(2);
    // Water state 2 is silent; only state 1 makes the splash.
    EXPECT_TRUE(kit.sounds.played.empty());
    soldier->setWaterState(1);
    ASSERT_EQ(kit.sounds.playedIds(), std::vector<int>{62});
    EXPECT_EQ(kit.sounds.played[0].position, Ogre::Vector3(10.0f, 1.0f, 20.0f));
    EXPECT_FLOAT_EQ(kit.sounds.played[0].volume, 0.3f);
    EXPECT_FLOAT_EQ(kit.sounds.played[0].pitchVariety, -1.0f);
    // Entering the water also changes the damping of the body, not just the sound.
    EXPECT_FLOAT_EQ(soldier->getBody()->damping(), 1.063f);

    TestSupport::VehicleKit boats;
    Vehicle& boat = boats.spawn(nullptr, boats.defineWithSeats({VehicleSlot()}), Ogre::Vector3::ZERO);
    soldier->setVehicle(&boat, 0);
    // Neither a soldier in a seat nor, further down, a dead one may add a splash, so the count at
    // the end is still the one from above.
    soldier->setWaterState(1);
    soldier->setVehicle(nullptr, -1);
    soldier->die(false);
    soldier->setWaterState(1);
    EXPECT_EQ(kit.sounds.played.size(), 1u);
}

TEST(CharacterTest, VisibilityReachesTheWeaponsWhileShown) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    Weapon* primary = kit.makeWeapon();
    Weapon* secondary = kit.makeWeapon();
    // The weapons start hidden so that their later visibility can only come from makeVisible.
    primary->setVisible(false);
    secondary->setVisible(false);
    soldier->setPrimaryWeapon(primary);
    soldier->setSecondaryWeapon(secondary);
    soldier->setCurrentWeapon(primary);

    // Speech from a soldier who is not shown is dropped, not kept for later: the text appears once
    // in the final list, from the second call.
    soldier->showChatBubble("psst", 2.0f);
    EXPECT_TRUE(kit.hud.speech.empty());
    soldier->makeVisible();
    EXPECT_TRUE(soldier->isVisible());
    EXPECT_TRUE(primary->isVisible());
    EXPECT_TRUE(secondary->isVisible());
    EXPECT_TRUE(soldier->isPoseChanged());
    soldier->showChatBubble("psst", 2.0f);
    // An empty text never reaches the display.
    soldier->say("");
    soldier->say("go");
    EXPECT_EQ(kit.hud.speech, (std::vector<std::string>{"psst", "go"}));
    EXPECT_EQ(kit.hud.kinds, (std::vector<int>{1, 0}));

    soldier->setWaterState(1);
    // Taking a hiding place in a seat removes the weapon from the world and resets the water
    // state. Making him visible again brings the weapon back.
    soldier->hideForSeat();
    EXPECT_FALSE(primary->isInWorld());
    EXPECT_EQ(soldier->getWaterState(), 0);
    soldier->makeVisible();
    EXPECT_TRUE(primary->isInWorld());

    soldier->setShown(false);
    EXPECT_FALSE(secondary->isVisible());
    // Refreshing reapplies the shown state that was set; it does not turn visibility back on.
    soldier->refreshShownState();
    EXPECT_FALSE(secondary->isVisible());
}

TEST(CharacterTest, SeatsThatHideAndListsEmptiedByReset) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    std::vector<VehicleSlot> slots(2);
    // Only the second seat hides its occupant, so the answer must follow the seat and not the
    // vehicle.
    slots[1].hiding = true;
    TestSupport::VehicleKit tanks;
    Vehicle& tank = tanks.spawn(nullptr, tanks.defineWithSeats(slots), Ogre::Vector3::ZERO);
    EXPECT_FALSE(soldier->isHiddenInVehicle());
    soldier->setVehicle(&tank, 0);
    EXPECT_FALSE(soldier->isHiddenInVehicle());
    soldier->setVehicle(nullptr, -1);
    soldier->setVehicle(&tank, 1);
    EXPECT_TRUE(soldier->isHiddenInVehicle());
    soldier->setVehicle(nullptr, -1);

    Grenade grenade;
    grenade.addToWorld();
    soldier->setGrenadeInHand(&grenade);
    soldier->getPositionHistory().push_back(Ogre::Vector3::UNIT_X);
    soldier->getReceivedPositions().push_back(Ogre::Vector3::UNIT_Y);
    Fighter* medic = kit.makeSoldier();
    soldier->getVehicleRequests()[&tank] = medic->acquireHandle();
    // A request stored for a vehicle does not by itself count as a taxi request.
    EXPECT_FALSE(soldier->hasTaxiRequests());
    soldier->reset();
    EXPECT_EQ(soldier->getGrenadeInHand(), nullptr);
    EXPECT_TRUE(soldier->getPositionHistory().empty());
    EXPECT_TRUE(soldier->getReceivedPositions().empty());
    EXPECT_TRUE(soldier->getVehicleRequests().empty());
    // One count is the handle made in this line. The other shows that the grenade is still held
    // elsewhere after reset emptied the soldier's hand.
    EXPECT_EQ(grenade.acquireHandle().getCount(), 2);
}

// Tables keyed by soldier walk them in the order they were made, whatever
// their addresses: here each soldier is made below the one before.
TEST(CharacterTest, SoldierKeyedTablesWalkInTheOrderOfMaking) {
    constexpr size_t COUNT = 4;
    // One fixed block fixes the order of the addresses, which separate allocations would not. It
    // is aligned for Character because the objects are built directly in it.
    alignas(Character) static unsigned char storage[COUNT][sizeof(Character)];
    std::vector<Character*> made;
    // Counts down from the last place to the first. The test and decrement in one expression keep
    // the unsigned index from wrapping below 0.
    for (size_t i = COUNT; i-- > 0;)
        made.push_back(new (storage[i]) Character());
    std::map<Character*, int32_t, CharacterOrder> table;
    // Inserts in the order 0, 3, 2, 1, which is neither the order of making nor its reverse along
    // the whole run. As 3 and 4 share no factor, each soldier is entered exactly once.
    for (size_t i = 0; i < COUNT; ++i)
        table[made[(i * 3) % COUNT]] = int32_t(i);
    std::vector<Character*> walked;
    for (const auto& entry : table)
        walked.push_back(entry.first);
    // Ordering by address would give the exact reverse of this list.
    EXPECT_EQ(walked, made);
    EXPECT_EQ(table.count(made[2]), 1u);
    // Objects built by placement new need their destructors called by hand, and the storage must
    // not be deleted. The table is not searched after this, since its keys now point to ended
    // objects.
    for (Character* character : made)
        character->~Character();
}

}  // namespace
