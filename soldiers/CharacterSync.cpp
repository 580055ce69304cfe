// The character's replicated state record and the reconciliation of a
// player's own soldier between client and server.

#include "soldiers/Character.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/State.h"
#include "core/physics/ParticleSystem.h"
#include "game/facets/GameServices.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "soldiers/CharacterController.h"
#include "world/DisplayOffset.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace {

// The weapon in hand travels as one of these numbers, and readState maps it to the receiving
// soldier's own primary or secondary weapon.
const int32_t WEAPON_PRIMARY = 0;
const int32_t WEAPON_SECONDARY = 1;
const int32_t WEAPON_NONE = -1;

// What a server's correction may move a predicted body by; farther is a
// jump that the prediction keeps.
const float CORRECTION_LIMIT = 2.5f;

// Inside the box of a world block: on the map and within the world's height
// range. NaN is refused as well.
bool isInsideWorld(const BlockGrid& grid, const Ogre::Vector3& position) {
    // The block is looked up first, and a position without one is refused before its box is asked.
    const WorldBlock* block = grid.getBlockAt(position);
    return block && block->getBox().contains(position);
}

// Everything after the tree, read whole before any of it is stored.
struct StateRecord {
    Ogre::Vector3 position;
    Ogre::Vector3 previousPosition;
    Ogre::Quaternion orientation;
    Ogre::Quaternion bodyOrientation;
    Ogre::Vector3 targetAimDirection;
    Ogre::Vector3 aimDirection;
    Ogre::Vector3 forward;
    Ogre::Vector3 upDirection;
    AnimationPlayer players[2];
    bool buttonsDown[Character::BUTTON_COUNT] = {};
    bool primarySelected = false;
    Ogre::Vector3 moveDirection;
    Ogre::Vector3 fireTarget;
    Ogre::Vector3 aimTarget;
    Ogre::Vector3 grenadeTarget;
    PickupId equipRequest;
    int32_t equipIntoSlot = 0;
    PickupId transferRequest;
    int32_t requestTarget = 0;
    Ogre::Vector3 callTarget;
    int32_t callIndex = -1;
    Ogre::Vector3 squadCommandTargets[Character::SQUAD_CHANNEL_COUNT];
    bool animated = false;
    int32_t weaponInHand = WEAPON_NONE;
    int32_t holdMode = 0;
    bool crouching = false;
    bool proneFlag = false;
    Ogre::Vector3 lastFireTarget;
    float fireIndicatorTimer = 0.0f;
    float firingDuration = 0.0f;
    bool staticObjectCollision = false;
    int32_t coverObjectId = -1;
    Ogre::Vector3 wallDirection;
    Ogre::Vector3 appliedMoveDirection;
    int32_t grenadeId = -1;
    bool onGround = false;
    Ogre::Vector3 groundContactPoint;
    Ogre::Vector3 groundNormal;
    int32_t squadMemberCount = 0;
    int32_t vehicleId = -1;
    int32_t seatIndex = -1;
    bool stunned = false;
    bool wounded = false;

    // Reads the fields in exactly the order and width in which writeState writes them. The stream
    // carries no field names, so a change to one method needs the same change in the other. The
    // skip argument is false throughout because the values land only in this record, which
    // readState can drop whole.
    void read(std::istream& in, GameServices* game) {
        readVector3(in, position, false);
        readVector3(in, previousPosition, false);
        readQuaternion(in, orientation, false);
        readQuaternion(in, bodyOrientation, false);
        readVector3(in, targetAimDirection, false);
        readVector3(in, aimDirection, false);
        readVector3(in, forward, false);
        readVector3(in, upDirection, false);
        for (AnimationPlayer& player : players)
            player.read(in, false);
        for (bool& down : buttonsDown)
            readBool(in, down, false);
        readBool(in, primarySelected, false);
        readVector3(in, moveDirection, false);
        readVector3(in, fireTarget, false);
        readVector3(in, aimTarget, false);
        readVector3(in, grenadeTarget, false);
        equipRequest.unserialize(in, game, false);
        readInt8(in, equipIntoSlot, false);
        transferRequest.unserialize(in, game, false);
        readInt8(in, requestTarget, false);
        readVector3(in, callTarget, false);
        readInt32(in, callIndex, false);
        for (Ogre::Vector3& target : squadCommandTargets)
            readVector3(in, target, false);
        readBool(in, animated, false);
        readInt32(in, weaponInHand, false);
        readInt32(in, holdMode, false);
        readBool(in, crouching, false);
        readBool(in, proneFlag, false);
        readVector3(in, lastFireTarget, false);
        readFloat(in, fireIndicatorTimer, false);
        readFloat(in, firingDuration, false);
        readBool(in, staticObjectCollision, false);
        readInt32(in, coverObjectId, false);
        readVector3(in, wallDirection, false);
        readVector3(in, appliedMoveDirection, false);
        readInt32(in, grenadeId, false);
        readBool(in, onGround, false);
        readVector3(in, groundContactPoint, false);
        readVector3(in, groundNormal, false);
        // An int32_t in memory but one byte in the stream, like equipIntoSlot and requestTarget,
        // so the values have to fit in eight bits.
        readInt8(in, squadMemberCount, false);
        readInt32(in, vehicleId, false);
        readInt32(in, seatIndex, false);
        readBool(in, stunned, false);
        readBool(in, wounded, false);
    }
};

}  // namespace

// Writes the state tree and then the fixed list of fields that StateRecord::read expects. Objects
// go out as ids, with -1 for none, since pointers mean nothing on the other side.
void Character::writeState(std::ostream& stream) {
    if (stateTree) {
        stateTree->serialize(stream);
    } else {
        // The form of a tree with nothing running.
        writeIndexByte(stream, -1);
        writeUInt8(stream, State::INACTIVE);
    }
    writeVector3(stream, getPosition());
    writeVector3(stream, getPreviousPosition());
    writeQuaternion(stream, orientation);
    writeQuaternion(stream, bodyOrientation);
    writeVector3(stream, targetAimDirection);
    writeVector3(stream, aimDirection);
    writeVector3(stream, forward);
    writeVector3(stream, upDirection);
    for (const AnimationPlayer& player : animationPlayers)
        player.write(stream);
    // No count is written, so the reader relies on BUTTON_COUNT to know how many follow.
    for (const ButtonState* button : buttons)
        writeBool(stream, button->isDown());
    writeBool(stream, primarySelected);
    writeVector3(stream, moveDirection);
    writeVector3(stream, fireTarget);
    writeVector3(stream, aimTarget);
    writeVector3(stream, grenadeTarget);
    equipRequest.serialize(stream);
    writeInt8(stream, equipIntoSlot);
    transferRequest.serialize(stream);
    writeInt8(stream, requestTarget);
    writeVector3(stream, callTarget);
    writeInt32(stream, callIndex);
    for (const Ogre::Vector3& target : squadCommandTargets)
        writeVector3(stream, target);
    writeBool(stream, animated);
    // A weapon in hand that is neither the primary nor the secondary goes out as none. If both
    // slots hold the same weapon, the primary wins.
    int32_t weaponInHand = WEAPON_NONE;
    if (currentWeapon && currentWeapon == primaryWeapon)
        weaponInHand = WEAPON_PRIMARY;
    else if (currentWeapon && currentWeapon == secondaryWeapon)
        weaponInHand = WEAPON_SECONDARY;
    writeInt32(stream, weaponInHand);
    writeInt32(stream, holdMode);
    writeBool(stream, crouching);
    writeBool(stream, proneFlag);
    writeVector3(stream, lastFireTarget);
    writeFloat(stream, fireIndicatorTimer);
    writeFloat(stream, firingDuration);
    writeBool(stream, staticObjectCollision);
    writeInt32(stream, coverObject ? coverObject->getId() : -1);
    writeVector3(stream, wallDirection);
    writeVector3(stream, appliedMoveDirection);
    writeInt32(stream, grenadeInHand ? grenadeInHand->getId() : -1);
    writeBool(stream, onGround);
    writeVector3(stream, groundContactPoint);
    writeVector3(stream, groundNormal);
    writeInt8(stream, squadMemberCount);
    writeInt32(stream, vehicle ? vehicle->getId() : -1);
    writeInt32(stream, seatIndex);
    writeBool(stream, stunned);
    writeBool(stream, wounded);
}

// Takes over a record from writeState in three steps: the tree, the whole record into a temporary,
// then the checks and the assignments. With skip set the bytes are still consumed, so the stream
// ends up behind the record, but no field is stored.
void Character::readState(std::istream& stream, bool skip) {
    // Taken before the body is moved; the smoothing offset at the end is measured from it.
    const Ogre::Vector3 oldPosition = getPosition();
    if (stateTree) {
        stateTree->unserialize(stream, skip);
    } else {
        // A soldier without a tree still has to consume the tree's bytes, or the fields behind it
        // would be read from the wrong place. A throwaway state does so with skip set.
        State empty;
        empty.setName("root");
        empty.unserialize(stream, true);
    }
    if (stream.fail())
        return;

    StateRecord record;
    record.read(stream, game);
    if (stream.fail() || skip)
        return;
    // An animation of -1 means an idle layer and is accepted.
    for (const AnimationPlayer& player : record.players) {
        // The next update would stop on an animation the model lacks.
        if (player.animation() != -1 && !findAnimation(player.animation())) {
            log("CHECK: character state names animation index " + std::to_string(player.animation()) +
                " that the model lacks");
            // The method returns nothing, so the failed stream is how a caller learns that the
            // record was refused.
            stream.setstate(std::ios::failbit);
            return;
        }
    }
    // Resolved before anything is stored, because the seat check needs the vehicle and can still
    // refuse the record.
    Vehicle* newVehicle = record.vehicleId >= 0 && game ? game->getRegistry().findVehicle(record.vehicleId) : nullptr;
    // Leaving a seat the vehicle lacks would stop the program later.
    if (newVehicle && (record.seatIndex < 0 || record.seatIndex >= newVehicle->getSeatCount())) {
        log("CHECK: character state names seat " + std::to_string(record.seatIndex) + " of vehicle " +
            std::to_string(record.vehicleId));
        stream.setstate(std::ios::failbit);
        return;
    }

    // The checks are over: no return follows, so the fields are taken over together.
    placeBody(record.position, record.previousPosition);
    orientation = record.orientation;
    bodyOrientation = record.bodyOrientation;
    orientationsMade = false;
    targetAimDirection = record.targetAimDirection;
    aimDirection = record.aimDirection;
    forward = record.forward;
    upDirection = record.upDirection;
    animationPlayers[0] = record.players[0];
    animationPlayers[1] = record.players[1];
    // Uses reset and not set, which squadCommand uses for a press made here.
    for (int32_t i = 0; i < BUTTON_COUNT; ++i)
        buttons[i]->reset(record.buttonsDown[i]);
    primarySelected = record.primarySelected;
    moveDirection = record.moveDirection;
    fireTarget = record.fireTarget;
    aimTarget = record.aimTarget;
    grenadeTarget = record.grenadeTarget;
    equipRequest = record.equipRequest;
    equipIntoSlot = record.equipIntoSlot;
    transferRequest = record.transferRequest;
    requestTarget = record.requestTarget;
    callTarget = record.callTarget;
    callIndex = record.callIndex;
    for (int32_t i = 0; i < SQUAD_CHANNEL_COUNT; ++i)
        squadCommandTargets[i] = record.squadCommandTargets[i];
    animated = record.animated;
    // Points at this soldier's own weapon objects. A slot that is empty here leaves him with
    // nothing in hand, whatever the sender held.
    if (record.weaponInHand == WEAPON_PRIMARY)
        currentWeapon = primaryWeapon;
    else if (record.weaponInHand == WEAPON_SECONDARY)
        currentWeapon = secondaryWeapon;
    else
        currentWeapon = nullptr;
    holdMode = record.holdMode;
    crouching = record.crouching;
    proneFlag = record.proneFlag;
    lastFireTarget = record.lastFireTarget;
    fireIndicatorTimer = record.fireIndicatorTimer;
    firingDuration = record.firingDuration;
    staticObjectCollision = record.staticObjectCollision;
    // A negative id or a missing game gives no cover object; the grenade below follows the same
    // rule.
    coverObject =
        record.coverObjectId >= 0 && game ? game->getRegistry().findStaticObject(record.coverObjectId) : nullptr;
    wallDirection = record.wallDirection;
    appliedMoveDirection = record.appliedMoveDirection;
    setGrenadeInHand(record.grenadeId >= 0 && game ? game->getRegistry().findGrenadeBySyncUid(record.grenadeId)
                                                   : nullptr);
    onGround = record.onGround;
    groundContactPoint = record.groundContactPoint;
    groundNormal = record.groundNormal;
    squadMemberCount = record.squadMemberCount;
    // The vehicle keeps its seats as they are.
    vehicle = newVehicle;
    seatIndex = record.seatIndex;
    stunned = record.stunned;
    wounded = record.wounded;
    // The drawn body stays put and slides to the new place.
    copyVectorOrZeroIfLarge(smoothingOffset, oldPosition - record.position);
}

// Moves the body and sets its previous position apart, so the gap between the two carries its
// speed. Without a body there is only a place to store, and the previous position is dropped.
void Character::placeBody(const Ogre::Vector3& position, const Ogre::Vector3& previousPosition) {
    if (body) {
        body->setPosition(position);
        body->setOldPosition(previousPosition);
    } else {
        placeWithoutBody = position;
    }
}

// Takes the position a client reports for its soldier, if the lag mode allows it. Both positions
// have to lie inside the world, since the previous one sets the speed. In modes other than 1 and 2
// the report is ignored.
void Character::applyClientPosition(const Ogre::Vector3& position, const Ogre::Vector3& previousPosition) {
    // A client's numbers never put a body out of the world.
    if (!game || !isInsideWorld(*blockGrid, position) || !isInsideWorld(*blockGrid, previousPosition))
        return;
    const int32_t lagMode = game->getLagMode();
    // Mode 1 moves the soldier at once, without smoothing.
    if (lagMode == 1) {
        placeBody(position, previousPosition);
    } else if (lagMode == 2) {
        const Ogre::Vector3 oldPosition = getPosition();
        placeBody(position, previousPosition);
        // Added to the offset still running, so the drawn place stays put: moving from 5 to 6 with
        // an offset of 0.5 gives -0.5, and the soldier is drawn at 5.5 before and after.
        smoothingOffset += oldPosition - position;
    }
}

// Finds the predicted position that a server position with this sequence number is to be compared
// with, and its index as count. An index outside the history takes the last entry. An empty
// history gives the current position and a count of -1. The result is true in each case.
bool Character::findHistoryPosition(int32_t sequence, Ogre::Vector3& position, int32_t& count) const {
    // Integer arithmetic that drops the fraction: a distance of 10 gives 70 / 8 = 8, and a
    // distance of 1 gives 0.
    const int32_t index = controller->sequenceDistance(sequence) * 7 / 8;
    if (index >= 0 && size_t(index) < positionHistory.size()) {
        position = positionHistory[size_t(index)];
        count = index;
    } else if (positionHistory.empty()) {
        position = getPosition();
        count = -1;
    } else {
        position = positionHistory.back();
        count = int32_t(positionHistory.size()) - 1;
    }
    return true;
}

// Moves the soldier halfway towards the server when the prediction is off by less than the limit,
// and returns whether it was. The count is the index of the history entry that was compared.
bool Character::correctPredictedPosition(const Ogre::Vector3& serverPosition, const Ogre::Vector3& predicted,
                                         int32_t count) {
    Ogre::Vector3 difference = serverPosition - predicted;
    bool corrected = false;
    if (difference.length() < CORRECTION_LIMIT) {
        // Half the error is taken per call, so repeated corrections close in on the server's
        // position instead of jumping to it. An error of 2 moves the body by 1 and leaves 1.
        difference *= 0.5f;
        corrected = true;
        // A seated soldier's body is not moved here, though the call still reports the correction.
        if (!isInVehicle()) {
            const Ogre::Vector3 oldPosition = getPosition();
            const Ogre::Vector3 velocity = getVelocity();
            const Ogre::Vector3 newPosition = oldPosition + difference;
            // The previous position moves along with the new one, so the correction does not
            // change the speed.
            placeBody(newPosition, newPosition - velocity);
            // Offsets the drawn body by the opposite of the move. Going from 10 to 11 with no
            // offset gives -1, so it is still drawn at 10.
            copyVectorOrZeroIfLarge(smoothingOffset, oldPosition + smoothingOffset - newPosition);
        }
    }
    // A count of 3 covers entries 0 to 3, at most the whole history, and a count of -1 covers
    // none. After a correction these entries move with the body, so the part already corrected is
    // not measured again by the next comparison.
    const size_t shifted = std::min(positionHistory.size(), size_t(std::max(count + 1, 0)));
    for (size_t i = 0; i < shifted; ++i)
        positionHistory[i] += difference;
    return corrected;
}

// Corrects a living soldier from a bare server position. The position is recorded in every lag
// mode, but the prediction is corrected in mode 0 only; without a game the mode counts as 0.
void Character::reconcileWithServer(const Ogre::Vector3& serverPosition, int32_t sequence) {
    if (isDead())
        return;
    pushFrontPositionHistory(receivedPositions, serverPosition);
    if (game && game->getLagMode() != 0)
        return;
    Ogre::Vector3 position;
    int32_t count = -1;
    findHistoryPosition(sequence, position, count);
    correctPredictedPosition(serverPosition, position, count);
}

// The variant for a position from a snapshot: it returns whether the prediction can stand. Lag
// modes 1 and 2 accept it without comparing anything.
bool Character::reconcileWithSnapshot(const Ogre::Vector3& receivedPosition, int32_t sequence) {
    const int32_t lagMode = game ? game->getLagMode() : 0;
    if (lagMode == 1 || lagMode == 2)
        return true;
    // In a vehicle the comparison uses the current position instead of the history, and a count of
    // -1 leaves the history alone. As a seated body is not moved either, the call only tests the
    // distance. An empty history is answered with false.
    if (isInVehicle()) {
        if (positionHistory.empty())
            return false;
        return correctPredictedPosition(receivedPosition, getPosition(), -1);
    }
    Ogre::Vector3 position;
    int32_t count = -1;
    findHistoryPosition(sequence, position, count);
    return correctPredictedPosition(receivedPosition, position, count);
}
