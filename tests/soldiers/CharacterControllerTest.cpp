/*
 * Checks that control requests can be recorded as bytes and replayed with the same effect. A
 * controller writes each request as an id byte followed by its values when recording, and passes
 * it to its target when applying; decode reads such a stream and applies it whatever those two
 * flags say. The earlier tests replay into real soldiers and feed in damaged streams. The later
 * ones attach a RequestLog instead of a soldier, so the decoded calls can be compared as text. The
 * last test covers the input sequence, which wraps at 256.
 */
#include "soldiers/CharacterController.h"

#include "items/PickupId.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

// Takes ints so that values such as 0xFF can stand in a braced list; as a signed char they would
// be narrowing and would not compile.
std::string bytes(const std::vector<int>& values) {
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// Built from a count because a text literal turned into a string would end at its first zero byte.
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
    // False means that decoding met a request it could not apply. The requests before it have
    // taken effect by then.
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
    // Numbers are stored with the low byte first: 1.0 is 00 00 80 3F and the call index 2 is 02 00
    // 00 00. The text is preceded by its length in four bytes, and cancelMoveOrder is its id
    // alone.
    EXPECT_EQ(recorded, bytes({0x00, 0x01, 0x05, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
                               0x40, 0x40, 0x0A, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00,
                               0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40, 0x0D, 0x02, 0x00, 0x00, 0x00, 0x68, 0x69, 0x01,
                               0x0C}));
    EXPECT_TRUE(controller.isRecording());
    EXPECT_FALSE(controller.isApplying());

    Fighter* other = kit.makeSoldier();
    // Gives the other soldier a move order, so that the last request in the stream has something
    // to cancel.
    other->getPerson()->orderMove(Ogre::Vector3(50, 0, 50), 0);
    // Flags set the wrong way round for a replay. Decoding must apply the requests all the same,
    // must not record them a second time, and must leave both flags as it found them.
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
    // With both flags off an ordinary request would be neither recorded nor applied, but
    // neutralising has to do both.
    controller.setApplying(false);
    controller.setRecording(false);
    // Puts run and crouch in the opposite of their neutral state, so the checks below see a real
    // change. These calls go straight to the soldier and leave nothing in the recording.
    soldier->setRun(false);
    soldier->setCrouch(true);
    controller.neutraliseControls();
    // In order: no movement, no fire, stab, reload, prone and crouch released, run on, jump
    // released, aim off. Run is the one control whose neutral state is true. The parts add up to 1
    // + 8 + 2 + 12 + 14 + 12 = 49 bytes.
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

    // Only x and z are recorded, so the 5 is lost and the replayed direction has a height of 0.
    controller.setMoveDirection(Ogre::Vector3(1, 5, 2));
    EXPECT_EQ(controller.getRecordStream().str(), bytes({0x04, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}));
    EXPECT_TRUE(decodeInto(target, controller.getRecordStream().str()));
    EXPECT_EQ(target->getMoveDirection(), Ogre::Vector3(1, 0, 2));

    // The record stream keeps growing until it is cleared, so each request needs a fresh start to
    // be compared alone.
    controller.clearRecording();
    controller.changeSquadSize(-1);
    // The change fits one signed byte, 0xFF for -1, and takes the setting from 3 to 2.
    EXPECT_EQ(controller.getRecordStream().str(), bytes({0x09, 0xFF}));
    EXPECT_TRUE(decodeInto(target, controller.getRecordStream().str()));
    EXPECT_EQ(target->getPerson()->getSquadSizeSetting(), 2);

    controller.clearRecording();
    controller.requestFollow(nullptr);
    // No character is stored as -1 in four bytes, and decoding it is not an error.
    EXPECT_EQ(controller.getRecordStream().str(), bytes({0x17, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(decodeInto(target, controller.getRecordStream().str()));

    // A filler byte before a request is skipped.
    EXPECT_TRUE(decodeInto(target, bytes({0xFF, 0x00, 0x01})));
    EXPECT_TRUE(target->isJumpPressed());
    // An empty stream holds no requests and counts as decoded.
    EXPECT_TRUE(decodeInto(target, ""));
}

TEST(CharacterController, UnknownRequestEndsDecodingWithItsReport) {
    SoldierKit kit;
    Fighter* target = kit.makeSoldier();
    LogCapture capture;
    // 0x10 lies in a gap between the ids in use. The size of an unknown request cannot be known,
    // so decoding stops and the jump after it is not applied.
    EXPECT_FALSE(decodeInto(target, bytes({0x10, 0x00, 0x01})));
    EXPECT_TRUE(capture.contains("WARNING, unknown input request id, 16 of machine -1"));
    EXPECT_TRUE(capture.contains("character machine id = -1"));
    EXPECT_TRUE(capture.contains("backpack items=0"));
    EXPECT_TRUE(capture.contains("stash items=0"));
    EXPECT_FALSE(target->isJumpPressed());
    // Stopping early must still put the flags back, or the soldier would no longer react to his
    // own controls.
    EXPECT_TRUE(target->getController()->isApplying());
    EXPECT_FALSE(target->getController()->isRecording());
}

TEST(CharacterController, DropsRequestsItCannotApply) {
    struct Case {
        const char* what;
        std::string stream;
    };
    // Each stream starts with a whole jump request, 00 01, and then goes wrong in its own way. The
    // string claims 16 characters and holds one, 00 00 C0 7F is a NaN and 00 00 80 7F is infinity.
    // For squad commands, the channels just outside 0 and 1 are tried.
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
        // A new kit for every case, so a jump pressed in one cannot make the next one pass.
        SoldierKit kit;
        Fighter* target = kit.makeSoldier();
        LogCapture capture;
        // Taken before decoding, because the aim target must stay exactly as it was when the
        // infinite one is refused.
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
    // An empty pickup id takes 8 bytes. Equip adds its id byte and one byte each for slot and
    // destination; transfer adds its id byte and one for the container.
    EXPECT_EQ(controller.getRecordStream().str().size(), 3u + 8u + 2u + 8u);
    EXPECT_TRUE(decodeInto(target, controller.getRecordStream().str()));
    EXPECT_EQ(target->getTransferContainer(), 1);
}

// Writes down each request it is given, as a call with its values.
class RequestLog : public CharacterControl {
public:
    void setJump(bool down) override { add("setJump", down); }
    void setRun(bool down) override { add("setRun", down); }
    void setCrouch(bool down) override { add("setCrouch", down); }
    void setProne(bool down) override { add("setProne", down); }
    void setMoveDirection(const Ogre::Vector3& direction) override { add("setMoveDirection", direction); }
    void fire(bool down, const Ogre::Vector3& at) override { add("fire", down, at); }
    void setReload(bool down) override { add("setReload", down); }
    void throwGrenade(bool down, const Ogre::Vector3& at) override { add("throwGrenade", down, at); }
    void setStab(bool down) override { add("setStab", down); }
    void changeSquadSize(int32_t delta) override { add("changeSquadSize", delta); }
    void setSquadSize(int32_t size) override { add("setSquadSize", size); }
    void requestCall(bool down, int32_t index, const Ogre::Vector3& at) override { add("requestCall", down, index, at); }
    void squadCommand(bool down, const Ogre::Vector3& at, int32_t channel) override {
        add("squadCommand", down, at, channel);
    }
    void selectPrimaryWeapon(bool primary) override { add("selectPrimaryWeapon", primary); }
    void setSquadDismounted(bool dismounted) override { add("setSquadDismounted", dismounted); }
    void cycleSquadConfig(int32_t delta) override { add("cycleSquadConfig", delta); }
    void requestEquip(const PickupId& id, int32_t slot, int32_t into) override {
        // The cast is needed: a size_t converts equally well to bool and to int32_t, so the call
        // to put would be ambiguous.
        add("requestEquip", int32_t(id.getParts().size()), slot, into);
    }
    void requestTransfer(const PickupId& id, int32_t container) override {
        add("requestTransfer", int32_t(id.getParts().size()), container);
    }
    void aim(bool down, const Ogre::Vector3& at) override { add("aim", down, at); }
    void cancelMoveOrder() override { add("cancelMoveOrder"); }
    void sayText(const std::string& text, bool alert) override { add("sayText", text, alert); }
    void sayPhrase(const std::string& key, bool alert, int32_t variant) override {
        add("sayPhrase", key, alert, variant);
    }
    // Objects are noted as present or absent, since a pointer value would differ from run to run.
    void spotVehicle(bool spotted, Vehicle* vehicle) override { add("spotVehicle", spotted, vehicle != nullptr); }
    void requestFollow(Character* other) override { add("requestFollow", other != nullptr); }
    void detonate(Grenade* grenade) override { add("detonate", grenade != nullptr); }

    std::string calls;

private:
    // Text has to arrive here as a std::string. A plain char pointer would choose this overload,
    // because the conversion to bool is preferred, and would be logged as true.
    void put(bool value) { calls += value ? " true" : " false"; }
    void put(int32_t value) { calls += " " + std::to_string(value); }
    void put(const std::string& value) { calls += " '" + value + "'"; }
    void put(const Ogre::Vector3& v) {
        // A stream prints 1.5 and -2 in short form, where std::to_string would give 1.500000 and
        // make the expected text longer.
        std::ostringstream out;
        out << " (" << v.x << "," << v.y << "," << v.z << ")";
        calls += out.str();
    }
    // Builds one entry such as "requestCall true 258 (1.5,-2,3);". The fold over the comma
    // operator runs from left to right, so values appear in argument order, and with no values it
    // does nothing and leaves the bare name.
    template <typename... Values>
    void add(const char* name, const Values&... values) {
        calls += name;
        (put(values), ...);
        calls += ";";
    }
};

TEST(CharacterController, EveryRequestRecordsItsBytesAndDecodesToTheSameCall) {
    struct Case {
        std::function<void(CharacterControl&)> request;
        std::string recorded;
        // What the decoding side applies; the move height does not travel.
        const char* applied;
    };
    const Ogre::Vector3 at(1.5f, -2, 3);
    // The floats 1.5, -2 and 3 with the low byte first. None of them needs rounding, so the
    // decoded text matches exactly.
    const std::string atBytes = bytes({0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x40, 0x40});
    // The values are chosen to show width and byte order: 258 is stored as 02 01 00 00 and 65537
    // as 01 00 01 00, which a one- or two-byte field could not hold. changeSquadSize keeps -3 in
    // one byte, FD, while setSquadSize spreads -7 over four. Negative values also show that the
    // sign survives decoding.
    const Case cases[] = {
        {[](CharacterControl& c) { c.setJump(true); }, bytes({0x00, 0x01}), "setJump true;"},
        {[](CharacterControl& c) { c.setRun(false); }, bytes({0x01, 0x00}), "setRun false;"},
        {[](CharacterControl& c) { c.setCrouch(true); }, bytes({0x02, 0x01}), "setCrouch true;"},
        {[](CharacterControl& c) { c.setProne(true); }, bytes({0x03, 0x01}), "setProne true;"},
        {[&](CharacterControl& c) { c.setMoveDirection(at); },
         bytes({0x04, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x40, 0x40}), "setMoveDirection (1.5,0,3);"},
        {[&](CharacterControl& c) { c.fire(true, at); }, bytes({0x05, 0x01}) + atBytes, "fire true (1.5,-2,3);"},
        {[](CharacterControl& c) { c.setReload(true); }, bytes({0x06, 0x01}), "setReload true;"},
        {[&](CharacterControl& c) { c.throwGrenade(false, at); }, bytes({0x07, 0x00}) + atBytes,
         "throwGrenade false (1.5,-2,3);"},
        {[](CharacterControl& c) { c.setStab(true); }, bytes({0x08, 0x01}), "setStab true;"},
        {[](CharacterControl& c) { c.changeSquadSize(-3); }, bytes({0x09, 0xFD}), "changeSquadSize -3;"},
        {[&](CharacterControl& c) { c.requestCall(true, 258, at); },
         bytes({0x0A, 0x01, 0x02, 0x01, 0x00, 0x00}) + atBytes, "requestCall true 258 (1.5,-2,3);"},
        {[&](CharacterControl& c) { c.aim(true, at); }, bytes({0x0B, 0x01}) + atBytes, "aim true (1.5,-2,3);"},
        {[](CharacterControl& c) { c.cancelMoveOrder(); }, bytes({0x0C}), "cancelMoveOrder;"},
        {[](CharacterControl& c) { c.sayText("ok", true); }, bytes({0x0D, 0x02, 0x00, 0x00, 0x00, 0x6F, 0x6B, 0x01}),
         "sayText 'ok' true;"},
        {[&](CharacterControl& c) { c.squadCommand(true, at, 1); },
         bytes({0x0E, 0x01}) + atBytes + bytes({0x01, 0x00, 0x00, 0x00}), "squadCommand true (1.5,-2,3) 1;"},
        {[](CharacterControl& c) { c.selectPrimaryWeapon(false); }, bytes({0x0F, 0x00}), "selectPrimaryWeapon false;"},
        {[](CharacterControl& c) { c.setSquadSize(-7); }, bytes({0x11, 0xF9, 0xFF, 0xFF, 0xFF}), "setSquadSize -7;"},
        {[](CharacterControl& c) { c.setSquadDismounted(true); }, bytes({0x12, 0x01}), "setSquadDismounted true;"},
        {[](CharacterControl& c) { c.requestEquip(PickupId(), -2, 3); }, bytes({0x13}) + zeros(8) + bytes({0xFE, 0x03}),
         "requestEquip 0 -2 3;"},
        {[](CharacterControl& c) { c.requestTransfer(PickupId(), 4); }, bytes({0x14}) + zeros(8) + bytes({0x04}),
         "requestTransfer 0 4;"},
        {[](CharacterControl& c) { c.cycleSquadConfig(1); }, bytes({0x15, 0x01}), "cycleSquadConfig 1;"},
        {[](CharacterControl& c) { c.spotVehicle(true, nullptr); }, bytes({0x16, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}),
         "spotVehicle true false;"},
        {[](CharacterControl& c) { c.requestFollow(nullptr); }, bytes({0x17, 0xFF, 0xFF, 0xFF, 0xFF}),
         "requestFollow false;"},
        {[](CharacterControl& c) { c.detonate(nullptr); }, bytes({0x18, 0xFF, 0xFF, 0xFF, 0xFF}), "detonate false;"},
        {[](CharacterControl& c) { c.sayPhrase("go", false, 65537); },
         bytes({0x19, 0x02, 0x00, 0x00, 0x00, 0x67, 0x6F, 0x00, 0x01, 0x00, 0x01, 0x00}), "sayPhrase 'go' false 65537;"},
    };
    std::string allRecorded;
    std::string allApplied;
    for (const Case& c : cases) {
        CharacterController recorder;
        RequestLog forwarded;
        // Attached without a soldier; the log takes the place of the target that requests are
        // passed to.
        recorder.attach(nullptr, &forwarded);
        recorder.setRecording(true);
        c.request(recorder);
        const std::string recorded = recorder.getRecordStream().str();
        EXPECT_EQ(recorded, c.recorded) << c.applied;
        // The setter forwards what it was given, the height included.
        EXPECT_FALSE(forwarded.calls.empty()) << c.applied;

        // A separate controller and log, so the calls compared below come from the bytes alone and
        // not from the original request.
        CharacterController replay;
        RequestLog applied;
        replay.attach(nullptr, &applied);
        std::istringstream in(recorded);
        EXPECT_TRUE(replay.decode(in)) << c.applied;
        EXPECT_EQ(applied.calls, c.applied);
        // Collected for the joint run after the loop.
        allRecorded += recorded;
        allApplied += c.applied;
    }
    // The requests one after another decode as one stream.
    CharacterController replay;
    RequestLog applied;
    replay.attach(nullptr, &applied);
    // This run catches a request that reads too few or too many bytes. On its own such an error
    // could pass unnoticed, but here the next id would be taken from the wrong place.
    std::istringstream in(allRecorded);
    EXPECT_TRUE(replay.decode(in));
    EXPECT_EQ(applied.calls, allApplied);
}

TEST(CharacterController, InputSequence) {
    CharacterController controller;
    controller.setInputSequence(3);
    struct Case {
        int32_t sequence;
        int32_t distance;
    };
    // The distance is the current number less the given one, modulo 256. From 3, the number 1 lies
    // 2 back, 250 lies 3 - 250 + 256 = 9 back, and 4, one ahead, comes out as 255.
    for (const Case& c : {Case{3, 0}, Case{1, 2}, Case{250, 9}, Case{4, 255}})
        EXPECT_EQ(controller.sequenceDistance(c.sequence), c.distance) << c.sequence;
    // The number after 255 is 0, in step with the modulo used for the distance.
    controller.setInputSequence(255);
    controller.nextInputSequence();
    EXPECT_EQ(controller.getInputSequence(), 0);
    controller.nextInputSequence();
    EXPECT_EQ(controller.getInputSequence(), 1);
}

}  // namespace
