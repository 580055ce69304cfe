#pragma once

#include <OgreVector.h>

#include <gtest/gtest.h>

namespace TestSupport {

// Each component within the tolerance of the expected one.
inline void expectNear(const Ogre::Vector3& actual, const Ogre::Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace TestSupport
