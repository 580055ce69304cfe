#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreRay.h>
#include <OgreVector.h>

// Ray, segment and round-body tests of the geometry kernel. The ground plane
// is x-z with y up. A box-shaped object is its local box plus a world-to-local
// matrix applied with the perspective divide. A contact is a unit normal along
// which the first-named body must move to leave the second, and a depth.
// Out-parameters are written only when the test answers true, except the ray
// parameter of the ray tests and the weights of pointInTriangleXZ.

// Ray against a circle in x-z. The direction's x and z are used unnormalised,
// so t is also the parameter of the full 3D ray. An origin inside the circle
// hits at t = 0; a hit may lie behind the origin (t < 0).
bool rayHitsCircleXZ(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                     const Ogre::Vector3& centre, float radius, float& t);

// Ray against the side of an upright cylinder standing on base; the caps are
// not tested, and an origin inside the circle is judged at its own height.
bool rayHitsSphereInHeightBand(const Ogre::Ray& ray, const Ogre::Vector3& base, float radius,
                               float height, float& t);

// Ray against an oriented box, tested in the box's space; t is measured there.
bool rayHitsOrientedBox(const Ogre::Ray& ray, const Ogre::AxisAlignedBox& box,
                        const Ogre::Matrix4& worldToLocal, float& t);

// Segment against a wall's face line: the local plane z = 0 bounded by the
// box's x extent. An end lying on the plane makes no crossing. distance is the
// local x-z distance from p0 to the crossing.
bool segmentCrossesBoxPlane(const Ogre::Vector3& p0, const Ogre::Vector3& p1,
                            const Ogre::AxisAlignedBox& box, const Ogre::Matrix4& worldToLocal,
                            float& distance);

// Segments a0-a1 and b0-b1 in x-z, ends included; t is the parameter along
// a0-a1. Parallel and collinear segments never intersect.
bool intersectSegmentsXZ(const Ogre::Vector3& a0, const Ogre::Vector3& a1, const Ogre::Vector3& b0,
                         const Ogre::Vector3& b1, float& t);

// Point against the triangle a, a + u, a + v in x-z; vv, uv and uu are the x-z
// dot products the caller keeps per triangle. s is the weight of v, t that of
// u; edges and corners are inside. A degenerate triangle contains no point.
bool pointInTriangleXZ(const Ogre::Vector3& p, const Ogre::Vector3& a, const Ogre::Vector3& u,
                       const Ogre::Vector3& v, float vv, float uv, float uu, float& s, float& t);

// Circles in x-z; touching circles do not overlap. Coincident centres push
// along +z by the sum of the radii.
bool circlesOverlapXZ(float ra, const Ogre::Vector3& a, float rb, const Ogre::Vector3& b,
                      Ogre::Vector3& normal, float& depth);

// Spheres; touching spheres do not overlap.
bool spheresOverlap(float ra, const Ogre::Vector3& a, float rb, const Ogre::Vector3& b,
                    Ogre::Vector3& normal, float& depth);

// Sphere a against the capsule from b up to b + (0, h, 0) with radius rb;
// touching in x-z counts as contact.
bool sphereHitsUprightCapsule(float ra, const Ogre::Vector3& a, float rb, const Ogre::Vector3& b,
                              float h, Ogre::Vector3& normal, float& depth);

// Upright cylinder A (on a) against B (on b). The least of the pushes up,
// down and sideways wins; on ties up beats the others and sideways beats down.
bool uprightCylindersOverlap(float ra, const Ogre::Vector3& a, float ha, float rb,
                             const Ogre::Vector3& b, float hb, Ogre::Vector3& normal,
                             float& depth);
