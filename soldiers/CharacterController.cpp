#include "soldiers/CharacterController.h"

#include "app/UserInitData.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/RequestStream.h"
#include "core/StringUtil.h"
#include "game/facets/GameServices.h"
#include "items/Grenade.h"
#include "items/PickupId.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

#include <cmath>

namespace {

// Request ids of the stream; they follow the interface order only up to 9.
enum RequestId : int32_t {
    REQUEST_JUMP = 0,
    REQUEST_RUN = 1,
    REQUEST_CROUCH = 2,
    REQUEST_PRONE = 3,
    REQUEST_MOVE_DIRECTION = 4,
    REQUEST_FIRE = 5,
    REQUEST_RELOAD = 6,
    REQUEST_GRENADE = 7,
    REQUEST_STAB = 8,
    REQUEST_CHANGE_SQUAD_SIZE = 9,
    REQUEST_CALL = 10,
    REQUEST_AIM = 11,
    REQUEST_CANCEL_MOVE_ORDER = 12,
    REQUEST_SAY_TEXT = 13,
    REQUEST_SQUAD_COMMAND = 14,
    REQUEST_SELECT_PRIMARY = 15,
    REQUEST_SET_SQUAD_SIZE = 17,
    REQUEST_SQUAD_DISMOUNTED = 18,
    REQUEST_EQUIP = 19,
    REQUEST_TRANSFER = 20,
    REQUEST_CYCLE_SQUAD_CONFIG = 21,
    REQUEST_SPOT_VEHICLE = 22,
    REQUEST_FOLLOW = 23,
    REQUEST_DETONATE = 24,
    REQUEST_SAY_PHRASE = 25
};

// The source container kind of stored items that lie in no container.
const int32_t NO_SOURCE_CONTAINER = 5;

bool finite(float value) { return std::isfinite(value); }

bool finite(const Ogre::Vector3& value) { return finite(value.x) && finite(value.y) && finite(value.z); }

// A stream that ended inside the request.
bool complete(const std::istream& in) { return !in.fail(); }

}  // namespace

// Recording, then forwarding.

void CharacterController::setJump(bool down) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_JUMP);
        writeBool(requestStream, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setJump(down);
}

void CharacterController::setRun(bool down) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_RUN);
        writeBool(requestStream, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setRun(down);
}

void CharacterController::setCrouch(bool down) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_CROUCH);
        writeBool(requestStream, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setCrouch(down);
}

void CharacterController::setProne(bool down) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_PRONE);
        writeBool(requestStream, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setProne(down);
}

void CharacterController::setMoveDirection(const Ogre::Vector3& direction) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_MOVE_DIRECTION);
        writeFloat(requestStream, direction.x);
        writeFloat(requestStream, direction.z);
    }
    if (CharacterControl* to = forwardTarget())
        to->setMoveDirection(direction);
}

void CharacterController::fire(bool down, const Ogre::Vector3& fireTarget) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_FIRE);
        writeBool(requestStream, down);
        writeVector3(requestStream, fireTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->fire(down, fireTarget);
}

void CharacterController::setReload(bool down) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_RELOAD);
        writeBool(requestStream, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setReload(down);
}

void CharacterController::throwGrenade(bool down, const Ogre::Vector3& grenadeTarget) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_GRENADE);
        writeBool(requestStream, down);
        writeVector3(requestStream, grenadeTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->throwGrenade(down, grenadeTarget);
}

void CharacterController::setStab(bool down) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_STAB);
        writeBool(requestStream, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setStab(down);
}

void CharacterController::changeSquadSize(int32_t delta) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_CHANGE_SQUAD_SIZE);
        writeInt8(requestStream, delta);
    }
    if (CharacterControl* to = forwardTarget())
        to->changeSquadSize(delta);
}

void CharacterController::setSquadSize(int32_t size) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_SET_SQUAD_SIZE);
        writeInt32(requestStream, size);
    }
    if (CharacterControl* to = forwardTarget())
        to->setSquadSize(size);
}

void CharacterController::requestCall(bool down, int32_t callIndex, const Ogre::Vector3& callTarget) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_CALL);
        writeBool(requestStream, down);
        writeInt32(requestStream, callIndex);
        writeVector3(requestStream, callTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->requestCall(down, callIndex, callTarget);
}

void CharacterController::squadCommand(bool down, const Ogre::Vector3& commandTarget, int32_t channel) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_SQUAD_COMMAND);
        writeBool(requestStream, down);
        writeVector3(requestStream, commandTarget);
        writeInt32(requestStream, channel);
    }
    if (CharacterControl* to = forwardTarget())
        to->squadCommand(down, commandTarget, channel);
}

void CharacterController::selectPrimaryWeapon(bool primary) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_SELECT_PRIMARY);
        writeBool(requestStream, primary);
    }
    if (CharacterControl* to = forwardTarget())
        to->selectPrimaryWeapon(primary);
}

void CharacterController::setSquadDismounted(bool dismounted) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_SQUAD_DISMOUNTED);
        writeBool(requestStream, dismounted);
    }
    if (CharacterControl* to = forwardTarget())
        to->setSquadDismounted(dismounted);
}

void CharacterController::cycleSquadConfig(int32_t delta) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_CYCLE_SQUAD_CONFIG);
        writeInt8(requestStream, delta);
    }
    if (CharacterControl* to = forwardTarget())
        to->cycleSquadConfig(delta);
}

void CharacterController::requestEquip(const PickupId& id, int32_t intoSlot, int32_t requestTarget) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_EQUIP);
        id.serialize(requestStream);
        writeInt8(requestStream, intoSlot);
        writeInt8(requestStream, requestTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->requestEquip(id, intoSlot, requestTarget);
}

void CharacterController::requestTransfer(const PickupId& id, int32_t container) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_TRANSFER);
        id.serialize(requestStream);
        writeInt8(requestStream, container);
    }
    if (CharacterControl* to = forwardTarget())
        to->requestTransfer(id, container);
}

void CharacterController::aim(bool down, const Ogre::Vector3& aimTarget) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_AIM);
        writeBool(requestStream, down);
        writeVector3(requestStream, aimTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->aim(down, aimTarget);
}

void CharacterController::cancelMoveOrder() {
    if (recording)
        writeUInt8(requestStream, REQUEST_CANCEL_MOVE_ORDER);
    if (CharacterControl* to = forwardTarget())
        to->cancelMoveOrder();
}

void CharacterController::sayText(const std::string& text, bool alert) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_SAY_TEXT);
        writeString(requestStream, text, true);
        writeBool(requestStream, alert);
    }
    if (CharacterControl* to = forwardTarget())
        to->sayText(text, alert);
}

void CharacterController::sayPhrase(const std::string& key, bool alert, int32_t variant) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_SAY_PHRASE);
        writeString(requestStream, key, true);
        writeBool(requestStream, alert);
        writeInt32(requestStream, variant);
    }
    if (CharacterControl* to = forwardTarget())
        to->sayPhrase(key, alert, variant);
}

void CharacterController::spotVehicle(bool spotted, Vehicle* vehicle) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_SPOT_VEHICLE);
        writeBool(requestStream, spotted);
        writeInt32(requestStream, vehicle ? vehicle->getId() : -1);
    }
    if (CharacterControl* to = forwardTarget())
        to->spotVehicle(spotted, vehicle);
}

void CharacterController::requestFollow(Character* other) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_FOLLOW);
        writeInt32(requestStream, other ? other->getPersonId() : -1);
    }
    if (CharacterControl* to = forwardTarget())
        to->requestFollow(other);
}

void CharacterController::detonate(Grenade* grenade) {
    if (recording) {
        writeUInt8(requestStream, REQUEST_DETONATE);
        writeInt32(requestStream, grenade ? grenade->getId() : -1);
    }
    if (CharacterControl* to = forwardTarget())
        to->detonate(grenade);
}

// The rest of the controller.

void CharacterController::attach(GameServices* newGame, CharacterControl* newTarget) {
    game = newGame;
    target = newTarget;
}

void CharacterController::neutraliseControls() {
    const bool savedApplying = applying;
    const bool savedRecording = recording;
    applying = true;
    recording = true;
    setMoveDirection(Ogre::Vector3::ZERO);
    fire(false, Ogre::Vector3::ZERO);
    setStab(false);
    setReload(false);
    setProne(false);
    setCrouch(false);
    setRun(true);
    setJump(false);
    aim(false, Ogre::Vector3::ZERO);
    applying = savedApplying;
    recording = savedRecording;
}

void CharacterController::nextInputSequence() {
    if (inputSequence >= 255)
        inputSequence = 0;
    else
        ++inputSequence;
}

int32_t CharacterController::sequenceDistance(int32_t sequence) const {
    if (sequence < inputSequence)
        return inputSequence - sequence;
    if (sequence == inputSequence)
        return 0;
    return inputSequence - sequence + 256;
}

bool CharacterController::decode(std::istream& in) {
    return RequestStream::decode(in, applying, recording,
                                 [this](std::istream& stream, int32_t id) { return decodeRequest(stream, id); });
}

bool CharacterController::decodeRequest(std::istream& in, int32_t id) {
    bool flag = false;
    Ogre::Vector3 vector = Ogre::Vector3::ZERO;
    int32_t number = 0;
    int32_t second = 0;
    switch (id) {
    case REQUEST_JUMP:
    case REQUEST_RUN:
    case REQUEST_CROUCH:
    case REQUEST_PRONE:
    case REQUEST_RELOAD:
    case REQUEST_STAB:
    case REQUEST_SELECT_PRIMARY:
    case REQUEST_SQUAD_DISMOUNTED:
        readBool(in, flag, false);
        if (!complete(in))
            return false;
        switch (id) {
        case REQUEST_JUMP: setJump(flag); break;
        case REQUEST_RUN: setRun(flag); break;
        case REQUEST_CROUCH: setCrouch(flag); break;
        case REQUEST_PRONE: setProne(flag); break;
        case REQUEST_RELOAD: setReload(flag); break;
        case REQUEST_STAB: setStab(flag); break;
        case REQUEST_SELECT_PRIMARY: selectPrimaryWeapon(flag); break;
        default: setSquadDismounted(flag); break;
        }
        return true;
    case REQUEST_MOVE_DIRECTION:
        readFloat(in, vector.x, false);
        readFloat(in, vector.z, false);
        if (!complete(in) || !finite(vector))
            return false;
        setMoveDirection(vector);
        return true;
    case REQUEST_FIRE:
    case REQUEST_GRENADE:
    case REQUEST_AIM:
        readBool(in, flag, false);
        readVector3(in, vector, false);
        if (!complete(in) || !finite(vector))
            return false;
        if (id == REQUEST_FIRE)
            fire(flag, vector);
        else if (id == REQUEST_GRENADE)
            throwGrenade(flag, vector);
        else
            aim(flag, vector);
        return true;
    case REQUEST_CHANGE_SQUAD_SIZE:
    case REQUEST_CYCLE_SQUAD_CONFIG:
        readInt8(in, number, false);
        if (!complete(in))
            return false;
        if (id == REQUEST_CHANGE_SQUAD_SIZE)
            changeSquadSize(number);
        else
            cycleSquadConfig(number);
        return true;
    case REQUEST_SET_SQUAD_SIZE:
        readInt32(in, number, false);
        if (!complete(in))
            return false;
        setSquadSize(number);
        return true;
    case REQUEST_CALL:
        readBool(in, flag, false);
        readInt32(in, number, false);
        readVector3(in, vector, false);
        if (!complete(in) || !finite(vector))
            return false;
        requestCall(flag, number, vector);
        return true;
    case REQUEST_CANCEL_MOVE_ORDER:
        cancelMoveOrder();
        return true;
    case REQUEST_SAY_TEXT:
    case REQUEST_SAY_PHRASE: {
        std::string text;
        readString(in, text, false);
        readBool(in, flag, false);
        if (id == REQUEST_SAY_PHRASE)
            readInt32(in, number, false);
        if (!complete(in))
            return false;
        if (id == REQUEST_SAY_TEXT)
            sayText(text, flag);
        else
            sayPhrase(text, flag, number);
        return true;
    }
    case REQUEST_SQUAD_COMMAND:
        readBool(in, flag, false);
        readVector3(in, vector, false);
        readInt32(in, number, false);
        // The channel indexes a list of two.
        if (!complete(in) || !finite(vector) || number < 0 || number >= Character::SQUAD_CHANNEL_COUNT)
            return false;
        squadCommand(flag, vector, number);
        return true;
    case REQUEST_EQUIP:
    case REQUEST_TRANSFER: {
        PickupId pickup;
        pickup.unserialize(in, game, false);
        readInt8(in, number, false);
        if (id == REQUEST_EQUIP)
            readInt8(in, second, false);
        if (!complete(in))
            return false;
        // Stored items from no container come from the server's own callers
        // only: taken from a peer they would make items from nothing.
        if (pickup.hasStoredPartFrom(NO_SOURCE_CONTAINER)) {
            log("WARNING, item request naming no source container refused");
            return true;
        }
        if (id == REQUEST_EQUIP)
            requestEquip(pickup, number, second);
        else
            requestTransfer(pickup, number);
        return true;
    }
    case REQUEST_SPOT_VEHICLE:
        readBool(in, flag, false);
        readInt32(in, number, false);
        if (!complete(in))
            return false;
        spotVehicle(flag, number >= 0 && game ? game->getRegistry().findVehicle(number) : nullptr);
        return true;
    case REQUEST_FOLLOW:
        readInt32(in, number, false);
        if (!complete(in))
            return false;
        requestFollow(number >= 0 && game ? game->getRegistry().findCharacterByPersonId(number) : nullptr);
        return true;
    case REQUEST_DETONATE:
        readInt32(in, number, false);
        if (!complete(in))
            return false;
        detonate(number >= 0 && game ? game->getRegistry().findGrenadeBySyncUid(number) : nullptr);
        return true;
    default:
        logUnknownRequest(id);
        return false;
    }
}

void CharacterController::logUnknownRequest(int32_t id) const {
    log("CHECK: unknown input request id, " + std::to_string(id));
    // The interface has no virtual destructor but is polymorphic: the cast
    // tells a soldier from any other target.
    const Character* character = dynamic_cast<const Character*>(target);
    if (!character)
        return;
    const int32_t machineId = character->getPlayerId();
    log("character machine id = " + std::to_string(machineId));
    if (machineId >= 0 && game) {
        const std::vector<UserInitData>& users = game->getUserInitData();
        if (size_t(machineId) < users.size())
            log(printableText(users[size_t(machineId)].name));
    }
    const Person* person = character->getPerson();
    log("backpack items=" + std::to_string(person ? person->getBackpack().getItems().size() : 0));
    log("stash items=" + std::to_string(person ? person->getStash().getItems().size() : 0));
}
