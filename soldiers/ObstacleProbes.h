#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreRay.h>
#include <OgreVector.h>

#include <cstdint>

class StaticObject;

// The geometry under the climbing and line-of-movement tests of a soldier.
// Rays are horizontal with a unit direction.

// The flat box around the first length units of the ray, reaching the whole
// length to each side of the segment's middle in x and z (so candidates
// beside a turning soldier are not missed).
Ogre::AxisAlignedBox segmentSquareBox(const Ogre::Ray& ray, float length);

// The local-space axis of the box face nearest to where the ray stands after
// the distance: (+-1, 0, 0) or (0, 0, +-1).
Ogre::Vector3 boxSideNormalXZ(const Ogre::Ray& ray, float distance, const Ogre::AxisAlignedBox& box,
                              const Ogre::Matrix4& worldToLocal);

// An obstacle box (in its local frame, placed by localToWorld, worldToLocal
// and rotation) against the ray. A hit closer than the length sets hit and
// gives the top above the base height; the answer is whether that top lies
// below the limit, with the face normal in world space.
bool probeObstacleBox(const Ogre::AxisAlignedBox& box, const Ogre::Matrix4& localToWorld,
                      const Ogre::Matrix4& worldToLocal, const Ogre::Quaternion& rotation, const Ogre::Ray& ray,
                      float length, float limit, float baseHeight, bool& hit, float& top, Ogre::Vector3& normal);

// The first ladder of the object whose foot lies within 2 reach + 0.2 of the
// position in x and z, with its index and its vector.
bool findNearbyLadder(StaticObject* object, const Ogre::Vector3& position, float reach, StaticObject** found,
                      int32_t& ladderIndex, Ogre::Vector3& ladderVector);
