/*
 * Picks one of three ballistic solutions by distance and curve height, then scales, caps and
 * scatters the result and turns it from per second into per step.
 */
#include "items/ThrowParameters.h"

#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"

Ogre::Vector3 computeLaunchVelocity(const ThrowParameters& parameters, const Ogre::Vector3& start,
                                    const Ogre::Vector3& target) {
    const Ogre::Vector3 way = target - start;
    const bool far = way.length() > parameters.near_far_distance;
    const bool curved = parameters.curve_height >= 0.0f;
    Ogre::Vector3 velocity;
    if (far && curved) {
        // Over a point raised above the middle of the way.
        const Ogre::Vector3 aim = start + way / 2.0f + Ogre::Vector3(0.0f, parameters.curve_height, 0.0f);
        velocity = ballisticLaunch(aim, start, parameters.speed_estimation_far, parameters.gravity, true, false);
    } else if (far) {
        velocity = ballisticLaunch(target, start, parameters.speed_estimation_far, parameters.gravity, false, true);
    } else {
        velocity =
            ballisticLaunch(target, start, parameters.speed_estimation_near, parameters.gravity, true, !curved);
    }
    velocity *= parameters.tweak_factor;
    // The cap follows the tweak factor but precedes the scatter, so the final speed can still pass
    // max_speed a little.
    if (velocity.length() > parameters.max_speed)
        velocity = velocity.normalisedCopy() * parameters.max_speed;
    // Drawn into locals because C++ leaves the evaluation order of arguments open; this fixes
    // which draw goes to which axis, the first to z.
    const float q1 = randomSigned();
    const float q2 = randomSigned();
    const float q3 = randomSigned();
    velocity += parameters.randomness * Ogre::Vector3(q3, q2, q1);
    return velocity * (1.0f / 60.0f);
}
