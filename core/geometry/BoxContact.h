#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

// Writes the eight corners of the box min-max from corners[0] on: corner k
// takes the maximum x when bit 0 of k is set, the maximum y for bit 1 and the
// maximum z for bit 2, else the minimum.
void appendBoxCorners(const Ogre::Vector3& min, const Ogre::Vector3& max, Ogre::Vector3* corners);

// Separating-axis contact of box A with box B, tested in B's space over B's
// three axes and A's three edge directions (the two vertical ones only when
// withVertical). On contact normal is the unit world direction in which A must
// move to leave B, depth how far, and point (copied to point2) a world contact
// point on A's surface. A separating axis leaves every output untouched; when
// no corner lies behind the best axis the answer is false, with normal (still
// in B's space) and depth already written.
bool orientedBoxesContact(const Ogre::AxisAlignedBox& boxA, const Ogre::Matrix4& aToWorld,
                          const Ogre::AxisAlignedBox& boxB, const Ogre::Matrix4& bToWorld,
                          const Ogre::Quaternion& qB, const Ogre::Matrix4& worldToB,
                          Ogre::Vector3& normal, float& depth, Ogre::Vector3& point,
                          Ogre::Vector3& point2, bool withVertical);
