#pragma once

#include "ai/steering/BaseSteering.h"

#include <OgreMatrix4.h>
#include <OgreVector.h>

namespace SteeringBehaviours {

// Looks ahead of the owner along the way it wants to go and tells how far an
// obstacle reaches into that path and to which side it can be passed. The
// caller prepares the probe once per step, offers obstacles until one hits
// and reads the avoidance of that hit; nothing here steers by itself.
//
// Probe space: origin at the owner on the ground plane (heights stay world
// heights), local z along the heading, local x across it; the probe spans x
// from -r to r and z from 0 to the probe length (r the owner's radius).
class CollisionAvoidance : public BaseSteering {
public:
    // A zero desired vector probes along the owner's own motion, or its
    // forward direction while it stands. Clears the avoidance.
    void prepareProbe(const Ogre::Vector3& desired);

    // Each test stores its result and returns true on a hit; a miss leaves
    // the stored vectors as they were.
    // Another mover as a circle; the owner itself never hits.
    bool testAgent(const SteerStatus* status);
    bool testCylinder(const Ogre::Vector3& centre, float radius);
    // c1 = c0 + one edge, c2 = c0 + the other, c3 opposite c0. Boxes report
    // 0.8 of their depth.
    bool testQuad(const Ogre::Vector3& c0, const Ogre::Vector3& c1, const Ogre::Vector3& c2,
                  const Ogre::Vector3& c3);
    // Against the probe grown by growth on every side (moving vehicles); with
    // rotate to heading on and a direction, the result is projected on it.
    bool testMovingQuad(const Ogre::Vector3& c0, const Ogre::Vector3& c1, const Ogre::Vector3& c2,
                        const Ogre::Vector3& c3, float growth, const Ogre::Vector3* direction);
    // Also give the second avoidance, passing on the other side.
    bool testSweptCircleBothSides(const Ogre::Vector3& centre, float radius);
    bool testQuadBothSides(const Ogre::Vector3& c0, const Ogre::Vector3& c1, const Ogre::Vector3& c2,
                           const Ogre::Vector3& c3, float widthFactor);

    const Ogre::Vector3& getAvoidance() const { return avoidance; }
    const Ogre::Vector3& getSecondAvoidance() const { return secondAvoidance; }
    void setAvoidance(const Ogre::Vector3& value) { avoidance = value; }
    void setLookAheadTime(float seconds) { lookAheadTime = seconds; }
    float getLookAheadTime() const { return lookAheadTime; }
    void setMargin(float value) { margin = value; }
    float getMargin() const { return margin; }
    // On: depth along the heading and the sideways shift across it, in world
    // axes. Off: (lateral, 0, depth) in probe axes.
    void setRotateToHeading(bool on) { rotateToHeading = on; }
    float probeLengthFor(float speed) const;
    float getProbeLength() const { return probeLength; }
    const Ogre::Vector3& getHeading() const { return heading; }

private:
    // The stored form of a hit's sideways shift and depth.
    Ogre::Vector3 toAvoidance(float lateral, float depth) const;

    float lookAheadTime = 1.0f;
    float margin = 1.0f;
    Ogre::Matrix4 probeTransform = Ogre::Matrix4::IDENTITY;
    Ogre::Vector3 boxMin = Ogre::Vector3::ZERO;
    Ogre::Vector3 boxMax = Ogre::Vector3::ZERO;
    Ogre::Vector3 heading = Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 avoidance = Ogre::Vector3::ZERO;
    Ogre::Vector3 secondAvoidance = Ogre::Vector3::ZERO;
    float probeLength = 0.0f;
    bool rotateToHeading = true;
};

}  // namespace SteeringBehaviours
