/*
 * Turns the data elements of one query command into XML read from the running game.
 * handleMakeQuery walks those elements in document order and picks a writer by the class text; the
 * writer looks things up in the registry, the block grid or the content tables and appends its
 * elements to the shared result. Filters come from attributes of the data element, with defaults
 * that mostly mean no filter. TinyXML's InsertEndChild stores a copy, so an element has to be
 * complete before it is inserted into its parent. The document goes out once, after the last data
 * element.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "app/Application.h"
#include "app/UserInitData.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/XmlUtil.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/facets/GameServices.h"
#include "items/CallSpec.h"
#include "items/Placement.h"
#include "items/Vehicle.h"
#include "metagame/CharacterElement.h"
#include "metagame/MetaGameInterface.h"
#include "metagame/PlayerElement.h"
#include "metagame/ViewText.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/BlockCoordinates.h"
#include "world/GenericNode.h"
#include "world/Hitbox.h"
#include "world/ObjectRegistry.h"
#include "world/VirtualCharacter.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// The metagame's make_query: one query_result document per command, holding
// what each data element asks for, built from the game without changing it.
// Nothing a query names can stop the server: what names nothing answers
// nothing.

namespace {

// Real numbers leave as text made by metaRealText instead of TinyXML's own number formatting, so
// the real attributes written through here share one notation. Vectors and block coordinates have
// the same arrangement in the two helpers below.
void setQueryReal(TiXmlElement& element, const char* name, float value) {
    element.SetAttribute(name, metaRealText(value).c_str());
}

void setQueryVector(TiXmlElement& element, const char* name, const Ogre::Vector3& value) {
    element.SetAttribute(name, metaVectorText(value).c_str());
}

void setQueryBlock(TiXmlElement& element, const char* name, const WorldBlock* block) {
    element.SetAttribute(name, formatBlockCoordinates(block).c_str());
}

// The flag starts out false, so a data element that does not mention the name is read as not
// asking for it.
bool readQueryFlag(const TiXmlElement& data, const char* name) {
    bool flag = false;
    queryBoolAttribute(&data, name, flag);
    return flag;
}

// The default is loaded first and stays in place when readIntAttribute writes nothing, so each
// caller decides what a missing attribute means: -1 usually stands for no such thing or no filter,
// 0 for the first faction.
int32_t readQueryInt(const TiXmlElement& data, const char* name, int32_t defaultValue) {
    int32_t value = defaultValue;
    readIntAttribute(&data, name, value);
    return value;
}

// The owner of the base a block belongs to; -1 for a block without one.
int32_t queryBlockOwnerId(const WorldBlock& block) {
    const GovernArea* base = block.getGovernArea();
    return base ? base->getOwnerId() : -1;
}

template <typename Spec>
void appendQuerySpec(TiXmlElement& result, const char* name, const Spec& spec) {
    // The key and the name are the whole answer for a definition, whatever its type. Being a
    // template, this accepts any spec that has those two members.
    TiXmlElement element(name);
    element.SetAttribute("key", spec.key);
    element.SetAttribute("name", spec.name);
    result.InsertEndChild(element);
}

template <typename Spec>
void appendQuerySpecs(TiXmlElement& result, const char* name, const std::vector<Spec*>& specs) {
    for (const Spec* spec : specs) {
        // Null entries of the list are passed over; the others keep the order of the list.
        if (spec)
            appendQuerySpec(result, name, *spec);
    }
}

// The definition of the list whose key equals the text and whose own index
// is valid.
template <typename Spec>
const Spec* findQueryKeyedSpec(const std::vector<Spec*>& specs, const std::string& key) {
    for (const Spec* spec : specs) {
        // The first definition with the key decides. If its index is negative the answer is null
        // at once, and a later entry with the same key is not tried.
        if (spec && spec->key == key)
            return spec->getIndex() >= 0 ? spec : nullptr;
    }
    return nullptr;
}

template <typename Spec>
const Spec* querySpecAt(const std::vector<Spec*>& specs, int32_t index) {
    // Turns a looked-up index into a definition. The callers start from -1, which gives null here,
    // as does an index past the end: with 3 specs only 0 to 2 reach the list. The entry found may
    // itself be null, so callers test the result either way.
    return index >= 0 && size_t(index) < specs.size() ? specs[size_t(index)] : nullptr;
}

// Describes the match as a whole and takes no filters. Package children and attributes can be set
// in any order among themselves, because the general element is copied into the result only at the
// end.
void writeQueryGeneral(TiXmlElement& result, const GameServices& game) {
    TiXmlElement general("general");
    general.SetAttribute("map", game.getContent().getMapResourceLocation());
    for (const std::string& name : game.getContent().getPackages()) {
        TiXmlElement package("package");
        package.SetAttribute("name", name);
        general.InsertEndChild(package);
    }
    general.SetAttribute("flipped", game.isMapFlipped() ? 1 : 0);
    // The grid can be without a world; the size is then told as 0 instead of reading through a
    // null pointer.
    setQueryReal(general, "size", game.getBlockGrid().getWorld() ? game.getBlockGrid().getWorld()->getSize() : 0.0f);
    general.SetAttribute("save_name", game.getSaveGameName());
    general.SetAttribute("online", game.isOnline() ? 1 : 0);
    general.SetAttribute("match_winner", game.getWinnerFactionId());
    setQueryReal(general, "match_win_timer", game.getGameWinTimer());
    general.SetAttribute("match_over", game.isGameOver() ? 1 : 0);
    result.InsertEndChild(general);
}

// Writes one faction in a short or a long form. The query for a single faction passes true and
// also gets the known soldiers by block and the friendly vehicles; the query for the whole list
// passes false and gets attributes only.
void writeQueryFaction(TiXmlElement& result, const BlockGrid& grid, const MatchFacet& match, const Faction& faction,
                       bool withChildren) {
    TiXmlElement element("faction");
    const int32_t index = faction.getIndex();
    element.SetAttribute("name", faction.getSecondName());
    element.SetAttribute("id", index);
    setQueryBlock(element, "attack_start_block", faction.getAttackStartBlock());
    setQueryBlock(element, "attack_target_block", faction.getAttackTargetBlock());
    element.SetAttribute("comms_status", faction.isCommsEnabled() ? 1 : 0);
    element.SetAttribute("soldier_capacity", match.getSoldierCapacity(index));
    element.SetAttribute("soldiers", match.countLivingSoldiers(index));
    if (withChildren) {
        const std::vector<WorldBlock*>& blocks = grid.getWorldBlocks();
        // The position in the grid's block list is also the number under which the faction keeps
        // its soldier count, so this loop needs the index and must not skip or reorder entries
        // before asking for the count.
        for (size_t block = 0; block < blocks.size(); ++block) {
            const int32_t count = faction.getKnownSoldierCount(int32_t(block));
            // Blocks where the faction knows of no soldiers are left out, so a block that is
            // missing from the answer reads as a count of zero.
            if (count <= 0)
                continue;
            TiXmlElement soldiers("soldiers");
            setQueryBlock(soldiers, "block", blocks[block]);
            soldiers.SetAttribute("count", count);
            element.InsertEndChild(soldiers);
        }
        // These come from the faction's own records and not from the registry's vehicles: the map
        // key is the vehicle id, and the type and position are those stored in the entry.
        for (const auto& entry : faction.getFriendlyVehicles()) {
            TiXmlElement vehicle("vehicle");
            vehicle.SetAttribute("id", entry.first);
            vehicle.SetAttribute("type_id", entry.second.specIndex);
            setQueryVector(vehicle, "position", entry.second.position);
            element.InsertEndChild(vehicle);
        }
    }
    result.InsertEndChild(element);
}

// Writes one element per base, each with the share of force of the factions. No filter applies, so
// the data element is not even passed in.
void writeQueryBases(TiXmlElement& result, const ObjectRegistry& registry) {
    const int32_t factionCount = int32_t(registry.getFactions().size());
    for (const GovernArea* base : registry.getGovernAreas()) {
        if (!base)
            continue;
        TiXmlElement element("base");
        element.SetAttribute("name", base->getSecondName());
        element.SetAttribute("owner_id", base->getOwnerId());
        element.SetAttribute("id", base->getId());
        element.SetAttribute("key", base->getKey());
        const WorldBlock* block = base->getWorldBlock();
        setQueryBlock(element, "center_block", block);
        // A base without a block still gets a position attribute, the zero vector, so the
        // attribute is present on each base element.
        setQueryVector(element, "position", block ? block->getCenter() : Ogre::Vector3::ZERO);
        setQueryReal(element, "countdown_timer", base->getCountdown());
        element.SetAttribute("capturable", base->isCapturable() ? 1 : 0);
        // The loop index serves both as the faction id written and as the argument of getShare.
        // One child is written per faction even when its share is zero, so with 3 factions each
        // base carries ids 0, 1 and 2.
        for (int32_t index = 0; index < factionCount; ++index) {
            TiXmlElement faction("faction");
            faction.SetAttribute("id", index);
            setQueryReal(faction, "force", base->getShare(index));
            element.InsertEndChild(faction);
        }
        result.InsertEndChild(element);
    }
}

void writeQueryPlayers(TiXmlElement& result, GameServices& game) {
    // Machine ids run from 0 up to the number of user characters. The range can contain gaps,
    // which is why the slot is looked up for each id and skipped when it is absent or inactive.
    const int32_t machines = int32_t(game.getUserCharacters().size());
    for (int32_t machineId = 0; machineId < machines; ++machineId) {
        const UserInitData* user = findUserSlot(game, machineId);
        if (!user || !user->isActive())
            continue;
        TiXmlElement player("player");
        writePlayerElement(player, game, *user, machineId);
        result.InsertEndChild(player);
    }
}

// A list of characters carries only ids; the details of one of them come from the separate
// character query.
void appendQueryCharacterId(TiXmlElement& result, int32_t id) {
    TiXmlElement character("character");
    character.SetAttribute("id", id);
    result.InsertEndChild(character);
}

// Lists the living soldiers of one faction, optionally narrowed to some blocks and to a range
// around a position. Two sources are joined: the registry's characters first, then the virtual
// characters kept by the blocks. Both get the same faction, life, block and range conditions.
void writeQueryCharacters(TiXmlElement& result, const ObjectRegistry& registry, const BlockGrid& grid,
                          const TiXmlElement& data) {
    // Without a faction_id the answer is about faction 0, not about all factions. The hitbox and
    // item container queries differ here: they take a missing id as no filter.
    const int32_t factionId = readQueryInt(data, "faction_id", 0);
    Ogre::Vector3 position(1.0f, 0.0f, 0.0f);
    readVector3Attribute(&data, "position", position);
    float range = -1.0f;
    readFloatAttribute(&data, "range", range);
    // Only a positive range limits the answer. The default of -1 and an explicit 0 both switch the
    // distance test off, and the position then plays no part.
    const bool ranged = range > 0.0f;
    std::set<const WorldBlock*> blocks;
    for (const TiXmlElement* child = data.FirstChildElement("block"); child;
         child = child->NextSiblingElement("block")) {
        int32_t column = -1;
        int32_t row = -1;
        parseBlockCoordinates(getAttribute(child, "id"), column, row);
        // The coordinates start at -1 so that an id which sets neither, or only one of them, is
        // recognised here and its block child ignored.
        if (column < 0 || row < 0)
            continue;
        if (const WorldBlock* block = grid.getBlock(column, row))
            blocks.insert(block);
    }
    // The block filter holds only when at least one child led to a block of the grid. If none did,
    // the set is empty and blocks are not filtered, just as when no block child was given.
    const bool filtered = !blocks.empty();
    // The comparison is strict, so a soldier exactly at the range is still listed: with a range of
    // 50, a distance of 50 passes and 50.5 does not.
    auto outOfRange = [&](const Ogre::Vector3& at) { return ranged && lengthXZManhattan(at - position) > range; };

    for (const Character* character : registry.getCharacters()) {
        if (!character || character->isDead() || character->getFactionId() != factionId)
            continue;
        if (filtered && !blocks.count(character->getWorldBlock()))
            continue;
        if (outOfRange(character->getPosition()))
            continue;
        appendQueryCharacterId(result, character->getPersonId());
    }
    for (const WorldBlock* block : grid.getWorldBlocks()) {
        // A block is dropped as a whole when its centre is out of range, before its virtual
        // characters are looked at. A virtual character is therefore listed only if both the
        // block's centre and its own position are in range.
        if (!block || (filtered && !blocks.count(block)) || outOfRange(block->getCenter()))
            continue;
        for (const VirtualCharacter* character : block->getVirtualCharacters()) {
            // The id written below belongs to the person, so a virtual character without one has
            // nothing to be listed by. The null test must come before the others, which read
            // through the pointer.
            if (!character || !character->getPerson() || character->getFactionId() != factionId ||
                character->isDead() || outOfRange(character->getPosition()))
                continue;
            appendQueryCharacterId(result, character->getPerson()->getId());
        }
    }
}

// Lists the ids of one faction's vehicles, faction 0 by default, with an optional type given by
// number or by key. A type of -1 means any type.
void writeQueryVehicles(TiXmlElement& result, const ObjectRegistry& registry, const ContentTables& content,
                        const TiXmlElement& data) {
    const int32_t factionId = readQueryInt(data, "faction_id", 0);
    int32_t typeId = readQueryInt(data, "type_id", -1);
    const std::string key = getAttribute(&data, "key");
    if (!key.empty()) {
        MetaGameCommandHandler::findVehicleSpecIndexByKey(key, content.getVehicleSpecs(), typeId);
        // A key that leads to no type has to end the query here. Further down -1 means any type,
        // so going on would answer an unknown key with the faction's entire fleet.
        if (typeId == -1)
            return;
    }
    for (const Vehicle* vehicle : registry.getVehicles()) {
        if (!vehicle || vehicle->getOwnerId() != factionId)
            continue;
        if (typeId != -1 && vehicle->getSpecIndex() != typeId)
            continue;
        TiXmlElement element("vehicle");
        element.SetAttribute("id", vehicle->getId());
        result.InsertEndChild(element);
    }
}

// Describes one vehicle in full, including who sits in it.
void writeQueryVehicle(TiXmlElement& result, const ObjectRegistry& registry, const BlockGrid& grid,
                       const TiXmlElement& data) {
    TiXmlElement element("vehicle");
    const Vehicle* vehicle = registry.findVehicle(readQueryInt(data, "id", -1));
    if (!vehicle) {
        // An id that finds no vehicle is answered with an element whose id is -1, so the asker can
        // tell a vehicle that is gone from a query that brought no reply.
        element.SetAttribute("id", -1);
        result.InsertEndChild(element);
        return;
    }
    // The definition can be missing; the key and the name are then written as empty text, while
    // the rest comes from the vehicle itself.
    const VehicleSpec* spec = vehicle->getSpec();
    element.SetAttribute("id", vehicle->getId());
    element.SetAttribute("type_id", vehicle->getSpecIndex());
    element.SetAttribute("key", spec ? spec->key : std::string());
    setQueryVector(element, "position", vehicle->getPosition());
    setQueryVector(element, "forward", vehicle->getForward());
    setQueryVector(element, "right", vehicle->getRight());
    element.SetAttribute("owner_id", vehicle->getOwnerId());
    element.SetAttribute("holder_id", vehicle->getHolderId());
    setQueryReal(element, "health", vehicle->getHealth());
    element.SetAttribute("name", spec ? spec->name : std::string());
    setQueryBlock(element, "block", grid.getBlockAt(vehicle->getPosition()));
    const std::vector<VehicleSlot>& slots = vehicle->getSlots();
    // The index in the slot list is the slot_id, and empty slots are skipped without renumbering.
    // With occupants in slots 0 and 2 of three, the children carry 0 and 2.
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        if (!slots[slot].occupant)
            continue;
        TiXmlElement character("character");
        character.SetAttribute("id", slots[slot].occupant->getPersonId());
        character.SetAttribute("slot_id", int32_t(slot));
        character.SetAttribute("slot_type", slots[slot].type);
        element.InsertEndChild(character);
    }
    result.InsertEndChild(element);
}

// Calls write(block, owner id) for each world block, only for those the
// data's faction owns when it names one.
template <typename Write>
void forEachQueryBlock(const BlockGrid& grid, const TiXmlElement& data, Write write) {
    // A missing or negative faction_id lets through each block, including those that belong to no
    // base and have the owner -1. Asking for -1 thus does not select the unowned blocks alone.
    const int32_t factionId = readQueryInt(data, "faction_id", -1);
    for (const WorldBlock* block : grid.getWorldBlocks()) {
        if (!block)
            continue;
        const int32_t owner = queryBlockOwnerId(*block);
        if (factionId >= 0 && owner != factionId)
            continue;
        write(*block, owner);
    }
}

// Writes the hitboxes of the blocks that pass the faction filter. A hitbox has no owner of its own
// in the answer: owner_id is that of the base its block belongs to, or -1.
void writeQueryHitboxes(TiXmlElement& result, const BlockGrid& grid, const TiXmlElement& data) {
    forEachQueryBlock(grid, data, [&result](const WorldBlock& block, int32_t owner) {
        for (const auto& entry : block.getHitboxes()) {
            const Ogre::AxisAlignedBox& box = entry.second.getBox();
            TiXmlElement hitbox("hitbox");
            hitbox.SetAttribute("id", entry.second.getId());
            // The position is the middle of the box: corners (0, 0, 0) and (4, 2, 6) give (2, 1,
            // 3).
            setQueryVector(hitbox, "position", (box.getMinimum() + box.getMaximum()) * 0.5f);
            hitbox.SetAttribute("owner_id", owner);
            result.InsertEndChild(hitbox);
        }
    });
}

void writeQueryItemContainers(TiXmlElement& result, const BlockGrid& grid, const TiXmlElement& data) {
    // The owner is not part of this answer, so the second argument stays unnamed; it is there
    // because forEachQueryBlock passes it to each writer.
    forEachQueryBlock(grid, data, [&result](const WorldBlock& block, int32_t) {
        for (const Placement& point : block.getItemSupplyPoints()) {
            TiXmlElement container("item_container");
            setQueryVector(container, "position", point.position);
            container.SetAttribute("type_id", point.kind);
            result.InsertEndChild(container);
        }
    });
}

// Lists what a faction's first soldier group can use. Nothing is listed by default: each kind has
// to be asked for with its own flag, and several flags can be combined in one data element.
void writeQueryResources(TiXmlElement& result, const ObjectRegistry& registry, const TiXmlElement& data) {
    const Faction* faction = registry.getFaction(readQueryInt(data, "faction_id", -1));
    // A faction without its first soldier group has no resources to tell.
    if (!faction || !faction->getSoldierGroups().count(0))
        return;
    // The group is looked up only after the check above has found the key 0 in the group map.
    const SoldierGroup* group = faction->getSoldierGroup(0);
    if (readQueryFlag(data, "weapons"))
        appendQuerySpecs(result, "weapon", group->getWeapons());
    if (readQueryFlag(data, "carry_items"))
        appendQuerySpecs(result, "carry_item", group->getCarryItems());
    // Both flags read the same projectile list and differ only in the element name. When both are
    // set the list is written once, as grenade elements.
    const bool grenades = readQueryFlag(data, "grenades");
    if (grenades || readQueryFlag(data, "projectiles"))
        appendQuerySpecs(result, grenades ? "grenade" : "projectile", group->getProjectiles());
    if (readQueryFlag(data, "vehicles"))
        appendQuerySpecs(result, "vehicle", group->getVehicles());
    if (readQueryFlag(data, "calls"))
        appendQuerySpecs(result, "call", group->getCalls());
}

// Looks definitions up by key in the content tables, independent of any faction. Each key
// attribute is handled on its own, so one data element may ask for several kinds at once, and a
// key that finds nothing leaves the others unaffected.
void writeQueryResource(TiXmlElement& result, const ContentTables& content, const TiXmlElement& data) {
    const std::string weaponKey = getAttribute(&data, "weapon_key");
    if (!weaponKey.empty()) {
        if (const WeaponSpec* spec = findQueryKeyedSpec(content.getWeaponSpecs(), weaponKey))
            appendQuerySpec(result, "weapon", *spec);
    }
    const std::string carryItemKey = getAttribute(&data, "carry_item_key");
    if (!carryItemKey.empty()) {
        if (const CarryItemSpec* spec = findQueryKeyedSpec(content.getCarryItemSpecs(), carryItemKey))
            appendQuerySpec(result, "carry_item", *spec);
    }
    // Each pair holds the attribute to read and the element name to answer with. Both search the
    // one projectile table, so the same key gives the same definition under either name.
    const char* const PROJECTILE_KEYS[][2] = {{"grenade_key", "grenade"}, {"projectile_key", "projectile"}};
    for (const auto& projectile : PROJECTILE_KEYS) {
        const std::string key = getAttribute(&data, projectile[0]);
        if (key.empty())
            continue;
        int32_t index = -1;
        findProjectileSpecIndexByKey(key, content.getProjectileSpecs(), index);
        if (const GrenadeSpec* spec = querySpecAt(content.getProjectileSpecs(), index))
            appendQuerySpec(result, projectile[1], *spec);
    }
    const std::string vehicleKey = getAttribute(&data, "vehicle_key");
    if (!vehicleKey.empty()) {
        int32_t index = -1;
        // The index begins at -1 and is checked by querySpecAt, so a lookup that does not set it
        // adds nothing to the result.
        MetaGameCommandHandler::findVehicleSpecIndexByKey(vehicleKey, content.getVehicleSpecs(), index);
        if (const VehicleSpec* spec = querySpecAt(content.getVehicleSpecs(), index))
            appendQuerySpec(result, "vehicle", *spec);
    }
    const std::string callKey = getAttribute(&data, "call_key");
    if (!callKey.empty()) {
        int32_t index = -1;
        MetaGameCommandHandler::findItemSpecIndexByKey(callKey, content.getCallSpecs(), index);
        if (const CallSpec* spec = querySpecAt(content.getCallSpecs(), index))
            appendQuerySpec(result, "call", *spec);
    }
}

void writeQueryGenericNodes(TiXmlElement& result, const ObjectRegistry& registry, const BlockGrid& grid,
                            const TiXmlElement& data) {
    const std::string id = getAttribute(&data, "id");
    const std::string tag = getAttribute(&data, "tag");
    const std::string layerName = getAttribute(&data, "layer_name");
    for (const GenericNode& node : registry.getGenericNodes()) {
        // An empty filter matches any node, and the filters that are given must all match. With
        // only a tag set, nodes of that tag are listed from whichever layer; with no filter the
        // whole list is returned.
        if ((!id.empty() && node.name != id) || (!tag.empty() && node.tag != tag) ||
            (!layerName.empty() && node.layerName != layerName))
            continue;
        TiXmlElement element("generic_node");
        element.SetAttribute("id", node.name);
        element.SetAttribute("tag", node.tag);
        element.SetAttribute("layer_name", node.layerName);
        setQueryVector(element, "position", node.position);
        element.SetAttribute("orientation", metaQuaternionText(node.orientation).c_str());
        setQueryVector(element, "extent", node.extent);
        setQueryBlock(element, "block", grid.getBlockAt(node.position));
        result.InsertEndChild(element);
    }
}

// Brings back a stored XML file by placing its root element straight under the query result,
// without a wrapper that names the file.
void writeQuerySavedData(TiXmlElement& result, const LifecycleFacet& lifecycle, const TiXmlElement& data) {
    std::string fileName = getAttribute(&data, "filename");
    // The name arrives as text in the command, so it goes through sanitizeFileName before it
    // becomes part of a path. A missing name selects the default data file.
    fileName = fileName.empty() ? MetaGameCommandHandler::DEFAULT_DATA_FILE : MetaGameCommandHandler::sanitizeFileName(fileName);
    const std::string path =
        MetaGameCommandHandler::appDataLocation(lifecycle, getAttribute(&data, "location")) + fileName;
    log("loading data at " + path);
    TiXmlDocument document;
    // A file that does not load is no error for the query: it simply adds no element, and the data
    // elements that follow are still answered.
    if (!loadDocument(document, path))
        return;
    // Only the first top-level element is taken, together with its children. The insertion copies
    // it, so it outlives the local document.
    if (const TiXmlElement* root = document.FirstChildElement())
        result.InsertEndChild(*root);
}

}  // namespace

// Answers one command with one document, even if none of its data elements produced anything, so
// the asker gets its query id back. The id is copied from the command, 0 when missing, and is what
// links the reply to the question. A class not listed below adds nothing.
void MetaGameCommandHandler::handleMakeQuery(const TiXmlElement& command) {
    const int32_t queryId = readQueryInt(command, "id", 0);
    TiXmlElement result("query_result");
    result.SetAttribute("query_id", queryId);
    logCommand("command = query_result");
    logCommand("  query_id " + std::to_string(queryId));
    logVerbose("generating query_result, query_id=" + std::to_string(queryId));

    for (const TiXmlElement* data = command.FirstChildElement("data"); data;
         data = data->NextSiblingElement("data")) {
        const std::string dataClass = getAttribute(data, "class");
        logCommand("  data class " + dataClass);
        if (dataClass == "general") {
            writeQueryGeneral(result, *game);
        } else if (dataClass == "faction") {
            // A missing id becomes -1. When the registry returns no faction, the result stays
            // without a faction element.
            const Faction* faction = game->getRegistry().getFaction(readQueryInt(*data, "id", -1));
            if (faction)
                writeQueryFaction(result, game->getBlockGrid(), *game, *faction, true);
        } else if (dataClass == "factions") {
            const int32_t count = int32_t(game->getRegistry().getFactions().size());
            for (int32_t index = 0; index < count; ++index) {
                // The list query writes the short form, and an index without a faction is skipped.
                if (const Faction* faction = game->getRegistry().getFaction(index))
                    writeQueryFaction(result, game->getBlockGrid(), *game, *faction, false);
            }
        } else if (dataClass == "bases") {
            writeQueryBases(result, game->getRegistry());
        } else if (dataClass == "players") {
            writeQueryPlayers(result, *game);
        } else if (dataClass == "characters") {
            writeQueryCharacters(result, game->getRegistry(), game->getBlockGrid(), *data);
        } else if (dataClass == "character") {
            int32_t id = 0;
            // Unlike the other queries by id, this one has no default: 0 is only a starting value,
            // and without a readable id nothing is written.
            if (readIntAttribute(data, "id", id)) {
                TiXmlElement character("character");
                writeCharacterElement(character, game->getRegistry(), game->getBlockGrid(), id,
                                      readQueryFlag(*data, "include_equipment"));
                result.InsertEndChild(character);
            }
        } else if (dataClass == "vehicles") {
            writeQueryVehicles(result, game->getRegistry(), game->getContent(), *data);
        } else if (dataClass == "vehicle") {
            writeQueryVehicle(result, game->getRegistry(), game->getBlockGrid(), *data);
        } else if (dataClass == "hitboxes") {
            writeQueryHitboxes(result, game->getBlockGrid(), *data);
        } else if (dataClass == "item_containers") {
            writeQueryItemContainers(result, game->getBlockGrid(), *data);
        } else if (dataClass == "resources") {
            writeQueryResources(result, game->getRegistry(), *data);
        } else if (dataClass == "resource") {
            writeQueryResource(result, game->getContent(), *data);
        } else if (dataClass == "generic_nodes") {
            writeQueryGenericNodes(result, game->getRegistry(), game->getBlockGrid(), *data);
        } else if (dataClass == "saved_data") {
            writeQuerySavedData(result, *game, *data);
        }
    }

    TiXmlDocument document;
    // The result is copied into the document here, so anything appended to it after this line
    // would not be sent.
    document.InsertEndChild(result);
    if (MetaGameInterface* metaGame = MetaGameInterface::of(game->application()))
        metaGame->sendQueryResult(document);
    logVerbose("query_result sent");
}
