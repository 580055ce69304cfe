#pragma once

#include "definitions/VehicleSlot.h"
#include "items/VehicleController.h"

#include <cstdint>

// A vehicle's id is the running vehicle id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetVehicleIdCounter();
// The id the next vehicle gets.
int32_t getVehicleIdCounter();

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <vector>

class Character;
class StaticObject;
class VehicleSpec;
class Weapon;

// A drivable vehicle of the battle.
class Vehicle {
public:
    // Takes the next vehicle id.
    Vehicle();
    virtual ~Vehicle() = default;
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    int32_t getId() const { return mId; }
    bool isActive() const { return mActive; }
    void setActive(bool active) { mActive = active; }
    bool isBroken() const { return mBroken; }
    void setBroken(bool broken) { mBroken = broken; }
    bool isLocked() const { return mLocked; }
    // A frozen vehicle takes no part in collisions.
    bool isFrozen() const { return mFrozen; }
    void setFrozen(bool frozen) { mFrozen = frozen; }
    void setLocked(bool locked) { mLocked = locked; }
    // The character in the first driver seat when it has a person.
    Character* getDriver() const;
    const std::vector<VehicleSlot>& getSlots() const { return mSlots; }
    void setSlots(const std::vector<VehicleSlot>& slots) { mSlots = slots; }
    // 0 without an owner.
    int32_t getOwnerId() const { return mOwnerId; }
    void setOwnerId(int32_t id) { mOwnerId = id; }
    // The faction whose soldiers hold the vehicle now.
    int32_t getHolderId() const { return mHolderId; }
    void setHolderId(int32_t id) { mHolderId = id; }
    VehicleSpec* getSpec() const { return mSpec; }
    void setSpec(VehicleSpec* spec) { mSpec = spec; }
    const Ogre::Vector3& getPosition() const { return mPosition; }
    void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    // Moves the whole vehicle to stand at the position, re-initialising its
    // turrets and waking its body.
    void moveTo(const Ogre::Vector3& position) { mPosition = position; }
    // Until the vehicle has a body and health: no controls to clear, the
    // body's rest orientation is the orientation, damage goes nowhere, and
    // it always steers.
    void resetControls() {}
    void resetBody(const Ogre::Quaternion& orientation) { mOrientation = orientation; }
    void receiveDamage(float damage, Character* attacker, bool withSound) {
        (void)damage, (void)attacker, (void)withSound;
    }
    bool isSteerable() const { return true; }
    const Ogre::Vector3& getVelocity() const { return mVelocity; }
    void setVelocity(const Ogre::Vector3& velocity) { mVelocity = velocity; }
    // The body that the world's collision, ray and cover tests see.
    StaticObject* getCollisionObject() const { return mCollisionObject; }
    void setCollisionObject(StaticObject* object) { mCollisionObject = object; }
    // The box in vehicle space and the world-to-vehicle transform.
    const Ogre::AxisAlignedBox& getBox() const { return mBox; }
    const Ogre::Matrix4& getInverseTransform() const { return mInverseTransform; }
    void setBox(const Ogre::AxisAlignedBox& box, const Ogre::Matrix4& inverseTransform);
    const Ogre::AxisAlignedBox& getCollisionModelBox() const { return mBox; }
    // Narrower than the body: what soldiers bump into.
    const Ogre::AxisAlignedBox& getCharacterCollisionBox() const { return mCharacterCollisionBox; }
    void setCharacterCollisionBox(const Ogre::AxisAlignedBox& box) { mCharacterCollisionBox = box; }
    const Ogre::Quaternion& getOrientation() const { return mOrientation; }
    void setOrientation(const Ogre::Quaternion& orientation) { mOrientation = orientation; }
    // The vehicle's up axis; follows the orientation until the body derives it.
    Ogre::Vector3 getUp() const { return mOrientation.yAxis(); }
    // One entry per weapon slot of the specification; null where empty.
    const std::vector<Weapon*>& getMountedWeapons() const { return mMountedWeapons; }
    void setMountedWeapons(const std::vector<Weapon*>& weapons) { mMountedWeapons = weapons; }
    // Null for a turret index the vehicle lacks or an empty mount.
    Weapon* getTurretWeapon(int32_t turret) const {
        return turret >= 0 && size_t(turret) < mMountedWeapons.size() ? mMountedWeapons[size_t(turret)] : nullptr;
    }
    // Where the display shows the vehicle against its simulated place.
    const Ogre::Vector3& getDisplayOffset() const { return mDisplayOffset; }
    void setDisplayOffset(const Ogre::Vector3& offset) { mDisplayOffset = offset; }
    VehicleController* getController() { return &mController; }

    // Puts the character into the seat (none empties it); a seat the
    // vehicle lacks is left alone.
    void setSlotCharacter(int32_t seat, Character* character);
    Character* getSlotCharacter(int32_t seat) const;
    // Empty seats of the default kind.
    void setSeatCount(int32_t count) { mSlots.assign(size_t(count > 0 ? count : 0), VehicleSlot()); }
    int32_t getSeatCount() const { return int32_t(mSlots.size()); }
    // The occupant of the first gunner seat that works the turret, when he
    // has a person; none for a turret the definition lacks.
    Character* getGunnerOfTurret(int32_t turret) const;
    // Some gunner seat holds a character with a person.
    bool hasGunner() const;
    // No seat is empty (also without seats).
    bool isFull() const;
    // Where the seat lies in the world; the vehicle's place for a seat it
    // lacks.
    Ogre::Vector3 getSlotPosition(int32_t seat) const;
    // Where the seated character sits and faces, in the world; the vehicle's
    // place, orientation and forward axis for a seat it lacks.
    Ogre::Vector3 getSeatPosition(int32_t seat) const;
    Ogre::Quaternion getSeatOrientation(int32_t seat) const;
    Ogre::Vector3 getSlotDirection(int32_t seat) const;
    // The direction a character jumps out of the seat; -1 gives the forward
    // axis, any other seat the vehicle lacks throws std::out_of_range.
    Ogre::Vector3 getSlotExitDirection(int32_t seat) const;

    // AI soldiers leave the vehicle alone for the definition's prevention
    // time; only a vehicle with a driver seat is ever held back.
    void startAiPickPrevention();
    bool isAiPickAllowed() const { return mAiPickPreventionTimer < 0.0f; }
    // The engine starting as a driver takes his seat. Nothing yet: the
    // vehicle does not know its game's sounds.
    virtual void playIgnitionSound() {}
    // The faction of the first seated character that has a person; the
    // default when no seat has one.
    int32_t getOccupantFaction(int32_t defaultFaction) const;
    int32_t getOccupantFaction() const { return getOccupantFaction(getOwnerId()); }
    // A faction spotted the vehicle (the spotter may be none). Nothing yet:
    // the spotting statistics and the definition's spot events come with
    // the vehicles' events.
    virtual void onSpotted(Character* spotter) { (void)spotter; }

private:
    int32_t mId;
    bool mActive = true;
    bool mBroken = false;
    bool mLocked = false;
    bool mFrozen = false;
    int32_t mOwnerId = 0;
    int32_t mHolderId = 0;
    VehicleSpec* mSpec = nullptr;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 mVelocity = Ogre::Vector3::ZERO;
    StaticObject* mCollisionObject = nullptr;
    Ogre::AxisAlignedBox mBox;
    Ogre::Matrix4 mInverseTransform = Ogre::Matrix4::IDENTITY;
    Ogre::AxisAlignedBox mCharacterCollisionBox;
    Ogre::Quaternion mOrientation = Ogre::Quaternion::IDENTITY;
    std::vector<Weapon*> mMountedWeapons;
    Ogre::Vector3 mDisplayOffset = Ogre::Vector3::ZERO;
    std::vector<VehicleSlot> mSlots;
    VehicleController mController;
    float mAiPickPreventionTimer = -1.0f;
};
