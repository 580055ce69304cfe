/*
 * Checks how far and how wide a soldier sees, how high his eyes are and when others notice him.
 * The first test feeds plain numbers into the sight check; the others share a fixture with one
 * soldier, one weapon spec and a vehicle built on request. Several tests change the soldier or the
 * spec midway, so their later expectations rest on the earlier steps and the order matters.
 */
#include "ai/Sight.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"

#include <gtest/gtest.h>

using TestSupport::SoldierKit;
using TestSupport::VehicleKit;

namespace {

TEST(SightTest, MakeSightParamsWidensTheConeWithDetectability) {
    const SightParams params = makeSightParams(30.0f, 1.8f, 1.125f);
    EXPECT_FLOAT_EQ(params.minRange, 0.0f);
    EXPECT_FLOAT_EQ(params.maxRange, 30.0f);
    // The two dots fit 1 - 1.8 = -0.8 for the widest cone and -0.8 + 1.125 = 0.325 for the
    // narrowest.
    EXPECT_FLOAT_EQ(params.highDot, -0.8f);
    EXPECT_FLOAT_EQ(params.lowDot, 0.325f);

    // Looking along +x from the origin.
    struct Case {
        float detectability;
        Ogre::Vector3 target;
        bool seen;
    };
    // Reach is maxRange times detectability, here 30 * 0.5 = 15, and the distance must stay below
    // it, so at detectability 0 even a target at the eye is unseen. At full detectability (-7, 10,
    // 7) has a dot of about -0.5, inside the -0.8 cone, while (-29, 0, 0) is near enough but
    // straight behind at -1.
    const Case cases[] = {
        {0.5f, Ogre::Vector3(0, 0, 14.9f), true},
        {0.5f, Ogre::Vector3(0, 0, 15.1f), false},
        // Within reach, but outside the half-visible cone (dot -0.707).
        {0.5f, Ogre::Vector3(-7, 0, 7), false},
        // Exactly at the reach.
        {0.5f, Ogre::Vector3(15, 0, 0), false},
        {1.0f, Ogre::Vector3(-7, 10, 7), true},
        {1.0f, Ogre::Vector3(-29, 0, 0), false},
        {0.0f, Ogre::Vector3(0.1f, 0, 0), false},
        {0.0f, Ogre::Vector3(0, 0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInSight(c.detectability, c.target, params, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X), c.seen)
            << c.detectability << " at " << c.target;
}

class SoldierSightTest : public ::testing::Test {
protected:
    SoldierSightTest() {
        gun = kit.addWeapon("gun.weapon");
        // Being below 1, this tells a hand weapon, where it counts as 1, from a gunner seat, where
        // it counts in full.
        gun->sight_range_modifier = 0.5f;
        gun->ai_sight_range_modifier = 2.0f;
        gun->sight_height_offset = 0.25f;
        soldier = kit.makeSoldier();
        soldier->setPosition(Ogre::Vector3(10, 3, 10));
    }
    // Takes the soldier out of his seat while the vehicle still exists: members go in reverse
    // order, so vehicles is destroyed before kit.
    ~SoldierSightTest() override { soldier->setVehicle(nullptr, -1); }

    // The weapon keeps following the spec, so a test may alter gun after this call and see the
    // effect at once.
    void hold(WeaponSpec* spec) {
        Weapon* weapon = kit.makeWeapon(spec);
        soldier->setPrimaryWeapon(weapon);
        soldier->setCurrentWeapon(weapon);
    }

    // A vehicle with a driver seat, a gunner seat on turret 0 and a
    // passenger seat; turret 0 carries the gun, limited to cosine 0.9.
    Vehicle& gunVehicle() {
        VehicleSlot driver;
        VehicleSlot gunner;
        gunner.type = VehicleSlot::GUNNER;
        gunner.turrets = {0};
        gunner.should_fight_vehicles_only = true;
        VehicleSlot passenger;
        passenger.type = VehicleSlot::PASSENGER;
        passenger.turrets = {0};
        // Copied from the gunner, so only the turret index, which the vehicle lacks, sets seat 3
        // apart from seat 1.
        VehicleSlot badTurret = gunner;
        badTurret.turrets = {3};
        VehicleSpec& spec = vehicles.defineWithSeats({driver, gunner, passenger, badTurret});
        TurretSpec entry;
        entry.limited = true;
        entry.rotationRange = 0.9f;
        spec.turrets.push_back(entry);
        Vehicle& vehicle = vehicles.spawn(&kit.game, spec, Ogre::Vector3(10, 0, 10));
        vehicle.addTurret(kit.makeWeapon(gun));
        return vehicle;
    }

    SoldierKit kit;
    VehicleKit vehicles;
    WeaponSpec* gun = nullptr;
    Fighter* soldier = nullptr;
};

TEST_F(SoldierSightTest, EyesDependOnTheWeaponInHand) {
    // Empty-handed, the eyes are 1.7 above his position at height 3.
    EXPECT_FLOAT_EQ(soldier->getEyeHeight(), 4.7f);
    hold(gun);
    EXPECT_FLOAT_EQ(soldier->getEyeHeight(), 3.0f + 1.6f + 0.25f);
    // A weapon that cannot be fired standing lowers the base from 1.6 to 0.3; its own offset of
    // 0.25 is still added.
    gun->can_shoot_standing = false;
    EXPECT_FLOAT_EQ(soldier->getEyeHeight(), 3.0f + 0.3f + 0.25f);
}

TEST_F(SoldierSightTest, SightFactorOfHandWeaponAndGunnerSeat) {
    float factor = 7.0f;
    bool vehiclesOnly = false;
    float cosine = 0.0f;
    // Without a weapon the factor stays as it came.
    soldier->getSightFactor(factor, vehiclesOnly, cosine);
    EXPECT_FLOAT_EQ(factor, 7.0f);
    EXPECT_FLOAT_EQ(cosine, -1.0f);
    // A hand weapon replaces it; its modifier counts at least 1.
    hold(gun);
    soldier->getSightFactor(factor, vehiclesOnly, cosine);
    // The 0.5 is raised to 1 and multiplied by the AI modifier 2; the incoming 7 is dropped.
    EXPECT_FLOAT_EQ(factor, 2.0f);

    Vehicle& vehicle = gunVehicle();
    soldier->setVehicle(&vehicle, 1);
    factor = 1.0f;
    soldier->getSightFactor(factor, vehiclesOnly, cosine);
    // He still holds the gun, which would give 2, but the seat decides: 0.5 is not raised here,
    // and the result is 1.2.
    EXPECT_FLOAT_EQ(factor, 0.5f * 2.0f * 1.2f);
    EXPECT_TRUE(vehiclesOnly);
    EXPECT_FLOAT_EQ(cosine, 0.9f);
}

TEST_F(SoldierSightTest, SeatsWithoutAUsableTurretChangeNothing) {
    Vehicle& vehicle = gunVehicle();
    // The passenger seat, a seat the vehicle lacks, and a seat whose turret
    // the vehicle lacks.
    for (int32_t seat : {-1, 0, 2, 3, 9}) {
        float factor = 1.5f;
        bool vehiclesOnly = false;
        float cosine = 0.5f;
        EXPECT_FALSE(getSeatSightFactor(&vehicle, seat, factor, vehiclesOnly, cosine)) << seat;
        EXPECT_FLOAT_EQ(factor, 1.5f) << seat;
        EXPECT_FLOAT_EQ(cosine, 0.5f) << seat;
    }
    // Seat 2 is not tried here, so this loop settles nothing about a passenger's sight height.
    for (int32_t seat : {-1, 0, 3, 9}) {
        float height = -100.0f;
        EXPECT_FALSE(getSeatWeaponSightHeight(&vehicle, seat, height)) << seat;
        EXPECT_FLOAT_EQ(height, -100.0f) << seat;
    }
    // The turret's weapon raises a lower height only.
    const float weaponY = vehicle.getTurretWeapon(0)->getPosition().y;
    float height = weaponY - 1.0f;
    EXPECT_TRUE(getSeatWeaponSightHeight(&vehicle, 1, height));
    EXPECT_FLOAT_EQ(height, weaponY + 0.25f);
    // Already above weaponY + 0.25, so there is nothing to raise and the call reports false.
    height = weaponY + 1.0f;
    EXPECT_FALSE(getSeatWeaponSightHeight(&vehicle, 1, height));
}

TEST_F(SoldierSightTest, NoticeableWithinTheDistanceInAVehicleOrByUnsuppressedFire) {
    EXPECT_TRUE(soldier->isNoticeableAt(10.0f, 10.0f));
    EXPECT_FALSE(soldier->isNoticeableAt(10.01f, 10.0f));
    hold(gun);
    soldier->noteFired(Ogre::Vector3::ZERO);
    EXPECT_TRUE(soldier->isNoticeableAt(50.0f, 10.0f));
    // Suppression is looked up when asked, not when the shot was noted, so the same shot stops
    // counting.
    gun->suppressed = true;
    EXPECT_FALSE(soldier->isNoticeableAt(50.0f, 10.0f));
    Vehicle& vehicle = gunVehicle();
    // The gun is still suppressed and 50 is far beyond 10, so being in the vehicle is what gives
    // him away, even as a passenger.
    soldier->setVehicle(&vehicle, 2);
    EXPECT_TRUE(soldier->isNoticeableAt(50.0f, 10.0f));
    EXPECT_EQ(soldier->getVehicleCollisionObject(), vehicle.getCollisionObject());
}

}  // namespace
