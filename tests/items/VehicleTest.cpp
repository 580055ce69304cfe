/*
 * Drives a Vehicle through its public methods on flat ground, without a running game, and checks
 * body layout, rates, input filtering, driving, freezing and sleeping, self-destruction, repairer
 * search, impacts and tire contacts. A kit builds each definition and spawns the vehicle into a
 * block grid. Tests then either call one step directly, such as driveTire or updateTireOnGround,
 * or run whole frames made of the frozen test, update, ground pass and rest test, in that order.
 * Velocities and spins are per step rather than per second, so expected values carry the step
 * length and the tire radius. Vehicles keep pointers to seated soldiers and to the game, which
 * fixes the order in which the fixtures tear things down.
 */
#include "items/Vehicle.h"

#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/Owner.h"
#include "definitions/Trigger.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/RecordingResult.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/Steps.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using TestSupport::expectNear;
using TestSupport::RecordingAuralManager;
using TestSupport::SoldierKit;
using TestSupport::VehicleKit;

namespace {

using TestSupport::STEP;
// The y of the flat grid. A spawned vehicle's own position stands 0.35 above it, which is why
// 10.35 turns up in the expected positions.
const float GROUND = 10.0f;

// A game over flat ground at height 10 with a sound manager that records.
struct VehicleWorld : ::testing::Test {
    // The grid has to exist before spawn() looks up a block in it, and the recorder has to be
    // attached before an impact can play a sound.
    VehicleWorld() {
        GameTestAccess::buildFlatGrid(game, 1024.0f, GROUND);
        GameTestAccess::auralManager(game) = &aural;
    }
    ~VehicleWorld() override {
        // Vehicles go first, while the game still has its sound manager. The pointer is then
        // cleared because the recorder is a member of this fixture and the game merely borrows it.
        kit.vehicles.clear();
        GameTestAccess::auralManager(game) = nullptr;
    }

    // In an active block.
    Vehicle& spawn(VehicleSpec& spec, const Ogre::Vector3& at = Ogre::Vector3(100.0f, GROUND, 100.0f),
                   int32_t owner = -1) {
        // A place outside the grid gives null and is left alone. Without the activation an empty
        // vehicle would freeze at the first updateFrozenState() and frames would not move it.
        if (WorldBlock* block = game.getBlockGrid().getBlockAt(at))
            GameTestAccess::activateBlock(*block);
        return kit.spawn(&game, spec, at, owner);
    }
    // With a soldier in the driver seat, so that the inputs stay.
    Vehicle& spawnDriven(VehicleSpec& spec) {
        Vehicle& vehicle = spawn(spec);
        // Seat 0 is the driver seat of the kit's default definition. The seat holds a plain
        // pointer, so the soldier must outlive the vehicle or be taken out first.
        vehicle.setSlotCharacter(0, &driver);
        return vehicle;
    }

    // The game's ground pass over flat ground: every support point below it
    // is lifted by min(h - y, 0.15 + max(0, -n . v)) and resolved.
    static void groundPass(Vehicle& vehicle, float height = GROUND) {
        // Support points are the tires first and the roof points after them. A point at 9.7
        // falling 0.2 per step is lifted min(0.3, 0.15 + 0.2) = 0.3, all the way out. The same
        // point without vertical speed is lifted only 0.15 and needs another frame.
        for (int32_t i = 0; i < vehicle.getSupportPointCount(); ++i) {
            const Ogre::Vector3 point = vehicle.getSupportPoint(i);
            if (point.y >= height)
                continue;
            // Positive when the point moves down. A rising point gives a negative value, which
            // max() turns into 0, so the lift allowance never falls below 0.15.
            const float approach = -vehicle.getSupportPointVelocity(i).y;
            const float lift = std::min(height - point.y, 0.15f + std::max(0.0f, approach));
            float out = 0.0f;
            vehicle.resolveSupportContact(i, point + Ogre::Vector3(0.0f, lift, 0.0f), Ogre::Vector3::UNIT_Y, 0,
                                          out);
        }
    }
    // One update as the game runs a vehicle on this ground.
    static void frame(Vehicle& vehicle, float height = GROUND) {
        // The frozen state is settled first because update() does not move a frozen vehicle. A
        // sleeping body skips the ground pass, so contacts cannot disturb it, and sleep is judged
        // last, after the contacts have corrected the body.
        vehicle.updateFrozenState();
        vehicle.update(STEP);
        if (!vehicle.isAtRest())
            groundPass(vehicle, height);
        vehicle.updateRestState();
    }
    static void frames(Vehicle& vehicle, int32_t count, float height = GROUND) {
        for (int32_t i = 0; i < count; ++i)
            frame(vehicle, height);
    }

    // Members are destroyed in reverse order: the kit with its vehicles goes first, then the
    // driver they may point to, then the game, and the recorder last. Reordering these fields
    // would leave pointers to destroyed objects during teardown.
    RecordingAuralManager aural;
    Game game{nullptr};
    Character driver;
    VehicleKit kit;
};

// --- Construction, specification and reset

TEST_F(VehicleWorld, BodiesOfFourAndSixTires) {
    struct Case {
        int32_t tires;
        size_t particles;
        size_t sticks;
        std::vector<float> tireInverseMasses;
    };
    // Tire count, then expected particles, sticks and the inverse mass of each tire. Tires take
    // the first particle indices, so the list is compared from index 0, and both bodies have five
    // further particles: 9 - 4 and 11 - 6.
    const Case cases[] = {{4, 9, 24, {1.0f, 1.0f, 0.9f, 0.9f}}, {6, 11, 33, {1.0f, 1.0f, 5.0f, 5.0f, 0.9f, 0.9f}}};
    for (const Case& c : cases) {
        Vehicle& vehicle = spawn(kit.define(c.tires));
        const Verlet::ParticleSystem& body = *vehicle.getParticleSystem();
        EXPECT_EQ(body.particles().size(), c.particles) << c.tires;
        EXPECT_EQ(body.sticks().size(), c.sticks) << c.tires;
        for (size_t i = 0; i < c.tireInverseMasses.size(); ++i)
            EXPECT_FLOAT_EQ(body.particles()[i]->inverseMass(), c.tireInverseMasses[i]) << c.tires << " tire " << i;
        // Two buttons exist before a turret is added; each turret weapon adds to them, as the
        // turret test further down shows.
        EXPECT_EQ(vehicle.getButtons().size(), 2u);
    }
}

// Spin is in turns per step: speed * step / (2 * pi * radius). With radius 0.35 the circumference
// is 2.199, so 20 / 60 / 2.199 = 0.1516 forward and 5 / 60 / 2.199 = 0.0379 in reverse, which is
// stored negative.
TEST_F(VehicleWorld, RatesComeFromTheDefinitionPerStep) {
    VehicleSpec& spec = kit.define();
    spec.max_speed = 20.0f;
    spec.max_reverse_speed = 5.0f;
    Vehicle& vehicle = spawn(spec);
    EXPECT_NEAR(vehicle.getMaxSpinRate(), 0.1516f, 1e-4f);
    EXPECT_NEAR(vehicle.getReverseSpinRate(), -0.0379f, 1e-4f);
    EXPECT_NEAR(vehicle.getMaxStepSpeed(), 20.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(vehicle.getMaxSpeed(), 20.0f, 1e-4f);
}

TEST_F(VehicleWorld, CharacterBoxIsTheCollisionBoxNarrowed) {
    struct Case {
        float width;
        float expected;
    };
    // Width and length each lose 0.56 in total while the height stays. So 1.0 becomes 0.44 and the
    // length 4.0 becomes 3.44, and the width 0.4 is held at 0 instead of turning into a negative,
    // inverted box.
    for (const Case& c : {Case{1.0f, 0.44f}, Case{0.4f, 0.0f}}) {
        VehicleSpec& spec = kit.define();
        spec.collisionBox = Ogre::AxisAlignedBox(-c.width / 2, 0.0f, -2.0f, c.width / 2, 1.0f, 2.0f);
        Vehicle& vehicle = spawn(spec);
        EXPECT_NEAR(vehicle.getCharacterCollisionBox().getSize().x, c.expected, 1e-5f) << c.width;
        EXPECT_NEAR(vehicle.getCharacterCollisionBox().getSize().z, 3.44f, 1e-5f);
        EXPECT_NEAR(vehicle.getCharacterCollisionBox().getSize().y, 1.0f, 1e-5f);
    }
}

TEST_F(VehicleWorld, SpawnStandsTheBuiltShapeAtThePlace) {
    VehicleSpec& spec = kit.define();
    Vehicle& vehicle = spawn(spec, Ogre::Vector3(100.0f, 10.0f, 200.0f), 1);
    // The place given to spawn is the ground under the vehicle; the reported position lies 0.35
    // higher. The faction passed as owner becomes both holder and owner.
    expectNear(vehicle.getPosition(), Ogre::Vector3(100.0f, 10.35f, 200.0f));
    expectNear(vehicle.getForward(), Ogre::Vector3::UNIT_Z);
    expectNear(vehicle.getRight(), Ogre::Vector3::UNIT_X);
    expectNear(vehicle.getUp(), Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(vehicle.getOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Radian(1e-5f)));
    EXPECT_EQ(vehicle.getHolderId(), 1);
    EXPECT_EQ(vehicle.getOwnerId(), 1);
    EXPECT_EQ(vehicle.getWaterState(), Vehicle::WATER_DRY);
    EXPECT_FALSE(vehicle.isAtRest());
    // Ground corners: the character box's footprint at the vehicle's height.
    expectNear(vehicle.getGroundCorner(0), Ogre::Vector3(100.0f - 0.72f, 10.35f, 200.0f - 1.22f));
    expectNear(vehicle.getGroundCorner(3), Ogre::Vector3(100.0f + 0.72f, 10.35f, 200.0f + 1.22f));
}

TEST_F(VehicleWorld, ResetRunsTheCreateEventsUnlessSilent) {
    std::vector<ResultContext> applied;
    VehicleSpec& spec = kit.define();
    // Two events share one recorder list, one fired by creation and one by destruction. A count of
    // exactly two after two loud resets therefore shows both that each reset fires the create
    // event once and that the destroy event stays quiet.
    spec.events.emplace_back();
    spec.events.back().trigger.reset(new CreateTrigger());
    spec.events.back().result.reset(new TestSupport::RecordingResult(applied));
    spec.events.emplace_back();
    spec.events.back().trigger.reset(new DestroyTrigger());
    spec.events.back().result.reset(new TestSupport::RecordingResult(applied));
    Vehicle& vehicle = spawn(spec, Ogre::Vector3(50.0f, GROUND, 50.0f), 2);
    // Spawning through the kit has applied no result up to here, so the list counts only the
    // resets below.
    EXPECT_TRUE(applied.empty());
    vehicle.reset(false);
    vehicle.reset(false);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].factionId, 2);
    EXPECT_EQ(applied[0].game, &game);
    // The result is applied with the vehicle's forward axis as direction and its up axis as
    // normal, here unrotated, and with the owner's faction.
    expectNear(applied[0].direction, Ogre::Vector3::UNIT_Z);
    expectNear(applied[0].normal, Ogre::Vector3::UNIT_Y);
    vehicle.reset(true);
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(VehicleWorld, ResetBringsEveryTimerAndFlagBack) {
    VehicleSpec& spec = kit.define();
    spec.time_to_live = 5.0f;
    Vehicle& vehicle = spawnDriven(spec);
    // Lock, health, activity and input are all moved off their starting values, and a driver sits
    // inside. A silent reset must undo each of them, including emptying the seat.
    vehicle.setLocked(true);
    vehicle.setHealth(-1.0f, nullptr);
    vehicle.setActive(false);
    vehicle.steer(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    vehicle.reset(true);
    EXPECT_FALSE(vehicle.isLocked());
    EXPECT_FALSE(vehicle.isBroken());
    EXPECT_TRUE(vehicle.isActive());
    EXPECT_FLOAT_EQ(vehicle.getHealth(), spec.max_health);
    EXPECT_FALSE(vehicle.hasOccupant());
    EXPECT_EQ(vehicle.getControlInput(), Ogre::Vector3::ZERO);
}

TEST_F(VehicleWorld, UnsupportedTireCountStops) {
    TestSupport::LogCapture log;
    VehicleSpec& spec = kit.define();
    spec.tirePositions.resize(2);
    spec.key = "bike";
    // Made by hand and attached to the game first, so that the exception comes out of setSpec()
    // itself and not out of a kit helper.
    Vehicle vehicle;
    vehicle.attachToGame(&game);
    // The bad count is both logged with the definition's key and thrown. Only 4 and 6 tires are
    // built in these tests.
    EXPECT_THROW(vehicle.setSpec(&spec), TextException);
    EXPECT_TRUE(log.contains("ERROR, unsupported tire count 2, key=bike"));
    clearHalt();
}

TEST_F(VehicleWorld, SeatsOutsideTheVehicleAreABrokenInvariant) {
    TestSupport::LogCapture log;
    Vehicle& vehicle = spawn(kit.define());
    // The default definition has a single seat, so index 0 is the last valid one and 1 is already
    // out of range. The bad index is reported and thrown, not ignored, unlike an unknown turret
    // index in aimTurret().
    EXPECT_THROW(vehicle.setSlotCharacter(1, &driver), TextException);
    EXPECT_TRUE(log.contains("CHECK: vehicle, slot error, 1"));
    clearHalt();
}

// --- Inputs and seats

TEST_F(VehicleWorld, ThrottleNeedsMoreThanAFifth) {
    Vehicle& vehicle = spawnDriven(kit.define());
    struct Case {
        float z;
        float throttle;
    };
    // The threshold is strict on both sides: 0.2 gives nothing and 0.21 gives full throttle. Past
    // it the input is not proportional, so -0.5 becomes a full -1.
    for (const Case& c : {Case{0.2f, 0.0f}, Case{0.21f, 1.0f}, Case{-0.2f, 0.0f}, Case{-0.5f, -1.0f}}) {
        vehicle.steer(Ogre::Vector3(0.0f, 0.0f, c.z));
        EXPECT_EQ(vehicle.getControlInput().z, c.throttle) << c.z;
    }
}

TEST_F(VehicleWorld, SteeringIsIgnoredWithoutADriverSeatOrBelowSteerableHealth) {
    VehicleSlot passenger;
    passenger.type = VehicleSlot::PASSENGER;
    // The question is whether the definition has a driver seat, not whether somebody sits in it:
    // the tracked and wheeled vehicles of the next test are steered with the seat empty.
    Vehicle& seatless = spawn(kit.defineWithSeats({passenger}));
    seatless.steer(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(seatless.getControlInput(), Ogre::Vector3::ZERO);

    VehicleSpec& spec = kit.define();
    spec.min_health_to_steer = 0.5f;
    Vehicle& damaged = spawn(spec);
    // Health 0.4 lies below the 0.5 needed to steer but above 0, so the vehicle is damaged yet not
    // broken and only the steering limit can reject the input.
    damaged.setHealth(0.4f, nullptr);
    damaged.steer(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(damaged.getControlInput(), Ogre::Vector3::ZERO);
}

TEST_F(VehicleWorld, TrackedSlowSteersAtOnceWheeledAlwaysSmooths) {
    VehicleSpec& tracked = kit.define();
    tracked.tracked = true;
    Vehicle& tank = spawn(tracked);
    tank.steer(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    // The tracked vehicle is standing still here, and one call takes the full input over.
    EXPECT_FLOAT_EQ(tank.getControlInput().x, 1.0f);

    Vehicle& car = spawn(kit.define());
    car.steer(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(car.getControlInput().x, 0.4f);
    car.steer(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    // Each call keeps 0.6 of the old value and adds 0.4 of the new input: 0, then 0.4, then 0.4 *
    // 0.6 + 0.4 = 0.64. The value approaches 1 without passing it, so a test that needs hard
    // steering has to call steer() several times.
    EXPECT_FLOAT_EQ(car.getControlInput().x, 0.4f * 0.6f + 0.4f);
}

TEST_F(VehicleWorld, ReleasingATurretKeepsItsTarget) {
    VehicleSpec& spec = kit.define();
    // The definition offers one turret place, but the weapon has to be added separately by
    // addTurret(), which also brings the third button.
    spec.turrets.resize(1);
    Vehicle& vehicle = spawn(spec);
    vehicle.aimTurret(TurretControl::AIM, 0, Ogre::Vector3(1, 2, 3));
    EXPECT_FALSE(vehicle.getTurretControls()[0].trigger.isDown()) << "no turret carries a weapon yet";
    vehicle.addTurret(new Weapon());
    ASSERT_EQ(vehicle.getButtons().size(), 3u);

    vehicle.aimTurret(TurretControl::AIM_AND_FIRE, 0, Ogre::Vector3(1, 2, 3));
    EXPECT_TRUE(vehicle.getTurretControls()[0].trigger.isDown());
    // The target passed with a release is dropped, so the turret keeps (1, 2, 3) instead of
    // swinging to (9, 9, 9).
    vehicle.aimTurret(TurretControl::RELEASED, 0, Ogre::Vector3(9, 9, 9));
    const TurretControl& control = vehicle.getTurretControls()[0];
    EXPECT_EQ(control.aimMode, TurretControl::RELEASED);
    EXPECT_FALSE(control.trigger.isDown());
    EXPECT_EQ(control.target, Ogre::Vector3(1, 2, 3));
    // There is only turret 0. Aiming turret 1 is ignored without an error and must not reach its
    // neighbour's control.
    vehicle.aimTurret(TurretControl::AIM, 1, Ogre::Vector3(5, 5, 5));
    EXPECT_EQ(control.aimMode, TurretControl::RELEASED);
}

TEST_F(VehicleWorld, SeatQueries) {
    VehicleSlot driverSeat;
    VehicleSlot gunnerSeat;
    gunnerSeat.type = VehicleSlot::GUNNER;
    gunnerSeat.turrets = {0};
    VehicleSpec& spec = kit.defineWithSeats({driverSeat, driverSeat, gunnerSeat});
    spec.turrets.resize(1);
    Vehicle& vehicle = spawn(spec, Ogre::Vector3(30.0f, GROUND, 30.0f), 3);
    Character second;
    // The soldier goes into the second driver seat while the first stays empty, so getDriver()
    // finds nobody although the vehicle is occupied.
    vehicle.setSlotCharacter(1, &second);
    EXPECT_EQ(vehicle.getDriver(), nullptr) << "only the first driver seat counts";
    EXPECT_EQ(vehicle.getGunnerOfTurret(-1), nullptr);
    // The argument is the faction to report when no occupant has a person. Without an argument the
    // answer falls back to faction 3, the one the vehicle was spawned with. The soldier still
    // fills his seat for hasOccupant().
    EXPECT_EQ(vehicle.getOccupantFaction(7), 7) << "a body without a person counts as nobody";
    EXPECT_EQ(vehicle.getOccupantFaction(), 3);
    EXPECT_TRUE(vehicle.hasOccupant());
    EXPECT_TRUE(vehicle.hasEmptySlot());
    EXPECT_FALSE(vehicle.isFull());
    vehicle.setHolderId(3, true);
    EXPECT_EQ(vehicle.getHolderId(), 3);
}

// --- Drive

TEST_F(VehicleWorld, FullThrottleRunsForwardWithinTheTopSpeedThenRests) {
    Vehicle& vehicle = spawnDriven(kit.define());
    const Ogre::Vector3 start = vehicle.getPosition();
    float fastest = 0.0f;
    // The first 61 frames are left out of the top speed so that settling onto the ground does not
    // count. Velocity is distance per step and is measured on the ground plane, hence the
    // comparison with getMaxStepSpeed() and not getMaxSpeed().
    for (int32_t i = 0; i < 600; ++i) {
        vehicle.steer(Ogre::Vector3(0.0f, 0.0f, 1.0f));
        frame(vehicle);
        if (i > 60)
            fastest = std::max(fastest, Ogre::Vector2(vehicle.getVelocity().x, vehicle.getVelocity().z).length());
    }
    const Ogre::Vector3 travelled = vehicle.getPosition() - start;
    EXPECT_GT(travelled.z, 20.0f);
    EXPECT_LT(std::fabs(travelled.x), 0.05f * travelled.z);
    EXPECT_LE(fastest, vehicle.getMaxStepSpeed() * 1.05f);
    EXPECT_GT(fastest, vehicle.getMaxStepSpeed() * 0.5f);

    // Stays -1 when the vehicle never falls asleep within 3600 frames; the loop ends at the first
    // sleeping frame.
    int32_t rested = -1;
    for (int32_t i = 0; i < 3600 && rested < 0; ++i) {
        vehicle.steer(Ogre::Vector3::ZERO);
        frame(vehicle);
        if (vehicle.isAtRest())
            rested = i;
    }
    ASSERT_GE(rested, 0) << "a released vehicle comes to rest";
    const Ogre::Vector3 parked = vehicle.getPosition();
    // Sleep has to hold with no input at all: over 600 more frames the body may not creep by even
    // 0.001.
    frames(vehicle, 600);
    EXPECT_TRUE(vehicle.isAtRest());
    EXPECT_LT(vehicle.getPosition().distance(parked), 1e-3f);

    for (int32_t i = 0; i < 60; ++i) {
        vehicle.steer(Ogre::Vector3(0.0f, 0.0f, -1.0f));
        frame(vehicle);
    }
    EXPECT_FALSE(vehicle.isAtRest()) << "reverse throttle wakes it";
    EXPECT_LT(vehicle.getPosition().z, parked.z - 0.1f);
}

TEST_F(VehicleWorld, TheLimiterStopsSpinGrowing) {
    VehicleSpec& spec = kit.define();
    spec.max_limiter_speed = 9.0f;
    Vehicle& vehicle = spawnDriven(spec);
    vehicle.setLimiterButton(true);
    // The speed limit converted to turns per step: with radius 0.35 and a step of 1/60, 9 / 60 /
    // 2.199 = 0.068.
    const float limit = 9.0f * STEP / (2.0f * Ogre::Math::PI * vehicle.getTireRadius());
    float highest = 0.0f;
    for (int32_t i = 0; i < 600; ++i) {
        vehicle.steer(Ogre::Vector3(0.0f, 0.0f, 1.0f));
        vehicle.setLimiterButton(true);
        frame(vehicle);
        highest = std::max(highest, vehicle.getTire(2).spin);
    }
    EXPECT_GT(highest, limit * 0.9f);
    // The limiter stops further growth instead of cutting the spin back, so one last step may
    // overshoot the limit, by less than one step of acceleration.
    EXPECT_LT(highest, limit + vehicle.getAccelerationRate() * STEP);
}

TEST_F(VehicleWorld, TrackedSteeringRunsTheSidesAgainstEachOther) {
    VehicleSpec& spec = kit.define(6);
    spec.tracked = true;
    Vehicle& vehicle = spawnDriven(spec);
    // A standing tracked vehicle takes the steering over at once, so this single call already
    // gives the full difference between the sides.
    vehicle.steer(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    for (int32_t i = 0; i < 6; ++i) {
        VehicleTire& tire = vehicle.getTire(i);
        // Spin starts from 0 so that its sign comes from this one call alone. Even indices lie on
        // one side and odd ones on the other, and with full steering the second side runs
        // backwards despite forward throttle.
        tire.spin = 0.0f;
        vehicle.driveTire(tire, i, STEP);
        if (i % 2 == 0)
            EXPECT_GT(tire.spin, 0.0f) << i;
        else
            EXPECT_LT(tire.spin, 0.0f) << i;
    }
    // Standing, steering without throttle brakes every track to a stop.
    vehicle.steer(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < 6; ++i) {
        VehicleTire& tire = vehicle.getTire(i);
        tire.spin = 0.001f;
        vehicle.driveTire(tire, i, STEP);
        EXPECT_EQ(tire.spin, 0.0f) << i;
    }
}

TEST_F(VehicleWorld, WheeledBrakesToAStopInOneStepThenReverses) {
    Vehicle& vehicle = spawnDriven(kit.define());
    vehicle.steer(Ogre::Vector3(0.0f, 0.0f, -1.0f));
    VehicleTire& tire = vehicle.getTire(2);
    // The brake is held at 0 when it would carry the spin past it. Reverse drive starts only with
    // the next call, so one step never goes straight from forward to reverse.
    tire.spin = 0.1f;
    vehicle.driveTire(tire, 2, STEP);
    EXPECT_EQ(tire.spin, 0.0f);
    vehicle.driveTire(tire, 2, STEP);
    EXPECT_LT(tire.spin, 0.0f);
}

// A definition may give a vehicle no top speed; it must stand, not fill the
// world with NaN through the shares of its top speed and spin.
TEST_F(VehicleWorld, WithoutATopSpeedAVehicleStaysFiniteAndStill) {
    struct Case {
        const char* what;
        int32_t tires;
        bool tracked;
    };
    const Case cases[] = {{"wheeled", 4, false}, {"tracked", 6, true}};
    const Ogre::Vector3 inputs[] = {Ogre::Vector3(0.0f, 0.0f, 1.0f), Ogre::Vector3(1.0f, 0.0f, 1.0f),
                                    Ogre::Vector3(0.0f, 0.0f, -1.0f), Ogre::Vector3(-1.0f, 0.0f, 0.0f)};
    for (const Case& c : cases) {
        VehicleSpec& spec = kit.define(c.tires);
        spec.max_speed = 0.0f;
        spec.max_reverse_speed = 0.0f;
        spec.tracked = c.tracked;
        // The x offset depends on the tire count, 180 for four and 220 for six, which keeps the
        // two vehicles apart.
        Vehicle& vehicle = spawn(spec, Ogre::Vector3(100.0f + 20.0f * float(c.tires), GROUND, 100.0f));
        Character driver;
        vehicle.setSlotCharacter(0, &driver);
        // Lets the vehicle settle first, so that the later distance check measures driving and not
        // the drop onto its tires.
        frames(vehicle, 60);
        const Ogre::Vector3 parked = vehicle.getPosition();
        for (const Ogre::Vector3& input : inputs) {
            for (int32_t i = 0; i < 120; ++i) {
                vehicle.steer(input);
                frame(vehicle);
                const Ogre::Vector3 at = vehicle.getPosition();
                // Checked after every frame, because a NaN would spread through the whole body and
                // the failing input would be lost by the end of the loop.
                ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << c.what << " " << i;
                ASSERT_TRUE(std::isfinite(vehicle.getTurnRateFromTires())) << c.what;
            }
        }
        EXPECT_EQ(vehicle.getTurnRateFromTires(), 0.0f) << c.what;
        EXPECT_LT(vehicle.getPosition().distance(parked), 0.05f) << c.what;
        // The driver lives for one pass of the loop but the vehicle stays in the kit, so the seat
        // must be emptied before he goes out of scope.
        vehicle.setSlotCharacter(0, nullptr);
    }

    // In water, where the shares of the top speed scale the slip and the braking.
    VehicleSpec& spec = kit.define();
    spec.max_speed = 0.0f;
    spec.can_steer_on_ground = false;
    spec.can_steer_in_water = true;
    Vehicle& boat = spawnDriven(spec);
    boat.setWaterState(Vehicle::WATER_DEEP);
    boat.steer(Ogre::Vector3(0.0f, 0.0f, -1.0f));
    VehicleTire& tire = boat.getTire(0);
    // Spin and forward motion against a reverse input lead into the braking path, where a share of
    // a zero top speed would be a division by zero.
    tire.spin = 0.05f;
    TestSupport::VehicleKit::setVelocity(boat, Ogre::Vector3(0.0f, 0.0f, 0.1f));
    boat.updateTireInWater(0);
    const Ogre::Vector3 at = tire.particle->position();
    EXPECT_TRUE(std::isfinite(tire.slip) && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
}

TEST_F(VehicleWorld, SlipIsSharedAcrossTheTires) {
    Vehicle& vehicle = spawn(kit.define());
    frames(vehicle, 1);
    for (int32_t i = 0; i < 4; ++i) {
        // Two tires slip fully and two not at all, a mean of 0.5. The expected values fit each
        // tire moving 0.4 of the way to that mean: 1 - 0.4 * 0.5 = 0.8 and 0 + 0.4 * 0.5 = 0.2.
        vehicle.getTire(i).slip = i < 2 ? 1.0f : 0.0f;
        vehicle.getTire(i).contactTimer = 0.0f;
    }
    vehicle.update(STEP);
    EXPECT_NEAR(vehicle.getTire(0).slip, 0.8f, 1e-6f);
    EXPECT_NEAR(vehicle.getTire(3).slip, 0.2f, 1e-6f);
}

// --- Self-destruction

TEST_F(VehicleWorld, LandVehiclesDrownBelowTheirWaterDepth) {
    VehicleSpec& spec = kit.define();
    spec.max_water_depth = 2.0f;
    Vehicle& vehicle = spawn(spec, Ogre::Vector3(40.0f, -0.5f, 40.0f));
    // Only update() is run, as the fixture's ground pass would lift a vehicle lying below height
    // 10. The first update finds the deep water with health still whole, and the second one
    // destroys the vehicle.
    vehicle.update(STEP);
    EXPECT_EQ(vehicle.getWaterState(), Vehicle::WATER_DEEP);
    EXPECT_FLOAT_EQ(vehicle.getHealth(), 1.0f);
    vehicle.update(STEP);
    EXPECT_TRUE(vehicle.isBroken());

    Vehicle& wading = spawn(spec, Ogre::Vector3(40.0f, 0.5f, 60.0f));
    // Two updates as well, the number that destroyed the deeper vehicle, so surviving them shows
    // that shallow water is harmless to it.
    wading.update(STEP);
    wading.update(STEP);
    EXPECT_EQ(wading.getWaterState(), Vehicle::WATER_SHALLOW);
    EXPECT_FLOAT_EQ(wading.getHealth(), 1.0f);
}

TEST_F(VehicleWorld, BoatsStrandOnTheirFirstOrLastTire) {
    VehicleSpec& spec = kit.define(6);
    spec.can_steer_on_ground = false;
    spec.can_steer_in_water = true;
    struct Case {
        int32_t tire;
        bool destroyed;
    };
    for (const Case& c : {Case{0, true}, Case{5, true}, Case{2, false}}) {
        Vehicle& boat = spawn(spec);
        // A running contact timer means that the tire touched ground lately. It is set by hand, so
        // exactly one tire counts as stranded; the first and the last of six destroy the boat and
        // a middle one does not.
        boat.getTire(c.tire).contactTimer = 0.1f;
        boat.update(STEP);
        EXPECT_EQ(boat.isBroken(), c.destroyed) << c.tire;
        // On dry land a boat's tires neither turn nor grip.
        EXPECT_EQ(boat.getTire(3).spin, 0.0f);
        EXPECT_EQ(boat.getTire(3).slip, 1.0f);
    }
}

TEST_F(VehicleWorld, TimeToLiveRunsOutOnTheSixtyFirstUpdate) {
    VehicleSpec& spec = kit.define();
    spec.time_to_live = 1.0f;
    Vehicle& vehicle = spawn(spec);
    // One second is 60 steps of 1/60. The vehicle is still whole after using them up and breaks
    // with the next update.
    frames(vehicle, 60);
    EXPECT_FLOAT_EQ(vehicle.getHealth(), 1.0f);
    frame(vehicle);
    EXPECT_TRUE(vehicle.isBroken());

    // A mirroring client leaves the timer alone but counts the unsteerable
    // one, and looks for no repairer.
    spec.time_to_live_unsteerable = 0.06f;
    spec.min_health_to_steer = 0.5f;
    GameTestAccess::slaveMode(game) = true;
    Vehicle& mirrored = spawn(spec);
    mirrored.setHealth(0.2f, nullptr);
    frames(mirrored, 3);
    EXPECT_FLOAT_EQ(mirrored.getHealth(), 0.2f);
    frame(mirrored);
    EXPECT_TRUE(mirrored.isBroken());
    GameTestAccess::slaveMode(game) = false;
}

TEST_F(VehicleWorld, TwoRoofContactsDestroyAtOnceWithoutADelay) {
    VehicleSpec& spec = kit.define();
    // A negative time means no delay: the vehicle breaks in the first update that finds two roof
    // contacts.
    spec.destroy_on_top_hit_time = -1.0f;
    Vehicle& vehicle = spawn(spec);
    float out = 0.0f;
    // Roof points follow the tires in the support point numbering, so the tire count is the index
    // of the first roof point.
    const int32_t roof = vehicle.getTireCount();
    vehicle.resolveSupportContact(roof, vehicle.getSupportPoint(roof), Ogre::Vector3::UNIT_Y, 0, out);
    vehicle.update(STEP);
    EXPECT_FLOAT_EQ(vehicle.getHealth(), 1.0f) << "one roof point is not enough";
    // The first roof contact has outlived the update above, so this second point brings the list
    // to two without repeating the first.
    vehicle.resolveSupportContact(roof + 1, vehicle.getSupportPoint(roof + 1), Ogre::Vector3::UNIT_Y, 0, out);
    EXPECT_EQ(vehicle.getTopHitContacts().size(), 2u);
    vehicle.update(STEP);
    EXPECT_TRUE(vehicle.isBroken());
    // The update that breaks the vehicle also empties the list, so the check below starts from
    // none.
    EXPECT_TRUE(vehicle.getTopHitContacts().empty());

    vehicle.setActive(false);
    vehicle.resolveSupportContact(roof, vehicle.getSupportPoint(roof), Ogre::Vector3::UNIT_Y, 0, out);
    EXPECT_TRUE(vehicle.getTopHitContacts().empty()) << "an inactive vehicle records no roof contact";
}

// --- Repairer search

namespace {

// A damaged vehicle in a battle of two factions, and soldiers around it with
// a weapon in hand.
struct RepairerSearch : ::testing::Test {
    RepairerSearch() {
        kit.addFaction(1);
        wrench = kit.addWeapon("wrench.weapon");
        // These three settings tell the wrench from the rifle, which keeps its defaults. The
        // search must accept the first weapon and pass over the second.
        wrench->weaponClass = 5;
        wrench->affect_vehicles = true;
        wrench->success_probability = -3.0f;
        rifle = kit.addWeapon("rifle.weapon");
        vehicle = &vehicles.spawn(&kit.game, vehicles.define(), AT);
        // Half health makes the vehicle worth repairing; with full health the search returns
        // nobody and every positive case would fail.
        vehicle->setHealth(0.5f, nullptr);
        const Ogre::Vector3 size = vehicle->getBoundingBox().getSize();
        // Taken from the box of the spawned vehicle and not written as a number, so that the cases
        // keep their meaning if the kit's default shape changes.
        reach = 2.0f * std::max(size.x, size.z);
    }
    // Runs before the members are destroyed, while the soldiers, vehicles and game still exist.
    ~RepairerSearch() override { kit.releaseListed(); }

    // The weapon is set as primary and as current because the search goes by what the soldier has
    // in hand.
    Fighter* soldierAt(const Ogre::Vector3& offset, WeaponSpec* inHand, int32_t faction) {
        Fighter* soldier = kit.placeSoldier(AT + offset, faction);
        Weapon* weapon = kit.makeWeapon(inHand);
        soldier->setPrimaryWeapon(weapon);
        soldier->setCurrentWeapon(weapon);
        return soldier;
    }

    const Ogre::Vector3 AT{100.0f, 0.0f, 100.0f};
    // Declared before the vehicles and so destroyed after them, since this kit holds the game to
    // which they are attached.
    SoldierKit kit{1024.0f};
    VehicleKit vehicles;
    WeaponSpec* wrench = nullptr;
    WeaponSpec* rifle = nullptr;
    Vehicle* vehicle = nullptr;
    float reach = 0.0f;
};

}  // namespace

// Reach is twice the larger ground side of the vehicle's box, measured on
// the ground plane whatever the height.
TEST_F(RepairerSearch, ReachIsTwiceTheLargerSideOnTheGround) {
    ASSERT_GT(reach, 6.0f);
    // Offsets in reaches.
    struct Case {
        const char* what;
        Ogre::Vector3 offset;
        bool found;
    };
    // The diagonals show that reach is a circle and not a square: 0.6 on both axes is sqrt(0.72) =
    // 0.85, inside, while 0.75 on both is 1.06, outside although each axis alone is within reach.
    // The last case is five reaches up and still counts, as height is left out.
    const Case cases[] = {
        {"ahead, within", Ogre::Vector3(0.0f, 0.0f, 0.98f), true},
        {"ahead, beyond", Ogre::Vector3(0.0f, 0.0f, 1.02f), false},
        {"aside, within", Ogre::Vector3(-0.98f, 0.0f, 0.0f), true},
        {"diagonal 0.85 away", Ogre::Vector3(0.6f, 0.0f, 0.6f), true},
        {"diagonal 1.06 away", Ogre::Vector3(0.75f, 0.0f, -0.75f), false},
        {"high above", Ogre::Vector3(0.2f, 5.0f, 0.0f), true},
    };
    // Listed in the vehicle's block; only his place changes.
    Fighter* repairer = soldierAt(Ogre::Vector3::ZERO, wrench, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        repairer->setPosition(AT + c.offset * reach);
        // One soldier and one vehicle serve all cases, so a miss after a hit also shows that each
        // search replaces the former result, with -1 for nobody.
        vehicle->findRepairer();
        EXPECT_EQ(vehicle->hasRepairer(), c.found);
        EXPECT_EQ(vehicle->getRepairerFactionId(), c.found ? 1 : -1);
    }
}

// The dead, the wounded and those with another weapon in hand are passed
// over; the first able repairer in reach gives his faction.
TEST_F(RepairerSearch, SkipsTheDeadTheWoundedAndOtherWeapons) {
    // The unfit soldiers belong to faction 0 and the fit one to faction 1, so the reported faction
    // tells who was picked. They also stand closer than he does.
    soldierAt(Ogre::Vector3(1.0f, 0.0f, 0.0f), wrench, 0)->getPerson()->setDead(true);
    soldierAt(Ogre::Vector3(1.0f, 0.0f, 0.0f), wrench, 0)->setWounded(true, Ogre::Vector3::UNIT_X);
    soldierAt(Ogre::Vector3(1.0f, 0.0f, 0.0f), rifle, 0);
    vehicle->findRepairer();
    EXPECT_EQ(vehicle->getRepairerFactionId(), -1);
    soldierAt(Ogre::Vector3(2.0f, 0.0f, 0.0f), wrench, 1);
    vehicle->findRepairer();
    EXPECT_EQ(vehicle->getRepairerFactionId(), 1);

    // A whole vehicle needs nobody.
    vehicle->setHealth(1.0f, nullptr);
    vehicle->findRepairer();
    EXPECT_EQ(vehicle->getRepairerFactionId(), -1);
}

// A frozen vehicle (empty in an inactive block) forgets its repairer and
// looks for none.
TEST_F(RepairerSearch, AFrozenVehicleLooksForNobody) {
    soldierAt(Ogre::Vector3(1.0f, 0.0f, 0.0f), wrench, 1);
    vehicle->findRepairer();
    ASSERT_EQ(vehicle->getRepairerFactionId(), 1);
    // This fixture does not activate the vehicle's block and the seats are empty, so the vehicle
    // freezes although a repairer stands beside it.
    vehicle->updateFrozenState();
    ASSERT_TRUE(vehicle->isFrozen());
    vehicle->findRepairer();
    EXPECT_EQ(vehicle->getRepairerFactionId(), -1);
}

// --- Contacts and body state

TEST_F(VehicleWorld, ARestingTireBarelyOffTheGroundStaysAsleep) {
    Vehicle& vehicle = spawn(kit.define());
    vehicle.getParticleSystem()->setAtRest(true);
    VehicleTire& tire = vehicle.getTire(1);
    const Ogre::Vector3 before = tire.particle->position();
    // Starts at -1 so that the 0 expected below proves the call wrote it even on the path that
    // leaves the body asleep.
    float out = -1.0f;
    // A correction of 0.0004 is too small to wake the body. The tire keeps its place, but the
    // contact timer and the surface are still recorded, so a parked vehicle goes on knowing what
    // it stands on.
    vehicle.resolveSupportContact(1, before + Ogre::Vector3(0.0f, 0.0004f, 0.0f), Ogre::Vector3::UNIT_Y, 3, out);
    EXPECT_TRUE(vehicle.isAtRest());
    EXPECT_EQ(tire.particle->position(), before);
    EXPECT_FLOAT_EQ(tire.contactTimer, 0.1f);
    EXPECT_EQ(tire.surface, 3u);
    EXPECT_FLOAT_EQ(out, 0.0f);

    // A correction of 0.01 is over the threshold: the body wakes and the tire takes the whole
    // lift.
    vehicle.resolveSupportContact(1, before + Ogre::Vector3(0.0f, 0.01f, 0.0f), Ogre::Vector3::UNIT_Y, 3, out);
    EXPECT_FALSE(vehicle.isAtRest());
    EXPECT_FLOAT_EQ(tire.particle->position().y, before.y + 0.01f);
}

TEST_F(VehicleWorld, AFrictionlessSurfacePushesAlongTheNormal) {
    VehicleSpec& spec = kit.define();
    // An offset of -1 leaves no friction on this ground. The lift of 0.2 then keeps its length but
    // is turned along the normal, moving the tire by about (0.141, 0.141, 0) instead of straight
    // up.
    spec.friction_offset = -1.0f;
    Vehicle& vehicle = spawn(spec);
    VehicleTire& tire = vehicle.getTire(0);
    const Ogre::Vector3 before = tire.particle->position();
    const Ogre::Vector3 slope = Ogre::Vector3(1.0f, 1.0f, 0.0f).normalisedCopy();
    float out = 0.0f;
    vehicle.resolveSupportContact(0, before + Ogre::Vector3(0.0f, 0.2f, 0.0f), slope, 0, out);
    expectNear(tire.particle->position(), before + slope * 0.2f);
}

TEST_F(VehicleWorld, ImpactSoundsGrowWithStrengthAndCoolDown) {
    struct Case {
        float strength;
        bool heard;
        float loudness;
    };
    // Strength, whether it is heard, and the volume. Volume grows from 0.39 at 0.15 to 0.6 at 0.2
    // and stays there, so 0.5 is no louder. At 0.1 nothing is played.
    const Case cases[] = {{0.1f, false, 0.0f}, {0.15f, true, 0.39f}, {0.2f, true, 0.6f}, {0.5f, true, 0.6f}};
    for (const Case& c : cases) {
        Vehicle& vehicle = spawn(kit.define());
        // The cooldown starts at 0: a step passes first.
        frame(vehicle);
        // Drops whatever the settling frame may have played, so that the count below belongs to
        // the impact alone.
        aural.played.clear();
        vehicle.applyImpact(vehicle.getPosition(), Ogre::Vector3::UNIT_X, c.strength, 0.0f, -1.0f, false);
        ASSERT_EQ(aural.played.size(), c.heard ? 1u : 0u) << c.strength;
        if (c.heard) {
            EXPECT_NEAR(aural.played[0].volume, c.loudness, 1e-5f) << c.strength;
            EXPECT_FLOAT_EQ(aural.played[0].pitchVariety, -1.0f);
        }
        // No step passes between the two calls, so the cooldown begun by the first sound is still
        // running. For the unheard strength the count simply stays 0.
        vehicle.applyImpact(vehicle.getPosition(), Ogre::Vector3::UNIT_X, c.strength, 0.0f, -1.0f, false);
        EXPECT_EQ(aural.played.size(), c.heard ? 1u : 0u) << "a second within 0.3 s is not heard";
    }
}

TEST_F(VehicleWorld, ImpactsPushTheBodyAndLeaveNoTemporaryPoint) {
    Vehicle& vehicle = spawn(kit.define());
    const Ogre::Vector3 before = vehicle.getPosition();
    vehicle.applyImpact(vehicle.getSupportPoint(1), Ogre::Vector3::UNIT_X, 0.2f, 0.0f, -1.0f, false);
    // Nine particles and 24 sticks are the plain body of a four-tired vehicle. Whatever the impact
    // adds to pass its push on has to be gone when the call returns.
    EXPECT_EQ(vehicle.getParticleSystem()->particles().size(), 9u);
    EXPECT_EQ(vehicle.getParticleSystem()->sticks().size(), 24u);
    // The impact moves particles; the vehicle's position follows only when the transform is
    // rebuilt from them.
    vehicle.updateTransform();
    EXPECT_GT(vehicle.getPosition().x, before.x);
    // The stored end point lies one full unit along the direction, whatever the strength, here
    // 0.2.
    expectNear(vehicle.getLastImpactEnd(), vehicle.getLastImpactPoint() + Ogre::Vector3(1.0f, 0.0f, 0.0f));

    // A sleeping body ignores a weak impact.
    vehicle.getParticleSystem()->setAtRest(true);
    vehicle.applyImpact(vehicle.getPosition(), Ogre::Vector3::UNIT_X, 0.0004f, 0.0f, -1.0f, false);
    EXPECT_TRUE(vehicle.isAtRest());
}

TEST_F(VehicleWorld, EmptyVehiclesFreezeInInactiveBlocksAndThawWhenManned) {
    // Blocks start inactive.
    Vehicle& vehicle = kit.spawn(&game, kit.define(), Ogre::Vector3(300.0f, GROUND, 300.0f));
    // Makes sure that the vehicle freezes because its block is inactive and not because it stands
    // outside the grid.
    ASSERT_NE(game.getBlockGrid().getBlockAt(vehicle.getPosition()), nullptr);
    vehicle.updateFrozenState();
    EXPECT_TRUE(vehicle.isFrozen());
    const Ogre::Vector3 before = vehicle.getPosition();
    vehicle.steer(Ogre::Vector3(0.0f, 0.0f, 1.0f));
    vehicle.update(STEP);
    EXPECT_EQ(vehicle.getPosition(), before) << "a frozen vehicle does not move";
    // Puts the body to sleep as well, so the last check shows that thawing also wakes it.
    vehicle.getParticleSystem()->setAtRest(true);
    vehicle.setSlotCharacter(0, &driver);
    vehicle.updateFrozenState();
    EXPECT_FALSE(vehicle.isFrozen());
    EXPECT_FALSE(vehicle.isAtRest());
}

TEST_F(VehicleWorld, TheFrozenTestFollowsItsBlockAndTheVehiclesMoves) {
    Vehicle& vehicle = kit.spawn(&game, kit.define(), Ogre::Vector3(300.0f, GROUND, 300.0f));
    WorldBlock* first = game.getBlockGrid().getBlockAt(vehicle.getPosition());
    ASSERT_NE(first, nullptr);
    GameTestAccess::activateBlock(*first);
    vehicle.updateFrozenState();
    EXPECT_FALSE(vehicle.isFrozen());
    // Moved into an inactive block, and back.
    vehicle.moveTo(Ogre::Vector3(700.0f, GROUND, 700.0f));
    ASSERT_NE(game.getBlockGrid().getBlockAt(vehicle.getPosition()), first);
    vehicle.updateFrozenState();
    EXPECT_TRUE(vehicle.isFrozen());
    vehicle.moveTo(Ogre::Vector3(300.0f, GROUND, 300.0f));
    vehicle.updateFrozenState();
    EXPECT_FALSE(vehicle.isFrozen());
    // Its block going inactive freezes a vehicle that stays put.
    first->deactivate();
    vehicle.updateFrozenState();
    EXPECT_TRUE(vehicle.isFrozen());
}

TEST_F(VehicleWorld, HighAboveTheGroundTheBodyNeverSleeps) {
    struct Case {
        float height;
        bool sleeps;
    };
    for (const Case& c : {Case{10.5f, false}, Case{9.5f, true}}) {
        // Position stands 0.35 above the spawn place, so subtracting it puts the vehicle exactly
        // the tabled height over the ground. The limit lies between 9.5 and 10.5. No update is
        // run, so the body is motionless and only its height can keep it awake.
        Vehicle& vehicle = spawn(kit.define(), Ogre::Vector3(200.0f, GROUND + c.height - 0.35f, 200.0f));
        vehicle.updateRestState();
        EXPECT_EQ(vehicle.isAtRest(), c.sleeps) << c.height;
    }
}

// --- Tires

TEST_F(VehicleWorld, HardSteeringMakesTiresSlip) {
    Vehicle& vehicle = spawnDriven(kit.define());
    VehicleTire& tire = vehicle.getTire(2);
    vehicle.steer(Ogre::Vector3(0.0f, 0.0f, 0.0f));
    vehicle.updateTireOnGround(2);
    EXPECT_EQ(tire.slip, 0.0f) << "a still tire under a still wheel grips";
    // Five smoothed calls bring the steering to 1 - 0.6^5 = 0.92, well over the 0.35 asserted
    // below. A single call would give 0.4.
    for (int32_t i = 0; i < 5; ++i)
        vehicle.steer(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_GT(std::fabs(vehicle.getControlInput().x), 0.35f);
    TestSupport::VehicleKit::setVelocity(vehicle, Ogre::Vector3(0.0f, 0.0f, 0.2f));
    // Spin that matches the ground speed, 0.2 / 2.199 = 0.091 turns per step. The tire rolls
    // without a difference in speed, so the slip found below comes from the steering.
    tire.spin = 0.2f / (2.0f * Ogre::Math::PI * vehicle.getTireRadius());
    vehicle.updateTireOnGround(2);
    EXPECT_GT(tire.slip, 0.0f);
}

TEST_F(VehicleWorld, BoatsKeepAHighSlipAndCrawlInShallowWater) {
    VehicleSpec& spec = kit.define();
    spec.can_steer_on_ground = false;
    spec.can_steer_in_water = true;
    Vehicle& boat = spawnDriven(spec);
    boat.setWaterState(Vehicle::WATER_DEEP);
    VehicleTire& tire = boat.getTire(0);
    tire.spin = boat.getMaxSpinRate();
    // Body and tire both run at top speed, where a land tire would roll cleanly; a boat's tire
    // must still report a slip of at least 0.95 and drive forward.
    TestSupport::VehicleKit::setVelocity(boat, Ogre::Vector3(0.0f, 0.0f, boat.getMaxStepSpeed()));
    boat.updateTireInWater(0);
    EXPECT_GE(tire.slip, 0.95f);
    EXPECT_GT(tire.particle->velocity().z, 0.04f);

    boat.setWaterState(Vehicle::WATER_SHALLOW);
    // The first call changed velocity and spin, so both are set again and the two water states
    // start from the same condition.
    TestSupport::VehicleKit::setVelocity(boat, Ogre::Vector3(0.0f, 0.0f, boat.getMaxStepSpeed()));
    tire.spin = boat.getMaxSpinRate();
    boat.updateTireInWater(0);
    // Spin times circumference is the tire's rim speed, held to 0.04 per step in shallow water. In
    // deep water the same start left the tire moving faster than that.
    EXPECT_LE(tire.spin * 2.0f * Ogre::Math::PI * boat.getTireRadius(), 0.04f + 1e-6f);

    // Below 1.5 a tire rises half the way.
    const Ogre::Vector3 low(0.0f, 0.5f, 0.0f);
    tire.particle->setPosition(low);
    // Half of the way from 0.5 up to 1.5: 0.5 + (1.5 - 0.5) / 2 = 1.0.
    boat.liftTireInWater(0);
    EXPECT_FLOAT_EQ(tire.particle->position().y, 1.0f);
}

TEST_F(VehicleWorld, BrokenTiresBounceLess) {
    struct Case {
        bool broken;
        float expectedX;
    };
    // Into a wall along +x at 0.1 per step: intact keeps 0.8 of the velocity
    // with restitution 0.5, broken 0.4 without.
    for (const Case& c : {Case{false, 0.8f * (0.1f - 1.5f * 0.1f)}, Case{true, 0.4f * (0.1f - 0.1f)}}) {
        Vehicle& vehicle = spawn(kit.define());
        vehicle.setBroken(c.broken);
        VehicleTire& tire = vehicle.getTire(0);
        // A particle's velocity is its position minus its old position. Moving the old position
        // back by 0.1 gives it speed towards the wall without moving the tire itself.
        tire.particle->setOldPosition(tire.particle->position() - Ogre::Vector3(0.1f, 0.0f, 0.0f));
        const Ogre::Vector3 contact = tire.particle->position();
        float out = 0.0f;
        vehicle.bounceTire(0, contact, Ogre::Vector3::NEGATIVE_UNIT_X, out);
        // The out value is the approach speed into the surface as it was before the bounce.
        EXPECT_NEAR(out, 0.1f, 1e-5f);
        EXPECT_NEAR(tire.particle->velocity().x, c.expectedX, 1e-5f) << c.broken;
        // The old position is put on the contact point, so the new velocity is carried wholly by
        // the offset of the current position.
        expectNear(tire.particle->oldPosition(), contact);
    }
}

TEST_F(VehicleWorld, GroundContactDrawsTwoNumbersAndAMovingTireMore) {
    for (float speed : {0.0f, 0.1f}) {
        Vehicle& vehicle = spawnDriven(kit.define());
        TestSupport::VehicleKit::setVelocity(vehicle, Ogre::Vector3(0.0f, 0.0f, speed));
        vehicle.getTire(2).spin = speed / (2.0f * Ogre::Math::PI * vehicle.getTireRadius());
        // Seeded anew on each pass. The copy taken next starts from the same state as the global
        // generator and draws the numbers the tire update is expected to draw, in the same order.
        seedRandom(11);
        RandomGenerator replay = globalRandomGenerator();
        replay.range(0.0f, 1.0f);
        // The second number is kept because it decides whether a moving tire draws two more. A
        // still tire stops after these two.
        const float r2 = replay.range(0.0f, 1.0f);
        if (speed > 0.0f) {
            // A gripping tire does not slide: r3 and r4 when r2 asks, then r5.
            if (r2 < 0.5f) {
                replay.range(0.95f, 1.0f);
                replay.range(0.5f, 1.0f);
            }
            replay.range(0.0f, 1.0f);
        }
        vehicle.updateTireOnGround(2);
        // The next raw numbers agree only if both generators have advanced equally far. One draw
        // more or less in the update shifts every later random result, and this is where it shows.
        EXPECT_EQ(globalRandomGenerator().nextU32(), replay.nextU32()) << speed;
    }
}

}  // namespace
