#pragma once

#include <OgreVector.h>

#include <cstdint>

class Vehicle;

// The sight cone of the AI. A target's detectability (0..1) scales both the
// reach and the width of the cone: low dot is the cosine limit for a target
// of detectability 0, high dot for one of detectability 1 (low dot is the
// larger, so the cone narrows for targets that are hard to see).
struct SightParams {
    float minRange = 0.0f;
    float maxRange = 0.0f;
    float lowDot = 1.0f;
    float highDot = 1.0f;
};

// Min range 0, max range the range, high dot 1 - max dot range, low dot
// that plus the offset.
SightParams makeSightParams(float range, float maxDotRange, float minDotOffset);

// The reach is measured |dx| + |dz| and must exceed the target's distance;
// the view direction is taken as given (callers flatten it).
bool isInSight(float detectability, const Ogre::Vector3& target, float minRange, float maxRange, float lowDot,
               float highDot, const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection);
bool isInSight(float detectability, const Ogre::Vector3& target, const SightParams& params,
               const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection);

// Raises the height to the mounted weapon of the seat's first turret (plus
// the weapon's sight height offset) when that weapon stands higher. A seat
// or turret the vehicle lacks counts as no turret: false, height unchanged.
bool getSeatWeaponSightHeight(const Vehicle* vehicle, int32_t seat, float& height);
// A gunner seat with a turret scales the factor by its weapon's sight
// modifiers (turret cosine from a turret entry, else -1) and by 1.2 for
// the seat, and tells whether its gunner fights vehicles only. Any other
// seat, or one the vehicle lacks, changes nothing and answers false.
bool getSeatSightFactor(const Vehicle* vehicle, int32_t seat, float& factor, bool& fightVehiclesOnly,
                        float& turretCosine);
