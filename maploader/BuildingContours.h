#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class StaticObject;

// Contour polygons are closed: the edge from the last point back to the
// first belongs to them, and a point's y is the height of the edge that
// starts there.
using ContourPolygon = std::vector<Ogre::Vector3>;

// Where the walk round two overlapping outlines passed from one to the
// other; the index is an edge of the polygon named.
struct ContourCrossing {
    Ogre::Vector3 point = Ogre::Vector3::ZERO;
    const ContourPolygon* polygon = nullptr;
    int32_t index = 0;
    bool higher = false;
    float height = 0.0f;
};

// The edge of b that edge a of polygon a crosses nearest to its start (on
// a tie the lower index), -1 when none; t is the parameter along edge a.
int32_t findFirstCrossingEdge(const ContourPolygon& a, int32_t edge, const ContourPolygon& b, float& t);
// The outline round both polygons, a starting at a point outside b. Where
// the walk leaves a polygon standing more than 0.5 above the other, the part
// of it inside the other becomes an open inner line; the new inner lines
// come first in innerOut, then copies of innerIn.
void createContourUnion(const ContourPolygon& a, const ContourPolygon& b, ContourPolygon& outline,
                        const std::vector<ContourPolygon>& innerIn, std::vector<ContourPolygon>& innerOut,
                        const std::string& name);
// The same walk, open: it ends at a's last point, and without any crossing
// the outline is empty.
void createContourUnionBridgeCase(const ContourPolygon& a, const ContourPolygon& b, ContourPolygon& outline,
                                  const std::string& name);
// The two box objects' footprints overlap in x and z.
bool staticBoxesOverlap(const StaticObject& a, const StaticObject& b);
