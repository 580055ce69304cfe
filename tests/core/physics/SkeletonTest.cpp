/*
 * Builds skeletons from bones and sticks and checks lookup, ray hits, stick orientations, voxel
 * objects and copying. A bone owns no position of its own: it points to a particle in the
 * skeleton's particle system, and addStick() joins two bones by id. Sticks 0 to 16 take their axes
 * from a BodyFrame computed from the soldier's bones, while sticks from 17 on use their own
 * direction. Voxel objects are grouped by stick, told their binding by bindVoxelObjects() and then
 * moved by updateVoxelObjects().
 */
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "core/physics/VoxelObject.h"
#include "tests/support/LogCapture.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Ogre::Quaternion;
using Ogre::Vector3;

namespace {

// The tolerance is absolute, unlike a relative float comparison, because many expected components
// are 0 and come out of trigonometry with a little noise.
void expectVector(const Vector3& expected, const Vector3& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-6f);
    EXPECT_NEAR(expected.y, actual.y, 1e-6f);
    EXPECT_NEAR(expected.z, actual.z, 1e-6f);
}

// Same rotation (q and -q are the same).
void expectRotation(const Quaternion& expected, const Quaternion& actual) {
    // The dot product is flat near 1, so this check is coarse: for unit quaternions 1e-6 lets
    // through a turn of roughly 0.0028 radians. Tests that need more compare components.
    EXPECT_NEAR(1.0f, std::fabs(expected.Dot(actual)), 1e-6f) << "expected " << expected << " got " << actual;
}

// Records what the skeleton does with it; counts its deletions.
class RecordingObject : public VoxelObject {
public:
    // The counter is optional and not owned; when given, it has to outlive the object, whose
    // destructor writes to it.
    RecordingObject(const Vector3& position, int* deletions = nullptr)
        : mPosition(position), mDeletions(deletions) {}
    ~RecordingObject() override {
        if (mDeletions)
            ++*mDeletions;
    }
    Vector3 position() const override { return mPosition; }
    // Keeps the arguments as they arrive, so that a test can compare them after
    // bindVoxelObjects().
    void bind(const Vector3& position, const Quaternion& inverseOrientation, float halfLength) override {
        bound = true;
        boundPosition = position;
        boundInverse = inverseOrientation;
        boundHalfLength = halfLength;
    }
    void place(const Vector3& position, const Quaternion& orientation) override {
        // Counts the calls, so a test can tell an object left alone from one placed twice at the
        // same spot.
        ++placements;
        placedPosition = position;
        placedOrientation = orientation;
    }

    bool bound = false;
    Vector3 boundPosition = Vector3::ZERO;
    Quaternion boundInverse = Quaternion::IDENTITY;
    float boundHalfLength = 0.0f;
    int placements = 0;
    Vector3 placedPosition = Vector3::ZERO;
    Quaternion placedOrientation = Quaternion::IDENTITY;

private:
    Vector3 mPosition;
    int* mDeletions;
};

// Two bones joined by sticks 0..count-1, all from bone 1 to bone 2.
void addParallelSticks(Skeleton& skeleton, const Vector3& from, const Vector3& to, int count) {
    skeleton.addBone(from, 1.0f, 1, "from", 0);
    skeleton.addBone(to, 1.0f, 2, "to", 0);
    // The sticks are identical, so a difference between two indexes can come only from the rule
    // chosen for the index.
    for (int i = 0; i < count; ++i)
        skeleton.addStick(1, 2);
}

// Soldier layout standing upright, hips and shoulders along x, knees
// straight below the hips.
void addSoldierBones(Skeleton& skeleton) {
    // The order is the id: 2 and 3 are the shoulders, 9 and 10 the hips, 11 and 12 the knees. The
    // body frame looks bones up by these numbers, so reordering the list changes the axes.
    const Vector3 positions[] = {
        {0, 1.8f, 0},      {0, 1.6f, 0},     {0.2f, 1.5f, 0}, {-0.2f, 1.5f, 0},  {0.25f, 1.2f, 0},
        {-0.25f, 1.2f, 0}, {0, 1.3f, 0},     {0, 1.2f, 0},    {0, 1.0f, 0},      {0.1f, 0.9f, 0},
        {-0.1f, 0.9f, 0},  {0.1f, 0.5f, 0},  {-0.1f, 0.5f, 0},
    };
    int32_t id = 0;
    for (const Vector3& position : positions) {
        skeleton.addBone(position, 1.0f, id, "bone" + std::to_string(id), 0);
        ++id;
    }
}

}  // namespace

TEST(Skeleton, BonesAreFoundByNameIdAndParticle) {
    Skeleton skeleton(1.0f);
    skeleton.addBone(Vector3(0, 1, 0), 1.0f, 4, "head", 0);
    skeleton.addBone(Vector3(0, 2, 0), 0.5f, 7, "hand", 2);
    // Repeats both id 7 and the name "hand". Lookup by name and by id return the earlier bone; the
    // later one is reached through its particle.
    skeleton.addBone(Vector3(0, 3, 0), 1.0f, 7, "hand", 0);

    int32_t index = 99;
    Skeleton::Bone* hand = skeleton.findBone("hand", &index);
    ASSERT_NE(nullptr, hand);
    EXPECT_EQ(1, index);
    EXPECT_EQ(2, hand->bodyAreaHint);
    EXPECT_EQ(0.5f, hand->particle->inverseMass());
    // Names are case-sensitive. A miss returns null and writes -1 over the index left by the
    // previous search.
    EXPECT_EQ(nullptr, skeleton.findBone("Hand", &index));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(hand, skeleton.findBoneById(7));
    EXPECT_EQ(nullptr, skeleton.findBoneById(3));
    EXPECT_EQ(skeleton.bones()[2].get(), skeleton.findBoneByParticle(skeleton.bones()[2]->particle));
    EXPECT_EQ(2, skeleton.particleIndex(skeleton.bones()[2]->particle));

    skeleton.addStick(4, 7);
    // No bone has id 3, so no stick is added and nothing is thrown; the count below stays at 1.
    skeleton.addStick(4, 3);
    ASSERT_EQ(1u, skeleton.particleSystem().sticks().size());
    // The rest length is measured from the bones' positions at the time of the call, here from y =
    // 1 to y = 2.
    EXPECT_FLOAT_EQ(1.0f, skeleton.particleSystem().sticks()[0]->restLength);
    EXPECT_EQ(2, skeleton.particleSystem().iterations());
    EXPECT_TRUE(skeleton.particleSystem().restDetection());
    EXPECT_EQ(0.0004f, skeleton.particleSystem().restThreshold());
}

TEST(Skeleton, UpdateMeasuresHighestAndLowestBone) {
    Skeleton empty(1.0f);
    EXPECT_EQ(0.0f, empty.highestBoneHeight());
    empty.update(1.0f / 60.0f);
    // With no bones the search keeps its starting limits, so the highest is below the lowest.
    // Before the first update the height is 0 instead.
    EXPECT_EQ(-1000.0f, empty.highestBoneHeight());
    EXPECT_EQ(1000.0f, empty.lowestBoneHeight());

    Skeleton skeleton(1.0f);
    skeleton.addBone(Vector3(0, 1.5f, 0), 1.0f, 0, "a", 0);
    skeleton.addBone(Vector3(0, 0.2f, 0), 1.0f, 1, "b", 0);
    // Asleep, the particles stay exactly where they were put, and the test shows that the heights
    // are still measured in that state.
    skeleton.particleSystem().setAtRest(true);
    skeleton.update(1.0f / 60.0f);
    EXPECT_EQ(1.5f, skeleton.highestBoneHeight());
    EXPECT_EQ(0.2f, skeleton.lowestBoneHeight());
}

TEST(Skeleton, RaycastReportsTheFirstStickHitInListOrder) {
    Skeleton skeleton(1.0f);
    skeleton.addBone(Vector3(0, 0, 0), 1.0f, 0, "a", 0);
    skeleton.addBone(Vector3(1, 0, 0), 1.0f, 1, "b", 0);
    skeleton.addBone(Vector3(0, 0, 3), 1.0f, 2, "c", 0);
    skeleton.addBone(Vector3(1, 0, 3), 1.0f, 3, "d", 0);
    skeleton.addStick(2, 3);  // the farther one comes first
    skeleton.addStick(0, 1);

    struct Case {
        float y;
        int32_t stick;
        float distance;
    };
    // A stick is hit as a box reaching 0.15 from its axis: from z = 11 to the stick at z = 3 is 8,
    // minus 0.15 gives 7.85. That the distance is the same at y = 0.1 shows a flat face; y = 0.2
    // passes over it.
    const Case cases[] = {{0.1f, 0, 7.85f}, {0.2f, -1, -1.0f}};
    for (const Case& c : cases) {
        int32_t stick = -1;
        float distance = -1.0f;
        skeleton.raycast(Ogre::Ray(Vector3(0.5f, c.y, 11), Vector3(0, 0, -1)), stick, distance);
        EXPECT_EQ(c.stick, stick);
        EXPECT_NEAR(c.distance, distance, 1e-5f);
    }

    int32_t stick = -1;
    float distance = -1.0f;
    // From this side stick 1 at z = 0 is nearer, yet stick 0 at z = 3 is reported, 8 - 0.15 away.
    // List order decides, so the result is not the closest hit.
    skeleton.raycast(Ogre::Ray(Vector3(0.5f, 0, -5), Vector3(0, 0, 1)), stick, distance);
    EXPECT_EQ(0, stick);
    EXPECT_NEAR(7.85f, distance, 1e-5f);
    skeleton.raycast(Ogre::Ray(Vector3(0.5f, 0, 0), Vector3(0, 1, 0)), stick, distance);
    EXPECT_EQ(1, stick);
    // The ray starts inside stick 1, which counts as a hit at distance 0. The values of the
    // previous hit are overwritten.
    EXPECT_EQ(0.0f, distance);
}

TEST(Skeleton, StickTransformFromSeventeenOnFollowsTheStickDirection) {
    struct Case {
        Vector3 direction;
        Quaternion expected;
    };
    const Case cases[] = {
        {Vector3(0, 0, 1), Quaternion::IDENTITY},
        {Vector3(0, 0, -1), Quaternion(Ogre::Radian(Ogre::Math::PI), Vector3::UNIT_Y)},
        {Vector3(2, 0, 0), Quaternion(Ogre::Radian(Ogre::Math::HALF_PI), Vector3::UNIT_Y)},
    };
    for (const Case& c : cases) {
        Skeleton skeleton(1.0f);
        // 21 sticks make index 20 valid and keep it above 16, where a stick's own direction is
        // used. The BodyFrame passed below is left at its defaults because this rule doesn't need
        // it.
        addParallelSticks(skeleton, Vector3(1, 2, 3), Vector3(1, 2, 3) + c.direction, 21);
        Vector3 position = Vector3::ZERO;
        Quaternion orientation = Quaternion::IDENTITY;
        skeleton.getStickTransform(20, position, orientation, Skeleton::BodyFrame());
        // The position is the stick's first end, not its middle.
        expectVector(Vector3(1, 2, 3), position);
        expectRotation(c.expected, orientation);
        // The stick runs along the local z axis. The third direction has length 2, so the expected
        // vector is normalised.
        expectVector(c.direction.normalisedCopy(), orientation * Vector3::UNIT_Z);
    }
    Skeleton skeleton(1.0f);
    addParallelSticks(skeleton, Vector3::ZERO, Vector3(0, 0, -1), 21);
    Quaternion orientation;
    Vector3 position;
    skeleton.getStickTransform(20, position, orientation, Skeleton::BodyFrame());
    const Quaternion halfTurn(Ogre::Radian(Ogre::Math::PI), Vector3::UNIT_Y);
    // Opposite directions have no unique half turn between them, so the y axis is a fixed choice.
    // The components are compared exactly, because expectRotation() accepts either sign and small
    // errors.
    EXPECT_EQ(halfTurn.w, orientation.w);
    EXPECT_EQ(halfTurn.y, orientation.y);
}

TEST(Skeleton, EarlySticksTakeTheirAxesFromTheBodyFrame) {
    Skeleton skeleton(1.0f);
    addSoldierBones(skeleton);
    // Stick 0 runs down the left thigh (hip 9 to knee 11), stick 2 across the
    // pelvis, stick 16 across the shoulders.
    const std::pair<int32_t, int32_t> sticks[] = {{9, 11}, {9, 11}, {9, 10}, {10, 12}, {10, 12},
                                                  {8, 7},  {7, 6},  {6, 1},  {8, 7},  {7, 6},
                                                  {3, 5},  {3, 5},  {2, 4},  {2, 4},  {1, 0},
                                                  {1, 0},  {2, 3}};
    for (const auto& stick : sticks)
        skeleton.addStick(stick.first, stick.second);

    Skeleton::BodyFrame frame;
    skeleton.computeBodyFrame(frame);
    expectVector(Vector3(1, 0, 0), frame.hipAxis);
    expectVector(Vector3(0, 1, 0), frame.pelvisUp);
    // With these bones forward is pelvisUp cross hipAxis: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    // Swapping the two hips would turn it round.
    expectVector(Vector3(0, 0, -1), frame.pelvisForward);
    // Legs hanging straight down: both side axes are -hipAxis.
    expectVector(Vector3(-1, 0, 0), frame.thighSide11);
    expectVector(Vector3(-1, 0, 0), frame.thighSide12);
    expectVector(Vector3(1, 0, 0), frame.shoulderAxis);
    expectVector(Vector3(0, 1, 0), frame.spineUp);

    Vector3 position;
    Quaternion orientation;
    skeleton.getStickTransform(0, position, orientation, frame);
    expectVector(Vector3(0.1f, 0.9f, 0), position);
    // The columns are the thigh side axis, pelvisForward and the stick's direction down the leg.
    // They form a right-handed set: (-1, 0, 0) x (0, 0, -1) = (0, -1, 0).
    expectRotation(Quaternion(Vector3(-1, 0, 0), Vector3(0, 0, -1), Vector3(0, -1, 0)), orientation);
    // Index 2 is the side rule with -pelvisForward, whatever the stick's layout.
    skeleton.getStickTransform(2, position, orientation, frame);
    // x is -pelvisForward, z is the stick's direction from hip 9 to hip 10, and y completes the
    // set.
    expectRotation(Quaternion(Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(-1, 0, 0)), orientation);
    skeleton.getStickTransform(12, position, orientation, frame);
    // Stick 12 takes its orientation ready-made from the frame, so exact equality holds here.
    EXPECT_EQ(frame.upperArm4, orientation);
}

TEST(Skeleton, ThighSideTurnsTowardsForwardAsTheLegSwingsOut) {
    Skeleton::BodyFrame frame;
    frame.hipAxis = Vector3(1, 0, 0);
    // Forward is set by hand to +z, the opposite of what the soldier layout gives; the function
    // works from the frame it receives.
    frame.pelvisForward = Vector3(0, 0, 1);
    const Vector3 hip(0, 1, 0);
    expectVector(Vector3(-1, 0, 0), Skeleton::thighSideAxis(Vector3(0, 0, 0), hip, false, frame));
    // The knee is level with the hip and straight out along hipAxis, so the side axis has turned
    // all the way from -hipAxis to pelvisForward.
    expectVector(Vector3(0, 0, 1), Skeleton::thighSideAxis(Vector3(1, 1, 0), hip, false, frame));
    // For the other leg outwards is -x, and the axis turns to -pelvisForward instead.
    expectVector(Vector3(0, 0, -1), Skeleton::thighSideAxis(Vector3(-1, 1, 0), hip, true, frame));
    // Swinging inwards never flips the side axis.
    expectVector(Vector3(-1, 0, 0), Skeleton::thighSideAxis(Vector3(-1, 1, 0), hip, false, frame));
}

TEST(Skeleton, OrientationFromAxesFallsBackWhenTheReferenceIsParallel) {
    // Reference perpendicular to forward: x is the reference.
    expectRotation(Quaternion(Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z),
                   orientationFromAxes(Vector3::UNIT_Z, Vector3::UNIT_Y, Vector3::UNIT_X));
    // Parallel: x is the fallback, negated for a positive dot product.
    expectRotation(Quaternion(Vector3::NEGATIVE_UNIT_Y, Vector3::UNIT_X, Vector3::UNIT_Z),
                   orientationFromAxes(Vector3::UNIT_Z, Vector3::UNIT_Y, Vector3::UNIT_Z));
}

TEST(Skeleton, BadStickIndexesAreReportedNotThrown) {
    TestSupport::LogCapture capture;
    Skeleton skeleton(1.0f);
    addParallelSticks(skeleton, Vector3::ZERO, Vector3(0, 0, 1), 1);
    // Starts away from the expected results, to show that a bad index overwrites both outputs with
    // zero and identity instead of leaving them as they were.
    Vector3 position(5, 5, 5);
    Quaternion orientation(0, 1, 0, 0);
    skeleton.getStickTransform(3, position, orientation, Skeleton::BodyFrame());
    EXPECT_EQ(Vector3::ZERO, position);
    EXPECT_EQ(Quaternion::IDENTITY, orientation);
    EXPECT_TRUE(capture.containsText("CHECK: "));

    RecordingObject good(Vector3::ZERO);
    RecordingObject bad(Vector3::ZERO);
    Skeleton::VoxelGroup group;
    group.objects = {&bad};
    group.constraintIndex = 7;
    // The first argument is the group's key and constraintIndex is the stick. The bad group has
    // the lower key, so the good one is bound only if the loop carries on after the error.
    skeleton.setVoxelGroup(0, group);
    group.objects = {&good};
    group.constraintIndex = 0;
    skeleton.setVoxelGroup(1, group);
    // Drops the message from getStickTransform(), so the count below is that of bindVoxelObjects()
    // alone.
    capture.clear();
    skeleton.bindVoxelObjects();
    EXPECT_FALSE(bad.bound);
    EXPECT_TRUE(good.bound);
    EXPECT_EQ(0.5f, good.boundHalfLength);
    EXPECT_EQ(1u, capture.lines().size());
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(0u, capture.lines()[0].rfind("CHECK: ", 0));
}

TEST(Skeleton, VoxelObjectsGoToTheNearestStickAndFollowIt) {
    Skeleton skeleton(1.0f);
    skeleton.addBone(Vector3(0, 0, 0), 1.0f, 0, "a", 0);
    skeleton.addBone(Vector3(0, 0, 2), 1.0f, 1, "b", 0);
    skeleton.addBone(Vector3(2, 0, 0), 1.0f, 2, "c", 0);
    // Sticks 0 to 16 stand for the soldier layout; 17 runs along +z, 18 along +x.
    for (int i = 0; i < 17; ++i)
        skeleton.addStick(0, 0);
    skeleton.addStick(0, 1);
    skeleton.addStick(0, 2);

    RecordingObject nearZ(Vector3(0.5f, 0, 1.5f));
    // Equally far from both sticks by symmetry; it ends up with the one added first.
    RecordingObject tie(Vector3(1, 0, 1));
    RecordingObject nearX(Vector3(1.5f, 0.2f, 0.3f));

    Skeleton sparse(1.0f);
    sparse.addBone(Vector3(0, 0, 0), 1.0f, 0, "a", 0);
    sparse.addBone(Vector3(0, 0, 2), 1.0f, 1, "b", 0);
    sparse.addBone(Vector3(2, 0, 0), 1.0f, 2, "c", 0);
    sparse.addStick(0, 1);
    sparse.addStick(0, 2);
    // Returns the number of objects assigned. The group keys made here equal the stick indexes.
    EXPECT_EQ(3, sparse.assignVoxelObjects({&nearZ, &tie, &nearX}));
    ASSERT_EQ(2u, sparse.voxelBindings().size());
    EXPECT_EQ((std::vector<VoxelObject*>{&nearZ, &tie}), sparse.voxelBindings().at(0).objects);
    EXPECT_EQ((std::vector<VoxelObject*>{&nearX}), sparse.voxelBindings().at(1).objects);
    EXPECT_EQ(1, sparse.voxelBindings().at(1).constraintIndex);

    Skeleton stickless(1.0f);
    // Without sticks there is no nearest one, so the objects are collected in group 0 and not
    // dropped.
    EXPECT_EQ(2, stickless.assignVoxelObjects({&nearZ, &nearX}));
    ASSERT_EQ(1u, stickless.voxelBindings().size());
    EXPECT_EQ(2u, stickless.voxelBindings().at(0).objects.size());

    // Sticks from 17 on: objects follow the stick's own direction.
    skeleton.setVoxelGroup(5, Skeleton::VoxelGroup{{&nearX}, {}, 18});
    skeleton.setVoxelGroup(2, Skeleton::VoxelGroup{{&nearZ}, {}, 17});
    // The argument is an offset added to the placed position: both sticks start at the origin, so
    // the objects land at (0, 10, 0).
    skeleton.updateVoxelObjects(Vector3(0, 10, 0));
    EXPECT_EQ(1, nearZ.placements);
    expectVector(Vector3(0, 10, 0), nearX.placedPosition);
    expectRotation(Quaternion::IDENTITY, nearZ.placedOrientation);
    expectRotation(Quaternion(Ogre::Radian(Ogre::Math::HALF_PI), Vector3::UNIT_Y), nearX.placedOrientation);
    // Orientations are remembered by stick index, not by group key: nearX is in group 5 but on
    // stick 18. A stick without a group gives identity.
    expectRotation(nearX.placedOrientation, skeleton.stickOrientation(18));
    EXPECT_EQ(Quaternion::IDENTITY, skeleton.stickOrientation(3));

    skeleton.bindVoxelObjects();
    // Half of the stick's length of 2. Binding knows nothing of the offset of 10, so the bound
    // position below is the bare start of the stick.
    EXPECT_EQ(1.0f, nearZ.boundHalfLength);
    expectRotation(nearX.placedOrientation.Inverse(), nearX.boundInverse);
    expectVector(Vector3::ZERO, nearX.boundPosition);

    // An empty binding map places nothing and forgets the orientations.
    skeleton.clearVoxelGroups();
    // Clearing the groups is followed by an update, after which the stored orientation is gone and
    // the placement count still stands at 1.
    skeleton.updateVoxelObjects(Vector3::ZERO);
    EXPECT_EQ(Quaternion::IDENTITY, skeleton.stickOrientation(18));
    EXPECT_EQ(1, nearZ.placements);
}

TEST(Skeleton, OwnedVoxelObjectsAreDeletedWithTheBindings) {
    int deletions = 0;
    {
        Skeleton skeleton(1.0f);
        skeleton.setOwnsVoxelObjects(true);
        // The skeleton has no sticks, so both objects share group 0; they are deleted when the
        // inner scope destroys the skeleton.
        skeleton.assignVoxelObjects({new RecordingObject(Vector3::ZERO, &deletions),
                                     new RecordingObject(Vector3::ZERO, &deletions)});
    }
    EXPECT_EQ(2, deletions);

    RecordingObject kept(Vector3::ZERO, &deletions);
    {
        Skeleton skeleton(1.0f);
        // Ownership is off by default, which this object relies on: it lives on the stack and must
        // not be deleted by the skeleton. Its own destructor adds to the count only after the last
        // check.
        skeleton.assignVoxelObjects({&kept});
    }
    EXPECT_EQ(2, deletions);
}

TEST(Skeleton, CopyGivesTheTargetItsOwnBonesParticlesAndSticks) {
    Skeleton source(1.0f);
    source.addBone(Vector3(0, 1, 0), 0.5f, 3, "pelvis", 0);
    source.addBone(Vector3(0, 2, 0), 1.0f, 5, "neck", 2);
    source.addStick(3, 5);
    source.setOwnsVoxelObjects(true);
    source.particleSystem().setFloorHeight(-3.0f);
    source.particleSystem().sticks()[0]->stiffness = 0.5f;

    Skeleton target(0.99f);
    // Stale bones and a stale stick have to disappear, along with their particles, and not mix
    // with the copied ones.
    target.addBone(Vector3(7, 7, 7), 1.0f, 9, "stale", 0);
    target.addBone(Vector3(8, 8, 8), 1.0f, 10, "stale2", 0);
    target.addStick(9, 10);
    source.copyTo(target);

    ASSERT_EQ(2u, target.bones().size());
    ASSERT_EQ(2, target.particleSystem().particleCount());
    for (size_t i = 0; i < 2; ++i) {
        const Skeleton::Bone& bone = *target.bones()[i];
        EXPECT_EQ(source.bones()[i]->name, bone.name);
        EXPECT_EQ(source.bones()[i]->id, bone.id);
        EXPECT_EQ(source.bones()[i]->bodyAreaHint, bone.bodyAreaHint);
        // The copied bone must point into the target's own particle system. With the source's
        // particle it would move with the source and dangle after it.
        EXPECT_EQ(target.particleSystem().particles()[i].get(), bone.particle);
        EXPECT_NE(source.bones()[i]->particle, bone.particle);
        EXPECT_EQ(source.bones()[i]->particle->position(), bone.particle->position());
    }
    ASSERT_EQ(1u, target.particleSystem().sticks().size());
    // Stiffness goes back to 1 although the source stick has 0.5, just as when a particle system
    // is copied.
    EXPECT_EQ(1.0f, target.particleSystem().sticks()[0]->stiffness);
    EXPECT_EQ(1.0f, target.particleSystem().damping());
    EXPECT_EQ(-3.0f, target.particleSystem().floorHeight());
    // The ownership flag is copied too, so voxel objects bound to the target later will be deleted
    // by it.
    EXPECT_TRUE(target.ownsVoxelObjects());
    EXPECT_EQ(0.5f, target.findBone("pelvis")->particle->inverseMass());

    target.clear();
    EXPECT_TRUE(target.bones().empty());
    EXPECT_EQ(0, target.particleSystem().particleCount());
    EXPECT_TRUE(target.particleSystem().sticks().empty());
    // Clearing the target leaves the source intact, so the two share no bones.
    EXPECT_EQ(2u, source.bones().size());
}
