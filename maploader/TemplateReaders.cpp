// The readers of the larger template kinds: building and tree materials,
// mesh templates and wall templates.
#include "definitions/ContentTables.h"
#include "maploader/MaterialsLayer.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

#include <memory>

namespace {

// The same text leads the atlas name and is handed to the generator on its own, so both uses must
// keep taking it from here.
const char* const ATLAS_PREFIX = "MultiStoryBuildingCombinedAtlas";
// Slots run from 0 to 7, so a key such as "texture8" matches no slot and falls through to the
// later branches of the caller.
const int32_t TEXTURE_SLOTS = 8;
// readFloorKey writes entries 0 to 3 of the array it gets, so any array passed to it must hold at
// least this many strings.
const int32_t FLOOR_VARIANTS = 4;

// The edges go in as left, top, right, bottom. The "..._rect" keys fill the same fields straight
// from four numbers, so those numbers have to follow this order too.
Ogre::Vector4 atlasCellVector(const std::string& value) {
    const Ogre::FloatRect cell = atlasCellRect(value);
    return Ogre::Vector4(cell.left, cell.top, cell.right, cell.bottom);
}

// The specification of the key's first match, or the one with index 0
// when no specification has the key.
StaticObjectSpec* specificationByKey(const ContentTables* content, const std::string& key) {
    // Without content tables the answer is null, and the default lookups at the end of the mesh
    // and wall readers test mContent as well, so the record simply stays without a specification.
    if (!content)
        return nullptr;
    // Starting at 0 is what makes an unknown key end at specification 0. If that one exists, the
    // record counts as having a specification, and the default one is not put in its place.
    int32_t id = 0;
    findStaticObjectSpecIdByKey(key, content->getStaticObjectSpecs(), id);
    return content->getStaticObjectSpec(id);
}

// The slot of a numbered key such as "texture3" or "alpha_blend5".
bool readSlotKey(const std::string& item, const std::string& stem, int32_t& slot) {
    // The digit must follow the stem directly: "texture3" gives slot 3, while a bare "texture"
    // matches nothing. On a miss the slot is left as it was, so callers should use it only after a
    // true answer.
    for (int32_t n = 0; n < TEXTURE_SLOTS; ++n) {
        if (startsWith(item, stem + std::to_string(n))) {
            slot = n;
            return true;
        }
    }
    return false;
}

// Grows the list when needed but never shrinks it. Setting slot 3 of an empty list makes four
// entries, with the filler in 0 to 2 and the value in 3; setting slot 1 afterwards keeps all four.
template <typename T>
void setSlot(std::vector<T>& list, int32_t slot, const T& value, const T& filler) {
    if (list.size() < size_t(slot) + 1)
        list.resize(size_t(slot) + 1, filler);
    list[slot] = value;
}

// A numbered floor key ("1st_floor_1" .. "1st_floor_4").
bool readFloorKey(const std::string& item, const std::string& stem, std::string* textures) {
    // Floor keys count from 1 and the array from 0, so "1st_floor_2" lands in textures[1]. The
    // value is stored here, which is why the caller's branch for these keys has an empty body.
    for (int32_t n = 0; n < FLOOR_VARIANTS; ++n) {
        if (startsWith(item, stem + std::to_string(n + 1))) {
            textures[n] = valueAfterEquals(item);
            return true;
        }
    }
    return false;
}

}  // namespace

// The type is looked up ahead of the other items, so it may stand anywhere in the desc. A rect
// without one counts as a building, and a rect of any other type is passed over without a message.
// Only buildings go into the map; trees are registered with the loader instead.
void WorldLoader::readMaterial(const TiXmlElement* rect, std::map<std::string, BuildingMaterial>& materials) {
    std::string text;
    if (!readDescText(rect, text))
        return;
    std::string type = "building";
    readDescPairs(rect, "type", type);
    if (type == "building")
        readBuildingMaterial(rect, splitDescItems(text), materials);
    else if (type == "tree")
        readTreeMaterial(splitDescItems(text));
}

// Keys are matched by their beginning and the first matching branch wins, so a longer key must be
// tested before a shorter one that begins it. When a key is repeated, the later item replaces the
// earlier value. The textures are combined only after the loop, once all the names are known.
void WorldLoader::readBuildingMaterial(const TiXmlElement* rect, const std::vector<std::string>& items,
                                       std::map<std::string, BuildingMaterial>& materials) {
    std::string name = "Untitled";
    BuildingMaterial material;
    std::string detailTexture;
    std::string detailCutoutTexture = "cutout.png";
    std::string atlasTexture = "building_atlas.png";
    for (const std::string& item : items) {
        // An item that starts with "#" is a remark in the map and is dropped before it can be
        // logged as an unknown keyword. The check for an empty item comes first because the next
        // test looks at its first character.
        if (!item.empty() && item[0] == '#')
            continue;
        const std::string value = valueAfterEquals(item);
        // readMaterial has already used the type; the empty branch only keeps it from being
        // reported as unknown.
        if (startsWith(item, "type")) {
        } else if (startsWith(item, "name")) {
            name = value;
        } else if (startsWith(item, "color_variance")) {
            // Tested before "color", which would otherwise take this item and read three variances
            // as a colour.
            material.colorVariance = TextConverter::parseVector3(value);
        } else if (startsWith(item, "color")) {
            // The rect goes along so that the value "stroke" or "fill" can pick the colour the
            // rect is drawn with.
            material.color = readSvgColour(value, rect);
        } else if (readTextureSetKey("socle_", item, material.socle)) {
        } else if (startsWith(item, "detail_texture_atlas_cell")) {
            material.detailRect = atlasCellVector(value);
        } else if (startsWith(item, "detail_texture_rect")) {
            material.detailRect = TextConverter::parseVector4(value);
        } else if (startsWith(item, "detail_texture_scale")) {
            material.detailScale = TextConverter::parseVector2(value);
        } else if (startsWith(item, "detail_texture")) {
            // This has to remain the last of the detail_texture tests, because the cell, rect and
            // scale keys all begin with the same word.
            detailTexture = value;
        } else if (startsWith(item, "1st_floor_texture") || startsWith(item, "other_floor_texture")) {
            // Older maps still name these; nothing reads them.
        } else if (startsWith(item, "atlas_texture")) {
            atlasTexture = value;
        } else if (readTextureSetKey("roof_", item, material.roof)) {
        } else if (startsWith(item, "roof_scale")) {
            // Reached only for items the "roof_" texture reader above did not claim. The other
            // roof keys further down depend on that reader in the same way.
            material.roof.scale = TextConverter::parseVector2(value);
        } else if (startsWith(item, "detail_cutout_texture_scale")) {
            material.detailCutoutScale = TextConverter::parseVector2(value);
        } else if (startsWith(item, "detail_cutout_texture_channel")) {
            material.detailCutoutChannel = readTextureChannel(item);
        } else if (startsWith(item, "detail_cutout_texture")) {
            // The plain key comes after its scale and channel forms. Without it the name stays
            // "cutout.png", so the atlas is always asked for with some cutout name unless the map
            // gives an empty one.
            detailCutoutTexture = value;
        } else if (readFloorKey(item, "1st_floor_", material.firstFloorTextures) ||
                   readFloorKey(item, "other_floor_", material.otherFloorTextures)) {
        } else if (startsWith(item, "roof_color_variance")) {
            // Must come before "roof_color", for the same reason as the variance of the wall
            // colour.
            material.roofColorVariance = TextConverter::parseVector3(value);
        } else if (startsWith(item, "roof_color")) {
            material.roofColor = readSvgColour(value, rect);
        } else if (startsWith(item, "create_pipe")) {
            material.createPipe = TextConverter::parseBool(value);
        } else if (startsWith(item, "roof_elevation")) {
            material.roofElevation = TextConverter::parseReal(value);
        } else {
            log("parsing building material in map, unknown keyword at \"" + item + "\"");
        }
    }
    // A building cannot do without a detail texture: its name is part of the atlas name and one of
    // the atlas's sources.
    if (detailTexture.empty()) {
        log("ERROR: building material " + name + " load error: detail_texture missing");
        fatalError();
    }
    // Only the first variant of the first floor is demanded. The other floor keys are not checked,
    // so their entries may be left unset.
    if (material.firstFloorTextures[0].empty()) {
        log("creating building material, 1st_floor_1 not defined");
        fatalError();
    }
    Visual::GeneratorInterface* generator = getVisualGenerator();
    // The name is made of the prefix and the three sources: "a.png" with the default cutout and
    // atlas gives "MultiStoryBuildingCombinedAtlasa.pngcutout.pngbuilding_atlas.png". Materials
    // with the same three sources therefore share one atlas name, whatever their other settings.
    material.atlasName = ATLAS_PREFIX + detailTexture + detailCutoutTexture + atlasTexture;
    material.atlasName2 = material.atlasName;
    // A combined texture needs both halves. With either name empty the field keeps its initial
    // value, and the socle below follows the same rule.
    if (!material.roof.texture.empty() && !material.roof.cutoutTexture.empty())
        material.roofCombinedTexture = generator->combineTextures(material.roof.texture, material.roof.cutoutTexture);
    if (!material.socle.texture.empty() && !material.socle.cutoutTexture.empty())
        material.socleCombinedTexture =
            generator->combineTextures(material.socle.texture, material.socle.cutoutTexture);
    // A later material of the same name replaces the earlier one, and that includes materials
    // without a name, which all end up under "Untitled".
    materials[name] = material;
    // The arguments must be the same strings, in the same roles, that atlasName was built from, or
    // the stored name would no longer describe the atlas.
    generator->createCombinedAtlas(material.atlasName, ATLAS_PREFIX, detailTexture, detailCutoutTexture,
                                   atlasTexture);
}

// Works like the building reader but takes no rect, since no tree key needs a colour from the
// drawing. It also has no remark marker, so an item starting with "#" is logged as unknown.
void WorldLoader::readTreeMaterial(const std::vector<std::string>& items) {
    std::string name = "Untitled";
    std::string detailTexture;
    TreeConfig tree;
    int32_t foliageIndex = 0;
    for (const std::string& item : items) {
        const std::string value = valueAfterEquals(item);
        if (startsWith(item, "type")) {
        } else if (startsWith(item, "name")) {
            name = value;
        } else if (startsWith(item, "foliage_index")) {
            foliageIndex = TextConverter::parseInt(value);
        } else if (startsWith(item, "decal_template")) {
            tree.groundDecalTemplate = value;
        } else if (startsWith(item, "decal_extents")) {
            tree.decalExtents = TextConverter::parseVector3(value);
        } else if (startsWith(item, "detail_texture_atlas_cell")) {
            // Both forms of the rect write the same field, so the later item in the desc decides.
            // They are tested before the plain "detail_texture", which begins them both.
            tree.textureRect = atlasCellVector(value);
        } else if (startsWith(item, "detail_texture_rect")) {
            tree.textureRect = TextConverter::parseVector4(value);
        } else if (startsWith(item, "detail_texture")) {
            detailTexture = value;
        } else {
            log("parsing tree material in map, unknown keyword at \"" + item + "\"");
        }
    }
    if (detailTexture.empty()) {
        log("ERROR: tree material load error: detail_texture missing");
        fatalError();
    }
    // The mesh is named after the texture alone: "oak.png" gives "GenericMeshoak.png". Two tree
    // materials with one texture therefore use the same mesh name even when their rects differ;
    // the rect travels in the tree config.
    const std::string meshName = "GenericMesh" + detailTexture;
    getVisualGenerator()->createGenericMesh(meshName, detailTexture);
    log("adding tree config: " + name);
    tree.meshName = meshName;
    tree.foliageIndex = foliageIndex;
    // Registered last, because the config is complete only once the mesh name and the foliage
    // index have been put in.
    registerTreeConfig(name, tree);
}

// Changes the caller's record item by item, so whatever the desc does not mention keeps the value
// it came with. Without a desc the record is left entirely alone, and not even the default
// specification is filled in.
void WorldLoader::readMeshTemplate(const TiXmlElement* element, MeshTemplate& record, int32_t mode) {
    std::string text;
    if (!readDescText(element, text))
        return;
    for (const std::string& item : splitDescItems(text)) {
        const std::string value = valueAfterEquals(item);
        int32_t slot = 0;
        // The mode decides what "name" means: in a definition it names the template, otherwise it
        // names the mesh. A definition therefore gives its mesh with "mesh" or "mesh_name".
        if (startsWith(item, "name") && mode == MESH_TEMPLATE_DEFINITION) {
            record.name = value;
        } else if (startsWith(item, "name") || startsWith(item, "mesh_name") || startsWith(item, "mesh")) {
            record.meshName = value;
        } else if (startsWith(item, "base_template")) {
            // The base replaces the whole record, its name included, so keys that stand before
            // base_template are lost and those after it refine the base. A base that is not found
            // changes nothing and is not logged.
            if (const MeshTemplate* base = findMeshTemplate(value))
                record = *base;
        } else if (startsWith(item, "texture0_atlas_cell")) {
            // The two texture0 forms are tested before the numbered slots, since "texture0_rect"
            // also starts with "texture0" and would be stored as a texture name in slot 0.
            record.texture0Rect = atlasCellVector(value);
        } else if (startsWith(item, "texture0_rect")) {
            record.texture0Rect = TextConverter::parseVector4(value);
        } else if (readSlotKey(item, "texture", slot)) {
            // Slots skipped on the way get empty names, so an empty string in the list means that
            // no texture was given for that slot.
            setSlot(record.textures, slot, value, std::string());
        } else if (startsWith(item, "collision_model_type")) {
            record.collisionModelType = TextConverter::parseInt(value);
        } else if (startsWith(item, "collision_model_size")) {
            record.collisionModelSize = TextConverter::parseVector3(value);
        } else if (startsWith(item, "collision_model_offset")) {
            record.collisionModelOffset = TextConverter::parseVector3(value);
        } else if (startsWith(item, "visual_hitbox_size")) {
            record.visualHitboxSize = TextConverter::parseVector3(value);
            // Either of the two hitbox keys turns the hitbox on, so one given without the other
            // leaves the missing part at the value the record already had.
            record.hasVisualHitbox = true;
        } else if (startsWith(item, "visual_hitbox_offset")) {
            record.visualHitboxOffset = TextConverter::parseVector3(value);
            record.hasVisualHitbox = true;
        } else if (startsWith(item, "walkable")) {
            // Read as a number where any value but 0 means yes; the wall template reads its own
            // walkable key with parseBool instead.
            record.walkable = TextConverter::parseInt(value) != 0;
        } else if (startsWith(item, "penetrability")) {
            record.penetrability = TextConverter::parseReal(value);
        } else if (startsWith(item, "see_through")) {
            record.seeThrough = TextConverter::parseBool(value);
        } else if (readSlotKey(item, "alpha_blend", slot)) {
            // The numbered form is tried before the plain one below. "alpha_blend5" sets flag 5
            // and fills any new flags before it with false, while "alpha_blend" sets the single
            // alphaBlend field.
            setSlot(record.alphaBlendFlags, slot, TextConverter::parseBool(value), false);
        } else if (startsWith(item, "alpha_blend")) {
            record.alphaBlend = TextConverter::parseBool(value);
        } else if (startsWith(item, "template") || startsWith(item, "offset")) {
            // Read by the mesh object reader.
        } else if (startsWith(item, "backline")) {
            record.backline = TextConverter::parseBool(value);
        } else if (startsWith(item, "appear_as_wall")) {
            record.appearAsWall = TextConverter::parseBool(value);
        } else if (startsWith(item, "static_object_type_key")) {
            record.staticObjectSpec = specificationByKey(mContent, value);
        } else {
            log("not handled: " + item);
        }
    }
    // Applies only if neither the items nor a base template supplied a specification, which is why
    // it waits until the loop is over.
    if (!record.staticObjectSpec && mContent)
        record.staticObjectSpec = mContent->getDefaultStaticObjectSpec();
}

// Plain settings go straight into the config, while texture names wait in locals, because the
// generator turns them into the config's textures only when the depth is known. A rect without a
// desc registers nothing.
void WorldLoader::readWallTemplate(const TiXmlElement* rect) {
    std::string text;
    if (!readDescText(rect, text))
        return;
    WallConfig config;
    std::string name;
    std::string sideTexture;
    std::string sideCutoutTexture = "cutout.png";
    std::string topTexture;
    std::string separatorSideTexture;
    std::string separatorTopTexture;
    // A negative value means that the key was not given; 0 is a valid height and counts as given.
    float separatorHeight = -1.0f;
    bool hack = false;
    std::unique_ptr<WallConfig::MeshConfigProvider> provider;
    for (const std::string& item : splitDescItems(text)) {
        const std::string value = valueAfterEquals(item);
        if (startsWith(item, "name")) {
            name = value;
        } else if (startsWith(item, "depth")) {
            config.depth = TextConverter::parseReal(value);
        } else if (startsWith(item, "height")) {
            config.height = TextConverter::parseReal(value);
        } else if (startsWith(item, "side_texture_scale")) {
            config.sideTextureScale = TextConverter::parseVector2(value);
        } else if (startsWith(item, "side_texture_atlas_cell")) {
            config.sideTextureRect = atlasCellVector(value);
        } else if (startsWith(item, "side_texture_rect")) {
            config.sideTextureRect = TextConverter::parseVector4(value);
        } else if (startsWith(item, "side_texture")) {
            // Comes after the scale, cell and rect keys that begin with the same word. The top and
            // separator textures below keep to the same order.
            sideTexture = value;
        } else if (startsWith(item, "side_cutout_texture_scale")) {
            config.sideCutoutTextureScale = TextConverter::parseVector2(value);
        } else if (startsWith(item, "side_cutout_texture_channel")) {
            config.sideCutoutTextureChannel = readTextureChannel(item);
        } else if (startsWith(item, "side_cutout_texture")) {
            sideCutoutTexture = value;
        } else if (startsWith(item, "top_texture_scale")) {
            config.topTextureScale = TextConverter::parseVector2(value);
        } else if (startsWith(item, "top_texture_atlas_cell")) {
            config.topTextureRect = atlasCellVector(value);
        } else if (startsWith(item, "top_texture_rect")) {
            config.topTextureRect = TextConverter::parseVector4(value);
        } else if (startsWith(item, "top_texture")) {
            topTexture = value;
        } else if (startsWith(item, "color")) {
            config.color = readSvgColour(value, rect);
        } else if (startsWith(item, "separator_depth")) {
            config.separatorDepth = TextConverter::parseReal(value);
        } else if (startsWith(item, "separator_over_height")) {
            config.separatorOverHeight = TextConverter::parseReal(value);
        } else if (startsWith(item, "separator_height")) {
            // Held back until the loop ends, because the wall's own height may come later in the
            // desc.
            separatorHeight = TextConverter::parseReal(value);
        } else if (startsWith(item, "separator_side_texture_atlas_cell")) {
            config.separatorSideTextureRect = atlasCellVector(value);
        } else if (startsWith(item, "separator_side_texture_rect")) {
            config.separatorSideTextureRect = TextConverter::parseVector4(value);
        } else if (startsWith(item, "separator_side_texture_scale")) {
            config.separatorSideTextureScale = TextConverter::parseVector2(value);
        } else if (startsWith(item, "separator_side_texture")) {
            separatorSideTexture = value;
        } else if (startsWith(item, "separator_top_texture_atlas_cell")) {
            config.separatorTopTextureRect = atlasCellVector(value);
        } else if (startsWith(item, "separator_top_texture_rect")) {
            config.separatorTopTextureRect = TextConverter::parseVector4(value);
        } else if (startsWith(item, "separator_top_texture_scale")) {
            config.separatorTopTextureScale = TextConverter::parseVector2(value);
        } else if (startsWith(item, "separator_top_texture")) {
            separatorTopTexture = value;
        } else if (startsWith(item, "separator_color")) {
            config.separatorColor = readSvgColour(value, rect);
        } else if (startsWith(item, "penetrability")) {
            config.penetrability = TextConverter::parseReal(value);
        } else if (startsWith(item, "climbable")) {
            config.climbable = TextConverter::parseBool(value);
        } else if (startsWith(item, "see_through")) {
            config.seeThrough = TextConverter::parseBool(value);
        } else if (startsWith(item, "climb_type")) {
            config.climbType = TextConverter::parseInt(value);
        } else if (startsWith(item, "vertex_noise")) {
            config.vertexNoise = TextConverter::parseReal(value);
        } else if (startsWith(item, "static_object_type_key")) {
            config.staticObjectSpec = specificationByKey(mContent, value);
        } else if (startsWith(item, "backline")) {
            config.backline = TextConverter::parseBool(value);
        } else if (startsWith(item, "walkable")) {
            config.walkable = TextConverter::parseBool(value);
        } else if (startsWith(item, "hack1")) {
            // The presence of the key is enough, whatever its value. The flag is passed on only
            // for walls with negative depth and has no effect on others.
            hack = true;
        } else if (startsWith(item, "mesh_set_template")) {
            // The lookup happens while this wall is being read, so the mesh set template has to be
            // registered before any wall that names it.
            const MeshSetTemplate* meshSet = findMeshSetTemplate(value);
            if (!meshSet) {
                log("ERROR; mesh set template not found: " + value);
                fatalError();
            }
            // A second mesh_set_template item frees the provider of the first, so the last one is
            // kept.
            provider.reset(new WorldLoader::MeshConfigProvider(*this, *meshSet));
        } else {
            log("not handled: " + item);
        }
    }
    Visual::GeneratorInterface* generator = getVisualGenerator();
    // Asked after the loop, when the config has all its values. A wall of negative depth gets a
    // side texture only; its cutout and top texture names are not used.
    if (config.hasNegativeDepth())
        generator->createNegativeDepthWallTexture(sideTexture, hack, config.sideTexture);
    else
        generator->createWallTextures(sideTexture, sideCutoutTexture, topTexture, config.sideTexture,
                                      config.topTexture);
    // Called for both kinds of wall, and also when the map named no separator textures, in which
    // case both names are empty.
    generator->createSeparatorTextures(separatorSideTexture, separatorTopTexture, config.separatorSideTexture,
                                       config.separatorTopTexture);
    // Turns an absolute separator height into the height above the wall: a separator of 2.5 on a
    // wall of 2.0 gives 0.5, and one of 1.5 gives -0.5. It overrides separator_over_height when
    // the map gives both.
    if (separatorHeight >= 0.0f)
        config.separatorOverHeight = separatorHeight - config.height;
    if (!config.staticObjectSpec && mContent)
        config.staticObjectSpec = mContent->getDefaultStaticObjectSpec();
    // This has to come before the provider is attached, since storing the config over the entry
    // would free a provider that was already there.
    registerWallTemplate(name, config);
    // The stored entry owns the provider; without one the entry has none
    // (storing over an entry freed the one it had).
    mWallTemplates[name].meshConfigProvider = std::move(provider);
}

// Follows the mesh template reader on a smaller set of keys, but "name" here is always the name of
// the decal template itself.
void WorldLoader::readDecalTemplate(const TiXmlElement* element, DecalTemplate& record) {
    std::string text;
    if (!readDescText(element, text))
        return;
    for (const std::string& item : splitDescItems(text)) {
        const std::string value = valueAfterEquals(item);
        if (startsWith(item, "name")) {
            record.name = value;
        } else if (startsWith(item, "base_template")) {
            // As with meshes, the base overwrites everything read so far, so base_template belongs
            // at the front of the desc.
            if (const DecalTemplate* base = findDecalTemplate(value))
                record = *base;
        } else if (startsWith(item, "texture0_atlas_cell")) {
            // Tested before the general texture key, which would otherwise store the cell text as
            // a texture name.
            record.rect = atlasCellVector(value);
        } else if (startsWith(item, "texture0_rect")) {
            record.rect = TextConverter::parseVector4(value);
        } else if (startsWith(item, "texture")) {
            // Every texture key lands in the first slot: a decal has one.
            setSlot(record.textures, 0, value, std::string());
        } else if (!startsWith(item, "template")) {
            // "template" is the one key that is passed over silently; every other unknown item is
            // logged and reading goes on.
            log("not handled: " + item);
        }
    }
}
