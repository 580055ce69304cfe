/*
 * Tests obstacles against a box laid ahead of the owner and turns a hit into an avoidance vector.
 * prepareProbe must run first in each step: it sets the heading, transform and box that the tests
 * read. A test asks a geometry helper for the sideways shift and depth in probe space, and
 * toAvoidance converts them to the stored form. A later hit overwrites an earlier one without
 * comparing them, so the order in which obstacles are offered decides the result.
 */
#include "ai/steering/CollisionAvoidance.h"

#include "ai/SteerStatus.h"
#include "core/MathUtil.h"
#include "core/geometry/Directions.h"
#include "core/geometry/ProbeTests.h"

#include <OgreMath.h>
#include <OgreMatrix3.h>

#include <cmath>

namespace SteeringBehaviours {

namespace {

// Boxes are passed closer than circles: only this share of their depth counts.
const float QUAD_DEPTH_SHARE = 0.8f;
// Below this a standing owner's own motion gives no direction.
const float STANDING_SPEED = 0.001f;

}  // namespace

void CollisionAvoidance::prepareProbe(const Ogre::Vector3& desired) {
    float speed;
    // Only an exact zero vector counts as no wish. The speed taken from a wish includes its
    // vertical part, while the owner's own speed is measured on x and z.
    if (desired != Ogre::Vector3::ZERO) {
        heading = normalisedIfLong(desired);
        speed = desired.length();
    } else {
        const Ogre::Vector3 velocity = owner->getVelocity();
        heading = groundPlaneDirection(velocity);
        speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        // Only the heading is replaced; the speed stays near zero, so the probe of a standing
        // owner shrinks to about its radius plus the margin.
        if (speed < STANDING_SPEED)
            heading = groundPlaneDirection(owner->getForward());
    }
    probeLength = probeLengthFor(speed);

    const Ogre::Vector3 p = owner->getPosition();
    Ogre::Matrix4 translation = Ogre::Matrix4::IDENTITY;
    // The y shift is 0 so that heights remain world heights.
    translation.makeTrans(-p.x, 0.0f, -p.z);
    // Turns the heading onto local +z.
    const float angle = headingOfVector(groundPlaneDirection(heading)) - Ogre::Math::HALF_PI;
    Ogre::Matrix3 turn;
    turn.FromAngleAxis(Ogre::Vector3::UNIT_Y, Ogre::Radian(angle));
    // The translation applies first, then the turn. Swapped, the turn would go round the world
    // origin instead of the owner.
    probeTransform = Ogre::Matrix4(turn) * translation;

    const float r = owner->getRadius();
    boxMin = Ogre::Vector3(-r, 0.0f, 0.0f);
    boxMax = Ogre::Vector3(r, 0.0f, probeLength);
    avoidance = Ogre::Vector3::ZERO;
}

// With radius 0.5, speed 2, look-ahead 1 and margin 1 the probe is 0.5 + 2 * 1 + 1 = 3.5 long.
float CollisionAvoidance::probeLengthFor(float speed) const {
    return owner->getRadius() + speed * lookAheadTime + margin;
}

Ogre::Vector3 CollisionAvoidance::toAvoidance(float lateral, float depth) const {
    if (!rotateToHeading)
        return Ogre::Vector3(lateral, 0.0f, depth);
    return depth * heading - lateral * perpendicularXZ(heading);
}

bool CollisionAvoidance::testAgent(const SteerStatus* status) {
    // The owner's own circle lies at the probe's origin and would otherwise block every probe.
    if (status == owner)
        return false;
    const Ogre::Vector3 position = status->getPosition();
    return testCylinder(Ogre::Vector3(position.x, 0.0f, position.z), status->getRadius());
}

bool CollisionAvoidance::testCylinder(const Ogre::Vector3& centre, float radius) {
    float lateral, depth;
    if (!probeOverlapsCircleXZ(centre, radius, boxMin, boxMax, probeTransform, lateral, depth))
        return false;
    avoidance = toAvoidance(lateral, depth);
    return true;
}

bool CollisionAvoidance::testQuad(const Ogre::Vector3& c0, const Ogre::Vector3& c1, const Ogre::Vector3& c2,
                                  const Ogre::Vector3& c3) {
    float lateral, depth;
    if (!probeOverlapsQuadXZ(1.0f, c0, c1, c2, c3, probeTransform, boxMin, boxMax, lateral, depth))
        return false;
    // A depth of 5 is stored as 4; the sideways shift is not reduced.
    avoidance = toAvoidance(lateral, QUAD_DEPTH_SHARE * depth);
    return true;
}

bool CollisionAvoidance::testMovingQuad(const Ogre::Vector3& c0, const Ogre::Vector3& c1, const Ogre::Vector3& c2,
                                        const Ogre::Vector3& c3, float growth, const Ogre::Vector3* direction) {
    float pushX, pushZ;
    if (!probePushOutOfQuadXZ(growth, c0, c1, c2, c3, probeTransform, boxMin, boxMax, pushX, pushZ))
        return false;
    // The push along local z can have either sign; its size is taken as the depth, so -2 counts as
    // 2.
    avoidance = toAvoidance(pushX, std::abs(pushZ));
    // The projection assumes a direction of unit length: (3, 0, 4) on (0, 0, 1) gives (0, 0, 4).
    // With rotation off the result is in probe axes and stays unprojected.
    if (rotateToHeading && direction)
        avoidance = *direction * avoidance.dotProduct(*direction);
    return true;
}

bool CollisionAvoidance::testSweptCircleBothSides(const Ogre::Vector3& centre, float radius) {
    float lateral, depth, otherLateral;
    if (!probeOverlapsCircleBothSidesXZ(centre, radius, boxMin, boxMax, probeTransform, lateral, depth,
                                        otherLateral))
        return false;
    avoidance = toAvoidance(lateral, depth);
    // Both ways round share one depth and differ in the sideways shift. prepareProbe does not
    // clear this vector, so read it only after a both-sides test has hit.
    secondAvoidance = toAvoidance(otherLateral, depth);
    return true;
}

bool CollisionAvoidance::testQuadBothSides(const Ogre::Vector3& c0, const Ogre::Vector3& c1,
                                           const Ogre::Vector3& c2, const Ogre::Vector3& c3, float widthFactor) {
    float lateral, depth, otherLateral;
    if (!probeOverlapsQuadXZ(widthFactor, c0, c1, c2, c3, probeTransform, boxMin, boxMax, lateral, depth,
                             &otherLateral))
        return false;
    avoidance = toAvoidance(lateral, QUAD_DEPTH_SHARE * depth);
    secondAvoidance = toAvoidance(otherLateral, QUAD_DEPTH_SHARE * depth);
    return true;
}

}  // namespace SteeringBehaviours
