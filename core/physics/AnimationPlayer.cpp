/*
 * Runs the clock of one animation and saves or restores it. Each update of an active player first
 * keeps the old time as the previous time, so the two values span one step for crossed() to test.
 * The wrap comes before the advance, so a looping player may stand past its length until the next
 * update.
 */
#include "core/physics/AnimationPlayer.h"

#include "core/BinaryStream.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace {

const float TIME_ZERO_PREVIOUS = -0.001f;
const float MIN_SPEED = 0.0001f;
const float MAX_WRAP_TURNS = 1024.0f;

}  // namespace

void AnimationPlayer::setTime(float time) {
    mTime = time;
    mPreviousTime = time == 0.0f ? TIME_ZERO_PREVIOUS : time;
}

void AnimationPlayer::setLoop(bool loop) {
    mLoop = loop;
    mWrapped = false;
}

void AnimationPlayer::update(float dt) {
    if (mAnimation < 0)
        return;
    // Taken before the wrap, so after one the previous time can exceed the time. crossed() is then
    // false, and hasWrapped() tells the caller why.
    mPreviousTime = mTime;
    if (mLoop) {
        mWrapped = false;
        if (!(mLength > 0.0f)) {
            // No length to wrap at: subtracting it would never end.
            mTime = 0.0f;
            return;
        }
        if (mTime > mLength) {
            // A time read from a stream can be far beyond the length (or
            // infinite), where subtracting the length one turn at a time
            // would take too long or never finish.
            if (!std::isfinite(mTime))
                mTime = 0.0f;
            else if (mTime > mLength * MAX_WRAP_TURNS)
                mTime = std::fmod(mTime, mLength);
            // The overshoot carries into the next turn: length 1 and time 1.25 continue from 0.25.
            while (mTime > mLength)
                mTime -= mLength;
            mWrapped = true;
        }
    } else if (mTime >= mLength) {
        // The previous time already equals the time here, so a finished player crosses nothing
        // again.
        return;
    }
    mTime += mSpeed * dt;
}

float AnimationPlayer::timeLeft() const {
    if (mLoop)
        return 1.0f;
    // Length 2, time 0.5 and speed 0.5 leave 3. A zero or negative speed skips the division and
    // gives 0.
    if (mSpeed >= MIN_SPEED)
        return (mLength - mTime) / mSpeed;
    return 0.0f;
}

float AnimationPlayer::timeSpent() const {
    if (mLoop)
        return 1.0f;
    if (mSpeed >= MIN_SPEED)
        return mTime / mSpeed;
    return 0.0f;
}

void AnimationPlayer::write(std::ostream& stream) const {
    writeFloat(stream, mPreviousTime);
    writeFloat(stream, mTime);
    writeFloat(stream, mSpeed);
    // An idle index of -1 travels as its unsigned bit pattern, and the cast in read turns it back.
    writeUnsigned(stream, static_cast<uint32_t>(mAnimation));
    writeFloat(stream, mLength);
    writeBool(stream, mLoop);
}

void AnimationPlayer::read(std::istream& stream, bool skip) {
    readFloat(stream, mPreviousTime, skip);
    readFloat(stream, mTime, skip);
    readFloat(stream, mSpeed, skip);
    uint32_t animation = static_cast<uint32_t>(mAnimation);
    readUnsigned(stream, animation, skip);
    if (!skip)
        mAnimation = static_cast<int32_t>(animation);
    readFloat(stream, mLength, skip);
    readBool(stream, mLoop, skip);
}
