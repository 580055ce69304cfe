/*
 * Changes what a soldier carries, on the side where a change starts and again where its event is
 * replayed. An operation first records an event holding its arguments, then asks skipsApply
 * whether to stop there, and only after that touches the soldier. Replaying an event calls the
 * same operation with replaying set, so both routes share one body. The order matters: recording
 * comes before the null and state checks, so an event is written even when nothing changes here.
 */
#include "network/Interaction.h"

#include "app/headless/AuralManagerInterface.h"
#include "core/Log.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/ItemContainer.h"
#include "items/PickupId.h"
#include "items/Weapon.h"
#include "network/EquipHandler.h"
#include "network/EventFields.h"
#include "network/InteractionEvents.h"
#include "network/ItemGroupConsume.h"
#include "network/ItemGroupTransfer.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"

// Items changing hands: pick-ups, transfers, equipping, using up and refills.

namespace {

// Played where a soldier's primary weapon was exchanged.
const int32_t REPLACE_WEAPON_SOUND = 12;

}  // namespace

void Interaction::resupplyCharacter(Character* character, bool replaying) {
    record(characterBlockStream(character), replaying, RefillGrenadesEvent{character});
    if (skipsApply(replaying) || !character)
        return;
    character->refillGrenades();
}

bool RefillGrenadesEvent::replay(Interaction& to, GameServices&) const {
    to.resupplyCharacter(character, true);
    return true;
}

void Interaction::replacePrimaryWeapon(Character* character, int32_t weaponIndex, int32_t weaponSyncId,
                                       bool replaying) {
    // A negative id asks for a fresh one. It is drawn before recording, so the event carries the
    // very id that spawnWeapon gets below, and a replay passes that id on instead of drawing its
    // own.
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    record(characterBlockStream(character), replaying, ReplacePrimaryWeaponEvent{character, weaponIndex, weaponSyncId});
    // A dead soldier, or one without a primary weapon, keeps things as they are, though the event
    // has been recorded by now.
    if (skipsApply(replaying) || !character || !mGame || character->isDead())
        return;
    Weapon* old = character->getPrimaryWeapon();
    if (!old)
        return;
    // Must be read before the slot is emptied: it decides whether the replacement also becomes the
    // weapon in hand, or the soldier goes on holding something else.
    const bool wasCurrent = character->getCurrentWeapon() == old;
    character->setPrimaryWeapon(nullptr, true);
    if (wasCurrent)
        character->setCurrentWeapon(nullptr);
    const Ogre::Vector3 at = old->getPosition();
    // The old weapon is dropped and goes at once.
    mGame->addWeapon(old);
    old->setLifetime(true, -1.0f);
    // The replacement is spawned into the world at the old weapon's position, given to the
    // soldier, and then taken out of the world's weapons. If none is spawned, the primary slot
    // stays empty.
    Weapon* replacement = mGame->spawnWeapon(weaponIndex, at, Ogre::Vector3::ZERO, std::string(), weaponSyncId);
    if (replacement) {
        character->setPrimaryWeapon(replacement, true);
        mGame->removeWeapon(replacement);
        if (wasCurrent)
            character->setCurrentWeapon(replacement);
    }
    if (Aural::ManagerInterface* sound = mGame->getAuralManager())
        sound->playSoundAt(REPLACE_WEAPON_SOUND, character->getPosition(), 0.5f, -1.0f);
}

bool ReplacePrimaryWeaponEvent::replay(Interaction& to, GameServices&) const {
    to.replacePrimaryWeapon(character, weaponIndex, weaponSyncId, true);
    return true;
}

void Interaction::spendWeaponShield(Character* character, int32_t shieldIndex, bool replaying) {
    record(characterPositionStream(character), replaying, SpendWeaponShieldEvent{character, shieldIndex});
    if (skipsApply(replaying) || !character)
        return;
    Weapon* weapon = character->getCurrentWeapon();
    const WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr;
    // The sign is tested before the cast, because -1 as size_t would be a huge number. With two
    // shields, indexes 0 and 1 pass, while -1 and 2 do nothing.
    if (spec && shieldIndex >= 0 && size_t(shieldIndex) < spec->shields.size())
        weapon->breakShield(shieldIndex);
}

bool SpendWeaponShieldEvent::replay(Interaction& to, GameServices&) const {
    to.spendWeaponShield(character, shieldIndex, true);
    return true;
}

void Interaction::pickUpToBackpack(Character* character, const PickupId& item, bool replaying) {
    record(characterBlockStream(character), replaying, PickUpToBackpackEvent{character, item});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    ItemGroupTransfer transfer(mGame, character, BACKPACK_ITEM_CONTAINER, false);
    // The item is a const reference, so a local copy is what gets split into the transfer.
    PickupId parts(item);
    parts.extract(transfer);
    if (transfer.getMovedCount() > 0)
        character->playPickupSound();
    // The request is cleared even when nothing moved; only the sound depends on the count.
    character->clearEquipRequest();
}

bool PickUpToBackpackEvent::replay(Interaction& to, GameServices&) const {
    to.pickUpToBackpack(character, item.get(), true);
    return true;
}

void Interaction::transferItems(Character* character, const PickupId& item, int32_t targetContainer, int32_t flag,
                                bool replaying) {
    // The flag shrinks to a bool in the event: a 5 is recorded as true and comes back from the
    // replay as 1.
    record(characterBlockStream(character), replaying, TransferItemsEvent{character, item, targetContainer, flag != 0});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    // An unknown kind would take the parts out of their sources and put
    // them nowhere.
    if (targetContainer < WORLD_ITEM_CONTAINER || targetContainer > NO_ITEM_CONTAINER) {
        // Both ends of the range are valid kinds. This return also leaves the transfer request
        // uncleared.
        log("WARNING, item transfer to unknown container " + std::to_string(targetContainer));
        return;
    }
    ItemGroupTransfer transfer(mGame, character, targetContainer, flag != 0);
    PickupId parts(item);
    parts.extract(transfer);
    if (targetContainer == BACKPACK_ITEM_CONTAINER && transfer.getMovedCount() > 0)
        character->playPickupSound();
    character->clearTransferRequest();
}

bool TransferItemsEvent::replay(Interaction& to, GameServices&) const {
    to.transferItems(character, item.get(), targetContainer, flag ? 1 : 0, true);
    return true;
}

void Interaction::equipItem(Character* character, const PickupId& item, int32_t slot, int32_t weaponSyncId,
                            bool replaying) {
    // As with the primary weapon, the id is settled before recording so that the handler here and
    // the one in a replay work with the same number.
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    record(characterBlockStream(character), replaying, EquipItemEvent{character, item, slot, weaponSyncId});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    EquipHandler handler(mGame, character, slot, weaponSyncId);
    PickupId parts(item);
    parts.pickup(handler);
    character->clearEquipRequest();
}

bool EquipItemEvent::replay(Interaction& to, GameServices&) const {
    to.equipItem(character, item.get(), slot, weaponSyncId, true);
    return true;
}

void Interaction::consumeItems(Character* character, const PickupId& item, bool replaying) {
    record(characterBlockStream(character), replaying, ConsumeItemsEvent{character, item});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    // The consumer receives the parts through extract, just as the transfers do, but has no target
    // container.
    ItemGroupConsume consume(mGame, character);
    PickupId parts(item);
    parts.extract(consume);
}

bool ConsumeItemsEvent::replay(Interaction& to, GameServices&) const {
    to.consumeItems(character, item.get(), true);
    return true;
}
