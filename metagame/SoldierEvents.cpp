/*
 * Builds the XML events that report soldiers spawning, dying, being stunned or wounded, killing
 * and dropping items. The senders share one course: stop if the game or the subject is missing or
 * the event type is not enabled, fill an element, then hand it to sendElement. Checking first
 * means no element is built for an event that is not enabled. Player events identify a user by
 * machine id and need a user slot; character events take a Person and work for soldiers no user
 * controls.
 */
#include "metagame/MetaGameInterface.h"

#include "app/UserInitData.h"
#include "game/facets/GameServices.h"
#include "items/ItemSpecification.h"
#include "items/PickupId.h"
#include "metagame/CharacterElement.h"
#include "metagame/PlayerElement.h"
#include "metagame/ViewText.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

#include <tinyxml.h>

// What the metagame hears of soldiers and of the users' soldiers.

namespace {

// Methods count from 1 while the table counts from 0: 1 gives hit and 4 gives drive_over. Any
// other number, such as 0 or 5, gives an empty hint, so the range test must precede the table
// access.
const char* killMethodHint(int32_t method) {
    static const char* const HINTS[] = {"hit", "blast", "stab", "drive_over"};
    return method >= 1 && method <= 4 ? HINTS[method - 1] : "";
}

// Appends the player element of the machine under the name; false when the
// machine names no user slot.
bool addEventPlayerChild(TiXmlElement& event, GameServices& game, const char* name, int32_t machineId) {
    const UserInitData* user = findUserSlot(game, machineId);
    if (!user)
        return false;
    TiXmlElement player(name);
    // The player element is filled before it is inserted, since the event keeps a copy.
    writePlayerElement(player, game, *user, machineId);
    event.InsertEndChild(player);
    return true;
}

// The false leaves the equipment out of the character element; only the character query can ask
// for it.
void addEventCharacterChild(TiXmlElement& event, const ObjectRegistry& registry, const BlockGrid& grid,
                            const char* name, const Person& person) {
    TiXmlElement character(name);
    writeCharacterElement(character, registry, grid, person.getId(), false);
    event.InsertEndChild(character);
}

}  // namespace

void MetaGameInterface::sendPlayerSpawnEvent(int32_t machineId) {
    GameServices* game = getGame();
    if (!game || !isEventEnabled(META_EVENT_PLAYER_SPAWN))
        return;
    TiXmlElement event("player_spawn");
    // When the machine has no user slot the event is dropped, because it would not say which
    // player it is about. The die, stun and wound events follow the same rule.
    if (addEventPlayerChild(event, *game, "player", machineId))
        sendElement(event);
}

void MetaGameInterface::sendPlayerDieEvent(int32_t machineId, int32_t flag) {
    GameServices* game = getGame();
    if (!game || !isEventEnabled(META_EVENT_PLAYER_DIE))
        return;
    TiXmlElement event("player_die");
    // The callers' flag is 0 for a death in combat, 1 for a forced one.
    event.SetAttribute("combat", flag == 0 ? 1 : 0);
    // The player is named target here and in the stun and wound events, the same name the kill
    // event gives to its victim.
    if (addEventPlayerChild(event, *game, "target", machineId))
        sendElement(event);
}

void MetaGameInterface::sendPlayerStunEvent(int32_t machineId) {
    GameServices* game = getGame();
    if (!game || !isEventEnabled(META_EVENT_PLAYER_STUN))
        return;
    TiXmlElement event("player_stun");
    if (addEventPlayerChild(event, *game, "target", machineId))
        sendElement(event);
}

void MetaGameInterface::sendPlayerWoundEvent(int32_t machineId) {
    GameServices* game = getGame();
    if (!game || !isEventEnabled(META_EVENT_PLAYER_WOUND))
        return;
    TiXmlElement event("player_wound");
    if (addEventPlayerChild(event, *game, "target", machineId))
        sendElement(event);
}

void MetaGameInterface::sendPlayerKillEvent(int32_t killerMachineId, int32_t targetMachineId, const std::string& key,
                                            int32_t method) {
    GameServices* game = getGame();
    if (!game || !isEventEnabled(META_EVENT_PLAYER_KILL))
        return;
    // Both slots are checked before anything is built, so the event has either both players or is
    // not sent. This is also why the results of the two addEventPlayerChild calls below can be
    // ignored.
    if (!findUserSlot(*game, killerMachineId) || !findUserSlot(*game, targetMachineId))
        return;
    TiXmlElement event("player_kill");
    event.SetAttribute("key", key);
    event.SetAttribute("method_hint", killMethodHint(method));
    addEventPlayerChild(event, *game, "killer", killerMachineId);
    addEventPlayerChild(event, *game, "target", targetMachineId);
    sendElement(event);
}

// Returns true only when the event was handed on; a missing person, no game or a disabled event
// type gives false.
bool MetaGameInterface::sendCharacterSpawnEvent(const Person* person) {
    GameServices* game = getGame();
    if (!person || !game || !isEventEnabled(META_EVENT_CHARACTER_SPAWN))
        return false;
    TiXmlElement event("character_spawn");
    event.SetAttribute("character_id", person->getId());
    addEventCharacterChild(event, game->getRegistry(), game->getBlockGrid(), "character", *person);
    sendElement(event);
    return true;
}

void MetaGameInterface::sendCharacterDieEvent(const Person* person) {
    GameServices* game = getGame();
    if (!person || !game || !isEventEnabled(META_EVENT_CHARACTER_DIE))
        return;
    TiXmlElement event("character_die");
    event.SetAttribute("character_id", person->getId());
    addEventCharacterChild(event, game->getRegistry(), game->getBlockGrid(), "character", *person);
    sendElement(event);
}

void MetaGameInterface::sendCharacterKillEvent(const Person* killer, const Person* target, const std::string& key,
                                               int32_t method) {
    GameServices* game = getGame();
    if (!target || !game || !isEventEnabled(META_EVENT_CHARACTER_KILL))
        return;
    TiXmlElement event("character_kill");
    event.SetAttribute("key", key);
    event.SetAttribute("method_hint", killMethodHint(method));
    // A kill may have no known killer. The event is still sent, with a target child only, so a
    // receiver must not count on the killer child. A missing target, in contrast, stops the event.
    if (killer)
        addEventCharacterChild(event, game->getRegistry(), game->getBlockGrid(), "killer", *killer);
    addEventCharacterChild(event, game->getRegistry(), game->getBlockGrid(), "target", *target);
    sendElement(event);
}

void MetaGameInterface::sendItemDropEvent(const Character* character, const PickupId& item, int32_t targetContainer) {
    GameServices* game = getGame();
    if (!character || !game || !isEventEnabled(META_EVENT_ITEM_DROP))
        return;
    int32_t machineId = -1;
    // The id is set back to -1 when the lookup fails, whatever it may have written meanwhile. A
    // drop by a soldier without a user is thus reported with the player_id -1.
    if (!game->getCharacterMachineId(character, &machineId))
        machineId = -1;
    TiXmlElement event("item_drop_event");
    event.SetAttribute("character_id", character->getPersonId());
    event.SetAttribute("item_class", item.getKind());
    event.SetAttribute("item_type_id", item.getItemIndex());
    event.SetAttribute("target_container_type_id", targetContainer);
    // An item without a specification has no item_key attribute at all; its class and type id
    // still tell what was dropped.
    if (const ItemSpecification* spec = item.getSpecification())
        event.SetAttribute("item_key", spec->key);
    event.SetAttribute("position", metaVectorText(character->getPosition()).c_str());
    event.SetAttribute("player_id", machineId);
    sendElement(event);
}
