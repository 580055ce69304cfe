/*
 * Creates, places and queries solid map objects and keeps their derived geometry in step with the
 * placement. Placing a box stores the transform and its inverse, then works out the top height,
 * footprint corners and world box for later queries to read. The face queries take a point into
 * local space through the inverse and compare it with the local box there. So the local box must
 * be set before the placement, and the placement before ladders are added, since these are sorted
 * by the orientation of that moment. Destroying and restoring flip one intact flag, and reading
 * from a stream takes the same path.
 */
#include "world/StaticObject.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualObject.h"
#include "config/StaticObjectSpec.h"
#include "core/BinaryStream.h"
#include "factions/GovernArea.h"
#include "game/facets/GameServices.h"
#include "world/BlockGrid.h"
#include "world/ObjectIds.h"
#include "world/ObjectRegistry.h"
#include "world/SurfaceRegistry.h"
#include "world/WorldBlock.h"

#include <cmath>
#include <limits>

namespace {

// Objects made without a game, which only tests make, share one numbering.
const std::shared_ptr<StaticObjectNumbering>& looseStaticObjectNumbering() {
    static const std::shared_ptr<StaticObjectNumbering> numbering = std::make_shared<StaticObjectNumbering>();
    return numbering;
}

const std::shared_ptr<StaticObjectNumbering>& numberingOf(const GameServices* game) {
    return game ? game->getRegistry().getIds().staticObjects : looseStaticObjectNumbering();
}

// The box's extent along y; 0 for a null box, infinity for an infinite one.
float boxHeight(const Ogre::AxisAlignedBox& box) {
    if (box.isNull())
        return 0.0f;
    if (box.isInfinite())
        return std::numeric_limits<float>::infinity();
    return box.getMaximum().y - box.getMinimum().y;
}
}  // namespace

// The numbering pointer is copied, so the object shares ownership of the counter that its
// destructor decrements.
StaticObject::StaticObject(GameServices* game) : mGame(game), mNumbering(numberingOf(game)) {
    mId = mNumbering->nextId++;
    ++mNumbering->liveCount;
}

StaticObject::~StaticObject() {
    --mNumbering->liveCount;
}

int StaticObject::getSurfaceIndex(const Ogre::Vector3&) {
    return getStaticObjectSurfaceIndex();
}

void StaticObject::resetIdCounter(const GameServices* game) {
    // Objects that outlive a reset keep their ids; numbering must not reach
    // them again.
    StaticObjectNumbering& numbering = *numberingOf(game);
    // With nextId at 5 and one object alive the next id stays 5; with none alive it returns to 0.
    if (numbering.liveCount == 0)
        numbering.nextId = 0;
}

int32_t StaticObject::getLiveCount(const GameServices* game) {
    return numberingOf(game)->liveCount;
}

// The top uses the position of this moment and a later setPosition does not move it, so set the
// position first. At y 2 a height of 3 gives a top of 5.
void StaticObject::setHeight(float height) {
    mHeight = height;
    mTopHeight = mPosition.y + height;
}

int32_t StaticObject::countLaddersOnSide(bool positiveSide) const {
    return int32_t(getLadderIndicesOnSide(positiveSide).size());
}

const std::vector<int32_t>& StaticObject::getLadderIndicesOnSide(bool positiveSide) const {
    return positiveSide ? mPositiveSideLadders : mNegativeSideLadders;
}

void StaticObject::setVisualHitbox(const Ogre::AxisAlignedBox& box) {
    mVisualHitbox = box;
    mVisualHitboxSet = true;
}

// Must run again after the position, radius or height changes. A cylinder is not turned, so its
// transform is a bare translation from the foot. Radius 1 and height 3 at (10, 0, 5) give a world
// box of 9 to 11, 0 to 3 and 4 to 6. Top height and corners are not touched here.
void StaticObject::updateCylinder() {
    const Ogre::Vector3& p = mPosition;
    mWorldBox.setExtents(p.x - mRadius, p.y, p.z - mRadius, p.x + mRadius, p.y + mHeight, p.z + mRadius);
    mLocalBox.setExtents(-mRadius, 0.0f, -mRadius, mRadius, mHeight, mRadius);
    mTransform = Ogre::Matrix4::IDENTITY;
    mTransform.setTrans(p);
    mInverseTransform = mTransform.inverse();
}

void StaticObject::setTransform(const Ogre::Matrix4& transform, bool keepCentre) {
    mTransform = transform;
    mInverseTransform = transform.inverse();
    mOrientation = Ogre::Quaternion(transform.linear());
    mPosition = transform * Ogre::Vector3::ZERO;
    // Both branches take the transform's origin as the box's centre. A box 2 high centred at y 5
    // has its top at 6 either way, but the position is y 5 with keepCentre and y 4 without. The
    // stored transform keeps the centre in both cases.
    const float height = boxHeight(mLocalBox);
    if (keepCentre) {
        mTopHeight = mPosition.y + height * 0.5f;
    } else {
        mPosition.y -= height * 0.5f;
        mTopHeight = mPosition.y + height;
    }
    updateCorners();
    updateWorldBox();
}

// The inverse is stored unchecked and must belong to the transform, because the face queries
// convert points with it. Unlike setTransform, the top is the position plus the local box's upper
// y, not half its height: a local box from y 0 to 2 at position y 3 has its top at 5.
void StaticObject::setPlacement(const Ogre::Matrix4& transform, const Ogre::Matrix4& inverse,
                                const Ogre::Quaternion& orientation, const Ogre::Vector3& position) {
    mPosition = position;
    mOrientation = orientation;
    mTransform = transform;
    mInverseTransform = inverse;
    mTopHeight = position.y + mLocalBox.getMaximum().y;
    updateCorners();
    updateWorldBox();
}

// Reads the local box and the transform, so both must be current. Calling setLocalBox alone leaves
// the corners and the world box as they were.
void StaticObject::updateCorners() {
    const Ogre::Vector3& minimum = mLocalBox.getMinimum();
    const Ogre::Vector3& maximum = mLocalBox.getMaximum();
    const Ogre::Vector3 footprint[4] = {Ogre::Vector3(minimum.x, 0.0f, minimum.z),
                                        Ogre::Vector3(maximum.x, 0.0f, minimum.z),
                                        Ogre::Vector3(minimum.x, 0.0f, maximum.z),
                                        Ogre::Vector3(maximum.x, 0.0f, maximum.z)};
    for (int32_t i = 0; i < 4; ++i) {
        mCorners[i] = mTransform * footprint[i];
        mCorners[i].y = 0.0f;
    }
}

void StaticObject::updateWorldBox() {
    // Ogre's transform keeps null and infinite boxes as they are.
    mWorldBox = mLocalBox;
    // The result is the axis-aligned box around the turned one, so it can be larger: a 2 by 2
    // footprint turned by 45 degrees spans about 2.83 each way.
    mWorldBox.transform(mTransform);
}

bool StaticObject::isLowObstacle() const {
    // Both limits are strict: a top at exactly 3 or an underside at exactly 2 is not low.
    return mCollides && mTopHeight < 3.0f && mWorldBox.getMinimum().y < 2.0f;
}

bool StaticObject::getNearestSide(const Ogre::Vector3& point, float& distance, int32_t& side) const {
    const Ogre::Vector3 local = mInverseTransform * point;
    const Ogre::Vector3& minimum = mLocalBox.getMinimum();
    const Ogre::Vector3& maximum = mLocalBox.getMaximum();
    // The ranges are half open, so a point exactly on the maximum face counts as outside, at
    // distance 0.
    const bool insideX = minimum.x <= local.x && local.x < maximum.x;
    const bool insideZ = minimum.z <= local.z && local.z < maximum.z;
    // For x from -1 to 1, a local point at x 3 within the z range is 4 from one face and 2 from
    // the other, giving distance 2 and side 1. Ties go to the minimum face.
    if (!insideX && insideZ) {
        const float du = std::fabs(local.x - minimum.x);
        const float dv = std::fabs(local.x - maximum.x);
        distance = du <= dv ? du : dv;
        side = du <= dv ? 0 : 1;
    } else if (insideX && !insideZ) {
        const float du = std::fabs(local.z - minimum.z);
        const float dv = std::fabs(local.z - maximum.z);
        distance = du <= dv ? du : dv;
        side = du <= dv ? 2 : 3;
    }
    // Inside the box or diagonally off a corner, distance is still the caller's value, so the
    // caller must start it negative to get false there.
    return distance >= 0.0f;
}

void StaticObject::getSidePoint(const Ogre::Vector3& point, int32_t side, Ogre::Vector3& sidePoint,
                                Ogre::Vector3& normal) const {
    static const Ogre::Vector3 FACE_NORMALS[4] = {Ogre::Vector3::NEGATIVE_UNIT_X, Ogre::Vector3::UNIT_X,
                                                  Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3::UNIT_Z};
    Ogre::Vector3 local = mInverseTransform * point;
    switch (side) {
    case 0:
        local.x = mLocalBox.getMinimum().x;
        break;
    case 1:
        local.x = mLocalBox.getMaximum().x;
        break;
    case 2:
        local.z = mLocalBox.getMinimum().z;
        break;
    case 3:
        local.z = mLocalBox.getMaximum().z;
        break;
    // Any other side leaves the point where it was and gives a zero normal.
    default:
        break;
    }
    sidePoint = mTransform * local;
    normal = (side >= 0 && side < 4) ? mTransform.linear() * FACE_NORMALS[side] : Ogre::Vector3::ZERO;
}

// Turns the object's x axis a quarter turn in the ground plane: unrotated, (1, 0, 0) becomes (0,
// 0, 1). A tilted axis gives a shorter vector, which is enough because addLadder uses only the
// sign of the dot product.
Ogre::Vector3 StaticObject::positiveSideNormal() const {
    const Ogre::Vector3 d = mOrientation * Ogre::Vector3::UNIT_X;
    return Ogre::Vector3(-d.z, 0.0f, d.x);
}

void StaticObject::addLadder(const Ladder& ladder) {
    mLadders.push_back(ladder);
    Ogre::Vector3 horizontal(ladder.normal.x, 0.0f, ladder.normal.z);
    const float length = horizontal.length();
    // A vertical or zero normal has no horizontal direction to scale, and dividing by its length
    // could divide by zero.
    if (length > 1e-8f)
        horizontal /= length;
    // The side lists hold indices into mLadders, which stay valid because ladders are only
    // appended.
    const int32_t index = int32_t(mLadders.size()) - 1;
    if (horizontal.dotProduct(positiveSideNormal()) >= 0.0f)
        mPositiveSideLadders.push_back(index);
    else
        mNegativeSideLadders.push_back(index);
}

// Answers -1 without a game, a block at the position or an area on that block.
int32_t StaticObject::findFactionAround() const {
    if (!mGame)
        return -1;
    WorldBlock* block = mGame->getBlockGrid().getBlockAt(mPosition);
    GovernArea* base = block ? block->getGovernArea() : nullptr;
    return base ? base->getOwnerId() : -1;
}

void StaticObject::setDestroyed(bool destroy, float strength, const Ogre::Vector3& direction, bool withEffects) {
    if (!mDestructible)
        return;
    // Only a change of state does anything, so destroying twice runs the effects once.
    if (destroy && mIntact) {
        if (mVisualObject)
            mVisualObject->setVisible(false);
        // Cleared before the events run, so an event that destroys this object again finds it
        // already down and does not repeat them.
        mIntact = false;
        if (!withEffects || !mSpecification)
            return;
        ResultContext context;
        context.game = mGame;
        context.position = mPosition;
        context.direction = direction;
        context.normal = Ogre::Vector3::UNIT_Y;
        context.speed = strength;
        context.factionId = findFactionAround();
        for (const VehicleEvent& event : mSpecification->events) {
            if (event.trigger && event.trigger->isDestroy() && event.result)
                event.result->apply(context);
        }
        const SoundEntry& sound = mSpecification->sounds.pick(StaticObjectSpec::DESTROY_SOUND_KEY);
        Aural::ManagerInterface* aural = mGame ? mGame->getAuralManager() : nullptr;
        if (aural)
            aural->playSoundAt(sound.soundId, mPosition, 1.0f, sound.pitchVariety);
        mSpecification->effects.play(mGame, StaticObjectSpec::DESTROY_EFFECT_KEY, -1, mPosition,
                                     Ogre::Vector3::UNIT_Y, Ogre::ColourValue::White);
    } else if (!destroy && !mIntact) {
        if (mVisualObject)
            mVisualObject->setVisible(true);
        mIntact = true;
    }
}

void StaticObject::writeIntact(std::ostream& out) const {
    writeUInt8(out, mIntact ? 1 : 0);
}

// The byte is consumed even when the object is not destructible and ignores it, so the stream
// stays in step with writeIntact.
void StaticObject::readIntact(std::istream& in) {
    int32_t value = 0;
    readUInt8(in, value, false);
    setDestroyed(value != 1, 0.0f, Ogre::Vector3::UNIT_Y, false);
}
