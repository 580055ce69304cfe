/*
 * Reads the sound, effect, model, tag and shield elements that definitions have in common. Each
 * reader takes an XML element and fills a record or a table, and the smaller ones, such as
 * readPriority and readRenderOptions, serve the larger. Names become ids through the aural manager
 * or effect system passed in; without one, a fixed id is stored and the rest of the record is
 * still read. A resource file that cannot be found can end the program from within readModel.
 */
#include "definitions/ElementReaders.h"

#include "app/Packages.h"
#include "app/RenderFlags.h"
#include "app/SplatParameters.h"
#include "app/commands/Command.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "definitions/EffectTable.h"
#include "definitions/ReaderSupport.h"
#include "definitions/Result.h"
#include "definitions/SoundTable.h"
#include "items/WeaponShield.h"
#include "world/SurfaceRegistry.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <tinyxml.h>

#include <algorithm>

void readSoundVariation(const TiXmlElement* element, SoundEntry* entry) {
    if (!element || !entry)
        return;
    readFloatAttribute(element, "pitch_variety", entry->pitchVariety);
    readFloatAttribute(element, "volume", entry->volume);
}

// The entry is built even without an aural manager, with NO_SOUND as its id, so the table gets the
// same keys and variations either way.
SoundEntry readSoundEntry(Aural::ManagerInterface* aural, const TiXmlElement* sound, int32_t key) {
    SoundEntry entry;
    entry.key = key;
    entry.soundId = aural ? aural->soundIndex(fileAttribute(sound, ""), readPriority(sound, 0))
                          : Aural::ManagerInterface::NO_SOUND;
    readSoundVariation(sound, &entry);
    return entry;
}

// Each flag is assigned, not just those present in the element, so values the caller put in these
// three members do not survive the call.
void readRenderOptions(const TiXmlElement* element, RenderFlags& flags) {
    flags.post_processing = readIntFlag(element, "post_processing", false);
    flags.shadow = readIntFlag(element, "shadow", false);
    flags.lighting = readIntFlag(element, "lighting", true);
}

int32_t readPriority(const TiXmlElement* element, int32_t defaultPriority) {
    int32_t priority = defaultPriority;
    readIntAttribute(element, "priority", priority);
    return priority;
}

void readKeyAttribute(const TiXmlElement* element, std::string& key) {
    queryStringAttribute(element, "key", key);
    if (!key.empty())
        logVerbose("  key found: " + key);
}

// The order of the tests matters: an empty or found name passes, a name outside the content
// folders returns false, and only a contained name that is missing reaches fatalError, which does
// not return.
bool requireResourceFile(const std::string& name, const std::string& group) {
    if (name.empty() || !findResourcePath(name, group).empty())
        return true;
    // A name out of the content folders was refused with a warning: skipped.
    if (!isContainedPath(name))
        return false;
    log("CHECK, " + name + " not found");
    fatalError();
}

void readModel(const TiXmlElement* element, std::string& mesh, std::string& texture, Ogre::Vector4& rect,
               const std::string& group) {
    if (!element)
        return;
    // "filename" takes precedence; the "mesh_" attributes are consulted only when it is empty. The
    // mesh is assigned in either case, so an earlier value is replaced even if neither is given.
    mesh = getAttribute(element, "filename");
    if (mesh.empty())
        mesh = fileAttribute(element, "mesh_");
    logVerbose("  model: " + mesh);
    requireResourceFile(mesh, group);

    texture = fileAttribute(element, "texture_");
    if (!texture.empty()) {
        logVerbose("  texture: " + texture);
        requireResourceFile(texture, group);
    }

    const Ogre::FloatRect area = textureRect(element, "texture_");
    // The rectangle is packed as x = left, y = top, z = right, w = bottom, so z and w are edges,
    // not a width and height.
    rect = Ogre::Vector4(area.left, area.top, area.right, area.bottom);
    logVerbose("  rect: " + printed(rect));
}

EffectEntry readEffectEntry(const TiXmlElement* element, Visual::EffectSystemInterface* effectSystem) {
    RenderFlags flags;
    flags.set(true, false, false);
    readRenderOptions(element, flags);
    EffectEntry entry;
    entry.key = 0;
    entry.effectId = effectSystem ? effectSystem->createEffect(getAttribute(element, "ref"), flags) : 0;
    return entry;
}

// Takes one of three paths: a "splat_map" adds a splat for a surface, a "copy" re-adds entries
// already in the table, and anything else creates an effect from "ref". An entry whose context
// stays -1 serves as the fallback in EffectTable.
void readTerrainSplat(ContentTables* content, const TiXmlElement* element, EffectTable& table,
                      Visual::EffectSystemInterface* effectSystem) {
    if (!element)
        return;
    EffectTableEntry entry;
    entry.key = HIT_TERRAIN;
    entry.useColour = false;
    entry.effectId = -1;
    entry.contextIndex = -1;

    // A splat keeps the key HIT_TERRAIN and useColour false from the defaults above; its "key",
    // "ref" and "copy" attributes are not looked at.
    if (getAttribute(element, "type") == "splat_map") {
        const std::string surfaceTag = getAttribute(element, "surface_tag");
        entry.contextIndex = getTagId(surfaceTag);
        logVerbose("  tag=" + surfaceTag);
        logVerbose("  tag index=" + std::to_string(entry.contextIndex));
        SplatParameters parameters;
        readFloatAttribute(element, "size", parameters.size);
        readIntAttribute(element, "atlas_index", parameters.atlas_index);
        readIntAttribute(element, "layer", parameters.layer);
        queryBoolAttribute(element, "additive", parameters.additive);
        entry.effectId = effectSystem ? effectSystem->createSplat(parameters) : 0;
        table.add(entry);
        return;
    }

    const std::string ref = getAttribute(element, "ref");
    const std::string keyText = getAttribute(element, "key");
    entry.key = readEffectHitKind(keyText);
    const std::string tag = getAttribute(element, "tag");
    // Tags come from two separate numberings. A terrain key looks its tag up with the free
    // getTagId, other keys with the content tables, so the same word may give different indexes.
    // For the other keys, no tag or no content leaves the context at -1.
    if (entry.key != HIT_TERRAIN) {
        if (!tag.empty() && content)
            entry.contextIndex = content->getTagId(tag);
    } else {
        entry.contextIndex = getTagId(tag);
    }
    logVerbose("  tag index=" + std::to_string(entry.contextIndex));
    logVerbose("  key=" + keyText);

    // Only entries added earlier can be copied, so the source must come first in the definition.
    // With key "vehicle" and copy "terrain", each terrain entry is added again under HIT_VEHICLE
    // with this element's context, whatever context it had, keeping its effectId and useColour. An
    // unknown copy word means terrain, as readEffectHitKind decides.
    const std::string copy = getAttribute(element, "copy");
    if (!copy.empty()) {
        // A snapshot: copying a key onto itself doubles it once and ends.
        const std::vector<EffectTableEntry> source = table.find(readEffectHitKind(copy));
        for (EffectTableEntry copied : source) {
            copied.key = entry.key;
            copied.contextIndex = entry.contextIndex;
            table.add(copied);
        }
        return;
    }

    entry.useColour = readIntFlag(element, "use_surface_color", false);
    RenderFlags flags;
    flags.set(true, false, false);
    readRenderOptions(element, flags);
    entry.effectId = effectSystem ? effectSystem->createEffect(ref, flags) : 0;
    table.add(entry);
}

// Appends to the list without clearing it, and keeps duplicates in document order.
void readTagList(const TiXmlElement* element, std::vector<std::string>& names) {
    if (!element)
        return;
    for (const TiXmlElement* tag = element->FirstChildElement("tag"); tag; tag = tag->NextSiblingElement("tag")) {
        const std::string name = getAttribute(tag, "name");
        if (!name.empty())
            names.push_back(name);
    }
}

void readShield(const TiXmlElement* element, WeaponShield& shield) {
    if (!element)
        return;
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    Ogre::Vector3 extent = Ogre::Vector3::ZERO;
    readVector3Attribute(element, "offset", offset);
    readVector3Attribute(element, "extent", extent);
    // The box is centred on the shield's origin: an extent of (2, 1, 4) gives low (-1, -0.5, -2)
    // and high (1, 0.5, 2). A missing extent gives a box of zero size.
    Ogre::Vector3 low = -extent / 2.0f;
    Ogre::Vector3 high = extent / 2.0f;
    if (extent.x < 0.0f || extent.y < 0.0f || extent.z < 0.0f) {
        // The engine's box needs its minimum below its maximum on each axis.
        log("WARNING, shield extent has a negative component, " + printed(extent));
        // A negative extent turns its axis around: x = -2 gives low 1 and high -1, which are
        // swapped to -1 and 1. The other axes stay as they are.
        for (int axis = 0; axis < 3; ++axis) {
            if (low[axis] > high[axis])
                std::swap(low[axis], high[axis]);
        }
    }
    shield.setBox(Ogre::AxisAlignedBox(low, high));
    Ogre::Matrix4 transform;
    // The offset lives only in the transform, with no scaling or rotation; the box itself stays
    // around the origin, so the two must be used together.
    transform.makeTransform(offset, Ogre::Vector3::UNIT_SCALE, Ogre::Quaternion::IDENTITY);
    shield.setTransform(transform);
    // The local default is always passed on, so a shield element without "health" sets 1.0 rather
    // than keeping the shield's earlier health.
    float health = 1.0f;
    readFloatAttribute(element, "health", health);
    shield.setHealth(health);
    logVerbose("  shield aabb: " + printed(shield.getBox()));
    logVerbose("  shield offset: " + printed(offset));
    logVerbose("  shield health: " + printed(shield.getHealth()));
}
