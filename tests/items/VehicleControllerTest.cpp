/*
 * Drives a vehicle through its controller and compares the inputs it keeps with the request bytes
 * the controller records. Two flags decide whether a request is applied to the vehicle, written to
 * the record stream or both; decode() takes such bytes back and applies them to another vehicle.
 * The tests check the size and layout of requests, replay them, and feed in streams that are cut
 * off, out of range or altered. Vehicles in a test share one definition and one driver.
 */
#include "items/VehicleController.h"

#include "core/BinaryStream.h"
#include "definitions/VehicleSpec.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VehicleKit.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

using TestSupport::LogCapture;
using TestSupport::VehicleKit;

namespace {

const float CONTROLLER_GROUND = 10.0f;

// Driven vehicles with one armed turret, over flat ground.
struct ControlledVehicles : ::testing::Test {
    ControlledVehicles() { GameTestAccess::buildFlatGrid(game, 1024.0f, CONTROLLER_GROUND); }
    // The vehicles go first, while the game, the driver and the definition they were given still
    // exist.
    ~ControlledVehicles() override { kit.vehicles.clear(); }

    Vehicle& spawn() {
        const Ogre::Vector3 at(100.0f, CONTROLLER_GROUND, 100.0f);
        if (WorldBlock* block = game.getBlockGrid().getBlockAt(at))
            GameTestAccess::activateBlock(*block);
        // Made on the first call and shared by later ones, so a stream recorded on one vehicle
        // fits another: both have two mounts for the two weapons below.
        if (!spec) {
            spec = &kit.define();
            spec->turrets.resize(2);
        }
        Vehicle& vehicle = kit.spawn(&game, *spec, at);
        vehicle.addTurret(new Weapon());
        vehicle.addTurret(new Weapon());
        vehicle.setSlotCharacter(0, &driver);
        return vehicle;
    }
    // Every input the vehicle keeps from its controls.
    static std::string inputs(const Vehicle& vehicle) {
        // Put into one text, so that a single comparison covers all inputs and a failure prints
        // both sides.
        std::ostringstream out;
        out << vehicle.getControlInput() << " aux " << vehicle.isAuxButtonDown() << " limiter "
            << vehicle.isLimiterButtonDown();
        for (const TurretControl& control : vehicle.getTurretControls())
            out << " turret " << control.aimMode << " " << control.target << " " << control.trigger.isDown();
        return out.str();
    }
    static bool decode(Vehicle& vehicle, const std::string& bytes) {
        // Works on a copy of the bytes, so the same string can be decoded again.
        std::istringstream in(bytes);
        return vehicle.getController()->decode(in);
    }

    Game game{nullptr};
    Character driver;
    VehicleKit kit;
    VehicleSpec* spec = nullptr;
};

TEST_F(ControlledVehicles, RecordingAloneLeavesTheVehicleAlone) {
    Vehicle& vehicle = spawn();
    VehicleController& controller = *vehicle.getController();
    EXPECT_EQ(controller.getVehicle(), &vehicle);
    EXPECT_EQ(controller.getGame(), &game);
    const std::string before = inputs(vehicle);
    controller.setApplying(false);
    controller.setRecording(true);
    controller.steer(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    // One byte for the id and three floats of four bytes: 1 + 12 = 13.
    EXPECT_EQ(controller.getRecordStream().str().size(), 13u);
    controller.aimTurret(TurretControl::AIM, 0, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    controller.setAuxButton(true);
    controller.setLimiterButton(true);
    // An aim request is 1 + 4 + 4 + 12 = 21 bytes for id, mode, turret index and target; a button
    // request is the id and one byte. The total is 49.
    EXPECT_EQ(controller.getRecordStream().str().size(), 13u + 21u + 2u + 2u);
    EXPECT_EQ(inputs(vehicle), before);
}

TEST_F(ControlledVehicles, ReplayedRequestsGiveTheSameInputsAndKeepTheFlags) {
    Vehicle& recorded = spawn();
    Vehicle& replayed = spawn();
    VehicleController& recorder = *recorded.getController();
    recorder.setRecording(true);
    recorder.steer(Ogre::Vector3(0.5f, 0.0f, 1.0f));
    recorder.aimTurret(0, 1, Ogre::Vector3(10.0f, 2.0f, 3.0f));
    recorder.setAuxButton(true);
    recorder.setLimiterButton(false);
    const std::string bytes = recorder.getRecordStream().str();

    // The first request byte for byte: id, then the three floats.
    std::ostringstream steer;
    writeUInt8(steer, 0);
    writeVector3(steer, Ogre::Vector3(0.5f, 0.0f, 1.0f));
    EXPECT_EQ(bytes.substr(0, 13), steer.str());

    VehicleController& controller = *replayed.getController();
    // decode() has to apply the requests even while applying is off, and record none while
    // recording is on; either way both flags must come back as they were set.
    for (const bool flag : {false, true}) {
        controller.setApplying(flag);
        controller.setRecording(flag);
        EXPECT_TRUE(decode(replayed, bytes));
        EXPECT_EQ(controller.isApplying(), flag);
        EXPECT_EQ(controller.isRecording(), flag);
        EXPECT_EQ(controller.getRecordStream().str(), "") << "nothing replayed is recorded again";
    }
    // Steering smooths, so the second replay is compared with a second pass.
    recorder.setRecording(false);
    recorder.steer(Ogre::Vector3(0.5f, 0.0f, 1.0f));
    EXPECT_EQ(inputs(replayed), inputs(recorded));
    EXPECT_TRUE(replayed.isAuxButtonDown());
    EXPECT_EQ(replayed.getTurretControls()[1].target, Ogre::Vector3(10.0f, 2.0f, 3.0f));
}

TEST_F(ControlledVehicles, NeutralSteerIsAppliedAndRecordedWhateverTheFlags) {
    Vehicle& vehicle = spawn();
    // Full throttle first, so that the zero checked below shows the neutral steer arriving.
    vehicle.steer(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    VehicleController& controller = *vehicle.getController();
    controller.setApplying(false);
    controller.setRecording(false);
    controller.sendNeutralSteer();
    EXPECT_EQ(controller.getRecordStream().str().size(), 13u);
    EXPECT_EQ(vehicle.getControlInput().z, 0.0f);
    EXPECT_FALSE(controller.isApplying());
    EXPECT_FALSE(controller.isRecording());
}

// A peer's bytes never stop the server: what the decoder cannot take ends
// the decoding and is refused; whole requests before it stand.
TEST_F(ControlledVehicles, StreamsItCannotTakeAreRefused) {
    // Requests are written by hand here, so that values such as NAN and mode 4 can be put in.
    auto steer = [](float x, float z) {
        std::ostringstream out;
        writeUInt8(out, 0);
        writeVector3(out, Ogre::Vector3(x, 0.0f, z));
        return out.str();
    };
    auto aim = [](uint32_t mode, float x) {
        std::ostringstream out;
        writeUInt8(out, 1);
        writeUInt32(out, mode);
        writeUInt32(out, 0);
        writeVector3(out, Ogre::Vector3(x, 1.0f, 1.0f));
        return out.str();
    };
    const std::string aux("\x02\x01", 2);
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
        float throttle;
        bool auxDown;
        uint32_t aimMode;
    };
    // An aux request behind a bad one must stay without effect, as decoding stops there. The steer
    // cut to 12 of its 13 bytes lacks part of z and is dropped whole. Mode 3 leaves the turret as
    // a new vehicle has it, so the aux request after it shows that decoding went on. 0xff is
    // skipped, alone or between requests.
    const Case cases[] = {
        {"filler only", std::string("\xff", 1), true, 0.0f, false, TurretControl::RELEASED},
        {"empty", std::string(), true, 0.0f, false, TurretControl::RELEASED},
        {"unknown id", std::string("\x04", 1) + aux, false, 0.0f, false, TurretControl::RELEASED},
        {"steer then unknown id", steer(0.0f, 1.0f) + "\x7f", false, 1.0f, false, TurretControl::RELEASED},
        {"steer cut off", steer(0.0f, 1.0f).substr(0, 12), false, 0.0f, false, TurretControl::RELEASED},
        {"bool cut off", aux.substr(0, 1), false, 0.0f, false, TurretControl::RELEASED},
        {"steer not finite", steer(NAN, 1.0f) + aux, false, 0.0f, false, TurretControl::RELEASED},
        {"aim not finite", aim(1, INFINITY), false, 0.0f, false, TurretControl::RELEASED},
        {"aim mode 4", aim(4, 1.0f), false, 0.0f, false, TurretControl::RELEASED},
        {"aim mode 3", aim(3, 1.0f) + aux, true, 0.0f, true, TurretControl::RELEASED},
        {"aim mode 1", aim(1, 1.0f), true, 0.0f, false, TurretControl::AIM},
        {"filler between", aux + "\xff" + steer(0.0f, -1.0f), true, -1.0f, true, TurretControl::RELEASED},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        // A new vehicle for each case, so that no input is left over from the one before.
        Vehicle& vehicle = spawn();
        EXPECT_EQ(decode(vehicle, c.bytes), c.accepted) << c.what;
        EXPECT_EQ(vehicle.getControlInput().z, c.throttle) << c.what;
        EXPECT_EQ(vehicle.isAuxButtonDown(), c.auxDown) << c.what;
        EXPECT_EQ(vehicle.getTurretControls()[0].aimMode, c.aimMode) << c.what;
        EXPECT_TRUE(vehicle.getController()->isApplying()) << c.what;
        EXPECT_FALSE(vehicle.getController()->isRecording()) << c.what;
    }

    LogCapture capture;
    decode(spawn(), std::string("\x04", 1));
    EXPECT_TRUE(capture.contains("WARNING, unknown input request id, 4"));
    // The id is printed as a signed byte: 0x80 is 128, and 128 - 256 = -128.
    decode(spawn(), std::string("\x80", 1));
    EXPECT_TRUE(capture.contains("WARNING, unknown input request id, -128"));

    // A steer's x beyond full lock is held to it.
    Vehicle& tank = spawn();
    Vehicle& twin = spawn();
    // 1e30 is finite and therefore accepted, then held to 1. The twin is just as new, so smoothing
    // starts from the same point in both.
    EXPECT_TRUE(decode(tank, steer(1e30f, 1.0f)));
    twin.steer(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(tank.getControlInput(), twin.getControlInput());
}

TEST_F(ControlledVehicles, FuzzedRequestStreamsNeverStopTheServer) {
    Vehicle& vehicle = spawn();
    VehicleController& recorder = *spawn().getController();
    recorder.setRecording(true);
    recorder.steer(Ogre::Vector3(-0.3f, 0.0f, 1.0f));
    recorder.aimTurret(0, 1, Ogre::Vector3(10.0f, 2.0f, 3.0f));
    recorder.setAuxButton(true);
    recorder.setLimiterButton(true);
    recorder.aimTurret(2, 0, Ogre::Vector3(-4.0f, 0.5f, 8.0f));
    const std::string valid = recorder.getRecordStream().str();

    LogCapture capture;
    // The second input joins two valid streams by a filler byte. One vehicle takes all the altered
    // streams, so whatever a stream leaves behind is there for the next.
    TestSupport::fuzzBytes({valid, valid + std::string("\xff", 1) + valid}, 0x5EED60, 3000,
                           [&](const std::string& bytes) {
                               // The result is ignored, as an altered stream may be accepted or
                               // refused. x is held to 1, while z need only be finite.
                               decode(vehicle, bytes);
                               const Ogre::Vector3& input = vehicle.getControlInput();
                               ASSERT_TRUE(std::isfinite(input.x) && std::isfinite(input.z));
                               ASSERT_LE(std::fabs(input.x), 1.0f);
                               for (const TurretControl& control : vehicle.getTurretControls()) {
                                   ASSERT_TRUE(std::isfinite(control.target.x) && std::isfinite(control.target.y) &&
                                               std::isfinite(control.target.z));
                                   // 3 is the highest mode decode() accepts; 4 is refused above.
                                   ASSERT_LE(control.aimMode, 3u);
                               }
                           });
}

}  // namespace
