/*
 * Decides whether two oriented boxes touch and how to push them apart. Each tested axis either
 * separates the boxes or offers a push, and the shortest push wins. The face it belongs to then
 * selects the corners of the other box that lie behind it, and their average becomes the contact
 * point.
 */
#include "core/geometry/BoxContact.h"

#include "core/geometry/SeparatingAxis.h"

#include <OgreMath.h>
#include <OgrePlane.h>

#include <cmath>

void appendBoxCorners(const Ogre::Vector3& min, const Ogre::Vector3& max, Ogre::Vector3* corners) {
    for (int k = 0; k < 8; ++k) {
        corners[k] = Ogre::Vector3((k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y,
                                   (k & 4) ? max.z : min.z);
    }
}

bool orientedBoxesContact(const Ogre::AxisAlignedBox& boxA, const Ogre::Matrix4& aToWorld,
                          const Ogre::AxisAlignedBox& boxB, const Ogre::Matrix4& bToWorld,
                          const Ogre::Quaternion& qB, const Ogre::Matrix4& worldToB,
                          Ogre::Vector3& normal, float& depth, Ogre::Vector3& point,
                          Ogre::Vector3& point2, bool withVertical) {
    Ogre::Vector3 cornersA[8];
    Ogre::Vector3 cornersB[8];
    appendBoxCorners(boxA.getMinimum(), boxA.getMaximum(), cornersA);
    appendBoxCorners(boxB.getMinimum(), boxB.getMaximum(), cornersB);
    for (Ogre::Vector3& c : cornersA)
        c = worldToB * (aToWorld * c);

    float best = 1000000.0f;
    Ogre::Vector3 bestAxis = Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 bestPoint = Ogre::Vector3::ZERO;
    bool fromA = false;

    const Ogre::Vector3& minB = boxB.getMinimum();
    const Ogre::Vector3& maxB = boxB.getMaximum();
    for (int i = 0; i < 3; ++i) {
        if (i == 1 && !withVertical)
            continue;
        Ogre::Vector3 axis = Ogre::Vector3::ZERO;
        axis[i] = 1;
        float s0 = 0, s1 = 0;
        projectPointsOnAxis(cornersA, 8, axis, s0, s1);
        if (overlapMeasure(minB[i], maxB[i], s0, s1) < 0)
            return false;
        const float pen = intervalMove(minB[i], maxB[i], s0, s1);
        // The strict comparison keeps the earlier axis on a tie, so B's faces win over A's.
        // Setting only component i of the point is enough to place a plane whose normal is that
        // axis.
        if (std::abs(pen) < std::abs(best)) {
            best = pen;
            bestAxis = axis;
            bestPoint = Ogre::Vector3::ZERO;
            bestPoint[i] = pen >= 0 ? maxB[i] : minB[i];
        }
    }

    // Relies on the bit order of appendBoxCorners: corners 0 and 1 differ in x, 1 and 3 in y, 3
    // and 7 in z, so index 1 is the vertical edge here too.
    const Ogre::Vector3 edgesA[3] = {normalisedIfLong(cornersA[1] - cornersA[0]),
                                     normalisedIfLong(cornersA[3] - cornersA[1]),
                                     normalisedIfLong(cornersA[7] - cornersA[3])};
    for (int i = 0; i < 3; ++i) {
        if (i == 1 && !withVertical)
            continue;
        const Ogre::Vector3& e = edgesA[i];
        float a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        projectPointsOnAxis(cornersA, 8, e, a0, a1);
        projectPointsOnAxis(cornersB, 8, e, b0, b1);
        if (overlapMeasure(a0, a1, b0, b1) < 0)
            return false;
        const float pen = intervalMove(a0, a1, b0, b1);
        if (std::abs(pen) < std::abs(best)) {
            best = pen;
            bestAxis = e;
            bestPoint = e * (pen >= 0 ? a1 : a0);
            fromA = true;
        }
    }

    // A best move of exactly 0 gives sign 0 and a zero n; no corner then counts as behind the face
    // and the answer is false.
    const Ogre::Vector3 n = Ogre::Math::Sign(best) * bestAxis;
    normal = n;
    depth = std::abs(best);

    // The corners that lie behind the best face are the ones that penetrate.
    const Ogre::Plane face(n, bestPoint);
    const Ogre::Vector3* candidates = fromA ? cornersB : cornersA;
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    int count = 0;
    for (int k = 0; k < 8; ++k) {
        if (face.getSide(candidates[k]) == Ogre::Plane::NEGATIVE_SIDE) {
            sum += candidates[k];
            ++count;
        }
    }
    if (count == 0)
        return false;

    point = bToWorld * (sum / static_cast<float>(count));
    normal = qB * n;
    // Here n is the way B must leave A, and the point averages B's corners. The shift by depth
    // needs that direction, so it comes before the flip that turns normal into A's way out.
    if (fromA) {
        point += normal * depth;
        normal = -normal;
    }
    point2 = point;
    return true;
}
