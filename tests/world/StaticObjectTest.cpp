/*
 * Checks a world object from its defaults through numbering, placement, side queries, ladders and
 * damage state. The geometry tests give an object its size, then place it with updateCylinder()
 * from position, radius and height, or with setTransform() or setPlacement() from a local box and
 * a matrix. World box, top height and footprint corners are read back after that placing call. Ids
 * and live counts are shared state, kept per game, so the numbering tests measure from a baseline
 * or make their own games.
 */
#include "world/StaticObject.h"

#include "core/BinaryStream.h"
#include "game/Game.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

void expectVector(const Ogre::Vector3& actual, const Ogre::Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

Ogre::Matrix4 placement(const Ogre::Vector3& position, const Ogre::Quaternion& orientation) {
    Ogre::Matrix4 transform;
    transform.makeTransform(position, Ogre::Vector3::UNIT_SCALE, orientation);
    return transform;
}

const Ogre::Quaternion QUARTER_TURN(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);

}  // namespace

TEST(StaticObjectTest, NewObjectHasTheDefaults) {
    StaticObject object;
    EXPECT_EQ(object.getName(), "unnamed");
    EXPECT_EQ(object.getShapeType(), StaticObject::SHAPE_CYLINDER);
    EXPECT_FLOAT_EQ(object.getRadius(), 1.0f);
    EXPECT_FLOAT_EQ(object.getHeight(), 1.0f);
    expectVector(object.getPosition(), Ogre::Vector3::ZERO);
    EXPECT_TRUE(object.getLocalBox().isNull());
    EXPECT_TRUE(object.getWorldBox().isNull());
    EXPECT_FLOAT_EQ(object.getCoverHeight(), -10000.0f);
    EXPECT_FALSE(object.hasCoverHeight());
    EXPECT_FALSE(object.isDestructible());
    EXPECT_TRUE(object.isIntact());
    EXPECT_TRUE(object.collides());
    EXPECT_TRUE(object.isUsableForCover());
    EXPECT_FALSE(object.isWalkable());
    EXPECT_FALSE(object.isBoundary());
    EXPECT_FALSE(object.isSupplyCrate());
}

TEST(StaticObjectTest, IdsFollowCreationAndAreNeverReusedWhileAlive) {
    // Other objects made without a game may already live in this process, so the counts below are
    // measured from this baseline and the ids from n.
    const int32_t alive = StaticObject::getLiveCount();
    std::unique_ptr<StaticObject> first(new StaticObject());
    const int32_t n = first->getId();
    std::unique_ptr<StaticObject> second(new StaticObject());
    std::unique_ptr<StaticObject> third(new StaticObject());
    EXPECT_EQ(second->getId(), n + 1);
    EXPECT_EQ(third->getId(), n + 2);
    EXPECT_EQ(StaticObject::getLiveCount(), alive + 3);

    // The live count would hand out n + 2 again while the third still lives.
    first.reset();
    StaticObject next;
    EXPECT_EQ(next.getId(), n + 3);
    EXPECT_NE(next.getId(), third->getId());
    second.reset();
    third.reset();
    EXPECT_EQ(StaticObject::getLiveCount(), alive + 1);
}

TEST(StaticObjectTest, ResetRestartsNumberingOnlyWhenNoObjectLives) {
    {
        // While survivor lives the reset must not restart the numbering, or after could receive an
        // id that is still in use.
        StaticObject survivor;
        StaticObject::resetIdCounter();
        StaticObject after;
        EXPECT_GT(after.getId(), survivor.getId());
    }
    // A restart from 0 needs the counted objects gone, so this part is skipped when something else
    // in the process keeps one alive.
    if (StaticObject::getLiveCount() == 0) {
        StaticObject::resetIdCounter();
        StaticObject a;
        StaticObject b;
        EXPECT_EQ(a.getId(), 0);
        EXPECT_EQ(b.getId(), 1);
    }
}

// A server and a client in one process give one map's objects the same ids
// (a peer names an object by its id) and each counts only its own.
TEST(StaticObjectTest, EachGameNumbersAndCountsItsOwnObjects) {
    // The games are declared before the vectors, so the objects are destroyed first and still have
    // their game when they go.
    Game server{nullptr};
    Game client{nullptr};
    std::vector<std::unique_ptr<StaticObject>> serverObjects;
    std::vector<std::unique_ptr<StaticObject>> clientObjects;
    for (int32_t i = 0; i < 3; ++i)
        serverObjects.emplace_back(new StaticObject(&server));
    for (int32_t i = 0; i < 3; ++i)
        clientObjects.emplace_back(new StaticObject(&client));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(serverObjects[size_t(i)]->getId(), i);
        EXPECT_EQ(clientObjects[size_t(i)]->getId(), i);
    }
    EXPECT_EQ(StaticObject::getLiveCount(&server), 3);
    EXPECT_EQ(StaticObject::getLiveCount(&client), 3);

    clientObjects.clear();
    EXPECT_EQ(StaticObject::getLiveCount(&client), 0);
    EXPECT_EQ(StaticObject::getLiveCount(&server), 3);
    // The client's numbering starts again; the server's living ids stay taken.
    StaticObject::resetIdCounter(&client);
    StaticObject::resetIdCounter(&server);
    // Each temporary dies at the end of its statement. The server objects 0, 1 and 2 still live,
    // so the reset leaves 3 as the next id.
    EXPECT_EQ(StaticObject(&client).getId(), 0);
    EXPECT_EQ(StaticObject(&server).getId(), 3);
}

// The position is the centre of the foot: radius 0.5 around x 10 gives 9.5 to 10.5, and height 3
// from y 2 puts the top at 5.
TEST(StaticObjectTest, CylinderBoxesFollowPositionRadiusAndHeight) {
    StaticObject object;
    object.setPosition(Ogre::Vector3(10, 2, 20));
    object.setRadius(0.5f);
    object.setHeight(3.0f);
    object.updateCylinder();
    expectVector(object.getWorldBox().getMinimum(), Ogre::Vector3(9.5f, 2, 19.5f));
    expectVector(object.getWorldBox().getMaximum(), Ogre::Vector3(10.5f, 5, 20.5f));
    expectVector(object.getLocalBox().getMinimum(), Ogre::Vector3(-0.5f, 0, -0.5f));
    expectVector(object.getLocalBox().getMaximum(), Ogre::Vector3(0.5f, 3, 0.5f));
    EXPECT_FLOAT_EQ(object.getTopHeight(), 5.0f);
    expectVector(object.getInverseTransform() * Ogre::Vector3(10, 2, 20), Ogre::Vector3::ZERO);
}

// The local box reaches 1 below its origin, so a transform at y 4 puts the foot at 3. Keeping the
// centre leaves the position at 4, the other choice lowers it to 3; the world box, 3 to 5 in
// height, is the same in both cases.
TEST(StaticObjectTest, BoxPlacementKeepsTheCentreOrMovesToTheFoot) {
    struct Case {
        bool keepCentre;
        Ogre::Vector3 position;
    };
    const Case cases[] = {{true, Ogre::Vector3(5, 4, 5)}, {false, Ogre::Vector3(5, 3, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepCentre);
        StaticObject object;
        object.setShapeType(StaticObject::SHAPE_BOX);
        object.setLocalBox(Ogre::AxisAlignedBox(-1, -1, -1, 1, 1, 1));
        object.setTransform(placement(Ogre::Vector3(5, 4, 5), Ogre::Quaternion::IDENTITY), c.keepCentre);
        expectVector(object.getPosition(), c.position);
        EXPECT_FLOAT_EQ(object.getTopHeight(), 5.0f);
        expectVector(object.getWorldBox().getMinimum(), Ogre::Vector3(4, 3, 4));
        expectVector(object.getWorldBox().getMaximum(), Ogre::Vector3(6, 5, 6));
    }
}

TEST(StaticObjectTest, TurnedBoxHasItsFootprintCornersOnTheGround) {
    StaticObject object;
    object.setShapeType(StaticObject::SHAPE_BOX);
    object.setLocalBox(Ogre::AxisAlignedBox(-2, 0, -1, 2, 6, 1));
    object.setTransform(placement(Ogre::Vector3(10, 3, 10), QUARTER_TURN), true);
    // A quarter turn about y takes local (x, z) to world (z, -x).
    expectVector(object.getCorner1(), Ogre::Vector3(9, 0, 12));
    // Local corner (2, -1) turns to (-1, -2), and adding the position (10, 10) gives (9, 8). The
    // height is 0 although the object stands at 3: the corners describe the footprint alone.
    expectVector(object.getCorner2(), Ogre::Vector3(9, 0, 8));
    expectVector(object.getCorner3(), Ogre::Vector3(11, 0, 12));
    expectVector(object.getCorner4(), Ogre::Vector3(11, 0, 8));
    expectVector(object.getWorldBox().getMinimum(), Ogre::Vector3(9, 3, 8));
    expectVector(object.getWorldBox().getMaximum(), Ogre::Vector3(11, 9, 12));
}

// The height field stays at its default 1, which would give a top of 2; the expected 3.5 is the
// placement height 1 plus the local box's upper edge 2.5.
TEST(StaticObjectTest, MovingPlacementTakesTheTopFromTheLocalBox) {
    StaticObject object;
    object.setLocalBox(Ogre::AxisAlignedBox(-1, 0, -1, 1, 2.5f, 1));
    const Ogre::Matrix4 transform = placement(Ogre::Vector3(3, 1, 3), Ogre::Quaternion::IDENTITY);
    object.setPlacement(transform, transform.inverse(), Ogre::Quaternion::IDENTITY, Ogre::Vector3(3, 1, 3));
    EXPECT_FLOAT_EQ(object.getTopHeight(), 3.5f);
    expectVector(object.getCorner4(), Ogre::Vector3(4, 0, 4));
    expectVector(object.getWorldBox().getMaximum(), Ogre::Vector3(4, 3.5f, 4));
}

// Sides count as 0 for -x, 1 for +x, 2 for -z and 3 for +z, and the distance is measured from the
// face: x -3 lies 2 from the face at -1. A point inside, or diagonal to a corner such as (3, 0,
// 3), is beside no single face and leaves both outputs at their start values.
TEST(StaticObjectTest, NearestSideAnswersOnlyBesideOneFace) {
    StaticObject object;
    object.setLocalBox(Ogre::AxisAlignedBox(-1, 0, -1, 1, 2, 1));
    object.setTransform(Ogre::Matrix4::IDENTITY, true);
    struct Case {
        Ogre::Vector3 point;
        bool beside;
        float distance;
        int32_t side;
    };
    const Case cases[] = {
        {Ogre::Vector3(-3, 0, 0), true, 2.0f, 0},   {Ogre::Vector3(1.5f, 0, 0), true, 0.5f, 1},
        {Ogre::Vector3(0, 0, -1.25f), true, 0.25f, 2}, {Ogre::Vector3(0, 0, 4), true, 3.0f, 3},
        {Ogre::Vector3(0, 0, 0), false, -1.0f, 9},   {Ogre::Vector3(3, 0, 3), false, -1.0f, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        float distance = -1.0f;
        int32_t side = 9;
        EXPECT_EQ(object.getNearestSide(c.point, distance, side), c.beside);
        EXPECT_FLOAT_EQ(distance, c.distance);
        EXPECT_EQ(side, c.side);
    }
}

TEST(StaticObjectTest, SidePointProjectsOntoTheFace) {
    StaticObject object;
    object.setLocalBox(Ogre::AxisAlignedBox(-2, 0, -1, 2, 6, 1));
    object.setTransform(placement(Ogre::Vector3(10, 0, 10), QUARTER_TURN), true);
    Ogre::Vector3 point, normal;
    // Local +z face: world x = 11 after the quarter turn.
    object.getSidePoint(Ogre::Vector3(15, 1, 10.5f), 3, point, normal);
    // The point is (-0.5, 5) in local x and z; moving z to the face at 1 and turning back gives x
    // 11 and z 10.5, with the height of 1 kept.
    expectVector(point, Ogre::Vector3(11, 1, 10.5f));
    expectVector(normal, Ogre::Vector3(1, 0, 0));
}

// The sign of the normal's z decides: 1 and 0 file under true, -3 under false. The normal need not
// have unit length, and the lists hold indices in the order of adding.
TEST(StaticObjectTest, LaddersAreFiledByTheSideTheyFace) {
    StaticObject object;
    object.setLocalBox(Ogre::AxisAlignedBox(-1, 0, -1, 1, 2, 1));
    object.setTransform(Ogre::Matrix4::IDENTITY, true);
    StaticObject::Ladder front;
    front.normal = Ogre::Vector3(0, 0, 1);
    StaticObject::Ladder back;
    back.normal = Ogre::Vector3(0.1f, 0.5f, -3);
    StaticObject::Ladder vertical;
    vertical.normal = Ogre::Vector3(0, 1, 0);
    object.addLadder(front);
    object.addLadder(back);
    object.addLadder(vertical);
    EXPECT_TRUE(object.hasLadders());
    EXPECT_EQ(object.getLadderIndicesOnSide(true), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(object.getLadderIndicesOnSide(false), (std::vector<int32_t>{1}));
    EXPECT_EQ(object.countLaddersOnSide(false), 1);
}

// A height of 2 still counts as low and 3 no longer does; an object that does not collide is no
// obstacle even when low.
TEST(StaticObjectTest, LowObstacleNeedsCollisionAndLowBox) {
    StaticObject object;
    object.setPosition(Ogre::Vector3(0, 0, 0));
    object.setRadius(1.0f);
    object.setHeight(2.0f);
    object.updateCylinder();
    EXPECT_TRUE(object.isLowObstacle());
    object.setCollides(false);
    EXPECT_FALSE(object.isLowObstacle());
    object.setCollides(true);
    object.setHeight(3.0f);
    EXPECT_FALSE(object.isLowObstacle());
}

// Of the bytes tried only 1 reads as intact; 0 and 7 both read as broken. writeIntact() supplies
// the first byte, the other three are written by hand, and the reads consume them in that order.
TEST(StaticObjectTest, IntactByteRoundTripsWithoutEffects) {
    StaticObject object;
    object.setDestructible(true);
    std::stringstream stream;
    object.writeIntact(stream);
    writeUInt8(stream, 0);
    writeUInt8(stream, 7);
    writeUInt8(stream, 1);

    StaticObject copy;
    copy.setDestructible(true);
    copy.readIntact(stream);
    EXPECT_TRUE(copy.isIntact());
    copy.readIntact(stream);
    EXPECT_FALSE(copy.isIntact());
    // Restored before the 7 is read; otherwise the object would already be broken and the read
    // would prove nothing.
    copy.setIntact(true);
    copy.readIntact(stream);
    EXPECT_FALSE(copy.isIntact());
    copy.readIntact(stream);
    EXPECT_TRUE(copy.isIntact());
}

// The first call is ignored because a new object is not destructible. Once it is, the same call
// breaks it, and passing false makes it intact again.
TEST(StaticObjectTest, OnlyDestructibleObjectsAreDestroyed) {
    StaticObject object;
    object.setDestroyed(true, 1.0f, Ogre::Vector3::UNIT_X, false);
    EXPECT_TRUE(object.isIntact());
    object.setDestructible(true);
    object.setDestroyed(true, 1.0f, Ogre::Vector3::UNIT_X, false);
    EXPECT_FALSE(object.isIntact());
    object.setDestroyed(false, 0.0f, Ogre::Vector3::UNIT_X, false);
    EXPECT_TRUE(object.isIntact());
}
