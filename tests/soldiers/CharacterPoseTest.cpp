/*
 * Checks how a soldier's bones are placed from two animation layers and how the events of an
 * animation reach their handlers. The fixture gives the soldier a table of five animations. A pose
 * test starts one on a layer, asks for a pose through a ray test or a forced refresh, and then
 * reads the particles behind the bones. An event test advances the player first and then
 * dispatches with the same step length, or hands a single event straight to the soldier.
 */
#include "soldiers/Character.h"

#include "core/TextException.h"
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/WeaponSpec.h"
#include "items/Weapon.h"
#include "soldiers/AnimationControlHandler.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VectorExpect.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using TestSupport::getSoldierModel;
using TestSupport::LogCapture;
using TestSupport::SoldierKit;
using TestSupport::expectNear;
namespace {

// The kit's animations and a fifth (4) that raises the upper body by 0.3
// and moves the rest of the body by 0.5 along x.
std::map<int32_t, Animation> makeTable() {
    // The map is a copy, so the extra entry stays out of the shared model. Its keys run from 0 to
    // 4, which makes 5 the first index out of range.
    const TestSupport::SoldierModel& model = getSoldierModel();
    std::map<int32_t, Animation> table = model.animations;
    std::vector<Ogre::Vector3> moved = model.bonePositions;
    for (size_t i = 0; i < moved.size(); ++i)
        moved[i] += model.boneKinds[i] == 2 ? Ogre::Vector3(0.0f, 0.3f, 0.0f) : Ogre::Vector3(0.5f, 0.0f, 0.0f);
    Animation upper;
    // With a single keyframe there is nothing to interpolate towards, so the pose does not depend
    // on the player's time.
    upper.addKeyframe(0.0f, moved);
    upper.setEnd(1.0f);
    table[4] = upper;
    return table;
}

// The table is declared before the kit and so is destroyed after it, because the soldier works
// with the table's address and not with a copy.
class CharacterPoseTest : public ::testing::Test {
protected:
    void SetUp() override {
        soldier = kit.makeSoldier();
        soldier->setAnimationTable(&table);
    }

    // Reads what the last applied pose left in the particle. It computes nothing, so a test has to
    // pose the skeleton first.
    Ogre::Vector3 bonePosition(size_t bone) const {
        return soldier->getSkeleton()->bones()[bone]->particle->position();
    }

    std::map<int32_t, Animation> table = makeTable();
    SoldierKit kit;
    Fighter* soldier = nullptr;
};

TEST_F(CharacterPoseTest, StartingAnAnimation) {
    soldier->setAnimation(0, 2);
    const AnimationPlayer& player = soldier->getAnimationPlayer(0);
    EXPECT_EQ(player.animation(), 2);
    EXPECT_EQ(player.time(), 0.0f);
    EXPECT_TRUE(player.isLooping());
    EXPECT_FLOAT_EQ(player.length(), 0.5f);
    // The speed is only held to a band around 1; no exact value may be relied on.
    EXPECT_GE(player.speed(), 0.8f);
    EXPECT_LE(player.speed(), 1.2f);

    soldier->getAnimationPlayer(0).setTime(0.25f);
    // An index of -1 leaves the layer as it is. The time was moved to 0.25 first so that a restart
    // would show up as 0.
    soldier->setAnimation(0, -1);
    EXPECT_EQ(player.animation(), 2);
    EXPECT_EQ(player.time(), 0.25f);

    LogCapture capture;
    EXPECT_THROW(soldier->setAnimation(0, 5), TextException);
    EXPECT_TRUE(capture.contains("character animation out of range"));
    EXPECT_TRUE(capture.contains("animation=5 animations=5"));
}

TEST_F(CharacterPoseTest, OnePosePerUpdateHoweverManyRayTests) {
    soldier->setAnimation(0, 2);
    const Ogre::Ray ray(Ogre::Vector3(-5.0f, 1.0f, 0.0f), Ogre::Vector3::UNIT_X);
    int32_t bone = 0;
    float distance = 0.0f;
    soldier->raycastSkeleton(ray, bone, distance);
    const Ogre::Vector3 head = bonePosition(0);
    soldier->getAnimationPlayer(0).setTime(0.5f);
    // The first ray test already posed the skeleton at time 0, so this one must reuse that pose
    // although the player now stands at 0.5. Only the forced refresh below picks up the new time,
    // which moves bone 0 by 0.1 along z.
    soldier->raycastSkeleton(ray, bone, distance);
    EXPECT_EQ(bonePosition(0), head);
    soldier->refreshPose(true);
    expectNear(bonePosition(0), head + Ogre::Vector3(0.0f, 0.0f, 0.1f));
}

TEST_F(CharacterPoseTest, UpperBodyLayerMovesOnlyTheUpperBody) {
    const TestSupport::SoldierModel& model = getSoldierModel();
    soldier->setPosition(Ogre::Vector3(1.0f, 0.0f, 2.0f));
    soldier->setAnimation(0, 0);
    soldier->refreshPose(true);
    for (size_t i = 0; i < model.bonePositions.size(); ++i)
        expectNear(bonePosition(i), model.bonePositions[i] + Ogre::Vector3(1.0f, 0.0f, 2.0f));

    soldier->setAnimation(1, 4);
    soldier->refreshPose(true);
    for (size_t i = 0; i < model.bonePositions.size(); ++i) {
        // The upper body is placed relative to the anchor bone of its own layer. Animation 4 moves
        // the anchor by 0.5 along x and the upper bones by 0.3 along y, so seen from the anchor
        // they shift by (0, 0.3, 0) - (0.5, 0, 0) = (-0.5, 0.3, 0). The other bones keep the pose
        // of layer 0.
        const Ogre::Vector3 shift = model.boneKinds[i] == 2 ? Ogre::Vector3(-0.5f, 0.3f, 0.0f) : Ogre::Vector3::ZERO;
        expectNear(bonePosition(i), model.bonePositions[i] + Ogre::Vector3(1.0f, 0.0f, 2.0f) + shift);
    }
    expectNear(bonePosition(TestSupport::SoldierModel::ANCHOR_BONE),
               model.bonePositions[TestSupport::SoldierModel::ANCHOR_BONE] + Ogre::Vector3(1.0f, 0.0f, 2.0f));
}

TEST_F(CharacterPoseTest, DeadSoldierCannotBeHit) {
    soldier->setAnimation(0, 0);
    soldier->getPerson()->setDead(true);
    // Both results start at 3, so the -1 values below can only come from the call, which has to
    // overwrite them on a miss too.
    int32_t bone = 3;
    float distance = 3.0f;
    soldier->raycastSkeleton(Ogre::Ray(Ogre::Vector3(-5.0f, 1.0f, 0.0f), Ogre::Vector3::UNIT_X), bone, distance);
    EXPECT_EQ(bone, -1);
    EXPECT_EQ(distance, -1.0f);
}

TEST_F(CharacterPoseTest, WrongPoseSizeStops) {
    LogCapture capture;
    EXPECT_THROW(soldier->applyPose(std::vector<Ogre::Vector3>(3)), TextException);
    EXPECT_TRUE(capture.contains("CHECK: pose size != particles size"));
}

// Keeps every event it is handed, with its time.
class RecordingHandler : public AnimationControlHandler {
public:
    // Stores the time passed with the call, not one taken from the event, so the record tells in
    // which step an event arrived.
    void handleEvents(const std::vector<AnimationControl>& events, const Animation&, float time, float) override {
        for (const AnimationControl& event : events)
            handled.push_back({event.kind, time});
    }
    std::vector<std::pair<int32_t, float>> handled;
};

TEST_F(CharacterPoseTest, EventAtTheEndOfAStepIsPassedOnce) {
    RecordingHandler handler;
    soldier->setAnimation(1, 3);
    AnimationPlayer& player = soldier->getAnimationPlayer(1);
    player.update(0.2f);
    soldier->dispatchAnimationEvents(1, &handler, 0.2f);
    EXPECT_TRUE(handler.handled.empty());
    player.update(0.2f);
    // The comparison is exact because the case depends on the step ending precisely at 0.4.
    ASSERT_EQ(player.time(), 0.4f);
    soldier->dispatchAnimationEvents(1, &handler, 0.2f);
    // This step begins where the last one ended. A step therefore includes its end but not its
    // start, or the event would be recorded twice.
    player.update(0.2f);
    soldier->dispatchAnimationEvents(1, &handler, 0.2f);
    ASSERT_EQ(handler.handled.size(), 1u);
    EXPECT_EQ(handler.handled[0], std::make_pair(5, 0.4f));
}

TEST_F(CharacterPoseTest, HandEventsChangeTheHold) {
    struct Case {
        int32_t kind;
        int32_t value;
        int32_t from;
        int32_t to;
    };
    // The new mode depends on the old one as well as on the event: kind 1 with value 1 leads from
    // 4 to 2 but from 3 to 0, and kind 0 with value 1 leaves 4 unchanged.
    const Case cases[] = {
        {1, 1, 4, 2}, {1, 1, 3, 0}, {1, 0, 2, 4}, {1, 2, 0, 3},
        {0, 1, 2, 0}, {0, 2, 3, 4}, {0, 2, 0, 1}, {0, 1, 4, 4},
    };
    const Animation& base = table.at(1);
    for (const Case& c : cases) {
        soldier->setHoldMode(c.from, Ogre::Vector3::UNIT_Y);
        AnimationControl event;
        event.kind = c.kind;
        event.value = c.value;
        EXPECT_TRUE(soldier->handleAnimationEvent(event, base, 0.0f, 0.1f));
        EXPECT_EQ(soldier->getHoldMode(), c.to) << c.kind << " " << c.value << " from " << c.from;
        soldier->setHoldMode(-1, Ogre::Vector3::UNIT_Y);
    }

    AnimationControl release;
    release.kind = 0;
    release.value = 0;
    // The direction starts as UNIT_Y, which neither release yields, so a release that left it
    // alone would be noticed.
    soldier->setHoldMode(0, Ogre::Vector3::UNIT_Y);
    soldier->handleAnimationEvent(release, base, 0.0f, 0.1f);
    EXPECT_EQ(soldier->getHoldMode(), 1);
    expectNear(soldier->getHoldDirection(), Ogre::Vector3::UNIT_X);

    release.value = 2;
    soldier->setHoldMode(0, Ogre::Vector3::UNIT_Y);
    soldier->handleAnimationEvent(release, base, 0.0f, 0.1f);
    EXPECT_EQ(soldier->getHoldDirection(), Ogre::Vector3::UNIT_Z);
}

TEST_F(CharacterPoseTest, EffectEventsNeedAWeapon) {
    AnimationControl effect;
    effect.kind = 13;
    const Animation& base = table.at(1);
    // Without a weapon the event is reported as not handled, by the direct call and by the general
    // one alike.
    EXPECT_FALSE(soldier->handleEffectEvent(effect));
    EXPECT_FALSE(soldier->handleAnimationEvent(effect, base, 0.0f, 0.1f));
    AnimationControl other;
    other.kind = 5;
    EXPECT_FALSE(soldier->handleAnimationEvent(other, base, 0.0f, 0.1f));

    WeaponSpec* rifle = kit.addWeapon("rifle.weapon");
    rifle->sounds.add(SoundEntry{WeaponSpec::SOUND_EFFECT, 77, -1.0f, 1.0f});
    Weapon* weapon = kit.makeWeapon(rifle);
    soldier->setPrimaryWeapon(weapon);
    soldier->setCurrentWeapon(weapon);
    // The same event now succeeds, since the weapon in hand has a SOUND_EFFECT entry, whose sound
    // 77 is played.
    EXPECT_TRUE(soldier->handleAnimationEvent(effect, base, 0.0f, 0.1f));
    ASSERT_EQ(kit.sounds.played.size(), 1u);
    EXPECT_EQ(kit.sounds.played[0].soundId, 77);
    EXPECT_FLOAT_EQ(kit.sounds.played[0].volume, 1.0f);
}

}  // namespace
