#include "ai/steering/Separation.h"

#include "ai/SteerStatus.h"

#include <algorithm>
#include <cmath>

namespace SteeringBehaviours {

namespace {

// Closer than the summed body radii plus this counts as touching.
const float TOUCH_MARGIN = 0.1f;
// Climbers this far apart in height or more ignore each other; below the
// near span they push at full strength.
const float LADDER_IGNORE_HEIGHT = 4.0f;
const float LADDER_NEAR_HEIGHT = 2.2f;
// A neighbour this much higher or lower counts its height into the distance.
const float SPREAD_HEIGHT_LIMIT = 2.0f;

}  // namespace

Ogre::Vector3 Separation::compute(float dt) {
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    const Ogre::Vector3 p = owner->getPosition();
    const float ownRadius = owner->getRadius();
    const float step = owner->getMaxSpeed() * dt;
    for (const SteerStatus* neighbour : neighbours) {
        const Ogre::Vector3 other = neighbour->getPosition();
        if (std::abs(p.x - other.x) + std::abs(p.z - other.z) > 2.0f * radius)
            continue;
        // Where the neighbour will be half a physics step on.
        const Ogre::Vector3 predicted = other + 0.5f * neighbour->getVelocity();
        const Ogre::Vector3 e = p - predicted;
        const float dy = std::abs(e.y);
        float dist = std::sqrt(e.x * e.x + e.z * e.z);
        Ogre::Vector3 n(e.x, 0.0f, e.z);
        if (dist > 1e-8f)
            n /= dist;
        const float bodies = neighbour->getRadius() + ownRadius;
        if (climbing && bodies > dist) {
            if (dy < LADDER_IGNORE_HEIGHT) {
                const Ogre::Vector3 forward = p.y > other.y ? owner->getForward() : -owner->getForward();
                float m = 2.0f * step;
                if (dy >= LADDER_NEAR_HEIGHT) {
                    const float k = std::max(0.0f, dy - LADDER_NEAR_HEIGHT) / (LADDER_IGNORE_HEIGHT - LADDER_NEAR_HEIGHT);
                    m = (1.0f - k * k) * step;
                }
                sum += m * forward;
            }
            continue;
        }
        if (dy > SPREAD_HEIGHT_LIMIT)
            dist += dy;
        float m = 2.0f * step;
        if (dist >= bodies + TOUCH_MARGIN) {
            const float k = std::min(std::max((dist - bodies) / radius, 0.0f), 1.0f);
            m = (1.0f - k * k) * step;
        }
        sum += m * n;
    }
    return weight * sum;
}

}  // namespace SteeringBehaviours
