/*
 * Covers keyframe blending in Animation and the playback clock in AnimationPlayer. Animation turns
 * a time into a pose, finds neighbouring keys and draws a random speed. The player moves its time
 * forward with update(), remembers the time before it, and answers from that pair whether a moment
 * was crossed, a loop wrapped or the end was reached. The remaining tests pin the byte layout of
 * the saved state and show that reading and skipping use up the same number of bytes.
 */
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "core/physics/Animation.h"
#include "core/physics/AnimationPlayer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Ogre::Vector3;
using Positions = std::vector<Vector3>;

namespace {

const float STEP = 1.0f / 60.0f;

// The second position moves along y alone, so a blend that mixed up positions or components would
// show.
Animation twoKeyframes() {
    Animation animation;
    animation.addKeyframe(0.0f, {Vector3(0, 0, 0), Vector3(1, 2, 3)});
    animation.addKeyframe(1.0f, {Vector3(4, 0, -4), Vector3(1, 6, 3)});
    return animation;
}

// The serialised bytes stand in for comparing two players field by field.
std::string stateBytes(const AnimationPlayer& player) {
    std::ostringstream out;
    player.write(out);
    return out.str();
}

AnimationPlayer looping(float time, float length) {
    AnimationPlayer player;
    player.setAnimation(0);
    player.setLoop(true);
    player.setLength(length);
    player.setTime(time);
    return player;
}

}  // namespace

TEST(Animation, EvaluateBlendsBetweenKeyframesAndHoldsTheLastPose) {
    const Animation animation = twoKeyframes();
    Positions pose;
    // A quarter of the way from (0, 0, 0) to (4, 0, -4) is (1, 0, -1), and y goes from 2 to 6 by
    // way of 3.
    animation.evaluate(0.25f, pose);
    EXPECT_EQ((Positions{Vector3(1, 0, -1), Vector3(1, 3, 3)}), pose);
    animation.evaluate(1.0f, pose);
    EXPECT_EQ((Positions{Vector3(4, 0, -4), Vector3(1, 6, 3)}), pose);
    animation.evaluate(2.0f, pose);
    EXPECT_EQ((Positions{Vector3(4, 0, -4), Vector3(1, 6, 3)}), pose);

    Animation three = twoKeyframes();
    three.addKeyframe(2.0f, {Vector3(0, 0, 0), Vector3(0, 0, 0)});
    // Time 1.5 lies in the second interval, so the blend factor is taken from the surrounding pair
    // of keys (1 and 2) and is 0.5, not 1.5.
    three.evaluate(1.5f, pose);
    EXPECT_EQ((Positions{Vector3(2, 0, -2), Vector3(0.5f, 3, 1.5f)}), pose);

    Animation single;
    single.addKeyframe(0.5f, {Vector3(7, 8, 9)});
    // A lone keyframe is the pose at other times too, even before its own time of 0.5. With two
    // keyframes a time before the first is a fatal error.
    single.evaluate(0.0f, pose);
    EXPECT_EQ((Positions{Vector3(7, 8, 9)}), pose);

    Animation empty;
    empty.evaluate(0.3f, pose);
    // pose still held a position from the previous call, so evaluating an empty animation has to
    // clear the output.
    EXPECT_TRUE(pose.empty());
}

TEST(Animation, EvaluateStopsAtTheShorterKeyframe) {
    Animation animation;
    animation.addKeyframe(0.0f, {Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)});
    animation.addKeyframe(1.0f, {Vector3(2, 0, 0)});
    Positions pose;
    // The first key has three positions and the second has one, so one blended position comes out
    // and the unmatched two are dropped.
    animation.evaluate(0.5f, pose);
    EXPECT_EQ((Positions{Vector3(1, 0, 0)}), pose);
}

TEST(Animation, EvaluateBeforeTheFirstKeyframeIsFatal) {
    TestSupport::LogCapture capture;
    Positions pose;
    EXPECT_THROW(twoKeyframes().evaluate(-0.5f, pose), TextException);
    EXPECT_TRUE(capture.contains("CHECK: error in animation"));
}

TEST(Animation, KeyframesControlsAndNeighbourTimes) {
    Animation animation;
    // Special cases come first: no keyframes gives 0, and a single keyframe gives its own time
    // whichever direction is asked for.
    EXPECT_EQ(0.0f, animation.neighbourKeyTime(0.3f, true));
    animation.addKeyframe(0.5f, {Vector3(1, 1, 1)});
    EXPECT_EQ(0.5f, animation.neighbourKeyTime(2.0f, false));
    animation.addKeyframe(0.0f, {});
    animation.addKeyframe(1.0f, {});
    // Adding at an existing time replaces that keyframe, so three remain out of four additions,
    // which also arrive out of time order.
    animation.addKeyframe(0.5f, {Vector3(2, 2, 2)});
    ASSERT_EQ(3u, animation.keyframes().size());
    ASSERT_NE(nullptr, animation.findKeyframes(0.5f));
    EXPECT_EQ((Positions{Vector3(2, 2, 2)}), *animation.findKeyframes(0.5f));
    EXPECT_EQ(nullptr, animation.findKeyframes(0.4f));

    EXPECT_EQ(0.5f, animation.neighbourKeyTime(0.75f, true));
    EXPECT_EQ(1.0f, animation.neighbourKeyTime(0.75f, false));
    // The search is strict, so a key is not its own neighbour; -1 means that no key lies on that
    // side. The true argument looks backwards and false forwards.
    EXPECT_EQ(-1.0f, animation.neighbourKeyTime(1.0f, false));
    EXPECT_EQ(0.5f, animation.neighbourKeyTime(1.0f, true));
    EXPECT_EQ(-1.0f, animation.neighbourKeyTime(0.0f, true));

    animation.addControl(0.5f, AnimationControl{1, 10, "fire"});
    animation.addControl(0.5f, AnimationControl{2, 20, "step"});
    // Controls at the same time share one entry and keep the order they were added in; they don't
    // replace each other as keyframes do.
    ASSERT_EQ(1u, animation.controls().size());
    EXPECT_EQ("step", animation.controls().at(0.5f)[1].key);

    animation.clearKeyframes();
    EXPECT_TRUE(animation.keyframes().empty());
    EXPECT_FALSE(animation.isLooping());
    EXPECT_EQ(0.0f, animation.end());
}

TEST(Animation, PickSpeedDrawsFromTheAuxiliaryGenerator) {
    Animation fixed;
    EXPECT_EQ(1.0f, fixed.pickSpeed());

    seedRandom(7);
    seedAuxRandom(1024);
    // These are copies, so drawing from them predicts the next values without advancing the shared
    // generators.
    RandomGenerator aux = auxRandomGenerator();
    RandomGenerator global = globalRandomGenerator();
    Animation animation;
    animation.setSpeedRange(0.8f, 1.2f);
    for (int i = 0; i < 3; ++i) {
        const float speed = animation.pickSpeed();
        // Exact equality over three rounds shows that a pick uses one draw: a second draw would
        // put the copy out of step.
        EXPECT_EQ(0.8f + aux.unit() * (1.2f - 0.8f), speed);
        EXPECT_GE(speed, 0.8f);
        EXPECT_LE(speed, 1.2f);
    }
    // The global generator is left alone.
    EXPECT_EQ(global.unit(), randomUnit());
}

TEST(AnimationPlayer, FreshStateIsTwentyOneBytes) {
    AnimationPlayer player;
    // The explicit length is needed because the data holds zero bytes; a plain C string would end
    // at the first one.
    const std::string expected("\x00\x00\x00\x00"
                               "\x00\x00\x00\x00"
                               "\x00\x00\x80\x3F"
                               "\xFF\xFF\xFF\xFF"
                               "\x00\x00\x80\x3F"
                               "\x00",
                               21);
    EXPECT_EQ(expected, stateBytes(player));
}

TEST(AnimationPlayer, StateReadsBackAndSkippingConsumesTheSameBytes) {
    AnimationPlayer player = looping(0.4f, 2.5f);
    player.setAnimation(3);
    player.setSpeed(1.5f);
    // One update makes the previous time differ from the time, so swapping the two when reading
    // would be noticed.
    player.update(STEP);
    // The extra byte follows the saved state, so a read that goes too far ends at a position other
    // than 21.
    const std::string bytes = stateBytes(player) + "\x7F";

    AnimationPlayer copy;
    std::istringstream in(bytes);
    copy.read(in, false);
    EXPECT_EQ(21, in.tellg());
    EXPECT_EQ(player.previousTime(), copy.previousTime());
    EXPECT_EQ(player.time(), copy.time());
    EXPECT_EQ(1.5f, copy.speed());
    EXPECT_EQ(3, copy.animation());
    EXPECT_EQ(2.5f, copy.length());
    EXPECT_TRUE(copy.isLooping());

    AnimationPlayer untouched;
    std::istringstream skipped(bytes);
    untouched.read(skipped, true);
    EXPECT_EQ(21, skipped.tellg());
    EXPECT_EQ(stateBytes(AnimationPlayer()), stateBytes(untouched));
}

TEST(AnimationPlayer, LoopingPlayerWrapsBeforeAdvancing) {
    struct Case {
        // The wrap comes first and the advance second: 3.5 with length 1 drops to 0.5 in one go,
        // while 1.0 is not past the length and moves on to 1.5. The time may therefore exceed the
        // length until the next update.
        float time;
        float dt;
        float expected;
        bool wrapped;
    };
    const Case cases[] = {
        {3.5f, 0.0f, 0.5f, true},
        {1.2f, 0.0f, 1.2f - 1.0f, true},
        {1.0f, 0.5f, 1.5f, false},
        {0.5f, 0.25f, 0.75f, false},
    };
    for (const Case& c : cases) {
        AnimationPlayer player = looping(c.time, 1.0f);
        player.update(c.dt);
        EXPECT_FLOAT_EQ(c.expected, player.time()) << c.time;
        EXPECT_EQ(c.wrapped, player.hasWrapped()) << c.time;
        // The previous time is the value from before the wrap, here as large as 3.5.
        EXPECT_EQ(c.time, player.previousTime());
    }

    AnimationPlayer player = looping(1.2f, 1.0f);
    player.update(STEP);
    EXPECT_TRUE(player.hasWrapped());
    player.update(STEP);
    // The flag describes the latest update alone, so it has to be read before the next one.
    EXPECT_FALSE(player.hasWrapped());
    EXPECT_FALSE(player.isFinished());
    // The time is about 0.23 by now, yet both values are 1: for a looping player they don't follow
    // the time.
    EXPECT_EQ(1.0f, player.timeLeft());
    EXPECT_EQ(1.0f, player.timeSpent());
}

TEST(AnimationPlayer, LoopingPlayerWithoutLengthStaysAtZero) {
    // A length of zero or less gives nothing to wrap by, so the time is held at 0 instead of
    // running on.
    for (float length : {0.0f, -1.0f}) {
        AnimationPlayer player = looping(0.0f, length);
        for (int i = 0; i < 3; ++i)
            player.update(STEP);
        EXPECT_EQ(0.0f, player.time());
        EXPECT_FALSE(player.hasWrapped());
    }
    // A time far beyond the length (read from a stream) wraps in one update.
    AnimationPlayer far = looping(1.0e9f, 0.001f);
    far.update(0.0f);
    EXPECT_GE(far.time(), 0.0f);
    EXPECT_LE(far.time(), 0.001f);
    AnimationPlayer infinite = looping(std::numeric_limits<float>::infinity(), 1.0f);
    infinite.update(0.0f);
    EXPECT_EQ(0.0f, infinite.time());
}

TEST(AnimationPlayer, NonLoopingPlayerStopsAtItsLength) {
    AnimationPlayer player;
    player.setAnimation(2);
    player.setLength(1.0f);
    player.setTime(0.99f);
    player.update(STEP);
    // The time overshoots the length and is not clamped, ending at about 1.0067, so timeLeft() is
    // slightly negative.
    const float end = 0.99f + STEP;
    EXPECT_EQ(end, player.time());
    EXPECT_TRUE(player.isFinished());
    EXPECT_TRUE(player.hasReached(1.0f));
    EXPECT_LT(player.timeLeft(), 0.0f);
    EXPECT_GT(player.timeLeft(), -STEP);
    EXPECT_TRUE(player.crossed(1.0f));
    // A finished player's time stands still, but its previous time catches up. That is why a
    // control at the end fires once and not on each later update.
    player.update(STEP);
    EXPECT_EQ(end, player.time());
    EXPECT_FALSE(player.crossed(1.0f));
    EXPECT_FLOAT_EQ(end, player.timeSpent());

    // Times are divided by the speed; at a speed this close to zero both come back as 0 instead of
    // a huge number.
    player.setSpeed(0.00001f);
    EXPECT_EQ(0.0f, player.timeLeft());
    EXPECT_EQ(0.0f, player.timeSpent());
    player.setSpeed(2.0f);
    EXPECT_FLOAT_EQ(end / 2.0f, player.timeSpent());
}

TEST(AnimationPlayer, CrossedIsPreviousTimeBelowAndTimeAtOrAbove) {
    AnimationPlayer player;
    player.setAnimation(0);
    player.setLength(1.0f);
    player.setTime(0.0f);
    // Setting the time to 0 puts the previous time just below it, which lets a control at 0 fire.
    // Setting it to 0.5 makes both equal, so a control exactly there is skipped.
    EXPECT_EQ(-0.001f, player.previousTime());
    // A control at 0 counts as crossed until the first update moves on.
    EXPECT_TRUE(player.crossed(0.0f));
    player.update(STEP);
    EXPECT_FALSE(player.crossed(0.0f));
    EXPECT_TRUE(player.crossed(STEP));
    EXPECT_FALSE(player.crossed(0.5f));

    player.setTime(0.5f);
    EXPECT_EQ(0.5f, player.previousTime());
    player.update(STEP);
    EXPECT_FALSE(player.crossed(0.5f));

    // The update that wraps does not report a control just after 0.
    AnimationPlayer wrapping = looping(1.05f, 1.0f);
    wrapping.update(STEP);
    EXPECT_TRUE(wrapping.hasWrapped());
    // The previous time is 1.05 and the new one about 0.067, so 0.01 is not above the previous
    // time.
    EXPECT_FALSE(wrapping.crossed(0.01f));
}

TEST(AnimationPlayer, IdlePlayerKeepsItsTimes) {
    AnimationPlayer player = looping(3.5f, 1.0f);
    player.stop();
    EXPECT_EQ(-1, player.animation());
    for (int i = 0; i < 5; ++i)
        player.update(STEP);
    // Without an animation update() does nothing, not even the wrap that a time of 3.5 with length
    // 1 would otherwise get.
    EXPECT_EQ(3.5f, player.time());
    EXPECT_EQ(3.5f, player.previousTime());
}
