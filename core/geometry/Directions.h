#pragma once

#include <OgreVector.h>

#include <string>

// Direction and angle helpers in the ground plane. Angles are radians;
// headings run from 0 to 2pi from +x towards +z. Compass words have their own
// orientation: east is -x, north +z, west +x and south -z.

// v laid on the ground plane (y 0) and normalised when longer than 1e-8.
Ogre::Vector3 groundPlaneDirection(const Ogre::Vector3& v);
// The x-z cross product a.x * b.z - a.z * b.x.
float crossXZ(const Ogre::Vector3& a, const Ogre::Vector3& b);

// v turned a quarter turn on the ground plane: (-z, 0, x).
Ogre::Vector3 perpendicularXZ(const Ogre::Vector3& v);

// The angle in [0, 2pi] whose cosine is u, on the half given by the sign of s
// (s <= 0 is the lower half). u is clamped to [-1, 1].
float angleFromCosine(float u, float s);

// Heading of a direction of unit length in x-z: along +x it is 2pi, not 0.
float headingOfVector(const Ogre::Vector3& v);

// "east", "northeast", ... "southeast" for the x-z direction of v; the exact
// bound between two sectors takes the later word.
const std::string& compassName(const Ogre::Vector3& v);

// b - a counter-clockwise, in (0, 2pi]; equal angles give 2pi.
float angleDelta(float a, float b);

// Whether a lies on the arc from lo to hi. When the arc wraps through 2pi
// (lo > hi) its end hi lies outside; a non-wrapping arc holds both ends.
bool angleInArc(float a, float lo, float hi);

// Launch direction for a projectile of speed v under gravity g (> 0, pulling
// towards -y) to pass through target. Low picks the flatter arc. With scale
// the result is the launch velocity; without, the point of the launch line
// above the target's x and z, relative to source. A target out of reach still
// gets a finite aim.
Ogre::Vector3 ballisticLaunch(const Ogre::Vector3& target, const Ogre::Vector3& source, float v,
                              float g, bool low, bool scale);

// v turned about the vertical by acos(u); k >= 0 turns +x towards -z, k < 0
// the other way. A non-zero y is multiplied by u.
Ogre::Vector3 rotateByCosineXZ(const Ogre::Vector3& v, float u, float k);

// current turned towards target by at most acos(maxCos), landing on the target
// when it lies within that. With an avoid direction that lies on the target's
// side and not beyond it, the turn goes the long way round.
Ogre::Vector3 turnTowardsLimited(const Ogre::Vector3& current, const Ogre::Vector3& target,
                                 float maxCos, const Ogre::Vector3* avoid = nullptr);
// As turnTowardsLimited with the caller's own current . target.
Ogre::Vector3 turnTowardsCosine(const Ogre::Vector3& current, const Ogre::Vector3& target,
                                float maxCos, float dot, const Ogre::Vector3* avoid = nullptr);
