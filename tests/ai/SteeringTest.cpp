/*
 * Checks three steering behaviours on plain movers: walking to or from a point, keeping apart from
 * neighbours, and turning aside from obstacles. The first two return a displacement for one step
 * from compute. The third works in two stages: prepareProbe lays a strip ahead of the owner, then
 * the test calls report whether an obstacle touches it and store the avoidance to be read
 * afterwards. Results lie in the ground plane, and the stored avoidance lasts from one test call
 * to the next until a hit or a new probe replaces it.
 */
#include "ai/steering/CollisionAvoidance.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/Separation.h"
#include "tests/support/SteerMover.h"
#include "tests/support/VectorExpect.h"

#include <gtest/gtest.h>

using TestSupport::expectNear;

namespace {

using Mover = TestSupport::SteerMover;

using TestSupport::DT;
// Top speed times the step.
const float STRIDE = 0.27f;

// Within a distance of 1.0 the step shrinks in proportion: 0.5 gives 0.27 * 0.5 = 0.135. At the
// very end the rest is covered in one go: 0.0005 is returned whole and not scaled to 0.000135. The
// target's height of 5.0 has no effect.
TEST(MoveTarget, ArriveSlowsDownOverTheSlowingDistance) {
    Mover owner;
    SteeringBehaviours::MoveTarget move;
    move.setOwner(&owner);
    struct Case {
        float distance;
        float expected;
    } cases[] = {{2.0f, STRIDE}, {1.0f, STRIDE}, {0.5f, STRIDE / 2}, {0.0005f, 0.0005f}};
    for (const Case& c : cases) {
        move.arriveAt(Ogre::Vector3(c.distance, 5.0f, 0.0f));
        // Also shows that 0.0005 is still outside the arrival distance a new MoveTarget starts
        // with.
        ASSERT_TRUE(move.isActive()) << c.distance;
        expectNear(move.compute(DT), Ogre::Vector3(c.expected, 0.0f, 0.0f));
    }
}

// The offset (4 - 1, 5 - 1) has length 5, far above one step of 0.27, and is not cut down; whoever
// uses the result has to limit it. The difference in height is dropped.
TEST(MoveTarget, SeekAndFleeGiveTheOffsetUnscaled) {
    Mover owner(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    SteeringBehaviours::MoveTarget move;
    move.setOwner(&owner);
    move.seekTo(Ogre::Vector3(4.0f, 2.0f, 5.0f));
    expectNear(move.compute(DT), Ogre::Vector3(3.0f, 0.0f, 4.0f));
    move.fleeFrom(Ogre::Vector3(4.0f, 2.0f, 5.0f));
    expectNear(move.compute(DT), Ogre::Vector3(-3.0f, 0.0f, -4.0f));
}

// The check is made when the target is set: (1, 1) is 1.41 away and 1.9 is below 2.0, so neither
// start becomes active. An inactive MoveTarget gives a zero step and does not keep the refused
// point as its target.
TEST(MoveTarget, PointsWithinTheArrivalDistanceAreReachedAtOnce) {
    Mover owner;
    SteeringBehaviours::MoveTarget move;
    move.setOwner(&owner);
    move.setArrivalDistance(2.0f);
    move.arriveAt(Ogre::Vector3(1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(move.isActive());
    move.seekTo(Ogre::Vector3(0.0f, 0.0f, 1.9f));
    EXPECT_FALSE(move.isActive());
    EXPECT_EQ(move.compute(DT), Ogre::Vector3::ZERO);
    EXPECT_EQ(move.getTarget(), Ogre::Vector3::ZERO);
    EXPECT_FLOAT_EQ(move.getArrivalDistance(), 2.0f);

    // Fleeing is started whatever the distance, and dropped at the next compute.
    move.fleeFrom(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(move.isActive());
    EXPECT_EQ(move.compute(DT), Ogre::Vector3::ZERO);
    EXPECT_FALSE(move.isActive());
}

// Arrival needs a distance strictly below the limit, and 0 is not below 0. The owner stands on the
// target, gets zero steps and stays active, so with this setting something else has to end the
// movement.
TEST(MoveTarget, ArrivalDistanceZeroIsNeverReached) {
    Mover owner;
    SteeringBehaviours::MoveTarget move;
    move.setOwner(&owner);
    move.arriveAt(Ogre::Vector3::ZERO);
    EXPECT_TRUE(move.isActive());
    EXPECT_EQ(move.compute(DT), Ogre::Vector3::ZERO);
    EXPECT_TRUE(move.isActive());
}

struct SeparationTest : public ::testing::Test {
    SeparationTest() {
        separation.setOwner(&owner);
        separation.setRadius(2.0f);
        separation.activate();
    }
    // Replaces the whole neighbour list by this one mover. Setting and computing belong in one
    // call because the list holds plain pointers and callers may pass a temporary. The cast is
    // needed as the list takes non-const movers.
    Ogre::Vector3 pushFrom(const Mover& neighbour) {
        separation.setNeighbours({const_cast<Mover*>(&neighbour)});
        return separation.compute(DT);
    }
    Mover owner;
    SteeringBehaviours::Separation separation;
};

// Bodies touch at 0.6 between centres. Beyond that the push is 1 - (gap / radius)² of a step: at
// 1.6 the gap is 1.0, half the radius, which gives 0.75; at 2.6 it is 2.0, which gives 0. In the
// last case 2.5 - 4.0 / 2 = 0.5 counts as touching. The range check uses the present position
// instead: 2.01 + 2.0 = 4.01 is over 4, although the approaching mover would soon be near enough.
TEST_F(SeparationTest, NeighboursPushByHowCloseTheyAre) {
    struct Case {
        Ogre::Vector3 position;
        Ogre::Vector3 velocity;
        float weight;
        Ogre::Vector3 expected;
    } cases[] = {
        // Touching bodies push at twice the step speed, times the weight.
        {{0.5f, 0.0f, 0.0f}, Ogre::Vector3::ZERO, 1.0f, {-2 * STRIDE, 0.0f, 0.0f}},
        {{0.0f, 0.0f, -0.6f}, Ogre::Vector3::ZERO, 0.5f, {0.0f, 0.0f, STRIDE}},
        // Half the radius beyond touching: (1 - 0.25) of the step speed.
        {{1.6f, 0.0f, 0.0f}, Ogre::Vector3::ZERO, 1.0f, {-0.75f * STRIDE, 0.0f, 0.0f}},
        // The radius beyond touching: nothing.
        {{2.6f, 0.0f, 0.0f}, Ogre::Vector3::ZERO, 1.0f, Ogre::Vector3::ZERO},
        // Just beyond twice the radius (Manhattan), even coming closer.
        {{2.01f, 0.0f, 2.0f}, {-2.0f, 0.0f, -2.0f}, 1.0f, Ogre::Vector3::ZERO},
        // Within it, where it will be counts: half a physics step on.
        {{2.5f, 0.0f, 0.0f}, {-4.0f, 0.0f, 0.0f}, 1.0f, {-2 * STRIDE, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Mover neighbour(c.position);
        neighbour.velocity = c.velocity;
        separation.setWeight(c.weight);
        SCOPED_TRACE(c.position.x);
        expectNear(pushFrom(neighbour), c.expected);
    }
}

// Movers that overlap seen from above, here 0.2 apart, are separated by height. The push comes out
// along z and not y: positive for the upper one, negative for the lower. Up to 2.2 it is full,
// from 4 on zero; at 3.1 half of that span is used up, so 1 - 0.5² = 0.75.
TEST_F(SeparationTest, ClimbersGiveWayAlongTheLadder) {
    separation.setClimbing(true);
    struct Case {
        float ownHeight;
        float otherHeight;
        Ogre::Vector3 expected;
    } cases[] = {
        {2.0f, 0.0f, {0.0f, 0.0f, 2 * STRIDE}},
        {0.0f, 2.1f, {0.0f, 0.0f, -2 * STRIDE}},
        // 3.1 apart: halfway between 2.2 and 4.
        {3.1f, 0.0f, {0.0f, 0.0f, 0.75f * STRIDE}},
        {4.0f, 0.0f, Ogre::Vector3::ZERO},
        {0.0f, 4.5f, Ogre::Vector3::ZERO},
    };
    for (const Case& c : cases) {
        owner.position = Ogre::Vector3(0.0f, c.ownHeight, 0.0f);
        SCOPED_TRACE(c.ownHeight);
        expectNear(pushFrom(Mover(Ogre::Vector3(0.2f, c.otherHeight, 0.0f))), c.expected);
    }
    // Climbers not overlapping spread as on the ground.
    owner.position = Ogre::Vector3::ZERO;
    expectNear(pushFrom(Mover(Ogre::Vector3(0.65f, 0.0f, 0.0f))), Ogre::Vector3(-2 * STRIDE, 0.0f, 0.0f));
}

struct AvoidanceTest : public ::testing::Test {
    AvoidanceTest() {
        avoidance.setOwner(&owner);
        avoidance.setLookAheadTime(0.5f);
        avoidance.setMargin(0.7f);
    }
    Mover owner;
    SteeringBehaviours::CollisionAvoidance avoidance;
};

// The length is 1.0 plus the way covered in the look-ahead time: 1.0 + 3.0 * 0.5 = 2.5, and 1.0 +
// 0.05 * 0.5 = 1.025 when only the owner's own motion is left.
TEST_F(AvoidanceTest, ProbeLengthFollowsTheDesiredSpeed) {
    avoidance.prepareProbe(Ogre::Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(avoidance.getProbeLength(), 2.5f);
    expectNear(avoidance.getHeading(), Ogre::Vector3::UNIT_X);

    // Standing still, it looks along the forward direction.
    owner.forward = Ogre::Vector3(-1.0f, 0.5f, 0.0f);
    // A ground speed of 0.0005 counts as standing, and the fall of 0.2 is ignored. The heading is
    // the forward direction, flattened and brought to length 1.
    owner.velocity = Ogre::Vector3(0.0f, -0.2f, 0.0005f);
    avoidance.prepareProbe(Ogre::Vector3::ZERO);
    EXPECT_NEAR(avoidance.getProbeLength(), 1.0f, 0.001f);
    expectNear(avoidance.getHeading(), Ogre::Vector3::NEGATIVE_UNIT_X);
    // Moving, along its own motion.
    owner.velocity = Ogre::Vector3(0.0f, 0.0f, 0.05f);
    avoidance.prepareProbe(Ogre::Vector3::ZERO);
    expectNear(avoidance.getHeading(), Ogre::Vector3::UNIT_Z);
    EXPECT_NEAR(avoidance.getProbeLength(), 1.025f, 1e-5f);
}

// The probe reaches 0.3 to each side. The circle's near edge is at 0.7 - 0.5 = 0.2, so a shift of
// 0.1 towards -x clears it.
TEST_F(AvoidanceTest, CircleIntrudingFromThePlusSideIsPassedOnTheOther) {
    avoidance.prepareProbe(Ogre::Vector3(0.0f, 0.0f, 3.0f));
    avoidance.setRotateToHeading(false);
    ASSERT_TRUE(avoidance.testCylinder(Ogre::Vector3(0.7f, 0.0f, 1.0f), 0.5f));
    // The circle reaches 1.5 into the probe from its near end.
    expectNear(avoidance.getAvoidance(), Ogre::Vector3(-0.1f, 0.0f, 1.5f));

    // Heading +x: the probe's +x side is the world's -z side.
    avoidance.setRotateToHeading(true);
    // A new probe clears the stored avoidance. The circle then has the same place relative to the
    // probe as before, and the result (-0.1, 1.5) is turned into the world as (1.5, 0.1).
    avoidance.prepareProbe(Ogre::Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(avoidance.getAvoidance(), Ogre::Vector3::ZERO);
    ASSERT_TRUE(avoidance.testCylinder(Ogre::Vector3(1.0f, 0.0f, -0.7f), 0.5f));
    expectNear(avoidance.getAvoidance(), Ogre::Vector3(1.5f, 0.0f, 0.1f));
}

TEST_F(AvoidanceTest, ObstaclesJustOutsideTheProbeMiss) {
    avoidance.prepareProbe(Ogre::Vector3(0.0f, 0.0f, 3.0f));
    const Ogre::Vector3 kept(5.0f, 0.0f, 5.0f);
    // Set after prepareProbe, which would clear it; a miss must leave the stored value alone.
    avoidance.setAvoidance(kept);
    // The circles miss by 0.01: sideways 0.3 + 0.5 = 0.8, ahead 2.5 + 0.5 = 3.0, behind -0.5.
    EXPECT_FALSE(avoidance.testCylinder(Ogre::Vector3(0.81f, 0.0f, 1.0f), 0.5f));
    EXPECT_FALSE(avoidance.testCylinder(Ogre::Vector3(-0.81f, 0.0f, 1.0f), 0.5f));
    EXPECT_FALSE(avoidance.testCylinder(Ogre::Vector3(0.0f, 0.0f, 3.01f), 0.5f));
    EXPECT_FALSE(avoidance.testCylinder(Ogre::Vector3(0.0f, 0.0f, -0.51f), 0.5f));
    // For boxes the bare limits apply: 0.3 to the side and 2.5 ahead.
    EXPECT_FALSE(avoidance.testQuad({0.31f, 0, 1}, {1.31f, 0, 1}, {0.31f, 0, 2}, {1.31f, 0, 2}));
    EXPECT_FALSE(avoidance.testQuad({-1, 0, 2.51f}, {1, 0, 2.51f}, {-1, 0, 3}, {1, 0, 3}));
    EXPECT_EQ(avoidance.getAvoidance(), kept);
}

TEST_F(AvoidanceTest, BoxesReportFourFifthsOfTheirDepthAndCirclesAllOfIt) {
    avoidance.prepareProbe(Ogre::Vector3(0.0f, 0.0f, 3.0f));
    ASSERT_TRUE(avoidance.testQuad({-1, 0, 1.5f}, {1, 0, 1.5f}, {-1, 0, 2}, {1, 0, 2}));
    // The box lies evenly across the heading and is passed on the +x side: its edge at 1 plus the
    // half width 0.3 gives 1.3. Ahead, 0.8 * 1.5 = 1.2.
    expectNear(avoidance.getAvoidance(), Ogre::Vector3(1.3f, 0.0f, 1.2f));
    // A circle reaching as far into the probe.
    ASSERT_TRUE(avoidance.testCylinder(Ogre::Vector3(0.0f, 0.0f, 1.0f), 0.5f));
    EXPECT_NEAR(avoidance.getAvoidance().z, 1.5f, 1e-5f);
}

TEST_F(AvoidanceTest, OtherMoversButNotTheOwnerHit) {
    avoidance.prepareProbe(Ogre::Vector3(0.0f, 0.0f, 3.0f));
    // The owner stands at the start of his own probe and would hit it if he were not left out. The
    // other mover hits despite being 3.0 higher.
    EXPECT_FALSE(avoidance.testAgent(&owner));
    Mover other(Ogre::Vector3(0.0f, 3.0f, 1.0f));
    EXPECT_TRUE(avoidance.testAgent(&other));
}

TEST_F(AvoidanceTest, BothSidesTestsGiveTheOtherShiftAsSecondAvoidance) {
    avoidance.prepareProbe(Ogre::Vector3(0.0f, 0.0f, 3.0f));
    avoidance.setRotateToHeading(false);
    ASSERT_TRUE(avoidance.testSweptCircleBothSides(Ogre::Vector3(0.7f, 0.0f, 1.0f), 0.5f));
    expectNear(avoidance.getAvoidance(), Ogre::Vector3(-0.1f, 0.0f, 1.5f));
    // The second way round is the longer one: the circle's far edge at 1.2 plus the half width
    // 0.3.
    expectNear(avoidance.getSecondAvoidance(), Ogre::Vector3(1.5f, 0.0f, 1.5f));

    // The probe widened by 1.2: 0.36 to each side.
    ASSERT_TRUE(avoidance.testQuadBothSides({-1, 0, 1.5f}, {1, 0, 1.5f}, {-1, 0, 2}, {1, 0, 2}, 1.2f));
    expectNear(avoidance.getAvoidance(), Ogre::Vector3(1.36f, 0.0f, 1.2f));
    expectNear(avoidance.getSecondAvoidance(), Ogre::Vector3(-1.36f, 0.0f, 1.2f));
}

TEST_F(AvoidanceTest, MovingBoxesMeetTheGrownProbeAndProjectOnTheDirection) {
    avoidance.prepareProbe(Ogre::Vector3(0.0f, 0.0f, 3.0f));
    // Beyond the probe's end but within the growth.
    const Ogre::Vector3 c0(-1, 0, 3.0f), c1(1, 0, 3.0f), c2(-1, 0, 4.0f), c3(1, 0, 4.0f);
    EXPECT_FALSE(avoidance.testQuad(c0, c1, c2, c3));
    // Grown by 1.0, the probe ends at 3.5 and the box starting at 3.0 reaches 0.5 into it. Without
    // a direction the result points along the heading, and the depth is not reduced to four
    // fifths.
    ASSERT_TRUE(avoidance.testMovingQuad(c0, c1, c2, c3, 1.0f, nullptr));
    expectNear(avoidance.getAvoidance(), Ogre::Vector3(0.0f, 0.0f, 0.5f));

    const Ogre::Vector3 right = Ogre::Vector3::UNIT_X;
    // Sideways the grown probe reaches 0.3 + 1.0 = 1.3, and the box begins at 0.9, hence 0.4.
    // Given a direction, only the part along it remains, so z is zero.
    ASSERT_TRUE(avoidance.testMovingQuad({0.9f, 0, 1}, {2.9f, 0, 1}, {0.9f, 0, 2}, {2.9f, 0, 2}, 1.0f, &right));
    EXPECT_NEAR(avoidance.getAvoidance().z, 0.0f, 1e-6f);
    // Away from the box on the +x side.
    EXPECT_NEAR(avoidance.getAvoidance().x, -0.4f, 1e-5f);
}

}  // namespace
