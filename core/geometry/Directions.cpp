/*
 * Converts ground-plane directions to angles and compass words, aims projectiles and turns one
 * direction towards another. Headings and words both go through angleFromCosine. A turn takes its
 * size from a cosine and its side from the sign of crossXZ, and rotateByCosineXZ applies both.
 */
#include "core/geometry/Directions.h"

#include "core/MathUtil.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace {

const float TWO_PI = 2 * Ogre::Math::PI;

// Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN.
float clampCosine(float u) {
    return std::max(-1.0f, std::min(1.0f, u));
}

}  // namespace

float crossXZ(const Ogre::Vector3& a, const Ogre::Vector3& b) {
    return a.x * b.z - a.z * b.x;
}

Ogre::Vector3 perpendicularXZ(const Ogre::Vector3& v) {
    return Ogre::Vector3(-v.z, 0, v.x);
}

float angleFromCosine(float u, float s) {
    const double c = clampCosine(u);
    if (s > 0)
        return static_cast<float>(std::acos(c));
    return static_cast<float>(static_cast<double>(Ogre::Math::PI) + std::acos(-c));
}

float headingOfVector(const Ogre::Vector3& v) {
    return angleFromCosine(v.x, v.z);
}

const std::string& compassName(const Ogre::Vector3& v) {
    static const std::string WORDS[8] = {"east", "northeast", "north", "northwest",
                                         "west", "southwest", "south", "southeast"};
    float u = -v.x;
    float s = v.z;
    const float length = std::sqrt(u * u + s * s);
    if (length > 1e-8f) {
        u /= length;
        s /= length;
    }
    const float a = angleFromCosine(u, s);
    for (int sector = 0; sector < 8; ++sector) {
        if (a < Ogre::Math::PI * (2 * sector + 1) / 8)
            return WORDS[sector];
    }
    // Due east has s = 0 and so the angle 2pi, past the last bound of 15pi/8, and is answered
    // here.
    return WORDS[0];
}

float angleDelta(float a, float b) {
    if (b > a)
        return b - a;
    return b - a + TWO_PI;
}

bool angleInArc(float a, float lo, float hi) {
    if (lo > hi) {
        // With lo = 6 and hi = 1, a = 0.5 becomes 6.78 and is compared with 6 to 7.28.
        if (hi > a)
            a += TWO_PI;
        hi += TWO_PI;
    }
    return lo <= a && a <= hi;
}

Ogre::Vector3 ballisticLaunch(const Ogre::Vector3& target, const Ogre::Vector3& source, float v,
                              float g, bool low, bool scale) {
    const Ogre::Vector3 delta = target - source;
    // The lower limit keeps the divisions by g * d finite when the target is straight above or
    // below.
    const float d = std::max(0.001f, std::sqrt(delta.x * delta.x + delta.z * delta.z));
    const float v2 = v * v;
    const double v4 = static_cast<double>(v) * v * v * v;
    double disc = v4 - g * (g * d * d + 2 * delta.y * v2);
    // Out of reach: aim as if just within it rather than give up.
    if (disc <= 0)
        disc = 0.1;
    const float r = static_cast<float>(std::sqrt(disc));
    // With v = 10, g = 10, d = 5 and level ground, disc is 7500 and the two angles are about 75
    // and 15 degrees.
    const float a1 = std::atan((v2 + r) / (g * d));
    const float a2 = std::atan((v2 - r) / (g * d));
    const float elevation = low ? std::min(a1, a2) : std::max(a1, a2);
    Ogre::Vector3 aim(delta.x, std::tan(elevation) * d, delta.z);
    if (scale)
        return normalisedIfLong(aim) * v;
    return aim;
}

Ogre::Vector3 rotateByCosineXZ(const Ogre::Vector3& v, float u, float k) {
    float s = std::sin(std::acos(clampCosine(u)));
    if (k < 0)
        s = -s;
    return Ogre::Vector3(v.x * u + v.z * s, v.y * u, v.z * u - v.x * s);
}

Ogre::Vector3 turnTowardsLimited(const Ogre::Vector3& current, const Ogre::Vector3& target,
                                 float maxCos, const Ogre::Vector3* avoid) {
    return turnTowardsCosine(current, target, maxCos, current.dotProduct(target), avoid);
}

Ogre::Vector3 turnTowardsCosine(const Ogre::Vector3& current, const Ogre::Vector3& target,
                                float maxCos, float dot, const Ogre::Vector3* avoid) {
    if (dot >= 0.99999f)
        return current;
    float h = crossXZ(target, current);
    // The larger cosine is the smaller turn: with maxCos 0.9, a dot of 0.5 turns by the limit and
    // a dot of 0.95 lands on the target.
    const float cosine = maxCos <= dot ? dot : maxCos;
    // Equal signs of o and h put avoid and target on the same side of current, and t tells which
    // comes first. With avoid 30 and target 60 degrees off on one side, h is negated; the size of
    // the turn stays the same.
    if (avoid) {
        const float o = crossXZ(*avoid, current);
        const float t = crossXZ(*avoid, target);
        if (o > 0 && h > 0)
            h = t > 0 ? h : -h;
        else if (o < 0 && h < 0)
            h = t < 0 ? h : -h;
    }
    return rotateByCosineXZ(current, cosine, h);
}

Ogre::Vector3 groundPlaneDirection(const Ogre::Vector3& v) {
    return normalisedIfLong(Ogre::Vector3(v.x, 0.0f, v.z));
}
