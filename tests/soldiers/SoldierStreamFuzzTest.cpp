/*
 * Feeds mutated copies of request, state and bullet records to the code that reads them. Each test
 * first has the game's own writers produce valid records, then passes these as seeds to fuzzBytes,
 * whose callback reads the bytes it is given from a fresh string stream. One receiving object
 * serves a whole test, so whatever one input leaves in it is still there for the next. The tests
 * mainly require that reading comes back without bringing the program down; the request test also
 * checks the receiver after each input.
 */
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/BulletSpec.h"
#include "items/PickupId.h"
#include "soldiers/Bullet.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStatesClimbing.h"
#include "soldiers/FighterStatesMoving.h"
#include "soldiers/FighterStatesRoot.h"
#include "soldiers/FighterStatesVehicle.h"
#include "soldiers/Person.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

// Every request once, as a client would record them.
std::string everyRequest(Fighter* soldier, Fighter* other) {
    CharacterController& controller = *soldier->getController();
    controller.setRecording(true);
    // With recording on and applying off, the calls below are meant to become bytes in the record
    // stream rather than actions of this soldier. Their order is the order of the seed.
    controller.setApplying(false);
    controller.setJump(true);
    controller.setRun(false);
    controller.setCrouch(true);
    controller.setProne(false);
    controller.setMoveDirection(Ogre::Vector3(0.5f, 0, -1));
    controller.fire(true, Ogre::Vector3(1, 2, 3));
    controller.setReload(true);
    controller.throwGrenade(true, Ogre::Vector3(4, 0, 4));
    controller.setStab(false);
    controller.changeSquadSize(1);
    controller.setSquadSize(4);
    controller.requestCall(true, 0, Ogre::Vector3(9, 0, 9));
    controller.squadCommand(true, Ogre::Vector3(8, 0, 8), 1);
    controller.selectPrimaryWeapon(false);
    controller.setSquadDismounted(true);
    controller.cycleSquadConfig(-1);
    // The default id here, and the null vehicle and grenade further down, put requests without a
    // real object into the seed, while requestFollow names an existing soldier.
    controller.requestEquip(PickupId(), 1, 2);
    controller.requestTransfer(PickupId(), 3);
    controller.aim(true, Ogre::Vector3(7, 1, 7));
    controller.cancelMoveOrder();
    controller.sayText("over here", true);
    controller.sayPhrase("Hey, wait up", false, -1);
    controller.spotVehicle(true, nullptr);
    controller.requestFollow(other);
    controller.detonate(nullptr);
    return controller.getRecordStream().str();
}

std::string stateOf(Fighter* soldier) {
    std::ostringstream out;
    soldier->writeState(out);
    return out.str();
}

TEST(SoldierStreamFuzz, MutatedRequestStreamsLeaveTheServerWorking) {
    SoldierKit kit;
    Fighter* client = kit.makeSoldier();
    Fighter* server = kit.makeSoldier();
    // Recording is switched on so that the callback can check two things: decoding leaves the flag
    // on, and the decoded requests are not written to the server's own record stream.
    server->getController()->setRecording(true);
    const std::string seed = everyRequest(client, kit.makeSoldier());
    // Starts after the seed is made, so it takes in what the decoding logs. Those lines are
    // dropped at the end and not checked.
    LogCapture capture;
    // The second seed is the first 40 bytes of the stream, which adds an input that breaks off
    // early.
    TestSupport::fuzzBytes({seed, seed.substr(0, 40)}, 38, 3000, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        server->getController()->decode(in);
        EXPECT_TRUE(server->getController()->isRecording());
        EXPECT_EQ(server->getController()->getRecordStream().str(), "");
    });
    capture.clear();
}

TEST(SoldierStreamFuzz, MutatedStateRecordsAreReadOrRefused) {
    SoldierKit kit;
    Fighter* source = kit.makeSoldier();
    source->setAnimationTable(&TestSupport::getFullAnimationTable());
    const std::string fresh = stateOf(source);
    // The cast is unchecked and relies on the soldier's state tree having Root at its top.
    auto* root = static_cast<FighterStates::Root*>(source->getStateTree());
    // States are changed from the outside in: the root's sub-state first, then the one inside it.
    // The snapshots are taken from one soldier in turn, so each change starts from the state the
    // last one left.
    root->changeSubState(root->onGround, 0.0f, false);
    root->onGround->changeSubState(root->onGround->crouchMoving, 0.0f, false);
    // The actions run beside the movement states under onGround, so crouchMoving and reloading are
    // active together. They are entered by hand before their sub-state is changed.
    root->onGround->actions->callEnter();
    root->onGround->actions->changeSubState(root->onGround->actions->reloading, 0.0f, false);
    const std::string onGround = stateOf(source);
    root->changeSubState(root->inVehicle, 0.0f, false);
    root->inVehicle->changeSubState(root->inVehicle->travellingInVehicle, 0.0f, false);
    root->inVehicle->travellingInVehicle->passengerActions->callEnter();
    const std::string inVehicle = stateOf(source);
    root->changeSubState(root->climbingLadder, 0.0f, false);
    root->climbingLadder->changeSubState(root->climbingLadder->climbingSwitch, 0.0f, false);
    const std::string onLadder = stateOf(source);

    Fighter* target = kit.makeSoldier();
    LogCapture capture;
    TestSupport::fuzzBytes({fresh, onGround, inVehicle, onLadder}, 38, 3000, [&](const std::string& bytes) {
        // Each input is read with skip on and then off. The stream is made anew each time, so both
        // reads start at the first byte.
        for (bool skip : {true, false}) {
            std::istringstream in(bytes);
            target->readState(in, skip);
        }
    });
    capture.clear();
}

TEST(SoldierStreamFuzz, MutatedBulletRecordsAreReadOrRefused) {
    SoldierKit kit;
    Verlet::ParticleSystem particles(1, 1.0f);
    GameTestAccess::itemParticles(kit.game) = &particles;
    {
        // The inner block ends the lives of the spec and both bullets while the particle system is
        // still installed in the game.
        BulletSpec spec;
        Bullet source;
        source.attach(&kit.game);
        source.setSpec(&spec);
        source.setPosition(Ogre::Vector3(10, 2, 10));
        source.displace(Ogre::Vector3(1, 0, 0));
        source.setOwner(kit.makePerson());
        std::ostringstream out;
        source.write(out);

        // Gets only the game: spec, position and owner are left for the record to supply.
        Bullet target;
        target.attach(&kit.game);
        TestSupport::fuzzBytes({out.str()}, 38, 3000, [&](const std::string& bytes) {
            std::istringstream in(bytes);
            target.read(in);
        });
    }
    // The particle system is a local that is destroyed before the kit, so the game must let go of
    // it first.
    GameTestAccess::itemParticles(kit.game) = nullptr;
}

}  // namespace
