/*
 * Checks how a vehicle's weapon mounts turn, ride on one another, carry seats and recoil. A test
 * describes its mounts with define, which also adds a driver seat and a gunner seat, and then
 * calls spawn to build the vehicle in the shared game and hang counting weapons on the mounts.
 * From there it either drives a mount directly with turnTurret, or sets a control with aimTurret
 * and lets update act on it. Angles are read back through heading, which shares its convention
 * with aimAt. The game, the gunner and the item particles belong to the fixture and must outlast
 * the vehicles.
 */
#include "items/Vehicle.h"

#include "core/physics/ParticleSystem.h"
#include "definitions/VehicleSpec.h"
#include "game/Game.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"

#include <gtest/gtest.h>

#include <OgreMath.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using TestSupport::expectNear;
using TestSupport::VehicleKit;

namespace {

const float TURRET_STEP = 1.0f / 60.0f;
const float TURRET_GROUND = 10.0f;
const float HALF_PI = Ogre::Math::HALF_PI;

// Every shot the weapon is allowed goes off; nothing flies.
class CountingWeapon : public Weapon {
public:
    // Refuses once shotsLeft is used up, so a test can cap how often update fires. Only granted
    // shots are counted in shots.
    bool fire(const Ogre::Vector3&, float, float, Character*, float, bool) override {
        if (shotsLeft <= 0)
            return false;
        --shotsLeft;
        ++shots;
        return true;
    }
    int32_t shotsLeft = 1000;
    int32_t shots = 0;
};

// The angle of the turret's direction from +z towards +x.
float heading(const Ogre::Quaternion& rotation) {
    // A quarter turn about +y carries +z onto +x, so f is (1, 0, 0) and atan2(1, 0) gives pi/2; a
    // turn the other way comes out negative. The y part is dropped, so pitch does not change the
    // sign of the result.
    const Ogre::Vector3 f = rotation * Ogre::Vector3::UNIT_Z;
    return std::atan2(f.x, f.z);
}

// Flat ground at 10; vehicles built in the game's order with one counting
// weapon on each mount that asks for one.
struct VehicleTurrets : ::testing::Test {
    VehicleTurrets() {
        GameTestAccess::buildFlatGrid(game, 1024.0f, TURRET_GROUND);
        // The accessor yields the game's own pointer, so this assignment lends the fixture's
        // particle system to the game until the destructor clears it.
        GameTestAccess::itemParticles(game) = &items;
        gunner.setPerson(&person);
    }
    ~VehicleTurrets() override {
        // Vehicles go first, while the game, its item particles and the gunner's person are still
        // in place for them to be destroyed against.
        vehicles.clear();
        gunner.setPerson(nullptr);
        GameTestAccess::itemParticles(game) = nullptr;
    }

    // One weapon mount per entry, a driver seat and a gunner seat working
    // mount 0.
    VehicleSpec& define(const std::vector<TurretSpec>& mounts) {
        VehicleSlot driver;
        VehicleSlot gunnerSeat;
        gunnerSeat.type = VehicleSlot::GUNNER;
        // The gunner ends up in seat 1 and works mount 0. Tests that seat the gunner, and those
        // that add a further seat and address it as 2, depend on this order.
        gunnerSeat.turrets = {0};
        VehicleSpec& spec = kit.defineWithSeats({driver, gunnerSeat});
        spec.turrets = mounts;
        return spec;
    }
    Vehicle& spawn(VehicleSpec& spec, const std::vector<bool>& armed = {}) {
        vehicles.emplace_back(new Vehicle());
        Vehicle& vehicle = *vehicles.back();
        vehicle.attachToGame(&game);
        vehicle.setSpec(&spec);
        for (size_t i = 0; i < spec.turrets.size(); ++i) {
            CountingWeapon* weapon = nullptr;
            // A mount is armed unless the list says otherwise: an empty list arms them all, and
            // {false} leaves only mount 0 without a weapon.
            if (i >= armed.size() || armed[i]) {
                weapon = new CountingWeapon();
                weapon->setup("weapon", &game);
            }
            // Unarmed mounts are added too, with null, so that turret numbers keep matching the
            // entries of spec.turrets.
            vehicle.addTurret(weapon);
        }
        vehicle.reset(true);
        vehicle.moveTo(Ogre::Vector3(100.0f, TURRET_GROUND, 100.0f));
        vehicle.resetControls();
        return vehicle;
    }
    static CountingWeapon& weapon(Vehicle& vehicle, int32_t mount) {
        // The cast holds because spawn puts nothing but a CountingWeapon on a mount. Ask only for
        // mounts that were armed.
        return static_cast<CountingWeapon&>(*vehicle.getTurretWeapon(mount));
    }
    // A control aiming at the point, seen from the mount, at the angle from
    // +z towards +x.
    static TurretControl aimAt(Vehicle& vehicle, int32_t mount, float angle) {
        TurretControl control;
        control.aimMode = TurretControl::AIM;
        // The target is level with the mount and 10 away. With angle pi/2 it lies at +x from the
        // mount, so a turret that reaches it has a heading of pi/2.
        control.target = vehicle.getTurretOrigin(mount) + 10.0f * Ogre::Vector3(std::sin(angle), 0, std::cos(angle));
        return control;
    }

    Game game{nullptr};
    Verlet::ParticleSystem items{1, 1.0f};
    Person person;
    Character gunner;
    VehicleKit kit;
    std::vector<std::unique_ptr<Vehicle>> vehicles;
};

TEST_F(VehicleTurrets, ATurretTurnsAtMostItsStepAndHoldsWhenAligned) {
    struct Case {
        const char* name;
        float target;
        bool turned;
        float heading;
    };
    // The largest turn per call, kept as a drop in cosine. For small angles acos(1 - d) is about
    // sqrt(2d), here sqrt(0.0002) = 0.01414 radians, or 0.8 degrees.
    const float step = std::acos(1.0f - 0.000100016594f);
    const Case cases[] = {
        {"a quarter turn away", HALF_PI, true, step},
        {"the other side", -HALF_PI, true, -step},
        {"within one step lands on it", 0.01f, true, 0.01f},
        {"within acos 0.99999 holds", 0.004f, false, 0.0f},
    };
    EXPECT_NEAR(step, 0.01414f, 1e-5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own vehicle, since a turret turned by the case before would not
        // start from heading 0.
        Vehicle& vehicle = spawn(define({TurretSpec()}));
        vehicle.turnTurret(0, aimAt(vehicle, 0, c.target));
        EXPECT_EQ(vehicle.hasTurretTurned(0), c.turned);
        // The tolerance must stay well below 0.004, the gap between landing on 0.01 and taking a
        // full step of 0.01414.
        EXPECT_NEAR(heading(vehicle.getTurret(0).rotation), c.heading, 2e-4f);
    }
}

TEST_F(VehicleTurrets, ARangeStopsAtItsEdgeOnTheTargetsSide) {
    TurretSpec limited;
    limited.limited = true;
    // The range is the cosine of the angle allowed to either side: cos 45 degrees = 0.707. A
    // larger value therefore means a narrower range.
    limited.rotationRange = std::cos(HALF_PI / 2.0f);
    struct Case {
        const char* name;
        bool limited;
        float target;
        float heading;
        bool canAim;
    };
    // Kept 0.05 short of straight behind, where the heading would jump between pi and -pi and the
    // nearer side would be undecided.
    const float behindRight = Ogre::Math::PI - 0.05f;
    const Case cases[] = {
        {"behind on the right", true, behindRight, HALF_PI / 2.0f, false},
        {"behind on the left", true, -behindRight, -HALF_PI / 2.0f, false},
        {"within the range", true, 0.5f, 0.5f, true},
        {"no range turns freely", false, behindRight, behindRight, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vehicle& vehicle = spawn(define({c.limited ? limited : TurretSpec()}));
        const TurretControl control = aimAt(vehicle, 0, c.target);
        // The longest turn is 3.09 radians, about 219 steps of 0.01414, so 300 calls reach the
        // target or the edge with some to spare.
        for (int32_t i = 0; i < 300; ++i)
            vehicle.turnTurret(0, control);
        EXPECT_NEAR(heading(vehicle.getTurret(0).rotation), c.heading, 1e-3f);
        EXPECT_EQ(vehicle.canTurretAimAt(0, control.target), c.canAim);
    }
}

TEST_F(VehicleTurrets, MountsAndSeatsOnATurretFollowTheChain) {
    // Mount 0 rests a quarter turn to the right, 1 up; mount 1 rides it 2
    // ahead; a seat on mount 1 sits 1 further ahead.
    TurretSpec base;
    base.limited = true;
    base.midRotation = Ogre::Quaternion(Ogre::Radian(HALF_PI), Ogre::Vector3::UNIT_Y);
    base.turretOffset = Ogre::Vector3(0, 1, 0);
    TurretSpec riding;
    riding.parent_turret_index = 0;
    riding.turretOffset = Ogre::Vector3(0, 0, 2);
    riding.weaponOffset = Ogre::Vector3(0, 0.5f, 0);
    VehicleSpec& spec = define({base, riding});
    VehicleSlot seat;
    seat.type = VehicleSlot::PASSENGER;
    seat.attached_on_turret = 1;
    seat.seated.position = Ogre::Vector3(0, 0, 1);
    seat.leaving.rotation = Ogre::Quaternion(Ogre::Radian(Ogre::Math::PI), Ogre::Vector3::UNIT_Y);
    spec.addSlot(seat);
    Vehicle& vehicle = spawn(spec);
    const Ogre::Vector3 at = vehicle.getPosition();

    // The quarter turn of mount 0 carries the 2 ahead from +z to +x: (0, 1, 0) + (2, 0, 0) = (2,
    // 1, 0). The seat's 1 ahead turns the same way and gives (3, 1, 0).
    expectNear(vehicle.getTurretOrigin(1), at + Ogre::Vector3(2, 1, 0));
    expectNear(vehicle.getTurretWorldOrientation(1) * Ogre::Vector3::UNIT_Z, Ogre::Vector3::UNIT_X);
    expectNear(vehicle.getTurretMidOrientation(1) * Ogre::Vector3::UNIT_Z, Ogre::Vector3::UNIT_X);
    expectNear(vehicle.getSeatPosition(2), at + Ogre::Vector3(3, 1, 0));
    expectNear(vehicle.getSlotDirection(2), Ogre::Vector3::UNIT_X);
    // Leaving turns with the body, not the turret.
    expectNear(vehicle.getSlotExitDirection(2), Ogre::Vector3::NEGATIVE_UNIT_Z);
    // Slot -1 falls back to the body's forward axis, while an index past the last slot throws.
    // getSeatPosition is milder and answers 7 with the body's position.
    expectNear(vehicle.getSlotExitDirection(-1), vehicle.getForwardAxis());
    EXPECT_THROW(vehicle.getSlotExitDirection(3), std::out_of_range);
    expectNear(vehicle.getSeatPosition(7), at);
    // Each step places the weapon at its mount's origin plus its offset.
    vehicle.update(TURRET_STEP);
    expectNear(vehicle.getTurretWeapon(1)->getPosition(), vehicle.getTurretOrigin(1) + Ogre::Vector3(0, 0.5f, 0));
}

// A seat is boarded where its slot's position puts it (the entering pose),
// not at the middle of the body nor where the occupant then sits.
TEST_F(VehicleTurrets, ASeatIsBoardedAtItsEnteringPosition) {
    VehicleSpec& spec = define({TurretSpec()});
    VehicleSlot seat;
    seat.type = VehicleSlot::GUNNER;
    seat.entering.position = Ogre::Vector3(1.5f, 0, -1.6f);
    seat.seated.position = Ogre::Vector3(0, 0.4f, -0.9f);
    spec.addSlot(seat);
    Vehicle& vehicle = spawn(spec);
    const Ogre::Vector3 at = vehicle.getPosition();
    expectNear(vehicle.getSlotPosition(2), at + vehicle.getOrientation() * Ogre::Vector3(1.5f, 0, -1.6f));
    // The entering offset is sqrt(1.5 * 1.5 + 1.6 * 1.6) = 2.19 long, whereas the seated one is
    // under 1, so this bound tells the two poses apart.
    EXPECT_GT(vehicle.getSlotPosition(2).distance(at), 2.0f);
    expectNear(vehicle.getSlotPosition(0), at);
    // Slot 3 does not exist and yields the body's position, the same answer slot 0 gives with its
    // default entering pose.
    expectNear(vehicle.getSlotPosition(3), at);
}

TEST_F(VehicleTurrets, AGunnerFiresWithRecoilOnWeaponAndBody) {
    TurretSpec mount;
    mount.weapon_recoil = 0.1f;
    mount.physics_recoil = 0.01f;
    Vehicle& vehicle = spawn(define({mount}));
    vehicle.setSlotCharacter(1, &gunner);
    CountingWeapon& gun = weapon(vehicle, 0);
    // The fire control stays set during the later updates. With a second shot allowed, its recoil
    // would be added and the spring could not be followed back to rest.
    gun.shotsLeft = 1;
    const Ogre::Vector3 target = vehicle.getPosition() + Ogre::Vector3(10, 0, 0);
    vehicle.aimTurret(TurretControl::AIM_AND_FIRE, 0, target);
    const auto& body = vehicle.getParticleSystem()->particles();

    vehicle.update(TURRET_STEP);
    EXPECT_EQ(gun.shots, 1);
    EXPECT_EQ(gunner.getLastFireTarget(), target);
    EXPECT_TRUE(gunner.hasFiredRecently());
    // The shot's push away from the target on the top point.
    EXPECT_NEAR(body.back()->velocity().x, -0.01f, 1e-4f);
    // The spring's first step: back by the recoil, returning at 0.7 per s.
    EXPECT_FLOAT_EQ(vehicle.getTurret(0).recoilOffset, -0.1f);
    // The speed loses 0.7 / 60 = 0.0117 in the step, going from -0.1 to -0.0883. It is still
    // negative, so the weapon keeps moving back after the shot.
    EXPECT_NEAR(vehicle.getTurret(0).recoilSpeed, -0.1f + 0.7f * TURRET_STEP, 1e-6f);

    float deepest = 0.0f;
    for (int32_t i = 0; i < 20; ++i) {
        vehicle.update(TURRET_STEP);
        const VehicleTurret& turret = vehicle.getTurret(0);
        deepest = std::min(deepest, turret.recoilOffset);
        // The weapon rides its mount's z axis, which turns towards +x.
        const Ogre::Vector3 back = gun.getPosition() - vehicle.getTurretOrigin(0);
        EXPECT_NEAR(back.length(), -turret.recoilOffset, 1e-4f);
    }
    EXPECT_LT(deepest, -0.4f);
    // Exact equality is meant here: the spring has to end on 0 itself and not merely come close,
    // and its speed has to stop with it.
    EXPECT_EQ(vehicle.getTurret(0).recoilOffset, 0.0f) << "snapped back to rest";
    EXPECT_EQ(vehicle.getTurret(0).recoilSpeed, 0.0f);
}

TEST_F(VehicleTurrets, RestingTurnsBackWithAGunnerAndWithoutOneTheControlIsReleased) {
    struct Case {
        const char* name;
        bool seated;
        uint32_t mode;
        uint32_t modeAfter;
        bool turned;
    };
    const Case cases[] = {
        {"rest with a gunner", true, TurretControl::REST, TurretControl::REST, true},
        {"aim without a gunner", false, TurretControl::AIM, TurretControl::RELEASED, false},
        {"rest without a gunner", false, TurretControl::REST, TurretControl::RELEASED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vehicle& vehicle = spawn(define({TurretSpec()}));
        if (c.seated)
            vehicle.setSlotCharacter(1, &gunner);
        // Ten steps bring the heading to about 0.14, well short of 1.0, which leaves room to see
        // it fall. They also mark the turret as turned, so update has to clear that mark in the
        // cases without a gunner.
        for (int32_t i = 0; i < 10; ++i)
            vehicle.turnTurret(0, aimAt(vehicle, 0, 1.0f));
        const float before = heading(vehicle.getTurret(0).rotation);
        vehicle.aimTurret(c.mode, 0, vehicle.getPosition() + Ogre::Vector3(-10, 0, 0));
        vehicle.update(TURRET_STEP);
        EXPECT_EQ(vehicle.getTurretControls()[0].aimMode, c.modeAfter);
        // Any mode other than RELEASED counts as the trigger being down, REST included.
        EXPECT_EQ(vehicle.isTurretTriggerDown(0), c.modeAfter != TurretControl::RELEASED);
        EXPECT_EQ(vehicle.hasTurretTurned(0), c.turned);
        if (c.turned) {
            EXPECT_LT(heading(vehicle.getTurret(0).rotation), before) << "back towards the rest direction";
        }
        // An unknown mount has no trigger down, but asking whether it has turned throws.
        EXPECT_FALSE(vehicle.isTurretTriggerDown(5));
        EXPECT_THROW(vehicle.hasTurretTurned(5), std::out_of_range);
    }
}

}  // namespace
