/*
 * Turns the rect and path elements of a map sub-layer into objects of the world. A rect is read
 * into an ObjectContext with its placement, id and label, and the first kind whose name occurs in
 * the id or label decides which creator receives it. A gate can drop the match, by position or
 * during a reload. The creators read further settings from the element's desc text and pass the
 * result to the builder, the visual generator or a record list. Paths have their points moved to
 * world units, and only post and generic_node paths yield objects.
 */
#include "maploader/WorldLoader.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "game/facets/MapBuilderFacet.h"
#include "world/BlockGrid.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"

#include <tinyxml.h>

namespace {

const char* const SIGN_STANDS = "stand";

}  // namespace

void WorldLoader::loadObjects(const TiXmlElement* subLayer, const std::string& tag) {
    for (const TiXmlElement* rect = subLayer->FirstChildElement("rect"); rect;
         rect = rect->NextSiblingElement("rect"))
        loadObjectRect(rect, tag);
    for (const TiXmlElement* path = subLayer->FirstChildElement("path"); path;
         path = path->NextSiblingElement("path"))
        loadObjectPath(path, tag);
}

void WorldLoader::loadObjectRect(const TiXmlElement* rect, const std::string& layerName) {
    ObjectContext context;
    context.element = rect;
    context.layerName = layerName;
    readRect(rect, context.position, context.size, context.orientation);
    // The offset is added after readRect has scaled the centre; loadObjectPath instead adds
    // mSubLayerOffsetSvg before scaling. The region test has to follow, as it judges the final
    // position.
    context.position += mSubLayerOffset;
    const bool outside = !isInPartialLoadRegion(context.position);
    context.id = getAttribute(rect, "id");
    context.label = getAttribute(rect, "inkscape:label");
    reportProgress("world loader, object " + context.id, -1.0f);
    // Every draw of the element's decoration follows from its id, so the
    // clients, reading the same file, decorate it the same way.
    seedRandomFromId(context.id);

    // A gate says when a matching kind is skipped, so ALWAYS means it is not loaded. RELOADING
    // kinds ignore the region, and OUTSIDE kinds pass on a reload too.
    enum Gate { NEVER, ALWAYS, OUTSIDE, RELOADING };
    // A null second name is not tested. A null handler leads to readMaterial, so a further kind
    // without a handler needs the gate ALWAYS, as grenadecrate has.
    struct Kind {
        const char* names[2];
        Gate gate;
        void (WorldLoader::*handler)(const ObjectContext&);
    };
    // The order settles names that contain one another ("grenadecrate" and
    // "crate", "mesh_set" and "mesh"); "rect" makes every rect that still
    // has its default id and matches nothing before it a tree.
    static const Kind KINDS[] = {
        {{"material", nullptr}, NEVER, nullptr},
        {{"building", "multistorybuilding"}, OUTSIDE, &WorldLoader::createBuilding},
        {{"rock", nullptr}, OUTSIDE, &WorldLoader::createRock},
        {{"grenadecrate", nullptr}, ALWAYS, nullptr},
        {{"crate", nullptr}, OUTSIDE, &WorldLoader::createCrate},
        {{"container", nullptr}, OUTSIDE, &WorldLoader::createContainer},
        {{"mesh_set", nullptr}, OUTSIDE, &WorldLoader::createMeshFromSet},
        {{"mesh", nullptr}, OUTSIDE, &WorldLoader::createMesh},
        {{"ladder", nullptr}, OUTSIDE, &WorldLoader::createLadder},
        {{"sign", nullptr}, OUTSIDE, &WorldLoader::createSign},
        {{"spawn", nullptr}, RELOADING, &WorldLoader::createSpawnPoint},
        {{"weapon_rack", "item_supply"}, RELOADING, &WorldLoader::createItemSupplyPoint},
        {{"hitbox", nullptr}, RELOADING, &WorldLoader::createHitbox},
        {{"network_resolver", nullptr}, RELOADING, &WorldLoader::createNetworkResolver},
        {{"generic_node", nullptr}, RELOADING, &WorldLoader::createGenericNode},
        {{"boundary", nullptr}, OUTSIDE, &WorldLoader::createBoundary},
        {{"decal", nullptr}, OUTSIDE, &WorldLoader::createDecal},
        {{"tree", "rect"}, OUTSIDE, &WorldLoader::createTree},
    };
    // An id of "rect812" with the label "crate_a" stops at the crate entry; with an empty label it
    // runs down to createTree. An element that matches no entry loads nothing.
    for (const Kind& kind : KINDS) {
        const bool matches = nameContainsKind(kind.names[0], context.id, context.label) ||
                             (kind.names[1] && nameContainsKind(kind.names[1], context.id, context.label));
        if (!matches)
            continue;
        const bool skipped = kind.gate == ALWAYS || (kind.gate == OUTSIDE && outside) ||
                             (kind.gate == RELOADING && mReloading);
        // A skipped match still ends the search. Going on would let "grenadecrate_3" be found as
        // "crate" and built as one.
        if (skipped)
            return;
        if (kind.handler)
            (this->*kind.handler)(context);
        else
            readMaterial(rect, mMaterials);
        return;
    }
}

void WorldLoader::loadObjectPath(const TiXmlElement* path, const std::string& layerName) {
    const std::string id = getAttribute(path, "id");
    const std::string label = getAttribute(path, "inkscape:label");
    reportProgress("world loader, path " + id, -1.0f);
    PolylineList polylines;
    readMapPath(path, polylines, -1.0f);
    // The points are still in SVG units here, so the offset is added in those units and scaled
    // along with them.
    for (Polyline& polyline : polylines) {
        for (Ogre::Vector3& point : polyline)
            point = (point + mSubLayerOffsetSvg) * SVG_UNIT_SCALE;
    }
    if (polylines.empty() || polylines[0].empty()) {
        log("WARNING, path without points skipped, id=" + id);
        return;
    }
    // The first point of the first polyline decides for the whole path, which is loaded entirely
    // or not at all. The check for empty polylines above makes this access valid.
    if (!isInPartialLoadRegion(polylines[0][0]))
        return;
    if (nameContainsKind("post", id, label)) {
        createPosts(id, path, polylines);
    } else if (nameContainsKind("generic_node", id, label)) {
        if (!mReloading)
            createGenericNodes(id, path, polylines, layerName);
    } else if (nameContainsKind("hitbox", id, label)) {
        log("ERROR, hitbox id=" + id + " is a path - fix by making it as an object instead");
        fatalError();
    }
}

void WorldLoader::createCrate(const ObjectContext& context) {
    logVerbose("create crate, position=" + objectVectorText(context.position) + ", id=" + context.id);
    addStaticObject(mBuilder->createCrate(context.position, context.orientation, context.id));
}

void WorldLoader::createBoundary(const ObjectContext& context) {
    StaticObject* boundary = mBuilder->createBoundary(context.size, context.position, context.orientation);
    logVerbose("create boundary, position " + objectVectorText(context.position) + " extents " +
               objectVectorText(context.size));
    addStaticObject(boundary);
}

void WorldLoader::createDecal(const ObjectContext& context) {
    DecalTemplate decal;
    std::string templateName;
    readDescPairs(context.element, "template", templateName);
    if (!templateName.empty()) {
        // An unknown template name leaves the decal as constructed; the element itself must then
        // supply a texture.
        if (const DecalTemplate* found = findDecalTemplate(templateName)) {
            decal.name = found->name;
            decal.textures = found->textures;
            decal.rect = found->rect;
        }
    }
    // Runs after the template is copied, so that whatever it sets from the element replaces the
    // template's value.
    readDecalTemplate(context.element, decal);
    if (decal.textures.empty()) {
        log("WARNING, decal without texture skipped, id=" + context.id);
        return;
    }
    getVisualGenerator()->addDecal(context.position, context.size, context.orientation, decal.textures[0],
                                   context.id, decal.rect);
}

void WorldLoader::createSign(const ObjectContext& context) {
    SignRecord sign;
    sign.position = context.position;
    sign.size = context.size;
    sign.orientation = context.orientation;
    readDescPairs(context.element, "texture", sign.texture);
    readDescVector4(context.element, "rect", sign.textureRect);
    readDescPairs(context.element, "mode", sign.mode);
    // Any mode text other than exactly "stand" keeps the sign as a record, size included. A
    // standing sign goes to the builder, which is not given the size.
    if (sign.mode != SIGN_STANDS) {
        addSignRecord(sign);
        return;
    }
    StaticObject* object =
        mBuilder->createSign(sign.position, sign.orientation, sign.texture, SIGN_STANDS, sign.textureRect);
    addStaticObject(object);
    // Without an object the line would have no segment, so none is allocated.
    if (!object)
        return;
    // A standing sign is cover like a one-piece wall.
    TrenchLine* line = new TrenchLine();
    mGrid->listTrenchLine(line);
    // Object and line are linked in both directions before addTrenchLine receives the line.
    object->setTrenchLine(line);
    line->addSegment(object);
    addTrenchLine(line);
}

void WorldLoader::createLadder(const ObjectContext& context) {
    logVerbose("add ladder, position=" + objectVectorText(context.position));
    LadderRecord ladder;
    ladder.position = context.position;
    // The record's own default stays when the desc has no such key, because readDescBool passes
    // the current value on as the fallback.
    readDescBool(context.element, "add_visual", ladder.addVisual);
    ladder.name = context.id;
    addLadderRecord(ladder);
}
