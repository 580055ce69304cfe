#include "soldiers/Character.h"

#include "core/TextException.h"
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"

#include <gtest/gtest.h>

#include <map>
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
    EXPECT_EQ(down, 1);
    EXPECT_EQ(soldier->getCallIndex(), -1);
    EXPECT_TRUE(soldier->isSquadCommandFresh(0));
    EXPECT_TRUE(soldier->isSquadCommandFresh(1));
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
    EXPECT_THROW(soldier->setPerson(kit.makePerson()), TextException);
    EXPECT_TRUE(capture.contains("CHECK: setting new person to character, while old still exists"));

    soldier->setPerson(nullptr);
    EXPECT_TRUE(held.isEmpty());
    EXPECT_EQ(soldier->getPerson(), nullptr);
    EXPECT_EQ(held.getCount(), 1);

    Person* dead = kit.makePerson();
    dead->setDead(true);
    soldier->setPerson(dead);
    EXPECT_FALSE(soldier->isAnimated());
}

TEST(CharacterTest, ResetAfterDeathLosesTheItems) {
    SoldierKit kit;
    Person* person = kit.makePerson();
    person->setPrimaryWeapon(0);
    person->setGrenadeAmount(3);
    person->getBackpack().add(ItemKey(0, 0));
    Fighter* soldier = kit.makeSoldier(person);
    Weapon* weapon = new Weapon();
    ZKT::Handle<Weapon> weaponHandle = weapon->acquireHandle();
    soldier->setPrimaryWeapon(weapon);
    soldier->setCurrentWeapon(weapon);

    soldier->die(true);
    EXPECT_TRUE(person->isDead());
    EXPECT_TRUE(soldier->getDieFlag());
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

    soldier->die(false);
    EXPECT_FALSE(soldier->isAnimated());
    const Skeleton::Bone& middle = *soldier->getSkeleton()->bones()[6];
    ASSERT_EQ(middle.name, "midspine");
    const Ogre::Vector3 before = middle.particle->position();
    soldier->moveBody(Ogre::Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(soldier->getPosition(), Ogre::Vector3(11.0f, 0.0f, 10.0f));
    EXPECT_EQ(middle.particle->position(), before + Ogre::Vector3(0.0f, 0.0f, 2.0f));
}

TEST(CharacterTest, PressAndReleaseInOneTickIsSeen) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    soldier->restoreButtons();
    soldier->setJump(true);
    soldier->setJump(false);
    soldier->stepButtons();
    EXPECT_TRUE(soldier->isJumpPressed());
    soldier->restoreButtons();
    soldier->stepButtons();
    EXPECT_FALSE(soldier->isJumpPressed());

    const Ogre::Vector3 first(1.0f, 2.0f, 3.0f);
    soldier->fire(true, first);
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
    ASSERT_EQ(person->getMaxSquadSize(), 4);
    struct Case {
        int32_t setting;
        int32_t delta;
        int32_t expected;
    };
    const Case steps[] = {{4, 1, -1}, {-1, 1, -1}, {-1, -1, 4}, {0, -1, 0}, {2, 5, 4}, {2, -1, 1}, {1, 1, 2}};
    for (const Case& c : steps) {
        person->setSquadSizeSetting(c.setting);
        soldier->changeSquadSize(c.delta);
        EXPECT_EQ(person->getSquadSizeSetting(), c.expected) << c.setting << " by " << c.delta;
    }
    const Case sets[] = {{0, -7, -1}, {0, 9, 4}, {0, 3, 3}};
    for (const Case& c : sets) {
        soldier->setSquadSize(c.delta);
        EXPECT_EQ(person->getSquadSizeSetting(), c.expected) << c.delta;
    }

    kit.setSquadConfigCount(3);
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
    soldier->sayPhrase("unknown", true, -1);
    EXPECT_TRUE(kit.game.getCombatEvents().empty());

    soldier->sayText("over here", true);
    EXPECT_TRUE(kit.game.findCombatEventNear(Ogre::Vector3(150.0f, 0.0f, 150.0f)));
    ASSERT_EQ(kit.game.getCombatEvents().size(), 1u);
    EXPECT_EQ(kit.game.getCombatEvents()[0].value, -1);
    // An invisible soldier says nothing to the display.
    EXPECT_TRUE(kit.hud.speech.empty());

    soldier->requestFollow(nullptr);
    EXPECT_TRUE(kit.hud.speech.empty());
}

TEST(CharacterTest, RequestsDetonationAndSpotting) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    PickupId stored = makeStoredItemPickupId(&kit.game, ItemKey(0, 1), 2, "", Ogre::Vector3::ZERO);
    soldier->requestEquip(stored, 1, 4);
    EXPECT_TRUE(soldier->getEquipRequest().hasParts());
    soldier->requestTransfer(stored, 3);
    EXPECT_FALSE(soldier->getEquipRequest().hasParts());
    EXPECT_EQ(soldier->getTransferContainer(), 3);
    soldier->requestEquip(stored, 1, 4);
    EXPECT_FALSE(soldier->getTransferRequest().hasParts());
    kit.spec->CAN_USE_INVENTORY = false;
    soldier->clearEquipRequest();
    soldier->requestEquip(stored, 1, 4);
    EXPECT_FALSE(soldier->getEquipRequest().hasParts());

    Grenade own;
    own.setThrower(soldier->getPerson());
    Grenade foreign;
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
    EXPECT_EQ(soldier->getStance(), 3);
    EXPECT_THROW(soldier->setStateFlag(21, true), std::out_of_range);

    soldier->setProneFlag(false);
    kit.spec->DETECTABILITY_CROUCHING = 1.7f;
    EXPECT_FLOAT_EQ(soldier->getDetectability(), 1.0f);

    soldier->noteFired(Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(soldier->hasFiredRecently());
    EXPECT_EQ(soldier->getLastFireTarget(), Ogre::Vector3::UNIT_Y);

    Vehicle vehicle;
    vehicle.setSeatCount(2);
    soldier->setVehicle(&vehicle, 1);
    EXPECT_EQ(vehicle.getSlotCharacter(1), soldier);
    soldier->setVehicle(nullptr, -1);
    EXPECT_EQ(vehicle.getSlotCharacter(1), nullptr);
    int32_t seat = 0;
    EXPECT_EQ(soldier->getVehicle(&seat), nullptr);
    EXPECT_EQ(seat, -1);

    soldier->setSmoothingOffset(Ogre::Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(soldier->getSmoothingOffset(), Ogre::Vector3(1.0f, 1.0f, 1.0f));
    soldier->setSmoothingOffset(Ogre::Vector3(2.0f, 2.0f, 1.0f));
    EXPECT_EQ(soldier->getSmoothingOffset(), Ogre::Vector3::ZERO);

    std::map<int32_t, Animation> animations;
    animations[0] = Animation();
    animations[1] = Animation();
    animations[2] = Animation();
    soldier->setAnimationTable(&animations);
    EXPECT_EQ(soldier->getLayerAnimation(0), nullptr);
    soldier->getAnimationPlayer(1).setAnimation(2);
    EXPECT_EQ(soldier->getLayerAnimation(1), &animations[2]);
    soldier->getAnimationPlayer(1).setAnimation(7);
    LogCapture capture;
    EXPECT_THROW(soldier->getLayerAnimation(1), TextException);
    EXPECT_TRUE(capture.contains("CHECK: character animation index not found, size=3 index=7"));
}

}  // namespace
