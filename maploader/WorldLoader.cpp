/*
 * Loads an SVG map: it sets up the default tree, parses the document and walks the top-level
 * groups, choosing a reader by how each label starts. Each layer fills shared lists of static
 * objects, trench lines, platforms and avoid contours; finishLayer completes them and hands them
 * to the builder, and load clears them before the next layer. Ladders and signs wait in records
 * until all groups are done. A game has to be attached before load, which uses its content, grid
 * and builder without checking them.
 */
#include "maploader/WorldLoader.h"

#include "app/Application.h"
#include "app/ShellHelpers.h"
#include "app/headless/VisualGeneratorInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/GameServices.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

#include <set>

namespace {

const char* const GENERIC_MESH_PREFIX = "GenericMesh";
const char* const DEFAULT_TREE_ATLAS_CELL = "9 9 16 16 0.00390625";
const float RELOAD_RETRY_SECONDS = 2.0f;

// TinyXML returns null for a missing attribute, and a std::string must not be made from null. An
// unlabelled group thus gets an empty label, which matches none of the prefixes load looks for.
std::string labelOf(const TiXmlElement* element) {
    const char* label = element->Attribute("inkscape:label");
    return label ? label : "";
}

}  // namespace

const char* const WorldLoader::ATLAS_TEXTURE = "world_atlas1.png";
const char* const WorldLoader::DEFAULT_TREE_CONFIG = "TreeDefault";

WorldLoader::WorldLoader()
    : mPartialLoadRegion(Ogre::Vector3(400.0f, -400.0f, 400.0f), Ogre::Vector3(600.0f, 600.0f, 600.0f)) {}

WorldLoader::~WorldLoader() = default;

// The pointers are borrowed from the game, not owned. A null game clears them all, after which the
// argument and visual manager queries below answer false and null.
void WorldLoader::attach(GameServices* game) {
    Loader::attach(game);
    mGame = game;
    mGrid = game ? &game->getBlockGrid() : nullptr;
    mRegistry = game ? &game->getRegistry() : nullptr;
    mContent = game ? &game->getContent() : nullptr;
    mBuilder = game;
    registerBuiltInTemplates();
}

bool WorldLoader::hasArgument(const std::string& word) const {
    return mGame && mGame->application() && mGame->application()->hasArgument(word);
}

Visual::ManagerInterface* WorldLoader::getVisualManager() const { return mGame ? mGame->getVisualManager() : nullptr; }

Visual::GeneratorInterface* WorldLoader::getVisualGenerator() {
    // One generator serves the whole load; asking the manager per element
    // would leave a generator behind for every element.
    if (!mVisualGenerator && getVisualManager())
        mVisualGenerator.reset(getVisualManager()->createGenerator());
    // Without a visual manager a plain GeneratorInterface takes its place, so callers can use the
    // result unchecked. It is kept for good: a manager that turns up later is no longer asked.
    if (!mVisualGenerator)
        mVisualGenerator.reset(new Visual::GeneratorInterface());
    return mVisualGenerator.get();
}

// Height is ignored and the borders count as inside. With the box set in the constructor, x 400
// and z 600 is in, while x 399 is out. Until mRegionSet is true every position passes.
bool WorldLoader::isInPartialLoadRegion(const Ogre::Vector3& position) const {
    if (!mRegionSet)
        return true;
    const Ogre::Vector3& minimum = mPartialLoadRegion.getMinimum();
    const Ogre::Vector3& maximum = mPartialLoadRegion.getMaximum();
    return position.x >= minimum.x && position.x <= maximum.x && position.z >= minimum.z && position.z <= maximum.z;
}

void WorldLoader::readMapPath(const TiXmlElement* element, PolylineList& list, float step) {
    // readPath stands first in the condition so that it runs for every path; the flag only limits
    // the warning to one per load.
    if (readPath(element, list, step) && !mUnhandledPathWarned) {
        const char* id = element->Attribute("id");
        log(std::string("WARNING, path uses commands read as repeats of the previous one, id=") + (id ? id : ""));
        mUnhandledPathWarned = true;
    }
}

void WorldLoader::load(const std::string& path, bool reload) {
    log("loading world objects");

    reportProgress("world loader, initialize atlas", 0.0f);
    // The tree config refers to the mesh by this name, so both have to use the same string.
    const std::string genericMesh = std::string(GENERIC_MESH_PREFIX) + ATLAS_TEXTURE;
    getVisualGenerator()->createGenericMesh(genericMesh, ATLAS_TEXTURE);
    log(std::string("adding tree config: ") + DEFAULT_TREE_CONFIG);
    reportProgress("world loader, initialize atlas", 0.1f);
    TreeConfig tree;
    tree.meshName = genericMesh;
    const Ogre::FloatRect cell = atlasCellRect(DEFAULT_TREE_ATLAS_CELL);
    tree.textureRect = Ogre::Vector4(cell.left, cell.top, cell.right, cell.bottom);
    registerTreeConfig(DEFAULT_TREE_CONFIG, tree);
    reportProgress("world loader, initialize atlas", -1.0f);

    // Set before the walk, because the group loop uses it to decide which kinds of group to read
    // again.
    mReloading = reload;
    mUnhandledPathWarned = false;
    reportProgress("world loader, parse", 0.12f);
    TiXmlDocument document;
    // A file that does not parse to its end counts as one without svg: the
    // parser keeps what it read before the fault, and half a map must not
    // pass for the whole of it.
    bool parsed = loadDocument(document, path);
    reportProgress("world loader, load", 0.16f);

    const TiXmlElement* svg = parsed ? document.FirstChildElement("svg") : nullptr;
    if (!svg && reload) {
        // The editor may still be writing the file it asked us to reload.
        sleepSeconds(RELOAD_RETRY_SECONDS);
        document.Clear();
        parsed = loadDocument(document, path);
        svg = parsed ? document.FirstChildElement("svg") : nullptr;
    }
    // Only a reload gets the second attempt above; a first load without a usable svg element ends
    // here directly.
    if (!svg) {
        logMissingMapFile(path);
        fatalError();
    }

    // Counts tagged layers too, even those skipped below, so progress may stop short of its range.
    // Each layer that is loaded has been counted, so the division by total in loadLayer is never
    // by zero.
    int32_t total = 0;
    for (const TiXmlElement* group = svg->FirstChildElement("g"); group; group = group->NextSiblingElement("g")) {
        if (startsWith(labelOf(group), "layer"))
            ++total;
    }

    const std::set<std::string>& includedLayers = mContent->getLayerTags();
    int32_t index = 0;
    for (const TiXmlElement* group = svg->FirstChildElement("g"); group; group = group->NextSiblingElement("g")) {
        const std::string label = labelOf(group);
        // Starts from zero for each group, so the offset of the group before cannot carry over.
        mLayerOffsetSvg = Ogre::Vector3::ZERO;
        readTransform(group, nullptr, &mLayerOffsetSvg, nullptr);
        mLayerOffset = mLayerOffsetSvg * SVG_UNIT_SCALE;

        // The label layer2.night splits into layer2 and night. Without a dot, substr up to npos
        // returns the whole label as the name, and the tag stays empty.
        const size_t dot = label.find('.');
        const std::string name = label.substr(0, dot);
        const std::string tag = dot == std::string::npos ? std::string() : label.substr(dot + 1);
        // A tagged group ("layer2.night") belongs to the map only when the
        // map configuration includes that whole label.
        if (dot != std::string::npos && includedLayers.count(label) == 0)
            continue;

        if (startsWith(name, "layer")) {
            log("layer: " + label);
            // The lists hold one layer at a time: finishLayer has already handed over the previous
            // one, and leftovers would be assigned to blocks twice.
            mStaticObjects.clear();
            mTrenchLines.clear();
            mPlatforms.clear();
            mContourLists.clear();
            loadLayer(group, tag, index, total);
            finishLayer();
            ++index;
        } else if (startsWith(name, "materials")) {
            log("layer: " + label);
            loadMaterials(group);
        } else if (mReloading) {
            // A reload reads only layers and materials again; bases and roads come from the first
            // load alone.
            continue;
        } else if (startsWith(name, "bases")) {
            log("layer: " + label);
            loadBases(group);
        } else if (startsWith(name, "road") || startsWith(name, "alpha_road") || startsWith(name, "offroad")) {
            log("layer: " + label);
            loadRoads(group);
        }
    }

    reportProgress("world loader, processing ladders", 0.8f);
    log("attaching ladders, " + std::to_string(mLadderRecords.size()));
    // Comes after the loop over the groups, so that every layer's objects are already with the
    // builder, whichever layer the ladder came from.
    for (const LadderRecord& ladder : mLadderRecords) {
        mBuilder->attachLadder(ladder.position, ladder.addVisual, ladder.name);
    }
    log("attaching ladders done");

    if (!mSignRecords.empty()) {
        reportProgress("world loader, processing signs", 0.92f);
        log("attaching signs");
        for (const SignRecord& sign : mSignRecords) {
            getVisualGenerator()->addSign(sign.position, sign.size, sign.texture, sign.textureRect);
        }
    }

    // A map may leave the grid without a road network, in which case the log shows zeros and the
    // self test is skipped.
    RoadNetwork* network = mGrid->getRoadNetwork();
    log("road network");
    log("  nodes: " + std::to_string(network ? network->getNodes().size() : 0));
    log("  connections: " + std::to_string(network ? network->getGraph().size() : 0));
    if (network && hasArgument("test_navigation"))
        network->selfTest();

    reportProgress("world loader, back lines", 0.96f);
    if (getVisualManager())
        getVisualManager()->createBackLines();
}

// What every top-level layer ends with, whether it had sub-layers or not.
void WorldLoader::finishLayer() {
    // Queued walls enter mTrenchLines only here, so this has to come first or the steps below
    // would miss them.
    mergeWalls();
    for (TrenchLine* line : mTrenchLines) {
        // The segments of each line also join the layer's static objects, so post-processing and
        // the assignment to blocks cover them as well.
        for (int32_t i = 0; i < line->getSegmentCount(); ++i) {
            addStaticObject(line->getSegmentObject(i));
        }
        // The first segment's flag decides for the whole line. The null test is needed because a
        // segment may have no object.
        if (line->getSegmentCount() > 0 && line->getSegmentObject(0) &&
            line->getSegmentObject(0)->getPostProcessFlag())
            addBackLineVisuals(line);
    }
    if (!hasArgument("fastload"))
        postProcessObjects();
    createAvoidRegionLines();
    // Comes last, when merging, segments and post-processing have completed the lists.
    mBuilder->assignStaticsToBlocks(mStaticObjects, mTrenchLines, mPlatforms);
}

void WorldLoader::loadLayer(const TiXmlElement* group, const std::string& tag, int32_t index, int32_t total) {
    const TiXmlElement* subLayer = group->FirstChildElement("g");
    if (!subLayer) {
        log("WARNING, no sub layers found");
        return;
    }
    // Layers share the progress range from 0.2 to 0.8: the second of four, index 1, reports 0.35.
    reportProgress("world loader, top level layer", 0.2f + 0.6f * float(index) / float(total));
    for (; subLayer; subLayer = subLayer->NextSiblingElement("g")) {
        const std::string label = labelOf(subLayer);
        log("layer: " + label);
        reportProgress("world loader, layer " + label, -1.0f);
        // Kept both in SVG units and scaled: wall and platform paths add the unscaled offset to
        // their points before scaling them.
        mSubLayerOffsetSvg = Ogre::Vector3::ZERO;
        readTransform(subLayer, nullptr, &mSubLayerOffsetSvg, nullptr);
        mSubLayerOffset = mSubLayerOffsetSvg * SVG_UNIT_SCALE;
        loadObjects(subLayer, tag);
        loadWallsAndPlatforms(subLayer);
    }
}

// Null is dropped, so callers such as finishLayer can pass on a result without testing it, and the
// list never holds null.
void WorldLoader::addStaticObject(StaticObject* object) {
    if (object)
        mStaticObjects.push_back(object);
}

void WorldLoader::addTrenchLine(TrenchLine* line) {
    if (line)
        mTrenchLines.push_back(line);
}

void WorldLoader::addPlatform(Platform* platform) {
    if (platform)
        mPlatforms.push_back(platform);
}

// Takes the points as they are, already in world units; unlike avoid paths from the map, they keep
// their own height.
void WorldLoader::addAvoidRegion(const std::vector<Ogre::Vector3>& points) { mContourLists.push_back(points); }

// Covers every segment of the line, although finishLayer looked only at the first one's flag.
void WorldLoader::addBackLineVisuals(TrenchLine* line) {
    for (int32_t i = 0; i < line->getSegmentCount(); ++i) {
        getVisualGenerator()->addBackLineObject(line->getSegmentObject(i), true);
    }
}

