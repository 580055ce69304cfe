#pragma once

#include "ai/SteerStatus.h"
#include "ai/VehicleTask.h"
#include "app/headless/CameraController.h"
#include "core/Handle.h"
#include "core/physics/AnimationPlayer.h"
#include "core/physics/ParticleSystem.h"
#include "items/PickupId.h"
#include "soldiers/ButtonState.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Person.h"

#include <OgreAxisAlignedBox.h>
#include <OgreQuaternion.h>
#include <OgreRay.h>
#include <OgreVector.h>

#include <bitset>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Animation;
class AnimationControlHandler;
struct AnimationControl;
class BlockGrid;
class CharacterController;
class CharacterSpec;
class Faction;
class FreeItem;
class GameServices;
class Grenade;
class GroundObject;
class Person;
class PresentationFacet;
class Skeleton;
class State;
class StaticObject;
class TaxiRequest;
class Vehicle;
class Weapon;
class WorldBlock;

namespace Verlet {
class Particle;
}
namespace Visual {
class Object;
}

// A soldier's body in the battle: the body particle, the skeleton, the
// animation layers, the controls every input source writes, the weapons in
// hand and the posture and wound flags. The person behind it is its Person.
class Character : public CameraController::Target, public CharacterControl, public SteerStatus {
public:
    static const int32_t BUTTON_COUNT = 13;
    static const int32_t SQUAD_CHANNEL_COUNT = 2;
    static const int32_t STATE_FLAG_COUNT = 21;
    // Set while the soldier climbs into a vehicle.
    static const int32_t ENTERING_VEHICLE_FLAG = 13;
    // The animation id of the base (standing) pose.
    static const int32_t BASE_POSE_ANIMATION = 1;

    Character();
    virtual ~Character();
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    // Takes the built-in specification, makes the skeleton and the
    // controller that forwards to this character.
    virtual void init(const std::string& name, GameServices* game, int32_t modelIndex, int32_t soldierGroupId);
    // One step of the soldier's own simulation.
    virtual void update(float dt);

    // Control operations.
    void setJump(bool down) override { jumpButton.set(down); }
    void setRun(bool down) override { runButton.set(down); }
    void setCrouch(bool down) override { crouchButton.set(down); }
    void setProne(bool down) override { proneButton.set(down); }
    void setMoveDirection(const Ogre::Vector3& direction) override { moveDirection = direction; }
    void aim(bool down, const Ogre::Vector3& target) override;
    void fire(bool down, const Ogre::Vector3& target) override;
    void throwGrenade(bool down, const Ogre::Vector3& target) override;
    void setReload(bool down) override { reloadButton.set(down); }
    void setStab(bool down) override { stabButton.set(down); }
    void changeSquadSize(int32_t delta) override;
    void setSquadSize(int32_t size) override;
    void requestCall(bool down, int32_t callIndex, const Ogre::Vector3& target) override;
    void squadCommand(bool down, const Ogre::Vector3& target, int32_t channel) override;
    void selectPrimaryWeapon(bool primary) override { primarySelected = primary; }
    void setSquadDismounted(bool dismounted) override { squadDismounted = dismounted; }
    void cycleSquadConfig(int32_t delta) override;
    void spotVehicle(bool spotted, Vehicle* vehicle) override;
    void requestFollow(Character* other) override;
    void detonate(Grenade* grenade) override;
    void requestEquip(const PickupId& id, int32_t intoSlot, int32_t target) override;
    void requestTransfer(const PickupId& id, int32_t container) override;
    void sayText(const std::string& text, bool alert) override;
    void sayPhrase(const std::string& key, bool alert, int32_t variant) override;
    void cancelMoveOrder() override;

    // Buttons as the states read them.
    bool isJumpPressed() const { return jumpButton.isDown(); }
    bool isRunPressed() const { return runButton.isDown(); }
    bool isCrouchPressed() const { return crouchButton.isDown(); }
    bool isPronePressed() const { return proneButton.isDown(); }
    bool isFirePressed() const { return fireButton.isDown(); }
    bool isAimPressed() const { return aimButton.isDown(); }
    bool isGrenadePressed() const { return grenadeButton.isDown(); }
    bool isReloadPressed() const { return reloadButton.isDown(); }
    bool isStabPressed() const { return stabButton.isDown(); }
    bool isCallPressed() const { return callButton.isDown(); }
    bool isSpareButtonPressed() const { return spareButton.isDown(); }
    // A channel outside 0..1 throws std::out_of_range.
    bool isSquadCommandPressed(int32_t channel) const;
    const Ogre::Vector3& getSquadCommandTarget(int32_t channel) const;
    bool isSquadCommandFresh(int32_t channel) const;
    void markSquadCommandFresh(int32_t channel);
    bool isTriggerOrFirePressed() const { return triggerHeld || fireButton.isDown(); }
    const Ogre::Vector3& getMoveDirection() const { return moveDirection; }
    const Ogre::Vector3& getAppliedMoveDirection() const { return appliedMoveDirection; }
    const Ogre::Vector3& getFireTarget() const { return fireTarget; }
    const Ogre::Vector3& getAimTarget() const { return aimTarget; }
    const Ogre::Vector3& getGrenadeTarget() const { return grenadeTarget; }
    const Ogre::Vector3& getCallTarget() const { return callTarget; }
    int32_t getCallIndex() const { return callIndex; }
    const PickupId& getEquipRequest() const { return equipRequest; }
    int32_t getEquipRequestFlag() const { return equipIntoSlot; }
    const PickupId& getTransferRequest() const { return transferRequest; }
    int32_t getTransferContainer() const { return requestTarget; }
    void clearEquipRequest();
    void clearTransferRequest();
    bool isPrimarySelected() const { return primarySelected; }
    bool isSquadDismounted() const { return squadDismounted; }
    bool isSquadOrderCoolingDown() const { return squadOrderCooldown > 0.0f; }
    void releaseJumpButton() { jumpButton.reset(false); }
    void releaseGrenadeButton() { grenadeButton.reset(false); }
    void releaseStabButton() { stabButton.reset(false); }
    void releaseReloadButton() { reloadButton.reset(false); }
    void releaseFireButton() { fireButton.reset(false); }
    void releaseCallButton() { callButton.reset(false); }
    void releaseProneButton() { proneButton.reset(false); }
    void releaseSquadCommandButton(int32_t channel);
    // The 1/30 s fall-back to the previous state and the 1/60 s step.
    void restoreButtons();
    void stepButtons();
    // Every button up but run (a fresh soldier runs), targets and requests
    // cleared.
    void clearControls();
    // In step and stream order; an index outside throws std::out_of_range.
    const ButtonState& getButton(int32_t index) const;

    // Lifecycle.
    // Binding a person while another is bound is a broken invariant. None
    // empties every holder's handle.
    void setPerson(Person* newPerson);
    // Back to the fresh state, for construction and reuse from the pool.
    void reset();
    // A death with the flag set: weapons and items are gone (wounded: they
    // are dropped).
    void applyDeathItemLoss();
    // Marks the person dead once and lets the body fall.
    void die(bool flag);

    // Body and physics.
    void createBody();
    Verlet::Particle* getBody() const { return body; }
    void switchToSkeleton();
    void setWaterState(int32_t state);
    int32_t getWaterState() const { return waterState; }
    bool isSwimming() const { return waterState == 1; }
    bool isAnimated() const { return animated; }
    // The body particle while animated, the skeleton's middle once it is a
    // ragdoll.
    void moveBody(const Ogre::Vector3& offset);
    // A contact from the collision pass: run over, or taken as cover.
    void onVehicleContact(Vehicle* contact, const Ogre::Vector3& normal, float depth);
    // The soldier remembers the object; a supply crate refills him.
    void touchStaticObject(StaticObject* object);
    // Places the body without velocity.
    void setPosition(const Ogre::Vector3& position);
    // Final, and with its kin below defined here: the step reads them for
    // every soldier many times over.
    Ogre::Vector3 getPosition() const final { return body ? body->position() : placeWithoutBody; }
    Ogre::Vector3 getPreviousPosition() const;
    Ogre::Vector3 getVelocity() const override;
    const Ogre::Quaternion& getOrientation() const override { return orientation; }
    const Ogre::Quaternion& getDerivedOrientation() const override { return bodyOrientation; }
    float getRadius() const override { return 0.3f; }
    float getHeight() const { return 1.9f; }
    float getMaxSpeed() const override { return 3.0f; }
    const Ogre::Vector3& getForward() const override { return forward; }
    const Ogre::Vector3& getAimDirection() const { return aimDirection; }
    const Ogre::Vector3& getTargetAimDirection() const { return targetAimDirection; }
    const Ogre::Vector3& getUpDirection() const { return upDirection; }

    // Identity, links and specification.
    GameServices* getGame() const { return game; }
    // The game's grid and presentation; none outside a game.
    BlockGrid* getBlockGrid() const { return blockGrid; }
    PresentationFacet* getPresentation() const { return presentation; }
    const std::string& getName() const { return name; }
    int32_t getModelIndex() const { return modelIndex; }
    void setModelIndex(int32_t index) { modelIndex = index; }
    int32_t getSoldierGroupId() const { return soldierGroupId; }
    CharacterSpec* getCharacterSpec() const { return characterSpec; }
    Person* getPerson() const { return person; }
    // -1 without a person.
    int32_t getPersonId() const;
    // Counts up with every soldier made in the process; never reused.
    uint64_t getCreationNumber() const { return creationNumber; }
    Faction* getFaction() const;
    // Faction, authority, death and block are the person's.
    int32_t getFactionId() const { return person ? person->getFactionId() : -1; }
    float getAuthority() const;
    bool isDead() const { return person && person->isDead(); }
    WorldBlock* getWorldBlock() const { return person ? person->getWorldBlock() : nullptr; }
    void setWorldBlock(WorldBlock* block);
    // The machine id of the user who controls the character; -1 for AI.
    int32_t getPlayerId() const { return playerId; }
    void setPlayerId(int32_t id) { playerId = id; }
    CharacterController* getController() const { return controller.get(); }
    State* getStateTree() const { return stateTree.get(); }

protected:
    // The character owns its tree.
    void setStateTree(State* tree);

public:
    // A new holder's count on the character's own handle; empty without a
    // person.
    ZKT::Handle<Character> acquireHandle() const { return handle; }
    ZKT::Handle<Character>& getMedicHandle() { return medicHandle; }
    Skeleton* getSkeleton() const { return skeleton.get(); }
    void setVisual(Visual::Object* object);
    Visual::Object* getVisual() const { return visual.get(); }
    void setAnimationTable(const std::map<int32_t, Animation>* table) { animationTable = table; }
    // Layer 0 or 1; another layer throws std::out_of_range.
    AnimationPlayer& getAnimationPlayer(int32_t layer);
    void stopAnimation(int32_t layer) { getAnimationPlayer(layer).stop(); }
    const Animation* findAnimation(int32_t id) const;
    // None when the layer plays nothing; an id the table lacks is a broken
    // invariant of the model.
    const Animation* getLayerAnimation(int32_t layer);

    // Squad and vehicle.
    int32_t getSquadMemberCount() const { return squadMemberCount; }
    void setSquadMemberCount(int32_t count) { squadMemberCount = count; }
    Vehicle* getVehicle(int32_t* seat = nullptr) const;
    // Whether the character sits in a gunner's seat; the weapon, when asked
    // for, is the turret weapon of the seat's first turret (none without).
    bool getGunnerWeapon(Weapon** weapon = nullptr) const;
    bool isInVehicle() const { return vehicle != nullptr; }
    // The seat exists and hides its occupant.
    bool isHiddenInVehicle() const;
    // Takes the seat (the vehicle learns of it); none leaves the seat held.
    void setVehicle(Vehicle* newVehicle, int32_t seat);
    void setVehicleContactFactor(float factor) { vehicleContactFactor = factor; }
    float getVehicleContactFactor() const { return vehicleContactFactor; }
    // The AI's record of its last vehicle judgement.
    VehicleTask& getVehicleTask() { return vehicleTask; }
    // Squad members ordered to man a vehicle's guns, by vehicle.
    std::map<Vehicle*, ZKT::Handle<Character>>& getVehicleRequests() { return vehicleRequests; }
    bool hasTaxiRequests() const { return !taxiRequests.empty(); }
    // Asks this character to wait for the other one; asking again renews
    // the request.
    void addTaxiRequest(Character* other);
    // The leader's orders to man or leave a gun emplacement.
    void orderOccupyVehicle(Vehicle* emplacement);
    void orderLeaveVehicle(Vehicle* emplacement);
    // Drops the emplacement orders that no longer hold.
    void pruneVehicleRequests();
    // The nearest free seat in reach; without one, may ask an occupant in
    // reach to make room.
    bool findVehicleSeat(Vehicle*& seatVehicle, int32_t& seat, bool allowTakeOver);
    // Server side: the body position a client reported for its soldier.
    void applyClientPosition(const Ogre::Vector3& position, const Ogre::Vector3& previousPosition);

    // Posture, status and combat.
    bool isCrouching() const { return crouching; }
    void setCrouching(bool value) { crouching = value; }
    bool isProne() const { return proneFlag; }
    void setProneFlag(bool value) { proneFlag = value; }
    // A bit outside the flags throws std::out_of_range.
    void setStateFlag(int32_t bit, bool value) { stateFlags.set(size_t(bit), value); }
    bool isStateFlagSet(int32_t bit) const { return stateFlags.test(size_t(bit)); }
    bool isProneMoving() const { return stateFlags.test(1); }
    bool isStill() const { return stateFlags.test(3); }
    bool isWalking() const { return stateFlags.test(4); }
    bool isCrouchMoving() const { return stateFlags.test(5); }
    bool isRunning() const { return stateFlags.test(6); }
    bool isThrowingGrenade() const { return stateFlags.test(7); }
    bool isReloading() const { return stateFlags.test(8); }
    bool isChangingWeapon() const { return stateFlags.test(9); }
    bool isStabbing() const { return stateFlags.test(10); }
    bool isShootingOverWall() const { return stateFlags.test(19); }
    void setStunned(bool flag, const Ogre::Vector3& direction);
    bool isStunned() const { return stunned; }
    void setWounded(bool flag, const Ogre::Vector3& direction);
    bool isWounded() const { return wounded; }
    const Ogre::Vector3& getHitDirection() const { return hitDirection; }
    bool getDieFlag() const { return dieFlag; }
    // The dead body keeps what it carries.
    bool getKeepsItemsOnDeath() const { return keepsItemsOnDeath; }
    void setKeepsItemsOnDeath(bool keeps) { keepsItemsOnDeath = keeps; }
    // A player's placeholder soldier, killed while his side had no spawn
    // point: his next respawn keeps the items.
    bool hasRespawnWithItemsMark() const { return respawnWithItemsMark != 0; }
    void setRespawnWithItemsMark(bool on) { respawnWithItemsMark = on ? 1 : 0; }
    void noteFired(const Ogre::Vector3& target);
    bool hasFiredRecently() const { return fireIndicatorTimer > 0.0f; }
    const Ogre::Vector3& getLastFireTarget() const { return lastFireTarget; }
    // Seconds since the fire indicator last started.
    float getFiringTime() const { return firingDuration; }
    void setTriggerHeld(bool held) { triggerHeld = held; }
    float getAccuracy() const { return accuracy; }
    // Indexes the stance accuracy table of weapon definitions.
    int32_t getStance() const;
    // 1 without a weapon in hand.
    float getStanceAccuracy() const;
    // In [0, 1], after the item (and at night the night) modifiers.
    float getDetectability() const;

    // Sight values of the AI.
    // World height of the eyes: at the seat weapon for a hidden gunner, 1.7
    // above the feet without a weapon, with one 1.6 (or 0.3 when it cannot
    // fire standing) plus its sight height offset.
    float getEyeHeight() const;
    // Only for a gunner seated inside his vehicle: his seat weapon's height.
    bool getHiddenGunnerSightHeight(float& height) const;
    // The sight range factor of the seat, else of the weapon in hand (which
    // replaces the incoming factor); the turret cosine is -1 but in a turret.
    void getSightFactor(float& factor, bool& fightVehiclesOnly, float& turretCosine) const;
    // Within the notice distance, in a vehicle, or betrayed by unsuppressed
    // fire.
    bool isNoticeableAt(float distance, float noticeDistance) const;
    // None on foot.
    StaticObject* getVehicleCollisionObject() const;
    bool mayAct() const { return !actionsBlocked; }
    bool canUseVehicles() const;
    void setActionsBlocked(bool blocked) { actionsBlocked = blocked; }
    Weapon* getCurrentWeapon() const { return currentWeapon; }
    // Takes the weapon into the empty hand; none empties it.
    void setCurrentWeapon(Weapon* weapon);
    Weapon* getPrimaryWeapon() const { return primaryWeapon; }
    Weapon* getSecondaryWeapon() const { return secondaryWeapon; }
    // The character owns what it is given here; the person's slot follows
    // when asked.
    void setPrimaryWeapon(Weapon* weapon, bool updatePerson = false);
    void setSecondaryWeapon(Weapon* weapon, bool updatePerson = false);
    FreeItem* getKnife() const { return knife.get(); }
    void setKnife(FreeItem* item);
    bool needsWeaponChange() const;
    // The weapon in hand stabs and shoots nothing (no bullet, no grenade).
    bool hasMeleeWeaponInHand() const;
    bool hasEmptyHands() const { return currentWeapon == nullptr; }
    // The secondary weapon has shields and is in hand or being taken there.
    bool isUsingShield() const;
    // Drops what the soldier carries into the world.
    void dropItems();

    // Ground, cover and world contact.
    // How far above the ground a falling soldier already counts as landed.
    static float proneHeightFactor() { return 0.3f; }
    static float crouchHeightFactor() { return 0.5f; }
    void setGroundContact(bool onGround, const Ogre::Vector3& point, const Ogre::Vector3& normal,
                          GroundObject* object);
    bool isOnGround() const { return onGround; }
    const Ogre::Vector3& getGroundContactPoint() const { return groundContactPoint; }
    const Ogre::Vector3& getGroundNormal() const { return groundNormal; }
    GroundObject* getGroundObject() const { return groundObject; }
    StaticObject* getCoverObject() const { return coverObject; }
    bool hasCoverObject() const { return coverObject != nullptr; }
    // The local player's soldier meeting a new stabbable object tells the
    // journal.
    void setCoverObject(StaticObject* object);
    void setStaticObjectCollision(bool on) { staticObjectCollision = on; }
    bool collidesWithStaticObjects() const { return staticObjectCollision; }
    // A large offset is a jump, not a correction: it is dropped.
    void setSmoothingOffset(const Ogre::Vector3& offset);
    const Ogre::Vector3& getSmoothingOffset() const { return smoothingOffset; }
    // A user character's recent positions, newest first, and the positions
    // received from the server.
    std::vector<Ogre::Vector3>& getPositionHistory() { return positionHistory; }
    std::vector<Ogre::Vector3>& getReceivedPositions() { return receivedPositions; }
    void onBlockScan() {}

    // Body removal of the dead: a 2 s countdown, then ready to be removed.
    void startBodyRemoval();
    bool isBodyRemovalCounting() const { return bodyRemovalState == 1; }
    bool isReadyForRemoval() const { return bodyRemovalState == 2; }
    // A dead AI soldier's body that lies still and is not yet counting.
    bool isDeadBodyAtRest() const;
    // A player's soldier that he left dead (he respawned or left): until it
    // is removed it takes room of the players' next soldiers.
    bool isLeftByPlayer() const { return leftByPlayer; }
    void setLeftByPlayer(bool left) { leftByPlayer = left; }

    // Visibility and speech (the visual object does nothing on the server).
    bool isVisible() const { return visible; }
    void makeVisible();
    // Out of sight in a hiding seat, and dry.
    void hideForSeat();
    void setShown(bool flag);
    // Only while shown: the visual and the weapons take the visibility.
    void refreshShownState();
    bool isShownAndVisible() const { return shown && visible; }
    bool isVisibilityPending() const { return visibilityPending; }
    bool isPoseChanged() const { return poseChanged; }
    void updateVisual(float dt);
    // Only a visible soldier speaks.
    void say(const std::string& text);
    void showChatBubble(const std::string& text, float value);

    // State synchronisation.
    // The whole dynamic state, the action tree first.
    virtual void writeState(std::ostream& stream);
    // With skip set the same bytes are consumed and nothing changes. A record
    // that cannot be applied (a bad tree path, a layer animation the model
    // lacks) fails the stream; nothing after the fault is stored.
    virtual void readState(std::istream& stream, bool skip);
    // Client side: the server's answer for the local player's soldier.
    void reconcileWithServer(const Ogre::Vector3& serverPosition, int32_t sequence);
    // True keeps the local prediction (the record is then read with skip).
    bool reconcileWithSnapshot(const Ogre::Vector3& receivedPosition, int32_t sequence);
    // The own predicted position the server had seen at that sequence; count
    // is its index, -1 for the body position of an empty history.
    bool findHistoryPosition(int32_t sequence, Ogre::Vector3& position, int32_t& count) const;
    // Moves the body half way to the server's position when the two are
    // close; shifts the first count + 1 history entries either way.
    bool correctPredictedPosition(const Ogre::Vector3& serverPosition, const Ogre::Vector3& predicted,
                                  int32_t count);

    // Movement and facing: the states move and turn the soldier only
    // through these.
    // The carried item's and the weapon's modifiers and the person's load;
    // never negative.
    float getSpeedFactor() const;
    // Moves by the offset slowed by the speed factor and counts the distance
    // for the player's statistics.
    void walk(const Ogre::Vector3& offset, float* distance = nullptr);
    // Facing and aim along the direction on the ground plane; a direction
    // nearly straight up or down changes nothing.
    void faceDirection(const Ogre::Vector3& direction);
    void setFacing(const Ogre::Vector3& facing, const Ogre::Vector3& aim);
    void setUpDirection(const Ogre::Vector3& direction);
    void stopBody(bool verticalOnly);
    Ogre::Vector3 getFireDirectionXZ() const;
    Ogre::Vector3 getGrenadeDirectionXZ() const;
    Ogre::Vector3 getAimTargetDirectionXZ() const;
    // Crouching before prone, wounded, stunned or dead.
    float getCurrentHeight() const;
    float getHeightAboveGround() const;
    bool isStandingStill() const;
    static float getAirDamping() { return 0.99f; }
    float getGravity() const;
    void setWallDirection(const Ogre::Vector3& direction) { wallDirection = direction; }
    const Ogre::Vector3& getWallDirection() const { return wallDirection; }
    void setAppliedMoveDirection(const Ogre::Vector3& direction) { appliedMoveDirection = direction; }
    // What the camera following the soldier sees.
    Ogre::Vector3 getCameraPosition() const override;
    Ogre::Vector3 getCameraDirection() const override;
    // A sight range factor.
    float getCameraRange() const override;

    // Weapons and items in hand.
    // The default hold of the weapon in hand; a change starts from straight
    // ahead.
    void updateWeaponHoldMode();
    void setHoldMode(int32_t mode, const Ogre::Vector3& direction);
    int32_t getHoldMode() const { return holdMode; }
    const Ogre::Vector3& getHoldDirection() const { return holdDirection; }
    void placeWeaponInHand();
    void placeVisualsAtBody();
    // The grenade being thrown; the character holds one count on it.
    void setGrenadeInHand(Grenade* grenade);
    Grenade* getGrenadeInHand() const;
    void placeGrenadeInHand();
    bool hasUsableSecondary() const;
    bool isHoldingUsableSecondary() const;
    bool hasSlotWeapon() const;
    void forwardWeaponEvent(int32_t value);
    // Between the secondary and the primary weapon; a used-up secondary is
    // thrown away.
    void swapWeapons();
    void refillGrenades();
    void playPickupSound();
    bool collectPickup(const PickupId& id);
    // The secondary slot has room for one more of its kind.
    bool canTakeAnotherSecondary() const;

    // Body physics.
    // Bullets and blasts push the ragdoll.
    void pushBodyPart(Verlet::Particle* particle, const Ogre::Vector3& impulse);
    void pushStick(int32_t stickIndex, const Ogre::Vector3& impulse);
    // Where a bone's particle is now; none when the model lacks the bone.
    Verlet::Particle* findBoneParticle(const char* boneName) const;
    // A random lying pose on the ground or in the water.
    void layDeadBody();
    void computeWaterState();
    void playFootstep();

    // Animation layers, poses and hit tests.
    void createSkeleton();
    void setAnimation(int32_t layer, int32_t animationId);
    void applyPose(const std::vector<Ogre::Vector3>& pose);
    void poseFromAnimations();
    // Brings the pose, the hands and the weapon up to date at most once per
    // update.
    bool refreshPose(bool force);
    void raycastSkeleton(const Ogre::Ray& ray, int32_t& bone, float& distance);
    void raycastWeaponShields(const Ogre::Ray& ray, int32_t& shield, float& distance);
    // From the right hand to the left hand in the keyframe stored at the time.
    Ogre::Vector3 handAxisFromAnimation(const Animation& animation, float timeKey) const;
    // Hands the handler every event time the layer's player crossed in its
    // last advance.
    void dispatchAnimationEvents(int32_t layer, AnimationControlHandler* handler, float dt);
    bool handleEffectEvent(const AnimationControl& event);
    // The effect sound and the hand holds, which mean the same in every
    // state; false for what the state must handle itself.
    bool handleAnimationEvent(const AnimationControl& event, const Animation& animation, float time, float dt);

    // What lies ahead of the soldier.
    // A low obstacle towards the fire target to shoot over.
    bool findClimbableObstacle(float& height, Ogre::Vector3& normal, bool& hit, StaticObject** object);
    // A climbable trench wall in the moving direction, or a ladder on a high
    // one.
    bool findWallToClimb(float& height, Ogre::Vector3& normal, StaticObject** object, int32_t& ladderIndex,
                         bool& onLadder, float& hitDistance);
    // Nothing high stands on the straight way to the position.
    bool hasClearLineTo(const Ogre::Vector3& position);

private:
    void forEachButton(void (ButtonState::*operation)());
    WorldBlock* requireClimbingBlock() const;
    // The ray from just behind the soldier along the ground-plane direction.
    Ogre::Ray probeRay(const Ogre::Vector3& direction) const;
    // The vehicles within three block widths of the block.
    const std::vector<Vehicle*>& gatherNearVehicles(WorldBlock* block);
    // Position and previous position, without a body the place alone.
    void placeBody(const Ogre::Vector3& position, const Ogre::Vector3& previousPosition);
    // The visual object and both weapon items take the flag.
    void passVisibility(bool flag);
    // Steps 6 to 8 of the update: accuracy, the aim turn and the
    // orientations.
    void updateAccuracy(float dt);
    void turnAim();
    // The dialogue line of the key, through the character's own display.
    void sayLine(const std::string& key);
    // The gun emplacement nearest to the target, horizontally.
    Vehicle* findEmplacementNear(const Ogre::Vector3& target);

    bool keepsItemsOnDeath = false;
    uint8_t respawnWithItemsMark = 0;
    VehicleTask vehicleTask;
    std::unique_ptr<State> stateTree;
    GameServices* game = nullptr;
    // Held apart from the game for the components that use nothing else.
    BlockGrid* blockGrid = nullptr;
    PresentationFacet* presentation = nullptr;
    std::string name = "unnamed";
    int32_t modelIndex = -1;
    int32_t soldierGroupId = 0;
    CharacterSpec* characterSpec = nullptr;
    std::unique_ptr<Visual::Object> visual;
    std::unique_ptr<Skeleton> skeleton;
    Verlet::Particle* body = nullptr;
    // Where a character keeps its place until the game gives it its body.
    Ogre::Vector3 placeWithoutBody = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    Ogre::Quaternion bodyOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 aimDirection = Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 targetAimDirection = Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 forward = Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 upDirection = Ogre::Vector3::UNIT_Y;
    // The aim, forward and up directions the two orientations were last made
    // from, while no one else has set them: most soldiers hold all three for
    // many steps, and the same directions give the same orientations.
    Ogre::Vector3 orientedDirections[3];
    bool orientationsMade = false;
    const std::map<int32_t, Animation>* animationTable = nullptr;
    AnimationPlayer animationPlayers[2];
    bool animated = true;
    Ogre::Vector3 moveDirection = Ogre::Vector3::ZERO;
    ButtonState jumpButton;
    ButtonState runButton;
    ButtonState crouchButton;
    ButtonState proneButton;
    Ogre::Vector3 fireTarget = Ogre::Vector3::ZERO;
    ButtonState fireButton;
    Ogre::Vector3 aimTarget = Ogre::Vector3::ZERO;
    ButtonState aimButton;
    ButtonState grenadeButton;
    Ogre::Vector3 grenadeTarget = Ogre::Vector3::ZERO;
    ButtonState reloadButton;
    ButtonState stabButton;
    PickupId equipRequest;
    int32_t equipIntoSlot = 0;
    PickupId transferRequest;
    int32_t requestTarget = 0;
    ButtonState callButton;
    Ogre::Vector3 callTarget = Ogre::Vector3::ZERO;
    int32_t callIndex = -1;
    bool primarySelected = true;
    ButtonState squadCommandButtons[SQUAD_CHANNEL_COUNT];
    Ogre::Vector3 squadCommandTargets[SQUAD_CHANNEL_COUNT] = {Ogre::Vector3::ZERO, Ogre::Vector3::ZERO};
    ButtonState spareButton;
    ButtonState* buttons[BUTTON_COUNT];
    Ogre::Vector3 appliedMoveDirection = Ogre::Vector3::ZERO;
    bool squadDismounted = false;
    bool squadCommandFresh[SQUAD_CHANNEL_COUNT] = {true, true};
    std::unique_ptr<CharacterController> controller;
    Weapon* currentWeapon = nullptr;
    int32_t holdMode = 0;
    Ogre::Vector3 holdDirection = Ogre::Vector3::UNIT_Z;
    Weapon* primaryWeapon = nullptr;
    Weapon* secondaryWeapon = nullptr;
    std::unique_ptr<FreeItem> knife;
    Person* person = nullptr;
    bool crouching = false;
    bool proneFlag = false;
    Ogre::Vector3 lastFireTarget = Ogre::Vector3::ZERO;
    float fireIndicatorTimer = 0.0f;
    float firingDuration = 0.0f;
    float squadOrderCooldown = 0.0f;
    StaticObject* coverObject = nullptr;
    Ogre::Vector3 wallDirection = Ogre::Vector3::UNIT_X;
    bool staticObjectCollision = true;
    ZKT::Handle<Character> handle;
    ZKT::Handle<Grenade> grenadeInHand;
    bool visible = false;
    bool poseFresh = false;
    bool poseChanged = false;
    bool shown = true;
    int32_t bodyRemovalState = 0;
    float bodyRemovalTimer = 0.0f;
    bool leftByPlayer = false;
    Ogre::Vector3 smoothingOffset = Ogre::Vector3::ZERO;
    std::vector<Ogre::Vector3> positionHistory;
    std::vector<Ogre::Vector3> receivedPositions;
    bool onGround = false;
    Ogre::Vector3 groundContactPoint = Ogre::Vector3::ZERO;
    Ogre::Vector3 groundNormal = Ogre::Vector3::UNIT_Y;
    GroundObject* groundObject = nullptr;
    int32_t waterState = 0;
    Vehicle* vehicle = nullptr;
    int32_t seatIndex = -1;
    bool stunned = false;
    bool wounded = false;
    int32_t squadMemberCount = 0;
    bool triggerHeld = false;
    Ogre::Vector3 hitDirection = Ogre::Vector3::ZERO;
    std::bitset<STATE_FLAG_COUNT> stateFlags;
    ZKT::Handle<Character> medicHandle;
    float accuracy = 1.0f;
    std::vector<std::unique_ptr<TaxiRequest>> taxiRequests;
    float vehicleContactFactor = 1.0f;
    bool dieFlag = false;
    bool actionsBlocked = false;
    int32_t playerId = -1;
    bool visibilityPending = true;
    // Reused by every pose so that posing allocates nothing.
    std::vector<Ogre::Vector3> pose;
    std::vector<Ogre::Vector3> upperBodyPose;
    std::vector<Vehicle*> nearVehicles;
    std::map<Vehicle*, ZKT::Handle<Character>> vehicleRequests;
    uint64_t creationNumber = 0;
};
