/*
 * Sets up a game in which fighter AIs drive soldiers and a test can read what they asked for. An
 * AI's request goes to the soldier's controller, which hands it to a recorder; the recorder adds a
 * line of text and passes the call to the controller's former target, so the soldier still acts on
 * it. The constructor hooks the AI scheduler and the road network into the game, and the
 * destructor takes them out again. A soldier has to go through addAi, directly or by way of
 * makeAiSoldier, before his requests can be looked up.
 */
#include "tests/support/AiKit.h"

#include "ai/FighterAi.h"
#include "core/physics/ParticleSystem.h"
#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "definitions/Capacity.h"
#include "definitions/GrenadeSpec.h"
#include "factions/Faction.h"
#include "items/ItemSlot.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "world/ObjectRegistry.h"
#include "world/RoadNetwork.h"

#include <sstream>

namespace TestSupport {

namespace {

// Uses the stream's default format, which tests must match when they compare lines: whole numbers
// have no decimal point, at most six significant digits are kept, and a negative zero prints as
// "-0".
std::string words(const Ogre::Vector3& v) {
    std::ostringstream out;
    out << v.x << " " << v.y << " " << v.z;
    return out.str();
}

}  // namespace

// The body's velocity is the gap between its old and its present position, so only the old one is
// moved. At (35, 0, 45) with velocity (0.5, 0, 0) the old position becomes (34.5, 0, 45).
void setVelocity(Character* soldier, const Ogre::Vector3& velocity) {
    soldier->getBody()->setOldPosition(soldier->getPosition() - velocity);
}

// The line is written before the call is passed on, so it stands ahead of any request that the
// call itself might cause. The other requests keep this order too. A bool becomes 1 or 0, and the
// target is used without a null check.
void RecordingCharacterControl::setJump(bool down) {
    requests.push_back("setJump " + std::to_string(down));
    target->setJump(down);
}
void RecordingCharacterControl::setRun(bool down) {
    requests.push_back("setRun " + std::to_string(down));
    target->setRun(down);
}
void RecordingCharacterControl::setCrouch(bool down) {
    requests.push_back("setCrouch " + std::to_string(down));
    target->setCrouch(down);
}
void RecordingCharacterControl::setProne(bool down) {
    requests.push_back("setProne " + std::to_string(down));
    target->setProne(down);
}
void RecordingCharacterControl::setMoveDirection(const Ogre::Vector3& direction) {
    requests.push_back("setMoveDirection " + words(direction));
    target->setMoveDirection(direction);
}
// The button comes before the point: fire(true, (1, 2, 3)) is kept as "fire 1 1 2 3".
void RecordingCharacterControl::fire(bool down, const Ogre::Vector3& at) {
    requests.push_back("fire " + std::to_string(down) + " " + words(at));
    target->fire(down, at);
}
void RecordingCharacterControl::setReload(bool down) {
    requests.push_back("setReload " + std::to_string(down));
    target->setReload(down);
}
void RecordingCharacterControl::throwGrenade(bool down, const Ogre::Vector3& at) {
    requests.push_back("throwGrenade " + std::to_string(down) + " " + words(at));
    target->throwGrenade(down, at);
}
void RecordingCharacterControl::setStab(bool down) {
    requests.push_back("setStab " + std::to_string(down));
    target->setStab(down);
}
void RecordingCharacterControl::changeSquadSize(int32_t delta) {
    requests.push_back("changeSquadSize " + std::to_string(delta));
    target->changeSquadSize(delta);
}
void RecordingCharacterControl::setSquadSize(int32_t size) {
    requests.push_back("setSquadSize " + std::to_string(size));
    target->setSquadSize(size);
}
void RecordingCharacterControl::requestCall(bool down, int32_t callIndex, const Ogre::Vector3& at) {
    requests.push_back("requestCall " + std::to_string(down) + " " + std::to_string(callIndex) + " " + words(at));
    target->requestCall(down, callIndex, at);
}
// The channel follows the point, as in "squadCommand 1 8 0 8 1", whereas requestCall puts its
// index before the point.
void RecordingCharacterControl::squadCommand(bool down, const Ogre::Vector3& at, int32_t channel) {
    requests.push_back("squadCommand " + std::to_string(down) + " " + words(at) + " " + std::to_string(channel));
    target->squadCommand(down, at, channel);
}
void RecordingCharacterControl::selectPrimaryWeapon(bool primary) {
    requests.push_back("selectPrimaryWeapon " + std::to_string(primary));
    target->selectPrimaryWeapon(primary);
}
void RecordingCharacterControl::setSquadDismounted(bool dismounted) {
    requests.push_back("setSquadDismounted " + std::to_string(dismounted));
    target->setSquadDismounted(dismounted);
}
void RecordingCharacterControl::cycleSquadConfig(int32_t delta) {
    requests.push_back("cycleSquadConfig " + std::to_string(delta));
    target->cycleSquadConfig(delta);
}
// The id is passed on but left out of the line, so requests for two different items with the same
// slot and container read alike.
void RecordingCharacterControl::requestEquip(const PickupId& id, int32_t intoSlot, int32_t container) {
    requests.push_back("requestEquip " + std::to_string(intoSlot) + " " + std::to_string(container));
    target->requestEquip(id, intoSlot, container);
}
void RecordingCharacterControl::requestTransfer(const PickupId& id, int32_t container) {
    requests.push_back("requestTransfer " + std::to_string(container));
    target->requestTransfer(id, container);
}
void RecordingCharacterControl::aim(bool down, const Ogre::Vector3& at) {
    requests.push_back("aim " + std::to_string(down) + " " + words(at));
    target->aim(down, at);
}
void RecordingCharacterControl::cancelMoveOrder() {
    requests.push_back("cancelMoveOrder");
    target->cancelMoveOrder();
}
// The text goes in without quotes, as in "sayText over here 1", so the alert flag is whatever
// follows the last space.
void RecordingCharacterControl::sayText(const std::string& text, bool alert) {
    requests.push_back("sayText " + text + " " + std::to_string(alert));
    target->sayText(text, alert);
}
void RecordingCharacterControl::sayPhrase(const std::string& key, bool alert, int32_t variant) {
    requests.push_back("sayPhrase " + key + " " + std::to_string(alert) + " " + std::to_string(variant));
    target->sayPhrase(key, alert, variant);
}
// The line does not tell which vehicle was meant, or whether there was one.
void RecordingCharacterControl::spotVehicle(bool spotted, Vehicle* vehicle) {
    requests.push_back("spotVehicle " + std::to_string(spotted));
    target->spotVehicle(spotted, vehicle);
}
// Only a missing soldier shows in the line, as "requestFollow none"; who is followed is not
// recorded.
void RecordingCharacterControl::requestFollow(Character* other) {
    requests.push_back(std::string("requestFollow") + (other ? "" : " none"));
    target->requestFollow(other);
}
void RecordingCharacterControl::detonate(Grenade* grenade) {
    requests.push_back("detonate");
    target->detonate(grenade);
}

AiKit::AiKit() : SoldierKit(300.0f), groundNetwork(new RoadNetwork()) {
    // Faction 1 must exist before the loop below asks the registry for it. Each faction then gets
    // its own parameters, so changing one leaves the other as it was.
    addFaction(1);
    for (int32_t faction : {0, 1})
        game.getRegistry().getFaction(faction)->getSoldierGroup(0)->setCharacterAiSpec(new CharacterAiSpec());
    aiSystem.setGame(&game);
    // The game only borrows the scheduler, which is a member of this kit.
    GameTestAccess::aiSystem(game) = &aiSystem;
    GameTestAccess::groundNetwork(game) = groundNetwork;
}

AiKit::~AiKit() {
    // The AIs go before the soldiers they drive.
    aiSystem.deleteFighterAis();
    // The game belongs to the base class and outlives this class's members, so its pointers are
    // cleared before the network is deleted here and the scheduler is destroyed after this body.
    GameTestAccess::aiSystem(game) = nullptr;
    GameTestAccess::groundNetwork(game) = nullptr;
    delete groundNetwork;
}

// Returns the group's own object, so a change made through the reference applies to the AIs that
// read it. The faction must be 0 or 1 unless the test has added and equipped another, as nothing
// is checked for null.
CharacterAiSpec& AiKit::aiSpec(int32_t faction) {
    return *game.getRegistry().getFaction(faction)->getSoldierGroup(0)->getCharacterAiSpec();
}

FighterAi* AiKit::makeAiSoldier(int32_t faction, int32_t column, int32_t row) {
    Person* person = makePerson(column, row);
    // Faction and group are set on the person before the soldier is made from him.
    person->setFactionId(faction);
    person->setSoldierGroup(0);
    return addAi(makeSoldier(person));
}

FighterAi* AiKit::addAi(Fighter* soldier) {
    CharacterController* controller = soldier->getController();
    auto& recorder = recorders[soldier];
    // The recorder takes the controller's present target before it replaces that target in the
    // next statement; the other way round it would forward to itself.
    recorder.reset(new RecordingCharacterControl(controller->getTarget()));
    controller->setTarget(recorder.get());
    // The scheduler gets the controller once the recorder is in place, so the AI's first request
    // is recorded as well.
    aiSystem.addFighterAi(controller, soldier);
    return aiSystem.findFighterAi(soldier);
}

// Throws std::out_of_range for a soldier that addAi has not seen. The list is returned by
// reference, so a test can clear it between steps.
std::vector<std::string>& AiKit::requests(const Character* soldier) {
    return recorders.at(soldier)->requests;
}

void AiKit::giveGrenades(Character* soldier, int32_t amount, int32_t capacity) {
    GrenadeSpec* spec = addGrenade("grenade");
    Capacity level;
    level.source_value = -1000.0f;
    level.value = capacity;
    // A single level holds the capacity. The amount is not compared with it, so a test can also
    // hand out more grenades than the capacity.
    spec->capacityLevels.set(level);
    ItemSlot slot;
    // The slot refers to the grenade by its projectile index, so the spec has to be added first.
    slot.setIndex(spec->projectile.index);
    slot.amount = amount;
    soldier->getPerson()->setGrenadeSlot(slot);
}

}  // namespace TestSupport
