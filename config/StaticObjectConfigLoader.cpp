/*
 * Reads static_object elements into specifications on the game's list. Files and elements call
 * each other: an element with a file attribute loads that file and then amends the specification
 * the file touched last, while a plain element makes a new one. Both ways end in
 * readStaticObjectSpec, which keeps only the sounds, effects and triggers meant for destruction.
 * The loader object carries the content, the presentation and the last touched record through
 * nested files.
 */
#include "config/StaticObjectConfigLoader.h"

#include "app/Packages.h"
#include "config/ContentFiles.h"
#include "config/StaticObjectSpec.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/ElementReaders.h"
#include "definitions/TextHelpers.h"
#include "game/facets/PresentationFacet.h"

#include <tinyxml.h>

namespace {

// Passed to readEventElement as the maker of triggers. A class name other than destroy gives null;
// otherwise the trigger is allocated with new and handed to the caller.
Trigger* makeDestroyTrigger(const std::string& className) {
    if (className != "destroy")
        return nullptr;
    logVerbose("   trigger: destroy");
    return new DestroyTrigger();
}

}  // namespace

void loadStaticObjects(StaticObjectConfigLoader* loader, const std::string& path) {
    loadStaticObjectsFile(loader, path);
}

void loadStaticObjectsFile(StaticObjectConfigLoader* loader, const std::string& path) {
    log("loading static objects in " + path);
    readContentFile(path, "static_objects", "static_object",
                    "CHECK: static_objects or static_object element not found",
                    [loader](const TiXmlElement* element) { loadStaticObjectList(loader, element); });
}

void loadStaticObjectList(StaticObjectConfigLoader* loader, const TiXmlElement* element) {
    std::vector<StaticObjectSpec*>& specs = loader->getContent().getStaticObjectSpecs();
    const std::string file = getAttribute(element, "file");
    if (!file.empty()) {
        StaticObjectSpec* touched = loader->lastTouched().readFile(
            [&] { loadStaticObjectsFile(loader, findResourcePath(file, ContentTables::getSessionResourceGroup())); });
        // Changing a specification from before the file (perhaps the
        // default) would alter unrelated objects.
        if (!touched) {
            log("WARNING, static object file " + file + " added no static object");
            return;
        }
        // Sounds and events are added to those the file gave, since nothing is cleared before the
        // reading.
        readStaticObjectSpec(loader, element, *touched);
        return;
    }
    StaticObjectSpec* spec = new StaticObjectSpec();
    readStaticObjectSpec(loader, element, *spec);
    // The id is the position the push below gives: with 3 specifications listed, the new one gets
    // 3 and becomes the fourth.
    spec->id = int32_t(specs.size());
    specs.push_back(spec);
    loader->lastTouched().touch(spec);
}

void readStaticObjectSpec(StaticObjectConfigLoader* loader, const TiXmlElement* element, StaticObjectSpec& spec) {
    ContentTables& content = loader->getContent();
    PresentationFacet& presentation = loader->getPresentation();
    queryBoolAttribute(element, "destroy_on_blast", spec.destroy_on_blast);
    queryBoolAttribute(element, "destroy_on_stab", spec.destroy_on_stab);
    queryBoolAttribute(element, "destroy_on_drive_over", spec.destroy_on_drive_over);
    queryBoolAttribute(element, "destroy_on_request", spec.destroy_on_request);
    readFloatAttribute(element, "blast_damage_threshold", spec.blast_damage_threshold);
    readKeyAttribute(element, spec.key);

    if (const TiXmlElement* tags = element->FirstChildElement("destroy_on_drive_over_tags")) {
        // readTags fills a list of names as well; only the ids are kept in the specification.
        std::vector<std::string> names;
        content.readTags(tags, names, spec.destroy_on_drive_over_tags);
    }
    queryBoolAttribute(element, "undestroy_on_block_activate", spec.undestroy_on_block_activate);

    for (const TiXmlElement* sound = element->FirstChildElement("sound"); sound;
         sound = sound->NextSiblingElement("sound")) {
        // The text key is checked here and replaced by the table's numeric key; sounds with other
        // keys are ignored.
        if (getAttribute(sound, "key") == "destroy")
            spec.sounds.add(readSoundEntry(presentation.getAuralManager(), sound, StaticObjectSpec::DESTROY_SOUND_KEY));
    }
    for (const TiXmlElement* effect = element->FirstChildElement("effect"); effect;
         effect = effect->NextSiblingElement("effect")) {
        if (getAttribute(effect, "event_key") != "destroy")
            continue;
        logVerbose("destroy event_key found");
        readTerrainSplat(&content, effect, spec.effects, presentation.getEffectSystem());
    }
    for (const TiXmlElement* child = element->FirstChildElement("event"); child;
         child = child->NextSiblingElement("event")) {
        VehicleEvent event;
        // An event is kept only when readEventElement returns true; it is moved because the local
        // one is not used again.
        if (readEventElement(child, makeDestroyTrigger, "  adding event", event))
            spec.events.push_back(std::move(event));
    }
}
