/*
 * Creates the mesh-based objects of a map: single meshes, random picks from a set, containers and
 * rows of utility posts with cords. The create methods first settle a MeshTemplate, from a named
 * template, the element's own desc or constants, and then pass it to createMeshObject. That method
 * alone decides whether the mesh becomes plain scenery, an invisible wall line behind a visible
 * mesh, or a static object. It also registers what it creates with the loader, and its result may
 * be null, which callers must check before using it.
 */
#include "maploader/WorldLoader.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/MapBuilderFacet.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

namespace {

const char* const CHAIR_SET_MESH = "chairSet";
// An appear-as-wall mesh's line puts its separators this far below the
// ground, out of sight.
const float HIDDEN_SEPARATOR_HEIGHT = -10.0f;

const char* const CONTAINER_MESH = "ContainerMesh";
const Ogre::Vector3 CONTAINER_SIZE(6.0f, 3.0f, 3.0f);
const char* const POST_MESH = "utility_post.mesh";
const Ogre::Vector3 POST_SIZE(0.4f, 7.5f, 0.4f);

// Turns +z onto the horizontal part of the direction.
Ogre::Quaternion facing(Ogre::Vector3 direction) {
    // Dropping the height keeps objects upright on a slope; only the heading is left.
    direction.y = 0.0f;
    direction = normalisedIfLong(direction);
    if (direction == Ogre::Vector3::ZERO)
        return Ogre::Quaternion::IDENTITY;
    // For a direction of exactly -z the half turn has no unique axis; the vertical fallback makes
    // the object turn around instead of tipping over.
    return Ogre::Vector3::UNIT_Z.getRotationTo(direction, Ogre::Vector3::UNIT_Y);
}

}  // namespace

// Null means there is no object to name or query, not that nothing was made: plain scenery is
// drawn and still gives null.
StaticObject* WorldLoader::createMeshObject(const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                                            const MeshTemplate& config) {
    if (config.meshName.empty())
        return nullptr;
    logVerbose("create mesh, name=" + config.meshName + " position " + objectVectorText(position));
    if (config.meshName == CHAIR_SET_MESH) {
        StaticObject* chairs = mBuilder->createChairSet(position, orientation);
        addStaticObject(chairs);
        return chairs;
    }
    Visual::GeneratorInterface* generator = getVisualGenerator();
    const std::vector<std::string> parts = generator->getMeshParts(&config);
    Ogre::Vector3 placed = position;
    // The height of the position counts from the ground: 0.5 over ground at 12 places the mesh at
    // 12.5. The chair set above gets the position without this step.
    placed.y += mGrid->getGroundHeightWithObject(placed, mGrid->getBlockAt(placed), nullptr);

    // With neither a collision model nor a visual hitbox the mesh is scenery only.
    if (config.collisionModelType == -1 && !config.hasVisualHitbox) {
        generator->addMesh(config.meshName, placed, orientation, parts, config.texture0Rect);
        return nullptr;
    }
    if (config.appearAsWall) {
        generator->addMesh(config.meshName, placed, orientation, parts, config.texture0Rect);
        const Ogre::Vector3& offset = config.collisionModelOffset;
        const Ogre::Vector3& size = config.collisionModelSize;
        // The wall runs along the mesh's own z axis through the middle of its collision box. With
        // a size of (1, 2, 4), no offset and no rotation, it goes from z - 2 to z + 2, is 1 deep
        // and 2 high.
        const std::vector<std::vector<Ogre::Vector3>> paths = {
            {placed + orientation * Ogre::Vector3(offset.x, offset.y, offset.z - 0.5f * size.z),
             placed + orientation * Ogre::Vector3(offset.x, offset.y, offset.z + 0.5f * size.z)}};
        WallConfig wall;
        wall.depth = size.x;
        wall.height = size.y;
        wall.climbable = true;
        wall.penetrability = config.penetrability;
        wall.seeThrough = config.seeThrough;
        wall.sideTexture.clear();
        wall.topTexture.clear();
        wall.separatorSideTexture.clear();
        wall.separatorTopTexture.clear();
        wall.staticObjectSpec = mContent->getDefaultStaticObjectSpec();
        for (TrenchLine* line : mBuilder->createWallLine(paths, size.y, HIDDEN_SEPARATOR_HEIGHT, false, wall,
                                                         nullptr, true, true, std::string())) {
            addTrenchLine(line);
            // A wall has an object per segment; the first one stands for the whole mesh towards
            // the caller.
            if (line->getSegmentCount() > 0)
                return line->getSegmentObject(0);
        }
        return nullptr;
    }
    StaticObject* object = mBuilder->createMeshStaticObject(config, placed, orientation, parts);
    object->setSeeThrough(config.seeThrough);
    object->setTransparency(config.penetrability);
    object->setWalkable(config.walkable);
    object->setPostProcessFlag(config.backline);
    addStaticObject(object);
    return object;
}

// Values are layered: the defaults, then the named template, then the element's own desc, read
// last so that it can override the template. An unknown template name leaves the defaults.
void WorldLoader::createMesh(const ObjectContext& context) {
    MeshTemplate config;
    std::string templateName;
    readDescPairs(context.element, "template", templateName);
    if (!templateName.empty()) {
        if (const MeshTemplate* found = findMeshTemplate(templateName))
            config = *found;
    }
    readMeshTemplate(context.element, config, MESH_OBJECT);
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    readDescVector3(context.element, "offset", offset);
    // The offset is added along the world axes; the object's rotation doesn't turn it.
    if (StaticObject* object = createMeshObject(context.position + offset, context.orientation, config))
        object->setName(context.id);
}

// Works on a copy of the named set, so the meshes the element adds join the draw without changing
// the stored template for other objects.
void WorldLoader::createMeshFromSet(const ObjectContext& context) {
    MeshSetTemplate set;
    std::string templateName;
    readDescPairs(context.element, "template", templateName);
    if (!templateName.empty()) {
        if (const MeshSetTemplate* found = findMeshSetTemplate(templateName)) {
            set.name = found->name;
            set.meshNames = found->meshNames;
        }
    }
    readMeshSetTemplate(context.element, set);
    const std::string meshName = set.pickRandomMesh();
    if (meshName.empty())
        return;
    // The set holds names of mesh templates, not of mesh files; a drawn name without a template
    // creates nothing.
    if (const MeshTemplate* config = findMeshTemplate(meshName)) {
        if (StaticObject* object = createMeshObject(context.position, context.orientation, *config))
            object->setName(context.id);
    }
}

void WorldLoader::createContainer(const ObjectContext& context) {
    logVerbose("create container, position " + objectVectorText(context.position) + ", id=" + context.id);
    MeshTemplate config;
    config.meshName = CONTAINER_MESH;
    config.collisionModelType = 1;
    config.collisionModelSize = CONTAINER_SIZE;
    config.walkable = true;
    StaticObject* object = createMeshObject(context.position, context.orientation, config);
    if (object)
        object->setName(context.id);
    // The layer lists a container twice, as the post-processing has always
    // seen it.
    addStaticObject(object);
}

// Places a post at each point of the polylines and strings cords between their tops. The post
// template supplies the mesh template and the cord offsets; without one, posts of the default mesh
// stand without cords.
void WorldLoader::createPosts(const std::string& id, const TiXmlElement* path, const PolylineList& polylines) {
    std::string postTemplateName;
    readDescPairs(path, "post_template", postTemplateName);
    std::string meshTemplateName;
    std::vector<Ogre::Vector3> cordOffsets;
    if (!postTemplateName.empty()) {
        if (const PostTemplate* post = findPostTemplate(postTemplateName)) {
            meshTemplateName = post->meshTemplate;
            cordOffsets = post->cordOffsets;
        }
    }
    MeshTemplate config;
    config.meshName = POST_MESH;
    config.collisionModelType = 0;
    config.collisionModelSize = POST_SIZE;
    if (!meshTemplateName.empty()) {
        if (const MeshTemplate* found = findMeshTemplate(meshTemplateName))
            config = *found;
    }

    // One cord per offset: cords[j] gathers the point of offset j from post after post, so the
    // points follow the order of the posts.
    std::vector<std::vector<Ogre::Vector3>> cords(cordOffsets.size());
    for (const Polyline& polyline : polylines) {
        Ogre::Quaternion previous = Ogre::Quaternion::IDENTITY;
        for (size_t k = 0; k < polyline.size(); ++k) {
            const Ogre::Vector3& point = polyline[k];
            // A post's own direction is that of the segment it starts. If one segment runs along
            // +z and the next along +x, the post between them is turned by 45 degrees.
            const Ogre::Quaternion own =
                k + 1 < polyline.size() ? facing(polyline[k + 1] - point) : Ogre::Quaternion::IDENTITY;
            // A post between two segments faces halfway between them.
            const Ogre::Quaternion orientation = k == 0 ? own : Ogre::Quaternion::Slerp(0.5f, previous, own, true);
            logVerbose("create utility post, position=" + objectVectorText(point));
            StaticObject* post = createMeshObject(point, orientation, config);
            addStaticObject(post);
            // Set before the null check, so that a post without an object still counts for the
            // facing of the next one.
            previous = own;
            // Happens when the mesh template makes plain scenery, for instance: the post is
            // visible, but has no top height to hang a cord on.
            if (!post) {
                log("WARNING, utility post without an object, no cord points added, id=" + id);
                continue;
            }
            Ogre::Vector3 top = post->getPosition();
            top.y = post->getTopHeight();
            // Offsets turn with the post: (0.5, 0, 0) on a post facing +x ends up 0.5 towards -z.
            for (size_t j = 0; j < cordOffsets.size(); ++j)
                cords[j].push_back(top + orientation * cordOffsets[j]);
        }
    }
    logVerbose("create cord");
    // Cords are added last, as each needs its points from all the posts.
    for (const std::vector<Ogre::Vector3>& cord : cords)
        getVisualGenerator()->addCord(cord);
}
