/*
 * Writes a vehicle's state to a byte stream, reads it into another vehicle and compares by writing
 * that one again; save elements in XML are read as well. The fixture registers a faction, a
 * character with its person and a particle system with the game, because the stream names people
 * and owners by id. Reader and writer must share a definition, since the stream holds no count of
 * tires or mounts. Altered streams are read too, and must leave the body finite and the modes in
 * range.
 */
#include "items/Vehicle.h"

#include "core/physics/ParticleSystem.h"
#include "definitions/Owner.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/Bytes.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "tests/support/XmlText.h"
#include "world/SurfaceRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::expectNear;
using TestSupport::VehicleKit;

namespace {

// Vehicles of one definition (a driver and a gunner seat, an armed mount
// and an empty one) owned by faction 1, in a game that knows the faction
// and a seated soldier.
struct VehicleState : ::testing::Test {
    VehicleState() {
        GameTestAccess::buildFlatGrid(game, 1024.0f, 10.0f);
        GameTestAccess::itemParticles(game) = &items;
        GameTestAccess::factions(game)[1] = &faction;
        gunner.setPerson(&person);
        // The stream holds only the person's id, so the reader has to find the gunner through the
        // game.
        GameTestAccess::characters(game).push_back(&gunner);
        VehicleSlot driver;
        VehicleSlot gunnerSeat;
        gunnerSeat.type = VehicleSlot::GUNNER;
        // The gunner works mount 0, the armed one.
        gunnerSeat.turrets = {0};
        spec = &kit.defineWithSeats({driver, gunnerSeat});
        spec->turrets.resize(2);
    }
    ~VehicleState() override {
        // The vehicles go first. The game is declared ahead of the faction, person, gunner and
        // particles and so outlives them; its lists and pointer are emptied here before those are
        // destroyed.
        kit.vehicles.clear();
        GameTestAccess::characters(game).clear();
        gunner.setPerson(nullptr);
        GameTestAccess::factions(game).clear();
        GameTestAccess::itemParticles(game) = nullptr;
        // Surfaces are registered outside the fixture, so one set by spawnInUse would reach the
        // tests that follow.
        clearSurfaceRegistry();
    }

    Vehicle& spawn() {
        Vehicle& vehicle = kit.spawn(&game, *spec, Ogre::Vector3(100.0f, 10.0f, 100.0f), 1);
        Weapon* gun = new Weapon();
        gun->setup("gun", &game);
        vehicle.addTurret(gun);
        // The second mount stays without a weapon, so that the stream has to cope with both kinds.
        vehicle.addTurret(nullptr);
        return vehicle;
    }
    // A vehicle whose stream fields hold values of their own: moving and
    // turned, steered, the gunner seated, tire 2 turning on surface 3, in
    // shallow water, no holder, aux down, turret 0 aimed and turned, locked,
    // broken and its remove timer running.
    Vehicle& spawnInUse() {
        Vehicle& vehicle = spawn();
        VehicleKit::turn(vehicle, Ogre::Quaternion(Ogre::Radian(0.3f), Ogre::Vector3::UNIT_Y));
        VehicleKit::setVelocity(vehicle, Ogre::Vector3(0.01f, 0.0f, 0.02f));
        // The gunner takes the driver's seat just for the steer call and then moves to the second,
        // which leaves seat 0 empty in the stream. The steering input outlasts this, as the field
        // order test checks.
        vehicle.setSlotCharacter(0, &gunner);
        vehicle.steer(Ogre::Vector3(0.5f, 0.0f, 1.0f));
        vehicle.setSlotCharacter(0, nullptr);
        vehicle.setSlotCharacter(1, &gunner);
        VehicleTire& tire = vehicle.getTire(2);
        tire.spin = 0.1f;
        tire.spinAngle = 2.0f;
        tire.contactTimer = 0.05f;
        // A surface the registry knows: readers refuse others.
        setSurfaceFriction(3, 0.2f);
        tire.surface = 3;
        tire.slip = 0.3f;
        vehicle.setWaterState(Vehicle::WATER_SHALLOW);
        vehicle.setHolderId(-1, false);
        vehicle.setAuxButton(true);
        vehicle.aimTurret(TurretControl::AIM, 0, Ogre::Vector3(1.0f, 2.0f, 3.0f));
        TurretControl control;
        // A target 10 along x from the vehicle turns the mount away from identity. This control is
        // separate from the one aimTurret stored, whose target stays (1, 2, 3).
        control.target = vehicle.getPosition() + Ogre::Vector3(10.0f, 0.0f, 0.0f);
        vehicle.turnTurret(0, control);
        vehicle.setLocked(true);
        // The health starts at 1, so 0.005 is left, below one percent, and the vehicle breaks. The
        // remove timer starts at 45 and the next line takes it to 44.
        vehicle.receiveDamage(0.995f, nullptr, false);
        vehicle.updateRemoveTimer(1.0f);
        return vehicle;
    }
    static std::string state(Vehicle& vehicle) {
        std::ostringstream out;
        vehicle.writeState(out);
        return out.str();
    }
    static void read(Vehicle& vehicle, const std::string& bytes, bool skip = false) {
        std::istringstream in(bytes);
        vehicle.readState(in, skip);
    }

    TestSupport::LogCapture capture;
    Game game{nullptr};
    Verlet::ParticleSystem items{1, 1.0f};
    Faction faction;
    Person person;
    Character gunner;
    VehicleKit kit;
    VehicleSpec* spec = nullptr;
};

TEST_F(VehicleState, AnotherVehicleOfTheDefinitionReadsItBack) {
    Vehicle& source = spawnInUse();
    const std::string bytes = state(source);

    Vehicle& copy = spawn();
    read(copy, bytes, true);
    EXPECT_NE(state(copy), bytes) << "skipping changes nothing";
    read(copy, bytes);
    EXPECT_EQ(state(copy), bytes);
    EXPECT_EQ(copy.getSlotCharacter(1), &gunner);
    EXPECT_EQ(copy.getHolderId(), -1);
    EXPECT_EQ(copy.getOwnerId(), 1);
    EXPECT_TRUE(copy.isBroken());
    EXPECT_TRUE(copy.isAuxButtonDown());
    EXPECT_FALSE(copy.isLimiterButtonDown());
    EXPECT_FLOAT_EQ(copy.getRemoveTimer(), 44.0f);
    expectNear(copy.getPosition(), source.getPosition());
    // The copy keeps being shown where it stood and eases over.
    expectNear(copy.getPosition() + copy.getDisplayOffset(), Ogre::Vector3(100.0f, 10.35f, 100.0f));

    // A mount without a weapon adds only its control and trigger: with it
    // gone the stream is 12 + 4 + 1 bytes shorter.
    spec->turrets.resize(1);
    Vehicle& single = kit.spawn(&game, *spec, Ogre::Vector3(100.0f, 10.0f, 100.0f), 1);
    Weapon* gun = new Weapon();
    gun->setup("gun", &game);
    single.addTurret(gun);
    // Broken alike, so that both weapons are out of the world.
    single.kill();
    EXPECT_EQ(state(single).size() + 17, bytes.size());
}

// The written stream, byte by byte in the order of its fields, so that two
// fields swapped in writer and reader alike still show.
TEST_F(VehicleState, WrittenStreamFollowsItsFieldOrder) {
    using namespace TestSupport;
    Vehicle& vehicle = spawnInUse();
    std::string expected;
    const auto& particles = vehicle.getParticleSystem()->particles();
    ASSERT_EQ(particles.size(), vehicle.getTires().size() + 5u) << "tires, four corners and the top";
    // Verlet particles carry their velocity as the difference of the two positions, so both are in
    // the stream, 24 bytes a particle.
    for (const auto& particle : particles) {
        appendVector3(expected, particle->position());
        appendVector3(expected, particle->oldPosition());
    }
    ASSERT_NE(vehicle.getControlInput(), Ogre::Vector3::ZERO);
    appendVector3(expected, vehicle.getControlInput());
    // No count goes ahead of the tires, so writer and reader must have equally many.
    for (const VehicleTire& tire : vehicle.getTires()) {
        appendFloat(expected, tire.spin);
        appendFloat(expected, tire.spinAngle);
        appendFloat(expected, tire.contactTimer);
        appendInt32(expected, int32_t(tire.surface));
        appendFloat(expected, tire.slip);
    }
    // The number of seats, then the person id of each, -1 where nobody sits.
    appendInt32(expected, 2);
    // The driver's seat is empty, the gunner sits in the second.
    appendInt32(expected, -1);
    appendInt32(expected, person.getId());
    appendByte(expected, 1);
    // The holder id -1 in a single byte.
    appendByte(expected, 0xFF);
    // The owner: faction 1.
    appendInt32(expected, 1);
    // Aux, limiter, then each mount's trigger.
    const std::vector<ButtonState*>& buttons = vehicle.getButtons();
    ASSERT_EQ(buttons.size(), 4u);
    appendByte(expected, 1);
    appendByte(expected, 0);
    // Buttons 2 and 3 are the triggers of mounts 0 and 1; both take a byte, weapon or not.
    appendByte(expected, buttons[2]->isDown() ? 1 : 0);
    appendByte(expected, buttons[3]->isDown() ? 1 : 0);
    const std::vector<TurretControl>& controls = vehicle.getTurretControls();
    ASSERT_EQ(controls.size(), 2u);
    for (const TurretControl& control : controls) {
        appendVector3(expected, control.target);
        appendInt32(expected, int32_t(control.aimMode));
    }
    appendFloat(expected, vehicle.getHealth());
    // Only the armed mount: its rotation, then the weapon's own form.
    const VehicleTurret& mount = vehicle.getTurrets()[0];
    // An identity rotation would not show whether the field is written from the mount.
    ASSERT_NE(mount.rotation, Ogre::Quaternion::IDENTITY);
    appendQuaternion(expected, mount.rotation);
    std::ostringstream weapon;
    mount.weapon->write(weapon);
    expected += weapon.str();
    appendByte(expected, 1);
    appendFloat(expected, 44.0f);
    appendFloat(expected, -1.0f);
    EXPECT_EQ(state(vehicle), expected);
}

TEST_F(VehicleState, AnEqualWaterStateDoesNotSwitchThePhysics) {
    Vehicle& source = spawn();
    Vehicle& copy = spawn();
    // Both start in the same water state, so that reading it back is no change.
    source.setWaterState(Vehicle::WATER_SHALLOW);
    copy.setWaterState(Vehicle::WATER_SHALLOW);
    // A damping the water switch would overwrite.
    for (const auto& particle : copy.getParticleSystem()->particles())
        particle->setDamping(0.5f);
    read(copy, state(source));
    EXPECT_FLOAT_EQ(copy.getParticleSystem()->particles().front()->damping(), 0.5f);
    // Now the states differ, so the read must switch, and dry land resets the damping to 1.
    source.setWaterState(Vehicle::WATER_DRY);
    read(copy, state(source));
    EXPECT_FLOAT_EQ(copy.getParticleSystem()->particles().front()->damping(), 1.0f);
}

TEST_F(VehicleState, FuzzedStreamsKeepTheBodyFinite) {
    Vehicle& source = spawn();
    source.setSlotCharacter(1, &gunner);
    source.aimTurret(TurretControl::AIM_AND_FIRE, 0, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    Vehicle& reader = spawn();
    TestSupport::fuzzBytes({state(source)}, 6011u, 3000, [&](const std::string& bytes) {
        read(reader, bytes);
        for (const auto& particle : reader.getParticleSystem()->particles()) {
            const Ogre::Vector3 at = particle->position();
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        }
        ASSERT_TRUE(std::isfinite(reader.getHealth()));
        // Shallow and released are the upper bounds here: a larger number in the stream must not
        // reach the vehicle.
        ASSERT_LE(reader.getWaterState(), int32_t(Vehicle::WATER_SHALLOW));
        ASSERT_LE(reader.getTurretControls()[0].aimMode, TurretControl::RELEASED);
        // Emptied after each stream, so that warnings do not pile up.
        capture.clear();
    });
}

TEST_F(VehicleState, SaveElements) {
    struct Case {
        const char* name;
        const char* xml;
        Ogre::Vector3 position;
        Ogre::Vector3 forward;
        bool broken;
        float health;
    };
    // Heights come out 0.35 above the given ones, 6 as 6.35. The orientation is in the order w, x,
    // y, z: 0.7071068 in w and y is a quarter turn about y, which takes forward from z to x. The
    // broken flag is kept apart from the health, which stays 1. Values that are no number, and a
    // quaternion of zeros, fall back to the defaults.
    const Case cases[] = {
        {"no orientation or position: upright at the origin", "<vehicle />", Ogre::Vector3(0.0f, 0.35f, 0.0f),
         Ogre::Vector3::UNIT_Z, false, 1.0f},
        {"turned and placed", R"(<vehicle orientation="0.7071068 0 0.7071068 0" position="5 6 7" health="0.5" />)",
         Ogre::Vector3(5.0f, 6.35f, 7.0f), Ogre::Vector3::UNIT_X, false, 0.5f},
        {"broken", R"(<vehicle broken="1" remove_timer="3" />)", Ogre::Vector3(0.0f, 0.35f, 0.0f),
         Ogre::Vector3::UNIT_Z, true, 1.0f},
        {"broken that is no number", R"(<vehicle broken="yes" health="nan" orientation="0 0 0 0" />)",
         Ogre::Vector3(0.0f, 0.35f, 0.0f), Ogre::Vector3::UNIT_Z, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vehicle& vehicle = spawn();
        TestSupport::XmlText element(c.xml);
        vehicle.readSaveElement(element.root());
        expectNear(vehicle.getPosition(), c.position);
        expectNear(vehicle.getForwardAxis(), c.forward);
        EXPECT_EQ(vehicle.isBroken(), c.broken);
        EXPECT_FLOAT_EQ(vehicle.getHealth(), c.health);
        // An id handed out later must not equal that of a loaded vehicle.
        EXPECT_GT(game.getRegistry().getNextVehicleSyncUid(), vehicle.getId());
    }
}

}  // namespace
