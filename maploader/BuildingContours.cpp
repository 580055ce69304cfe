/*
 * Replaces groups of overlapping box objects with contour lines made of thin wall pieces, which
 * serve as cover in their place. postProcessObjects collects each connected group, and
 * createBuildingContours merges the footprints one at a time through createContourUnion, whose
 * walk yields the outer outline and open inner lines where a higher box stands inside a lower one.
 * Each edge then becomes a static object on a trench line. Lines are adopted by the registry and
 * grid first and added to the layer afterwards. Avoid regions take the same last steps with
 * ready-made polygons.
 */
#include "maploader/BuildingContours.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/geometry/Intersections.h"
#include "core/geometry/ProbeTests.h"
#include "definitions/ContentTables.h"
#include "game/facets/MapBuilderFacet.h"
#include "maploader/WorldLoader.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"

#include <OgreMatrix4.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// A walk that has not come back by then never will.
const size_t MAX_OUTLINE_POINTS = 500;
// Neighbours closer in height than this make no inner line.
const float INNER_LINE_STEP = 0.5f;
// Pieces are twice this thick, 0.2, centred on the edge.
const float CONTOUR_HALF_DEPTH = 0.1f;
const float MIN_CONTOUR_HEIGHT = 0.01f;
// Longer edges get no wall-piece visual.
const float MAX_EDGE_VISUAL_LENGTH = 500.0f;

void logPolygon(const char* title, const ContourPolygon& polygon) {
    logVerbose(title);
    for (size_t i = 0; i < polygon.size(); ++i) {
        std::ostringstream line;
        line << "  contour #" << i << " Vector3(" << polygon[i].x << ", " << polygon[i].y << ", " << polygon[i].z
             << ")";
        logVerbose(line.str());
    }
}

void logUnionInputs(const std::string& title, const ContourPolygon& a, const ContourPolygon& b) {
    logVerbose(title);
    logPolygon("input1", a);
    logPolygon("input2", b);
}

// The crossing point in x and z on edge v of the polygon.
Ogre::Vector3 pointAlongEdge(const ContourPolygon& polygon, size_t v, float s) {
    const Ogre::Vector3& from = polygon[v];
    const Ogre::Vector3& to = polygon[(v + 1) % polygon.size()];
    // The y stays 0 here; walkContours puts in the height of one polygon or the other, depending
    // on what the point is for.
    return Ogre::Vector3(from.x + s * (to.x - from.x), 0.0f, from.z + s * (to.z - from.z));
}

ContourPolygon footprint(const StaticObject& object) {
    // The walk needs the corners in order round the box, and 3, 4, 2, 1 is that order. Both
    // polygons of a union must also run the same way round, which holds when each comes from here.
    ContourPolygon polygon = {object.getCorner3(), object.getCorner4(), object.getCorner2(), object.getCorner1()};
    for (Ogre::Vector3& point : polygon)
        point.y = object.getTopHeight();
    return polygon;
}

// The edge from point c to the next, and the ground under its middle.
struct ContourEdge {
    Ogre::Vector3 middle;
    float length;
    float ground;
    float height;
    Ogre::Quaternion orientation;
};

// Length is measured in x and z only, and the height runs from the ground under the middle up to
// the y of the edge's first point. From (0, 5, 0) to (4, 5, 0) over ground at 1, the length is 4
// and the height 4. Where the ground rises above that y the height is negative, and callers have
// to clamp it.
ContourEdge contourEdge(const BlockGrid& grid, const ContourPolygon& polygon, size_t c) {
    const Ogre::Vector3& a = polygon[c];
    const Ogre::Vector3& b = polygon[(c + 1) % polygon.size()];
    ContourEdge edge;
    edge.length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
    edge.middle = Ogre::Vector3((a.x + b.x) / 2.0f, a.y, (a.z + b.z) / 2.0f);
    edge.ground = grid.getGroundHeightWithObject(edge.middle, nullptr, nullptr);
    edge.height = a.y - edge.ground;
    // The fallback axis matters for an edge running along negative x: a half turn has no unique
    // axis, and without UNIT_Y the piece could be flipped upside down instead of turned about the
    // vertical.
    edge.orientation = Ogre::Vector3::UNIT_X.getRotationTo(
        Ogre::Vector3(b.x - a.x, 0.0f, b.z - a.z).normalisedCopy(), Ogre::Vector3::UNIT_Y);
    return edge;
}

// Objects on a trench line are left out, which also covers the contour pieces made in this code,
// since each is given its line.
bool eligibleForContour(const StaticObject& object) {
    return object.getShapeType() == StaticObject::SHAPE_BOX && !object.getTrenchLine() &&
           !object.getVisualObject() && !object.isSupplyCrate();
}

}  // namespace

int32_t findFirstCrossingEdge(const ContourPolygon& a, int32_t edge, const ContourPolygon& b, float& t) {
    // t stays -1 when nothing is crossed, so the return value is what tells a hit from a miss.
    t = -1.0f;
    int32_t result = -1;
    const Ogre::Vector3& a0 = a[size_t(edge)];
    const Ogre::Vector3& a1 = a[(size_t(edge) + 1) % a.size()];
    for (size_t i = 0; i < b.size(); ++i) {
        float s = 0.0f;
        // The first hit is taken whatever its s; later ones must be strictly nearer. Hits at 0.7
        // on edge 1 and 0.2 on edge 3 return 3 with t at 0.2.
        if (intersectSegmentsXZ(a0, a1, b[i], b[(i + 1) % b.size()], s) && (result == -1 || s < t)) {
            t = s;
            result = int32_t(i);
        }
    }
    return result;
}

namespace {

// Walks round a from its first point, passing over to the other polygon at
// every crossing, until it is back at a's first point (or, open, at a's
// last). Records the crossings when asked; true when there was one.
bool walkContours(const ContourPolygon& a, const ContourPolygon& b, ContourPolygon& outline,
                  std::vector<ContourCrossing>* crossings, bool open, const std::string& name) {
    // The outline is emptied before a and b are read, so it must not be the same vector as either.
    // createBuildingContours walks a copy for this reason.
    outline.clear();
    const ContourPolygon* current = &a;
    const ContourPolygon* other = &b;
    bool crossed = false;
    size_t v = 0;
    // Take a as (0,0) (4,0) (4,4) (0,4) and b as (2,2) (6,2) (6,6) (2,6) in x and z. The walk
    // takes (0,0) and (4,0), crosses to b at (4,2), takes (6,2), (6,6) and (2,6), crosses back at
    // (2,4), takes (0,4) and ends at a's first point: eight points and two crossings.
    for (bool first = true;; first = false, ++v) {
        if (v >= current->size())
            v = 0;
        // Only a's first point ends the walk; point 0 of b is passed like its others. The first
        // flag keeps the walk from ending before it has begun.
        if (!first && v == 0 && current == &a)
            break;
        outline.push_back((*current)[v]);
        // The open walk stops once a's last point is stored, so the closing edge of a is not
        // tested for crossings.
        if (open && current == &a && v + 1 == a.size())
            break;
        float s = 0.0f;
        const int32_t r = findFirstCrossingEdge(*current, int32_t(v), *other, s);
        if (r >= 0) {
            const Ogre::Vector3 x = pointAlongEdge(*current, v, s);
            const float currentHeight = (*current)[v].y;
            const float otherHeight = (*other)[size_t(r)].y;
            // A point's y is the height of the edge starting there, and from here on the walk
            // follows the other polygon, so its height is used.
            outline.push_back(Ogre::Vector3(x.x, otherHeight, x.z));
            if (crossings) {
                ContourCrossing crossing;
                crossing.point = Ogre::Vector3(x.x, currentHeight, x.z);
                // Both crossings of a stretch must name the higher polygon, because the inner line
                // is cut from it. With heights 6 and 4, leaving the 6 records that polygon and the
                // edge being left. Coming back from the 4 takes the else branch, which records the
                // other polygon, again the 6, and the edge being entered.
                if (std::abs(currentHeight - otherHeight) > INNER_LINE_STEP && currentHeight > otherHeight) {
                    crossing.polygon = current;
                    crossing.index = int32_t(v);
                    crossing.higher = true;
                    crossing.height = currentHeight;
                } else {
                    crossing.polygon = other;
                    crossing.index = r;
                    crossing.height = otherHeight;
                }
                crossings->push_back(crossing);
            }
            std::swap(current, other);
            // The loop's increment follows, so the next point taken is the end of the crossed
            // edge, r + 1, and not its start, which lies behind the crossing.
            v = size_t(r);
            crossed = true;
        }
        if (outline.size() > MAX_OUTLINE_POINTS) {
            log("ERROR, something went wrong while creating contour for intersecting buildings, tracking name=" +
                name);
            fatalError();
        }
    }
    return crossed;
}

}  // namespace

void createContourUnion(const ContourPolygon& a, const ContourPolygon& b, ContourPolygon& outline,
                        const std::vector<ContourPolygon>& innerIn, std::vector<ContourPolygon>& innerOut,
                        const std::string& name) {
    logUnionInputs("create contour union, tracking=" + name, a, b);
    std::vector<ContourCrossing> crossings;
    walkContours(a, b, outline, &crossings, false, name);

    // Pairs of crossings, starting where the walk left a higher polygon,
    // bound the stretch of it that runs inside the lower one. innerIn may be
    // the caller's innerOut.
    std::vector<ContourPolygon> inner;
    auto higher = std::find_if(crossings.begin(), crossings.end(),
                               [](const ContourCrossing& crossing) { return crossing.higher; });
    // With no step down of more than 0.5, as between boxes of equal height, no new inner line
    // arises and the earlier ones are just passed on.
    if (higher != crossings.end()) {
        // The walk may have begun on the lower polygon, so that a return comes first in the list.
        // Rotating puts a leaving crossing at the front and keeps the cyclic order, so that the
        // pairs below run from leaving to coming back.
        std::rotate(crossings.begin(), higher, crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const ContourCrossing& leave = crossings[k];
            const ContourCrossing& back = crossings[k + 1];
            const ContourPolygon& polygon = *back.polygon;
            ContourPolygon line = {leave.point};
            // Collects the corners between the edge left and the edge re-entered, wrapping past
            // the last point. In the two squares above, with a the higher, the walk leaves on edge
            // 1 and returns on edge 2, so only corner (4,4) is added and the line is (4,2), (4,4),
            // (2,4).
            for (size_t i = size_t(leave.index); i != size_t(back.index);) {
                i = (i + 1) % polygon.size();
                line.push_back(polygon[i]);
            }
            line.push_back(back.point);
            inner.push_back(std::move(line));
        }
    }

    for (const ContourPolygon& line : inner) {
        for (size_t j = 0; j < line.size(); ++j) {
            // New lines are checked against those of earlier unions, not against each other. Both
            // sides are treated as closed here, so the stretch from a line's last point to its
            // first counts as an edge too.
            for (const ContourPolygon& earlier : innerIn) {
                float t = 0.0f;
                // A crossing with the earlier line's first edge is let through.
                if (findFirstCrossingEdge(line, int32_t(j), earlier, t) > 0) {
                    log("ERROR, handling contours, wall intersections within the outer contour not supported "
                        "(yet): tracking name=" +
                        name);
                    fatalError();
                }
            }
        }
    }
    inner.insert(inner.end(), innerIn.begin(), innerIn.end());
    innerOut = std::move(inner);
}

void createContourUnionBridgeCase(const ContourPolygon& a, const ContourPolygon& b, ContourPolygon& outline,
                                  const std::string& name) {
    logUnionInputs("create contour union, bridge case, tracking=" + name, a, b);
    // A walk without crossings has still filled the outline with a's points, so they are dropped
    // to signal that there is no union.
    if (!walkContours(a, b, outline, nullptr, true, name))
        outline.clear();
}

bool staticBoxesOverlap(const StaticObject& a, const StaticObject& b) {
    // The world boxes give a cheap rejection; the exact test then takes a's corners into b's local
    // frame, where b is axis-aligned even if it is rotated in the world.
    if (!boxesOverlapXZ(a.getWorldBox(), b.getWorldBox()))
        return false;
    // The probe test has to be given these two outputs, but only its result is used here.
    float lateral = 0.0f;
    float front = 0.0f;
    return probeOverlapsQuadXZ(1.0f, a.getCorner1(), a.getCorner2(), a.getCorner3(), a.getCorner4(),
                               b.getInverseTransform(), b.getLocalBox().getMinimum(), b.getLocalBox().getMaximum(),
                               lateral, front);
}

// The piece's origin is on the ground at the middle of the edge, with local x along the edge. An
// edge of length 6 and height 3 gives a box from -3 to 3 in x and 0 to 3 in y. The caller holds
// the new object until adoptContourLine registers it.
StaticObject* WorldLoader::createContourPiece(const ContourPolygon& polygon, size_t c) {
    StaticObject* piece = new StaticObject(mGame);
    piece->setName("Contour");
    piece->setSpecification(mContent->getDefaultStaticObjectSpec());
    piece->setShapeType(StaticObject::SHAPE_BOX);
    const ContourEdge edge = contourEdge(*mGrid, polygon, c);
    float height = edge.height;
    // Ground higher than the edge's y would turn the box inside out, with its maximum below its
    // minimum, so a sliver of height is kept instead.
    if (height < 0.0f) {
        log("WARNING, negative contour piece height, modifying");
        height = MIN_CONTOUR_HEIGHT;
    }
    piece->setLocalBox(Ogre::AxisAlignedBox(-edge.length / 2.0f, 0.0f, -CONTOUR_HALF_DEPTH, edge.length / 2.0f,
                                            height, CONTOUR_HALF_DEPTH));
    Ogre::Matrix4 transform;
    transform.makeTransform(Ogre::Vector3(edge.middle.x, edge.ground, edge.middle.z), Ogre::Vector3::UNIT_SCALE,
                            edge.orientation);
    piece->setTransform(transform, true);
    piece->setHeight(height);
    return piece;
}

void WorldLoader::addContourEdgeVisual(const ContourPolygon& polygon, size_t c, const WallPieceVisual& visual) {
    const ContourEdge edge = contourEdge(*mGrid, polygon, c);
    // The same clamp as in createContourPiece, so that visual and piece agree on where the top is.
    const float height = edge.height < 0.0f ? MIN_CONTOUR_HEIGHT : edge.height;
    WallPieceVisual piece = visual;
    // The extra depth makes neighbouring wall pieces overlap at the corners instead of leaving a
    // notch.
    piece.length = edge.length + visual.depth;
    // The visual is placed from the top edge downward. Over ground at 1, with an edge height of 5
    // and a visual height of 2, y is 1 + 5 - 1 = 5.
    piece.position = Ogre::Vector3(edge.middle.x, edge.ground + height - visual.height / 2.0f, edge.middle.z);
    piece.orientation = edge.orientation;
    getVisualGenerator()->addWallPiece(piece);
}

// Needs at least one object. The first one decides for the whole group: its wall visual,
// transparency, see-through and walkable settings go to the lines. The post-process flag is
// different, as one flagged member is enough to set it.
void WorldLoader::createBuildingContours(const std::vector<StaticObject*>& objects, std::vector<TrenchLine*>& lines) {
    std::string name;
    bool backLine = false;
    std::vector<ContourPolygon> footprints;
    for (const StaticObject* object : objects) {
        name += (name.empty() ? "" : ", ") + object->getName();
        backLine = backLine || object->getPostProcessFlag();
        footprints.push_back(footprint(*object));
    }

    // A group of one skips the merging, so its outline is just its own footprint.
    ContourPolygon outline = footprints.front();
    std::vector<ContourPolygon> inner;
    // Objects are merged in the order they joined the group. Each overlaps an earlier member, so
    // there is something to merge it with; another order could meet a box that does not yet touch
    // the outline.
    for (size_t t = 1; t < objects.size(); ++t) {
        // The walk starts at a point outside the other box; when there is
        // none the other object lies inside and changes nothing.
        ContourPolygon start = outline;
        for (size_t attempt = 0; attempt < start.size(); ++attempt) {
            const Ogre::Vector3 local = objects[t]->getInverseTransform() * start.front();
            if (!boxContainsXZ(objects[t]->getLocalBox(), local)) {
                createContourUnion(start, footprints[t], outline, inner, inner, name);
                break;
            }
            // Moving the first point to the back changes where the walk starts, but neither the
            // shape nor its direction.
            std::rotate(start.begin(), start.begin() + 1, start.end());
        }
    }

    const StaticObject& first = *objects.front();
    const WallPieceVisual& visual = first.getWallPieceVisual();
    auto addPiece = [&](TrenchLine* line, const ContourPolygon& polygon, size_t j) {
        StaticObject* piece = createContourPiece(polygon, j);
        if (piece->getLocalBox().getSize().x < MAX_EDGE_VISUAL_LENGTH && visual.height > 0.0f)
            addContourEdgeVisual(polygon, j, visual);
        piece->setTrenchLine(line);
        piece->setUsableForCover(true);
        return piece;
    };

    if (!outline.empty()) {
        TrenchLine* line = new TrenchLine();
        // The outline is closed, so there are as many pieces as points, the last leading back to
        // the first.
        for (size_t j = 0; j < outline.size(); ++j) {
            StaticObject* piece = addPiece(line, outline, j);
            piece->setSeeThrough(first.isSeeThrough());
            piece->setTransparency(first.getTransparency());
            piece->setCollides(false);
            piece->setPostProcessFlag(backLine);
            line->addSegment(piece);
        }
        line->setClimbable(first.isWalkable());
        line->setClosed(true);
        lines.push_back(line);
    }
    // Inner lines exist to be climbed between roof levels, so a group that cannot be walked on
    // gets the outline alone.
    if (!first.isWalkable())
        return;
    for (const ContourPolygon& polyline : inner) {
        TrenchLine* line = new TrenchLine();
        // An inner line is open and gets one piece fewer than it has points. The y of its last
        // point starts no edge and is not used.
        for (size_t j = 0; j + 1 < polyline.size(); ++j) {
            StaticObject* piece = addPiece(line, polyline, j);
            piece->setCollides(false);
            piece->setPostProcessFlag(backLine);
            line->addSegment(piece);
        }
        line->setClimbable(true);
        line->setClosed(false);
        // Both ends lie on crossings with the other box's outline, so there is no free end to walk
        // round.
        line->setCanGoAroundEnd(false);
        line->setCanGoAroundStart(false);
        lines.push_back(line);
    }
}

void WorldLoader::adoptContourLine(TrenchLine* line) {
    for (int32_t i = 0; i < line->getSegmentCount(); ++i)
        mRegistry->listStaticObject(line->getSegmentObject(i));
    mGrid->listTrenchLine(line);
}

void WorldLoader::addContourLineToLayer(TrenchLine* line) {
    for (int32_t i = 0; i < line->getSegmentCount(); ++i)
        addStaticObject(line->getSegmentObject(i));
    addTrenchLine(line);
}

void WorldLoader::postProcessObjects() {
    log("post process objects");
    // A copy, since grouped objects are erased from the list as they are taken, and mStaticObjects
    // must keep them.
    std::vector<StaticObject*> work = mStaticObjects;
    std::vector<StaticObject*> coverOff;
    std::vector<TrenchLine*> newLines;
    size_t i = 0;
    while (i < work.size()) {
        StaticObject* b = work[i];
        if (!eligibleForContour(*b)) {
            ++i;
            continue;
        }
        work.erase(work.begin() + std::ptrdiff_t(i));
        std::vector<StaticObject*> group = {b};
        // Every eligible object connected to b through overlaps, tested
        // against the members in the order they joined.
        for (size_t index = 0; index < group.size(); ++index) {
            const StaticObject* member = group[index];
            // Whatever lies before i has already been found ineligible, so the search can begin
            // there. If A overlaps B and B overlaps C, C joins when B's turn comes, even though it
            // does not touch A.
            for (size_t j = i; j < work.size();) {
                StaticObject* d = work[j];
                if (eligibleForContour(*d) && std::find(group.begin(), group.end(), d) == group.end() &&
                    staticBoxesOverlap(*member, *d)) {
                    group.push_back(d);
                    work.erase(work.begin() + std::ptrdiff_t(j));
                } else {
                    ++j;
                }
            }
        }
        // A lone object gets a contour only if it is walkable. Otherwise it stays its own cover
        // and, if flagged, gets a back line directly.
        if (group.size() >= 2 || b->isWalkable()) {
            std::vector<TrenchLine*> lines;
            createBuildingContours(group, lines);
            coverOff.insert(coverOff.end(), group.begin(), group.end());
            // The game owns the lines from here, so a later group that stops
            // the load leaves nothing behind.
            for (TrenchLine* line : lines)
                adoptContourLine(line);
            newLines.insert(newLines.end(), lines.begin(), lines.end());
        } else if (b->getPostProcessFlag()) {
            getVisualGenerator()->addBackLineObject(b, false);
        }
    }
    // The contour pieces stand in for the grouped objects as cover.
    for (StaticObject* object : coverOff)
        object->setUsableForCover(false);
    for (TrenchLine* line : newLines) {
        addContourLineToLayer(line);
        // The outline's pieces all carry the same flag, so the first can speak for the line. Inner
        // lines are not closed and get no back line.
        if (line->isClosed() && line->getSegmentCount() > 0 && line->getSegmentObject(0)->getPostProcessFlag())
            addBackLineVisuals(line);
    }
    log("post process objects done");
}

// Region points are used as they are, so their y must already be the height of the edge. The
// pieces neither block movement nor give cover, and the contour mark sets these lines apart from
// those of buildings.
void WorldLoader::createAvoidRegionLines() {
    std::vector<TrenchLine*> lines;
    for (const ContourPolygon& region : mContourLists) {
        TrenchLine* line = new TrenchLine();
        for (size_t i = 0; i < region.size(); ++i) {
            StaticObject* piece = createContourPiece(region, i);
            piece->setTrenchLine(line);
            piece->setUsableForCover(false);
            piece->setCollides(false);
            line->addSegment(piece);
        }
        line->setClimbable(false);
        line->setClosed(true);
        line->setContour(true);
        lines.push_back(line);
    }
    for (TrenchLine* line : lines) {
        adoptContourLine(line);
        addContourLineToLayer(line);
    }
}
