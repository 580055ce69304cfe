/*
 * Drives a soldier built by a test kit through holding, pushing, dying, collecting and dropping,
 * then checks the resulting state. What a soldier carries lives in two places: the Fighter holds
 * the weapon objects, while its Person holds indices, amounts, grenades and the backpack, so tests
 * about dropping set up and check both. Specs are added to the kit before weapons are made from
 * them. Effects that leave the soldier are read from the kit, which records sounds, spawned items
 * and backpack transfers. Bodies use Verlet particles, whose velocity is the gap between position
 * and old position.
 */
#include "soldiers/Character.h"

#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VectorExpect.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;
using TestSupport::expectNear;

namespace {

TEST(CharacterHeldItemsTest, HoldModeFollowsTheWeaponInHand) {
    SoldierKit kit;
    WeaponSpec* pistol = kit.addWeapon("pistol.weapon");
    // With this off the weapon gives hold mode 2. The rifle keeps the default and gives mode 0.
    pistol->carry_in_two_hands = false;
    WeaponSpec* rifle = kit.addWeapon("rifle.weapon");
    Fighter* soldier = kit.makeSoldier();
    soldier->setPrimaryWeapon(kit.makeWeapon(rifle));
    soldier->setSecondaryWeapon(kit.makeWeapon(pistol));

    soldier->setCurrentWeapon(soldier->getSecondaryWeapon());
    soldier->updateWeaponHoldMode();
    EXPECT_EQ(soldier->getHoldMode(), 2);
    soldier->setHoldMode(1, Ogre::Vector3::UNIT_X);
    // Asking for the mode already active is ignored, direction included, so UNIT_X from the first
    // call survives.
    soldier->setHoldMode(1, Ogre::Vector3::UNIT_Y);
    EXPECT_EQ(soldier->getHoldMode(), 1);
    EXPECT_EQ(soldier->getHoldDirection(), Ogre::Vector3::UNIT_X);

    soldier->setCurrentWeapon(nullptr);
    soldier->setCurrentWeapon(soldier->getPrimaryWeapon());
    soldier->updateWeaponHoldMode();
    EXPECT_EQ(soldier->getHoldMode(), 0);
    // Leaving mode 1 through updateWeaponHoldMode() also puts the direction back to UNIT_Z, so the
    // UNIT_X set earlier does not linger.
    EXPECT_EQ(soldier->getHoldDirection(), Ogre::Vector3::UNIT_Z);
}

TEST(CharacterHeldItemsTest, WeaponSitsInTheRightHand) {
    SoldierKit kit;
    WeaponSpec* rifle = kit.addWeapon("rifle.weapon");
    Fighter* soldier = kit.makeSoldier();
    soldier->setPrimaryWeapon(kit.makeWeapon(rifle));
    soldier->setCurrentWeapon(soldier->getPrimaryWeapon());
    soldier->setPosition(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    // The hand offset is added to the soldier's position: (1, 0, 1) + (-0.3, 0.9, 0.2) = (0.7,
    // 0.9, 1.2). The barrel direction agrees with the line from right hand to left, (0.6, 0, 0),
    // which normalises to UNIT_X.
    soldier->placeWeaponInHand();
    Weapon* weapon = soldier->getCurrentWeapon();
    // The base pose holds the right hand at (-0.3, 0.9, 0.2), the left at (0.3, 0.9, 0.2).
    expectNear(weapon->getPosition(), Ogre::Vector3(0.7f, 0.9f, 1.2f));
    expectNear(weapon->getForward(), Ogre::Vector3::UNIT_X);
}

TEST(CharacterHeldItemsTest, PushingABodyPart) {
    struct Case {
        Ogre::Vector3 impulse;
        Ogre::Vector3 moved;
        Ogre::Vector3 previous;
    };
    // A push is split evenly: an impulse of 2 along z moves the position by +1 and the old
    // position by -1, so the gap between them, and with it the velocity, grows by the full 2. A
    // zero impulse still lifts the particle by 0.001 and leaves the old position alone.
    const Case cases[] = {
        {Ogre::Vector3::ZERO, Ogre::Vector3(0.0f, 0.001f, 0.0f), Ogre::Vector3::ZERO},
        {Ogre::Vector3(0.0f, 0.0f, 2.0f), Ogre::Vector3(0.0f, 0.0f, 1.0f), Ogre::Vector3(0.0f, 0.0f, -1.0f)},
    };
    for (const Case& c : cases) {
        SoldierKit kit;
        Fighter* soldier = kit.makeSoldier();
        Verlet::Particle* hand = soldier->getSkeleton()->findBone("righthand")->particle;
        const Ogre::Vector3 start = hand->position();
        const Ogre::Vector3 previous = hand->oldPosition();
        soldier->pushBodyPart(hand, c.impulse);
        expectNear(hand->position(), start + c.moved);
        expectNear(hand->oldPosition(), previous + c.previous);
    }
}

TEST(CharacterHeldItemsTest, PushingAStickMovesBothEnds) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    Skeleton* skeleton = soldier->getSkeleton();
    skeleton->addStick(0, 1);
    const Verlet::Stick& stick = *skeleton->particleSystem().sticks()[0];
    const Ogre::Vector3 a = stick.a->position();
    const Ogre::Vector3 b = stick.b->position();
    // Put to rest first, so that the later check shows the push itself wakes the system.
    skeleton->particleSystem().setAtRest(true);
    soldier->pushStick(0, Ogre::Vector3(0.0f, 0.0f, 4.0f));
    // Each end moves by three quarters of the impulse, 4 * 0.75 = 3, rather than sharing it
    // between them.
    expectNear(stick.a->position(), a + Ogre::Vector3(0.0f, 0.0f, 3.0f));
    expectNear(stick.b->position(), b + Ogre::Vector3(0.0f, 0.0f, 3.0f));
    EXPECT_FALSE(skeleton->particleSystem().isAtRest());
    // Only stick 0 was added, so index 5 is out of range and has to be ignored without an
    // exception.
    soldier->pushStick(5, Ogre::Vector3::UNIT_X);

    // Once body removal has started, pushes no longer move the sticks: the end stays at +3 instead
    // of going to +6.
    soldier->startBodyRemoval();
    soldier->pushStick(0, Ogre::Vector3(0.0f, 0.0f, 4.0f));
    expectNear(stick.a->position(), a + Ogre::Vector3(0.0f, 0.0f, 3.0f));
}

TEST(CharacterHeldItemsTest, WaterStateOfTheLivingAndTheDead) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    const float water = kit.game.getBlockGrid().getWaterLevel(Ogre::Vector3::ZERO);
    struct Case {
        float depth;
        int32_t state;
        float damping;
    };
    // Depth is measured from the water surface down to the body. At 1.5 the state is 1 with raised
    // damping, at 0.5 it is 2, and above the surface it is 0, both with damping 1. The deep case
    // runs first, so the later steps also show that damping goes back to 1.
    for (const Case& c : {Case{1.5f, 1, 1.063f}, Case{0.5f, 2, 1.0f}, Case{-0.5f, 0, 1.0f}}) {
        soldier->getBody()->setPosition(Ogre::Vector3(0.0f, water - c.depth, 0.0f));
        soldier->computeWaterState();
        EXPECT_EQ(soldier->getWaterState(), c.state);
        EXPECT_FLOAT_EQ(soldier->getBody()->damping(), c.damping);
    }
    // Three state computations produce a single sound, so it is not repeated on every call.
    ASSERT_EQ(kit.sounds.played.size(), 1u);
    EXPECT_EQ(kit.sounds.played[0].soundId, 62);

    soldier->die(false);
    Skeleton* skeleton = soldier->getSkeleton();
    // For a dead soldier bone 0 decides. The other bones are about half a unit under water in both
    // rounds, yet the state changes from 1 to 0 when bone 0 rises 0.01 above the surface. Lying
    // exactly at the surface still counts as in the water.
    for (float top : {water, water + 0.01f}) {
        for (const auto& bone : skeleton->bones()) {
            bone->particle->setPosition(Ogre::Vector3(0.0f, top - 0.5f, 0.0f));
            // Equal old and current positions leave the bones without velocity, so they stay at
            // the height given here.
            bone->particle->setOldPosition(bone->particle->position());
        }
        Verlet::Particle* head = skeleton->bones()[0]->particle;
        head->setPosition(Ogre::Vector3(0.0f, top, 0.0f));
        head->setOldPosition(head->position());
        skeleton->particleSystem().setAtRest(false);
        skeleton->update(0.0f);
        soldier->computeWaterState();
        EXPECT_EQ(soldier->getWaterState(), top == water ? 1 : 0);
    }
}

TEST(CharacterHeldItemsTest, DyingTwiceChangesNothing) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    soldier->die(true);
    EXPECT_TRUE(soldier->isDead());
    EXPECT_TRUE(soldier->getDieFlag());
    EXPECT_FALSE(soldier->isAnimated());
    // The second death passes false, yet the flag set by the first stays true: die() does nothing
    // to it on a soldier who is already dead.
    soldier->die(false);
    EXPECT_TRUE(soldier->getDieFlag());
}

TEST(CharacterHeldItemsTest, CollectingPickups) {
    SoldierKit kit;
    GrenadeSpec* grenade = kit.addGrenade("grenade.projectile");
    Fighter* soldier = kit.makeSoldier();
    Person* person = soldier->getPerson();
    ItemSlot slot;
    // The slot has to name this grenade type before the pickup, since the collected item is
    // counted in the person's grenade amount.
    slot.setIndex(grenade->getIndex());
    person->setGrenadeSlot(slot);

    // An unknown weapon cannot be equipped anywhere (slot type 5).
    EXPECT_FALSE(soldier->collectPickup(makeStoredItemPickupId(&kit.game, ItemKey(0, 9), 0, "", Ogre::Vector3::ZERO)));
    EXPECT_TRUE(kit.sounds.played.empty());

    // Kind 1 with index 0 is the grenade added above; kind 0 in the rejected pickup is a weapon,
    // and no weapon with index 9 exists.
    EXPECT_TRUE(soldier->collectPickup(makeStoredItemPickupId(&kit.game, ItemKey(1, 0), 0, "", Ogre::Vector3::ZERO)));
    EXPECT_EQ(person->getGrenadeAmount(), 1);
    ASSERT_EQ(kit.sounds.played.size(), 1u);
    // Any id from 47 to 49 is accepted, so the test does not depend on which one is played.
    EXPECT_GE(kit.sounds.played[0].soundId, 47);
    EXPECT_LE(kit.sounds.played[0].soundId, 49);
    EXPECT_FLOAT_EQ(kit.sounds.played[0].volume, 0.4f);
}

TEST(CharacterHeldItemsTest, DeadBodyLiesOnTheGroundOrInTheWater) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    WorldBlock* block = soldier->getWorldBlock();
    Ogre::Vector3 place = block->getCenter();
    place.y = 0.5f;
    const float water = kit.game.getBlockGrid().getWaterLevel(place);
    // The first half only means something if the water is above the ground here, because the body
    // is placed by the higher of the two.
    ASSERT_GT(water, kit.game.getBlockGrid().getGroundHeightWithObject(place, block, nullptr));
    soldier->getPerson()->setDead(true);
    soldier->setPosition(place);
    // In water a dead body floats 0.05 below the surface, whatever height was asked for. Its bones
    // get no velocity and the particle system is at rest, so it does not drift or fall afterwards.
    EXPECT_FLOAT_EQ(soldier->getPosition().y, water - 0.05f);
    for (const auto& bone : soldier->getSkeleton()->bones())
        EXPECT_EQ(bone->particle->oldPosition(), bone->particle->position());
    EXPECT_TRUE(soldier->getSkeleton()->particleSystem().isAtRest());

    // A walkable block above the water surface.
    StaticObject floor(&kit.game);
    floor.setShapeType(StaticObject::SHAPE_BOX);
    floor.setWalkable(true);
    // The box reaches 1 unit up and down from its centre at water + 1, so it spans from the water
    // surface to water + 2. The next point, at water + 1.5, is therefore inside it.
    floor.setLocalBox(Ogre::AxisAlignedBox(-5.0f, -1.0f, -5.0f, 5.0f, 1.0f, 5.0f));
    Ogre::Matrix4 transform;
    transform.makeTransform(Ogre::Vector3(place.x, water + 1.0f, place.z), Ogre::Vector3::UNIT_SCALE,
                            Ogre::Quaternion::IDENTITY);
    floor.setTransform(transform, true);
    block->addStaticObject(&floor);
    // Ground under a point inside the walkable block is its top.
    place.y = water + 1.5f;
    const float ground = kit.game.getBlockGrid().getGroundHeightWithObject(place, block, nullptr);
    ASSERT_GT(ground, water);
    soldier->setPosition(place);
    // On ground above the water the body lies 0.15 over the ground, instead of slightly below a
    // surface as in the water.
    EXPECT_FLOAT_EQ(soldier->getPosition().y, ground + 0.15f);
}

TEST(CharacterWeaponsTest, UsedUpSecondaryIsThrownAwayOnSwapping) {
    SoldierKit kit;
    WeaponSpec* rifle = kit.addWeapon("rifle.weapon");
    WeaponSpec* launcher = kit.addWeapon("launcher.weapon");
    Fighter* soldier = kit.makeSoldier();
    soldier->setPrimaryWeapon(kit.makeWeapon(rifle));
    soldier->setSecondaryWeapon(kit.makeWeapon(launcher));
    // The handle becomes empty when the weapon is destroyed, which lets the test see the
    // destruction without touching a dangling pointer.
    ZKT::Handle<Weapon> secondary = soldier->getSecondaryWeapon()->acquireHandle();
    // With no rounds left, swapping destroys the secondary instead of stowing it, and the primary
    // comes into the hand.
    soldier->getPerson()->setSecondaryWeaponAmount(0);
    soldier->setCurrentWeapon(soldier->getSecondaryWeapon());

    soldier->swapWeapons();
    EXPECT_TRUE(secondary.isEmpty());
    EXPECT_EQ(soldier->getSecondaryWeapon(), nullptr);
    EXPECT_EQ(soldier->getCurrentWeapon(), soldier->getPrimaryWeapon());
    EXPECT_TRUE(soldier->isPrimarySelected());
    EXPECT_TRUE(soldier->getCurrentWeapon()->isInWorld());
}

TEST(CharacterWeaponsTest, HalfOfThreeGrenadesIsOneOrTwo) {
    SoldierKit kit;
    GrenadeSpec* grenade = kit.addGrenade("grenade.projectile");
    grenade->dropParameters.drop_count_factor_on_death = 0.5f;
    Fighter* soldier = kit.makeSoldier();
    Person* person = soldier->getPerson();
    ItemSlot slot;
    slot.setIndex(grenade->getIndex());
    person->setGrenadeSlot(slot);
    std::set<size_t> seen;
    // 3 * 0.5 = 1.5 grenades is rounded at random to 1 or 2. Forty seeds give both results a
    // chance to appear, and the set comparison fails on any other count as well as on a missing
    // one.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandom(seed);
        kit.interaction->grenades.clear();
        // dropItems() empties the amount, so it is refilled for each seed; the recorded grenades
        // are cleared for the same reason.
        person->setGrenadeAmount(3);
        soldier->dropItems();
        EXPECT_EQ(person->getGrenadeAmount(), 0);
        seen.insert(kit.interaction->grenades.size());
    }
    EXPECT_EQ(seen, (std::set<size_t>{1, 2}));
}

TEST(CharacterWeaponsTest, SecondaryRoundsLeaveButTheOneSpentInHand) {
    struct Case {
        bool inHand;
        size_t dropped;
    };
    // With factor 1 and a magazine of 1, all 3 rounds are spawned as separate weapons when the
    // launcher is not in hand. In hand, one round is held back, leaving 2. Either way the soldier
    // and the person both forget the weapon.
    for (const Case& c : {Case{true, 2}, Case{false, 3}}) {
        SoldierKit kit;
        WeaponSpec* launcher = kit.addWeapon("launcher.weapon");
        launcher->weaponClass = 3;
        launcher->magazine_size = 1;
        launcher->dropParameters.drop_count_factor_on_death = 1.0f;
        Fighter* soldier = kit.makeSoldier();
        Person* person = soldier->getPerson();
        person->setSecondaryWeapon(launcher->getIndex());
        person->setSecondaryWeaponAmount(3);
        soldier->setSecondaryWeapon(kit.makeWeapon(launcher));
        if (c.inHand)
            soldier->setCurrentWeapon(soldier->getSecondaryWeapon());

        soldier->dropItems();
        EXPECT_EQ(kit.interaction->weapons.size(), c.dropped);
        for (const auto& spawned : kit.interaction->weapons)
            EXPECT_EQ(spawned.index, launcher->getIndex());
        EXPECT_EQ(soldier->getSecondaryWeapon(), nullptr);
        EXPECT_EQ(soldier->getCurrentWeapon(), nullptr);
        EXPECT_EQ(person->getSecondaryWeaponIndex(), -1);
    }
}

TEST(CharacterWeaponsTest, DeadSoldiersEquipmentLeaves) {
    SoldierKit kit;
    WeaponSpec* rifle = kit.addWeapon("rifle.weapon");
    // A factor of 0 does not keep the soldier's weapon object from leaving: it moves to the
    // registry's free weapons, already expired.
    rifle->dropParameters.drop_count_factor_on_death = 0.0f;
    Fighter* soldier = kit.makeSoldier();
    Person* person = soldier->getPerson();
    person->setPrimaryWeapon(rifle->getIndex());
    person->getBackpack().add(ItemKey(0, rifle->getIndex()));
    person->getBackpack().add(ItemKey(1, 0));
    soldier->setPrimaryWeapon(kit.makeWeapon(rifle));
    // Kept because the soldier's own pointer is null after dropItems(), while the same object
    // lives on in the registry.
    Weapon* primary = soldier->getPrimaryWeapon();
    soldier->setCurrentWeapon(primary);

    soldier->dropItems();
    EXPECT_EQ(soldier->getPrimaryWeapon(), nullptr);
    EXPECT_EQ(soldier->getCurrentWeapon(), nullptr);
    EXPECT_EQ(person->getPrimaryWeaponIndex(), -1);
    ASSERT_EQ(kit.game.getRegistry().getFreeWeapons().size(), 1u);
    EXPECT_EQ(kit.game.getRegistry().getFreeWeapons()[0], primary);
    EXPECT_TRUE(primary->isExpired());
    EXPECT_EQ(primary->getLifetime(), -1.0f);
    // Both backpack items leave as transfers from container 2 to target 0, in the order they were
    // added, so the second one is the kind 1 item.
    ASSERT_EQ(kit.interaction->transfers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(kit.interaction->transfers[i].getSourceContainer(), 2);
        EXPECT_EQ(kit.interaction->transferTargets[i], 0);
    }
    EXPECT_EQ(kit.interaction->transfers[1].getKind(), 1);
}

TEST(CharacterWeaponsTest, TakingAWeaponIntoHand) {
    SoldierKit kit;
    WeaponSpec* rifle = kit.addWeapon("rifle.weapon");
    Fighter* soldier = kit.makeSoldier();
    soldier->setPrimaryWeapon(kit.makeWeapon(rifle));
    Weapon* weapon = soldier->getPrimaryWeapon();
    soldier->setCurrentWeapon(weapon);
    EXPECT_EQ(weapon->getLifetime(), -1.0f);

    soldier->setPerson(nullptr);
    LogCapture capture;
    // Setting the weapon already in hand returns quietly even without a person, so neither check
    // below is reached.
    soldier->setCurrentWeapon(weapon);
    EXPECT_EQ(soldier->getCurrentWeapon(), weapon);
    EXPECT_TRUE(capture.lines().empty());

    Weapon other;
    // Both conditions are broken here, a weapon in hand and no person, and the message shows that
    // the occupied hand is checked first. Only after the hand is emptied does the missing person
    // get reported.
    EXPECT_THROW(soldier->setCurrentWeapon(&other), TextException);
    EXPECT_TRUE(capture.contains("CHECK, setting weapon, weapon already exists"));

    soldier->setCurrentWeapon(nullptr);
    EXPECT_THROW(soldier->setCurrentWeapon(&other), TextException);
    EXPECT_TRUE(capture.contains("CHECK, setting weapon, person doesn't exist"));
    // The local weapon is destroyed before the kit, so the hand is emptied first and the soldier
    // cannot keep a pointer to it.
    soldier->setCurrentWeapon(nullptr);
}

}  // namespace
