// Getting into a vehicle seat, riding in it and jumping out.

#include "soldiers/FighterStatesVehicle.h"

#include "config/CharacterSpec.h"
#include "definitions/VehicleSlot.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "progression/Journal.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesMoving.h"
#include "world/ObjectRegistry.h"

namespace FighterStates {

namespace {

const int32_t JUMP_OUT_ANIMATION = 5;
// Below this much animation left the body is pulled into the seat at a
// fixed rate instead of arriving with the animation's end.
const float ENTERING_CATCH_UP_TIME = 0.1f;
// A share of the remaining gap per second: with dt 0.02 one update asks for a tenth of it.
const float ENTERING_CATCH_UP_RATE = 5.0f;
// The vehicle's contact comes back over the end of the jump out.
const float LEAVING_CONTACT_RAMP_TIME = 0.2f;
// Taken as a cosine between unit vectors, this allows up to 120 degrees either side of the default
// direction when there is no seat to give a range.
const float OUTSIDE_VEHICLE_FACING_LIMIT = -0.5f;

// The character's seat; null when he sits in none the vehicle has.
const VehicleSlot* seatOf(const Character& character, Vehicle*& vehicle, int32_t& seat) {
    // Both outputs are written even when the result is null, so a caller can still find a vehicle
    // whose seat index is out of range. LeavingVehicle relies on that.
    seat = -1;
    vehicle = character.getVehicle(&seat);
    // The range check has to come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (!vehicle || seat < 0 || seat >= vehicle->getSeatCount())
        return nullptr;
    return &vehicle->getSlots()[size_t(seat)];
}

// The seat's idle animation, the weapon put away.
void takeSeatedPose(Character& character) {
    // The weapon is hidden even without a valid seat, so the onExit of the states that call this
    // can show it again unconditionally.
    Vehicle* vehicle = nullptr;
    int32_t seat = -1;
    if (const VehicleSlot* slot = seatOf(character, vehicle, seat))
        playAnimation(character, 0, slot->seated.animationId);
    hideWeaponInHand(character, true);
}

}  // namespace

// Entering.

bool EnteringVehicle::hasSeat() const { return vehicle && seatIndex >= 0 && seatIndex < vehicle->getSeatCount(); }

// Claims the seat as soon as he starts climbing in, while the character himself is only attached
// to the vehicle when the animation ends. Between those two points onExit is what gives the claim
// back.
void EnteringVehicle::onEnter() {
    if (!hasSeat())
        return;
    playAnimation(*character, 0, vehicle->getSlots()[size_t(seatIndex)].entering.animationId);
    character->faceDirection((vehicle->getSlotPosition(seatIndex) - character->getPosition()).normalisedCopy());
    vehicle->setSlotCharacter(seatIndex, character);
    // Only the local player's own character makes a journal entry; other soldiers getting in leave
    // it alone.
    if (owner() && owner()->getPlayerCharacter() == character && owner()->getJournal())
        owner()->getJournal()->onInspectVehicle(vehicle);
}

void EnteringVehicle::update(float dt) {
    if (!hasSeat()) {
        end();
        return;
    }
    // Measured afresh each update, so a vehicle that moves while he climbs in is still met.
    const Ogre::Vector3 gap = vehicle->getSlotPosition(seatIndex) - character->getPosition();
    const float timeLeft = character->getAnimationPlayer(0).timeLeft();
    // The share of the gap grows as the animation runs out: with dt 0.1 and 0.5 left it is a
    // fifth, with 0.2 left a half. The cutoff keeps the divisor from reaching zero. His present
    // velocity is taken off in this branch only.
    if (timeLeft > ENTERING_CATCH_UP_TIME)
        character->moveBody(gap * (dt / timeLeft) - character->getVelocity());
    else
        character->moveBody(gap * dt * ENTERING_CATCH_UP_RATE);
    if (isLayerFinished(*character, 0)) {
        // Attach before ending: onExit asks isInVehicle to tell an arrival from a broken-off
        // attempt, and would otherwise free the seat he has just taken.
        character->setVehicle(vehicle, seatIndex);
        if (vehicle->getSlots()[size_t(seatIndex)].type == VehicleSlot::DRIVER)
            vehicle->playIgnitionSound();
        end();
    }
}

// Also covers an entry cut short. If he never got attached, the slot claimed in onEnter is emptied
// so that it does not stay occupied by someone outside.
void EnteringVehicle::onExit() {
    character->releaseJumpButton();
    if (!hasSeat())
        return;
    if (character->isInVehicle())
        character->setSquadDismounted(false);
    else
        vehicle->setSlotCharacter(seatIndex, nullptr);
}

// Seated.

void InVehicle::update(float dt) {
    Vehicle* vehicle = nullptr;
    int32_t seat = -1;
    const VehicleSlot* slot = seatOf(*character, vehicle, seat);
    // Without a valid seat nothing moves him and no child is run this update.
    if (!slot)
        return;
    if (slot->hiding)
        character->hideForSeat();
    // The child is chosen again on every update from the slot, so a change of seat is followed
    // without leaving this state. A slot type not listed runs no child but still carries him
    // along.
    switch (slot->type) {
    case VehicleSlot::DRIVER: changeSubState(drivingInVehicle, dt, false); break;
    case VehicleSlot::PASSENGER:
        changeSubState(slot->hiding ? static_cast<State*>(travellingHiddenInVehicle) : travellingInVehicle, dt,
                       false);
        break;
    case VehicleSlot::GUNNER: changeSubState(gunnerHiddenInVehicle, dt, false); break;
    default: break;
    }
    // Position and tilt are copied from the vehicle each update, after the child has run, so he
    // stays in the seat as it drives and leans.
    character->setPosition(vehicle->getSeatPosition(seat));
    character->setUpDirection(vehicle->getUp());
}

void InVehicle::onExit() {
    // Hiding is done by update only for some seats, so it is undone only when it is in effect.
    if (character->isHiddenInVehicle())
        character->makeVisible();
}

void DrivingInVehicle::onEnter() { takeSeatedPose(*character); }

void DrivingInVehicle::update(float) {
    int32_t seat = -1;
    if (Vehicle* vehicle = character->getVehicle(&seat))
        character->faceDirection(vehicle->getSlotDirection(seat));
}

// Undoes the hiding done by takeSeatedPose on entry.
void DrivingInVehicle::onExit() { hideWeaponInHand(*character, false); }

void GunnerHiddenInVehicle::onEnter() { takeSeatedPose(*character); }

void GunnerHiddenInVehicle::update(float) {
    Vehicle* vehicle = nullptr;
    int32_t seat = -1;
    const VehicleSlot* slot = seatOf(*character, vehicle, seat);
    // Calling front() on an empty list is undefined, so a gunner's slot without turrets leaves his
    // facing as it was.
    if (!slot || slot->turrets.empty())
        return;
    if (const Weapon* gun = vehicle->getTurretWeapon(slot->turrets.front())) {
        Ogre::Vector3 direction = gun->getForward();
        // Drops the gun's elevation: the body turns with the barrel but does not pitch with it.
        direction.y = 0.0f;
        character->faceDirection(direction.normalisedCopy());
    }
}

void GunnerHiddenInVehicle::onExit() {
    hideWeaponInHand(*character, false);
    character->stopAnimation(1);
}

// The passenger runs one of his two children himself, so that the wire form
// names it by a lead byte instead of the active path.
void TravellingInVehicle::onEnter() {
    Vehicle* vehicle = nullptr;
    int32_t seat = -1;
    const VehicleSlot* slot = seatOf(*character, vehicle, seat);
    // One child must be running even without a seat, because update always has one to drive; the
    // one without a weapon is the fallback.
    if (!slot) {
        noActionHiddenWeapon->callEnter();
        return;
    }
    playAnimation(*character, 0, slot->seated.animationId);
    // The choice is made on entry only. update carries on with whichever child is running and does
    // not look at allow_weapon again.
    if (slot->allow_weapon)
        passengerActions->callEnter();
    else
        noActionHiddenWeapon->callEnter();
    character->faceDirection(vehicle->getSlotDirection(seat));
}

void TravellingInVehicle::update(float dt) {
    Vehicle* vehicle = nullptr;
    int32_t seat = -1;
    const VehicleSlot* slot = seatOf(*character, vehicle, seat);
    Ogre::Vector3 seatDirection = Ogre::Vector3::UNIT_Z;
    float facingLimit = OUTSIDE_VEHICLE_FACING_LIMIT;
    if (slot) {
        seatDirection = vehicle->getSlotDirection(seat);
        facingLimit = slot->rotationRange;
    }
    // Firing or aiming comes before a grenade, and a grenade before simply facing along the seat.
    // The range is tested for the first case only: a rotationRange of 0.5 admits directions within
    // 60 degrees of the seat's.
    if (character->isTriggerOrFirePressed() || character->isAimPressed()) {
        // Out of the seat's reach he keeps the facing and aim he had.
        const Ogre::Vector3 wanted = intendedFacingDirection(*character);
        if (wanted.dotProduct(seatDirection) > facingLimit)
            character->setFacing(seatDirection, wanted);
    } else if (character->isGrenadePressed() || character->isThrowingGrenade()) {
        character->setFacing(seatDirection, character->getGrenadeDirectionXZ());
    } else if (vehicle) {
        character->faceDirection(seatDirection);
    }
    // Judged by status, not by the slot, so this agrees with the child that onEnter started.
    State* running = passengerActions->status() == RUNNING ? static_cast<State*>(passengerActions)
                                                             : noActionHiddenWeapon;
    running->callUpdate(dt);
}

// The children are entered by hand, so they must be left by hand too. The status test avoids
// calling exit on one that is not running.
void TravellingInVehicle::onExit() {
    if (passengerActions->status() == RUNNING)
        passengerActions->callExit();
    else if (noActionHiddenWeapon->status() == RUNNING)
        noActionHiddenWeapon->callExit();
}

// Leaving.

void LeavingVehicle::onEnter() {
    // A general jump that stands if he has no valid seat; otherwise the slot's own leaving
    // animation replaces it below.
    playAnimation(*character, 0, JUMP_OUT_ANIMATION);
    character->stopBody(false);
    Vehicle* vehicle = nullptr;
    int32_t seat = -1;
    const VehicleSlot* slot = seatOf(*character, vehicle, seat);
    if (vehicle) {
        // All that is needed from the vehicle is read before setVehicle detaches him. An index of
        // -1 asks for an exit direction without naming a seat.
        character->faceDirection(vehicle->getSlotExitDirection(slot ? seat : -1));
        // He starts the jump with the vehicle's own motion, given after stopBody, which would
        // otherwise come last.
        character->moveBody(vehicle->getVelocity());
        if (slot)
            playAnimation(*character, 0, slot->leaving.animationId);
        // A player's vehicle is not taken by the AI the moment he steps out,
        // unless its driver leads a squad the vehicle serves.
        if (!vehicle->isBroken() && owner() && owner()->getCharacterMachineId(character) && !character->isDead()) {
            // He has not been detached yet, so the driver found here can be the very man who is
            // leaving.
            Character* driver = vehicle->getDriver();
            if (!driver || driver == character || !owner()->getRegistry().hasTeamInfo(driver))
                vehicle->startAiPickPrevention();
        }
    }
    character->setVehicle(nullptr, -1);
    // Starts at zero so that he can come clear of the vehicle; update raises it again near the end
    // of the animation.
    character->setVehicleContactFactor(0.0f);
}

void LeavingVehicle::update(float dt) {
    character->moveBody(character->getForward() * characterSpecOf(*character).LEAVING_VEHICLE_JUMP_STEER_AMOUNT *
                        dt);
    const float timeLeft = character->getAnimationPlayer(0).timeLeft();
    // Rises in a straight line as the animation runs out: with 0.05 left the factor is 1 - 0.05 /
    // 0.2 = 0.75.
    if (timeLeft < LEAVING_CONTACT_RAMP_TIME)
        character->setVehicleContactFactor(1.0f - timeLeft / LEAVING_CONTACT_RAMP_TIME);
    if (isLayerFinished(*character, 0))
        end();
}

void LeavingVehicle::onExit() {
    character->releaseJumpButton();
    character->refreshShownState();
    // Set outright, since a jump broken off early may never have reached the ramp in update.
    character->setVehicleContactFactor(1.0f);
    character->fire(false, Ogre::Vector3::ZERO);
}

}  // namespace FighterStates
