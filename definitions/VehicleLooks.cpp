/*
 * Reads how a vehicle looks and sounds: its visual, rev_sound, sound and effect children, each
 * kind in its own pass over the vehicle element. Each child's class or key selects the part of the
 * VehicleSpec it fills, and names that match nothing are skipped. The visuals depend on the tire
 * sets having been read, since the tire models are counted against them. Tire and turret indexes
 * that are out of range stop the loading, while a surplus turret sound only draws a warning.
 */
#include "app/headless/AuralManagerInterface.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/ElementReaders.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/ResultReaders.h"
#include "definitions/VehicleReaders.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/PresentationFacet.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

// The bound is exclusive, so the highest turret_index accepted is 255.
const int32_t MAX_TURRET_VISUALS = 256;

void readVisualModel(const TiXmlElement* element, VisualModel& model) {
    readModel(element, model.meshName, model.textureName, model.textureRect, ContentTables::getSessionResourceGroup());
}

// The callers go straight on to index or resize a list, with no return of their own, so they rely
// on fatalError not coming back.
void stopLoading(const std::string& line) {
    log(line);
    fatalError();
}

void readTrack(const TiXmlElement* element, VehicleSpec& spec) {
    TrackVisual track;
    track.mesh_filename = getAttribute(element, "mesh_filename");
    readVector3Attribute(element, "offset", track.offset);
    for (const TiXmlElement* child = element->FirstChildElement("part"); child;
         child = child->NextSiblingElement("part")) {
        TrackPart part;
        part.texture_filename = getAttribute(child, "texture_filename");
        part.texture_animation = getAttribute(child, "texture_animation");
        readFloatAttribute(child, "factor", part.factor);
        readIntAttribute(child, "tire_binding", part.tire_binding);
        track.parts.push_back(part);
    }
    // Tracks have no index or key, so each track element adds another one and replaces none.
    spec.visual.tracks.push_back(track);
}

// A tire model for every tire, for single tires by index, or for the front
// pair and then the rest.
void readTireVisual(const TiXmlElement* element, const std::string& className, VehicleSpec& spec) {
    std::vector<VisualModel>& tires = spec.visual.tires;
    const size_t tireCount = size_t(spec.getTireCount());
    if (className == "tire") {
        // -1 stands for "no index", so writing index="-1" also means all tires.
        int32_t index = -1;
        readIntAttribute(element, "index", index);
        if (index == -1) {
            VisualModel model;
            readVisualModel(element, model);
            // One copy per tire: a vehicle with four tires gets four equal models, and a later
            // tire element with an index can then replace a single one of them.
            tires.insert(tires.end(), tireCount, model);
            return;
        }
        // The first indexed tire makes room for all of them, so indexes may come in any order. A
        // tire that is never named keeps an empty model.
        if (tires.empty())
            tires.resize(tireCount);
        if (index < 0 || size_t(index) >= tires.size()) {
            stopLoading("ERROR, tire index=" + std::to_string(index) + " out of bounds, tire count=" +
                        std::to_string(tires.size()) + ", key=" + spec.key);
        }
        readVisualModel(element, tires[size_t(index)]);
        return;
    }
    VisualModel model;
    readVisualModel(element, model);
    if (className == "front_tire") {
        if (!tires.empty())
            stopLoading("ERROR, define tire or front_tire, not both, key=" + spec.key);
        // Takes the first two entries, or fewer if the vehicle has fewer tires. The list must be
        // empty, because the front pair has to sit at indexes 0 and 1.
        tires.insert(tires.end(), std::min<size_t>(tireCount, 2), model);
        return;
    }
    if (tires.size() < 2)
        stopLoading("ERROR, define tire or front_tire before rear_tire, key=" + spec.key);
    // Cuts the list back to the front pair before the rest is filled. With six tires, front_tire
    // leaves 2 models and rear_tire adds 4; after a plain tire element the 6 models shrink to 2
    // and grow to 6 again.
    tires.resize(2);
    if (tireCount > 2)
        tires.insert(tires.end(), tireCount - 2, model);
}

// Returns the entry itself, created if the list was too short. Use the reference before asking for
// another turret, which may grow the list. A missing turret_index means turret 0.
TurretVisual& turretVisual(const TiXmlElement* element, VehicleSpec& spec) {
    int32_t index = 0;
    readIntAttribute(element, "turret_index", index);
    // The list grows to the index: a content file must not size it freely.
    if (index < 0 || index >= MAX_TURRET_VISUALS) {
        stopLoading("CHECK, turret visual turret_index=" + std::to_string(index) + " out of bounds, key=" +
                    spec.key);
    }
    return elementAtGrowing(size_t(index), spec.visual.turrets);
}

void readVisual(const TiXmlElement* element, VehicleSpec& spec) {
    const std::string className = getAttribute(element, "class");
    const std::string key = getAttribute(element, "key");
    // No key means the intact look and "broken" the wrecked one; with any other key the element is
    // ignored. Only the chassis and turrets have a broken model, and a broken turret gets no
    // offset of its own.
    if (key.empty()) {
        if (className == "chassis") {
            readVisualModel(element, spec.visual.chassis);
            readFloatAttribute(element, "max_tilt", spec.chassisMaxTilt);
        } else if (className == "track") {
            readTrack(element, spec);
        } else if (className == "tire" || className == "front_tire" || className == "rear_tire") {
            readTireVisual(element, className, spec);
        } else if (className == "turret") {
            TurretVisual& turret = turretVisual(element, spec);
            readVector3Attribute(element, "offset", turret.offset);
            readVisualModel(element, turret.model);
        }
    } else if (key == "broken") {
        if (className == "chassis") {
            readVisualModel(element, spec.visual.brokenChassis);
            // Tells the rest of the program that brokenChassis was filled in, as the model alone
            // starts out empty.
            spec.hasBrokenChassisVisual = true;
        } else if (className == "turret") {
            readVisualModel(element, turretVisual(element, spec).brokenModel);
        }
    }
}

int32_t loadSound(Aural::ManagerInterface* aural, const std::string& file, int32_t priority) {
    // Without an aural manager the sound becomes NO_SOUND and the loading goes on as usual.
    return aural ? aural->soundIndex(file, priority) : Aural::ManagerInterface::NO_SOUND;
}

void readRevSound(Aural::ManagerInterface* aural, const TiXmlElement* element, VehicleSpec& spec) {
    RevSound sound;
    const std::string file = fileAttribute(element, "");
    // An entry without a file is still added, with the sound id that RevSound starts with.
    if (!file.empty())
        sound.soundId = loadSound(aural, file, 100);
    readFloatAttribute(element, "low_pitch", sound.low_pitch);
    readFloatAttribute(element, "high_pitch", sound.high_pitch);
    readFloatAttribute(element, "low_rev", sound.low_rev);
    readFloatAttribute(element, "high_rev", sound.high_rev);
    readFloatAttribute(element, "volume", sound.volume);
    spec.engineSounds.push_back(sound);
}

// Slide, squeal, horn and turret rotation sounds are kept as file names, ignition is turned into a
// sound index at once, and hit, cleanup and destroy become entries in the spec's sound set under
// their own keys.
void readSound(Aural::ManagerInterface* aural, const TiXmlElement* element, size_t& turretSound,
               VehicleSpec& spec) {
    const std::string file = fileAttribute(element, "");
    const std::string key = getAttribute(element, "key");
    if (key == "slide") {
        spec.slideSound = file;
    } else if (key == "squeal") {
        spec.squealSound = file;
        readFloatAttribute(element, "min_friction", spec.squealMinFriction);
    } else if (key == "ignition") {
        spec.ignitionSound = loadSound(aural, file, 0);
    } else if (key == "horn") {
        spec.hornSound = file;
    } else if (key == "turret_rotation") {
        // Turret rotation sounds carry no index: the first goes to slot 0, the second to slot 1.
        // The slots must exist already, as none are added here, so with two slots a third sound is
        // logged with index 2 and dropped.
        if (turretSound < spec.turretRotationSounds.size()) {
            spec.turretRotationSounds[turretSound] = file;
            logVerbose("adding turret rotation sound " + file + " at " + std::to_string(turretSound));
        } else {
            log("WARNING, trying to assign sound turret_rotation, " + file + " to invalid index " +
                std::to_string(turretSound));
        }
        ++turretSound;
    } else if (key == "hit") {
        spec.sounds.add(readSoundEntry(aural, element, VehicleSpec::HIT_SOUND_KEY));
    } else if (key == "cleanup") {
        spec.sounds.add(readSoundEntry(aural, element, VehicleSpec::CLEANUP_SOUND_KEY));
    } else if (key == "destroy") {
        spec.sounds.add(readSoundEntry(aural, element, VehicleSpec::DESTROY_SOUND_KEY));
    }
}

void readEffect(ContentTables& content, PresentationFacet& presentation, const TiXmlElement* element,
                VehicleSpec& spec) {
    const std::string eventKey = getAttribute(element, "event_key");
    Visual::EffectSystemInterface* effects = presentation.getEffectSystem();
    // Pairs an event key with a pointer to the member it fills, so one static table serves every
    // definition. A further terrain effect needs just one more row.
    struct TableKey {
        const char* name;
        EffectTable VehicleSpec::*table;
    };
    static const TableKey tables[] = {{"drive", &VehicleSpec::driveEffects},
                                      {"slide", &VehicleSpec::slideEffects},
                                      {"slide_hard", &VehicleSpec::slideHardEffects},
                                      {"destroy", &VehicleSpec::destroyEffects},
                                      {"cleanup", &VehicleSpec::cleanupEffects}};
    for (const TableKey& table : tables) {
        if (eventKey == table.name) {
            logVerbose(eventKey + " event_key found");
            readTerrainSplat(&content, element, spec.*table.table, effects);
            return;
        }
    }
    struct PointsKey {
        const char* name;
        std::vector<BoundEffect> VehicleSpec::*points;
    };
    // "destroyed" here and "destroy" above are separate keys: the first adds to a list of bound
    // effects, the second fills a terrain effect table.
    static const PointsKey pointLists[] = {{"destroyed", &VehicleSpec::destroyedEffects},
                                           {"drive_chassis", &VehicleSpec::driveChassisEffects},
                                           {"idle_chassis", &VehicleSpec::idleChassisEffects}};
    for (const PointsKey& points : pointLists) {
        if (eventKey == points.name) {
            logVerbose(eventKey + " event_key found");
            readBoundEffect(element, spec.*points.points, effects);
            return;
        }
    }
    // Health effects have a reader of their own, which takes levels. An event_key that matches
    // none of the three groups is skipped without a log line.
    if (eventKey == "health") {
        logVerbose(eventKey + " event_key found");
        readLevelEffect(element, spec.healthEffects, effects);
    }
}

}  // namespace

void readVehicleVisuals(const TiXmlElement* vehicle, VehicleSpec& spec) {
    for (const TiXmlElement* visual = vehicle->FirstChildElement("visual"); visual;
         visual = visual->NextSiblingElement("visual")) {
        readVisual(visual, spec);
    }
}

void readVehicleSounds(PresentationFacet& presentation, const TiXmlElement* vehicle, VehicleSpec& spec) {
    Aural::ManagerInterface* aural = presentation.getAuralManager();
    for (const TiXmlElement* sound = vehicle->FirstChildElement("rev_sound"); sound;
         sound = sound->NextSiblingElement("rev_sound")) {
        readRevSound(aural, sound, spec);
    }
    // Counts across all sound elements of this vehicle and starts over on each call, so when an
    // element amends a file's vehicle, its first turret_rotation replaces the one in slot 0.
    size_t turretSound = 0;
    for (const TiXmlElement* sound = vehicle->FirstChildElement("sound"); sound;
         sound = sound->NextSiblingElement("sound")) {
        readSound(aural, sound, turretSound, spec);
    }
}

void readVehicleEffects(ContentTables& content, PresentationFacet& presentation, const TiXmlElement* vehicle,
                        VehicleSpec& spec) {
    for (const TiXmlElement* effect = vehicle->FirstChildElement("effect"); effect;
         effect = effect->NextSiblingElement("effect")) {
        readEffect(content, presentation, effect, spec);
    }
}
