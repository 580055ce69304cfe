#pragma once

#include "core/MathUtil.h"

#include <OgreVector.h>

#include <gtest/gtest.h>

namespace TestSupport {

// Each component within the tolerance of the expected one.
inline void expectNear(const Ogre::Vector3& actual, const Ogre::Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The same within a tenth of a millimetre, for positions on a map, with both
// vectors in the message.
inline void expectClose(const Ogre::Vector3& actual, const Ogre::Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual << " vs " << expected;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << actual << " vs " << expected;
}

using ::distanceXZ;

}  // namespace TestSupport
