/*
 * Checks that a soldier's state survives being written to a binary record and read back, and how
 * differing positions are reconciled. The record tests compare states by writing them again and
 * comparing the bytes, so a field takes part once writeState covers it. The remaining tests follow
 * the position history, whose newest entry is at the front: an input sequence is turned into an
 * index, and a correction shifts the entries from that index to the front. The last one covers
 * positions reported by a client under each lag mode.
 */
#include "soldiers/Character.h"

#include "core/BinaryStream.h"
#include "items/Weapon.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStatesClimbing.h"
#include "soldiers/FighterStatesRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

// Size of the record of a fresh soldier. Adding, widening or reordering fields means updating this
// and the two offsets below.
const size_t RECORD_SIZE = 368;
// Where the fields sit in a record whose tree is the empty one.
const size_t LAYER0_ANIMATION_AT = 118;
const size_t WEAPON_IN_HAND_AT = 269;

bool near(const Ogre::Vector3& a, const Ogre::Vector3& b) { return a.positionEquals(b, 1e-4f); }

// Serves as a snapshot too: two equal strings mean that nothing covered by the record has changed.
std::string stateOf(Character* soldier) {
    std::ostringstream out;
    soldier->writeState(out);
    return out.str();
}

// Reads one whole record: all the bytes unless a record size is given.
void readInto(Character* soldier, const std::string& bytes, bool skip = false, size_t size = 0) {
    std::istringstream in(bytes);
    soldier->readState(in, skip);
    EXPECT_FALSE(in.fail());
    // The reader must stop exactly at the end of its record, since whatever follows in the stream
    // would otherwise be read from the wrong byte. A size of 0 stands for the whole string.
    EXPECT_EQ(in.tellg(), std::streampos(size ? size : bytes.size()));
}

// Works on its own copy of the record and swaps four bytes for four, so the length and the other
// offsets stay valid.
std::string withInt32At(std::string bytes, size_t at, int32_t value) {
    std::ostringstream out;
    writeInt32(out, value);
    bytes.replace(at, 4, out.str());
    return bytes;
}

TEST(CharacterSync, FreshRecordAndItsSkip) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    const std::string bytes = stateOf(soldier);
    ASSERT_EQ(bytes.size(), RECORD_SIZE);
    // The length is passed explicitly because the literal contains a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\x00", 2));

    Fighter* other = kit.makeSoldier();
    // Position and stance are made to differ from the record, so that a skip which applied any of
    // it would change the bytes compared below.
    other->setPosition(Ogre::Vector3(7, 0, 9));
    other->setCrouching(true);
    const std::string before = stateOf(other);
    // The extra bytes after the record show that skipping consumes 368 bytes and not the rest of
    // the stream.
    readInto(other, bytes + "tail", true, RECORD_SIZE);
    EXPECT_EQ(stateOf(other), before);
}

TEST(CharacterSync, EveryFieldComesBack) {
    SoldierKit kit;
    Fighter* source = kit.makeSoldier();
    // The climb starts first: its vault plays an animation and moves the body.
    source->setAnimationTable(&TestSupport::getFullAnimationTable());
    static_cast<FighterStates::Root*>(source->getStateTree())
        ->changeSubState(static_cast<FighterStates::Root*>(source->getStateTree())->climbing, 0.0f, false);
    source->setPosition(Ogre::Vector3(10, 1, 12));
    // Moving after setPosition separates the current position from the previous one, 10.5 against
    // 10 along x, so the two cannot be mixed up in the record unnoticed.
    source->moveBody(Ogre::Vector3(0.5f, 0, 0));
    source->setJump(true);
    source->fire(true, Ogre::Vector3(1, 2, 3));
    source->aim(true, Ogre::Vector3(4, 5, 6));
    source->throwGrenade(true, Ogre::Vector3(7, 8, 9));
    source->requestCall(true, 3, Ogre::Vector3(1, 1, 1));
    source->squadCommand(true, Ogre::Vector3(2, 2, 2), 1);
    source->selectPrimaryWeapon(false);
    source->setMoveDirection(Ogre::Vector3(0, 0, 1));
    source->getAnimationPlayer(0).setAnimation(2);
    source->setCrouching(true);
    source->setProneFlag(true);
    source->noteFired(Ogre::Vector3(3, 2, 1));
    source->setStaticObjectCollision(false);
    source->setGroundContact(true, Ogre::Vector3(10, 0, 12), Ogre::Vector3(0, 1, 0), nullptr);
    // A negative count shows that the sign survives the trip.
    source->setSquadMemberCount(-3);
    source->setStunned(true, Ogre::Vector3::UNIT_X);
    const std::string bytes = stateOf(source);

    Fighter* copy = kit.makeSoldier();
    readInto(copy, bytes);
    EXPECT_EQ(stateOf(copy), bytes);
    EXPECT_EQ(copy->getPosition(), Ogre::Vector3(10.5f, 1, 12));
    EXPECT_EQ(copy->getPreviousPosition(), Ogre::Vector3(10, 1, 12));
    EXPECT_TRUE(copy->isStateFlagSet(15));
    EXPECT_EQ(copy->getSquadMemberCount(), -3);
    EXPECT_TRUE(copy->isStunned());
    for (int32_t i = 0; i < Character::BUTTON_COUNT; ++i) {
        const ButtonState& button = copy->getButton(i);
        // A button that was down arrives as held, not as newly pressed: previous and current state
        // agree and no change is latched. Otherwise reading a record could trigger the action a
        // second time.
        EXPECT_EQ(button.latchedChange, 0) << i;
        EXPECT_EQ(button.previousState, button.state) << i;
        EXPECT_EQ(button.isDown(), source->getButton(i).isDown()) << i;
    }
}

TEST(CharacterSync, ReadSlidesTheDrawnBody) {
    struct Case {
        Ogre::Vector3 move;
        Ogre::Vector3 offset;
    };
    // The offset is the old position minus the new one, which keeps the drawn body in place while
    // the real one jumps. A move of (1, 0, 2) is about 2.24 long and is smoothed; (3, 0, 2) is
    // about 3.6 long, so the offset is dropped and the body jumps with it.
    for (const Case& c : {Case{{1, 0, 2}, {-1, 0, -2}}, Case{{3, 0, 2}, {0, 0, 0}}}) {
        SoldierKit kit;
        Fighter* source = kit.makeSoldier();
        Fighter* copy = kit.makeSoldier();
        copy->setPosition(Ogre::Vector3(20, 0, 20));
        source->setPosition(Ogre::Vector3(20, 0, 20) + c.move);
        readInto(copy, stateOf(source));
        EXPECT_EQ(copy->getSmoothingOffset(), c.offset) << c.move;
    }
}

TEST(CharacterSync, WeaponInHandAndAnimationsMustExist) {
    SoldierKit kit;
    Fighter* copy = kit.makeSoldier();
    copy->setPrimaryWeapon(kit.makeWeapon());
    copy->setCurrentWeapon(copy->getPrimaryWeapon());
    const std::string fresh = stateOf(kit.makeSoldier());
    // The copy has only a primary weapon. A stored 1 therefore leaves its hands empty, while a
    // stored 0 selects the primary one.
    readInto(copy, withInt32At(fresh, WEAPON_IN_HAND_AT, 1));
    EXPECT_EQ(copy->getCurrentWeapon(), nullptr);
    readInto(copy, withInt32At(fresh, WEAPON_IN_HAND_AT, 0));
    EXPECT_EQ(copy->getCurrentWeapon(), copy->getPrimaryWeapon());

    // An animation the model lacks would stop the next update: refused.
    copy->setCrouching(true);
    LogCapture capture;
    // The stream is read directly because readInto expects success. A refused record must leave
    // the soldier untouched: he still crouches, which the fresh record would have undone, and
    // keeps his weapon.
    std::istringstream in(withInt32At(fresh, LAYER0_ANIMATION_AT, 99));
    copy->readState(in, false);
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(copy->isCrouching());
    EXPECT_EQ(copy->getCurrentWeapon(), copy->getPrimaryWeapon());
}

TEST(CharacterSync, CorrectionOfThePredictedPosition) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    const Ogre::Vector3 start(30, 0, 30);
    // The two lengths lie on either side of the limit. At 2.4 the body moves half the error, 1.2,
    // and the drawn offset becomes -1.2 to hide it. At 2.5 the call returns false and leaves the
    // body alone, but shifts the history by the full 2.5.
    for (float length : {2.4f, 2.5f}) {
        soldier->setPosition(start);
        // The soldier is reused, so offset and history are reset to keep the first length from
        // affecting the second.
        soldier->setSmoothingOffset(Ogre::Vector3::ZERO);
        soldier->getPositionHistory().assign(4, start);
        const Ogre::Vector3 server = start + Ogre::Vector3(length, 0, 0);
        const bool corrected = soldier->correctPredictedPosition(server, start, 1);
        const Ogre::Vector3 shift = length < 2.5f ? Ogre::Vector3(length / 2, 0, 0) : Ogre::Vector3(length, 0, 0);
        EXPECT_EQ(corrected, length < 2.5f) << length;
        EXPECT_TRUE(near(soldier->getPosition(), corrected ? start + shift : start)) << length;
        EXPECT_TRUE(near(soldier->getSmoothingOffset(), corrected ? -shift : Ogre::Vector3::ZERO)) << length;
        EXPECT_TRUE(near(soldier->getPositionHistory()[0], start + shift)) << length;
        EXPECT_TRUE(near(soldier->getPositionHistory()[1], start + shift)) << length;
        // Entries behind the given index are older than the compared position and stay as they
        // were.
        EXPECT_EQ(soldier->getPositionHistory()[2], start) << length;
    }
}

TEST(CharacterSync, HistoryLookUpFollowsTheSequenceDistance) {
    SoldierKit kit;
    Fighter* soldier = kit.makeSoldier();
    soldier->getController()->setInputSequence(20);
    Ogre::Vector3 position;
    int32_t count = 0;
    // With an empty history the look-up still succeeds, giving the current position and a count of
    // -1.
    EXPECT_TRUE(soldier->findHistoryPosition(12, position, count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(position, soldier->getPosition());

    // Entry i lies at x = i, so the returned position also reveals which entry was taken.
    for (int32_t i = 0; i < 10; ++i)
        soldier->getPositionHistory().push_back(Ogre::Vector3(float(i), 0, 0));
    struct Case {
        int32_t sequence;
        int32_t index;
    };
    // The index is the distance back from 20, less one: 12 gives 20 - 12 - 1 = 7. Sequence 20
    // itself would give -1 and is raised to 0. Sequence 200 is taken as far behind, not ahead, so
    // the distance wraps, and the index is cut to the last entry, 9.
    for (const Case& c : {Case{12, 7}, Case{13, 6}, Case{19, 0}, Case{20, 0}, Case{200, 9}}) {
        EXPECT_TRUE(soldier->findHistoryPosition(c.sequence, position, count));
        EXPECT_EQ(count, c.index) << c.sequence;
        EXPECT_EQ(position, Ogre::Vector3(float(c.index), 0, 0)) << c.sequence;
    }
}

TEST(CharacterSync, ClientPositionFollowsTheLagMode) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t lagMode;
        Ogre::Vector3 reported;
        Ogre::Vector3 position;
        Ogre::Vector3 offset;
    };
    const Ogre::Vector3 start(40, 0, 40);
    // Mode 0 ignores the report, mode 1 moves the body at once, and mode 2 moves it but leaves the
    // drawn body behind by the difference, 40 - 45 = -5. That offset is kept although a record
    // read would drop one so long.
    const Case cases[] = {
        {0, {41, 0, 40}, start, Ogre::Vector3::ZERO},
        {1, {41, 0, 40}, {41, 0, 40}, Ogre::Vector3::ZERO},
        {2, {45, 0, 40}, {45, 0, 40}, {-5, 0, 0}},
        {2, {nan, 0, 40}, start, Ogre::Vector3::ZERO},
        // Finite, but outside the world's box: beside the map, or above or
        // below the world's height range.
        {1, {-0.5f, 0, 40}, start, Ogre::Vector3::ZERO},
        {2, {40, 0, 1025}, start, Ogre::Vector3::ZERO},
        {2, {45, -6.2e6f, 40}, start, Ogre::Vector3::ZERO},
        {1, {45, 10001, 40}, start, Ogre::Vector3::ZERO},
        // The world's edges and height range count as inside.
        {1, {0, -10000, 1024}, {0, -10000, 1024}, Ogre::Vector3::ZERO},
    };
    for (const Case& c : cases) {
        // A new kit for each case keeps the lag mode and a leftover offset from reaching the next
        // one.
        SoldierKit kit;
        kit.game.setLagMode(c.lagMode);
        Fighter* soldier = kit.makeSoldier();
        soldier->setPosition(start);
        soldier->applyClientPosition(c.reported, c.reported);
        EXPECT_EQ(soldier->getPosition(), c.position) << c.lagMode << " " << c.reported;
        EXPECT_EQ(soldier->getSmoothingOffset(), c.offset) << c.lagMode << " " << c.reported;
    }
    // Either of the two positions outside refuses both.
    SoldierKit kit;
    kit.game.setLagMode(1);
    Fighter* soldier = kit.makeSoldier();
    soldier->setPosition(start);
    // The first position alone would be accepted; the height of the second rules out both.
    soldier->applyClientPosition(Ogre::Vector3(41, 0, 40), Ogre::Vector3(41, -6.2e6f, 40));
    EXPECT_EQ(soldier->getPosition(), start);
}

}  // namespace
