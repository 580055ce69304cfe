/*
 * Turns the rects of a map's materials layer into the records and settings that later loading
 * draws on. loadMaterials tells a rect's kind from its id and label and hands it to a reader,
 * which parses the items of its desc. Named templates go to the loader's tables, texture groups
 * and building styles to the content tables, and general settings mostly to the map builder.
 * Objects refer to templates by name, so a template must be registered before an object that uses
 * it is created.
 */
#include "maploader/MaterialsLayer.h"

#include "app/headless/VisualManagerInterface.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/MapBuilderFacet.h"

#include <OgreString.h>

#include <tinyxml.h>

namespace {

// Reaches so far above and below the rect that in practice only the horizontal position decides
// what lies in the region.
const float RELOAD_REGION_HALF_HEIGHT = 1000.0f;
// Offsets of a post template read at this value are not given.
const float NO_CORD_OFFSET = 1000.0f;
// The keys run from cord_offset1 to cord_offset5; a higher number is not looked for.
const int32_t CORD_OFFSET_COUNT = 5;
// Texture group cells are 32 by 64 pixels of a 256 pixel atlas.
const float GROUP_CELL_WIDTH = 32.0f / 256.0f;
const float GROUP_CELL_HEIGHT = 64.0f / 256.0f;

// The items of the element's desc; false when there is no desc.
bool readDescItems(const TiXmlElement* element, std::vector<std::string>& items) {
    std::string text;
    if (!readDescText(element, text))
        return false;
    items = splitDescItems(text);
    return true;
}

}  // namespace

// The name is looked up at each draw and not when the provider is made, so a mesh template may be
// defined after the wall that uses it.
const MeshTemplate* WorldLoader::MeshConfigProvider::getMeshConfig() {
    return mLoader.findMeshTemplate(mMeshSet.pickRandomMesh());
}

// Goes through the direct rect children in document order, so what one rect registers is there for
// the rects after it. A layer without rects returns before any progress is reported.
void WorldLoader::loadMaterials(const TiXmlElement* group) {
    if (!group || !group->FirstChildElement("rect"))
        return;
    reportProgress("world loader, materials", -1.0f);
    for (const TiXmlElement* rect = group->FirstChildElement("rect"); rect; rect = rect->NextSiblingElement("rect")) {
        const std::string id = getAttribute(rect, "id");
        const std::string label = getAttribute(rect, "inkscape:label");
        reportProgress("world loader, materials, " + label, -1.0f);
        seedRandomFromId(id);
        // The first kind that matches takes the rect, so the order of these tests decides for a
        // name that would match two of them.
        if (nameContainsKind("material", id, label)) {
            readMaterial(rect, mMaterials);
        } else if (nameContainsKind("general", id, label)) {
            // The builder's current values go in and come back out, so a setting the desc leaves
            // out is written back unchanged.
            Ogre::ColourValue dayColour = mBuilder->getDayColour();
            Ogre::ColourValue nightColour = mBuilder->getNightColour();
            bool randomizeFactionIndex = mBuilder->getRandomizeFactionIndex();
            readGeneralSettings(rect, dayColour, nightColour, randomizeFactionIndex, mGlobalObjectOffset);
            mBuilder->setDayColour(dayColour);
            mBuilder->setNightColour(nightColour);
            mBuilder->setRandomizeFactionIndex(randomizeFactionIndex);
        } else if (nameContainsKind("texture_groups", id, label)) {
            readTextureGroups(rect, mContent->getTextureGroups());
        } else if (nameContainsKind("building_style", id, label)) {
            readBuildingStyle(rect, mContent->getTextureSequences());
        } else if (nameContainsKind("wall_template", id, label)) {
            readWallTemplate(rect);
        } else if (nameContainsKind("mesh_set_template", id, label)) {
            MeshSetTemplate meshSet;
            readMeshSetTemplate(rect, meshSet);
            // Objects find a record by its name, so one without a name could not be referred to
            // and is dropped. The same holds for the other named templates below.
            if (!meshSet.name.empty())
                registerMeshSetTemplate(meshSet.name, meshSet);
        } else if (nameContainsKind("rock_config", id, label)) {
            RockConfig rock;
            readRockConfig(rect, rock);
            if (!rock.name.empty())
                registerRockConfig(rock.name, rock);
        } else if (nameContainsKind("mesh_template", id, label)) {
            MeshTemplate mesh;
            readMeshTemplate(rect, mesh, MESH_TEMPLATE_DEFINITION);
            if (!mesh.name.empty())
                registerMeshTemplate(mesh.name, mesh);
        } else if (nameContainsKind("decal_template", id, label)) {
            DecalTemplate decal;
            readDecalTemplate(rect, decal);
            if (!decal.name.empty()) {
                log("decal_template " + decal.name);
                registerDecalTemplate(decal.name, decal);
            }
        } else if (nameContainsKind("post_template", id, label)) {
            PostTemplate post;
            readPostTemplate(rect, post, true);
            if (!post.name.empty()) {
                log("post_template " + post.name);
                registerPostTemplate(post.name, post);
            }
        } else if (nameContainsKind("reload", id, label) && mPartial) {
            // Only a partial load has a region. The rect gives its centre and horizontal size: one
            // of 20 by 10 centred on x=100, z=50 covers x from 90 to 110 and z from 45 to 55. With
            // several such rects the last one counts.
            Ogre::Vector3 centre;
            Ogre::Vector3 size;
            Ogre::Quaternion orientation;
            readRect(rect, centre, size, orientation);
            const Ogre::Vector3 half(size.x / 2.0f, RELOAD_REGION_HALF_HEIGHT, size.z / 2.0f);
            setReloadRegion(Ogre::AxisAlignedBox(centre - half, centre + half));
        }
    }
}

// The flag is set along with the box, so that a region that was given can be told from the
// member's initial value.
void WorldLoader::setReloadRegion(const Ogre::AxisAlignedBox& box) {
    mPartialLoadRegion = box;
    mRegionSet = true;
}

// Results leave by two ways: the colours, the faction flag and the object offset through the
// references, everything else directly to the map builder or the visual manager. Without a desc
// nothing changes.
void WorldLoader::readGeneralSettings(const TiXmlElement* rect, Ogre::ColourValue& dayColour,
                                      Ogre::ColourValue& nightColour, bool& randomizeFactionIndex,
                                      Ogre::Vector3& globalObjectOffset) {
    std::vector<std::string> items;
    if (!readDescItems(rect, items))
        return;
    std::string dayText;
    std::string nightText;
    for (const std::string& item : items) {
        // An item that starts with "#" is switched off.
        if (!item.empty() && item[0] == '#')
            continue;
        const std::string value = valueAfterEquals(item);
        if (startsWith(item, "day_color")) {
            dayText = value;
        } else if (startsWith(item, "night_color")) {
            nightText = value;
        } else if (startsWith(item, "randomize_faction_index")) {
            // The current value doubles as the fallback for text that can't be read as a bool.
            randomizeFactionIndex = TextConverter::parseBool(value, randomizeFactionIndex);
        } else if (startsWith(item, "global_object_offset")) {
            globalObjectOffset = TextConverter::parseVector3(value);
        } else if (startsWith(item, "flip")) {
            mBuilder->setMapFlipped(TextConverter::parseBool(value));
        } else if (startsWith(item, "ambience_alert_day_sound")) {
            mBuilder->setAmbienceAlertDaySound(value);
        } else if (startsWith(item, "ambience_day_sound")) {
            mBuilder->setAmbienceDaySound(value);
        } else if (startsWith(item, "ambience_alert_night_sound")) {
            mBuilder->setAmbienceAlertNightSound(value);
        } else if (startsWith(item, "ambience_night_sound")) {
            mBuilder->setAmbienceNightSound(value);
        } else if (startsWith(item, "global_effect")) {
            // There may be no visual manager; the purely visual settings are then dropped while
            // the rest of the desc is still read.
            if (getVisualManager())
                getVisualManager()->setGlobalEffect(value);
        } else if (startsWith(item, "show_base_names_in_map_view")) {
            if (getVisualManager())
                getVisualManager()->setShowBaseNamesInMapView(TextConverter::parseBool(value));
        } else if (startsWith(item, "day_duration")) {
            mBuilder->setDayDuration(TextConverter::parseReal(value));
        } else if (startsWith(item, "starting_day_phase")) {
            mBuilder->setStartingDayPhase(TextConverter::parseReal(value));
        } else if (startsWith(item, "name")) {
            mBuilder->setMapName(value);
        }
    }
    // The colours are converted after the loop, so only the last text of each counts, and an empty
    // one leaves the caller's colour alone.
    if (!dayText.empty())
        dayColour = readSvgColour(dayText, rect);
    if (!nightText.empty())
        nightColour = readSvgColour(nightText, rect);
}

// Cells are appended to what the table already holds, so a group named in two items, or in two
// rects, collects the cells of both.
void readTextureGroups(const TiXmlElement* rect, std::map<std::string, std::vector<Ogre::Vector2>>& groups) {
    std::vector<std::string> items;
    if (!readDescItems(rect, items))
        return;
    for (const std::string& item : items) {
        const std::string name = textBeforeDelimiter(item, "=");
        const std::string value = valueAfterEquals(item);
        std::vector<std::string> pieces = Ogre::StringUtil::split(value, " ");
        // A value without cells still has to pass the index check below, so an empty group stops
        // the program instead of vanishing silently.
        if (pieces.empty())
            pieces.push_back(value);
        for (const std::string& piece : pieces) {
            const std::vector<std::string> indices = Ogre::StringUtil::split(piece, ",");
            if (indices.size() != 2) {
                log("incorrect amount of texture group indices, name=" + name + " string=" + value);
                fatalError();
            }
            const int32_t column = TextConverter::parseInt(indices[0]);
            const int32_t row = TextConverter::parseInt(indices[1]);
            // The offset is the cell's corner in fractions of the atlas: "3,2" gives (3 * 0.125, 2
            // * 0.25) = (0.375, 0.5).
            groups[name].push_back(Ogre::Vector2(column * GROUP_CELL_WIDTH, row * GROUP_CELL_HEIGHT));
        }
    }
}

// A name item selects the style for the sequences after it, until the next name. Order therefore
// matters: a sequence before the first name lands under the empty style name. Sequences add to
// those the table already has.
void readBuildingStyle(const TiXmlElement* rect, std::map<std::string, std::vector<std::vector<std::string>>>& styles) {
    std::vector<std::string> items;
    if (!readDescItems(rect, items))
        return;
    std::string style;
    for (const std::string& item : items) {
        if (startsWith(item, "name")) {
            style = valueAfterEquals(item);
        } else if (startsWith(item, "sequence")) {
            std::vector<std::string> names = Ogre::StringUtil::split(valueAfterEquals(item), ",");
            for (std::string& name : names) {
                // Allows blanks around the commas: "x, y" gives "x" and "y".
                Ogre::StringUtil::trim(name);
            }
            styles[style].push_back(names);
        }
    }
}

// Serves both template definitions and map objects. Meshes are appended, so an object that starts
// from a copied template adds its own meshes to the template's. A mesh listed twice is drawn twice
// as often.
void WorldLoader::readMeshSetTemplate(const TiXmlElement* element, MeshSetTemplate& record) {
    std::vector<std::string> items;
    if (!readDescItems(element, items))
        return;
    for (const std::string& item : items) {
        if (startsWith(item, "name"))
            record.name = valueAfterEquals(item);
        else if (startsWith(item, "mesh_name") || startsWith(item, "mesh"))
            record.meshNames.push_back(valueAfterEquals(item));
        else if (!startsWith(item, "template"))
            log("not handled: " + item);
    }
}

// Holds the mesh sets by name only; nothing here checks that sets of these names exist.
void WorldLoader::readRockConfig(const TiXmlElement* rect, RockConfig& record) {
    std::vector<std::string> items;
    if (!readDescItems(rect, items))
        return;
    for (const std::string& item : items) {
        if (startsWith(item, "name"))
            record.name = valueAfterEquals(item);
        else if (startsWith(item, "rock_mesh_set"))
            record.rockMeshSet = valueAfterEquals(item);
        else if (startsWith(item, "stone_mesh_set"))
            record.stoneMeshSet = valueAfterEquals(item);
        else
            log("not handled: " + item);
    }
}

// With readName false the record keeps the name it has. An element without a desc leaves the whole
// record as it was, while one with a desc replaces the offsets even if it gives none.
void WorldLoader::readPostTemplate(const TiXmlElement* element, PostTemplate& record, bool readName) {
    if (!element || !element->FirstChildElement("desc"))
        return;
    if (readName)
        readDescPairs(element, "name", record.name);
    readDescPairs(element, "mesh_template", record.meshTemplate);
    std::vector<Ogre::Vector3> offsets;
    const Ogre::Vector3 notGiven(NO_CORD_OFFSET, NO_CORD_OFFSET, NO_CORD_OFFSET);
    for (int32_t n = 1; n <= CORD_OFFSET_COUNT; ++n) {
        Ogre::Vector3 offset = notGiven;
        readDescVector3(element, "cord_offset" + std::to_string(n), offset);
        // Only an offset with all three components at the marker value counts as not given, so a
        // single component of 1000 is still accepted. Gaps in the numbering close up: cord_offset1
        // and cord_offset3 alone become entries 0 and 1.
        if (offset.x != NO_CORD_OFFSET || offset.y != NO_CORD_OFFSET || offset.z != NO_CORD_OFFSET)
            offsets.push_back(offset);
    }
    // createPosts strings one cord per offset, so this gives a template without offsets a single
    // cord at the top of its posts.
    if (offsets.empty())
        offsets.push_back(Ogre::Vector3::ZERO);
    record.cordOffsets = offsets;
}
