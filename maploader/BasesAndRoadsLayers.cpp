/*
 * Turns two kinds of map layer into world content: rects become capturable zones made by the map
 * builder, and paths become painted markings, links of the road network, or both. Each loader
 * returns before it reports progress when the layer has no element of its kind, and picks elements
 * by kind words looked up in id and label. Road paths are first read as polylines in world units.
 * Navigation ones then go through addNavigationPath, which merges their points into the grid's one
 * road network, so a path can join nodes left by an earlier path.
 */
#include "maploader/WorldLoader.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "core/XmlUtil.h"
#include "factions/GovernArea.h"
#include "game/facets/MapBuilderFacet.h"
#include "world/RoadNetwork.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

#include <cmath>

namespace {

const float PAINT_STEP = 2.0f;
const float NAVIGATION_STEP = 30.0f;
// Points closer than this (|dx| + |dz|) to an existing node join it.
const float NODE_JOIN_DISTANCE = 5.0f;

}  // namespace

void WorldLoader::loadBases(const TiXmlElement* group) {
    if (!group->FirstChildElement("rect"))
        return;
    reportProgress("world loader, bases", -1.0f);
    for (const TiXmlElement* rect = group->FirstChildElement("rect"); rect; rect = rect->NextSiblingElement("rect")) {
        Ogre::Vector3 centre;
        Ogre::Vector3 size;
        Ogre::Quaternion orientation;
        readRect(rect, centre, size, orientation);
        centre += mLayerOffset;
        if (!nameContainsKind("base", getAttribute(rect, "id"), getAttribute(rect, "inkscape:label")))
            continue;

        std::string name = "unnamed";
        readDescPairs(rect, "name", name);
        // The key starts as the name, so a rect that gives only a name uses it for both, and one
        // that gives neither has "unnamed" twice.
        std::string key = name;
        readDescPairs(rect, "key", key);
        int32_t factionIndex = -1;
        readDescInt(rect, "faction_index", factionIndex);
        bool capturable = true;
        readDescBool(rect, "capturable", capturable);
        float defenseModifier = 1.0f;
        readDescReal(rect, "simulation_defense_modifier", defenseModifier);
        float attackModifier = 1.0f;
        readDescReal(rect, "simulation_attack_modifier", attackModifier);

        // The zone is axis-aligned whatever the rect's rotation.
        GovernArea* base = mBuilder->createBase(centre, size, name, key, factionIndex, capturable);
        base->setSimulationDefenseModifier(defenseModifier);
        base->setSimulationAttackModifier(attackModifier);
    }
}

void WorldLoader::loadRoads(const TiXmlElement* group) {
    if (!group->FirstChildElement("path"))
        return;
    reportProgress("world loader, roads", -1.0f);
    for (const TiXmlElement* path = group->FirstChildElement("path"); path; path = path->NextSiblingElement("path")) {
        const std::string label = getAttribute(path, "inkscape:label");
        const std::string id = getAttribute(path, "id");
        const bool dotted = nameContainsKind("dot", id, label);
        // Dot wins over zebra, so a path is painted in one style at most. Navigation is
        // independent of both: a path can be painted and also feed the road network.
        const bool zebra = !dotted && nameContainsKind("zebra", id, label);
        const bool navigation = nameContainsKind("navigation", id, label);

        // Reads the path anew for each use, because painting and navigation sample it with
        // different steps.
        auto readWorldPolylines = [&](float step) {
            PolylineList polylines;
            readMapPath(path, polylines, step);
            for (Polyline& polyline : polylines) {
                for (Ogre::Vector3& point : polyline) {
                    // The offset is in the path's own units, so it has to be added before scaling.
                    // At a scale of 2, a point at 10 with an offset of 5 must land at 30; scaling
                    // first would give 25.
                    point = (point + mLayerOffsetSvg) * SVG_UNIT_SCALE;
                }
            }
            return polylines;
        };

        if (dotted || zebra) {
            for (const Polyline& polyline : readWorldPolylines(PAINT_STEP)) {
                if (dotted)
                    getVisualGenerator()->addDotLine(0.0f, 0.0f, 0.5f, polyline);
                else
                    getVisualGenerator()->addZebraCrossing(0.0f, 0.0f, 1.5f, polyline);
            }
        }
        if (navigation) {
            for (const Polyline& polyline : readWorldPolylines(NAVIGATION_STEP)) {
                addNavigationPath(polyline);
            }
        }
    }
}

void WorldLoader::addNavigationPath(const Polyline& polyline) {
    RoadNetwork* network = mGrid->getRoadNetwork();
    int32_t previous = -1;
    for (const Ogre::Vector3& point : polyline) {
        int32_t id = -1;
        for (const auto& node : network->getNodes()) {
            const Ogre::Vector3& position = node.second.position;
            // Height is ignored and the first node within reach is taken, not the nearest. The
            // limit is exclusive: offsets of 3 and 1.9 join, 3 and 2 do not.
            if (std::fabs(position.x - point.x) + std::fabs(position.z - point.z) < NODE_JOIN_DISTANCE) {
                id = node.first;
                break;
            }
        }
        if (id < 0) {
            RoadNetworkNode node;
            node.position = point;
            // The new node is found by the scan for later points, so a path that returns to its
            // start closes on its own first node.
            id = network->addNode(node);
        }
        if (previous >= 0)
            network->connectBoth(previous, id, 1.0f, 0.0f, false);
        previous = id;
    }
}
