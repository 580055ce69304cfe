/*
 * Loads or reloads a map and turns its elements into static objects with a collision shape and,
 * for the visible ones, something to draw. The create functions work alike: they fix a place,
 * usually on the ground height from the block grid, build the visual and put a new StaticObject
 * into the object registry, which holds it from then on. assignStaticsToBlocks enters such objects
 * into the grid, and attachLadder finds walls through the grid, so it needs the walls entered
 * first. Visuals come from one shared generator or from single visual objects, and
 * deleteStaticWorld drops both, so pointers to them do not survive a reload.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "app/Packages.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualGeneratorInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/StaticObjectSpec.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/StringUtil.h"
#include "maploader/MapTemplates.h"
#include "maploader/WorldLoader.h"
#include "soldiers/Character.h"
#include "world/Platform.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreMatrix4.h>

#include <algorithm>
#include <memory>

namespace {

// The map loader's share of the world-objects stage of the loading bar.
const float LOADER_PROGRESS_SHARE = 0.7f;
// Reload modes: only the map's reload region, or around the player.
const int32_t RELOAD_PARTIAL = 0;
// A mode other than these two sets no limit on the loader, and the map is reloaded whole.
const int32_t RELOAD_AROUND_PLAYER = 1;
const float RELOAD_REACH = 60.0f;
const float RELOAD_HEIGHT_REACH = 1000.0f;
// How near a water block's visual must be for the player to notice it.
const float WATER_PRESENCE_DISTANCE = 10.0f;

// Block assignment and ladder search grow object boxes by these margins.
const float BLOCK_MARGIN = 0.5f;
// Added in x and z but not in height, so a ladder point above or below a wall's box does not match
// that wall.
const float LADDER_REACH = 5.0f;
// A ladder's foot stands this far out from the wall's face.
const float LADDER_FOOT_OFFSET = 0.1f;
const float LADDER_PROBE_HEIGHT = 0.1f;
// The ladder's visual reaches this far above the wall's top.
const float LADDER_OVERHANG = 0.6f;

const float BOUNDARY_HALF_HEIGHT = 1000.0f;
const float SIGN_HEIGHT = 1.25f;
const float SIGN_HALF_DEPTH = 0.15f;
const float TREE_RADIUS = 0.5f;
const float FALLEN_TREE_LIFT = 0.25f;
const float FALLEN_TREE_MIN_LENGTH = 4.0f;
const float FALLEN_TREE_MAX_LENGTH = 10.0f;
const char* const CRATE_MESH = "crate.mesh";
const char* const CRATE_SPECIFICATION_KEY = "crate.static_object";
const Ogre::Vector3 CRATE_SIZE(1.2f, 1.2f, 1.2f);

const float BUILDING_CELL = 1.5f;
const float FLOOR_HEIGHT = 2.5f;
// A building of no floors is one low storey.
const float LOW_FLOOR_HEIGHT = 1.0f;
// Between storeys, and the flat roof's thickness and the walls' overhang.
const float FLOOR_SEPARATION = 0.3f;
// Corners further apart than this in height give the building a socle.
const float MAX_FLAT_DIFFERENCE = 0.5f;
// A negative roof elevation is this share of the width.
const float ROOF_ELEVATION_SHARE = 0.2f;

const float CHAIR_SET_HALF_SIZE = 1.1f;
const float CHAIR_SET_HEIGHT = 0.8f;
const float CHAIR_FORWARD = 0.7f;
const float CHAIR_SIDE = 0.6f;
const float CHAIR_MAX_YAW = 0.1f * Ogre::Math::PI;
const char* const FURNITURE_GROUP = "Weave";

// A null or infinite box stands for the unit box at the origin.
Ogre::AxisAlignedBox finiteBox(const Ogre::AxisAlignedBox& box) {
    if (box.isFinite())
        return box;
    return Ogre::AxisAlignedBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}

// The block a tree stands in; a tree outside the grid is skipped with a
// warning.
WorldBlock* findTreeBlock(const Game& game, const Ogre::Vector3& position) {
    WorldBlock* block = game.getBlockGrid().getBlockAt(position);
    if (!block)
        log("WARNING: creating tree, position " + vector3Text(position) + " out of bounds");
    return block;
}

Ogre::Matrix4 placement(const Ogre::Vector3& position, const Ogre::Quaternion& orientation) {
    Ogre::Matrix4 transform;
    transform.makeTransform(position, Ogre::Vector3::UNIT_SCALE, orientation);
    return transform;
}

// The angle is in radians and turns about the vertical axis.
Ogre::Quaternion yaw(float angle) {
    return Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y);
}

}  // namespace

// Runs the loader over the map file, then closes the static geometry and builds the two nav maps
// from the finished world. The nav maps come last because the ground pass reads the static objects
// that the load created.
void Game::loadMapObjects(const std::string& path) {
    const LoadPhase& phase = GAME_LOAD_PROGRESS[1];
    const Application* app = application();
    // Destroyed also when the load throws.
    std::unique_ptr<WorldLoader> loader(new WorldLoader());
    loader->attach(this);
    if (app && app->hasArgument("partial"))
        loader->setPartial();
    // The loader's own progress ends at 70 percent of the phase, and the steps after it report 80,
    // 90 and 95 percent, so the bar does not run backwards.
    loader->setProgressRange(phase.start, phase.span * LOADER_PROGRESS_SHARE);
    loader->load(resolveContentPath(path, contentTables->getWorkshopItems()), false);
    // Inverts the map's own flip setting, which the load has just read.
    if (app && app->hasArgument("flip"))
        mapFlipped = !mapFlipped;
    reportLoadingProgress(this, "finalize static geometries", worldObjectsProgress(0.8));
    if (visualManager)
        visualManager->finalizeStaticGeometry();
    reportLoadingProgress(this, "finalize world load", worldObjectsProgress(0.9));
    if (auralManager)
        auralManager->clearSounds();
    reportLoadingProgress(this, "generate water network", worldObjectsProgress(0.95));
    // The water pass sets the blocks' water flags, which the ground pass
    // reads.
    const bool selfTest = application() && application()->hasArgument("test_navigation");
    blockGrid->generateWaterNavMap(selfTest);
    blockGrid->generateGroundNavMap(objectRegistry->getStaticObjects(), selfTest);
}

float Game::worldObjectsProgress(double share) {
    const LoadPhase& phase = GAME_LOAD_PROGRESS[1];
    return float(double(phase.start) + double(phase.span) * share);
}

// Throws away the static world, kills the characters and reads the map file again. The nav maps
// are generated by loadMapObjects after its load; this function makes no such call.
void Game::reloadMap(int32_t mode) {
    const Character* player = getPlayerCharacter();
    // Tested before anything is deleted, so a refused reload leaves the world as it was.
    if (mode == RELOAD_AROUND_PLAYER && !player) {
        log("WARNING, map reload around the player without a player character, nothing reloaded");
        return;
    }
    // From here until the blocks are cleared they still list deleted objects, so nothing may query
    // the grid between these two steps.
    deleteStaticWorld();
    for (WorldBlock* block : blockGrid->getWorldBlocks())
        block->clearStaticContent();
    // The list is read again after every call: a death may change it.
    for (size_t i = 0; i < objectRegistry->getCharacters().size(); ++i) {
        // A character may stand on a static object that has just been deleted. Its ground contact
        // is set again with the same values but a null object, and this must happen before
        // killCharacter, which could otherwise follow the old pointer.
        Character* character = objectRegistry->getCharacters()[i];
        character->setGroundContact(character->isOnGround(), character->getGroundContactPoint(),
                                    character->getGroundNormal(), nullptr);
        killCharacter(character, nullptr);
    }
    if (visualManager)
        visualManager->clearWorld();
    std::unique_ptr<WorldLoader> loader(new WorldLoader());
    loader->attach(this);
    if (mode == RELOAD_AROUND_PLAYER) {
        const Ogre::Vector3 p = player->getPosition();
        const Ogre::Vector3 reach(RELOAD_REACH, RELOAD_HEIGHT_REACH, RELOAD_REACH);
        // With the player at x 100 and z 100 the region runs from 40 to 160 on both axes; the
        // height reach of 1000 puts hardly any limit on y.
        loader->setReloadRegion(Ogre::AxisAlignedBox(p - reach, p + reach));
    } else if (mode == RELOAD_PARTIAL) {
        loader->setPartial();
    }
    loader->load(contentTables->getMapResourceLocation() + "/objects.svg", true);
    if (visualManager)
        visualManager->finalizeStaticGeometry();
}

// The list gets its own copy of the point, and uninit empties the list.
void Game::addStaticSpawnPoint(const Placement& placement, bool flag, int32_t id) {
    StaticSpawnPoint point;
    point.setPosition(placement);
    point.setFlag(flag);
    point.setId(id);
    objectRegistry->mutableStaticSpawnPoints().push_back(point);
}

// The name and ids are copied into the record. Vehicles bound to it later are referred to by
// pointer, which uninit resets once the vehicles are deleted.
void Game::addVehicleSpawnPoint(const std::string& name, const Ogre::Vector3& position,
                                const Ogre::Quaternion& orientation, const std::vector<int32_t>& ids) {
    std::vector<VehicleSpawnRecord>& vehicleSpawnPoints = objectRegistry->mutableVehicleSpawnPoints();
    VehicleSpawnRecord record;
    record.name = name;
    record.position = position;
    record.orientation = orientation;
    record.ids = ids;
    vehicleSpawnPoints.push_back(record);
}

void Game::addNetworkResolver(const NetworkResolver& resolver) {
    blockGrid->getNetworkResolvers().push_back(resolver);
}

void Game::addGenericNode(const GenericNode& node) { objectRegistry->mutableGenericNodes().push_back(node); }

// Adds the index at most once, even when the name is listed twice. Called with rising indices, it
// leaves the output in rising order.
void Game::appendIndexIfListed(const std::vector<std::string>& names, const std::string& name, int32_t index,
                               std::vector<int32_t>& out) {
    if (std::find(names.begin(), names.end(), name) != names.end())
        out.push_back(index);
}

// Decides whether water is near the player and tells both the visual and the aural manager, so the
// two agree. Without a player it returns early, and the managers keep the last state they were
// given.
void Game::updateWaterPresence() {
    const Character* player = getPlayerCharacter();
    if (!player)
        return;
    // An open map counts as near water and spares the search through the blocks.
    bool nearWater = hud && hud->isMapOpen();
    if (!nearWater) {
        // These stay 0 when the player is outside the grid, so the search then starts from the
        // corner block.
        int32_t column = 0;
        int32_t row = 0;
        if (const WorldBlock* block = blockGrid->getBlockAt(player->getPosition()))
            block->getGridIndex(column, row);
        int32_t firstColumn, firstRow, lastColumn, lastRow;
        blockGrid->getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
        // The tests on nearWater end both loops at the first hit. A block counts when it is
        // flagged as near water, has a visual and that visual lies within the distance.
        for (int32_t c = firstColumn; c <= lastColumn && !nearWater; ++c) {
            for (int32_t r = firstRow; r <= lastRow && !nearWater; ++r) {
                const WorldBlock* block = blockGrid->getBlock(c, r);
                if (block && block->isNearWater() && block->getVisualObject())
                    nearWater = block->getVisualObject()->isWithin(WATER_PRESENCE_DISTANCE);
            }
        }
    }
    if (visualManager)
        visualManager->setPlayerSurroundingsActive(nearWater);
    if (auralManager)
        auralManager->setPlayerSurroundingsActive(nearWater);
}

// Does not return null: without a visual manager the caller gets a plain placeholder object. The
// list keeps the pointer for deleteStaticWorld to delete, so callers must not delete it
// themselves.
Visual::Object* Game::createStaticObjectVisual(const std::string& meshName, const Ogre::Vector3& position,
                                               const Ogre::Quaternion& orientation) {
    Visual::Object* object = visualManager ? visualManager->createStaticObjectVisual(meshName, position, orientation)
                                           : new Visual::Object();
    staticObjectVisuals.push_back(object);
    return object;
}

// Created on first use and again after deleteStaticWorld has dropped it. Fetch it anew for each
// job rather than storing the pointer, which a map reload would leave dangling.
Visual::GeneratorInterface* Game::getVisualGenerator() {
    if (!visualGenerator)
        visualGenerator = visualManager ? visualManager->createGenerator() : new Visual::GeneratorInterface();
    return visualGenerator;
}

// Enters new objects, platforms and trench lines into the blocks they touch, then sorts the blocks
// and computes the lines' side heights. An object spanning several blocks is listed in each of
// them, so code that walks over blocks can meet it more than once.
void Game::assignStaticsToBlocks(const std::vector<StaticObject*>& objects, const std::vector<TrenchLine*>& lines,
                                 const std::vector<Platform*>& newPlatforms) {
    // With no world the size is 0, and corners outside the grid are then clamped to the origin.
    const float size = blockGrid->getWorld() ? blockGrid->getWorld()->getSize() : 0.0f;
    // The block of a corner, clamped into the world; a corner that is not a
    // number finds none.
    auto blockOfCorner = [&](Ogre::Vector3 corner) {
        // A corner inside the grid is used as it is; clamping is for those outside. In a world of
        // size 1024, a corner at x -3 is looked up again at x 0. A NaN fails both comparisons,
        // passes through unchanged and so finds no block.
        if (WorldBlock* block = blockGrid->getBlockAt(corner))
            return block;
        corner.x = corner.x < 0.0f ? 0.0f : (corner.x > size ? size : corner.x);
        corner.z = corner.z < 0.0f ? 0.0f : (corner.z > size ? size : corner.z);
        return blockGrid->getBlockAt(corner);
    };
    // Calls add with every block from the box's minimum to its maximum
    // corner; false when a corner finds no block.
    auto forBlocksOfBox = [&](const Ogre::AxisAlignedBox& box, auto add) {
        WorldBlock* first = blockOfCorner(box.getMinimum());
        WorldBlock* last = blockOfCorner(box.getMaximum());
        if (!first || !last)
            return false;
        // The two corner blocks span a rectangle of grid indices. From column 2, row 3 to column
        // 4, row 3, add is called for three blocks.
        int32_t firstColumn, firstRow, lastColumn, lastRow;
        first->getGridIndex(firstColumn, firstRow);
        last->getGridIndex(lastColumn, lastRow);
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            for (int32_t column = firstColumn; column <= lastColumn; ++column)
                add(blockGrid->getBlock(column, row));
        }
        return true;
    };

    for (StaticObject* object : objects) {
        Ogre::AxisAlignedBox box = finiteBox(object->getWorldBox());
        // The margin also lists an object in a neighbouring block that it nearly touches: a wall
        // ending 0.3 before a block's edge reaches 0.2 past it once grown. Platforms below get no
        // such margin.
        const Ogre::Vector3 margin(BLOCK_MARGIN, BLOCK_MARGIN, BLOCK_MARGIN);
        box.setExtents(box.getMinimum() - margin, box.getMaximum() + margin);
        if (!forBlocksOfBox(box, [object](WorldBlock* block) { block->addStaticObject(object); }))
            log("CHECK: static object outside the world blocks, id=" + std::to_string(object->getId()) +
                ", name=" + object->getName());
    }
    for (Platform* platform : newPlatforms) {
        if (!forBlocksOfBox(finiteBox(platform->getBox()),
                            [platform](WorldBlock* block) { block->addPlatform(platform); }))
            log("CHECK: platform outside the world blocks");
    }
    // A line can bend through the grid, so each block is tested against the line itself instead of
    // taking the rectangle around it.
    for (WorldBlock* block : blockGrid->getWorldBlocks()) {
        for (TrenchLine* line : lines) {
            if (line->touchesBox(block->getBox()))
                block->addTrenchLine(line);
        }
    }
    // Sorting waits until the objects and platforms are entered, since a later addition would
    // break the order.
    for (WorldBlock* block : blockGrid->getWorldBlocks()) {
        block->sortStaticObjects();
        block->sortPlatforms();
    }
    // Works on the grid, so it comes last, when the blocks already hold the new objects.
    for (TrenchLine* line : lines)
        line->computeSideHeights(*blockGrid);
}

// Finds the nearest wall side around the given point, sets the ladder against it and records it on
// the wall. When no wall qualifies, nothing is created and the caller is not told.
void Game::attachLadder(const Ogre::Vector3& mapPosition, bool addVisual, const std::string&) {
    // The map gives the ladder no height; a wall's box starts at the ground
    // under it, so the ladder is looked for just above the ground it stands on.
    Ogre::Vector3 position = mapPosition;
    if (blockGrid->getWorld())
        position.y = std::max(position.y, blockGrid->getWorld()->getHeight(position) + LADDER_PROBE_HEIGHT);
    std::vector<StaticObject*> near;
    blockGrid->getStaticObjectsNearBlock(blockGrid->getBlockAt(position), near, false, false, true, false);
    StaticObject* wall = nullptr;
    float wallDistance = 0.0f;
    int32_t wallSide = 0;
    for (StaticObject* object : near) {
        // Only box-shaped objects that are part of a trench line can carry a ladder; other objects
        // nearby are passed over.
        if (object->getShapeType() != StaticObject::SHAPE_BOX || !object->getTrenchLine())
            continue;
        Ogre::AxisAlignedBox box = finiteBox(object->getWorldBox());
        const Ogre::Vector3 reach(LADDER_REACH, 0.0f, LADDER_REACH);
        box.setExtents(box.getMinimum() - reach, box.getMaximum() + reach);
        if (!box.contains(position))
            continue;
        float distance = -1.0f;
        int32_t side = 0;
        if (!object->getNearestSide(position, distance, side))
            continue;
        // The smallest distance wins, and on a tie the wall found first is kept. The side is
        // stored along with the wall, because getSidePoint needs both.
        if (!wall || distance < wallDistance) {
            wall = object;
            wallDistance = distance;
            wallSide = side;
        }
    }
    if (!wall)
        return;
    Ogre::Vector3 point;
    Ogre::Vector3 normal = Ogre::Vector3::UNIT_Z;
    wall->getSidePoint(position, wallSide, point, normal);
    // Turns the local z axis to the wall's outward normal. When the normal points exactly the
    // other way the turning axis is undefined, and passing the y axis keeps the ladder upright.
    Ogre::Quaternion orientation = Ogre::Vector3::UNIT_Z.getRotationTo(normal, Ogre::Vector3::UNIT_Y);
    Ogre::Vector3 foot = point + orientation * Ogre::Vector3(0.0f, 0.0f, LADDER_FOOT_OFFSET);
    // The foot has moved from the probed point to the wall, where the ground may be higher or
    // lower, so its height is taken again.
    foot.y = blockGrid->getGroundHeightWithObject(foot, nullptr, nullptr);
    // For a wall top at 15 and a foot at 12 the ladder is 3.6 long. The visual is optional, but
    // the ladder is recorded on the wall below in either case.
    if (addVisual)
        getVisualGenerator()->generateLadder(wall->getTopHeight() - foot.y + LADDER_OVERHANG, foot, orientation);
    StaticObject::Ladder ladder;
    ladder.foot = foot;
    ladder.normal = normal;
    wall->addLadder(ladder);
}

// An invisible wall at the edge of play. Only x and z of the size count; the box reaches 1000 up
// and down from the position, so the height on the map does not matter. It is fully transparent
// and can be seen through, yet still has a box shape.
StaticObject* Game::createBoundary(const Ogre::Vector3& size, const Ogre::Vector3& position,
                                   const Ogre::Quaternion& orientation) {
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setName("Boundary");
    object->setSpecification(contentTables->getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_BOX);
    object->setLocalBox(Ogre::AxisAlignedBox(-0.5f * size.x, -BOUNDARY_HALF_HEIGHT, -0.5f * size.z, 0.5f * size.x,
                                             BOUNDARY_HALF_HEIGHT, 0.5f * size.z));
    object->setTransform(placement(position, orientation), false);
    object->setBoundary(true);
    object->setTransparency(1.0f);
    object->setSeeThrough(true);
    return object;
}

// The height is fixed and the width follows from the proportions of the texture rectangle. A
// rectangle from (0, 0) to (0.5, 0.25) is twice as wide as high and gives a width of 2.5. Top and
// bottom must differ, since their distance is the divisor.
StaticObject* Game::createSign(const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                               const std::string& texture, const std::string&, const Ogre::Vector4& textureRect) {
    // The texture rectangle is (left, top, right, bottom).
    const float width = SIGN_HEIGHT * std::abs(textureRect.z - textureRect.x) / std::abs(textureRect.w - textureRect.y);
    Ogre::Vector3 foot = position;
    foot.y = blockGrid->getGroundHeightWithObject(foot, nullptr, nullptr);
    getVisualGenerator()->generateSign(foot, orientation, width, SIGN_HEIGHT, texture, textureRect);
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setSpecification(contentTables->getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_BOX);
    // The box starts at y 0, because the transform puts its origin on the ground and not at the
    // sign's middle.
    object->setLocalBox(
        Ogre::AxisAlignedBox(-0.5f * width, 0.0f, -SIGN_HALF_DEPTH, 0.5f * width, SIGN_HEIGHT, SIGN_HALF_DEPTH));
    object->setTransform(placement(foot, orientation), false);
    object->setHeight(SIGN_HEIGHT);
    object->setDestructible(false);
    return object;
}

// Returns null, with nothing created, when the position is outside the grid, so callers must test
// the result.
StaticObject* Game::createTree(const Ogre::Vector3& size, const Ogre::Vector3& position, const TreeConfig& config) {
    WorldBlock* block = findTreeBlock(*this, position);
    if (!block)
        return nullptr;
    Ogre::Vector3 foot = position;
    Ogre::Vector3 normal = Ogre::Vector3::UNIT_Y;
    // Besides returning the height, this fills in the ground normal, which generateTree takes
    // further down.
    foot.y = blockGrid->getGroundHeightWithNormal(foot, normal, block);
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setName("Tree");
    object->setSpecification(contentTables->getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_CYLINDER);
    object->setPosition(foot);
    // The trunk has the same collision radius for each tree; size.x goes into the hitbox and the
    // visual instead. Position, radius and height must be set before updateCylinder, which works
    // from them.
    object->setRadius(TREE_RADIUS);
    object->setHeight(size.y);
    object->updateCylinder();
    const float r = size.x;
    // This box is in world coordinates, unlike the local boxes used elsewhere. A tree of radius 3
    // and height 8 at (10, 2, 10) gets x and z from 7 to 13 and y from 1 to 10.
    object->setVisualHitbox(
        Ogre::AxisAlignedBox(foot.x - r, foot.y - 1.0f, foot.z - r, foot.x + r, foot.y + size.y, foot.z + r));
    getVisualGenerator()->generateTree(foot, size, normal, object, &config);
    return object;
}

// A fallen trunk serves as cover: a low box that is the single segment of its own trench line.
// Returns null when the position is outside the grid. The returned line is listed with the block
// grid, which deletes it in deleteStaticWorld, so the caller does not own it.
TrenchLine* Game::createFallenTree(const Ogre::Vector3& size, const Ogre::Vector3& position,
                                   const Ogre::Quaternion& orientation, const TreeConfig& config) {
    WorldBlock* block = findTreeBlock(*this, position);
    if (!block)
        return nullptr;
    Ogre::Vector3 foot = position;
    Ogre::Vector3 normal = Ogre::Vector3::UNIT_Y;
    foot.y = blockGrid->getGroundHeightWithNormal(foot, normal, block) + FALLEN_TREE_LIFT;
    // Clamped to between 4 and 10: a size.y of 2 gives 4, and 15 gives 10. The collision box uses
    // this length, while the visual is given the unclamped size.
    const float length = std::max(FALLEN_TREE_MIN_LENGTH, std::min(FALLEN_TREE_MAX_LENGTH, size.y));
    // The trunk lies along the local y axis and begins at the foot, so its middle is half the
    // length along that axis.
    const Ogre::Vector3 centre = foot + orientation * Ogre::Vector3(0.0f, length, 0.0f) * 0.5f;
    Ogre::Vector3 along = orientation * Ogre::Vector3::UNIT_Y;
    // Dropping the height keeps the collision box level even if the trunk leans; the box's x axis
    // then follows the trunk's direction on the ground.
    along.y = 0.0f;
    const Ogre::Quaternion rotation =
        Ogre::Vector3::UNIT_X.getRotationTo(normalisedIfLong(along), Ogre::Vector3::UNIT_Y);

    TrenchLine* line = new TrenchLine();
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setName("FallenTree");
    object->setSpecification(contentTables->getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_BOX);
    // Reaches 5 below the centre but just 0.2 above it, so that on sloping ground no gap opens
    // under the trunk.
    object->setLocalBox(Ogre::AxisAlignedBox(-0.5f * length, -5.0f, -0.3f, 0.5f * length, 0.2f, 0.3f));
    object->setTransform(placement(centre, rotation), true);
    object->setHeight(0.2f);
    object->setTransparency(0.1f);
    object->setSeeThrough(true);
    // The object and the line point to each other, so both links are set before the line is
    // listed.
    object->setTrenchLine(line);
    line->addSegment(object);
    getVisualGenerator()->generateTree(foot, size, normal, object, &config);
    blockGrid->listTrenchLine(line);
    return line;
}

StaticObject* Game::createGenericBox(const std::string& meshName, const Ogre::Vector3& position,
                                     const Ogre::Quaternion& orientation, const Ogre::Vector3& size) {
    // Centred on y: placed without keeping the centre, the object's
    // position ends on the ground and its top at ground + height.
    const Ogre::Vector3 half = 0.5f * size;
    const Ogre::AxisAlignedBox box(-half, half);
    Ogre::Vector3 centre = position;
    // Half the height lifts the centre so that the box rests on the ground: with ground at 3 and a
    // height of 1.2 the centre is at 3.6 and the box spans 3 to 4.2.
    centre.y = blockGrid->getGroundHeightWithObject(position, blockGrid->getBlockAt(position), nullptr) + half.y;
    Visual::Object* visual = createStaticObjectVisual(meshName, centre, orientation);
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setSpecification(contentTables->getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_BOX);
    object->setLocalBox(box);
    // The visual was created at the same centre and orientation, so it and the collision box
    // coincide.
    object->setTransform(placement(centre, orientation), false);
    object->setVisualObject(visual);
    object->setDestructible(false);
    object->setName("GenericBox");
    return object;
}

// Starts from a generic box, then replaces the default spec and the indestructible setting that
// createGenericBox gave it. The id is used for the error message only.
StaticObject* Game::createCrate(const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                                const std::string& id) {
    StaticObject* crate = createGenericBox(CRATE_MESH, position, orientation, CRATE_SIZE);
    // Stays -1 when the key is not found. If no spec comes back for the id, the crate keeps the
    // default one.
    int32_t specificationId = -1;
    findStaticObjectSpecIdByKey(CRATE_SPECIFICATION_KEY, contentTables->getStaticObjectSpecs(), specificationId);
    if (StaticObjectSpec* specification = contentTables->getStaticObjectSpec(specificationId))
        crate->setSpecification(specification);
    crate->setDestructible(true);
    // A crate outside the grid is treated as a broken map and ends in a fatal error, whereas
    // createTree just skips such a tree.
    if (!blockGrid->getBlockAt(position)) {
        log("CHECK, crate, error while creating objects, position = " + vector3Text(position) + " tracking = " + id);
        fatalError();
    }
    return crate;
}

// Places a mesh described by a template, with a collision body that can differ from the mesh in
// size, offset and shape. The spec decides how it is drawn, the collision type which body it gets.
StaticObject* Game::createMeshStaticObject(const MeshTemplate& config, const Ogre::Vector3& position,
                                           const Ogre::Quaternion& orientation,
                                           const std::vector<std::string>& meshParts) {
    // A destructible object needs a visual of its own that can be handed to it. The others go to
    // the shared generator and hold no visual. Without a spec the object counts as indestructible.
    const bool destructible = config.staticObjectSpec && config.staticObjectSpec->isDestructible();
    Visual::Object* visual = nullptr;
    if (destructible)
        visual = createStaticObjectVisual(config.meshName, position, orientation);
    else
        getVisualGenerator()->addMesh(config.meshName, position, orientation, meshParts, config.texture0Rect);

    const Ogre::Vector3& size = config.collisionModelSize;
    // A negative component means there is no usable size; the object then gets a flat box, 2 by 2
    // and without height.
    const Ogre::AxisAlignedBox box = size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f
                                         ? makeFootprintBox(size.x, size.y, size.z)
                                         : Ogre::AxisAlignedBox(-1.0f, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    // The offset is given in the mesh's own axes, so it is turned with the object before it is
    // added.
    const Ogre::Vector3 centre = position + orientation * config.collisionModelOffset;
    const Ogre::Matrix4 transform = placement(centre, orientation);

    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setName(config.name);
    object->setSpecification(config.staticObjectSpec);
    if (config.collisionModelType == StaticObject::SHAPE_BOX) {
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(box);
        object->setTransform(transform, true);
        object->setHeight(box.getMaximum().y);
    } else if (config.collisionModelType == StaticObject::SHAPE_CYLINDER) {
        object->setShapeType(StaticObject::SHAPE_CYLINDER);
        object->setPosition(centre);
        object->setHeight(box.getMaximum().y);
        const Ogre::Vector3 extent = box.getSize();
        // Half the longer side of the footprint, so the cylinder is not narrower than the box in x
        // or z: a 2 by 3 footprint gives a radius of 1.5.
        object->setRadius(0.5f * std::max(extent.x, extent.z));
        object->updateCylinder();
    } else {
        // Kept as a body for queries by id, but it takes part in no
        // collision.
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(Ogre::AxisAlignedBox(-1.0f, 0.0f, -1.0f, 1.0f, 1.0f, 1.0f));
        object->setTransform(transform, true);
        object->setHeight(1.0f);
        // Marking the body as not intact is what takes it out of collisions; the box above merely
        // gives it a valid shape.
        object->setIntact(false);
    }
    if (config.hasVisualHitbox) {
        const Ogre::Vector3& hitSize = config.visualHitboxSize;
        Ogre::AxisAlignedBox hitbox = makeFootprintBox(hitSize.x, hitSize.y, hitSize.z);
        // The offset counts from the centre of the collision body, not from the mesh position.
        // Transforming an axis-aligned box yields the upright box around the turned one, so a
        // rotated object gets a somewhat larger hitbox.
        hitbox.transform(placement(centre + orientation * config.visualHitboxOffset, orientation));
        object->setVisualHitbox(hitbox);
    }
    object->setDestructible(destructible);
    if (destructible)
        object->setVisualObject(visual);
    return object;
}

// Derives measurements from cell and floor counts, levels the base by the ground under the four
// corners, and gives the same figures to the visual and to one collision box. Width and depth are
// in cells of 1.5, so 4 cells are 6 units.
StaticObject* Game::createBuilding(int32_t floors, int32_t width, int32_t depth, const Ogre::Vector3& position,
                                   const Ogre::Vector3& offset, const Ogre::Quaternion& orientation,
                                   const BuildingMaterial& material, const std::string& name) {
    const float w = float(width) * BUILDING_CELL;
    const float d = float(depth) * BUILDING_CELL;
    float floorHeight = FLOOR_HEIGHT;
    // The count is raised to 1 after the low height is chosen, so the roof choice and height sum
    // below treat it as a single storey.
    if (floors == 0) {
        floorHeight = LOW_FLOOR_HEIGHT;
        floors = 1;
    }
    const std::string& roofType = material.roofType;
    // By default a building of one floor gets an elevated roof and a taller one a flat roof. The
    // named types override this: "elevated" forces it on, the two flat types force it off.
    bool elevatedRoof = floors <= 1;
    if (roofType == "flat" || roofType == "flat_contoured")
        elevatedRoof = false;
    else if (roofType == "elevated")
        elevatedRoof = true;
    // Any type name other than these two gets contours, "flat_contoured" and unknown names
    // included.
    const bool contouredRoof = roofType != "flat" && roofType != "elevated";
    // With a width of 6 a negative setting gives an elevation of 1.2.
    const float roofElevation = material.roofElevation < 0.0f ? ROOF_ELEVATION_SHARE * w : material.roofElevation;

    Ogre::Vector3 corners[4] = {Ogre::Vector3(-0.5f * w, 0.0f, -0.5f * d), Ogre::Vector3(0.5f * w, 0.0f, -0.5f * d),
                                Ogre::Vector3(0.5f * w, 0.0f, 0.5f * d), Ogre::Vector3(-0.5f * w, 0.0f, 0.5f * d)};
    float low = 0.0f;
    // The first corner takes part only in the lowest height.
    float high = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        // Turned and moved into the world first, since the ground height must be read where the
        // corner really stands.
        corners[i] = position + orientation * corners[i];
        corners[i].y = blockGrid->getGroundHeightWithObject(corners[i], blockGrid->getBlockAt(corners[i]), nullptr);
        low = i == 0 ? corners[i].y : std::min(low, corners[i].y);
        if (i > 0)
            high = std::max(high, corners[i].y);
    }
    // Corner heights of 10, 10.2, 10.9 and 10.4 differ by 0.9, so the foundation reaches 0.9 below
    // the base and covers the gap on the low side. A difference of 0.5 or less leaves it at 0.
    const float foundationDepth = high - low > MAX_FLAT_DIFFERENCE ? -(high - low) : 0.0f;
    const Ogre::Vector3 base(position.x + offset.x, high + offset.y, position.z + offset.z);

    Visual::BuildingVisual visual;
    visual.base = base;
    visual.orientation = orientation;
    visual.width = w;
    visual.widthCells = width;
    visual.depth = d;
    visual.depthCells = depth;
    visual.foundationDepth = foundationDepth;
    visual.groundHeight = high;
    visual.floorHeight = floorHeight;
    visual.floorSeparation = FLOOR_SEPARATION;
    visual.elevatedRoof = elevatedRoof;
    visual.contouredRoof = contouredRoof;
    visual.roofElevation = roofElevation;
    std::copy(corners, corners + 4, visual.corners);
    // Points to the caller's material, so this description is good only for the duration of the
    // call.
    visual.material = &material;
    visual.name = name;
    visual.floors = floors;
    getVisualGenerator()->generateBuilding(visual);

    // Three floors with a flat roof come to 2.5 + 2 * 2.8 + 0.3 = 8.4. One floor with an elevated
    // roof of 1.2 comes to 3.7. The sum should stay in step with the values passed to the
    // generator, or soldiers would collide with something other than what is drawn.
    const float totalHeight = floorHeight + float(floors - 1) * (floorHeight + FLOOR_SEPARATION) +
                              (elevatedRoof ? roofElevation : FLOOR_SEPARATION);
    // The overhang is split between both sides, 0.15 each, so a width of 6 gives a half width of
    // 3.15.
    const float halfWidth = 0.5f * (w + FLOOR_SEPARATION);
    const float halfDepth = 0.5f * (d + FLOOR_SEPARATION);
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setSpecification(contentTables->getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_BOX);
    // The bottom is the foundation depth, zero or negative, so the box includes the socle under
    // the base.
    object->setLocalBox(
        Ogre::AxisAlignedBox(-halfWidth, foundationDepth, -halfDepth, halfWidth, totalHeight, halfDepth));
    object->setTransform(placement(base, orientation), true);
    object->setHeight(totalHeight);
    object->setName(name);
    // A flat roof can be walked on, an elevated one cannot.
    object->setWalkable(!elevatedRoof);
    object->setPostProcessFlag(true);
    return object;
}

// Draws a table with four chairs, but gives the whole set a single collision box. The furniture
// pieces are visuals without bodies of their own.
StaticObject* Game::createChairSet(const Ogre::Vector3& groundPosition, const Ogre::Quaternion& orientation) {
    Ogre::Vector3 position = groundPosition;
    position.y = blockGrid->getGroundHeightWithObject(position, blockGrid->getBlockAt(position), nullptr);
    // Forward is the local negative z axis and side the negative x axis, so the chair offsets
    // below turn with the set.
    const Ogre::Vector3 forward = orientation * Ogre::Vector3::NEGATIVE_UNIT_Z;
    const Ogre::Vector3 side = orientation * Ogre::Vector3::NEGATIVE_UNIT_X;
    const Ogre::Quaternion halfTurn = yaw(Ogre::Math::PI);

    Visual::GeneratorInterface* generator = getVisualGenerator();
    generator->generateMeshObject("table.mesh", FURNITURE_GROUP, position, orientation);
    // Each chair draws its own turn, in this order.
    const struct {
        float forward;
        float side;
        bool facing;
    } chairs[4] = {{CHAIR_FORWARD, CHAIR_SIDE, true},
                   {CHAIR_FORWARD, -CHAIR_SIDE, true},
                   {-CHAIR_FORWARD, CHAIR_SIDE, false},
                   {-CHAIR_FORWARD, -CHAIR_SIDE, false}};
    for (const auto& chair : chairs) {
        // The factor 0.1 pi is 18 degrees, so the signed draw sets a small turn to either side.
        // Each set makes four draws; adding or removing a chair changes the random numbers that
        // later code receives.
        const Ogre::Quaternion turn = yaw(CHAIR_MAX_YAW * randomSigned());
        // The two chairs on the forward side are turned by half a circle, so the rows face
        // opposite ways. The small random turn is applied last, about the chair's own axis.
        const Ogre::Quaternion chairOrientation = chair.facing ? orientation * halfTurn * turn : orientation * turn;
        generator->generateMeshObject("chair.mesh", FURNITURE_GROUP,
                                      position + chair.forward * forward + chair.side * side, chairOrientation);
    }

    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setSpecification(contentTables->getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_BOX);
    // A square of 2.2 by 2.2 and 0.8 high, standing on the ground. The chairs' centres, at 0.7 and
    // 0.6 from the middle, lie inside it.
    object->setLocalBox(Ogre::AxisAlignedBox(-CHAIR_SET_HALF_SIZE, 0.0f, -CHAIR_SET_HALF_SIZE, CHAIR_SET_HALF_SIZE,
                                             CHAIR_SET_HEIGHT, CHAIR_SET_HALF_SIZE));
    object->setTransform(placement(position, orientation), true);
    object->setDestructible(false);
    return object;
}
