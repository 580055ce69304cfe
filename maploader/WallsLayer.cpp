/*
 * Turns the groups and paths of a map sub-layer into platforms, walls and avoid regions. Points
 * are turned, shifted and scaled to world units as they are read, so the distances in the code
 * below are in world units. Finished walls pass through addWall, which either builds them at once
 * or queues them in mMergeGroups; the sides of bridges are built directly. mergeWalls empties that
 * queue by joining walls end to start, so it has to run after the sub-layers that feed it have
 * been read. Broken map data stops the load through fatalError, after a log line that in most
 * cases names the element.
 */
#include "maploader/WallsLayer.h"

#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/MapBuilderFacet.h"
#include "maploader/MapTemplates.h"
#include "maploader/WorldLoader.h"
#include "world/TrenchLine.h"

#include <OgreMatrix3.h>
#include <OgreQuaternion.h>

#include <tinyxml.h>

#include <cmath>
#include <sstream>

namespace {

// Ends of queued walls closer than this in x and z join.
const float MERGE_DISTANCE = 0.3f;
// Wall points sit this far inside the platform's edge, or the wider inset
// for fences and walls without a template.
const float PLATFORM_WALL_INSET = 0.01f;
const float PLATFORM_FENCE_INSET = 0.2f;
// A deck this low, without walls of its own height, gets no walls at all.
const float LOW_DECK_HEIGHT = 0.3f;
// Overwrites the y of each point on an avoid path, so the height the path was read with has no
// effect.
const float AVOID_REGION_HEIGHT = 10.0f;
// Divided into a side's length and rounded down, so the real spacing comes out at this value or
// above.
const float BRIDGE_SAMPLE_SPACING = 8.0f;
// More samples than this on a bridge side come only from broken geometry.
const float MAX_BRIDGE_SAMPLES = float(1 << 20);

std::string doubleText(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Keeps the order of the points but drops the breaks between polylines: the last point of one is
// followed directly by the first of the next.
Polyline allPoints(const PolylineList& lists) {
    Polyline points;
    for (const Polyline& polyline : lists)
        points.insert(points.end(), polyline.begin(), polyline.end());
    return points;
}

// The point joins the first polyline instead of starting one of its own, so the wall stays
// connected. Repeated calls leave the points in reverse order of the calls.
void prependPoint(PolylineList& wall, const Ogre::Vector3& point) {
    if (wall.empty())
        wall.emplace_back();
    wall.front().insert(wall.front().begin(), point);
}

// Mirror of prependPoint: the point extends the last polyline, and a wall without polylines gets
// its first one here.
void appendPoint(PolylineList& wall, const Ogre::Vector3& point) {
    if (wall.empty())
        wall.emplace_back();
    wall.back().push_back(point);
}

// The start points one after the other at the wall's front, so the wall
// runs back along them.
void prependStartPoints(PolylineList& wall, const PolylineList& starts, bool skipFirst) {
    // With starts S0 S1 and a wall E0 E1 the result is S1 S0 E0 E1. Points of all start polylines
    // land in the wall's first polyline, so breaks between them are not kept.
    for (size_t k = 0; k < starts.size(); ++k) {
        for (size_t i = 0; i < starts[k].size(); ++i) {
            // With skipFirst the caller has already put this point at the front of the wall, and a
            // second copy would make a stretch of no length.
            if (skipFirst && k == 0 && i == 0)
                continue;
            prependPoint(wall, starts[k][i]);
        }
    }
}

// Moves every wall point of one edge towards its partner on the other edge,
// then pulls the edge's two ends in along it.
void insetEdge(PolylineList& edge, const PolylineList& partner, float distance) {
    // The partner is indexed without a check, so pairsPointByPoint must have accepted both edges
    // before this runs. Both lists must also hold at least one polyline, because front and back
    // are taken below.
    for (size_t k = 0; k < edge.size(); ++k) {
        for (size_t i = 0; i < edge[k].size(); ++i)
            moveTowardsXZ(edge[k][i], partner[k][i], distance);
    }
    // An edge end needs a neighbour to give the direction of the pull; a polyline with a single
    // point is only moved towards its partner.
    if (edge.front().size() >= 2)
        moveTowardsXZ(edge.front()[0], edge.front()[1], distance);
    Polyline& last = edge.back();
    if (last.size() >= 2)
        moveTowardsXZ(last[last.size() - 1], last[last.size() - 2], distance);
}

// Compares only the number of polylines and the number of points in each, not positions. That is
// exactly what insetEdge needs to index one edge by the other.
bool pairsPointByPoint(const PolylineList& a, const PolylineList& b) {
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].size() != b[k].size())
            return false;
    }
    return true;
}

}  // namespace

// The reference points into this record's own polylines, so it must not be kept once the record is
// moved or erased; mergeWalls takes copies of the points for its chain ends.
const Ogre::Vector3& WallMergeRecord::firstPoint() const {
    if (polylines.empty() || polylines.front().empty()) {
        log("ERROR, wall to merge has no points, tracking id=" + name);
        fatalError();
    }
    return polylines.front().front();
}

// Looks at the last polyline only, so an empty one there stops the load even if earlier polylines
// have points.
const Ogre::Vector3& WallMergeRecord::lastPoint() const {
    if (polylines.empty() || polylines.back().empty()) {
        log("ERROR, wall to merge has no points, tracking id=" + name);
        fatalError();
    }
    return polylines.back().back();
}

// Matches each item by how it starts, not by the whole key. Settings not mentioned keep their
// value, which lets several paths of a group fill one settings object.
void readPlatformDesc(const TiXmlElement* path, PlatformGroupSettings& settings) {
    // The order decides which key an item that starts like several belongs to.
    enum Key {
        TYPE, WALL_HEIGHT, SEPARATOR_HEIGHT, BASE_WALL_TEMPLATE, WALL_TEMPLATE, WALL_MERGE, NO_COLLISION_SIDE1,
        NO_COLLISION_SIDE2, NO_COLLISION_END, NO_COLLISION_START, HEIGHT, MODE, AI_HANDLES_AVOID_REGIONS,
        CAN_GO_AROUND_START, CAN_GO_AROUND_END, TOP_MATERIAL, KEY_COUNT
    };
    // Must stay in the order of the enum, since the index found here is used as the Key. No name
    // in the list starts with another one; a new key such as height_x would have to stand before
    // height, or its items would be read as height.
    static const char* const KEYS[KEY_COUNT] = {
        "type", "wall_height", "separator_height", "base_wall_template", "wall_template", "wall_merge",
        "no_collision_side1", "no_collision_side2", "no_collision_end", "no_collision_start", "height", "mode",
        "ai_handles_avoid_regions", "can_go_around_start", "can_go_around_end", "top_material"};

    std::string text;
    if (!readDescText(path, text))
        return;
    for (const std::string& item : splitDescItems(text)) {
        // An item that matches no key leaves the loop at KEY_COUNT and falls into the default
        // case, where it is ignored.
        int32_t key = 0;
        while (key < KEY_COUNT && !startsWith(item, KEYS[key]))
            ++key;
        const std::string value = valueAfterEquals(item);
        switch (key) {
        case TYPE: settings.type = value; break;
        // Zero is a height like any other: only a negative one, such as the initial -1, is later
        // replaced by the wall template's height.
        case WALL_HEIGHT: settings.wallHeight = TextConverter::parseReal(value, 0.0f); break;
        case SEPARATOR_HEIGHT: settings.separatorHeight = TextConverter::parseReal(value, 0.0f); break;
        case BASE_WALL_TEMPLATE: settings.baseWallTemplate = value; break;
        case WALL_TEMPLATE: settings.wallTemplate = value; break;
        case WALL_MERGE: settings.wallMerge = TextConverter::parseBool(value, false); break;
        // The key alone switches the wall off, whatever its value.
        case NO_COLLISION_SIDE1: settings.side1 = false; break;
        case NO_COLLISION_SIDE2: settings.side2 = false; break;
        case NO_COLLISION_END: settings.end = false; break;
        case NO_COLLISION_START: settings.start = false; break;
        case HEIGHT: settings.height = TextConverter::parseReal(value, 0.0f); break;
        // A mode other than these three leaves the current one in place, which is dock unless
        // something set it before.
        case MODE:
            if (value == "deck")
                settings.mode = PlatformGroupSettings::MODE_DECK;
            else if (value == "bridge")
                settings.mode = PlatformGroupSettings::MODE_BRIDGE;
            else if (value == "dock")
                settings.mode = PlatformGroupSettings::MODE_DOCK;
            break;
        case AI_HANDLES_AVOID_REGIONS: settings.aiHandlesAvoidRegions = TextConverter::parseBool(value, false); break;
        case CAN_GO_AROUND_START: settings.canGoAroundStart = TextConverter::parseBool(value, false); break;
        case CAN_GO_AROUND_END: settings.canGoAroundEnd = TextConverter::parseBool(value, false); break;
        // The short words stand for material names of the game; a word not listed here is taken as
        // the material name itself.
        case TOP_MATERIAL:
            if (value == "wood")
                settings.topMaterial = "WoodPlatform";
            else if (value == "grass")
                settings.topMaterial = "GrassPlatform";
            else if (value == "pavement")
                settings.topMaterial = "PavementPlatform";
            else if (value == "terrain")
                settings.topMaterial = "Terrain";
            else if (value == "none")
                settings.topMaterial.clear();
            else
                settings.topMaterial = value;
            break;
        default: break;
        }
    }
}

void sampleStraightLine(const Ogre::Vector3& from, const Ogre::Vector3& to, Polyline& out) {
    const Ogre::Vector3 delta = to - from;
    const float length = delta.length();
    // If broken coordinates make the length NaN or infinite, the negated tests below still come
    // out true. This keeps such a value away from the conversion to int32_t, where it would be
    // undefined behaviour.
    const float sections = std::floor(length / BRIDGE_SAMPLE_SPACING);
    // A line onto its own start (or one too long to be real geometry) has
    // only its two ends.
    if (!(length > 0.0f) || !(sections <= MAX_BRIDGE_SAMPLES)) {
        out.push_back(from);
        out.push_back(to);
        return;
    }
    const int32_t n = sections < 1.0f ? 1 : int32_t(sections);
    const float step = length / float(n);
    for (int32_t i = 0; i < n; ++i)
        out.push_back(from + float(i) * step * delta / length);
    // The far end is added as given instead of being computed, so rounding in the steps cannot
    // shift it.
    out.push_back(to);
}

// The y of the point is left alone. The distance is not limited to the gap, so a point closer to
// the target than that passes beyond it. From (0, 0) towards (3, 4) by 1 the gap is 5 and the
// point lands on (0.6, 0.8).
void moveTowardsXZ(Ogre::Vector3& point, const Ogre::Vector3& target, float distance) {
    const float vx = target.x - point.x;
    const float vz = target.z - point.z;
    const float length = std::sqrt(vx * vx + vz * vz);
    // Points that practically coincide give no direction, and dividing by their distance would
    // blow up. The other branch scales the tiny difference itself, so the point hardly moves.
    if (length > 1e-8f) {
        point.x += distance * vx / length;
        point.z += distance * vz / length;
    } else {
        point.x += distance * vx;
        point.z += distance * vz;
    }
}

// Looks at direct children only: paths inside a group belong to that group's platform and are not
// read a second time as free walls.
void WorldLoader::loadWallsAndPlatforms(const TiXmlElement* subLayer) {
    for (const TiXmlElement* group = subLayer->FirstChildElement("g"); group;
         group = group->NextSiblingElement("g"))
        loadPlatformGroup(group);
    for (const TiXmlElement* path = subLayer->FirstChildElement("path"); path;
         path = path->NextSiblingElement("path"))
        readWallPath(path);
}

// Handles a path that stands outside any platform group. Its label and id decide whether it
// becomes a wall or an avoid region; a path of neither kind is read and then dropped.
void WorldLoader::readWallPath(const TiXmlElement* path) {
    const std::string label = getAttribute(path, "inkscape:label");
    const std::string id = getAttribute(path, "id");
    reportProgress("world loader, path " + id, -1.0f);

    PolylineList polylines;
    readMapPath(path, polylines, -1.0f);
    // The region test below reads the first point without asking, so a path lacking one has to
    // stop here.
    if (polylines.empty() || polylines.front().empty()) {
        log("ERROR, path without points, tracking id=" + id);
        fatalError();
    }
    // The offset is in SVG units like the points, so it has to be added before the scaling, not
    // after.
    for (Polyline& polyline : polylines) {
        for (Ogre::Vector3& point : polyline)
            point = (point + mSubLayerOffsetSvg) * SVG_UNIT_SCALE;
    }
    // The first point decides for the whole path: a wall that starts outside the region is left
    // out even if it runs into it, and one that starts inside is loaded in full.
    if (!isInPartialLoadRegion(polylines.front().front()))
        return;

    // Tested before the wall keyword and on the label alone, so a path whose label has trench in
    // it is skipped even if it also counts as a wall.
    if (label.find("trench") != std::string::npos) {
        log("WARNING, deprecated trench keyword found, not processed; use keyword wall instead");
    } else if (nameContainsKind("wall", id, label)) {
        // A free wall must name a template that exists, because its heights start from it.
        // Platform walls can do without one, see buildWallLine.
        std::string templateName;
        readDescPairs(path, "template", templateName);
        const WallConfig* wallTemplate = findWallTemplate(templateName);
        if (!wallTemplate) {
            log("ERROR; wall template not found: " + templateName);
            fatalError();
        }
        // The template supplies the starting heights, and the path's own desc can override each of
        // them.
        float height = wallTemplate->height;
        float separatorHeight = wallTemplate->separatorOverHeight;
        bool canGoAroundStart = true;
        bool canGoAroundEnd = true;
        bool closed = false;
        bool merge = false;
        readDescReal(path, "height", height);
        readDescReal(path, "separator_height", separatorHeight);
        readDescBool(path, "can_go_around_start", canGoAroundStart);
        readDescBool(path, "can_go_around_end", canGoAroundEnd);
        readDescBool(path, "closed", closed);
        readDescBool(path, "merge", merge);
        bool separatorAtStart = true;
        bool separatorAtEnd = true;
        // A wall to be merged must be a single polyline, because merging compares just its first
        // and last point and builds one continuous line. The separator switches are read only
        // here, as walls built at once get separators at both ends.
        if (merge) {
            if (polylines.size() > 1) {
                log("WARNING, wall set to be merged, but is disconnected itself, can't handle -- fix your walls! "
                    "tracking id=" +
                    id);
                fatalError();
            }
            readDescBool(path, "separator_at_start", separatorAtStart);
            readDescBool(path, "separator_at_end", separatorAtEnd);
        }
        addWall(id, polylines, height, separatorHeight, closed, wallTemplate, merge, canGoAroundStart, canGoAroundEnd,
                separatorAtStart, separatorAtEnd);
    } else if (nameContainsKind("avoid", id, label)) {
        // Breaks between the polylines are dropped, so a path in several pieces still gives one
        // contour.
        Polyline region = allPoints(polylines);
        for (Ogre::Vector3& point : region)
            point.y = AVOID_REGION_HEIGHT;
        mContourLists.push_back(std::move(region));
    }
}

// A null line asks for a wall of its own; otherwise the new stretch extends the line given. The
// lines returned are not yet known to the layer: each caller has to pass them to addTrenchLine.
std::vector<TrenchLine*> WorldLoader::buildWallLine(const PolylineList& polylines, float height,
                                                    float separatorHeight, bool closed,
                                                    const WallConfig* wallTemplate, TrenchLine* line,
                                                    bool separatorAtStart, bool separatorAtEnd,
                                                    const std::string& name) {
    if (wallTemplate)
        return mBuilder->createWallLine(polylines, height, separatorHeight, closed, *wallTemplate, line,
                                        separatorAtStart, separatorAtEnd, name);
    // Platform walls may come without a template: they get the template
    // defaults with the game's default object kind.
    WallConfig defaults;
    defaults.staticObjectSpec = mContent->getDefaultStaticObjectSpec();
    return mBuilder->createWallLine(polylines, height, separatorHeight, closed, defaults, line, separatorAtStart,
                                    separatorAtEnd, name);
}

// Builds the wall straight away or, with merge set, only stores the arguments for mergeWalls. A
// queued wall is built open later, so closed matters only for a wall built at once.
void WorldLoader::addWall(const std::string& name, const PolylineList& polylines, float wallHeight,
                          float separatorHeight, bool closed, const WallConfig* wallTemplate, bool merge,
                          bool canGoAroundStart, bool canGoAroundEnd, bool separatorAtStart, bool separatorAtEnd) {
    if (merge) {
        WallMergeRecord record;
        record.polylines = polylines;
        record.wallHeight = wallHeight;
        record.separatorHeight = separatorHeight;
        // Only the pointer is stored, so the template has to stay alive until mergeWalls has
        // worked through the queue.
        record.wallTemplate = wallTemplate;
        record.separatorAtStart = separatorAtStart;
        record.separatorAtEnd = separatorAtEnd;
        record.name = name;
        record.canGoAroundStart = canGoAroundStart;
        record.canGoAroundEnd = canGoAroundEnd;
        mMergeGroups.push_back(std::move(record));
        logVerbose("adding for merge: id=" + name);
        return;
    }
    // One set of polylines can come back as several lines, and each of them takes the same
    // go-around flags. The separator arguments play no part here, since both ends get true.
    for (TrenchLine* line :
         buildWallLine(polylines, wallHeight, separatorHeight, closed, wallTemplate, nullptr, true, true, name)) {
        line->setCanGoAroundStart(canGoAroundStart);
        line->setCanGoAroundEnd(canGoAroundEnd);
        addTrenchLine(line);
    }
}

// Works in two passes: first it sorts the queue into chains of walls that meet end to start, then
// it builds each chain as one line. Building waits for the finished chain because records extend
// the line in chain order, and a wall found late may belong at the front.
void WorldLoader::mergeWalls() {
    log("walls set to be merged = " + std::to_string(mMergeGroups.size()));
    std::vector<std::vector<WallMergeRecord>> chains;
    while (!mMergeGroups.empty()) {
        std::vector<WallMergeRecord> chain;
        chain.push_back(std::move(mMergeGroups.front()));
        mMergeGroups.erase(mMergeGroups.begin());
        logVerbose("processing " + chain.front().name);
        size_t i = 0;
        while (i < mMergeGroups.size()) {
            // Only end-to-start contacts count and no wall is ever turned round, so two walls
            // drawn away from a shared point do not join there.
            const WallMergeRecord& candidate = mMergeGroups[i];
            // Worked out anew for each candidate, since every wall added moves one end of the
            // chain.
            const Ogre::Vector3 chainStart = chain.front().firstPoint();
            const Ogre::Vector3 chainEnd = chain.back().lastPoint();
            const float d1 = distanceXZ(chainEnd, candidate.firstPoint());
            const float d2 = distanceXZ(candidate.lastPoint(), chainStart);
            logVerbose("d1=" + doubleText(d1) + " d2=" + doubleText(d2));
            // The back is tried first, so a wall that meets both ends of the chain, closing a
            // ring, is appended.
            if (d1 < MERGE_DISTANCE)
                chain.push_back(std::move(mMergeGroups[i]));
            else if (d2 < MERGE_DISTANCE)
                chain.insert(chain.begin(), std::move(mMergeGroups[i]));
            else {
                ++i;
                continue;
            }
            mMergeGroups.erase(mMergeGroups.begin() + std::ptrdiff_t(i));
            // The queue entry has been moved from and erased, so the name must come from the
            // chain. The condition repeats the choice made above to find the end it went to.
            const WallMergeRecord& joined = d1 < MERGE_DISTANCE ? chain.back() : chain.front();
            log("  going to merge with " + joined.name);
            // Walls passed over before may fit the new end, so the search starts again. Take C
            // from 20.1 to 30, then A from 0 to 10, then B from 10.2 to 20: starting with C, A
            // does not fit, B goes in front at a gap of 0.1, and only the second round finds A at
            // 0.2.
            i = 0;
        }
        // A wall without partners is still kept as a chain of one and gets built below.
        if (chain.size() == 1)
            log("WARNING, wall marked for merging, but no merge results found, id=" + chain.front().name);
        chains.push_back(std::move(chain));
    }

    log("create merged walls");
    int32_t count = 0;
    for (const std::vector<WallMergeRecord>& chain : chains) {
        // Stays null until the first record of the chain is built; from then on it is the line the
        // other records extend.
        TrenchLine* line = nullptr;
        for (const WallMergeRecord& record : chain) {
            const std::vector<TrenchLine*> lines =
                buildWallLine(record.polylines, record.wallHeight, record.separatorHeight, false,
                              record.wallTemplate, line, record.separatorAtStart, record.separatorAtEnd, record.name);
            // The later records need exactly one line to extend. The check also keeps
            // lines.front() below from being called on an empty list.
            if (!line && lines.size() != 1) {
                log("ERROR, can't handle wall merging if wall is already made out of bits and pieces -- fix your "
                    "walls!");
                fatalError();
            }
            // Only the first record's line carries the go-around flags: the
            // later records extend it and return none.
            for (TrenchLine* made : lines) {
                made->setCanGoAroundStart(record.canGoAroundStart);
                made->setCanGoAroundEnd(record.canGoAroundEnd);
                addTrenchLine(made);
                ++count;
            }
            if (!line)
                line = lines.front();
        }
    }
    log("merged walls created = " + std::to_string(count));
    mMergeGroups.clear();
}

// Sorts the group's platform paths into start and end edges, in file order, and gathers the
// settings of all of them in one object. A group without any path, or a platform path of unknown
// type, stops the load.
void WorldLoader::readPlatformPaths(const TiXmlElement* group, const std::string& id, const Ogre::Quaternion& turn,
                                    const Ogre::Vector3& translation, PlatformGroupSettings& settings,
                                    PolylineList& starts, PolylineList& ends) {
    if (!group->FirstChildElement("path")) {
        log("ERROR, no path element in platform group, tracking id=" + id);
        fatalError();
    }
    for (const TiXmlElement* path = group->FirstChildElement("path"); path; path = path->NextSiblingElement("path")) {
        const std::string label = getAttribute(path, "inkscape:label");
        const std::string pathId = getAttribute(path, "id");
        // Other paths may sit in the group; they are passed over without a message.
        if (label.find("platform") == std::string::npos && pathId.find("platform") == std::string::npos)
            continue;
        // The type describes one path only. Without the reset, a path that gives none would take
        // over the type of the path before it.
        settings.type.clear();
        readPlatformDesc(path, settings);
        PolylineList* target = nullptr;
        if (settings.type == "start" || settings.type == "deck_start")
            target = &starts;
        else if (settings.type == "end" || settings.type == "deck_end")
            target = &ends;
        if (!target) {
            log("ERROR, problem occurred when creating platform");
            fatalError();
        }
        // These types make the group a deck, whatever mode this path's own desc gave.
        if (settings.type == "deck_start" || settings.type == "deck_end")
            settings.mode = PlatformGroupSettings::MODE_DECK;
        PolylineList polylines;
        readMapPath(path, polylines, -1.0f);
        // The group's rotation acts on the raw point, then both offsets are added in SVG units,
        // and scaling comes last. Another order would turn or scale the offsets wrongly.
        for (Polyline& polyline : polylines) {
            for (Ogre::Vector3& point : polyline)
                point = (turn * point + mSubLayerOffsetSvg + translation) * SVG_UNIT_SCALE;
            target->push_back(std::move(polyline));
        }
    }
}

// Creates the platform from the edges as drawn, then pulls the edges in and runs walls along them
// according to mode and wall switches. Corners are named by edge: side1 joins the first points of
// start and end, side2 their last points.
void WorldLoader::loadPlatformGroup(const TiXmlElement* group) {
    const std::string id = getAttribute(group, "id");
    Ogre::Matrix3 rotation = Ogre::Matrix3::IDENTITY;
    Ogre::Vector3 translation = Ogre::Vector3::ZERO;
    readTransform(group, &rotation, &translation, nullptr);
    Ogre::Quaternion turn;
    turn.FromRotationMatrix(rotation);
    reportProgress("world loader, wall " + id, -1.0f);

    PlatformGroupSettings settings;
    PolylineList starts;
    PolylineList ends;
    readPlatformPaths(group, id, turn, translation, settings, starts, ends);
    if (starts.empty() || starts.front().empty()) {
        log("ERROR, platform parsing failed, id=" + id);
        fatalError();
    }
    if (!isInPartialLoadRegion(starts.front().front()))
        return;

    const bool dock = settings.mode == PlatformGroupSettings::MODE_DOCK;
    const bool deck = settings.mode == PlatformGroupSettings::MODE_DECK;
    const bool bridge = settings.mode == PlatformGroupSettings::MODE_BRIDGE;
    const std::string endMaterial = settings.topMaterial == "PavementPlatform" ? "PavementPlatformEnd" : "";
    const WallConfig* baseTemplate =
        settings.baseWallTemplate.empty() ? nullptr : findWallTemplate(settings.baseWallTemplate);
    // Has to come before insetEdge changes the two lists: the platform keeps its full size and
    // only the walls move inwards.
    Platform* platform = mBuilder->createPlatform(allPoints(starts), allPoints(ends), bridge, settings.topMaterial,
                                                  id, settings.height, endMaterial, deck && settings.start, !bridge,
                                                  dock ? settings.side1 : true, dock ? settings.side2 : true,
                                                  baseTemplate, settings.aiHandlesAvoidRegions);
    mBuilder->addPlatformToBlocks(platform);

    const WallConfig* wallTemplate = nullptr;
    float wallHeight = settings.wallHeight;
    float separatorHeight = settings.separatorHeight;
    if (!settings.wallTemplate.empty()) {
        wallTemplate = findWallTemplate(settings.wallTemplate);
        if (!wallTemplate) {
            log("ERROR; wall template not found: " + settings.wallTemplate);
            fatalError();
        }
        // A negative height means the desc gave none, so the template's is used; an explicit 0
        // stays 0.
        if (wallHeight < 0.0f)
            wallHeight = wallTemplate->height;
        if (separatorHeight < 0.0f)
            separatorHeight = wallTemplate->separatorOverHeight;
    }
    bool side1 = settings.side1;
    bool side2 = settings.side2;
    bool end = settings.end;
    bool start = settings.start;
    // Comes after the template's height is filled in: a deck 0.2 high keeps its walls if the
    // template is 1 high, and loses them if the wall height is 0 or was never set. A deck without
    // a height has -1 and counts as low too.
    if (deck && settings.height <= LOW_DECK_HEIGHT && wallHeight <= 0.0f)
        side1 = side2 = end = start = false;
    // The platform is already placed at this point, so only the walls are left out. The pairing
    // check below is therefore reached only when walls are wanted.
    if (!side1 && !side2 && !end && !start)
        return;

    const float inset =
        wallTemplate && !wallTemplate->hasNegativeDepth() ? PLATFORM_WALL_INSET : PLATFORM_FENCE_INSET;
    if (!pairsPointByPoint(starts, ends)) {
        log("ERROR, platform start and end paths do not pair, tracking id=" + id);
        fatalError();
    }
    // On a platform 10 deep with an inset of 0.2, the end edge moves to 9.8 and the start edge to
    // about 0.2. The second call aims at the end edge already moved, which hardly changes the
    // direction.
    insetEdge(ends, starts, inset);
    insetEdge(starts, ends, inset);

    // The corners are copied after the inset, so side walls meet the end and start walls exactly.
    const Ogre::Vector3 startFirst = starts.front().front();
    const Ogre::Vector3 startLast = starts.back().back();
    const Ogre::Vector3 endFirst = ends.front().front();
    const Ogre::Vector3 endLast = ends.back().back();
    const std::string name = id + " end";
    // Deck walls get true for both go-around flags; the values read from the desc are used for
    // docks only.
    auto deckWall = [&](const PolylineList& wall, bool closed) {
        addWall(name, wall, wallHeight, separatorHeight, closed, wallTemplate, settings.wallMerge, true, true, true,
                true);
    };

    if (dock) {
        // The wall follows the end edge whichever sides are on, and each side adds a leg back to
        // the start edge: S0 E0 E1 S1 with both. The start edge stays open.
        PolylineList wall = ends;
        if (side1)
            prependPoint(wall, startFirst);
        if (side2)
            appendPoint(wall, startLast);
        addWall(name, wall, wallHeight, separatorHeight, false, wallTemplate, settings.wallMerge,
                settings.canGoAroundStart, settings.canGoAroundEnd, true, true);
    } else if (deck && end) {
        // With all four walls the points run S1 S0 E0 E1 S1, and only then is the wall passed as
        // closed.
        PolylineList wall = ends;
        if (side1)
            prependPoint(wall, startFirst);
        if (side2)
            appendPoint(wall, startLast);
        if (side1 || side2) {
            if (start)
                prependStartPoints(wall, starts, side1);
            deckWall(wall, side1 && side2 && start);
        } else {
            // With both sides off, end and start become two separate walls; one list would draw a
            // wall along a side that is switched off.
            deckWall(wall, false);
            if (start) {
                PolylineList back;
                prependStartPoints(back, starts, false);
                deckWall(back, false);
            }
        }
    } else if (deck && start) {
        // Built from the front, so the calls read backwards: E0, S0, the remaining start points,
        // then E1. With both sides on this gives E1 S1 S0 E0, open at the end edge.
        PolylineList wall;
        if (side1) {
            prependPoint(wall, endFirst);
            prependPoint(wall, startFirst);
        }
        prependStartPoints(wall, starts, side1);
        if (side2)
            prependPoint(wall, endLast);
        deckWall(wall, false);
    } else if (deck) {
        // Only the sides are left, as two separate walls. They run in opposite directions, S0 to
        // E0 and E1 to S1, the same way round the deck as in the longer walls above.
        if (side1)
            deckWall(PolylineList{Polyline{startFirst, endFirst}}, false);
        if (side2)
            deckWall(PolylineList{Polyline{endLast, startLast}}, false);
    } else {
        // Only bridges get here. Both sides run from the end edge to the start edge, and the end
        // and start switches add no wall.
        const std::pair<bool, std::pair<Ogre::Vector3, Ogre::Vector3>> sides[] = {
            {side1, {endFirst, startFirst}}, {side2, {endLast, startLast}}};
        for (const auto& side : sides) {
            if (!side.first)
                continue;
            PolylineList wall(1);
            sampleStraightLine(side.second.first, side.second.second, wall.front());
            // Does not go through addWall, so the sides of a bridge are never queued for merging,
            // whatever the desc says, and each line can be marked as a platform edge before it is
            // registered.
            for (TrenchLine* line : buildWallLine(wall, wallHeight, separatorHeight, false, wallTemplate, nullptr,
                                                  true, true, "")) {
                line->setPlatformEdge(true);
                addTrenchLine(line);
            }
        }
    }
}
