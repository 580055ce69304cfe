/*
 * Makes buildings, rocks with scattered stones, and trees from map objects, filling in whatever
 * the desc leaves open with random draws. The handlers share one random sequence, so adding,
 * removing or moving a draw shifts what each later object gets. Unknown templates or materials end
 * a handler early, in general without a message, and the draws made up to that point stay used.
 * Finished buildings and standing trees go to the layer through addStaticObject, fallen trees
 * through addTrenchLine.
 */
#include "maploader/WorldLoader.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "game/facets/MapBuilderFacet.h"
#include "world/StaticObject.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <limits>

// The draws of each handler below are made in the order written, also where
// a value from the desc replaces one: the clients decorate the map from the
// same file and must draw the same numbers.

namespace {

const float BUILDING_CELL = 1.5f;
const float MIN_BUILDING_HEIGHT = 2.0f;
const float MAX_BUILDING_HEIGHT = 8.0f;
const float FLOORS_PER_HEIGHT = 0.5f;

const char* const DEFAULT_ROCK_CONFIG = "rock1";
// n of a rock's draw gives n - 1 stones.
const int32_t STONE_DRAW_RANGE = 7;
const float MIN_STONE_SIZE = 0.05f;
const float MAX_STONE_SIZE = 0.5f;
const float STONE_SIZE_CAP = 0.3f;
const float MIN_STONE_REACH = 1.0f;
const float MAX_STONE_REACH = 1.4f;

const char* const FALLEN_TREE_MODE = "fallen";
const float MIN_TREE_HEIGHT = 4.0f;
const float MAX_TREE_HEIGHT = 10.0f;
const float TREE_WIDTH_SHARE = 0.3f;
const float MIN_FALLEN_THICKNESS = 0.2f;
const float MAX_FALLEN_THICKNESS = 0.35f;
const float MIN_FALLEN_TILT = 0.45f;
const float MAX_FALLEN_TILT = 0.5f;

// Truncated toward zero; a value from the map beyond the int range
// saturates instead of being undefined.
int32_t truncated(float value) {
    // The int maximum is not exact as a float and rounds up to 2147483648, which no longer fits.
    // The comparison therefore has to include equality.
    if (value >= float(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= float(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

}  // namespace

void WorldLoader::createBuilding(const ObjectContext& context) {
    const TiXmlElement* element = context.element;
    // Drawn ahead of the material check, so a building that is skipped for an unknown material has
    // still taken its number from the sequence.
    float height = randomRange(MIN_BUILDING_HEIGHT, MAX_BUILDING_HEIGHT);
    readDescHeight(element, height);
    std::string materialName;
    readDescPairs(element, "material", materialName);
    std::string roofType;
    readDescPairs(element, "roof_type", roofType);
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    readDescVector3(element, "offset", offset);
    offset += mGlobalObjectOffset;
    // A footprint narrower than one cell still gets one. A width of 5 gives 5 / 1.5 = 3.33, so 3
    // cells; a width of 0.9 gives 0, raised to 1.
    const int32_t cellsX = std::max(1, truncated(context.size.x / BUILDING_CELL));
    const int32_t cellsZ = std::max(1, truncated(context.size.z / BUILDING_CELL));

    auto found = mMaterials.find(materialName);
    if (materialName.empty() || found == mMaterials.end())
        return;
    // Worked on as a copy, so the desc's overrides apply to this building only and the shared
    // material keeps its values.
    BuildingMaterial material = found->second;
    if (!roofType.empty())
        material.roofType = roofType;
    readDescBool(element, "create_pipe", material.createPipe);
    readDescReal(element, "roof_elevation", material.roofElevation);
    readDescVector3(element, "roof_color_variance", material.roofColorVariance);

    logVerbose("create building, position " + objectVectorText(context.position) + " extents " +
               objectVectorText(context.size) + " tracking=" + context.id);
    // The height is turned into whole floors: 7 gives 3.5, cut to 3. Drawn heights of 2 to 8 thus
    // give 1 to 4 floors, while a desc height below 2 gives 0.
    StaticObject* building =
        mBuilder->createBuilding(truncated(height * FLOORS_PER_HEIGHT), cellsX, cellsZ, context.position, offset,
                                 context.orientation, material, context.id);
    if (!building)
        return;
    // The flag lets postProcessObjects give the building a back line, by itself or round the group
    // it overlaps with.
    building->setPostProcessFlag(true);
    addStaticObject(building);
}

void WorldLoader::createRock(const ObjectContext& context) {
    std::string configName = DEFAULT_ROCK_CONFIG;
    readDescPairs(context.element, "template", configName);
    const RockConfig* config = findRockConfig(configName);
    if (!config)
        return;
    const MeshSetTemplate* rockSet = findMeshSetTemplate(config->rockMeshSet);
    if (!rockSet)
        return;
    const MeshTemplate* rockMesh = findMeshTemplate(rockSet->pickRandomMesh());
    if (!rockMesh)
        return;
    // The rect's own rotation is not used: every rock lies at a random turn.
    const Ogre::Quaternion orientation(Ogre::Radian(randomRange(0.0f, Ogre::Math::TWO_PI)), Ogre::Vector3::UNIT_Y);
    StaticObject* rock = createMeshObject(context.position, orientation, *rockMesh);
    if (!rock)
        return;
    rock->setName(context.id);
    const MeshSetTemplate* stoneSet = findMeshSetTemplate(config->stoneMeshSet);
    // The rock is already made by now, so a config without a stone set just means a rock without
    // stones.
    if (!stoneSet)
        return;

    const Ogre::Vector3 box = rock->getLocalBox().getSize();
    // The cast to unsigned keeps the remainder from being negative. n runs from 0 to 6, and as the
    // loop starts at 1, both 0 and 1 give no stones and 6 gives five.
    const int32_t n = int32_t(uint32_t(randomInt()) % uint32_t(STONE_DRAW_RANGE));
    for (int32_t i = 1; i < n; ++i) {
        float a = randomRange(MIN_STONE_SIZE, MAX_STONE_SIZE);
        const float b = randomRange(MIN_STONE_SIZE, MAX_STONE_SIZE);
        // The larger of two draws, capped at 0.3, so values near the cap are favoured: 0.1 and
        // 0.45 give 0.3. This is the upper bound for c, which sets the stone's y to half its
        // value.
        a = std::min(std::max(a, b), STONE_SIZE_CAP);
        const float c = randomRange(MIN_STONE_SIZE, a);
        const float t = randomRange(0.0f, 1.0f);
        const float s = randomRange(MIN_STONE_REACH, MAX_STONE_REACH);
        const float angle = Ogre::Math::TWO_PI * t;
        // Stones lie on an ellipse turned with the rock. The full box size serves as radius, twice
        // the half width, so stones keep clear of the rock's sides: for a box 2 wide in x they lie
        // 2 to 2.8 from the centre along that axis.
        const Ogre::Vector3 r = orientation * Ogre::Vector3(std::cos(angle) * box.x, 0.0f, std::sin(angle) * box.z);
        const Ogre::Vector3 position(context.position.x + s * r.x, c * 0.5f, context.position.z + s * r.z);
        const MeshTemplate* stoneMesh = findMeshTemplate(stoneSet->pickRandomMesh());
        if (!stoneMesh)
            continue;
        const Ogre::Quaternion turn(Ogre::Radian(randomRange(0.0f, Ogre::Math::TWO_PI)), Ogre::Vector3::UNIT_Y);
        createMeshObject(position, turn, *stoneMesh);
    }
}

void WorldLoader::createTree(const ObjectContext& context) {
    const TiXmlElement* element = context.element;
    std::string configName = DEFAULT_TREE_CONFIG;
    readDescPairs(element, "material", configName);
    TreeConfig config;
    // An unknown material is no error here: the tree is still made, with the default TreeConfig.
    if (const TreeConfig* found = findTreeConfig(configName))
        config = *found;
    std::string mode;
    readDescPairs(element, "mode", mode);

    if (mode == FALLEN_TREE_MODE) {
        // The rect's width is the trunk's length.
        const float length = context.size.x;
        const Ogre::Vector3 start = context.position - context.orientation * Ogre::Vector3(0.0f, 0.0f, 0.5f * length);
        // Size is thickness, then length along the trunk. A rect 8 wide gives a trunk 8 long and
        // 1.6 to 2.8 thick.
        const Ogre::Vector3 size(length * randomRange(MIN_FALLEN_THICKNESS, MAX_FALLEN_THICKNESS), length, 0.0f);
        // Between 0.45 and 0.5 of a half turn, so 81 to 90 degrees from upright: the trunk lies
        // flat or leans slightly up.
        const float tilt = randomRange(MIN_FALLEN_TILT, MAX_FALLEN_TILT) * Ogre::Math::PI;
        const Ogre::Quaternion orientation =
            context.orientation * Ogre::Quaternion(Ogre::Radian(tilt), Ogre::Vector3::NEGATIVE_UNIT_Z);
        addTrenchLine(mBuilder->createFallenTree(size, start, orientation, config));
        return;
    }

    float height = randomRange(MIN_TREE_HEIGHT, MAX_TREE_HEIGHT);
    readDescHeight(element, height);
    // A tree's width follows its height, so 10 high is 3 wide. The rect's size and rotation play
    // no part for a standing tree.
    const Ogre::Vector3 size(TREE_WIDTH_SHARE * height, height, 0.0f);
    logVerbose("create tree, position " + objectVectorText(context.position) + " extents " + objectVectorText(size));
    addStaticObject(mBuilder->createTree(size, context.position, config));
    if (config.groundDecalTemplate.empty())
        return;
    const DecalTemplate* decal = findDecalTemplate(config.groundDecalTemplate);
    if (!decal)
        return;
    // Drawn before the texture check, so a decal skipped for lack of a texture uses up the same
    // draw as one that is shown.
    const Ogre::Quaternion rotation(Ogre::Radian(randomRange(0.0f, 2.0f) * Ogre::Math::PI), Ogre::Vector3::UNIT_Y);
    if (decal->textures.empty()) {
        log("WARNING, ground decal without texture skipped, id=" + context.id);
        return;
    }
    getVisualGenerator()->addDecal(context.position, config.decalExtents, rotation, decal->textures[0],
                                   std::string(), decal->rect);
}
