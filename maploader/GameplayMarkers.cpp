/*
 * Turns map markers into gameplay records: spawn points, item supply points, hitboxes, network
 * resolvers and generic nodes. Spawn and supply points are first set on the ground, while the
 * other markers keep the position they are given. Supply points and hitboxes are stored in the
 * world block under their centre and are dropped without a message where there is none; the rest
 * goes to the map builder. Vehicle spawns depend on readVehicleSpawnIds, which resolves the desc's
 * id, keys or tags to vehicle indices and decides whether a spawn point is made at all.
 */
#include "maploader/WorldLoader.h"

#include "core/Log.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/MapBuilderFacet.h"
#include "items/Placement.h"
#include "world/GenericNode.h"
#include "world/Hitbox.h"
#include "world/NetworkResolver.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

#include <algorithm>
#include <sstream>

// Markers are made once per map: a reload skips them (the walk's gate), and
// they draw no random numbers. Their log lines are all verbose.

namespace {

const char* const VEHICLE_SPAWN = "vehicle";
const char* const DEFAULT_SUPPLY_TYPE = "weapon_rack";
const char* const STASH_SUPPLY_TYPE = "stash";
const int32_t WEAPON_RACK_KIND = 1;
const int32_t STASH_KIND = 3;
// The trigger box around an item supply point, and the height every map
// hitbox spans around y 0.
const float SUPPLY_HITBOX_HALF_WIDTH = 15.0f;
// Map hitboxes reach from -100 to 100 in y wherever the marker stands, so they act as flat areas
// whatever the ground height.
const float HITBOX_HALF_HEIGHT = 100.0f;
const float DEFAULT_RESOLVER_STEP = 3.0f;
const Ogre::Vector3 PATH_NODE_SIZE(1.0f, 0.0f, 1.0f);

std::string boxText(const Ogre::AxisAlignedBox& box) {
    std::ostringstream out;
    out << box;
    return out.str();
}

}  // namespace

void WorldLoader::createSpawnPoint(const ObjectContext& context) {
    Ogre::Vector3 position = context.position;
    position.y = mGrid->getGroundHeightWithObject(position, mGrid->getBlockAt(position), nullptr);
    std::string type;
    readDescPairs(context.element, "type", type);
    logVerbose("create spawn point, position=" + objectVectorText(position) + " type=" + type);
    // Everything except the exact word "vehicle", a missing type included, becomes a static spawn
    // point, with number 0 unless the desc gives one.
    if (type != VEHICLE_SPAWN) {
        int32_t number = 0;
        readDescInt(context.element, "id", number);
        Placement placement;
        placement.position = position;
        mBuilder->addStaticSpawnPoint(placement, false, number);
        return;
    }
    std::vector<int32_t> ids;
    // A false result means that no named vehicle exists, and then no spawn point is made. A true
    // result can still come with an empty list.
    if (readVehicleSpawnIds(context.element, ids))
        mBuilder->addVehicleSpawnPoint(context.id, position, context.orientation, ids);
}

bool WorldLoader::readVehicleSpawnIds(const TiXmlElement* element, std::vector<int32_t>& ids) {
    const std::vector<VehicleSpec*>& specs = mContent->getVehicleSpecs();
    int32_t index = -1;
    readDescInt(element, "id", index);
    // An id takes precedence: keys and tags are not even read when it is given. -1 stands for no
    // id, so it cannot be used as one.
    if (index != -1) {
        const bool known = std::any_of(specs.begin(), specs.end(),
                                       [index](const VehicleSpec* spec) { return spec->getIndex() == index; });
        // Still made, so that the spawn records keep the indices the map
        // gives them; nothing respawns there.
        if (known)
            ids.push_back(index);
        else
            logVerbose("WARNING, vehicle for id " + std::to_string(index) + " not found");
        return true;
    }
    std::vector<std::string> keys;
    readDescValues(element, "key", keys);
    for (const std::string& key : keys) {
        // An empty key matches nothing; otherwise it would pick the first spec that has no key.
        auto found = std::find_if(specs.begin(), specs.end(),
                                  [&key](const VehicleSpec* spec) { return !key.empty() && spec->key == key; });
        if (found == specs.end()) {
            logVerbose("WARNING, vehicle for key " + key + " not found");
            continue;
        }
        logVerbose("adding vehicle " + key + " to spawnpoint");
        ids.push_back((*found)->getIndex());
    }
    std::vector<std::string> tags;
    readDescValues(element, "tag", tags);
    for (const std::string& tag : tags) {
        // One tag can add many vehicles, as each spec carrying it is taken. Duplicates are kept,
        // so a vehicle named by key and matched by two tags is listed three times.
        for (const VehicleSpec* spec : specs) {
            if (std::find(spec->tagNames.begin(), spec->tagNames.end(), tag) == spec->tagNames.end())
                continue;
            logVerbose("adding vehicle " + spec->key + " to spawnpoint");
            ids.push_back(spec->getIndex());
        }
    }
    // Unlike an unknown id, keys and tags that match nothing give no spawn point.
    return !ids.empty();
}

void WorldLoader::createItemSupplyPoint(const ObjectContext& context) {
    Ogre::Vector3 position = context.position;
    position.y = mGrid->getGroundHeightWithObject(position, mGrid->getBlockAt(position), nullptr);
    std::string type = DEFAULT_SUPPLY_TYPE;
    readDescPairs(context.element, "type", type);
    std::string soldierGroup;
    readDescPairs(context.element, "soldier_group", soldierGroup);
    WorldBlock* block = mGrid->getBlockAt(position);
    if (!block)
        return;
    Placement point;
    point.position = position;
    point.orientation = context.orientation;
    // Only "stash" selects the stash kind. Any other word counts as a weapon rack, though the
    // trigger's id below still carries the word as written.
    point.kind = type == STASH_SUPPLY_TYPE ? STASH_KIND : WEAPON_RACK_KIND;
    point.soldierGroup = soldierGroup;
    block->addItemSupplyPoint(point);
    logVerbose("create item supply point, position=" + objectVectorText(position) +
               ", type=" + std::to_string(point.kind));

    Hitbox trigger;
    trigger.bind(mRegistry, lifecycle());
    // The type is appended to the id, so a marker "crate7" without a type gets the trigger
    // "crate7_weapon_rack". Whatever looks for the trigger by name must use this form.
    trigger.setId(context.id + "_" + type);
    const Ogre::Vector3 reach(SUPPLY_HITBOX_HALF_WIDTH, 0.0f, SUPPLY_HITBOX_HALF_WIDTH);
    // A square of 30 by 30 around the point, aligned to the world axes even when the supply point
    // itself is rotated.
    trigger.setExtents(Ogre::AxisAlignedBox(position.x - reach.x, -HITBOX_HALF_HEIGHT, position.z - reach.z,
                                            position.x + reach.x, HITBOX_HALF_HEIGHT, position.z + reach.z));
    block->addHitbox(trigger);
}

void WorldLoader::createHitbox(const ObjectContext& context) {
    const Ogre::Vector3& position = context.position;
    // Looked up by the centre alone, so a rect whose centre is off the grid gives no hitbox even
    // if part of it reaches onto the grid.
    WorldBlock* block = mGrid->getBlockAt(position);
    if (!block)
        return;
    // The rect's footprint, not turned by its rotation.
    const float halfX = 0.5f * context.size.x;
    const float halfZ = 0.5f * context.size.z;
    Hitbox hitbox;
    hitbox.bind(mRegistry, lifecycle());
    hitbox.setId(context.id);
    hitbox.setExtents(Ogre::AxisAlignedBox(position.x - halfX, -HITBOX_HALF_HEIGHT, position.z - halfZ,
                                           position.x + halfX, HITBOX_HALF_HEIGHT, position.z + halfZ));
    block->addHitbox(hitbox);
    logVerbose("create hit box, position=" + objectVectorText(position) + ", aabb=" + boxText(hitbox.getBox()));
}

void WorldLoader::createNetworkResolver(const ObjectContext& context) {
    logVerbose("create network resolver, id=" + context.id);
    float step = DEFAULT_RESOLVER_STEP;
    // The default of 3 remains when the desc has no step.
    readDescReal(context.element, "step", step);
    mBuilder->addNetworkResolver(NetworkResolver(context.position, context.orientation, context.size, step));
}

void WorldLoader::createGenericNode(const ObjectContext& context) {
    GenericNode node;
    // Read straight into the node, so a marker without a tag keeps the tag a new GenericNode has.
    readDescPairs(context.element, "tag", node.tag);
    logVerbose("create generic node, id=" + context.id + ", tag=" + node.tag + ", layer_name=" + context.layerName +
               ", position=" + objectVectorText(context.position));
    node.name = context.id;
    node.layerName = context.layerName;
    node.position = context.position;
    node.orientation = context.orientation;
    node.extent = context.size;
    mBuilder->addGenericNode(node);
}

void WorldLoader::createGenericNodes(const std::string& id, const TiXmlElement* path, const PolylineList& polylines,
                                     const std::string& layerName) {
    // One node serves as the pattern for the whole path: tag, layer and extent are set once, and
    // only name and position change per point. The orientation is not set, so it keeps its
    // default.
    GenericNode node;
    readDescPairs(path, "tag", node.tag);
    logVerbose("create generic nodes from path, id=" + id + ", tag=" + node.tag + ", layer_name=" + layerName);
    node.layerName = layerName;
    node.extent = PATH_NODE_SIZE;
    // Counts on across the polylines, so names do not repeat within a path: "lane" with two
    // polylines of three points gives lane0 to lane5.
    int32_t counter = 0;
    for (const Polyline& polyline : polylines) {
        for (const Ogre::Vector3& point : polyline) {
            node.name = id + std::to_string(counter++);
            node.position = point;
            mBuilder->addGenericNode(node);
        }
    }
}
