/*
 * Turns vehicle elements into VehicleSpec entries of the content tables. An element that names no
 * file goes to loadVehicle; one that does has the file's own elements sent back through
 * loadVehicleFile, so files may name further files. loadVehicle picks the entry to fill and runs
 * the readers over it in a fixed order. The context's last touched record links the two: it tells
 * which definition a file has just left for the naming element to amend. Redefining a key keeps
 * the entry's address and index, and the vehicles using it are given it again.
 */
#include "definitions/VehicleLoaderContext.h"

#include "app/ApplicationMode.h"
#include "app/Packages.h"
#include "config/ContainerType.h"
#include "config/ContentFiles.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/ElementReaders.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/ReaderSupport.h"
#include "definitions/VehicleReaders.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"
#include "items/Placement.h"
#include "items/Vehicle.h"
#include "world/ObjectRegistry.h"

#include <OgreStringConverter.h>
#include <OgreString.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Vehicles keep a pointer to their definition, so it is reset where it
// stands: everything it owned is released and only its index survives.
void resetDefinition(VehicleSpec* spec) {
    const int32_t index = spec->index;
    // The index has to be saved before the destructor ends the old object. The constructor then
    // brings the defaults back, so a value that the new element leaves out does not linger from
    // the earlier definition.
    spec->~VehicleSpec();
    new (spec) VehicleSpec();
    spec->index = index;
}

void logValue(const std::string& name, const std::string& value) { logVerbose("  " + name + " = " + value); }

void readRootAttributes(PresentationFacet& presentation, const TiXmlElement* element, VehicleSpec& spec) {
    presentation.readTranslatedText(element, "name", spec.name, &spec.nameKey);
    presentation.readTranslatedText(element, "hint_text", spec.hint_text);
    readFloatAttribute(element, "minimum_fill_requirement", spec.minimum_fill_requirement);
    readIntAttribute(element, "map_view_atlas_index", spec.map_view_atlas_index);
    queryBoolAttribute(element, "spottable", spec.spottable);
    queryBoolAttribute(element, "usable_for_cover", spec.usable_for_cover);
    readFloatAttribute(element, "time_to_live", spec.time_to_live);
    logVerbose("  time to live: " + printed(spec.time_to_live));
    readFloatAttribute(element, "time_to_live_unsteerable", spec.time_to_live_unsteerable);
    logVerbose("  time_to_live_unsteerable: " + printed(spec.time_to_live_unsteerable));
    readFloatAttribute(element, "ai_pick_prevention_time", spec.ai_pick_prevention_time);
    logVerbose("  ai_pick_prevention_time: " + printed(spec.ai_pick_prevention_time));
    const std::string respawnTime = getAttribute(element, "respawn_time");
    // Text that is not a number leaves the respawn time as it is, because the current value is
    // passed as the parser's default.
    if (!respawnTime.empty())
        spec.respawn_time = Ogre::StringConverter::parseReal(respawnTime, spec.respawn_time);

    const std::string existence = getAttribute(element, "existence");
    // Any other text, or none, leaves existence as it stands.
    if (existence == "one_per_faction")
        spec.existence = 1;
    else if (existence == "one_per_spawn_point")
        spec.existence = 0;
    // The field is tested and not the text, so an element without an existence attribute still
    // follows the value already in the definition. The owner is assigned on each such reading:
    // "faction" gives 1, anything else 0.
    if (spec.existence == 1)
        queryBoolAttribute(element, "reserves_spawn_point", spec.reserves_spawn_point);
    else if (spec.existence == 0)
        spec.owner = getAttribute(element, "owner") == "faction" ? 1 : 0;

    bool needsProtection = false;
    // needs_protection is shorthand for five protectors and comes first so that an explicit count
    // wins: needs_protection true with protectors 3 ends at 3. A false value does not lower the
    // count.
    if (queryBoolAttribute(element, "needs_protection", needsProtection) && needsProtection)
        spec.protectors = 5;
    readIntAttribute(element, "protectors", spec.protectors);
    queryBoolAttribute(element, "designated_squad_as_driver_only", spec.designated_squad_as_driver_only);
    logValue("protectors", printed(spec.protectors));

    bool allowLeaveRequest = true;
    // The yes/no attribute can only choose 2 or 0. The mode attribute is read after it and wins
    // when both are given: "any" is 2, "friendly" is 1 and any other text is 0.
    if (queryBoolAttribute(element, "allow_character_leave_request", allowLeaveRequest))
        spec.characterLeaveRequestMode = allowLeaveRequest ? 2 : 0;
    std::string leaveRequestMode;
    if (queryStringAttribute(element, "character_leave_request_mode", leaveRequestMode))
        spec.characterLeaveRequestMode = leaveRequestMode == "any" ? 2 : leaveRequestMode == "friendly" ? 1 : 0;

    readIntAttribute(element, "soldier_capacity_offset", spec.soldier_capacity_offset);
    logValue("soldier_capacity_offset", printed(spec.soldier_capacity_offset));
    queryBoolAttribute(element, "should_be_destroyed", spec.should_be_destroyed);
    logValue("should_be_destroyed", printed(spec.should_be_destroyed));
    queryBoolAttribute(element, "allow_ai_to_use", spec.allow_ai_to_use);
    logValue("allow_ai_to_use", printed(spec.allow_ai_to_use));
    queryBoolAttribute(element, "jams_enemy_radio", spec.jams_enemy_radio);
    logValue("jams_enemy_radio", printed(spec.jams_enemy_radio));
    queryBoolAttribute(element, "allow_owner_to_use_only", spec.allow_owner_to_use_only);
    logValue("allow_owner_to_use_only", printed(spec.allow_owner_to_use_only));
    readFloatAttribute(element, "max_character_collision_speed", spec.max_character_collision_speed);
    readFloatAttribute(element, "max_character_collision_speed_on_normal",
                       spec.max_character_collision_speed_on_normal);
}

// Each tire_set describes a pair, so two sets make four tires and three make six, the counts that
// checkVehicleTires lets through. All tires share one radius, so a later set's radius replaces an
// earlier one.
void readTireSets(const TiXmlElement* element, VehicleSpec& spec) {
    const TiXmlElement* tireSet = element->FirstChildElement("tire_set");
    if (!tireSet)
        return;
    for (; tireSet; tireSet = tireSet->NextSiblingElement("tire_set")) {
        Ogre::Vector3 offset = Ogre::Vector3::ZERO;
        readVector3Attribute(tireSet, "offset", offset);
        readFloatAttribute(tireSet, "radius", spec.tireRadius);
        // The pair is mirrored across x, the negated side first: an offset of (1, 0, 2) adds (-1,
        // 0, 2) and then (1, 0, 2). Tire indexes follow this order.
        spec.tirePositions.push_back(Ogre::Vector3(-offset.x, offset.y, offset.z));
        spec.tirePositions.push_back(offset);
    }
    for (size_t i = 0; i < spec.tirePositions.size(); ++i)
        logVerbose("  tire " + std::to_string(i) + ", position = " + printed(spec.tirePositions[i]));
}

void readControl(const TiXmlElement* control, VehicleSpec& spec) {
    // loadVehicle passes the result of FirstChildElement straight in, so null simply means that
    // the element has no such child, and the definition keeps the values it has. readPhysics,
    // readSpawnPoint and readItemContainer treat null the same way.
    if (!control)
        return;
    readFloatAttribute(control, "max_limiter_speed", spec.max_limiter_speed);
    readFloatAttribute(control, "max_speed", spec.max_speed);
    readFloatAttribute(control, "acceleration", spec.acceleration);
    readFloatAttribute(control, "max_reverse_speed", spec.max_reverse_speed);
    readFloatAttribute(control, "max_rotation", spec.max_rotation);
    readFloatAttribute(control, "max_water_depth", spec.max_water_depth);
    readFloatAttribute(control, "steer_smoothening", spec.steer_smoothening);
    readFloatAttribute(control, "min_health_to_steer", spec.min_health_to_steer);
    queryBoolAttribute(control, "tracked", spec.tracked);
    queryBoolAttribute(control, "can_steer_in_water", spec.can_steer_in_water);
    queryBoolAttribute(control, "can_steer_on_ground", spec.can_steer_on_ground);
    readCountAttribute(control, "gears", spec.gears);
    logValue("max_speed", printed(spec.max_speed));
    logValue("acceleration", printed(spec.acceleration));
    logValue("max_reverse_speed", printed(spec.max_reverse_speed));
    logValue("max_rotation", printed(spec.max_rotation));
    logValue("max_water_depth", printed(spec.max_water_depth));
    logValue("gears", printed(spec.gears));
    logValue("can_steer_in_water", printed(spec.can_steer_in_water));
    logValue("can_steer_on_ground", printed(spec.can_steer_on_ground));
}

void readPhysics(const TiXmlElement* physics, VehicleSpec& spec) {
    if (!physics)
        return;
    readFloatAttribute(physics, "max_health", spec.max_health);
    readFloatAttribute(physics, "mass", spec.mass);
    readVector3Attribute(physics, "extent", spec.extent);
    readVector3Attribute(physics, "offset", spec.offset);
    readVector3Attribute(physics, "visual_offset", spec.visual_offset);
    readVector3Attribute(physics, "top_offset", spec.top_offset);
    readFloatAttribute(physics, "blast_damage_threshold", spec.blast_damage_threshold);
    readFloatAttribute(physics, "blast_push_threshold", spec.blast_push_threshold);
    readFloatAttribute(physics, "vehicle_collision_damage_factor", spec.vehicle_collision_damage_factor);
    // The box is built from locals that start at zero, not from the box the definition already
    // holds, so each physics element sets collisionBox anew.
    Ogre::Vector3 boxPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 boxExtent = Ogre::Vector3::ZERO;
    readVector3Attribute(physics, "collision_model_pos", boxPosition);
    readVector3Attribute(physics, "collision_model_extent", boxExtent);
    readFloatAttribute(physics, "preserve_motion_on_impact_factor", spec.preserve_motion_on_impact_factor);
    readFloatAttribute(physics, "collision_softness", spec.collision_softness);
    readFloatAttribute(physics, "collision_response_factor", spec.collision_response_factor);
    readFloatAttribute(physics, "gravity", spec.gravity);
    readFloatAttribute(physics, "gravity_in_water", spec.gravity_in_water);
    readFloatAttribute(physics, "drag_offset", spec.drag_offset);
    readFloatAttribute(physics, "friction_offset", spec.friction_offset);
    queryBoolAttribute(physics, "destroy_on_top_hit", spec.destroy_on_top_hit);
    readFloatAttribute(physics, "destroy_on_top_hit_time", spec.destroy_on_top_hit_time);
    readFloatAttribute(physics, "top_hit_tracking_time", spec.top_hit_tracking_time);

    // The position is the centre and the extent the full size, hence the halves: position (0, 1,
    // 0) with extent (2, 2, 4) spans (-1, 0, -2) to (1, 2, 2).
    Ogre::Vector3 low = boxPosition - boxExtent / 2.0f;
    Ogre::Vector3 high = boxPosition + boxExtent / 2.0f;
    if (boxExtent.x < 0.0f || boxExtent.y < 0.0f || boxExtent.z < 0.0f) {
        // The engine's box needs its minimum below its maximum on each axis.
        log("WARNING, collision_model_extent has a negative component, " + printed(boxExtent) +
            ", key=" + spec.key);
        // Swapping the ends gives the box that the positive size would have given: at position 0
        // an extent of -2 yields low 1 and high -1, which become -1 and 1. It has to be done
        // before the box is constructed below.
        for (int axis = 0; axis < 3; ++axis) {
            if (low[axis] > high[axis])
                std::swap(low[axis], high[axis]);
        }
    }
    spec.collisionBox = Ogre::AxisAlignedBox(low, high);

    logValue("max_health", printed(spec.max_health));
    logValue("mass", printed(spec.mass));
    logValue("extent", printed(spec.extent));
    logValue("offset", printed(spec.offset));
    logValue("visual offset", printed(spec.visual_offset));
    logValue("collision aabb", printed(spec.collisionBox));
    logValue("preserve_motion_on_impact_factor", printed(spec.preserve_motion_on_impact_factor));
    logValue("collision_softness", printed(spec.collision_softness));
    logValue("collision_response_factor", printed(spec.collision_response_factor));
    logValue("gravity", printed(spec.gravity));
    logValue("gravity_in_water", printed(spec.gravity_in_water));
    logValue("drag_offset", printed(spec.drag_offset));
    logValue("friction_offset", printed(spec.friction_offset));
    logValue("destroy_on_top_hit", printed(spec.destroy_on_top_hit));
    logValue("destroy_on_top_hit_time", printed(spec.destroy_on_top_hit_time));
    logValue("top_hit_tracking_time", printed(spec.top_hit_tracking_time));
    logValue("blast_damage_threshold", printed(spec.blast_damage_threshold));
}

void readSpawnPoint(const TiXmlElement* spawnPoint, VehicleSpec& spec) {
    if (!spawnPoint)
        return;
    // The presence of the element is enough; its attributes only refine the spawn point.
    spec.hasSpawnPoint = true;
    readVector3Attribute(spawnPoint, "offset", spec.spawnPointOffset);
    queryBoolAttribute(spawnPoint, "player_only", spec.player_only);
}

void readItemContainer(const TiXmlElement* container, VehicleSpec& spec) {
    if (!container)
        return;
    // A placement from an earlier reading is filled again in place. Its kind and soldier group are
    // assigned each time, whatever they were before.
    if (!spec.itemContainer)
        spec.itemContainer.reset(new Placement());
    Placement& placement = *spec.itemContainer;
    placement.kind = containerTypeFromName(container, "class_id", "class");
    readVector3Attribute(container, "offset", placement.position);
    placement.soldierGroup = getAttribute(container, "soldier_group");
}

// The new trigger belongs to the caller; readEventElement puts it straight into a unique_ptr. Null
// makes readEventElement warn and drop the event, which is also what happens to time, impact and
// character input triggers, since no class name here leads to them.
Trigger* makeVehicleTrigger(const std::string& className) {
    if (className == "destroy") {
        logVerbose("   trigger: destroy");
        return new DestroyTrigger();
    }
    // Both names give the same trigger, and the log says "create" for either.
    if (className == "create" || className == "spawn") {
        logVerbose("   trigger: create");
        return new CreateTrigger();
    }
    if (className == "receive_damage") {
        logVerbose("   trigger: receive_damage");
        return new ReceiveDamageTrigger();
    }
    if (className == "spot") {
        logVerbose("   trigger: spot");
        return new SpotTrigger();
    }
    if (className == "cleanup") {
        logVerbose("   trigger: cleanup");
        return new CleanupTrigger();
    }
    return nullptr;
}

void readEvents(const TiXmlElement* element, VehicleSpec& spec) {
    for (const TiXmlElement* child = element->FirstChildElement("event"); child;
         child = child->NextSiblingElement("event")) {
        VehicleEvent event;
        event.key = getAttribute(child, "key");
        // An event that could not be built is dropped before the key is looked up, so an earlier
        // event with that key stays in force and the remaining events are still read.
        if (!readEventElement(child, makeVehicleTrigger, "  handling event", event))
            continue;
        const int32_t found = findByKey(spec.events, event.key);
        if (found < 0) {
            logVerbose("  adding the event");
            spec.events.push_back(std::move(event));
            continue;
        }
        logVerbose("  replacing earlier event found with key " + event.key);
        // The new event takes over the earlier one's place in the list, so the order of the events
        // does not change. The old result and trigger are released before the new ones move in.
        VehicleEvent& earlier = spec.events[size_t(found)];
        earlier.result.reset();
        earlier.trigger.reset();
        earlier = std::move(event);
    }
}

void readModifiers(const TiXmlElement* element, VehicleSpec& spec) {
    for (const TiXmlElement* modifier = element->FirstChildElement("modifier"); modifier;
         modifier = modifier->NextSiblingElement("modifier")) {
        const std::string className = getAttribute(modifier, "class");
        // Starts at zero for each modifier, so a value never carries over from the one before. A
        // class other than the two below is passed over without a log line.
        float value = 0.0f;
        readFloatAttribute(modifier, "value", value);
        if (className == "blast_range") {
            spec.modifiers.blast_range.set(value);
            logVerbose("  adding blast range modifier, " + printed(value));
        } else if (className == "blast_damage") {
            spec.modifiers.blast_damage.set(value);
            logVerbose("  adding blast damage modifier, " + printed(value));
        }
    }
}

}  // namespace

// An element without a file is the definition itself. With a file, the file is read first and the
// element may then be applied on top, so its attributes override those of the file.
void loadVehicleFile(VehicleLoaderContext* context, const TiXmlElement* element) {
    const std::string file = fileAttribute(element, "");
    if (file.empty()) {
        loadVehicle(context, element, nullptr);
        return;
    }
    log("loading vehicle in " + file);
    // readFile runs the reading and returns the definition touched during it, or null when there
    // was none. Nested files pass through the same record, because their elements end in
    // loadVehicle too.
    VehicleSpec* touched = context->lastTouched().readFile(
        [&] { loadVehiclesElement(context, findResourcePath(file, ContentTables::getSessionResourceGroup())); });
    // The comparison ignores case, so ".XML" counts as well. Such a file stands by itself, and
    // nothing else in the naming element is read.
    if (Ogre::StringUtil::endsWith(file, ".xml", true))
        return;
    // Not the list's last entry: that could be an unrelated one the file
    // merely redefined past.
    if (touched)
        loadVehicle(context, element, touched);
    else
        log("WARNING, vehicle file " + file + " defined no vehicle");
}

// Expects a path that is already resolved; loadVehicleFile does that with findResourcePath. Each
// vehicle element found goes back to loadVehicleFile and may therefore name another file instead
// of defining a vehicle.
void loadVehiclesElement(VehicleLoaderContext* context, const std::string& path) {
    logVerbose("loading vehicle in " + path);
    readContentFile(path, "vehicles", "vehicle", "CHECK: vehicles or vehicle element not found in " + path,
                    [context](const TiXmlElement* vehicle) { loadVehicleFile(context, vehicle); });
}

// Given a definition, it reads over the values already there without a reset, which is how a
// naming element amends a file's vehicle. Given null, it looks for the key among the known
// definitions before adding a new one.
void loadVehicle(VehicleLoaderContext* context, const TiXmlElement* element, VehicleSpec* definition) {
    GameServices* game = context->getGame();
    logVerbose("loading vehicle");
    bool redefined = false;
    if (!definition) {
        std::string key;
        readKeyAttribute(element, key);
        std::vector<VehicleSpec*>& specs = game->getContent().getVehicleSpecs();
        // An element without a key matches nothing and is always appended, so two such elements
        // never overwrite each other.
        if (!key.empty()) {
            for (VehicleSpec* spec : specs) {
                if (spec->key == key) {
                    // Resetting in place keeps the pointer in the list and in the vehicles valid.
                    // Deleting the entry and adding a new one would leave those vehicles pointing
                    // at freed memory.
                    resetDefinition(spec);
                    definition = spec;
                    redefined = true;
                    break;
                }
            }
        }
        if (!definition) {
            definition = new VehicleSpec();
            // The index is the definition's position in the list, so it must be taken before the
            // push: with three entries present the new one gets 3.
            definition->index = int32_t(specs.size());
            specs.push_back(definition);
        }
    }
    // Recorded so that loadVehicleFile can find this definition once the file is done, whether it
    // was appended at the end or redefined somewhere in the middle.
    context->lastTouched().touch(definition);
    VehicleSpec& spec = *definition;
    // A new or reset definition does not hold its key yet. It is read before the other readers run
    // because they put spec.key in their warnings and errors.
    queryStringAttribute(element, "key", spec.key);
    reportLoadingProgress(game ? game->application() : nullptr, "vehicle, " + spec.key, -1.0f);

    readRootAttributes(*game, element, spec);
    // Must come before readVehicleVisuals, which sizes the list of tire models by the spec's tire
    // count.
    readTireSets(element, spec);
    readControl(element->FirstChildElement("control"), spec);
    readPhysics(element->FirstChildElement("physics"), spec);
    readVehicleTurrets(game->getContent(), element, spec);
    readVehicleSlots(element, spec);
    readVehicleVisuals(element, spec);
    readVehicleSounds(*game, element, spec);
    readSpawnPoint(element->FirstChildElement("spawn_point"), spec);
    readItemContainer(element->FirstChildElement("item_container"), spec);
    readEvents(element, spec);
    game->getContent().readTags(element, spec.tagNames, spec.tagIds);
    readVehicleEffects(game->getContent(), *game, element, spec);
    readModifiers(element, spec);
    // Runs after all the readers, when everything that the element contributes is in the
    // definition.
    checkVehicleIndexes(game->getContent(), spec);
    logVerbose("  vehicle index: " + std::to_string(spec.index));

    // Only a definition that was reset goes on; a newly appended one has no vehicles to update.
    if (!redefined)
        return;
    for (Vehicle* vehicle : game->getRegistry().getVehicles()) {
        if (vehicle->getSpec() != definition)
            continue;
        // The position is taken before setSpec and given back after it, so the vehicle ends up
        // where it stood whatever setSpec does to its placing.
        const Ogre::Vector3 position = vehicle->getPosition();
        vehicle->setSpec(definition);
        vehicle->moveTo(position);
    }
}

// loadVehicle does not call this. A definition read from a file may still be amended by the
// element that named the file, so the check belongs after both readings.
void checkVehicleTires(const VehicleSpec& spec) {
    const size_t count = spec.tirePositions.size();
    // Tires come in pairs, one per tire_set, so this asks for two or three sets; a single set
    // gives 2 and stops the start.
    if (count != 4 && count != 6) {
        log("ERROR, unsupported tire count " + std::to_string(count) + ", key=" + spec.key);
        fatalError();
    }
    // The finite test is needed besides the comparison: a NaN radius is not "<= 0" and would pass
    // that alone, as would infinity.
    if (!std::isfinite(spec.tireRadius) || spec.tireRadius <= 0.0f) {
        log("ERROR, tire radius must be a number above 0, " + printed(spec.tireRadius) + ", key=" + spec.key);
        fatalError();
    }
}
