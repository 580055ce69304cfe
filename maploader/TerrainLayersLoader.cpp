/*
 * Reads the terrain layers and surface settings from the "materials" groups of a map's
 * objects.svg. Layers are collected by index in mTerrainLayers and then copied into the block
 * grid, whose layer count also fixes the surface numbers for platforms and static objects. Surface
 * settings are not collected but applied while their items are read, so the order of items matters
 * there. A second path reads the same groups with a temporary loader, only to learn the alpha
 * texture names needed to check a map for faults.
 */
#include "maploader/WorldLoader.h"

#include "app/Packages.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/MapBuilderFacet.h"
#include "world/BlockGrid.h"
#include "world/SurfaceRegistry.h"
#include "world/World.h"

#include <tinyxml.h>

#include <sstream>

namespace {

// The desc items of a rect; false when it has no desc or no text.
bool readNonEmptyDescItems(const TiXmlElement* rect, std::vector<std::string>& items) {
    // Empty text has to be refused here, because splitDescItems would return it as one empty item
    // and the layer reader would then store a default layer at index 0.
    std::string text;
    if (!readDescText(rect, text) || text.empty())
        return false;
    items = splitDescItems(text);
    return true;
}

// The longer texture keys are tested before the plain one. Cells and rects are both appended to
// one list in the order of the desc, while the other keys overwrite; an unknown auto_decoration
// key is ignored.
void readDecorationItem(const std::string& item, const std::string& value, TerrainLayer& layer) {
    if (startsWith(item, "auto_decoration_texture_atlas_cell")) {
        const Ogre::FloatRect cell = atlasCellRect(value);
        layer.decorationRects.emplace_back(cell.left, cell.top, cell.right, cell.bottom);
    } else if (startsWith(item, "auto_decoration_texture_rect")) {
        layer.decorationRects.push_back(TextConverter::parseVector4(value, Ogre::Vector4::ZERO));
    } else if (startsWith(item, "auto_decoration_texture")) {
        layer.decorationTexture = value;
    } else if (startsWith(item, "auto_decoration_multiplier")) {
        layer.decorationMultiplier = TextConverter::parseInt(value, 0);
    } else if (startsWith(item, "auto_decoration_size")) {
        layer.decorationSize = TextConverter::parseReal(value, 0.0f);
    } else if (startsWith(item, "auto_decoration_density")) {
        layer.decorationDensity = TextConverter::parseReal(value, 0.0f);
    }
}

}  // namespace

void WorldLoader::loadTerrainLayers(const std::string& path) {
    log("loading terrain layers");
    reportProgress("parse terrain config", -1.0f);
    TiXmlDocument document;
    const bool parsed = loadDocument(document, path);
    reportProgress("load terrain config", -1.0f);
    // A file that fails to load and one without an svg root both end as null and take the same
    // error path.
    const TiXmlElement* svg = parsed ? document.FirstChildElement("svg") : nullptr;
    if (!svg) {
        logMissingMapFile(path);
        fatalError();
    }

    // Layers of an earlier load must go first, or indices the new map does not use would survive
    // into its layer list.
    mTerrainLayers.clear();
    for (const TiXmlElement* group = svg->FirstChildElement("g"); group; group = group->NextSiblingElement("g")) {
        if (getAttribute(group, "inkscape:label") == "materials")
            loadTerrainMaterials(group);
    }
    // The server draws nothing, but a texture the clients will not find
    // either is worth a word.
    for (const auto& entry : mTerrainLayers) {
        // A warning needs both lookups to fail, in the session's resources and in the alpha
        // texture group. Layers without a texture name are skipped.
        const std::string& texture = entry.second.texture;
        if (!texture.empty() && findResourcePath(texture, ContentTables::getSessionResourceGroup()).empty() &&
            findResourcePath(texture, World::ALPHA_TEXTURE_GROUP).empty())
            log("WARNING, terrain texture not found, " + texture);
    }

    // Gaps in the indices close here: layers stored under 0, 2 and 5 become three adjacent
    // entries, so the position in this list can differ from the index in the map.
    std::vector<TerrainLayer> layers;
    layers.reserve(mTerrainLayers.size());
    for (const auto& entry : mTerrainLayers) {
        layers.push_back(entry.second);
    }
    mGrid->getTerrainLayers() = layers;
    // Platforms and static objects take the surfaces after the layers'.
    const int32_t count = int32_t(mTerrainLayers.size());
    // With three layers, platforms get surface 3 and static objects surface 4.
    setPlatformSurfaceIndex(count);
    setStaticObjectSurfaceIndex(count + 1);
}

// A rect that matches both kinds is read as a layer only. Without surfaces the surface rects are
// skipped, so their setters are not called and nothing but the layers changes.
void WorldLoader::loadTerrainMaterials(const TiXmlElement* group, bool surfaces) {
    for (const TiXmlElement* rect = group->FirstChildElement("rect"); rect; rect = rect->NextSiblingElement("rect")) {
        const std::string id = getAttribute(rect, "id");
        const std::string label = getAttribute(rect, "inkscape:label");
        if (nameContainsKind("terrain_layer", id, label))
            readTerrainLayer(rect);
        else if (surfaces && nameContainsKind("surface_config", id, label))
            readSurfaceConfig(rect);
    }
}

bool WorldLoader::readTerrainAlphaTextures(const std::string& path, std::vector<std::string>& names) {
    TiXmlDocument document;
    const TiXmlElement* svg = loadDocument(document, path) ? document.FirstChildElement("svg") : nullptr;
    if (!svg)
        return false;
    // A loader of its own keeps the layers of any running load untouched.
    WorldLoader loader;
    for (const TiXmlElement* group = svg->FirstChildElement("g"); group; group = group->NextSiblingElement("g")) {
        if (getAttribute(group, "inkscape:label") == "materials")
            loader.loadTerrainMaterials(group, false);
    }
    // Cleared only after the file was read, so on a false answer the caller's list is as it was.
    names.clear();
    // The first layer is the base and has no alpha texture.
    for (auto entry = loader.mTerrainLayers.begin(); entry != loader.mTerrainLayers.end(); ++entry) {
        // Layers without an alpha texture still add an empty name, so three layers always give two
        // names.
        if (entry != loader.mTerrainLayers.begin())
            names.push_back(entry->second.alphaTexture);
    }
    return true;
}

// Tells a file that exists but could not be used from one that is absent.
void WorldLoader::logMissingMapFile(const std::string& path) {
    if (fileExists(path))
        log("ERROR, objects.svg unreadable, " + path);
    else
        log("CHECK: " + path + " not found");
}

std::string WorldLoader::mapFault(const std::string& path) {
    std::vector<std::string> alphaTextures;
    if (!readTerrainAlphaTextures(path, alphaTextures))
        return "objects.svg: no svg element";
    // The part before the last slash is the map's folder: "maps/a/objects.svg" gives "maps/a". A
    // path without a slash is passed on whole.
    return World::mapTerrainFault(path.substr(0, path.rfind('/')), alphaTextures);
}

void WorldLoader::readTerrainLayer(const TiXmlElement* rect) {
    std::vector<std::string> items;
    if (!readNonEmptyDescItems(rect, items))
        return;
    TerrainLayer layer;
    // A layer without an index goes to 0, and a later layer with the same index replaces the
    // earlier one.
    int32_t index = 0;
    for (const std::string& item : items) {
        const std::string value = valueAfterEquals(item);
        if (startsWith(item, "index")) {
            index = TextConverter::parseInt(value, 0);
        } else if (startsWith(item, "texture")) {
            layer.texture = value;
        } else if (startsWith(item, "alpha")) {
            layer.alphaTexture = value;
        } else if (startsWith(item, "scale")) {
            layer.scale = TextConverter::parseVector2(value, layer.scale);
        } else if (startsWith(item, "auto_decoration")) {
            readDecorationItem(item, value, layer);
        } else if (startsWith(item, "outline_color")) {
            // Tested before "outline", which would otherwise read the colour as a yes or no.
            layer.outlineColour = readSvgColour(value, rect);
            std::ostringstream text;
            text << "outline color=" << layer.outlineColour;
            log(text.str());
        } else if (startsWith(item, "outline")) {
            layer.outline = TextConverter::parseBool(value, false);
        }
    }
    mTerrainLayers[index] = layer;
}

// Most settings are applied at once to the index known at that moment, so the index item must come
// first; settings before it go to surface 0.
void WorldLoader::readSurfaceConfig(const TiXmlElement* rect) {
    std::vector<std::string> items;
    if (!readNonEmptyDescItems(rect, items))
        return;
    int32_t index = 0;
    Ogre::ColourValue dustColour(0.0f, 0.0f, 0.0f, 0.0f);
    float dustSize = -1.0f;
    for (const std::string& item : items) {
        const std::string value = valueAfterEquals(item);
        if (startsWith(item, "index")) {
            index = TextConverter::parseInt(value, 0);
        } else if (startsWith(item, "step_sound_volume")) {
            setSurfaceStepSoundVolume(index, TextConverter::parseReal(value, 0.0f));
        } else if (startsWith(item, "step_sound")) {
            const int32_t sound = TextConverter::parseInt(value, 0);
            // Sounds add up, one for each item, and numbers of 0 or less are ignored.
            if (sound > 0)
                addSurfaceStepSound(index, sound);
        } else if (startsWith(item, "friction")) {
            setSurfaceFriction(index, TextConverter::parseReal(value, 0.0f));
        } else if (startsWith(item, "drag")) {
            setSurfaceDrag(index, TextConverter::parseReal(value, 0.0f));
        } else if (startsWith(item, "color")) {
            const Ogre::ColourValue colour = readSvgColour(value, rect);
            // The surface gets the colour darkened and opaque, so (1.0, 0.5, 0) becomes (0.7,
            // 0.35, 0), while the dust keeps the colour as written.
            setSurfaceColor(index, Ogre::ColourValue(0.7f * colour.r, 0.7f * colour.g, 0.7f * colour.b, 1.0f));
            dustColour = colour;
        } else if (startsWith(item, "step_dust_size")) {
            dustSize = TextConverter::parseReal(value, 0.0f);
        } else if (startsWith(item, "tag")) {
            setSurfaceTag(index, value);
        }
    }
    // Dust waits for the end because its colour and size come from separate items. It is set even
    // when neither was given, with a transparent colour and a size of -1.
    setSurfaceStepDust(index, dustColour, dustSize);
}
