#pragma once

#include <OgreMatrix4.h>
#include <OgreVector.h>

// Tests of a probe rectangle against obstacles in the ground plane. The probe
// lies in a body's local x-z space (x sideways, z forward) between the corners
// lo and hi; worldToLocal takes obstacles into that space. An obstacle
// quadrilateral is the four world corners c0, c1 = c0 + one edge, c2 = c0 +
// the other edge and c3 opposite c0; only x and z are used. Outputs are
// written only when the probe and the obstacle overlap.

// Circle against the probe: lateral is the probe's smaller sideways shift that
// clears the circle (a circle centred on the probe gives a shift towards +x),
// front how far the circle reaches into the probe along z.
bool probeOverlapsCircleXZ(const Ogre::Vector3& centre, float radius, const Ogre::Vector3& lo,
                           const Ogre::Vector3& hi, const Ogre::Matrix4& worldToLocal,
                           float& lateral, float& front);
// As probeOverlapsCircleXZ, also giving the shift that passes on the other side.
bool probeOverlapsCircleBothSidesXZ(const Ogre::Vector3& centre, float radius,
                                    const Ogre::Vector3& lo, const Ogre::Vector3& hi,
                                    const Ogre::Matrix4& worldToLocal, float& lateral,
                                    float& front, float& otherLateral);

// Projects the four points onto axis (min and max), and lowers frontMinus to
// the projection of each point with x < w and frontPlus to that of each point
// with x > -w.
void projectQuadWithLaneFronts(const Ogre::Vector3& k0, const Ogre::Vector3& k1,
                               const Ogre::Vector3& k2, const Ogre::Vector3& k3,
                               const Ogre::Vector3& axis, float w, float& frontMinus,
                               float& frontPlus, float& min, float& max);

// Quadrilateral against the probe whose x extent is scaled by widthFactor.
// lateral passes the obstacle on the side of its edge nearer the probe's
// centre line (the +x side on a tie), otherLateral (when given) on the other;
// front is the nearest z of the obstacle's corners within reach of that side's
// lane, 10000 when there is none.
bool probeOverlapsQuadXZ(float widthFactor, const Ogre::Vector3& c0, const Ogre::Vector3& c1,
                         const Ogre::Vector3& c2, const Ogre::Vector3& c3,
                         const Ogre::Matrix4& worldToLocal, const Ogre::Vector3& lo,
                         const Ogre::Vector3& hi, float& lateral, float& front,
                         float* otherLateral = nullptr);

// Quadrilateral against the probe grown by radius on x and z: the least move
// of the probe, in its local x-z, that separates the two.
bool probePushOutOfQuadXZ(float radius, const Ogre::Vector3& c0, const Ogre::Vector3& c1,
                          const Ogre::Vector3& c2, const Ogre::Vector3& c3,
                          const Ogre::Matrix4& worldToLocal, const Ogre::Vector3& lo,
                          const Ogre::Vector3& hi, float& pushX, float& pushZ);

// Of p0 to p3, the one whose direction is least aligned with d and the one
// most aligned; among equals the earlier. The vectors are given back as they
// are, not normalised; a vector that is not a number leaves both untouched.
void extremeDirections(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2,
                       const Ogre::Vector3& p3, const Ogre::Vector3& d, Ogre::Vector3& least,
                       Ogre::Vector3& greatest);
