#pragma once

#include <cstdint>
#include <iosfwd>

// The playback state of one animation layer of a soldier. The animation is
// named by its index in the soldier model's list; -1 means the player is idle.
class AnimationPlayer {
public:
    AnimationPlayer() = default;
    virtual ~AnimationPlayer() = default;

    void setAnimation(int32_t index) { mAnimation = index; }
    int32_t animation() const { return mAnimation; }
    void stop() { mAnimation = -1; }
    // Setting time 0 puts the previous time just before it, so that a control
    // at time 0 counts as crossed by the next update.
    void setTime(float time);
    void setLoop(bool loop);
    void setLength(float length) { mLength = length; }
    void setSpeed(float speed) { mSpeed = speed; }

    // Wraps a looping player first, then advances; a non-looping player stops
    // at its length.
    void update(float dt);

    float time() const { return mTime; }
    float previousTime() const { return mPreviousTime; }
    float length() const { return mLength; }
    float speed() const { return mSpeed; }
    bool isLooping() const { return mLoop; }
    bool hasWrapped() const { return mWrapped; }
    bool isFinished() const { return !mLoop && mTime >= mLength; }
    bool hasReached(float time) const { return mTime >= time; }
    // The last update passed the time: previous time < t <= time.
    bool crossed(float time) const { return mPreviousTime < time && time <= mTime; }
    float timeLeft() const;
    float timeSpent() const;

    // 21 bytes: previous time, time, speed, animation, length, loop.
    void write(std::ostream& stream) const;
    void read(std::istream& stream, bool skip);

private:
    float mPreviousTime = 0.0f;
    float mTime = 0.0f;
    int32_t mAnimation = -1;
    float mLength = 1.0f;
    float mSpeed = 1.0f;
    bool mLoop = false;
    bool mWrapped = false;
};
