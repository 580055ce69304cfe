#pragma once

#include <OgreVector.h>

// How an item is thrown or a projectile lobbed at a target point; the launch
// velocity is computed from these.
struct ThrowParameters {
    float curve_height = -1.0f;
    float speed_estimation_far = 17.0f;
    float speed_estimation_near = 20.0f;
    float near_far_distance = 5.0f;
    float max_speed = 11.0f;
    float randomness = 0.07f;
    // Not read from content: a weapon that lobs its projectile takes the
    // projectile's pull down in air.
    float gravity = 10.0f;
    float tweak_factor = 1.0f;
};

// The per-step velocity that carries a throw from the start to the target:
// the flat arc for near targets, the steep one (or, with a curve height, one
// over a point above the middle of the way) for far ones; capped at the
// maximum speed, then shaken by the randomness (three draws of the global
// generator).
Ogre::Vector3 computeLaunchVelocity(const ThrowParameters& parameters, const Ogre::Vector3& start,
                                    const Ogre::Vector3& target);
