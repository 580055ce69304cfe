/*
 * Keeps poses and control events in maps ordered by time and works out the pose for a given time.
 * The ordering lets neighbourKeyTime and evaluate find the keyframes around a time, while
 * findKeyframes needs the exact float key. No playback position is kept here: the caller passes
 * the time in.
 */
#include "core/physics/Animation.h"

#include "core/Log.h"
#include "core/RandomGenerator.h"

#include <algorithm>

void Animation::addKeyframe(float time, const std::vector<Ogre::Vector3>& positions) {
    mKeyframes[time] = positions;
}

void Animation::addControl(float time, const AnimationControl& control) {
    // Events at the same time pile up in the order they were added, whereas a second keyframe at
    // that time replaces the first.
    mControls[time].push_back(control);
}

void Animation::setSpeedRange(float speedMin, float speedMax) {
    mSpeedMin = speedMin;
    mSpeedMax = speedMax;
}

void Animation::setSpeed(float speed) { setSpeedRange(speed, speed); }

const std::vector<Ogre::Vector3>* Animation::findKeyframes(float time) const {
    auto found = mKeyframes.find(time);
    if (found == mKeyframes.end())
        return nullptr;
    return &found->second;
}

float Animation::pickSpeed() const { return mSpeedMin + auxRandomUnit() * (mSpeedMax - mSpeedMin); }

float Animation::neighbourKeyTime(float time, bool previous) const {
    if (mKeyframes.size() <= 1)
        return mKeyframes.empty() ? 0.0f : mKeyframes.begin()->first;
    if (previous) {
        // lower_bound finds the first key not below the time, so the step back is strictly
        // earlier: with keys 0, 0.5 and 1, time 0.5 gives 0.
        auto after = mKeyframes.lower_bound(time);
        if (after == mKeyframes.begin())
            return -1.0f;
        return std::prev(after)->first;
    }
    auto after = mKeyframes.upper_bound(time);
    if (after == mKeyframes.end())
        return -1.0f;
    return after->first;
}

void Animation::evaluate(float time, std::vector<Ogre::Vector3>& positions) const {
    positions.clear();
    if (mKeyframes.empty())
        return;
    auto exact = mKeyframes.find(time);
    if (exact != mKeyframes.end()) {
        positions.assign(exact->second.begin(), exact->second.end());
        return;
    }
    auto k0 = mKeyframes.begin();
    if (mKeyframes.size() == 1) {
        positions.assign(k0->second.begin(), k0->second.end());
        return;
    }
    if (time < k0->first) {
        log("CHECK: error in animation");
        fatalError();
    }
    for (;;) {
        auto k1 = std::next(k0);
        if (k1 == mKeyframes.end()) {
            positions.assign(k0->second.begin(), k0->second.end());
            return;
        }
        if (!(time > k1->first))
            break;
        k0 = k1;
    }
    auto k1 = std::next(k0);
    // Map keys differ, so the divisor is not zero. Keys 1 and 3 with time 1.5 give f = 0.25, a
    // quarter of the way from a to b.
    const float f = (time - k0->first) / (k1->first - k0->first);
    const std::vector<Ogre::Vector3>& a = k0->second;
    const std::vector<Ogre::Vector3>& b = k1->second;
    // Keyframes should hold one position per particle; a shorter later list
    // cuts the pose short rather than reading past it.
    const size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i)
        positions.push_back(a[i] + (b[i] - a[i]) * f);
}
