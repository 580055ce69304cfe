/*
 * Checks how a soldier moves, turns and sees: walking distance and its statistics, facing, posture
 * height, camera range and stopping. Most tests set a few values on the spec, person or body and
 * read back what the soldier derives from them. Movement is judged by the body's position against
 * its old position, so tests create or remove motion by setting the old position directly.
 */
#include "soldiers/Character.h"

#include "core/physics/ParticleSystem.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "progression/UserStats.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"

#include <gtest/gtest.h>

using TestSupport::SoldierKit;
using TestSupport::expectNear;

namespace {

TEST(CharacterMovementTest, WalkIsSlowedByTheSpeedFactorAndCounted) {
    struct Case {
        float speed;
        float expectedDistance;
    };
    // The vector (0.3, 0, 0.4) is 0.5 long. At speed 1 the soldier goes 0.5 along (0.6, 0, 0.8),
    // from (1, 0, 1) to (1.3, 0, 1.4), and the statistics gain 0.5 * 7 = 3.5. At speed 0 nothing
    // moves.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{1.0f, 0.5f}}) {
        SoldierKit kit;
        kit.spec->SPEED = c.speed;
        GameTestAccess::addMachines(kit.game, 2);
        Fighter* soldier = kit.makeSoldier();
        kit.game.setUserCharacter(1, soldier);
        soldier->setPosition(Ogre::Vector3(1.0f, 0.0f, 1.0f));
        // Starts at a value no walk can give, so the zero speed case proves that the distance is
        // written even without movement.
        float distance = -1.0f;
        soldier->walk(Ogre::Vector3(0.3f, 0.0f, 0.4f), &distance);
        EXPECT_FLOAT_EQ(distance, c.expectedDistance);
        expectNear(soldier->getPosition(), Ogre::Vector3(1.0f + 0.6f * c.expectedDistance, 0.0f,
                                                         1.0f + 0.8f * c.expectedDistance));
        EXPECT_FLOAT_EQ(kit.game.getUserStats()[1].getDistanceMoved(), c.expectedDistance * 7.0f);
        // The walk is counted only for the user whose character this is, number 1.
        EXPECT_FLOAT_EQ(kit.game.getUserStats()[0].getDistanceMoved(), 0.0f);
    }
}

TEST(CharacterMovementTest, FacingFollowsOnlyGroundDirections) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    // A vertical direction has no part along the ground, so facing and aim both keep their
    // starting value.
    soldier->faceDirection(Ogre::Vector3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(soldier->getForward(), Ogre::Vector3::UNIT_X);
    EXPECT_EQ(soldier->getTargetAimDirection(), Ogre::Vector3::UNIT_X);

    // Height is dropped before normalising: (3, 7, 4) becomes (3, 0, 4) / 5 = (0.6, 0, 0.8).
    soldier->faceDirection(Ogre::Vector3(3.0f, 7.0f, 4.0f));
    expectNear(soldier->getForward(), Ogre::Vector3(0.6f, 0.0f, 0.8f));
    expectNear(soldier->getTargetAimDirection(), Ogre::Vector3(0.6f, 0.0f, 0.8f));

    // Facing and aim are handled separately: the first vector turns the soldier, while the
    // vertical second one leaves the aim as it was.
    soldier->setFacing(Ogre::Vector3(0.0f, 0.0f, -2.0f), Ogre::Vector3(0.0f, 1.0f, 0.0f));
    expectNear(soldier->getForward(), Ogre::Vector3(0.0f, 0.0f, -1.0f));
    expectNear(soldier->getTargetAimDirection(), Ogre::Vector3(0.6f, 0.0f, 0.8f));
}

TEST(CharacterMovementTest, CurrentHeightOfEachPosture) {
    struct Case {
        bool crouching;
        bool wounded;
        bool prone;
        bool dead;
        float height;
    };
    // Crouching and wounded together halve 1.9 once, to 0.95, not twice. Prone and dead both give
    // 0.3 * 1.9 = 0.57, and the dead need no prone flag.
    const Case cases[] = {
        {false, false, false, false, 1.9f},
        {true, true, false, false, 0.95f},
        {false, false, true, false, 0.57f},
        {false, false, false, true, 0.57f},
    };
    for (const Case& c : cases) {
        SoldierKit kit;
        Fighter* soldier = kit.makeSoldier();
        soldier->setCrouching(c.crouching);
        soldier->setWounded(c.wounded, Ogre::Vector3::ZERO);
        soldier->setProneFlag(c.prone);
        soldier->getPerson()->setDead(c.dead);
        EXPECT_FLOAT_EQ(soldier->getCurrentHeight(), c.height);
    }
}

TEST(CharacterMovementTest, CameraRange) {
    SoldierKit kit;
    kit.spec->SIGHT_RANGE_AS_DEAD = 0.25f;
    kit.spec->SIGHT_RANGE_WITHOUT_WEAPON = 0.75f;
    WeaponSpec* rifle = kit.addWeapon("rifle.weapon");
    rifle->sight_range_modifier = 1.5f;
    Fighter* soldier = kit.makeSoldier();
    EXPECT_FLOAT_EQ(soldier->getCameraRange(), 0.75f);

    Weapon* weapon = kit.makeWeapon(rifle);
    soldier->setPrimaryWeapon(weapon);
    soldier->setCurrentWeapon(weapon);
    EXPECT_FLOAT_EQ(soldier->getCameraRange(), 1.5f);
    // An old position 0.01 behind makes the soldier count as moving, which takes away the weapon's
    // 1.5 and leaves a range of 1.
    soldier->getBody()->setOldPosition(soldier->getPosition() - Ogre::Vector3(0.01f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(soldier->getCameraRange(), 1.0f);

    soldier->setCurrentWeapon(nullptr);
    soldier->getBody()->setOldPosition(soldier->getPosition());
    // Death takes precedence over the empty hand, giving 0.25 instead of 0.75.
    soldier->getPerson()->setDead(true);
    EXPECT_FLOAT_EQ(soldier->getCameraRange(), 0.25f);
}

TEST(CharacterMovementTest, GunnerSeesThroughHisTurret) {
    SoldierKit kit;
    WeaponSpec* gun = kit.addWeapon("turret.weapon");
    gun->sight_range_modifier = 2.5f;
    Weapon* turret = new Weapon();
    turret->setSpec(gun);
    VehicleSlot seat;
    seat.type = VehicleSlot::GUNNER;
    // Seat 1 controls turret 0, so the gunner's range comes from that turret's spec although he
    // has no weapon in hand.
    seat.turrets = {0};
    TestSupport::VehicleKit vehicles;
    Vehicle& vehicle = vehicles.spawn(nullptr, vehicles.defineWithSeats({VehicleSlot(), seat}), Ogre::Vector3::ZERO);
    vehicle.addTurret(turret);
    vehicle.setDisplayOffset(Ogre::Vector3(0.0f, 0.5f, 0.0f));
    Fighter* soldier = kit.makeSoldier();
    soldier->setVehicle(&vehicle, 1);
    EXPECT_FLOAT_EQ(soldier->getCameraRange(), 2.5f);
    expectNear(soldier->getCameraPosition(), soldier->getPosition() + Ogre::Vector3(0.0f, 0.5f, 0.0f));
    // The vehicle kit is destroyed before the soldier's kit, so he leaves the seat while the
    // vehicle still exists.
    soldier->setVehicle(nullptr, -1);
}

TEST(CharacterMovementTest, StoppingTheBody) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    soldier->setPosition(Ogre::Vector3(1.0f, 1.0f, 1.0f));
    // The gap to the position gives a velocity of 0.5 on each axis. Passing true removes only the
    // vertical part, and passing false then removes the rest.
    soldier->getBody()->setOldPosition(Ogre::Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(soldier->isStandingStill());
    soldier->stopBody(true);
    expectNear(soldier->getVelocity(), Ogre::Vector3(0.5f, 0.0f, 0.5f));
    soldier->stopBody(false);
    EXPECT_TRUE(soldier->isStandingStill());
}

}  // namespace
