/*
 * Stands between a source of input and the receiver it controls. Each setter writes its request to
 * requestStream while recording is on, then passes the call to whatever forwardTarget returns, if
 * anything. In the other direction, decode and check hand each request id to decodeRequest, which
 * reads the fields and calls the same setters, so the applying and recording flags decide what a
 * decoded request does. Writer and reader share one list of fields per request shape, which keeps
 * the two sides in step. Objects travel as ids and are looked up again through game.
 */
#include "soldiers/CharacterController.h"

#include "app/UserInitData.h"
#include "core/Log.h"
#include "core/RequestStream.h"
#include "core/StringUtil.h"
#include "game/facets/GameServices.h"
#include "items/ControlRequestFields.h"
#include "items/Grenade.h"
#include "items/PickupId.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

namespace {

// Request ids of the stream; they follow the interface order only up to 9.
enum RequestId : int32_t {
    // These numbers are written into the stream, so both ends must agree on them; changing one
    // makes recorded requests decode as something else. The value 16 is not in use and is refused
    // like any unknown id.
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

// Each request shape's fields in stream order, listed once: the setters
// write them and decodeRequest reads them. V is a ControlRequestWriter or a
// ControlRequestReader; the values are the caller's, const when written.

template <typename V, typename Flag>
void flagRequestFields(V& v, Flag& down) {
    // The template parameter takes on const from the argument, so one function serves both for
    // writing from a caller's value and for reading into a local one.
    v.flag(down);
}

// The height does not travel.
template <typename V, typename Vector>
void moveRequestFields(V& v, Vector& direction) {
    // When read back, y keeps the zero that decodeRequest gave the vector.
    v.f32(direction.x);
    v.f32(direction.z);
}

template <typename V, typename Flag, typename Vector>
void targetRequestFields(V& v, Flag& down, Vector& target) {
    // The target is sent even when the flag is false, so the request has the same length either
    // way.
    v.flag(down);
    v.vec3(target);
}

template <typename V, typename Number>
void byteRequestFields(V& v, Number& value) {
    // Only a byte travels, so this shape suits small steps and not free numbers.
    v.byte(value);
}

// A number, or the id of the object the request names (-1 for none).
template <typename V, typename Number>
void numberRequestFields(V& v, Number& value) {
    v.i32(value);
}

template <typename V, typename Flag, typename Number, typename Vector>
void callRequestFields(V& v, Flag& down, Number& callIndex, Vector& target) {
    v.flag(down);
    v.i32(callIndex);
    v.vec3(target);
}

template <typename V, typename Flag, typename Vector, typename Number>
void squadCommandRequestFields(V& v, Flag& down, Vector& target, Number& channel) {
    // The order differs from callRequestFields, where the number comes before the vector; the two
    // shapes cannot stand in for each other.
    v.flag(down);
    v.vec3(target);
    v.i32(channel);
}

template <typename V, typename Text, typename Flag>
void sayTextRequestFields(V& v, Text& text, Flag& alert) {
    v.text(text);
    v.flag(alert);
}

template <typename V, typename Text, typename Flag, typename Number>
void sayPhraseRequestFields(V& v, Text& key, Flag& alert, Number& variant) {
    // The key travels as text and the variant as a number, so the receiver has to know the same
    // keys.
    v.text(key);
    v.flag(alert);
    v.i32(variant);
}

template <typename V, typename Pickup, typename Number>
void equipRequestFields(V& v, Pickup& id, Number& intoSlot, Number& target) {
    // Both numbers are cut to a byte each, while the interface takes them as 32-bit values.
    v.pickup(id);
    v.byte(intoSlot);
    v.byte(target);
}

template <typename V, typename Pickup, typename Number>
void transferRequestFields(V& v, Pickup& id, Number& container) {
    v.pickup(id);
    v.byte(container);
}

template <typename V, typename Flag, typename Number>
void spotVehicleRequestFields(V& v, Flag& spotted, Number& vehicleId) {
    v.flag(spotted);
    v.i32(vehicleId);
}

}  // namespace

// Recording, then forwarding.

void CharacterController::setJump(bool down) {
    // Recording and forwarding do not depend on each other: a call may do both, one or neither.
    // The writer's scope closes before the forwarding, so nothing the receiver does in answer can
    // land between this request's fields. The other setters follow the same pattern.
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_JUMP);
        flagRequestFields(write, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setJump(down);
}

void CharacterController::setRun(bool down) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_RUN);
        flagRequestFields(write, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setRun(down);
}

void CharacterController::setCrouch(bool down) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_CROUCH);
        flagRequestFields(write, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setCrouch(down);
}

void CharacterController::setProne(bool down) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_PRONE);
        flagRequestFields(write, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setProne(down);
}

// The receiver gets the whole vector, but the stream only its x and z. A receiver that used the
// height would act differently on a replayed request.
void CharacterController::setMoveDirection(const Ogre::Vector3& direction) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_MOVE_DIRECTION);
        moveRequestFields(write, direction);
    }
    if (CharacterControl* to = forwardTarget())
        to->setMoveDirection(direction);
}

// The parameter is not called target as in the interface, because that name would hide the member
// that attach sets. The other setters with a point do the same.
void CharacterController::fire(bool down, const Ogre::Vector3& fireTarget) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_FIRE);
        targetRequestFields(write, down, fireTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->fire(down, fireTarget);
}

void CharacterController::setReload(bool down) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_RELOAD);
        flagRequestFields(write, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setReload(down);
}

void CharacterController::throwGrenade(bool down, const Ogre::Vector3& grenadeTarget) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_GRENADE);
        targetRequestFields(write, down, grenadeTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->throwGrenade(down, grenadeTarget);
}

void CharacterController::setStab(bool down) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_STAB);
        flagRequestFields(write, down);
    }
    if (CharacterControl* to = forwardTarget())
        to->setStab(down);
}

// A change is recorded as a byte, whereas setSquadSize records its absolute size as a full number.
// The two must keep their separate shapes.
void CharacterController::changeSquadSize(int32_t delta) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_CHANGE_SQUAD_SIZE);
        byteRequestFields(write, delta);
    }
    if (CharacterControl* to = forwardTarget())
        to->changeSquadSize(delta);
}

void CharacterController::setSquadSize(int32_t size) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_SET_SQUAD_SIZE);
        numberRequestFields(write, size);
    }
    if (CharacterControl* to = forwardTarget())
        to->setSquadSize(size);
}

void CharacterController::requestCall(bool down, int32_t callIndex, const Ogre::Vector3& callTarget) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_CALL);
        callRequestFields(write, down, callIndex, callTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->requestCall(down, callIndex, callTarget);
}

void CharacterController::squadCommand(bool down, const Ogre::Vector3& commandTarget, int32_t channel) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_SQUAD_COMMAND);
        squadCommandRequestFields(write, down, commandTarget, channel);
    }
    if (CharacterControl* to = forwardTarget())
        to->squadCommand(down, commandTarget, channel);
}

// Any request with a single yes or no shares the flag shape; here true asks for the primary
// weapon.
void CharacterController::selectPrimaryWeapon(bool primary) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_SELECT_PRIMARY);
        flagRequestFields(write, primary);
    }
    if (CharacterControl* to = forwardTarget())
        to->selectPrimaryWeapon(primary);
}

void CharacterController::setSquadDismounted(bool dismounted) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_SQUAD_DISMOUNTED);
        flagRequestFields(write, dismounted);
    }
    if (CharacterControl* to = forwardTarget())
        to->setSquadDismounted(dismounted);
}

void CharacterController::cycleSquadConfig(int32_t delta) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_CYCLE_SQUAD_CONFIG);
        byteRequestFields(write, delta);
    }
    if (CharacterControl* to = forwardTarget())
        to->cycleSquadConfig(delta);
}

void CharacterController::requestEquip(const PickupId& id, int32_t intoSlot, int32_t requestTarget) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_EQUIP);
        equipRequestFields(write, id, intoSlot, requestTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->requestEquip(id, intoSlot, requestTarget);
}

// The pickup is passed on unchecked here. The test for items without a source container is made in
// decodeRequest, so it applies to requests from a stream and not to direct callers.
void CharacterController::requestTransfer(const PickupId& id, int32_t container) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_TRANSFER);
        transferRequestFields(write, id, container);
    }
    if (CharacterControl* to = forwardTarget())
        to->requestTransfer(id, container);
}

void CharacterController::aim(bool down, const Ogre::Vector3& aimTarget) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_AIM);
        targetRequestFields(write, down, aimTarget);
    }
    if (CharacterControl* to = forwardTarget())
        to->aim(down, aimTarget);
}

void CharacterController::cancelMoveOrder() {
    // The id alone.
    if (recording)
        ControlRequestWriter{requestStream, REQUEST_CANCEL_MOVE_ORDER};
    if (CharacterControl* to = forwardTarget())
        to->cancelMoveOrder();
}

void CharacterController::sayText(const std::string& text, bool alert) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_SAY_TEXT);
        sayTextRequestFields(write, text, alert);
    }
    if (CharacterControl* to = forwardTarget())
        to->sayText(text, alert);
}

void CharacterController::sayPhrase(const std::string& key, bool alert, int32_t variant) {
    if (recording) {
        ControlRequestWriter write(requestStream, REQUEST_SAY_PHRASE);
        sayPhraseRequestFields(write, key, alert, variant);
    }
    if (CharacterControl* to = forwardTarget())
        to->sayPhrase(key, alert, variant);
}

// The pointer means nothing to another machine, so the stream gets the vehicle's id, or -1 for
// null. The receiver on this side gets the pointer itself.
void CharacterController::spotVehicle(bool spotted, Vehicle* vehicle) {
    if (recording) {
        const int32_t vehicleId = vehicle ? vehicle->getId() : -1;
        ControlRequestWriter write(requestStream, REQUEST_SPOT_VEHICLE);
        spotVehicleRequestFields(write, spotted, vehicleId);
    }
    if (CharacterControl* to = forwardTarget())
        to->spotVehicle(spotted, vehicle);
}

void CharacterController::requestFollow(Character* other) {
    if (recording) {
        // The person's id is recorded because decodeRequest finds the character again by person.
        const int32_t personId = other ? other->getPersonId() : -1;
        ControlRequestWriter write(requestStream, REQUEST_FOLLOW);
        numberRequestFields(write, personId);
    }
    if (CharacterControl* to = forwardTarget())
        to->requestFollow(other);
}

void CharacterController::detonate(Grenade* grenade) {
    if (recording) {
        // This id must be the one findGrenadeBySyncUid looks for, since that is how decodeRequest
        // finds the grenade again.
        const int32_t grenadeId = grenade ? grenade->getId() : -1;
        ControlRequestWriter write(requestStream, REQUEST_DETONATE);
        numberRequestFields(write, grenadeId);
    }
    if (CharacterControl* to = forwardTarget())
        to->detonate(grenade);
}

// The rest of the controller.

void CharacterController::attach(GameServices* newGame, CharacterControl* newTarget) {
    // Both pointers are only borrowed. Without a game, object ids decode to null and no player
    // name is logged.
    game = newGame;
    target = newTarget;
}

// Releases the held controls by calling the ordinary setters. Both flags are forced on for the
// calls, so that the neutral state is recorded whatever mode the controller is in, and are put
// back afterwards.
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
    // Running is the neutral state, so this is the one flag set to true.
    setRun(true);
    setJump(false);
    aim(false, Ogre::Vector3::ZERO);
    applying = savedApplying;
    recording = savedRecording;
}

// The sequence runs from 0 to 255 and starts again at 0, so it fits a byte.
void CharacterController::nextInputSequence() {
    if (inputSequence >= 255)
        inputSequence = 0;
    else
        ++inputSequence;
}

// Tells how many steps the given sequence lies behind the present one, counted round the 256
// values. At a present value of 10, sequence 7 gives 3; at 3, sequence 250 is from before the wrap
// and gives 3 - 250 + 256 = 9. The result has no sign: a sequence one step ahead, 11 against 10,
// comes out as 255.
int32_t CharacterController::sequenceDistance(int32_t sequence) const {
    if (sequence < inputSequence)
        return inputSequence - sequence;
    if (sequence == inputSequence)
        return 0;
    return inputSequence - sequence + 256;
}

// The stream decoder is given both flags along with the callback, and the setters that the
// callback reaches obey those same flags.
bool CharacterController::decode(std::istream& in) {
    return RequestStream::decode(in, applying, recording,
                                 [this](std::istream& stream, int32_t id) { return decodeRequest(stream, id); });
}

// Runs the same decodeRequest as decode, so a request is judged by the same rules in both. Only
// the last argument differs.
bool CharacterController::check(std::istream& in) {
    return RequestStream::decode(
        in, applying, recording, [this](std::istream& stream, int32_t id) { return decodeRequest(stream, id); },
        false);
}

// Reads one request and returns false if it is malformed or unknown. In each case the fields are
// read first, accepted is asked next, and only then is a setter called, so a request that was cut
// short never reaches the receiver with half its values.
bool CharacterController::decodeRequest(std::istream& in, int32_t id) {
    ControlRequestReader read(in, game);
    // One set of locals serves all the cases. They start neutral because a shape fills only the
    // ones it uses.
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
        flagRequestFields(read, flag);
        if (!read.accepted())
            return false;
        // The outer labels let only eight ids in, so the default here can only be
        // REQUEST_SQUAD_DISMOUNTED. An id added to the outer list needs its own case here, or it
        // would dismount the squad.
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
        moveRequestFields(read, vector);
        if (!read.accepted())
            return false;
        setMoveDirection(vector);
        return true;
    case REQUEST_FIRE:
    case REQUEST_GRENADE:
    case REQUEST_AIM:
        // Three requests share one shape, so the id is tested again after reading to pick the
        // setter.
        targetRequestFields(read, flag, vector);
        if (!read.accepted())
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
        // The value read is used as it comes; any limit on the size of a step is left to the
        // receiver.
        byteRequestFields(read, number);
        if (!read.accepted())
            return false;
        if (id == REQUEST_CHANGE_SQUAD_SIZE)
            changeSquadSize(number);
        else
            cycleSquadConfig(number);
        return true;
    case REQUEST_SET_SQUAD_SIZE:
        numberRequestFields(read, number);
        if (!read.accepted())
            return false;
        setSquadSize(number);
        return true;
    case REQUEST_CALL:
        callRequestFields(read, flag, number, vector);
        if (!read.accepted())
            return false;
        requestCall(flag, number, vector);
        return true;
    case REQUEST_CANCEL_MOVE_ORDER:
        // This request has no fields, so there is nothing to read or accept.
        cancelMoveOrder();
        return true;
    case REQUEST_SAY_TEXT:
    case REQUEST_SAY_PHRASE: {
        std::string text;
        if (id == REQUEST_SAY_TEXT)
            sayTextRequestFields(read, text, flag);
        else
            sayPhraseRequestFields(read, text, flag, number);
        // The two texts differ only in the variant at the end, so one test covers both reads.
        if (!read.accepted())
            return false;
        if (id == REQUEST_SAY_TEXT)
            sayText(text, flag);
        else
            sayPhrase(text, flag, number);
        return true;
    }
    case REQUEST_SQUAD_COMMAND:
        squadCommandRequestFields(read, flag, vector, number);
        // The channel indexes a list of two.
        if (!read.accepted() || number < 0 || number >= Character::SQUAD_CHANNEL_COUNT)
            return false;
        // Accepted channels run from 0 to SQUAD_CHANNEL_COUNT - 1; with two channels, 0 and 1 get
        // here while -1 and 2 are refused.
        squadCommand(flag, vector, number);
        return true;
    case REQUEST_EQUIP:
    case REQUEST_TRANSFER: {
        PickupId pickup;
        if (id == REQUEST_EQUIP)
            equipRequestFields(read, pickup, number, second);
        else
            transferRequestFields(read, pickup, number);
        if (!read.accepted())
            return false;
        // Stored items from no container come from the server's own callers
        // only: taken from a peer they would make items from nothing.
        if (pickup.hasStoredPartFrom(NO_SOURCE_CONTAINER)) {
            // Said once, when applied, not when checked.
            if (applying)
                log("WARNING, item request naming no source container refused");
            // The request was well formed and has been read to its end, so it is dropped without
            // being reported as a decoding failure.
            return true;
        }
        if (id == REQUEST_EQUIP)
            requestEquip(pickup, number, second);
        else
            requestTransfer(pickup, number);
        return true;
    }
    case REQUEST_SPOT_VEHICLE:
        spotVehicleRequestFields(read, flag, number);
        if (!read.accepted())
            return false;
        // A negative id stands for no vehicle. The setter is called with null in that case, and
        // also when there is no game to search.
        spotVehicle(flag, number >= 0 && game ? game->getRegistry().findVehicle(number) : nullptr);
        return true;
    case REQUEST_FOLLOW:
        numberRequestFields(read, number);
        if (!read.accepted())
            return false;
        // With null the request still goes out, matching a follow request recorded without a
        // character.
        requestFollow(number >= 0 && game ? game->getRegistry().findCharacterByPersonId(number) : nullptr);
        return true;
    case REQUEST_DETONATE:
        numberRequestFields(read, number);
        if (!read.accepted())
            return false;
        // As with vehicles, a negative id or a missing game passes on null instead of failing the
        // request.
        detonate(number >= 0 && game ? game->getRegistry().findGrenadeBySyncUid(number) : nullptr);
        return true;
    default:
        // Without knowing the id there is no telling how long its fields are, so reading cannot go
        // on past it.
        logUnknownRequest(id);
        return false;
    }
}

// Logs what is known about the sender of an unknown id, from the bare id down to the item counts.
// It only reads state; refusing the request is left to decodeRequest.
void CharacterController::logUnknownRequest(int32_t id) const {
    // The interface has no virtual destructor but is polymorphic: the cast
    // tells a soldier from any other target.
    const Character* character = dynamic_cast<const Character*>(target);
    // The bytes came from outside (a player's client, or the server to a
    // client): their fault, not this program's.
    log("WARNING, unknown input request id, " + std::to_string(id) +
        (character ? " of machine " + std::to_string(character->getPlayerId()) : std::string()));
    // The cast also gives null when no target is attached, so then too only the first line is
    // logged.
    if (!character)
        return;
    const int32_t machineId = character->getPlayerId();
    log("character machine id = " + std::to_string(machineId));
    // The machine id indexes the user list. It is tested for being negative before the cast to
    // size_t, which would turn -1 into a huge number, and then against the list's size.
    if (machineId >= 0 && game) {
        const std::vector<UserInitData>& users = game->getUserInitData();
        if (size_t(machineId) < users.size())
            log(printableText(users[size_t(machineId)].name));
    }
    // A character without a person is logged as having 0 items in both places.
    const Person* person = character->getPerson();
    log("backpack items=" + std::to_string(person ? person->getBackpack().getItems().size() : 0));
    log("stash items=" + std::to_string(person ? person->getStash().getItems().size() : 0));
}
