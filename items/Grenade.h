#pragma once

#include "core/Handle.h"
#include "items/FreeItem.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>

class GrenadeSpec;
class Person;
class Vehicle;
struct ResultContext;

class IdCounter;

// The ids of grenades made without a game, which only tests make (a game
// counts its own, ObjectIds): back to 0, and the next one.
void resetGrenadeIds();
int32_t peekGrenadeId();

// Where a sticky grenade rides on a vehicle, in the vehicle's space.
struct GrenadeAttachment {
    Vehicle* vehicle = nullptr;
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    Ogre::Quaternion relativeOrientation = Ogre::Quaternion::IDENTITY;
};

// A thrown, dropped or launched projectile item. Armed, its definition's
// trigger decides when it acts (fuse, impact or the thrower's detonation)
// and its result what it does; then it expires. Unarmed it lies like any
// item and can be picked up by a soldier who carries the same kind.
class Grenade : public FreeItem {
public:
    // Takes the next id of the counter (a game's grenades'); its id is its
    // sync id.
    explicit Grenade(IdCounter& ids);
    // Takes the next id of the grenades made without a game.
    Grenade();
    // Empties the handle its holders keep and lets go of the thrower.
    ~Grenade() override;
    Grenade(const Grenade&) = delete;
    Grenade& operator=(const Grenade&) = delete;

    // Arms the grenade and makes its handle; entering twice without leaving
    // stops the program. The thrower is let go: the caller sets it after.
    void addToWorld() override;
    void removeFromWorld() override;
    // Fuse, riding on a vehicle, the thrower's death for a remote charge,
    // then the item's update and the grace and vehicle timers.
    void update(float dt) override;
    float getVisibleHeight() const override;
    bool usesPickupRadius() const override { return !mArmed; }
    float getPickupRadius() const override { return PICKUP_RADIUS; }
    bool canBePickedUpBy(const Person* person) const override;
    void alignToSurface(const Ogre::Vector3& normal) override;
    // Stuck, once the throw grace is over, it ignores contacts; armed and
    // sticky it sticks to the surface.
    void groundContact(const Ogre::Vector3& point, const Ogre::Vector3& normal, bool allowRest,
                       float& impactSpeed) override;
    bool collidesWithCharactersAtRest() const override;
    bool collidesWithVehiclesAtRest() const override;
    void onTerrainImpact(float impactSpeed) override;
    void onStaticObjectImpact(StaticObject* object, float impactSpeed) override;
    // Unarmed and slow it is picked up by a soldier who can take it; armed
    // it may go off on him; otherwise, unless stuck, it is pushed.
    void onCharacterContact(Character* character, const Ogre::Vector3& push, float speed) override;
    void onVehicleContact(Vehicle* vehicle) override;
    // The free item form, grace timer, id, thrower's person id, armed,
    // stuck (with vehicle id, offset and relative orientation), thrower
    // faction byte.
    void write(std::ostream& out) const override;
    // With the field of view on, a dropped grenade of the local player's
    // faction is always seen.
    void updateVisibility() override;
    void spin(float dt) override;
    void onStop() override;
    const SoundTable& getSoundTable() const override;
    // Water counts as terrain for the trigger.
    void applyWaterPhysics() override;
    void reserveFor(const std::string& playerName) override;
    // The form write gives. Unknown person or vehicle ids leave the thrower
    // or the vehicle empty; values that are not finite are not taken. The
    // faction byte wins over the thrower's faction.
    void read(std::istream& in);
    using FreeItem::read;

    int32_t getId() const { return mId; }
    // Negative ids are ignored; the counter stays as it is.
    void setId(int32_t id);
    // Holders take one count each. The handle exists only while the grenade
    // is in the world; it reads empty once it leaves the world or is gone.
    ZKT::Handle<Grenade> acquireHandle() const { return mHandle; }
    GrenadeSpec* getSpec() const { return mSpec; }
    void setSpec(GrenadeSpec* spec) { mSpec = spec; }
    // -1 without a definition.
    int32_t getSpecIndex() const;
    // The random spin, gravity and radius of the definition, and the physics
    // of the water state it is in.
    void applySpecPhysics();

    bool isArmed() const { return mArmed; }
    // Also the lifetime: an armed time fuse runs time_to_live, an armed
    // grenade of another trigger stays until it fires, an unarmed one lies
    // for the time in the open.
    void setArmed(bool armed);
    // A soldier makes it safe: it is unarmed, unstuck and has no thrower.
    void disarm();
    // The thrower's detonate input; only a remote charge goes off.
    void detonateRemotely();

    // The person who threw or fired it; none for one lying loose, or once
    // the person is gone.
    Person* getThrower() const { return mThrower.get(); }
    // A counted handle to the person, whose faction becomes the thrower
    // faction; none keeps the faction.
    void setThrower(Person* thrower);
    int32_t getThrowerFaction() const { return mThrowerFaction; }
    // A soldier has already shouted a warning about it.
    bool isAlerted() const { return mAlerted; }
    void setAlerted(bool alerted) { mAlerted = alerted; }
    // Just thrown: for a moment it passes through soldiers.
    void startThrowGrace() { mThrowGraceTimer = THROW_GRACE_TIME; }
    bool isThrowGraceOver() const { return mThrowGraceTimer < 0.0f; }
    float getThrowGraceTimer() const { return mThrowGraceTimer; }
    // A launched grenade does not hit the vehicle it left for a moment.
    void ignoreVehicle(Vehicle* vehicle);
    Vehicle* getIgnoredVehicle() const { return mVehicleIgnoreTimer >= 0.0f ? mIgnoredVehicle : nullptr; }
    void setSourceWeaponIndex(int32_t index) { mSourceWeaponIndex = index; }
    int32_t getSourceWeaponIndex() const { return mSourceWeaponIndex; }

    bool isStuck() const { return mStuck; }
    // Fixed 0.02 off the surface, up axis along its normal, no longer
    // falling.
    void stick(const Ogre::Vector3& point, const Ogre::Vector3& normal);
    void unstick();
    // Sticks to the vehicle when stuck and not yet riding; goes off when
    // the trigger takes the vehicle.
    void hitVehicle(Vehicle* vehicle);
    const GrenadeAttachment& getAttachment() const { return mAttachment; }
    // The game empties it when that vehicle goes away.
    Vehicle*& getStuckVehicleSlot() { return mAttachment.vehicle; }
    // The game removes it after its update.
    void expire() { expireNow(); }

    static constexpr float THROW_GRACE_TIME = 0.3f;
    static constexpr float VEHICLE_IGNORE_TIME = 0.2f;
    static constexpr float PICKUP_RADIUS = 0.3f;
    static constexpr float STICK_DISTANCE = 0.02f;

private:
    void releaseHandle();
    // Armed and not yet gone off: an expired grenade acts no more.
    bool isLive() const { return mArmed && !isExpired(); }
    void fillContext(ResultContext& context, float timeLeft) const;
    void applyTerrainRule();

    float mThrowGraceTimer = 0.0f;
    ZKT::Handle<Grenade> mHandle;
    bool mAlerted = false;
    ZKT::Handle<Person> mThrower;
    int32_t mId;
    bool mArmed = false;
    bool mStuck = false;
    GrenadeAttachment mAttachment;
    GrenadeSpec* mSpec = nullptr;
    int32_t mSourceWeaponIndex = -1;
    int32_t mThrowerFaction = -1;
    float mVehicleIgnoreTimer = 0.0f;
    Vehicle* mIgnoredVehicle = nullptr;
};
