/*
 * Turns command elements from the metagame into changes to the running match. Each handler reads
 * its attributes into locals preset with defaults, finds its target through the game's registry,
 * and then acts through the registry's Interaction, through the game, or on the object itself. A
 * default such as -1 doubles as the mark of a missing attribute and fails the lookup that follows.
 * The handlers keep nothing between calls, so the order of commands matters only through the match
 * state they change.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "app/MatchSettings.h"
#include "app/UserInitData.h"
#include "config/CharacterAiConfigLoader.h"
#include "config/CharacterAiSpec.h"
#include "config/ContainerType.h"
#include "config/SoldierGroup.h"
#include "core/MathUtil.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "items/CallSpec.h"
#include "items/ItemKey.h"
#include "items/PickupId.h"
#include "items/Vehicle.h"
#include "metagame/CharacterElement.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/VirtualCharacter.h"

#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <cmath>

// The commands with which the metagame acts on single soldiers, players,
// vehicles and static objects.

namespace {

// The squad tag text that stands for an absent squad_tag attribute.
const char* const NO_SQUAD_TAG = "1234567890";
// The container kind that stands for none: items come from or go nowhere.
const int32_t NO_CONTAINER = 5;
// Vehicle health changes smaller than this are no change.
const float HEALTH_EPSILON = 0.00001f;
// Logged by the vehicle commands when they had no effect, be it for a missing target or, in an
// update, for values already in place.
const char* const FAILED = "failed";

// Move order classes of soldier_objective.
int32_t objectiveOrderClass(const std::string& objective) {
    // Texts are matched exactly, so a different spelling or case falls through to the last return.
    if (objective == "attack")
        return 2;
    if (objective == "none")
        return 0;
    if (objective == "protect")
        return 3;
    // Any other text gets class 1. The text "cancel" does not reach this point, since
    // handleSoldierObjective answers it before asking for a class.
    return 1;
}

// The item kind an instance class is carried as; -1 for classes that are
// not items of a soldier.
int32_t itemKindOfInstanceClass(int32_t instanceClass) {
    // The result becomes the first half of an ItemKey, so these numbers must agree with the kinds
    // that ItemKey uses. No class gives 2.
    switch (instanceClass) {
    case INSTANCE_WEAPON:
        return 0;
    case INSTANCE_PROJECTILE:
        return 1;
    case INSTANCE_CARRY_ITEM:
        return 3;
    default:
        return -1;
    }
}

// The machine id names an active player record.
bool isActivePlayer(const UsersFacet& users, int32_t machineId) {
    // The id indexes two lists, so it must lie within both before the record is read. With four
    // records, 3 can pass and 4 is refused; -1, the preset of a missing player_id, fails at the
    // first test.
    return machineId >= 0 && size_t(machineId) < users.getUserCharacters().size() &&
           size_t(machineId) < users.getUserInitData().size() &&
           users.getUserInitData()[size_t(machineId)].isActive();
}

}  // namespace

// Loads AI settings for a whole soldier group of one faction, not for one soldier. An unknown
// faction or group name ends the command without a change.
void MetaGameCommandHandler::handleSoldierAi(const TiXmlElement& command) {
    Faction* faction = game->getRegistry().getFaction(readFactionAttribute(command, 0));
    if (!faction)
        return;
    // A command that names no group is meant for the one called "default".
    std::string name = "default";
    queryStringAttribute(&command, "soldier_group_name", name);
    const int32_t groupId = faction->findSoldierGroupId(name);
    if (groupId < 0)
        return;
    SoldierGroup* group = faction->getSoldierGroup(groupId);
    // The group's soldiers refer to its record: it is changed in place.
    if (!group->getCharacterAiSpec())
        group->setCharacterAiSpec(new CharacterAiSpec());
    // The loader is pointed at the group's own spec before the load, so the command's values land
    // in the record that is already in use and a later command works on the same one.
    CharacterAiConfigLoader loader;
    loader.setTarget(group->getCharacterAiSpec());
    CharacterAiSpec::load(loader, &command);
}

// Gives one soldier a hold or move order. The order goes to the Person, so no Character has to be
// found for it.
void MetaGameCommandHandler::handleSoldierObjective(const TiXmlElement& command) {
    int32_t characterId = -1;
    readIntAttribute(&command, "character_id", characterId);
    Person* person = characterId >= 0 ? game->getRegistry().findPerson(characterId) : nullptr;
    if (!person)
        return;
    const std::string objective = getAttribute(&command, "objective");
    // Cancelling needs no target and ends here. The objective "none" is different: it still issues
    // a move order, with class 0.
    if (objective == "cancel") {
        person->orderHold();
        return;
    }
    Ogre::Vector3 target = Ogre::Vector3::UNIT_X;
    readVector3Attribute(&command, "target", target);
    person->orderMove(target, objectiveOrderClass(objective));
}

// Unlike the reward in handleRpReward, this one is passed on unscaled. The log lines are written
// even when no character was found, so they show what was asked for and not what was granted.
void MetaGameCommandHandler::handleXpReward(const TiXmlElement& command) {
    int32_t characterId = -1;
    float reward = 0.0f;
    readIntAttribute(&command, "character_id", characterId);
    readFloatAttribute(&command, "reward", reward);
    if (Character* character = game->getRegistry().findCharacterByPersonId(characterId))
        if (game->getRegistry().getInteraction())
            game->getRegistry().getInteraction()->awardXp(character, reward, false);
    if (hasConsole()) {
        logCommand("command = xp_reward");
        logCommand("  character_id " + std::to_string(characterId));
        logCommand("  reward " + Ogre::StringConverter::toString(reward));
    }
}

void MetaGameCommandHandler::handleRpReward(const TiXmlElement& command) {
    int32_t characterId = -1;
    float reward = 0.0f;
    readIntAttribute(&command, "character_id", characterId);
    readFloatAttribute(&command, "reward", reward);
    // Only gains are scaled by the match's multiplier; a deduction keeps its size. With a
    // multiplier of 2, a reward of 100 becomes 200 while -100 stays -100. Saturating keeps a huge
    // product from reaching the award as infinity.
    if (reward > 0.0f)
        reward = saturateToFinite(reward * game->getMatchSettings().rp_multiplier);
    if (Character* character = game->getRegistry().findCharacterByPersonId(characterId))
        if (game->getRegistry().getInteraction())
            game->getRegistry().getInteraction()->awardRp(character, reward, false);
    if (hasConsole()) {
        logCommand("command = rp_reward");
        logCommand("  character_id " + std::to_string(characterId));
        // This is the reward after scaling, so it can differ from the number in the command.
        logCommand("  reward " + Ogre::StringConverter::toString(reward));
    }
}

void MetaGameCommandHandler::handleKickPlayer(const TiXmlElement& command) {
    int32_t playerId = -1;
    readIntAttribute(&command, "player_id", playerId);
    const std::string message = getAttribute(&command, "message");
    // The id comes from the command, so it is checked against the player records before the kick;
    // an id of no active player is only logged.
    if (isActivePlayer(*game, playerId))
        game->kickClient(playerId, message);
    if (hasConsole()) {
        logCommand("command = kick_player");
        logCommand("  player_id " + std::to_string(playerId));
        logCommand("  message " + message);
    }
}

// Changes parts of a player's record. The edits are made on a copy that is handed over in one
// piece at the end, so a refused update leaves the player's record as it was.
void MetaGameCommandHandler::handleUpdatePlayer(const TiXmlElement& command) {
    int32_t playerId = -1;
    int32_t factionId = -1;
    readIntAttribute(&command, "player_id", playerId);
    readIntAttribute(&command, "faction_id", factionId);
    const std::string colour = getAttribute(&command, "color");
    // The preset must differ from any tag worth setting, since it is how an absent attribute is
    // told from a given one. Empty text could not serve, because it would then be impossible to
    // clear a tag.
    std::string squadTag = NO_SQUAD_TAG;
    queryStringAttribute(&command, "squad_tag", squadTag);
    if (isActivePlayer(*game, playerId)) {
        UserInitData record = game->getUserInitData()[size_t(playerId)];
        // -1 means the command leaves the faction alone; other values are checked only once the
        // record is complete.
        if (factionId != -1)
            record.faction_id = factionId;
        if (!colour.empty())
            record.color = parseColour(colour);
        if (squadTag != NO_SQUAD_TAG) {
            record.squad_tag = squadTag;
            // Validation works on the record's own tag, so it has to follow the assignment.
            record.validateSquadTag();
        }
        // The record's present value is the preset, so a command without this attribute keeps the
        // penalty.
        queryBoolAttribute(&command, "penalty", record.penalty);
        // Tests the resulting faction, whether it is new or was there before. With two factions, a
        // faction_id of 2 fails and drops the whole update, a new colour or tag included.
        if (record.faction_id >= 0 && size_t(record.faction_id) < game->getRegistry().getFactions().size())
            game->updateUserData(playerId, record);
    }
    if (hasConsole()) {
        logCommand("command = update_player");
        logCommand("  player_id " + std::to_string(playerId));
        logCommand("  faction_id " + std::to_string(factionId));
    }
}

// Kills or wounds a soldier, who may exist as a full Character or as a VirtualCharacter in the
// block grid. The full one is looked for first, and the virtual one only when there is none.
void MetaGameCommandHandler::handleUpdateCharacter(const TiXmlElement& command) {
    int32_t characterId = -1;
    readIntAttribute(&command, "id", characterId);
    if (characterId < 0)
        return;
    if (Character* character = game->getRegistry().findCharacterByPersonId(characterId)) {
        Interaction* interaction = game->getRegistry().getInteraction();
        if (!interaction)
            return;
        bool dead = character->isDead();
        // Works in one direction only: a living soldier can be killed, but "dead" set to false
        // does not revive a dead one. The test of isDead keeps a repeated command from killing
        // twice.
        if (queryBoolAttribute(&command, "dead", dead) && dead && !character->isDead())
            interaction->shootCharacter(character, 0, Ogre::Vector3::ZERO, nullptr, -1, true, false);
        // An already wounded soldier is left alone, and "wounded" set to false heals nobody.
        if (!character->isWounded()) {
            bool wounded = false;
            if (queryBoolAttribute(&command, "wounded", wounded) && wounded)
                interaction->woundCharacter(character, Ogre::Vector3::ZERO, nullptr, false);
        }
        // A full character has been dealt with at this point, so the search among the virtual ones
        // is skipped.
        return;
    }
    // A virtual soldier is killed directly, without the Interaction, and the "wounded" attribute
    // is not read for him.
    if (VirtualCharacter* character = findVirtualCharacterByPersonId(game->getBlockGrid(), characterId)) {
        bool dead = character->isDead();
        queryBoolAttribute(&command, "dead", dead);
        if (dead && !character->isDead())
            character->kill();
    }
}

// Moves items into or out of one container of a soldier. It needs a Character, so a person who has
// none at the moment is passed over.
void MetaGameCommandHandler::handleUpdateInventory(const TiXmlElement& command) {
    logCommand("command = update_inventory");
    int32_t characterId = 0;
    readIntAttribute(&command, "character_id", characterId);
    Person* person = game->getRegistry().findPerson(characterId);
    Character* character = person ? game->getRegistry().findCharacterOfPerson(person) : nullptr;
    Interaction* interaction = game->getRegistry().getInteraction();
    if (!character || !interaction)
        return;
    int32_t untransformCount = 0;
    readIntAttribute(&command, "untransform_count", untransformCount);
    // A positive count takes over the whole command: the container and the item elements are then
    // not read.
    if (untransformCount > 0) {
        game->untransformCarryItem(untransformCount, character);
        return;
    }
    const int32_t container = containerTypeFromName(&command, "container_type_id", "container_type_class");
    // The number comes from outside and picks one of the soldier's
    // containers.
    if (container < 0 || container > NO_CONTAINER)
        return;
    bool add = true;
    queryBoolAttribute(&command, "add", add);
    for (const TiXmlElement* item = command.FirstChildElement("item"); item;
         item = item->NextSiblingElement("item")) {
        int32_t instanceClass = INSTANCE_WEAPON;
        int32_t index = -1;
        game->getContent().readInstanceSpec(item, "class", "key", instanceClass, index);
        const int32_t kind = itemKindOfInstanceClass(instanceClass);
        // A class that soldiers don't carry or a key that is not found skips this element only;
        // the ones after it are still handled.
        if (kind < 0 || index == -1)
            continue;
        const ItemKey key(kind, index);
        if (add) {
            // Adding and removing are the same transfer with the ends swapped. For container 2,
            // adding takes the item from 5, which is nowhere, into 2, and removing takes it from 2
            // into 5. Each element moves one item, so three of a kind need three elements.
            const PickupId pickup = makeStoredItemPickupId(game, key, NO_CONTAINER, "", Ogre::Vector3::ZERO);
            interaction->transferItems(character, pickup, container, 1, false);
        } else {
            const PickupId pickup = makeStoredItemPickupId(game, key, container, "", Ogre::Vector3::ZERO);
            interaction->transferItems(character, pickup, NO_CONTAINER, 1, false);
        }
    }
}

// Adds the tag as a stat of the character; without a matching character or an Interaction, the
// command leaves only its log line.
void MetaGameCommandHandler::handleAddCustomStat(const TiXmlElement& command) {
    logCommand("command = add_custom_stat");
    int32_t characterId = -1;
    readIntAttribute(&command, "character_id", characterId);
    const std::string tag = getAttribute(&command, "tag");
    if (Character* character = game->getRegistry().findCharacterByPersonId(characterId))
        if (game->getRegistry().getInteraction())
            game->getRegistry().getInteraction()->addCustomStat(character, tag, false);
}

void MetaGameCommandHandler::handleCreateCall(const TiXmlElement& command) {
    logCommand("command = create_call");
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    readVector3Attribute(&command, "position", position);
    int32_t characterId = -1;
    readIntAttribute(&command, "character_id", characterId);
    Character* caller = characterId >= 0 ? game->getRegistry().findCharacterByPersonId(characterId) : nullptr;
    // A caller's own faction goes before the attribute, which counts only when no caller was
    // found.
    const int32_t factionId = caller ? caller->getFactionId() : readFactionAttribute(command, 0);
    int32_t index = -1;
    // The index keeps its -1 when no call spec has the key, and the command then ends below.
    findItemSpecIndexByKey(getAttribute(&command, "key"), game->getContent().getCallSpecs(), index);
    Interaction* interaction = game->getRegistry().getInteraction();
    if (index < 0 || !interaction)
        return;
    // With a caller the call is made as that soldier's request. Without one it is created for the
    // faction, which must exist, as its number may come straight from the command.
    if (caller)
        interaction->requestCall(position, index, caller, false);
    else if (game->getRegistry().getFaction(factionId))
        interaction->createCall(position, index, factionId, false);
}

void MetaGameCommandHandler::handleRemoveVehicle(const TiXmlElement& command) {
    int32_t id = -1;
    readIntAttribute(&command, "id", id);
    logCommand("command = remove_vehicle");
    logCommand("  id " + std::to_string(id));
    // A missing or negative id skips the search, and the null vehicle then leads to the failure
    // line in the log.
    Vehicle* vehicle = id >= 0 ? game->getRegistry().findVehicle(id) : nullptr;
    if (vehicle && game->getRegistry().getInteraction())
        game->getRegistry().getInteraction()->removeVehicle(vehicle, false);
    else
        logCommand(FAILED);
}

// Changes the lock and the health of a vehicle independently of each other, and only where the
// command differs from the present state.
void MetaGameCommandHandler::handleUpdateVehicle(const TiXmlElement& command) {
    int32_t id = -1;
    readIntAttribute(&command, "id", id);
    Vehicle* vehicle = id >= 0 ? game->getRegistry().findVehicle(id) : nullptr;
    Interaction* interaction = game->getRegistry().getInteraction();
    bool locked = false;
    float health = 1.0f;
    bool changed = false;
    if (vehicle && interaction) {
        // Starting from the vehicle's present state makes an absent attribute compare as equal, so
        // it changes nothing. The same holds for the health below.
        locked = vehicle->isLocked();
        queryBoolAttribute(&command, "locked", locked);
        if (locked != vehicle->isLocked()) {
            interaction->setVehicleLocked(vehicle, locked, false);
            changed = true;
        }
        health = vehicle->getHealth();
        readFloatAttribute(&command, "health", health);
        // Health passes through text, so an exact comparison could see a change in mere rounding.
        // Going from 0.5 to 0.500001 is ignored, while going to 0.51 is applied.
        if (std::fabs(health - vehicle->getHealth()) > HEALTH_EPSILON) {
            interaction->setVehicleHealth(vehicle, health, false);
            changed = true;
        }
    }
    if (hasConsole()) {
        logCommand("command = update_vehicle");
        logCommand("  id " + std::to_string(id));
        // For an id that matches no vehicle, these lines show the presets, unlocked and health 1.
        if (id >= 0) {
            logCommand("  locked " + Ogre::StringConverter::toString(locked));
            logCommand("  health " + Ogre::StringConverter::toString(health));
        }
        if (!changed)
            logCommand(FAILED);
    }
}

// Destroys or restores a static object, found by id or else by name. Objects that are not
// destructible are left as they are.
void MetaGameCommandHandler::handleUpdateStaticObject(const TiXmlElement& command) {
    int32_t id = -1;
    readIntAttribute(&command, "id", id);
    // The key is consulted only without a usable id. Names may repeat, and the first object in the
    // registry's order is taken.
    if (id < 0) {
        const std::string key = getAttribute(&command, "key");
        if (!key.empty()) {
            for (const StaticObject* object : game->getRegistry().getStaticObjects()) {
                if (object && object->getName() == key) {
                    id = object->getId();
                    break;
                }
            }
        }
    }
    StaticObject* object = id >= 0 ? game->getRegistry().findStaticObject(id) : nullptr;
    if (object && object->isDestructible()) {
        // Preset from the object's present state, so a command without the attribute matches
        // neither branch below.
        bool destroyed = !object->isIntact();
        queryBoolAttribute(&command, "destroyed", destroyed);
        // Acting only on a real change keeps a repeated command from destroying a ruin again or
        // restoring an intact object.
        if (destroyed && object->isIntact()) {
            if (game->getRegistry().getInteraction())
                game->getRegistry().getInteraction()->destroyStaticObject(object, 1.0f, 1.0f, Ogre::Vector3::UNIT_Y,
                                                                          false);
        } else if (!destroyed && !object->isIntact()) {
            // Restoring is not an event the clients replay.
            object->setDestroyed(false, 0.0f, Ogre::Vector3::UNIT_X, true);
        }
    }
    if (hasConsole()) {
        logCommand("command = update_static_object");
        logCommand("  id " + std::to_string(id));
    }
}
