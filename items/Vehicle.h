#pragma once

#include "ai/SteerStatus.h"
#include "app/headless/CameraController.h"
#include "definitions/VehicleSlot.h"
#include "items/VehicleControl.h"
#include "items/VehicleController.h"
#include "soldiers/ButtonState.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

// The ids of vehicles made without a game, which only tests make (a game
// counts its own, ObjectIds): back to 0, and the next one.
void resetVehicleIdCounter();
int32_t getVehicleIdCounter();

class Character;
class IdCounter;
class GameServices;
class Owner;
class Person;
class StaticObject;
class TiXmlElement;
class VehicleSpec;
class Weapon;
class WorldBlock;
struct Placement;
struct VehicleTask;
struct ResultContext;
struct TurretSpec;
namespace Verlet {
class Particle;
class ParticleSystem;
}  // namespace Verlet
namespace Visual {
class Object;
}

// One tire of a vehicle. Spin is in revolutions per step.
struct VehicleTire {
    float spin = 0.0f;
    float spinAngle = 0.0f;
    // Set to 0.1 s by a ground contact, counted down by the step.
    float contactTimer = 0.0f;
    // Surface of the last ground contact.
    uint32_t surface = 0;
    // Owned by the vehicle's particle system.
    Verlet::Particle* particle = nullptr;
    // 0 grips fully, 1 slides freely.
    float slip = 0.0f;
};

// A weapon mounted on a vehicle.
struct VehicleTurret {
    Ogre::Quaternion rotation = Ogre::Quaternion::IDENTITY;
    // Owned by the vehicle.
    Weapon* weapon = nullptr;
    Ogre::Quaternion mountRotation = Ogre::Quaternion::IDENTITY;
    float recoilOffset = 0.0f;
    float recoilSpeed = 0.0f;
    bool turned = false;
};

// What the gunner asks of a turret.
struct TurretControl {
    enum : uint32_t { AIM_AND_FIRE = 0, AIM = 1, REST = 2, RELEASED = 3 };

    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    uint32_t aimMode = RELEASED;
    ButtonState trigger;
};

// A drivable vehicle of the battle: a small Verlet body of four or six tire
// particles, four body corners and a top point, with seats, turrets, health,
// an owner and a holder. Speeds are per step of 1/60 s.
class Vehicle : public VehicleControl, public CameraController::Target, public SteerStatus {
public:
    enum WaterState : int32_t { WATER_DRY = 0, WATER_DEEP = 1, WATER_SHALLOW = 2 };

    // Takes the next id of the counter (a game's vehicles'), which it keeps
    // above the ids set later.
    explicit Vehicle(IdCounter& ids);
    // Takes the next id of the vehicles made without a game.
    Vehicle();
    virtual ~Vehicle();
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;

    // --- VehicleControl
    void steer(const Ogre::Vector3& input) override;
    void aimTurret(uint32_t mode, uint32_t turret, const Ogre::Vector3& target) override;
    void setAuxButton(bool down) override { mAuxButton.set(down); }
    void setLimiterButton(bool down) override { mLimiterButton.set(down); }

    // --- SteerStatus and camera target
    Ogre::Vector3 getPosition() const override { return mPosition; }
    // The mean of the tire particles' velocities.
    Ogre::Vector3 getVelocity() const override;
    float getRadius() const override;
    float getMaxSpeed() const override { return mMaxStepSpeed * 60.0f; }
    const Ogre::Quaternion& getOrientation() const override { return mOrientation; }
    const Ogre::Quaternion& getDerivedOrientation() const override { return mOrientation; }
    // The orientation applied to +z; the next call replaces the vector.
    const Ogre::Vector3& getForward() const override;
    Ogre::Vector3 getCameraPosition() const override { return mPosition + mDisplayOffset; }
    Ogre::Vector3 getCameraDirection() const override { return Ogre::Vector3::ZERO; }
    float getCameraRange() const override { return 1.0f; }

    // --- Construction, specification and reset
    // Creates the body, the controller and the collision object.
    void attachToGame(GameServices* game);
    // Builds inputs, tires, body, rates, seats and item container anew.
    void setSpec(VehicleSpec* spec);
    // Mounts the weapon on the next turret; the vehicle owns it from now.
    void addTurret(Weapon* weapon);
    // Repairs and re-initialises; unless silent the definition's create
    // events run.
    void reset(bool silent);
    void resetControls();
    void resetTurretAim(int32_t turret);
    // The built shape around the current position, turned.
    void resetBody(const Ogre::Quaternion& orientation);
    void sendSpawnEvents();
    // Stands the vehicle at the position (raised by the tire radius), still.
    void moveTo(const Ogre::Vector3& position);

    // --- Model
    int32_t getId() const { return mId; }
    // An id outside isSyncId is ignored (the vehicle keeps its number); its
    // counter is kept above the id.
    void setId(int32_t id);
    GameServices* getGame() const { return mGame; }
    VehicleSpec* getSpec() const { return mSpec; }
    int32_t getSpecIndex() const;
    VehicleController* getController() { return &mController; }
    // The body that the world's collision, ray and cover tests see.
    StaticObject* getCollisionObject() const { return mCollisionObject.get(); }
    Verlet::ParticleSystem* getParticleSystem() const { return mParticleSystem.get(); }
    const Ogre::Matrix4& getTransform() const { return mTransform; }
    const Ogre::Matrix4& getInverseTransform() const { return mInverseTransform; }
    const Ogre::Vector3& getForwardAxis() const { return mForwardAxis; }
    const Ogre::Vector3& getRight() const { return mRightAxis; }
    Ogre::Vector3 getUp() const { return mForwardAxis.crossProduct(mRightAxis); }
    // The four corners of the character collision box at local height 0.
    const Ogre::Vector3& getGroundCorner(int32_t corner) const { return mGroundCorners[corner & 3]; }
    // Local boxes.
    const Ogre::AxisAlignedBox& getBoundingBox() const { return mBoundingBox; }
    // Narrower than the body: what soldiers bump into.
    const Ogre::AxisAlignedBox& getCharacterCollisionBox() const { return mCharacterCollisionBox; }
    const Ogre::AxisAlignedBox& getCollisionModelBox() const { return mCollisionModelBox; }
    float getHealth() const { return mHealth; }
    bool isSteerable() const;
    bool isActive() const { return mActive; }
    // Shows or hides the vehicle; an inactive one has empty seats.
    void setActive(bool active);
    bool isBroken() const { return mBroken; }
    // The flag alone, as a stream or a save carries it; damage breaks a
    // vehicle through setHealth.
    void setBroken(bool broken) { mBroken = broken; }
    bool isDynamic() const { return mDynamic; }
    void setDynamic(bool dynamic) { mDynamic = dynamic; }
    bool isLocked() const { return mLocked; }
    void setLocked(bool locked) { mLocked = locked; }
    // An empty vehicle in an inactive world block: it takes no part in
    // collisions and skips most of its step.
    bool isFrozen() const { return mFrozen; }
    float getMass() const { return mMass; }
    void setMass(float mass) { mMass = mass; }
    int32_t getTireCount() const { return int32_t(mTires.size()); }
    const std::vector<VehicleTire>& getTires() const { return mTires; }
    VehicleTire& getTire(int32_t index) { return mTires.at(size_t(index)); }
    const std::vector<VehicleTurret>& getTurrets() const { return mTurrets; }
    const std::vector<TurretControl>& getTurretControls() const { return mTurretControls; }
    // Null for a turret index the vehicle lacks.
    Weapon* getTurretWeapon(int32_t turret) const;
    const std::vector<VehicleSlot>& getSlots() const { return mSlots; }
    Placement* getItemContainerPlacement() const { return mItemContainer.get(); }
    const Ogre::Vector3& getControlInput() const { return mControlInput; }
    float getMaxStepSpeed() const { return mMaxStepSpeed; }
    float getTireRadius() const { return mTireRadius; }
    float getMaxSpinRate() const { return mMaxSpinRate; }
    float getReverseSpinRate() const { return mReverseSpinRate; }
    float getAccelerationRate() const { return mAccelerationRate; }
    float getMaxRotation() const { return mMaxRotation; }
    float getMaxWaterDepth() const { return mMaxWaterDepth; }
    float getMaxHealth() const { return mMaxHealth; }
    void setMaxSpeed(float speed);
    void setMaxReverseSpeed(float speed);
    void setAcceleration(float acceleration);
    void setMaxRotation(float rotation) { mMaxRotation = rotation; }
    // Full health too.
    void setMaxHealth(float health) { mMaxHealth = mHealth = health; }
    void setMaxWaterDepth(float depth) { mMaxWaterDepth = depth; }
    // The owner's faction; 0 without an owner.
    int32_t getOwnerId() const;
    // Takes ownership; the previous owner is deleted.
    void setOwner(Owner* owner);
    Owner* getOwner() const { return mOwner.get(); }
    // The faction whose soldiers hold the vehicle now; with notify a change
    // goes to the metagame.
    int32_t getHolderId() const { return mHolderId; }
    void setHolderId(int32_t id, bool notify);
    // Where the display shows the vehicle against its simulated place.
    const Ogre::Vector3& getDisplayOffset() const { return mDisplayOffset; }
    void setDisplayOffset(const Ogre::Vector3& offset) { mDisplayOffset = offset; }
    const Ogre::Quaternion& getDisplayRotation() const { return mDisplayRotation; }
    void setDisplayRotation(const Ogre::Quaternion& rotation) { mDisplayRotation = rotation; }
    const Ogre::Vector3& getLastImpactPoint() const { return mLastImpactPoint; }
    const Ogre::Vector3& getLastImpactEnd() const { return mLastImpactEnd; }
    // Owned from now.
    void setVisualObject(Visual::Object* object);
    // Owned from now; enabled exactly while the vehicle is active and intact.
    void setAttachedEffect(Visual::Object* effect);
    bool isAuxButtonDown() const { return mAuxButton.isDown(); }
    bool isLimiterButtonDown() const { return mLimiterButton.isDown(); }
    // The aux and limiter buttons, then every turret trigger.
    const std::vector<ButtonState*>& getButtons() const { return mButtons; }
    bool needsProtection() const;
    // The soldier AI's judgement that the gun of seat 0 would find something
    // to shoot at for the person (a fixed weapon and a map gun in an own
    // base always would). Fills the task as the aim-point choice does.
    bool isWorthManning(Person* person, WorldBlock* block, VehicleTask* task);

    // --- Seats
    // Puts the character into the seat (none empties it); a seat the
    // vehicle lacks is a broken invariant of the caller.
    void setSlotCharacter(int32_t seat, Character* character);
    Character* getSlotCharacter(int32_t seat) const;
    int32_t getSeatCount() const { return int32_t(mSlots.size()); }
    // The character in the first driver seat when it has a person.
    Character* getDriver() const;
    // The occupant of the first gunner seat that works the turret, when he
    // has a person; none for a turret the vehicle lacks.
    Character* getGunnerOfTurret(int32_t turret) const;
    // Some gunner seat holds a character with a person.
    bool hasGunner() const;
    bool hasEmptySlot() const;
    bool hasOccupant() const;
    // No seat is empty (also without seats).
    bool isFull() const;
    // The faction of the first seated character that has a person; the
    // default when no seat has one.
    int32_t getOccupantFaction(int32_t defaultFaction) const;
    int32_t getOccupantFaction() const { return getOccupantFaction(getOwnerId()); }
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
    // The engine starting as a driver takes his seat.
    virtual void playIgnitionSound();

    // --- Damage and destruction
    // Below 1 % of the maximum (or negative) the vehicle breaks, once; a
    // negative value on a vehicle whose health is already negative does
    // nothing. The attacker may be none.
    void setHealth(float value, Person* attacker);
    // Ignored by a broken vehicle; a negative amount heals.
    void receiveDamage(float amount, Person* attacker, bool playSound);
    // Breaks the vehicle: statistics, remove timer, destroy events, effects,
    // sound, metagame and journal, mounted weapons out of the world.
    void destroy(Person* attacker);
    // Breaks the vehicle without an attacker.
    void kill();
    // Breaks the vehicle and makes it ready for removal at once.
    void removeNow();
    // A faction spotted the vehicle (the spotter may be none).
    virtual void onSpotted(Character* spotter);
    float getRemoveTimer() const { return mRemoveTimer; }
    // A broken vehicle's remove timer runs down; -1 stands still.
    void updateRemoveTimer(float dt);
    bool isReadyForRemoval() const { return mBroken && mRemoveTimer < 0.0f; }
    // The definition's clean-up events, effects and sound, once, for a
    // broken and active vehicle.
    void runCleanup();
    float getUnsteerableTimeToLive() const { return mUnsteerableTimeToLive; }
    float getTimeToLive() const { return mTimeToLive; }

    // --- Turrets and mounted weapons
    // Turns the turret towards the control's target, within its range.
    void turnTurret(int32_t turret, const TurretControl& control);
    // Puts the mounted weapon at its mount.
    void placeTurretWeapon(int32_t turret, VehicleTurret& state, const TurretSpec& entry);
    // The turret's orientation through the chain of turrets carrying it.
    Ogre::Quaternion getTurretWorldOrientation(int32_t turret) const;
    // A point in the turret's frame, in the world.
    Ogre::Vector3 turretPointToWorld(int32_t turret, const Ogre::Vector3& point) const;
    Ogre::Vector3 getTurretOrigin(int32_t turret) const;
    // The world orientation of the turret's rest direction.
    Ogre::Quaternion getTurretMidOrientation(int32_t turret) const;
    // Whether the turret's range lets its weapon point at the target.
    bool canTurretAimAt(int32_t turret, const Ogre::Vector3& target) const;
    // Throw std::out_of_range for a turret the vehicle lacks.
    const VehicleTurret& getTurret(int32_t turret) const;
    bool hasTurretTurned(int32_t turret) const;
    // False for a turret the vehicle lacks.
    bool isTurretTriggerDown(int32_t turret) const;

    // --- State stream and save element
    virtual void writeState(std::ostream& stream);
    // Both sides derive every count from the definition. With skip the
    // bytes are consumed and nothing changes; a value that cannot be read
    // or is not a finite number changes nothing.
    virtual void readState(std::istream& stream, bool skip);
    // Applies a saved vehicle element's body, flags, timers and health.
    void readSaveElement(const TiXmlElement* element);

    // --- Derived geometry and tire helpers
    // Position, axes, orientation, transforms and ground corners from the
    // body particles.
    void updateTransform();
    // The rolling direction of the tire; the front pair turns with steering.
    Ogre::Vector3 getTireDirection(int32_t tire) const;
    // How fast a tracked vehicle turns, -1..1.
    float getTurnRateFromTires() const;
    void updateVisual(float x);

    // --- Contacts and body state
    // The tires, then the four upper body points.
    int32_t getSupportPointCount() const { return getTireCount() + 4; }
    Ogre::Vector3 getSupportPoint(int32_t index) const;
    Ogre::Vector3 getSupportPointVelocity(int32_t index) const;
    // A blast's push on the body at the support point.
    void pushSupportPoint(int32_t index, const Ogre::Vector3& impulse);
    // A ground contact at the support point; out is the speed into the
    // surface for a tire and the depth for a body point.
    void resolveSupportContact(int32_t index, const Ogre::Vector3& contact, const Ogre::Vector3& normal,
                               uint32_t surface, float& out);
    // Pushes the body at the point; a preserve factor below 0 means 0.8.
    void applyImpact(const Ogre::Vector3& point, const Ogre::Vector3& direction, float strength, float friction,
                     float preserveFactor, bool usePreserveSetting);
    int32_t getWaterState() const { return mWaterState; }
    void setWaterState(int32_t state);
    void updateRestState();
    void updateFrozenState();
    bool isAtRest() const;
    const std::map<int32_t, float>& getTopHitContacts() const { return mTopHitContacts; }

    // --- Step and drive
    void update(float dt);
    void updateWaterState();
    void driveTire(VehicleTire& tire, int32_t index, float dt);
    void accelerateTireForward(VehicleTire& tire, int32_t index, float dt, float throttle, float wheelSpeed);
    void accelerateTireReverse(VehicleTire& tire, float dt, float throttle);
    bool isTireOverLimiter(const VehicleTire& tire, float dt) const;
    // Displaces the two body points added last (the top and the last
    // corner) and wakes the body.
    void pushBody(const Ogre::Vector3& push);
    void findRepairer();
    bool hasRepairer() const { return mRepairerFaction >= 0; }
    int32_t getRepairerFactionId() const { return mRepairerFaction; }

    // --- Tire contact and impacts
    void updateTireOnGround(int32_t index);
    void updateTireInWater(int32_t index);
    void liftTireInWater(int32_t index);
    float getTireGroundSpeed(int32_t index) const;
    float getTireFriction(uint32_t surface) const;
    float getTireDrag(uint32_t surface) const;
    bool isVisible() const;
    void dampTire(VehicleTire& tire, float factor, const Ogre::Vector3& direction);
    void dampTires(float factor, const Ogre::Vector3& direction);
    void bounceTire(int32_t index, const Ogre::Vector3& contact, const Ogre::Vector3& normal, float& out);
    void pushTire(int32_t index, const Ogre::Vector3& impulse);

private:
    void buildInputs();
    void buildTires();
    void buildBody(const Ogre::Vector3& extent, const Ogre::Vector3& offset, const Ogre::Vector3& visualOffset);
    void captureRestShape();
    void addSlot(const VehicleSlot& slot);
    void wakeBody();
    // Moves the particle unless the body sleeps and the move is under the
    // rest threshold in |x| + |z|.
    void moveParticle(Verlet::Particle* particle, const Ogre::Vector3& position);
    void displaceParticle(Verlet::Particle* particle, const Ogre::Vector3& offset);
    bool isDriverSeatEmpty() const;
    void destroyItself();
    // Where the vehicle stands, for its owner's faction.
    ResultContext makeEventContext(Person* person, float scale) const;
    void updateTopHits(float dt);
    // Turns, fires, springs back and places every mounted weapon.
    void updateTurrets(float dt);

    IdCounter* mIds;
    int32_t mId;
    GameServices* mGame = nullptr;
    VehicleSpec* mSpec = nullptr;
    VehicleController mController;
    std::unique_ptr<Verlet::ParticleSystem> mParticleSystem;
    std::unique_ptr<StaticObject> mCollisionObject;
    std::unique_ptr<Visual::Object> mVisualObject;
    std::unique_ptr<Visual::Object> mAttachedEffect;
    std::unique_ptr<Owner> mOwner;
    int32_t mHolderId = 0;
    std::unique_ptr<Placement> mItemContainer;
    std::vector<VehicleTire> mTires;
    std::vector<Ogre::Vector3> mRestShape;
    Ogre::Vector3 mControlInput = Ogre::Vector3::ZERO;
    ButtonState mAuxButton;
    ButtonState mLimiterButton;
    std::vector<ButtonState*> mButtons;
    std::vector<TurretControl> mTurretControls;
    std::vector<VehicleTurret> mTurrets;
    std::vector<VehicleSlot> mSlots;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::Quaternion mOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 mForwardAxis = Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 mRightAxis = Ogre::Vector3::UNIT_X;
    mutable Ogre::Vector3 mForwardScratch = Ogre::Vector3::UNIT_Z;
    Ogre::Matrix4 mTransform = Ogre::Matrix4::IDENTITY;
    Ogre::Matrix4 mInverseTransform = Ogre::Matrix4::IDENTITY;
    Ogre::AxisAlignedBox mBoundingBox = Ogre::AxisAlignedBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    Ogre::AxisAlignedBox mCharacterCollisionBox = Ogre::AxisAlignedBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    Ogre::AxisAlignedBox mCollisionModelBox = Ogre::AxisAlignedBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    Ogre::Vector3 mGroundCorners[4] = {Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO,
                                       Ogre::Vector3::ZERO};
    Ogre::Vector3 mDisplayOffset = Ogre::Vector3::ZERO;
    Ogre::Quaternion mDisplayRotation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 mVisualOffset = Ogre::Vector3::ZERO;
    float mMass = 1.0f;
    Ogre::Vector3 mLastImpactPoint = Ogre::Vector3::ZERO;
    Ogre::Vector3 mLastImpactEnd = Ogre::Vector3::ZERO;
    float mTireRadius = 0.35f;
    float mMaxSpinRate = 0.17f;
    float mReverseSpinRate = -0.02f;
    float mAccelerationRate = 0.039f;
    float mMaxStepSpeed = 0.35f;
    float mMaxRotation = 0.2f * 3.14159265f;
    float mMaxWaterDepth = 1.0f;
    float mMaxHealth = 1.0f;
    float mHealth = 1.0f;
    bool mBroken = false;
    bool mActive = true;
    bool mLocked = false;
    bool mDynamic = false;
    bool mFrozen = false;
    // The index of the block the frozen test last found, and where: a parked
    // vehicle's block is not looked up again, and its flag is read from the
    // grid.
    int32_t mFrozenTestBlockIndex = -1;
    Ogre::Vector3 mFrozenTestPosition = Ogre::Vector3(NAN, NAN, NAN);
    int32_t mWaterState = WATER_DRY;
    float mRemoveTimer = -1.0f;
    float mTimeToLive = -1.0f;
    float mUnsteerableTimeToLive = -1.0f;
    float mAiPickPreventionTimer = -1.0f;
    float mTopHitDestroyTimer = -1.0f;
    std::map<int32_t, float> mTopHitContacts;
    float mImpactSoundTimer = 0.0f;
    float mRepairerSearchTimer = -1.0f;
    int32_t mRepairerFaction = -1;
    // Kept for the repairer search, so that the step does not allocate.
    std::vector<Character*> mNearCharacters;
};
