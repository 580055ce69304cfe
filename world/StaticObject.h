#pragma once

#include "world/GroundObject.h"
#include "world/WallPieceVisual.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class GameServices;
class StaticObjectSpec;
struct StaticObjectNumbering;
struct CoverSpot;
class TrenchLine;

namespace Visual {
class Object;
}

// One piece of solid map geometry (wall or fence segment, post, tree, log,
// boundary, sign, crate, mesh, building) or the collision body a vehicle or a
// weapon shield carries: an upright cylinder or an oriented box with the
// flags that tell the rest of the world how to treat it. Everything derived
// from the placement is computed when the object is placed, so the many
// per-frame ray, collision and cover tests only read it.
class StaticObject : public GroundObject {
public:
    enum ShapeType : int32_t { SHAPE_CYLINDER = 0, SHAPE_BOX = 1 };

    // Cover height of an object that gives no cover.
    static constexpr float NO_COVER_HEIGHT = -10000.0f;

    // A ladder standing against one face of the object.
    struct Ladder {
        Ogre::Vector3 foot = Ogre::Vector3::ZERO;
        // Outward normal of the face the ladder stands against.
        Ogre::Vector3 normal = Ogre::Vector3::ZERO;
    };

    explicit StaticObject(GameServices* game = nullptr);
    ~StaticObject() override;
    StaticObject(const StaticObject&) = delete;
    StaticObject& operator=(const StaticObject&) = delete;

    // The one index every static object shares, whatever the position.
    int getSurfaceIndex(const Ogre::Vector3& position) override;

    // Ids are handed out in creation order from 0, so the map's objects get
    // the same ids on every run. An id that a living object holds is never
    // handed out again: after a deletion numbering simply goes on. Each game
    // numbers and counts its own objects (in its registry's ids), so that a
    // server and a client in one process give the map's objects the same ids
    // (a peer names an object by its id) and each counts only what it leaves
    // alive; a new game numbers from 0. Objects made without a game share one
    // numbering, which the reset starts from 0 again once none of them lives.
    static void resetIdCounter(const GameServices* game = nullptr);
    static int32_t getLiveCount(const GameServices* game = nullptr);

    GameServices* getGame() const { return mGame; }
    const std::string& getName() const { return mName; }
    void setName(const std::string& name) { mName = name; }
    int32_t getId() const { return mId; }
    int32_t getShapeType() const { return mShapeType; }
    void setShapeType(int32_t type) { mShapeType = type; }
    int32_t getClimbType() const { return mClimbType; }
    void setClimbType(int32_t type) { mClimbType = type; }
    const Ogre::Vector3& getPosition() const { return mPosition; }
    void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    float getRadius() const { return mRadius; }
    void setRadius(float radius) { mRadius = radius; }
    float getHeight() const { return mHeight; }
    // Also sets the top height from the position.
    void setHeight(float height);
    const Ogre::AxisAlignedBox& getLocalBox() const { return mLocalBox; }
    void setLocalBox(const Ogre::AxisAlignedBox& box) { mLocalBox = box; }
    const Ogre::AxisAlignedBox& getWorldBox() const { return mWorldBox; }
    const Ogre::Matrix4& getTransform() const { return mTransform; }
    const Ogre::Matrix4& getInverseTransform() const { return mInverseTransform; }
    const Ogre::Quaternion& getOrientation() const { return mOrientation; }
    // The footprint corners in world space, y 0: (min x, min z), (max x,
    // min z), (min x, max z), (max x, max z) of the local box.
    const Ogre::Vector3& getCorner1() const { return mCorners[0]; }
    const Ogre::Vector3& getCorner2() const { return mCorners[1]; }
    const Ogre::Vector3& getCorner3() const { return mCorners[2]; }
    const Ogre::Vector3& getCorner4() const { return mCorners[3]; }
    Visual::Object* getVisualObject() const { return mVisualObject; }
    void setVisualObject(Visual::Object* object) { mVisualObject = object; }
    TrenchLine* getTrenchLine() const { return mTrenchLine; }
    void setTrenchLine(TrenchLine* line) { mTrenchLine = line; }

    bool isDestructible() const { return mDestructible; }
    void setDestructible(bool on) { mDestructible = on; }
    bool isIntact() const { return mIntact; }
    // A plain write: no visual, events, sounds or effects.
    void setIntact(bool on) { mIntact = on; }
    bool isSeeThrough() const { return mSeeThrough; }
    void setSeeThrough(bool on) { mSeeThrough = on; }
    // The fraction that passes through; cover protection is 1 minus it.
    float getTransparency() const { return mTransparency; }
    void setTransparency(float transparency) { mTransparency = transparency; }
    bool isTransparent() const { return mTransparency > 0.0f; }
    bool isSupplyCrate() const { return mSupplyCrate; }
    void setSupplyCrate(bool on) { mSupplyCrate = on; }
    bool collides() const { return mCollides; }
    void setCollides(bool on) { mCollides = on; }
    bool isUsableForCover() const { return mUsableForCover; }
    void setUsableForCover(bool on) { mUsableForCover = on; }
    // An invisible map boundary; ground queries that ask for it stand on it.
    bool isBoundary() const { return mBoundary; }
    void setBoundary(bool on) { mBoundary = on; }
    // Soldiers can stand on its top.
    bool isWalkable() const { return mWalkable; }
    void setWalkable(bool on) { mWalkable = on; }
    bool isWeaponShield() const { return mWeaponShield; }
    void setWeaponShield(bool on) { mWeaponShield = on; }
    float getTopHeight() const { return mTopHeight; }
    float getCoverHeight() const { return mCoverHeight; }
    void setCoverHeight(float height) { mCoverHeight = height; }
    bool hasCoverHeight() const { return mCoverHeight > NO_COVER_HEIGHT; }
    const std::vector<Ladder>& getLadders() const { return mLadders; }
    bool hasLadders() const { return !mLadders.empty(); }
    int32_t countLaddersOnSide(bool positiveSide) const;
    const std::vector<int32_t>& getLadderIndicesOnSide(bool positiveSide) const;
    bool getPostProcessFlag() const { return mPostProcess; }
    void setPostProcessFlag(bool on) { mPostProcess = on; }
    void setVisualHitbox(const Ogre::AxisAlignedBox& box);
    bool hasVisualHitbox() const { return mVisualHitboxSet; }
    const Ogre::AxisAlignedBox& getVisualHitbox() const { return mVisualHitbox; }
    StaticObjectSpec* getSpecification() const { return mSpecification; }
    void setSpecification(StaticObjectSpec* specification) { mSpecification = specification; }
    const WallPieceVisual& getWallPieceVisual() const { return mWallPieceVisual; }
    void setWallPieceVisual(const WallPieceVisual& visual) { mWallPieceVisual = visual; }

    // Boxes and matrices of a cylinder from its position, radius and height.
    void updateCylinder();
    // Places a box object. With keepCentre the position stays the box's
    // centre; without it the position moves down to the box's foot.
    void setTransform(const Ogre::Matrix4& transform, bool keepCentre);
    // Places a moving box object from matrices the caller already has.
    void setPlacement(const Ogre::Matrix4& transform, const Ogre::Matrix4& inverse,
                      const Ogre::Quaternion& orientation, const Ogre::Vector3& position);
    bool isLowObstacle() const;
    // How much of a line of fire the object stops. A see-through object
    // (fence, boundary, fallen tree) and one less than 0.4 transparent stop
    // all but their transparency; a more transparent one counts as full
    // cover unless strict.
    float getCoverProtection(bool strict) const;
    // The spot behind a box that is neither a low obstacle nor too
    // transparent, seen from the reference point; a see-through object needs
    // a cover height. The caller has reset the spot and set its protection,
    // which is kept.
    bool findCoverSpot(const Ogre::Vector3& reference, CoverSpot& spot, bool strict) const;
    // Which face of the box footprint (0 -x, 1 +x, 2 -z, 3 +z) a point stands
    // beside. Distance and side change only for a point beside exactly one
    // face; the answer is whether the distance is then 0 or more.
    bool getNearestSide(const Ogre::Vector3& point, float& distance, int32_t& side) const;
    // The point projected onto a face, and the face's normal (not normalised).
    void getSidePoint(const Ogre::Vector3& point, int32_t side, Ogre::Vector3& sidePoint,
                      Ogre::Vector3& normal) const;
    void addLadder(const Ladder& ladder);

    // Destroys or restores a destructible object. Destroying with effects
    // runs the specification's destroy events, its destroy sound and its
    // destroy effects; restoring runs none of them.
    void setDestroyed(bool destroy, float strength, const Ogre::Vector3& direction, bool withEffects);
    void writeIntact(std::ostream& out) const;
    // Any byte other than 1 destroys, without effects.
    void readIntact(std::istream& in);

private:
    void updateCorners();
    void updateWorldBox();
    // The horizontal normal of the positive side.
    Ogre::Vector3 positiveSideNormal() const;
    int32_t findFactionAround() const;

    GameServices* mGame;
    // Shared with the game's ids: an object that outlives its game (a test's
    // may) still counts itself off.
    std::shared_ptr<StaticObjectNumbering> mNumbering;
    std::string mName = "unnamed";
    int32_t mId;
    int32_t mShapeType = SHAPE_CYLINDER;
    int32_t mClimbType = 0;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    float mRadius = 1.0f;
    float mHeight = 1.0f;
    Ogre::AxisAlignedBox mLocalBox;
    Ogre::Quaternion mOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::Matrix4 mTransform = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mInverseTransform = Ogre::Matrix4::IDENTITY;
    Ogre::Vector3 mCorners[4] = {Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO,
                                 Ogre::Vector3::ZERO};
    Ogre::AxisAlignedBox mWorldBox;
    Visual::Object* mVisualObject = nullptr;
    TrenchLine* mTrenchLine = nullptr;
    bool mDestructible = false;
    bool mIntact = true;
    bool mSeeThrough = false;
    float mTransparency = 0.0f;
    bool mSupplyCrate = false;
    bool mCollides = true;
    bool mUsableForCover = true;
    bool mBoundary = false;
    bool mWalkable = false;
    bool mWeaponShield = false;
    float mTopHeight = 0.0f;
    float mCoverHeight = NO_COVER_HEIGHT;
    std::vector<Ladder> mLadders;
    std::vector<int32_t> mPositiveSideLadders;
    std::vector<int32_t> mNegativeSideLadders;
    bool mPostProcess = false;
    bool mVisualHitboxSet = false;
    Ogre::AxisAlignedBox mVisualHitbox;
    StaticObjectSpec* mSpecification = nullptr;
    WallPieceVisual mWallPieceVisual;
};
