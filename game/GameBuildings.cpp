/*
 * Sets buildings and table groups on the ground and finds static objects along a ray. Both
 * creators read the ground height, hand their meshes to the visual generator and then add one
 * box-shaped StaticObject to the game's list. The drawn shape and the box come from the same
 * measures, so a change to one has to be carried over to the other. The ray query gathers
 * candidates from the starting block and the blocks ahead into a scratch list kept by the game,
 * then picks the nearest hit.
 */
#include "game/Game.h"

#include "ai/BlockLineWalker.h"
#include "app/headless/VisualGeneratorInterface.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Intersections.h"
#include "maploader/MapTemplates.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>

#include <algorithm>

namespace {

// World units per cell of width or depth: 4 cells make 6.0.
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

// How far the ray query looks into the neighbouring blocks.
const float RAY_BLOCK_REACH = 70.0f;

// The scale stays at one, so the limits of a local box keep their size in the world.
Ogre::Matrix4 placement(const Ogre::Vector3& position, const Ogre::Quaternion& orientation) {
    Ogre::Matrix4 transform;
    transform.makeTransform(position, Ogre::Vector3::UNIT_SCALE, orientation);
    return transform;
}

Ogre::Quaternion yaw(float angle) {
    return Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y);
}

}  // namespace

StaticObject* Game::createBuilding(int32_t floors, int32_t width, int32_t depth, const Ogre::Vector3& position,
                                   const Ogre::Vector3& offset, const Ogre::Quaternion& orientation,
                                   const BuildingMaterial& material, const std::string& name) {
    const float w = float(width) * BUILDING_CELL;
    const float d = float(depth) * BUILDING_CELL;
    float floorHeight = FLOOR_HEIGHT;
    // The count is raised along with the height change, so the roof choice and the height sum
    // below see one storey instead of none.
    if (floors == 0) {
        floorHeight = LOW_FLOOR_HEIGHT;
        floors = 1;
    }
    const std::string& roofType = material.roofType;
    // The storey count decides unless the material names a roof. "flat_contoured" gives contours
    // without elevation, "elevated" gives elevation without contours, and an unknown name gets
    // contours plus the choice by storeys.
    bool elevatedRoof = floors <= 1;
    if (roofType == "flat" || roofType == "flat_contoured")
        elevatedRoof = false;
    else if (roofType == "elevated")
        elevatedRoof = true;
    const bool contouredRoof = roofType != "flat" && roofType != "elevated";
    // With 4 cells the width is 6.0, so a negative elevation becomes 1.2.
    const float roofElevation = material.roofElevation < 0.0f ? ROOF_ELEVATION_SHARE * w : material.roofElevation;

    Ogre::Vector3 corners[4] = {Ogre::Vector3(-0.5f * w, 0.0f, -0.5f * d), Ogre::Vector3(0.5f * w, 0.0f, -0.5f * d),
                                Ogre::Vector3(0.5f * w, 0.0f, 0.5f * d), Ogre::Vector3(-0.5f * w, 0.0f, 0.5f * d)};
    float low = 0.0f;
    // The first corner takes part only in the lowest height.
    float high = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        // Turned about the centre first, then moved into the world. The ground height then
        // replaces y, so the visual receives corners that lie on the ground.
        corners[i] = position + orientation * corners[i];
        corners[i].y = getGroundHeightWithObject(corners[i], getBlockAt(corners[i]), nullptr);
        low = i == 0 ? corners[i].y : std::min(low, corners[i].y);
        if (i > 0)
            high = std::max(high, corners[i].y);
    }
    // Zero or negative, since it serves as the box's lower limit beneath the base. Ground between
    // 2.0 and 3.2 gives -1.2, while 2.0 to 2.4 is within the limit and gives 0.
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
    // A pointer to the caller's material, not a copy, so the material must stay alive for as long
    // as the visual is used.
    visual.material = &material;
    visual.name = name;
    visual.floors = floors;
    getVisualGenerator()->generateBuilding(visual);

    // The first storey carries no separation. Three storeys under a flat roof make 2.5 + 2 * 2.8 +
    // 0.3 = 8.4; one storey under an elevation of 1.2 makes 3.7.
    const float totalHeight = floorHeight + float(floors - 1) * (floorHeight + FLOOR_SEPARATION) +
                              (elevatedRoof ? roofElevation : FLOOR_SEPARATION);
    // The overhang is split between the two sides: a width of 6.0 gives 3.15.
    const float halfWidth = 0.5f * (w + FLOOR_SEPARATION);
    const float halfDepth = 0.5f * (d + FLOOR_SEPARATION);
    StaticObject* object = new StaticObject(this);
    // The list and the caller end up with the same pointer, so the caller must not delete it while
    // it is listed.
    staticObjects.push_back(object);
    object->setSpecification(getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_BOX);
    object->setLocalBox(
        Ogre::AxisAlignedBox(-halfWidth, foundationDepth, -halfDepth, halfWidth, totalHeight, halfDepth));
    object->setTransform(placement(base, orientation), true);
    object->setHeight(totalHeight);
    object->setName(name);
    // Under an elevated roof the building is passed over by findFirstStaticHitByRay when walkable
    // objects are asked for.
    object->setWalkable(!elevatedRoof);
    object->setPostProcessFlag(true);
    return object;
}

// Five meshes are drawn but a single box collides, so the chairs cannot be hit or removed one by
// one.
StaticObject* Game::createChairSet(const Ogre::Vector3& groundPosition, const Ogre::Quaternion& orientation) {
    Ogre::Vector3 position = groundPosition;
    position.y = getGroundHeightWithObject(position, getBlockAt(position), nullptr);
    // Both directions turn with the set, so the chair offsets below hold for any orientation.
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
        const Ogre::Quaternion turn = yaw(CHAIR_MAX_YAW * randomSigned());
        // The rightmost turn applies first: the chair's own small yaw, then the half turn, then
        // the set's orientation. The front pair therefore looks the opposite way from the rear
        // pair.
        const Ogre::Quaternion chairOrientation = chair.facing ? orientation * halfTurn * turn : orientation * turn;
        generator->generateMeshObject("chair.mesh", FURNITURE_GROUP,
                                      position + chair.forward * forward + chair.side * side, chairOrientation);
    }

    StaticObject* object = new StaticObject(this);
    staticObjects.push_back(object);
    object->setSpecification(getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_BOX);
    object->setLocalBox(Ogre::AxisAlignedBox(-CHAIR_SET_HALF_SIZE, 0.0f, -CHAIR_SET_HALF_SIZE, CHAIR_SET_HALF_SIZE,
                                             CHAIR_SET_HEIGHT, CHAIR_SET_HALF_SIZE));
    object->setTransform(placement(position, orientation), true);
    object->setDestructible(false);
    return object;
}

// Returns whether something was hit. Both outputs are optional; on a miss, or with a null block,
// they become null and -1.
bool Game::findFirstStaticHitByRay(const Ogre::Ray& ray, WorldBlock* block, StaticObject** object, float* distance,
                                   bool walkableOnly) const {
    StaticObject* found = nullptr;
    float nearest = -1.0f;
    if (block) {
        // The scratch list is a member shared between calls, so nothing called from this loop may
        // start another such query.
        rayStaticsScratch.clear();
        rayStaticsScratch.insert(rayStaticsScratch.end(), block->getStaticObjects().begin(),
                                 block->getStaticObjects().end());
        collectStaticsAlongRay(ray.getOrigin(), ray.getDirection(), block, rayStaticsScratch);
        for (StaticObject* candidate : rayStaticsScratch) {
            if (!candidate->isIntact() || !candidate->collides() ||
                (candidate->isTransparent() && candidate->isSeeThrough()) ||
                (walkableOnly && !candidate->isWalkable()))
                continue;
            float t = -1.0f;
            bool hit = false;
            if (candidate->getShapeType() == StaticObject::SHAPE_CYLINDER)
                hit = rayHitsSphereInHeightBand(ray, candidate->getPosition(), candidate->getRadius(),
                                                candidate->getHeight(), t);
            else if (candidate->getShapeType() == StaticObject::SHAPE_BOX)
                hit = rayHitsOrientedBox(ray, candidate->getLocalBox(), candidate->getInverseTransform(), t);
            // nearest starts at -1, so the first hit has to be accepted through the null test. On
            // equal distances the earlier candidate stays.
            if (hit && t >= 0.0f && (!found || t < nearest)) {
                found = candidate;
                nearest = t;
            }
        }
    }
    if (object)
        *object = found;
    if (distance)
        *distance = nearest;
    return found != nullptr;
}

// Appends to the list without clearing it. The skipped block is the one whose objects the caller
// has already added.
void Game::collectStaticsAlongRay(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                  const WorldBlock* skip, std::vector<StaticObject*>& out) const {
    const Ogre::Vector3 from(origin.x, 0.0f, origin.z);
    // The reach is measured on the ground plane: a direction of (0.6, -0.8, 0) still looks 70
    // units along x. A vertical ray keeps a near-zero direction and looks at its starting point.
    Ogre::Vector3 along(direction.x, 0.0f, direction.z);
    if (along.length() > 1e-8f)
        along.normalise();
    BlockLineWalker walker;
    walker.start(this, from, from + RAY_BLOCK_REACH * along, true);
    while (!walker.isDone()) {
        const WorldBlock* block = walker.next();
        if (block && block != skip)
            out.insert(out.end(), block->getStaticObjects().begin(), block->getStaticObjects().end());
    }
}

// Replaces the list's contents. Unlike collectStaticsAlongRay it stores what the walker returns
// without a null test, so callers have to check the entries.
void Game::getBlocksAlongLine(const Ogre::Vector3& from, const Ogre::Vector3& to,
                              std::vector<WorldBlock*>& out) const {
    out.clear();
    BlockLineWalker walker;
    walker.start(this, from, to, true);
    while (!walker.isDone())
        out.push_back(walker.next());
}
