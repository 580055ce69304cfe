#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A control event of an animation; the soldier states decide what each kind
// means.
struct AnimationControl {
    int32_t kind = 0;
    int32_t value = 0;
    // The key word as written in the model file.
    std::string key;
};

// Keyframed poses of the soldier skeleton (one position per particle, in
// particle order), the control events and the playback defaults of one
// animation of a soldier model.
class Animation {
public:
    using Keyframes = std::map<float, std::vector<Ogre::Vector3>>;
    using Controls = std::map<float, std::vector<AnimationControl>>;

    Animation() = default;
    virtual ~Animation() = default;
    Animation(const Animation&) = default;
    Animation& operator=(const Animation&) = default;

    // Replaces the keyframe stored under exactly this time.
    void addKeyframe(float time, const std::vector<Ogre::Vector3>& positions);
    void addControl(float time, const AnimationControl& control);
    void setSpeedRange(float speedMin, float speedMax);
    void setSpeed(float speed);
    void setEnd(float end) { mEnd = end; }
    void setLoop(bool loop) { mLoop = loop ? 1 : 0; }
    void setComment(const std::string& comment) { mComment = comment; }
    void clearKeyframes() { mKeyframes.clear(); }

    float end() const { return mEnd; }
    bool isLooping() const { return mLoop != 0; }
    float speedMin() const { return mSpeedMin; }
    float speedMax() const { return mSpeedMax; }
    const std::string& comment() const { return mComment; }
    const Keyframes& keyframes() const { return mKeyframes; }
    const Controls& controls() const { return mControls; }
    // The positions stored under exactly this time, or none.
    const std::vector<Ogre::Vector3>* findKeyframes(float time) const;

    // Uniform in the speed range, from the auxiliary program-wide generator.
    float pickSpeed() const;
    // The nearest keyframe time before (previous) or after the time, -1 when
    // there is none; with at most one keyframe its time (0 without any).
    float neighbourKeyTime(float time, bool previous) const;
    // The pose at the time: the linear blend of the two keyframes around it,
    // the last pose after the last keyframe. A time before the first of two
    // or more keyframes is fatal. The caller reuses the output list.
    void evaluate(float time, std::vector<Ogre::Vector3>& positions) const;

private:
    Keyframes mKeyframes;
    Controls mControls;
    float mSpeedMin = 1.0f;
    float mSpeedMax = 1.0f;
    float mEnd = 0.0f;
    int32_t mLoop = 0;
    std::string mComment;
};
