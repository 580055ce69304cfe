// The weapons and items a soldier holds: where they sit in his hands, how
// he switches them, what he picks up and what his death leaves behind.

#include "definitions/ContentTables.h"
#include "soldiers/Character.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualObject.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Directions.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/ControllingPlayerName.h"
#include "items/Grenade.h"
#include "items/ItemKey.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/DropCount.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

namespace {

// Hold modes of the weapon in hand.
const int32_t HOLD_TWO_HANDS = 0;
const int32_t HOLD_STRONG_HAND = 1;
const int32_t HOLD_ONE_HANDED = 2;
const int32_t HOLD_WEAK_HAND = 3;

// The slot type no pickup can fill.
const int32_t UNCOLLECTABLE_SLOT = 5;

// First of PICKUP_SOUND_VARIANTS consecutive sound ids, here 47, 48 and 49; a new variant has to
// follow on directly.
const int32_t PICKUP_SOUND = 47;
const int32_t PICKUP_SOUND_VARIANTS = 3;

// Backpack items leave a dead soldier as stored items into the world.
const int32_t BACKPACK_CONTAINER = 2;
const int32_t WORLD_CONTAINER = 0;

void playRandomPickupSound(PresentationFacet* presentation, const Ogre::Vector3& position, float volume) {
    if (!presentation || !presentation->getAuralManager())
        return;
    presentation->getAuralManager()->playSoundAt(PICKUP_SOUND + randomInt() % PICKUP_SOUND_VARIANTS, position, volume, -1.0f);
}

// Fills the person's slot from a pickup part, one at a time.
class CollectHandler : public PickupId::CollectInterface {
public:
    explicit CollectHandler(Person* person) : person(person) {}

    // Adds one only if the slot already carries this item's index; a slot set to another index
    // refuses it, even when its amount is 0.
    bool collect(PickupId&, int32_t slotType, int32_t, int32_t itemIndex) override {
        if (slotType == UNCOLLECTABLE_SLOT || !person)
            return false;
        // The slot is a copy, so the raised amount counts only after setItemSlot writes it back.
        ItemSlot slot = person->getItemSlot(slotType);
        if (slot.index != itemIndex)
            return false;
        slot.amount += 1;
        person->setItemSlot(slotType, slot);
        return true;
    }

private:
    Person* person;
};

}  // namespace

// Null means no skeleton, no bone of that name or a bone without a particle, so callers test the
// result before they read a position.
Verlet::Particle* Character::findBoneParticle(const char* boneName) const {
    if (!skeleton)
        return nullptr;
    Skeleton::Bone* bone = skeleton->findBone(boneName);
    return bone ? bone->particle : nullptr;
}

// Picks the hold from the weapon's spec; empty hands or a missing spec count as two-handed. A
// strong-hand or weak-hand hold comes from setHoldMode instead, and this call replaces it.
// holdDirection is reset only when the mode changes.
void Character::updateWeaponHoldMode() {
    int32_t mode = HOLD_TWO_HANDS;
    if (currentWeapon && currentWeapon->getSpec() && !currentWeapon->getSpec()->carry_in_two_hands)
        mode = HOLD_ONE_HANDED;
    if (mode != holdMode) {
        holdMode = mode;
        holdDirection = Ogre::Vector3::UNIT_Z;
    }
}

// The direction is in the soldier's own space, since placeWeaponInHand turns it by his
// orientation. It is taken only along with a change of mode: asking for the current mode again
// keeps the old direction.
void Character::setHoldMode(int32_t mode, const Ogre::Vector3& direction) {
    if (mode == holdMode)
        return;
    holdMode = mode;
    holdDirection = direction;
}

// Reads the bone particles as they are now, so the pose has to be up to date first; swapWeapons
// calls this only if refreshPose returned true.
void Character::placeWeaponInHand() {
    if (!currentWeapon)
        return;
    Weapon& weapon = *currentWeapon;
    const Ogre::Vector3 up = groundPlaneDirection(aimDirection);
    Verlet::Particle* rightHand = findBoneParticle("righthand");
    // A model without the bone a hold needs leaves the weapon where it is.
    switch (holdMode) {
    case HOLD_TWO_HANDS: {
        Verlet::Particle* leftHand = findBoneParticle("lefthand");
        if (rightHand && leftHand) {
            weapon.setPosition(rightHand->position());
            weapon.setOrientationFromDirection(normalisedIfLong(leftHand->position() - rightHand->position()), &up);
        }
        break;
    }
    case HOLD_STRONG_HAND:
        if (rightHand) {
            weapon.setPosition(rightHand->position());
            weapon.setOrientationFromDirection(normalisedIfLong(orientation * holdDirection));
        }
        break;
    case HOLD_ONE_HANDED: {
        Verlet::Particle* elbow = findBoneParticle("rightelbow");
        if (rightHand && elbow) {
            weapon.setPosition(rightHand->position());
            // With no second hand to point at, the forearm gives the direction, from the elbow out
            // through the hand.
            weapon.setOrientationFromDirection(normalisedIfLong(rightHand->position() - elbow->position()), &up);
        }
        break;
    }
    case HOLD_WEAK_HAND: {
        Verlet::Particle* leftHand = findBoneParticle("lefthand");
        if (leftHand) {
            const Ogre::Vector3 direction = normalisedIfLong(orientation * holdDirection);
            const float offset = weapon.getSpec() ? weapon.getSpec()->weak_hand_hold : 0.0f;
            // Moves the weapon back along its own direction so that the hand meets it
            // weak_hand_hold ahead of its position: with 0.3 and direction (0, 0, 1) it sits 0.3
            // behind the hand in z.
            weapon.setPosition(leftHand->position() - direction * offset);
            weapon.setOrientationFromDirection(direction);
        }
        break;
    }
    default: {
        // Lying on the ground where it is.
        Ogre::Vector3 position = weapon.getPosition();
        position.y = getPosition().y + weapon.getRadius() * 0.8f;
        weapon.setPosition(position);
        weapon.setOrientationFromDirection(groundPlaneDirection(weapon.getForward()), &groundNormal);
        break;
    }
    }
    // On foot the same offset shifts the camera in getCameraPosition, so weapon and view move
    // together.
    weapon.setDisplayOffset(smoothingOffset);
}

// Placement that needs no skeleton: the weapon hangs one unit above the body's position and points
// along the aim, whatever the hold mode.
void Character::placeVisualsAtBody() {
    const Ogre::Vector3 position = getPosition();
    if (visual)
        visual->setPosition(position);
    if (currentWeapon) {
        currentWeapon->setPosition(position + Ogre::Vector3::UNIT_Y);
        currentWeapon->setOrientationFromDirection(aimDirection);
    }
}

void Character::setGrenadeInHand(Grenade* grenade) {
    grenadeInHand.release();
    if (grenade)
        grenadeInHand = grenade->acquireHandle();
}

Grenade* Character::getGrenadeInHand() const {
    return grenadeInHand.get();
}

void Character::placeGrenadeInHand() {
    Grenade* grenade = grenadeInHand.get();
    if (!grenade)
        return;
    if (Verlet::Particle* rightHand = findBoneParticle("righthand"))
        grenade->setPosition(rightHand->position());
}

// With updatePerson the choice is copied into the person's slot, -1 standing for no weapon;
// otherwise only the pointer here changes. The previous weapon is not deleted, which dropItems
// relies on when it hands the primary to the game.
void Character::setPrimaryWeapon(Weapon* weapon, bool updatePerson) {
    primaryWeapon = weapon;
    if (weapon)
        weapon->clearReservation();
    if (updatePerson && person)
        person->setPrimaryWeapon(weapon ? weapon->getSpecIndex() : -1);
}

void Character::setSecondaryWeapon(Weapon* weapon, bool updatePerson) {
    if (weapon && secondaryWeapon)
        log("CHECK, setting secondary weapon, already exists, memory leak");
    secondaryWeapon = weapon;
    if (weapon)
        weapon->clearReservation();
    if (updatePerson && person)
        person->setSecondaryWeapon(weapon ? weapon->getSpecIndex() : -1);
}

// Hands must be emptied with null before another weapon goes in: replacing one directly is fatal,
// as is arming a soldier who has no person. Setting the weapon already held does nothing.
void Character::setCurrentWeapon(Weapon* weapon) {
    if (weapon == currentWeapon)
        return;
    if (weapon && currentWeapon) {
        log("CHECK, setting weapon, weapon already exists");
        fatalError();
    }
    currentWeapon = weapon;
    if (!weapon)
        return;
    weapon->setLifetime(false, -1.0f);
    if (!person) {
        log("CHECK, setting weapon, person doesn't exist");
        fatalError();
    }
    if (game && game->isFovEnabled())
        weapon->setVisible(visible);
}

// Usable means a healing tool with at least one left; any other kind of secondary gives false,
// however many there are.
bool Character::hasUsableSecondary() const {
    if (!secondaryWeapon || !person)
        return false;
    const WeaponSpec* spec = secondaryWeapon->getSpec();
    return spec && spec->isHealingTool() && person->getSecondaryWeaponAmount() > 0;
}

bool Character::isHoldingUsableSecondary() const {
    return hasUsableSecondary() && secondaryWeapon == currentWeapon;
}

// Goes by the person's slot amounts, not by the weapon objects, so it can be true while nothing is
// in hand.
bool Character::hasSlotWeapon() const {
    if (!person)
        return false;
    return person->getPrimaryWeaponSlot().amount != 0 || person->getSecondaryWeaponSlot().amount != 0;
}

void Character::forwardWeaponEvent(int32_t value) {
    if (currentWeapon)
        currentWeapon->onHandEvent(value);
}

// If the current weapon equals the secondary, the primary comes next, otherwise the secondary.
// Empty hands without a secondary compare equal, null to null, and so bring out the primary. A
// missing target leaves the hands empty.
void Character::swapWeapons() {
    Weapon* target = nullptr;
    if (currentWeapon != secondaryWeapon) {
        target = secondaryWeapon;
        selectPrimaryWeapon(false);
    } else {
        target = primaryWeapon;
        selectPrimaryWeapon(true);
    }
    // The pose is refreshed after the selection and before the placing below, which reads the hand
    // bones.
    const bool posed = refreshPose(false);
    if (currentWeapon) {
        currentWeapon->removeFromWorld();
        // The target is the primary in this case, so deleting the secondary leaves it valid;
        // currentWeapon is cleared as well because it pointed to the same object.
        if (currentWeapon == secondaryWeapon && person && person->getSecondaryWeaponAmount() < 1) {
            // A used-up secondary is thrown away.
            delete secondaryWeapon;
            secondaryWeapon = nullptr;
            currentWeapon = nullptr;
        }
    }
    setCurrentWeapon(nullptr);
    setCurrentWeapon(target);
    if (target) {
        target->addToWorld();
        if (posed)
            placeWeaponInHand();
    }
}

// The primary goes into the world as the same object; grenades, secondaries and carried items are
// spawned anew, as many as dropCount gives, and backpack items are transferred. Without an
// interaction nothing is spawned or transferred, yet the grenades and both weapons are still taken
// from the person.
void Character::dropItems() {
    if (!game || !person)
        return;
    const bool player = game->getCharacterMachineId(this);
    const std::string owner = getControllingPlayerName(this);
    // Noted before swapWeapons can change the hand; the count of secondaries below needs it.
    const bool secondaryWasInHand = secondaryWeapon && currentWeapon == secondaryWeapon;
    Interaction* interaction = game->getRegistry().getInteraction();

    if (Weapon* primary = primaryWeapon) {
        if (primary != currentWeapon)
            swapWeapons();
        if (primary->isInWorld()) {
            primary->addToWorld();
            primary->setPosition(getPosition() + Ogre::Vector3(0.0f, 0.5f, 0.0f));
        }
        game->addWeapon(primary);
        setPrimaryWeapon(nullptr, true);
        primary->setPosition(primary->getPosition() + aimDirection * 0.2f);
        primary->setVelocity(aimDirection * 0.025f * randomRange(0.8f, 1.2f));
        primary->setReservedFor(owner);
        const WeaponSpec* spec = primary->getSpec();
        // The weapon has already been handed to the game, so a drop count of 0 is carried out by
        // expiring it.
        if (dropCount(1, player, spec ? &spec->dropParameters : nullptr) < 1)
            primary->expireNow();
    }

    // Loose items fall from about the middle of the body.
    const Ogre::Vector3 dropCentre = getPosition() + Ogre::Vector3(0.0f, getCurrentHeight() * 0.5f, 0.0f);
    // Three separate statements fix the order of the random draws; as constructor arguments their
    // order would be up to the compiler.
    auto scatter = [&dropCentre]() {
        const float x = randomSigned() * 0.3f;
        const float y = randomSigned() * 0.3f;
        const float z = randomSigned() * 0.3f;
        return dropCentre + Ogre::Vector3(x, y, z);
    };

    const int32_t grenades = person->getGrenadeAmount();
    if (grenades > 0) {
        if (const GrenadeSpec* spec = game->getContent().getProjectileSpec(person->getGrenadeSlot().lastIndex)) {
            const int32_t count = dropCount(grenades, player, &spec->dropParameters);
            for (int32_t i = 0; i < count && interaction; ++i)
                interaction->spawnGrenade(spec->getIndex(), scatter(), Ogre::Vector3::ZERO, false, nullptr, -1, owner,
                                          false);
        }
        person->setGrenadeAmount(0);
    }

    const int32_t rounds = person->getSecondaryWeaponAmount();
    if (rounds > 0 && secondaryWeapon) {
        int32_t left = rounds;
        // The one in hand has been spent: 3 rounds leave 2 to drop, 1 leaves none.
        if (secondaryWasInHand && secondaryWeapon->isUsedUp())
            --left;
        if (const WeaponSpec* spec = game->getContent().getWeaponSpec(person->getSecondaryWeaponIndex())) {
            const int32_t count = dropCount(left, player, &spec->dropParameters);
            for (int32_t i = 0; i < count && interaction; ++i)
                interaction->spawnWeapon(secondaryWeapon->getSpecIndex(), scatter(), Ogre::Vector3::ZERO, -1, true,
                                         owner, false);
        }
    }

    const ItemSlot& carried = person->getCarryItemSlot();
    if (carried.amount > 0) {
        if (const CarryItemSpec* spec = game->getContent().getCarryItemSpec(carried.index)) {
            const int32_t count = dropCount(carried.amount, player, &spec->dropParameters);
            for (int32_t i = 0; i < count && interaction; ++i)
                interaction->spawnCarryItem(spec->getIndex(), scatter(), Ogre::Vector3::ZERO, std::string(), -1, false);
        }
    }

    // Must come after the spawning above, which still reads the spec index from this weapon. The
    // hand lets go first so that currentWeapon does not point at a deleted object.
    if (secondaryWeapon) {
        if (currentWeapon == secondaryWeapon)
            currentWeapon = nullptr;
        delete secondaryWeapon;
        secondaryWeapon = nullptr;
        person->setSecondaryWeapon(-1);
    }
    setCurrentWeapon(nullptr);

    // A copy, so a transfer that changes the backpack cannot upset the loop.
    const std::vector<ItemKey> backpack = person->getBackpack().getItems();
    for (const ItemKey& key : backpack) {
        const PickupId item = makeStoredItemPickupId(game, key, BACKPACK_CONTAINER, std::string(), Ogre::Vector3::ZERO);
        if (interaction)
            interaction->transferItems(this, item, WORLD_CONTAINER, 1, false);
    }
}

void Character::refillGrenades() {
    if (!person || person->getGrenadeAmount() >= person->getGrenadeCapacity())
        return;
    person->setGrenadeAmount(person->getGrenadeCapacity());
    playRandomPickupSound(presentation, getPosition(), 0.8f);
}

void Character::playPickupSound() {
    playRandomPickupSound(presentation, getPosition(), 0.4f);
}

// Hands collect its own copy of the id, as the caller's is const, and plays the sound only on
// success. Without a person CollectHandler refuses whatever part it is offered.
bool Character::collectPickup(const PickupId& id) {
    PickupId pickup(id);
    CollectHandler handler(person);
    if (!pickup.collect(handler))
        return false;
    playPickupSound();
    return true;
}

bool Character::canTakeAnotherSecondary() const {
    return person && person->getSecondaryWeaponAmount() < person->getSecondaryWeaponCapacity();
}
