/*
 * Turns paths of points into rows of wall or fence pieces, with posts at the points, and gathers
 * each row in a TrenchLine. createWallLine walks a path, places each stretch through
 * getSegmentPlacement, then either fills it with meshes from the config's provider or hands it to
 * createFenceSegment or createWallSegment, with createWallSeparator adding the post. These two
 * makers put their object in the registry and append it to the line, and createWallLine relies on
 * that to find the piece just made.
 */
#include "game/Game.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "config/StaticObjectSpec.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "maploader/MapTemplates.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/World.h"
#include "world/BlockGrid.h"

#include <OgreMatrix4.h>

#include <algorithm>
#include <initializer_list>

namespace {

// Separator posts reach this far into the ground and above the wall's top.
const float SEPARATOR_CLEARANCE = 0.1f;
// A fence is marked by a negative depth in its config, so its box takes its thickness from here
// instead: 0.2 in all.
const float FENCE_HALF_DEPTH = 0.1f;
// Ground samples under a wall piece stay this far inside its footprint.
const float GROUND_SAMPLE_INSET = 0.005f;
// A mesh row whose draws stop advancing would never end.
const int32_t MESH_ROW_STALL_LIMIT = 1000;
const char* const DESTRUCTIBLE_VISUAL_PREFIX = "DestructibleStaticObject";

// Names the visual objects of destructible wall pieces across all lines and
// all games of the run.
int32_t destructiblePieceCount = 0;

// The scale stays at one because the local boxes of the pieces already carry their real
// dimensions.
Ogre::Matrix4 wallPlacement(const Ogre::Vector3& position, const Ogre::Quaternion& orientation) {
    Ogre::Matrix4 transform;
    transform.makeTransform(position, Ogre::Vector3::UNIT_SCALE, orientation);
    return transform;
}

// Without a specification a piece counts as indestructible.
bool isDestructible(const StaticObjectSpec* specification) {
    return specification && specification->isDestructible();
}

// The straight piece between two points, its centre on the ground.
void getSegmentPlacement(const BlockGrid& grid, const Ogre::Vector3& start, const Ogre::Vector3& end,
                         Ogre::Vector3& centre, Ogre::Vector3& size, Ogre::Quaternion& orientation,
                         Ogre::Vector3& direction) {
    const Ogre::Vector3 d = end - start;
    const float length = d.length();
    // Points closer than 1e-8 keep their raw difference, which avoids dividing by zero.
    direction = length > 1e-8f ? d / length : d;
    // Only x is filled; the caller reads the piece's length back from it.
    size = Ogre::Vector3(length, 0.0f, 0.0f);
    centre = start + direction * (length * 0.5f);
    // The ground height replaces the height halfway between the points, so tops computed from the
    // centre follow the ground and not the path.
    centre.y = grid.getGroundHeightWithObject(centre, nullptr, nullptr);
    // Pieces extend along their own x axis, so that axis is turned onto the path. For a path
    // running exactly towards negative x the half turn goes around y, which keeps the piece
    // upright.
    orientation = Ogre::Vector3::UNIT_X.getRotationTo(direction, Ogre::Vector3::UNIT_Y);
}

}  // namespace

// With a line passed in, the pieces of all paths join it, and it is neither listed in the grid nor
// returned, so the result is empty. Without one, each path gets a line of its own.
std::vector<TrenchLine*> Game::createWallLine(const std::vector<std::vector<Ogre::Vector3>>& paths, float height,
                                              float separatorHeight, bool closed, const WallConfig& config,
                                              TrenchLine* line, bool separatorAtStart, bool separatorAtEnd,
                                              const std::string& id) {
    std::vector<TrenchLine*> created;
    const bool fence = config.hasNegativeDepth();
    for (const std::vector<Ogre::Vector3>& path : paths) {
        TrenchLine* current = line ? line : new TrenchLine();
        const int32_t n = int32_t(path.size());
        float previousTop = 0.0f;
        // A single point has no piece and nothing to place a post by.
        for (int32_t i = 0; n > 1 && i < n; ++i) {
            const Ogre::Vector3& p = path[size_t(i)];
            const bool last = i == n - 1;
            // On a closed path the last point gets no post: five points give posts at 0 to 3. The
            // two flags below can only take posts away.
            bool separator = closed ? !last : true;
            if ((i == 0 && !separatorAtStart) || (last && !separatorAtEnd))
                separator = false;
            // Only the posts at the two ends get a collision object; those between are purely
            // visual.
            const bool separatorCollides = i == 0 || last;

            // The last point's piece is a unit step back along the path.
            Ogre::Vector3 q;
            if (!last) {
                q = path[size_t(i + 1)];
            } else {
                // Flattened so that the last post stands upright however steeply the path ends. It
                // faces back towards the previous point.
                Ogre::Vector3 back = path[size_t(n - 2)] - p;
                back.y = 0.0f;
                q = p + normalisedIfLong(back);
            }
            Ogre::Vector3 centre;
            Ogre::Vector3 size;
            Ogre::Quaternion orientation;
            Ogre::Vector3 direction;
            getSegmentPlacement(*blockGrid, p, q, centre, size, orientation, direction);
            const float length = size.x;

            if (config.meshConfigProvider) {
                // Mesh rows draw at every point, the last included, so the
                // random sequence is the same whatever is placed.
                Ogre::Vector3 position = p;
                float covered = 0.0f;
                int32_t stalled = 0;
                // The row may run past the end of the stretch: a length of 5 filled with meshes 2
                // wide takes three of them and covers 6.
                while (length > 0.0f && covered < length) {
                    const MeshTemplate* mesh = config.meshConfigProvider->getMeshConfig();
                    const float m = mesh ? mesh->collisionModelSize.x : 0.0f;
                    if (mesh) {
                        // Half a width before placing and half after puts each mesh's middle on
                        // the position: meshes 2 wide stand at 1, 3 and 5 along the stretch.
                        position += direction * (m * 0.5f);
                        position.y = blockGrid->getGroundHeightWithObject(position, nullptr, nullptr);
                        if (!last) {
                            StaticObject* piece =
                                createMeshStaticObject(*mesh, position, orientation, std::vector<std::string>());
                            piece->setTrenchLine(current);
                            current->addSegment(piece);
                            piece->setName(id);
                        }
                        covered += m;
                        position += direction * (m * 0.5f);
                    }
                    if (mesh && m > 0.0f) {
                        // Counts draws in a row, so one mesh with a width starts the count afresh.
                        stalled = 0;
                    } else if (++stalled >= MESH_ROW_STALL_LIMIT) {
                        log("WARNING, wall mesh row does not advance, stopped, id=" + id);
                        break;
                    }
                }
                // Mesh rows get no posts.
                continue;
            }

            if (!last) {
                // The object the placement's ground query stood on, if any.
                const Ogre::Vector3 middle = p + direction * (length * 0.5f);
                // The middle keeps the height of the path's points, unlike centre, whose y was
                // already moved to the ground.
                const WorldBlock* block = blockGrid->getBlockAt(middle);
                const bool onObject = block && blockGrid->findGroundObject(middle, block, false);
                if (fence)
                    createFenceSegment(length, height, centre, orientation, config.sideTexture, onObject, current,
                                       config);
                else
                    createWallSegment(length, height, config.depth, centre, orientation, config.sideTexture, 1,
                                      current, config);
                if (isDestructible(config.staticObjectSpec)) {
                    Visual::Object* visual = createStaticObjectVisual(
                        DESTRUCTIBLE_VISUAL_PREFIX + std::to_string(destructiblePieceCount++), centre, orientation);
                    // Both makers append to the line, so its last segment is the piece just made.
                    // A segment added in between would get the visual instead.
                    StaticObject* piece = current->getSegmentObject(current->getSegmentCount() - 1);
                    piece->setDestructible(true);
                    piece->setVisualObject(visual);
                    piece->setName(id);
                }
            }

            if (!separator)
                continue;
            const float currentTop = centre.y + height;
            // A post between two pieces must reach the higher of their tops, or it would end below
            // one of them where the ground steps.
            const float top = i == 0 ? currentTop : std::max(previousTop, currentTop);
            // Sunken walls get no posts: a height of -1 with a separatorHeight of 0.5 gives -0.5.
            if (height + separatorHeight > 0.0f) {
                // Posts of a fence stand on whatever object lies under the point, while those of a
                // wall go down to the bare terrain.
                const float ground = fence ? blockGrid->getGroundHeightWithObject(p, nullptr, nullptr)
                                           : blockGrid->getWorld()->getHeight(p);
                // With top 12.5, ground 10.5 and separatorHeight 0.2, s is 2.3 and the middle lies
                // at 11.55, so the post spans 10.4 to 12.7.
                const float s = top - ground + separatorHeight + SEPARATOR_CLEARANCE;
                if (s > 0.0f)
                    createWallSeparator(config.separatorDepth, s, config.separatorDepth,
                                        Ogre::Vector3(p.x, ground + s * 0.5f - SEPARATOR_CLEARANCE, p.z),
                                        orientation, config, current, separatorCollides);
                else
                    logVerbose("WARNING, wall separator negative height");
            }
            previousTop = currentTop;
        }
        // Posts are not added as segments, so only pieces count here.
        if (current->getSegmentCount() > 0) {
            current->setClimbable(config.climbable);
            current->setClosed(closed);
            if (current != line) {
                created.push_back(current);
                blockGrid->listTrenchLine(current);
            }
        } else if (current != line) {
            // Posts are made only on paths that also get a piece, so no object made here refers to
            // this line.
            delete current;
        }
    }
    return created;
}

StaticObject* Game::createFenceSegment(float length, float height, const Ogre::Vector3& centre,
                                       const Ogre::Quaternion& orientation, const std::string& textureName,
                                       bool standsOnObject, TrenchLine* line, const WallConfig& config) {
    // An empty texture name leaves out the visual only; the collision object is made either way.
    if (!textureName.empty())
        getVisualGenerator()->generateFence(centre, orientation, length, height, config);
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setName("GenericFence");
    object->setSpecification(config.staticObjectSpec);
    object->setShapeType(StaticObject::SHAPE_BOX);
    const float half = length * 0.5f;
    // A fence on an object reaches down to the terrain at its ends.
    auto groundAt = [&](const Ogre::Vector3& point) {
        return standsOnObject ? blockGrid->getWorld()->getHeight(point)
                              : blockGrid->getGroundHeightWithObject(point, nullptr, nullptr);
    };
    // The box is lowered to the lowest of the middle and both ends: with the middle at 10 and ends
    // at 9.6 and 10.3, its bottom is -0.4 relative to the centre.
    const float low = std::min({centre.y, groundAt(centre + orientation * Ogre::Vector3(-half, 0.0f, 0.0f)),
                                groundAt(centre + orientation * Ogre::Vector3(half, 0.0f, 0.0f))});
    object->setLocalBox(
        Ogre::AxisAlignedBox(-half, low - centre.y, -FENCE_HALF_DEPTH, half, height, FENCE_HALF_DEPTH));
    // Zero or negative, since low starts from the centre's own height.
    if (standsOnObject)
        object->setCoverHeight(low - centre.y);
    object->setTransform(wallPlacement(centre, orientation), true);
    object->setHeight(height);
    object->setTrenchLine(line);
    object->setSeeThrough(config.seeThrough);
    object->setTransparency(config.penetrability);
    object->setClimbType(config.climbType);
    line->addSegment(object);
    return object;
}

// A groundMode of 1 samples the ground including objects, any other value the terrain alone.
StaticObject* Game::createWallSegment(float length, float height, float depth, const Ogre::Vector3& centre,
                                      const Ogre::Quaternion& orientation, const std::string& textureName,
                                      int32_t groundMode, TrenchLine* line, const WallConfig& config) {
    if (!textureName.empty())
        getVisualGenerator()->generateWall(centre, orientation, length, height, depth, config);
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setName("GenericWall");
    object->setSpecification(config.staticObjectSpec);
    object->setShapeType(StaticObject::SHAPE_BOX);
    const float hx = length * 0.5f;
    const float hz = depth * 0.5f;
    // For a length of 4 and a depth of 0.4 the samples lie at 1.995 and 0.195 from the centre, so
    // they do not pick up ground just beyond the piece's edge.
    const float inX = hx - GROUND_SAMPLE_INSET;
    const float inZ = hz - GROUND_SAMPLE_INSET;
    float low = centre.y;
    // The four corners, then the middles of both long sides.
    for (const Ogre::Vector3& offset : {Ogre::Vector3(-inX, 0.0f, -inZ), Ogre::Vector3(inX, 0.0f, -inZ),
                                        Ogre::Vector3(-inX, 0.0f, inZ), Ogre::Vector3(inX, 0.0f, inZ),
                                        Ogre::Vector3(0.0f, 0.0f, -inZ), Ogre::Vector3(0.0f, 0.0f, inZ)}) {
        const Ogre::Vector3 point = centre + orientation * offset;
        low = std::min(low, groundMode == 1 ? blockGrid->getGroundHeightWithObject(point, nullptr, nullptr)
                                            : blockGrid->getWorld()->getHeight(point));
    }
    // The box is relative to the centre, hence the subtraction. Reaching down to the lowest sample
    // closes the gap a slope would leave under the wall.
    object->setLocalBox(Ogre::AxisAlignedBox(-hx, low - centre.y, -hz, hx, height, hz));
    object->setTransform(wallPlacement(centre, orientation), true);
    object->setHeight(height);
    object->setTrenchLine(line);
    object->setTransparency(config.penetrability);
    // A wall that does not rise above its base is walkable whatever the config says.
    object->setWalkable(height <= 0.0f ? true : config.walkable);
    object->setPostProcessFlag(true);
    line->addSegment(object);
    return object;
}

// The depth is ignored because the collision shape is round, with half the width as its radius.
// Returns null when only the visual is made.
StaticObject* Game::createWallSeparator(float width, float height, float, const Ogre::Vector3& position,
                                        const Ogre::Quaternion& orientation, const WallConfig& config,
                                        TrenchLine* line, bool withCollision) {
    getVisualGenerator()->generateWallSeparator(position, orientation, width, height, config);
    if (!withCollision)
        return nullptr;
    StaticObject* object = new StaticObject(this);
    objectRegistry->mutableStaticObjects().push_back(object);
    object->setName("GenericWallSeparator");
    // Posts take the default specification, not the wall's, so they do not inherit its
    // destructibility.
    object->setSpecification(contentTables->getDefaultStaticObjectSpec());
    object->setShapeType(StaticObject::SHAPE_CYLINDER);
    object->setPosition(position);
    object->setRadius(width * 0.5f);
    object->setHeight(height);
    object->setTrenchLine(line);
    // Comes after position, radius and height, which describe the cylinder.
    object->updateCylinder();
    return object;
}
