/*
 * Keeps what a soldier is told to do, what he carries and how his body stands in the world.
 * Control calls mostly record a button, a target or a request to be read later, while squad
 * settings, spotting and detonation act at once on the person or the game's interaction. The
 * constructor resets the soldier, init binds him to a game and setPerson gives him an identity;
 * reset brings him back to a fresh state. While animated he is moved through the body particle,
 * and after death through the skeleton. Game, person, body, skeleton and visual can each be
 * absent, hence the many tests.
 */
#include "soldiers/Character.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualObject.h"
#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "config/SquadConfig.h"
#include "config/StaticObjectSpec.h"
#include "config/TextTable.h"
#include "core/Log.h"
#include "core/State.h"
#include "core/physics/Animation.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "items/FreeItem.h"
#include "items/Grenade.h"
#include "items/ItemRules.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "progression/Journal.h"
#include "soldiers/CharacterController.h"
#include "soldiers/CharacterOrder.h"
#include "soldiers/Person.h"
#include "soldiers/TaxiRequest.h"
#include "world/BlockGrid.h"
#include "world/DisplayOffset.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// Squad configurations as the game lists them; none outside a game.
int32_t squadConfigCount(const ContentTables* content) {
    return content ? int32_t(content->getSquadConfigs().size()) : 0;
}

// Played when a living soldier goes into deep water.
const int32_t SPLASH_SOUND = 62;

// Turns a channel into an array index; the squad command methods go through it, so a bad channel
// throws instead of reaching past the arrays.
size_t checkedChannel(int32_t channel) {
    if (channel < 0 || channel >= Character::SQUAD_CHANNEL_COUNT)
        throw std::out_of_range("squad command channel " + std::to_string(channel));
    return size_t(channel);
}

// The next soldier's creation number; never reused in the process.
uint64_t nextCreationNumber = 0;

}  // namespace

// Sorts soldiers by order of creation, which does not depend on where they lie in memory. A null
// has no number, so a pair with a null in it falls back to comparing pointers, and two nulls count
// as equal.
bool CharacterOrder::operator()(const Character* a, const Character* b) const {
    if (!a || !b)
        return std::less<const Character*>()(a, b);
    return a->getCreationNumber() < b->getCreationNumber();
}

// The list lets the buttons be stepped, restored and cleared together. A button's place in it is
// the index getButton takes, so reordering changes what callers get.
Character::Character()
    : buttons{&jumpButton,     &runButton,   &crouchButton, &proneButton,
              &fireButton,     &aimButton,   &grenadeButton, &reloadButton,
              &stabButton,     &callButton,  &squadCommandButtons[0], &squadCommandButtons[1],
              &spareButton} {
    creationNumber = nextCreationNumber++;
    reset();
    // Input can reach a soldier before init binds it to its game: the
    // network records it all the same.
    controller.reset(new CharacterController());
    controller->setTarget(this);
}

Character::~Character() {
    skeleton.reset();
    stateTree.reset();
    controller.reset();
    knife.reset();
    delete primaryWeapon;
    primaryWeapon = nullptr;
    delete secondaryWeapon;
    secondaryWeapon = nullptr;
    // This points at one of the soldier's weapons and owns nothing, so it is cleared and not
    // deleted.
    currentWeapon = nullptr;
    visual.reset();
    taxiRequests.clear();
    vehicleRequests.clear();
    handle.clear();
}

void Character::init(const std::string& newName, GameServices* newGame, int32_t newModelIndex,
                     int32_t newSoldierGroupId) {
    game = newGame;
    blockGrid = game ? &game->getBlockGrid() : nullptr;
    presentation = game;
    name = newName;
    soldierGroupId = newSoldierGroupId;
    modelIndex = newModelIndex;
    // There may be no person yet, so the default stands in until setPerson finds the specification
    // of the person's soldier group.
    characterSpec = getDefaultCharacterSpec();
    createSkeleton();
    // The constructor's controller is deleted here, along with whatever it still held.
    controller.reset(new CharacterController());
    controller->attach(game, this);
    // A new soldier's controller works as the session's others do.
    controller->setApplying(game ? game->isApplyingCharacterControls() : true);
    controller->setRecording(game ? game->isRecordingCharacterControls() : false);
}

void Character::setStateTree(State* tree) {
    stateTree.reset(tree);
}

// Controls.

void Character::aim(bool down, const Ogre::Vector3& target) {
    // The target is taken only while the button is down, so a release keeps the last one. Fire,
    // grenade and call work the same way.
    if (aimButton.set(down) == ButtonState::DOWN)
        aimTarget = target;
}

void Character::fire(bool down, const Ogre::Vector3& target) {
    if (fireButton.set(down) == ButtonState::DOWN)
        fireTarget = target;
}

void Character::throwGrenade(bool down, const Ogre::Vector3& target) {
    if (grenadeButton.set(down) == ButtonState::DOWN)
        grenadeTarget = target;
}

void Character::requestCall(bool down, int32_t index, const Ogre::Vector3& target) {
    if (callButton.set(down) == ButtonState::DOWN) {
        callTarget = target;
        callIndex = index;
    }
}

// Steps through 0 up to the cap, with -1 as one more place above the cap. With a cap of 10,
// stepping up from 9 gives 10, then -1, and stays there; stepping down from -1 gives 10, then 9.
// At 0 a step down changes nothing.
void Character::changeSquadSize(int32_t delta) {
    if (!person)
        return;
    const int32_t max = person->getMaxSquadSize();
    int32_t size = person->getSquadSizeSetting();
    if (size < 0) {
        if (delta < 0)
            size = max;
    } else if (delta < 0) {
        // A larger step stops at zero: 2 with a step of -3 gives 0, not -1, which would mean the
        // place above the cap.
        size = std::max(size + delta, 0);
    } else if (size < max) {
        // Only a peer's byte carries a step above one; it never passes the cap.
        size = std::min(size + delta, max);
    } else {
        size = -1;
    }
    person->setSquadSizeSetting(size);
}

// Sets the size directly under the rules changeSquadSize keeps: with a cap of 10, 14 becomes 10
// and -7 becomes -1.
void Character::setSquadSize(int32_t size) {
    if (!person)
        return;
    const int32_t max = person->getMaxSquadSize();
    if (size < 0)
        size = -1;
    else if (size > max)
        size = max;
    person->setSquadSizeSetting(size);
}

void Character::cycleSquadConfig(int32_t delta) {
    if (!person)
        return;
    const int32_t count = squadConfigCount(game ? &game->getContent() : nullptr);
    int32_t index = person->getSquadConfigIndex() + delta;
    // Past either end the index goes to the opposite end, whatever the size of the step. With four
    // configurations, 3 + 1 gives 0 and 0 - 1 gives 3, but 2 + 3 also gives 0.
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    person->setSquadConfigIndex(index);
    // The choice is stored for any soldier; the message appears only if he is the player's own
    // character and there is a display.
    if (!game || game->getPlayerCharacter() != this || !game->getHud())
        return;
    if (const SquadConfig* config = game->getContent().getSquadConfig(index))
        game->getHud()->addMessage(config->name + " enabled", -1.0f, 0);
}

void Character::spotVehicle(bool, Vehicle* spotted) {
    if (game && game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->spotVehicle(spotted, this, getFactionId(), false);
}

void Character::requestFollow(Character* other) {
    // The request is lodged with the other soldier, naming this one as the asker. In slave mode it
    // is not made, but the words are still spoken.
    if (other && game && !game->isSlaveMode())
        other->addTaxiRequest(this);
    if (characterSpec)
        say(characterSpec->texts.getRandom("Hey, wait up"));
}

void Character::detonate(Grenade* grenade) {
    // Only the person who threw the grenade can set it off; anyone else's call is dropped.
    if (!grenade || !person || grenade->getThrower() != person)
        return;
    if (game && game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->detonateGrenade(grenade, false);
}

// Equip and transfer requests share requestTarget, so just one may be pending. Taking one clears
// the other, which would otherwise be read with a target that was not meant for it.
void Character::requestEquip(const PickupId& id, int32_t intoSlot, int32_t target) {
    if (!characterSpec || !characterSpec->CAN_USE_INVENTORY)
        return;
    equipRequest = id;
    equipIntoSlot = intoSlot;
    requestTarget = target;
    clearTransferRequest();
}

void Character::requestTransfer(const PickupId& id, int32_t container) {
    if (!characterSpec || !characterSpec->CAN_USE_INVENTORY)
        return;
    // Clears the rival request for the same reason as requestEquip does.
    clearEquipRequest();
    transferRequest = id;
    requestTarget = container;
}

void Character::clearEquipRequest() {
    equipRequest.clear();
}

void Character::clearTransferRequest() {
    transferRequest.clear();
}

void Character::sayText(const std::string& text, bool alert) {
    say(text);
    // An alerting line also places a combat event where the soldier stands, under his faction.
    // Without a person there is no faction or block to give, so he merely speaks.
    if (alert && game && person)
        game->getBlockGrid().addCombatEvent(getPosition(), person->getWorldBlock(), person->getFactionId(), -1);
}

void Character::sayPhrase(const std::string& key, bool alert, int32_t variant) {
    if (!characterSpec)
        return;
    TextTable& texts = characterSpec->texts;
    // A negative variant draws a random line for the key; zero and up pick a fixed one.
    const std::string& text = variant < 0 ? texts.getRandom(key) : texts.get(key, variant);
    // An empty line is dropped whole: nothing is said and no alert is raised.
    if (!text.empty())
        sayText(text, alert);
}

void Character::cancelMoveOrder() {
    if (person)
        person->clearMoveOrder();
}

// Buttons.

bool Character::isSquadCommandPressed(int32_t channel) const {
    return squadCommandButtons[checkedChannel(channel)].isDown();
}

const Ogre::Vector3& Character::getSquadCommandTarget(int32_t channel) const {
    return squadCommandTargets[checkedChannel(channel)];
}

bool Character::isSquadCommandFresh(int32_t channel) const {
    return squadCommandFresh[checkedChannel(channel)];
}

void Character::markSquadCommandFresh(int32_t channel) {
    squadCommandFresh[checkedChannel(channel)] = true;
}

void Character::releaseSquadCommandButton(int32_t channel) {
    // reset also wipes the button's history, so this release is not latched as a change for the
    // next step.
    squadCommandButtons[checkedChannel(channel)].reset(false);
}

void Character::forEachButton(void (ButtonState::*operation)()) {
    for (ButtonState* button : buttons)
        (button->*operation)();
}

// Puts the buttons back to the state before the latched change and drops the latch. It has to run
// between two steps: step does not clear the latch itself, so a brief press would otherwise stay
// down.
void Character::restoreButtons() {
    forEachButton(&ButtonState::restore);
}

// Makes a press shorter than a tick visible. Pressed and released between steps, a button is up
// with a latched press; step notes up as the previous state and sets it down. The restore that
// follows returns it to up.
void Character::stepButtons() {
    forEachButton(&ButtonState::step);
}

const ButtonState& Character::getButton(int32_t index) const {
    if (index < 0 || index >= BUTTON_COUNT)
        throw std::out_of_range("button " + std::to_string(index));
    return *buttons[index];
}

void Character::clearControls() {
    for (ButtonState* button : buttons)
        button->reset(false);
    // Running is the default, so this button starts held. It must follow the loop, which releases
    // it with the rest.
    runButton.reset(true);
    moveDirection = Ogre::Vector3::ZERO;
    fireTarget = Ogre::Vector3::ZERO;
    aimTarget = Ogre::Vector3::ZERO;
    grenadeTarget = Ogre::Vector3::ZERO;
    callTarget = Ogre::Vector3::ZERO;
    for (Ogre::Vector3& target : squadCommandTargets)
        target = Ogre::Vector3::ZERO;
    appliedMoveDirection = Ogre::Vector3::ZERO;
    callIndex = -1;
    equipRequest = PickupId(game);
    transferRequest = PickupId(game);
    squadDismounted = false;
}

// Lifecycle.

void Character::setPerson(Person* newPerson) {
    // A null person unlinks the soldier and drops the handle to him. This has to happen before
    // another person is set, as a soldier whose handle is still in use stops the game with a fatal
    // error.
    if (!newPerson) {
        handle.clear();
        handle.release();
        person = nullptr;
        return;
    }
    if (!handle.isEmpty()) {
        log("CHECK: setting new person to character, while old still exists");
        fatalError();
    }
    person = newPerson;
    handle = ZKT::Handle<Character>(this);
    // Someone already dead gets his body in the fallen state at once, since die ignores the dead
    // and would not do it.
    if (person->isDead())
        switchToSkeleton();
    if (game) {
        // The soldier group decides the specification, with the default for a group that has none.
        // If the faction isn't found, the earlier specification stays. The group itself is used
        // untested, so the person's group id must be valid in his faction.
        if (const Faction* faction = game->getRegistry().getFaction(person->getFactionId())) {
            SoldierGroup* group = faction->getSoldierGroup(person->getSoldierGroupId());
            characterSpec = group->getCharacterSpec() ? group->getCharacterSpec() : getDefaultCharacterSpec();
        }
    }
    if (visual)
        visual->onPersonSet();
}

void Character::reset() {
    actionsBlocked = false;
    keepsItemsOnDeath = false;
    respawnWithItemsMark = 0;
    // Has to run before the wounded flag is cleared below, because that flag decides whether the
    // items are destroyed or dropped.
    if (dieFlag)
        applyDeathItemLoss();
    dieFlag = false;

    delete primaryWeapon;
    primaryWeapon = nullptr;
    delete secondaryWeapon;
    secondaryWeapon = nullptr;
    currentWeapon = nullptr;

    // Set before setWaterState below, which then leaves the skeleton alone and resets only body
    // and visual.
    animated = true;
    crouching = false;
    triggerHeld = false;
    proneFlag = false;
    fireIndicatorTimer = 0.0f;
    firingDuration = 0.0f;
    lastFireTarget = Ogre::Vector3::ZERO;
    staticObjectCollision = true;
    setGroundContact(false, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, nullptr);
    setWaterState(0);
    primarySelected = true;
    if (visual)
        visual->onDryLand();

    clearControls();

    stunned = false;
    wounded = false;
    animationPlayers[0].stop();
    animationPlayers[1].stop();
    stateFlags.reset();
    if (stateTree)
        stateTree->exit();
    // Takes away the fall that switchToSkeleton gave the skeleton, now that animation leads again.
    if (skeleton)
        skeleton->setAcceleration(Ogre::Vector3::ZERO);

    holdMode = 0;
    visible = false;
    poseFresh = false;
    coverObject = nullptr;
    wallDirection = Ogre::Vector3::UNIT_X;
    orientation = Ogre::Quaternion::IDENTITY;
    bodyOrientation = Ogre::Quaternion::IDENTITY;
    orientationsMade = false;
    aimDirection = Ogre::Vector3::UNIT_X;
    targetAimDirection = Ogre::Vector3::UNIT_X;
    forward = Ogre::Vector3::UNIT_X;
    upDirection = Ogre::Vector3::UNIT_Y;
    bodyRemovalState = 0;
    bodyRemovalTimer = 0.0f;
    leftByPlayer = false;
    smoothingOffset = Ogre::Vector3::ZERO;
    positionHistory.clear();
    receivedPositions.clear();
    squadOrderCooldown = 0.0f;
    grenadeInHand.release();
    squadMemberCount = 0;
    holdDirection = Ogre::Vector3::UNIT_Z;

    // The vehicle's slot still names this soldier, so leaving goes through setVehicle to empty it.
    setVehicle(nullptr, -1);
    taxiRequests.clear();
    vehicleRequests.clear();
    medicHandle.release();
    vehicleContactFactor = 1.0f;
    vehicleTask = VehicleTask();
}

// Settles what a death costs, once: the flag is cleared at the end, so a second call does nothing.
// A soldier who was not wounded loses weapons and items outright, from his hands and from the
// person's record. A wounded one drops them.
void Character::applyDeathItemLoss() {
    if (!dieFlag || !person)
        return;
    if (!wounded) {
        delete primaryWeapon;
        primaryWeapon = nullptr;
        delete secondaryWeapon;
        secondaryWeapon = nullptr;
        person->setPrimaryWeapon(-1);
        person->setSecondaryWeapon(-1);
        currentWeapon = nullptr;
        person->emptyItems();
    } else {
        dropItems();
    }
    dieFlag = false;
}

// The flag says whether this death costs the items, but nothing is taken here: applyDeathItemLoss
// does that later, from reset at the latest. A second call for the same death is ignored, so the
// first flag stands.
void Character::die(bool flag) {
    if (!person || person->isDead())
        return;
    dieFlag = flag;
    person->setDead(true);
    switchToSkeleton();
}

// Body and physics.

void Character::createBody() {
    // A soldier gets one body; later calls change nothing. It starts at the origin and has to be
    // placed afterwards.
    if (!game || !game->getBodyParticleSystem() || body)
        return;
    body = game->getBodyParticleSystem()->addParticle(Ogre::Vector3::ZERO, 1.0f);
}

void Character::switchToSkeleton() {
    animated = false;
    if (!skeleton)
        return;
    skeleton->setAcceleration(Ogre::Vector3(0.0f, characterSpec ? characterSpec->GRAVITY : 0.0f, 0.0f));
    // The skeleton may still count as at rest from before. Left so, isDeadBodyAtRest could report
    // the body settled before it has fallen.
    skeleton->particleSystem().setAtRest(false);
}

// State 1 is deep water, 2 shallow, anything else dry land. The splash plays on each call with 1
// for a living soldier on foot, so callers should report changes of state and not repeat the same
// one.
void Character::setWaterState(int32_t state) {
    waterState = state;
    const bool water = state == 1;
    if (water && person && !person->isDead() && !vehicle && game && game->getAuralManager())
        game->getAuralManager()->playSoundAt(SPLASH_SOUND, getPosition(), 0.3f, -1.0f);
    // Only a skeleton that animation no longer drives takes water gravity and damping.
    if (!animated && skeleton && characterSpec) {
        skeleton->setAcceleration(
            Ogre::Vector3(0.0f, water ? characterSpec->SWIMMING_GRAVITY : characterSpec->GRAVITY, 0.0f));
        for (const auto& particle : skeleton->particleSystem().particles())
            particle->setDamping(water ? 0.9f : 1.0f);
    }
    if (body)
        body->setDamping(water ? 1.063f : 1.0f);
    if (visual) {
        // Shallow water takes the land settings, then the water display.
        if (!water)
            visual->onDryLand();
        if (water || state == 2)
            visual->onWater();
    }
    // A settled corpse has to be woken, or the new gravity would not move it.
    if (!animated && skeleton && person && person->isDead())
        skeleton->particleSystem().setAtRest(false);
}

void Character::moveBody(const Ogre::Vector3& offset) {
    // With the skeleton in charge the push goes to the midspine particle alone. If no bone has
    // that name, nothing moves, and the body particle is not used instead.
    if (!animated && skeleton) {
        for (const auto& bone : skeleton->bones()) {
            if (bone->name == "midspine") {
                bone->particle->displace(offset);
                return;
            }
        }
        return;
    }
    if (body)
        body->displace(offset);
    else
        placeWithoutBody += offset;
}

// Decides what a touching vehicle does to the soldier: run him over, serve as cover, or neither.
// His own vehicle is ignored.
void Character::onVehicleContact(Vehicle* contact, const Ogre::Vector3& normal, float depth) {
    if (!contact || contact == vehicle)
        return;
    // While he climbs in he already holds a seat but may not be linked to the vehicle yet. Without
    // this test he could be run over by the one he is boarding.
    if (isStateFlagSet(ENTERING_VEHICLE_FLAG)) {
        for (int32_t seat = 0; seat < contact->getSeatCount(); ++seat)
            if (contact->getSlotCharacter(seat) == this)
                return;
    }
    const Ogre::Vector3 velocity = contact->getVelocity();
    const float speed = velocity.length();
    const VehicleSpec* spec = contact->getSpec();
    if (depth > 0.001f && spec) {
        // A negative limit switches its test off. Velocities are multiplied by 60 before they are
        // compared: a speed of 0.2 counts as 12 and exceeds a limit of 10.
        const bool fast = spec->max_character_collision_speed >= 0.0f &&
                          speed * 60.0f > spec->max_character_collision_speed;
        // Looks only at the part of the motion along the contact normal. A vehicle sliding past at
        // a right angle to it scores 0 here, however fast it is.
        const bool fastOnNormal = spec->max_character_collision_speed_on_normal >= 0.0f &&
                                  velocity.dotProduct(normal) * 60.0f > spec->max_character_collision_speed_on_normal;
        if (fast || fastOnNormal) {
            if (game && game->getRegistry().getInteraction())
                game->getRegistry().getInteraction()->runOverCharacter(this, normal * depth, contact, false);
            return;
        }
    }
    // Only a vehicle that is practically standing still gives cover. A slow one neither hurts him
    // nor changes the cover he has.
    if (speed < 0.01f)
        setCoverObject(contact->getCollisionObject());
}

void Character::setCoverObject(StaticObject* object) {
    // The journal hears of it only when the object changes, so staying against the same one is
    // noted once. Letting go and coming back counts anew. Only the player's own character is
    // noted.
    if (object && object != coverObject && game && game->getPlayerCharacter() == this && game->getJournal()) {
        const StaticObjectSpec* spec = object->getSpecification();
        if (object->isDestructible() && object->isIntact() && spec && spec->destroy_on_stab)
            game->getJournal()->onMoveAgainstStabbableStaticObject();
    }
    coverObject = object;
}

void Character::touchStaticObject(StaticObject* object) {
    setCoverObject(object);
    // Unlike the journal note, the resupply is asked for at every touch. A null object simply
    // clears the cover.
    if (object && object->isSupplyCrate() && game && game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->resupplyCharacter(this, false);
}

Ogre::Vector3 Character::getPreviousPosition() const {
    // Without a body there is no earlier position, so the kept place is returned; getVelocity
    // gives zero to match.
    return body ? body->oldPosition() : placeWithoutBody;
}

Ogre::Vector3 Character::getVelocity() const {
    return body ? body->velocity() : Ogre::Vector3::ZERO;
}

// Identity and links.

int32_t Character::getPersonId() const {
    return person ? person->getId() : -1;
}

Faction* Character::getFaction() const {
    return person ? person->getFactionObject() : nullptr;
}

float Character::getAuthority() const {
    return person ? person->getAuthority() : 0.0f;
}

void Character::setWorldBlock(WorldBlock* block) {
    if (person)
        person->setWorldBlock(block);
}

void Character::setVisual(Visual::Object* object) {
    visual.reset(object);
}

AnimationPlayer& Character::getAnimationPlayer(int32_t layer) {
    if (layer < 0 || layer > 1)
        throw std::out_of_range("animation layer " + std::to_string(layer));
    return animationPlayers[layer];
}

const Animation* Character::findAnimation(int32_t id) const {
    if (!animationTable)
        return nullptr;
    auto found = animationTable->find(id);
    return found == animationTable->end() ? nullptr : &found->second;
}

// Null means the layer plays nothing. An id that is set but missing from the table is a content
// error, and is fatal rather than passed off as an idle layer.
const Animation* Character::getLayerAnimation(int32_t layer) {
    const int32_t id = getAnimationPlayer(layer).animation();
    if (id < 0)
        return nullptr;
    const Animation* animation = findAnimation(id);
    if (!animation) {
        log("CHECK: character animation index not found, size=" +
            std::to_string(animationTable ? animationTable->size() : 0) + " index=" + std::to_string(id));
        fatalError();
    }
    return animation;
}

// Squad and vehicle.

Vehicle* Character::getVehicle(int32_t* seat) const {
    if (seat)
        *seat = seatIndex;
    return vehicle;
}

// True means he sits in a gunner's seat, not that there is a gun: a seat without turrets gives
// true with a null weapon. On false the caller's pointer is left untouched. With several turrets
// the first one counts.
bool Character::getGunnerWeapon(Weapon** weapon) const {
    if (!vehicle || seatIndex < 0 || seatIndex >= vehicle->getSeatCount())
        return false;
    const VehicleSlot& slot = vehicle->getSlots()[size_t(seatIndex)];
    if (slot.type != VehicleSlot::GUNNER)
        return false;
    if (weapon)
        *weapon = slot.turrets.empty() ? nullptr : vehicle->getTurretWeapon(slot.turrets.front());
    return true;
}

// Keeps the soldier's link and the vehicle's slot in step. Only the call with null empties the old
// slot, so a change of vehicle or seat needs that call first.
void Character::setVehicle(Vehicle* newVehicle, int32_t seat) {
    if (newVehicle) {
        seatIndex = seat;
        vehicle = newVehicle;
        vehicle->setSlotCharacter(seat, this);
        return;
    }
    // Uses the old seat index, so it must come before the index is overwritten.
    if (vehicle)
        vehicle->setSlotCharacter(seatIndex, nullptr);
    seatIndex = seat;
    vehicle = nullptr;
}

bool Character::isHiddenInVehicle() const {
    if (!vehicle || seatIndex < 0 || seatIndex >= int32_t(vehicle->getSlots().size()))
        return false;
    return vehicle->getSlots()[size_t(seatIndex)].hiding;
}

// Posture, status and combat.

void Character::setStunned(bool flag, const Ogre::Vector3& direction) {
    stunned = flag;
    // Shared with setWounded, so the latest call of either decides the direction, even one that
    // clears its flag.
    hitDirection = direction;
}

void Character::setWounded(bool flag, const Ogre::Vector3& direction) {
    wounded = flag;
    hitDirection = direction;
}

void Character::noteFired(const Ogre::Vector3& target) {
    // A shot while the indicator still runs belongs to the same burst and keeps its duration. Once
    // the timer has run out, the next shot starts from zero.
    if (!(fireIndicatorTimer > 0.0f))
        firingDuration = 0.0f;
    fireIndicatorTimer = 1.5f;
    lastFireTarget = target;
}

// Gives the number by which the weapon specification looks up accuracy. The order settles
// overlaps: crouch moving gives 4 before the crouching flag can give 3, and prone moving 6 before
// the prone flag gives 5.
int32_t Character::getStance() const {
    if (isRunning())
        return 2;
    if (isWalking())
        return 1;
    if (isCrouchMoving())
        return 4;
    if (isShootingOverWall())
        return 7;
    if (isStill())
        return 0;
    if (crouching)
        return 3;
    if (isProneMoving())
        return 6;
    if (proneFlag)
        return 5;
    return 0;
}

float Character::getStanceAccuracy() const {
    const WeaponSpec* spec = currentWeapon ? currentWeapon->getSpec() : nullptr;
    return spec ? spec->getStanceAccuracy(getStance()) : 1.0f;
}

// The first condition that holds picks the base value, so a wounded soldier who is also prone
// counts as wounded. Carried items then modify it, with a further set at night.
float Character::getDetectability() const {
    const CharacterSpec& spec = characterSpec ? *characterSpec : *getDefaultCharacterSpec();
    float value = spec.DETECTABILITY_STILL;
    if (wounded)
        value = spec.DETECTABILITY_WOUNDED;
    else if (proneFlag)
        value = spec.DETECTABILITY_PRONE;
    else if (crouching)
        value = spec.DETECTABILITY_CROUCHING;
    else if (isCrouchMoving())
        value = spec.DETECTABILITY_CROUCH_MOVING;
    else if (isWalking())
        value = spec.DETECTABILITY_WALKING;
    else if (isRunning())
        value = spec.DETECTABILITY_RUNNING;
    const ContentTables* content = game ? &game->getContent() : nullptr;
    applyItemModifiers(content, this, ItemModifiers::DETECTABILITY, value);
    if (game && game->isNight())
        applyItemModifiers(content, this, ItemModifiers::NIGHT_DETECTABILITY, value);
    // Limited once, after the modifiers, so they work on the unlimited value: 1.3 ends as 1 and
    // -0.1 as 0.
    return std::min(std::max(value, 0.0f), 1.0f);
}

bool Character::canUseVehicles() const {
    return characterSpec && characterSpec->CAN_USE_VEHICLES && !actionsBlocked;
}

void Character::setKnife(FreeItem* item) {
    knife.reset(item);
}

// Compares the weapon in hand with the one selected. A selected secondary that is used up asks for
// no change. With no secondary at all the answer is still yes while he holds something, which
// leads to empty hands.
bool Character::needsWeaponChange() const {
    if (primarySelected)
        return currentWeapon != primaryWeapon;
    if (currentWeapon == secondaryWeapon)
        return false;
    if (secondaryWeapon && person && person->getSecondaryWeaponAmount() <= 0)
        return false;
    return true;
}

bool Character::hasMeleeWeaponInHand() const {
    const WeaponSpec* spec = currentWeapon ? currentWeapon->getSpec() : nullptr;
    // A weapon that can stab but also fires bullets or grenades does not count.
    return spec && spec->stab_enabled && !spec->hasBullet() && !spec->hasGrenade();
}

bool Character::isUsingShield() const {
    if (!secondaryWeapon)
        return false;
    // A shield also counts while a change is due or under way, in either direction. Just a soldier
    // settled on another weapon is without its cover.
    if (currentWeapon != secondaryWeapon && !needsWeaponChange() && !isChangingWeapon())
        return false;
    return secondaryWeapon->hasShields();
}

// Ground and world contact.

void Character::setGroundContact(bool contact, const Ogre::Vector3& point, const Ogre::Vector3& normal,
                                 GroundObject* object) {
    onGround = contact;
    groundContactPoint = point;
    groundNormal = normal;
    groundObject = object;
}

void Character::setSmoothingOffset(const Ogre::Vector3& offset) {
    copyVectorOrZeroIfLarge(smoothingOffset, offset);
}

// Body removal.

void Character::startBodyRemoval() {
    bodyRemovalTimer = 2.0f;
    // From here on isDeadBodyAtRest answers no, so a body being removed is not offered for removal
    // again.
    bodyRemovalState = 1;
}

bool Character::isDeadBodyAtRest() const {
    if (bodyRemovalState != 0 || !isDead())
        return false;
    // A soldier for whom the game gives a nonzero machine id is not reported, however still he
    // lies.
    if (game && game->getCharacterMachineId(this))
        return false;
    // With no skeleton there is nothing left to settle, so the body counts as at rest.
    return !skeleton || skeleton->particleSystem().isAtRest();
}
