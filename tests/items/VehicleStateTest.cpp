#include "items/Vehicle.h"

#include "core/physics/ParticleSystem.h"
#include "definitions/Owner.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "tests/support/XmlText.h"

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
        GameTestAccess::characters(game).push_back(&gunner);
        VehicleSlot driver;
        VehicleSlot gunnerSeat;
        gunnerSeat.type = VehicleSlot::GUNNER;
        gunnerSeat.turrets = {0};
        spec = &kit.defineWithSeats({driver, gunnerSeat});
        spec->turrets.resize(2);
    }
    ~VehicleState() override {
        kit.vehicles.clear();
        GameTestAccess::characters(game).clear();
        gunner.setPerson(nullptr);
        GameTestAccess::factions(game).clear();
        GameTestAccess::itemParticles(game) = nullptr;
    }

    Vehicle& spawn() {
        Vehicle& vehicle = kit.spawn(&game, *spec, Ogre::Vector3(100.0f, 10.0f, 100.0f), 1);
        Weapon* gun = new Weapon();
        gun->setup("gun", &game);
        vehicle.addTurret(gun);
        vehicle.addTurret(nullptr);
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

}  // namespace

TEST_F(VehicleState, AnotherVehicleOfTheDefinitionReadsItBack) {
    Vehicle& source = spawn();
    VehicleKit::turn(source, Ogre::Quaternion(Ogre::Radian(0.3f), Ogre::Vector3::UNIT_Y));
    VehicleKit::setVelocity(source, Ogre::Vector3(0.01f, 0.0f, 0.02f));
    source.setSlotCharacter(0, &gunner);
    source.steer(Ogre::Vector3(0.5f, 0.0f, 1.0f));
    source.setSlotCharacter(0, nullptr);
    source.setSlotCharacter(1, &gunner);
    VehicleTire& tire = source.getTire(2);
    tire.spin = 0.1f;
    tire.spinAngle = 2.0f;
    tire.contactTimer = 0.05f;
    tire.slip = 0.3f;
    source.setWaterState(Vehicle::WATER_SHALLOW);
    source.setHolderId(-1, false);
    source.setAuxButton(true);
    source.aimTurret(TurretControl::AIM, 0, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    TurretControl control;
    control.target = source.getPosition() + Ogre::Vector3(10.0f, 0.0f, 0.0f);
    source.turnTurret(0, control);
    source.setLocked(true);
    source.receiveDamage(0.995f, nullptr, false);
    source.updateRemoveTimer(1.0f);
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

TEST_F(VehicleState, AnEqualWaterStateDoesNotSwitchThePhysics) {
    Vehicle& source = spawn();
    Vehicle& copy = spawn();
    source.setWaterState(Vehicle::WATER_SHALLOW);
    copy.setWaterState(Vehicle::WATER_SHALLOW);
    // A damping the water switch would overwrite.
    for (const auto& particle : copy.getParticleSystem()->particles())
        particle->setDamping(0.5f);
    read(copy, state(source));
    EXPECT_FLOAT_EQ(copy.getParticleSystem()->particles().front()->damping(), 0.5f);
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
        ASSERT_LE(reader.getWaterState(), int32_t(Vehicle::WATER_SHALLOW));
        ASSERT_LE(reader.getTurretControls()[0].aimMode, TurretControl::RELEASED);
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
        EXPECT_GT(getVehicleIdCounter(), vehicle.getId());
    }
}
