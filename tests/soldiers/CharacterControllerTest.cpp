#include "soldiers/CharacterController.h"

#include "items/PickupId.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

std::string bytes(const std::vector<int>& values) {
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

std::string zeros(size_t count) { return std::string(count, '\0'); }

// A controller that only records.
CharacterController& recorder(Fighter* soldier) {
    CharacterController& controller = *soldier->getController();
    controller.setRecording(true);
    controller.setApplying(false);
    return controller;
}

bool decodeInto(Fighter* soldier, const std::string& stream) {
    std::istringstream in(stream);
    return soldier->getController()->decode(in);
}

TEST(CharacterController, RecordsRequestsAndReplaysThemIntoAnotherSoldier) {
    SoldierKit kit;
    CharacterController& controller = recorder(kit.makeSoldier());
    controller.setJump(true);
    controller.fire(true, Ogre::Vector3(1, 2, 3));
    controller.requestCall(true, 2, Ogre::Vector3(4, 5, 6));
    controller.sayText("hi", true);
    controller.cancelMoveOrder();
    const std::string recorded = controller.getRecordStream().str();
    EXPECT_EQ(recorded, bytes({0x00, 0x01, 0x05, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
                               0x40, 0x40, 0x0A, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00,
                               0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40, 0x0D, 0x02, 0x00, 0x00, 0x00, 0x68, 0x69, 0x01,
                               0x0C}));
    EXPECT_TRUE(controller.isRecording());
    EXPECT_FALSE(controller.isApplying());

    Fighter* other = kit.makeSoldier();
    other->getPerson()->orderMove(Ogre::Vector3(50, 0, 50), 0);
    other->getController()->setRecording(true);
    other->getController()->setApplying(false);
    EXPECT_TRUE(decodeInto(other, recorded));
    EXPECT_TRUE(other->isJumpPressed());
    EXPECT_EQ(other->getButton(0).latchedChange, ButtonState::DOWN);
    EXPECT_TRUE(other->isFirePressed());
    EXPECT_EQ(other->getFireTarget(), Ogre::Vector3(1, 2, 3));
    EXPECT_TRUE(other->isCallPressed());
    EXPECT_EQ(other->getCallIndex(), 2);
    EXPECT_EQ(other->getCallTarget(), Ogre::Vector3(4, 5, 6));
    EXPECT_TRUE(kit.game.getBlockGrid().findCombatEventNear(other->getPosition()));
    EXPECT_FALSE(other->getPerson()->hasMoveOrder());
    EXPECT_EQ(other->getController()->getRecordStream().str(), "");
    EXPECT_TRUE(other->getController()->isRecording());
    EXPECT_FALSE(other->getController()->isApplying());
}

TEST(CharacterController, NeutralisesControlsWhateverItsFlags) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    CharacterController& controller = *soldier->getController();
    controller.setApplying(false);
    controller.setRecording(false);
    soldier->setRun(false);
    soldier->setCrouch(true);
    controller.neutraliseControls();
    const std::string expected = bytes({0x04}) + zeros(8) + bytes({0x05, 0x00}) + zeros(12) +
                                 bytes({0x08, 0x00, 0x06, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00, 0x00,
                                        0x0B, 0x00}) +
                                 zeros(12);
    EXPECT_EQ(controller.getRecordStream().str(), expected);
    EXPECT_EQ(expected.size(), 49u);
    EXPECT_TRUE(soldier->isRunPressed());
    EXPECT_FALSE(soldier->isCrouchPressed());
    EXPECT_FALSE(controller.isApplying());
    EXPECT_FALSE(controller.isRecording());
}

TEST(CharacterController, RequestsOfTheirOwnShape) {
    SoldierKit kit;
    CharacterController& controller = recorder(kit.makeSoldier());
    Fighter* target = kit.makeSoldier();
    target->getPerson()->setSquadSizeSetting(3);

    controller.setMoveDirection(Ogre::Vector3(1, 5, 2));
    EXPECT_EQ(controller.getRecordStream().str(), bytes({0x04, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}));
    EXPECT_TRUE(decodeInto(target, controller.getRecordStream().str()));
    EXPECT_EQ(target->getMoveDirection(), Ogre::Vector3(1, 0, 2));

    controller.clearRecording();
    controller.changeSquadSize(-1);
    EXPECT_EQ(controller.getRecordStream().str(), bytes({0x09, 0xFF}));
    EXPECT_TRUE(decodeInto(target, controller.getRecordStream().str()));
    EXPECT_EQ(target->getPerson()->getSquadSizeSetting(), 2);

    controller.clearRecording();
    controller.requestFollow(nullptr);
    EXPECT_EQ(controller.getRecordStream().str(), bytes({0x17, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(decodeInto(target, controller.getRecordStream().str()));

    // A filler byte before a request is skipped.
    EXPECT_TRUE(decodeInto(target, bytes({0xFF, 0x00, 0x01})));
    EXPECT_TRUE(target->isJumpPressed());
    EXPECT_TRUE(decodeInto(target, ""));
}

TEST(CharacterController, UnknownRequestEndsDecodingWithItsReport) {
    SoldierKit kit;
    Fighter* target = kit.makeSoldier();
    LogCapture capture;
    EXPECT_FALSE(decodeInto(target, bytes({0x10, 0x00, 0x01})));
    EXPECT_TRUE(capture.contains("CHECK: unknown input request id, 16"));
    EXPECT_TRUE(capture.contains("character machine id = -1"));
    EXPECT_TRUE(capture.contains("backpack items=0"));
    EXPECT_TRUE(capture.contains("stash items=0"));
    EXPECT_FALSE(target->isJumpPressed());
    EXPECT_TRUE(target->getController()->isApplying());
    EXPECT_FALSE(target->getController()->isRecording());
}

TEST(CharacterController, DropsRequestsItCannotApply) {
    struct Case {
        const char* what;
        std::string stream;
    };
    const Case cases[] = {
        {"cut short", bytes({0x00, 0x01, 0x05, 0x01, 0x00, 0x00})},
        {"string longer than the stream", bytes({0x00, 0x01, 0x0D, 0x10, 0x00, 0x00, 0x00, 0x41})},
        {"not a number", bytes({0x00, 0x01, 0x04, 0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x00, 0x00})},
        {"infinite target", bytes({0x00, 0x01, 0x0B, 0x01, 0x00, 0x00, 0x80, 0x7F}) + zeros(8)},
        {"squad channel 2", bytes({0x00, 0x01, 0x0E, 0x01}) + zeros(12) + bytes({0x02, 0, 0, 0})},
        {"squad channel -1", bytes({0x00, 0x01, 0x0E, 0x01}) + zeros(12) + bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"unknown id", bytes({0x00, 0x01, 0x80})},
    };
    for (const Case& c : cases) {
        SoldierKit kit;
        Fighter* target = kit.makeSoldier();
        LogCapture capture;
        const Ogre::Vector3 aim = target->getAimTarget();
        EXPECT_FALSE(decodeInto(target, c.stream)) << c.what;
        // The whole request before the bad one was applied.
        EXPECT_TRUE(target->isJumpPressed()) << c.what;
        EXPECT_FALSE(target->isFirePressed()) << c.what;
        EXPECT_FALSE(target->isSquadCommandPressed(0)) << c.what;
        EXPECT_FALSE(target->isSquadCommandPressed(1)) << c.what;
        EXPECT_EQ(target->getAimTarget(), aim) << c.what;
        EXPECT_EQ(target->getMoveDirection(), Ogre::Vector3::ZERO) << c.what;
    }
}

TEST(CharacterController, EquipRequestsCarryTheirPickupId) {
    SoldierKit kit;
    CharacterController& controller = recorder(kit.makeSoldier());
    Fighter* target = kit.makeSoldier();
    controller.requestEquip(PickupId(), -2, 3);
    controller.requestTransfer(PickupId(), 1);
    EXPECT_EQ(controller.getRecordStream().str().size(), 3u + 8u + 2u + 8u);
    EXPECT_TRUE(decodeInto(target, controller.getRecordStream().str()));
    EXPECT_EQ(target->getTransferContainer(), 1);
}

TEST(CharacterController, InputSequence) {
    CharacterController controller;
    controller.setInputSequence(3);
    struct Case {
        int32_t sequence;
        int32_t distance;
    };
    for (const Case& c : {Case{3, 0}, Case{1, 2}, Case{250, 9}, Case{4, 255}})
        EXPECT_EQ(controller.sequenceDistance(c.sequence), c.distance) << c.sequence;
    controller.setInputSequence(255);
    controller.nextInputSequence();
    EXPECT_EQ(controller.getInputSequence(), 0);
    controller.nextInputSequence();
    EXPECT_EQ(controller.getInputSequence(), 1);
}

}  // namespace
