/*
 * Answers how high a platform's triangle mesh stands at a point seen from above, and whether its
 * area touches a box. Vertices and triangles are added first; finalize then checks them and works
 * out the edges, products and box that the queries read, so later additions need another finalize.
 */
#include "world/Platform.h"

#include "core/Log.h"
#include "core/geometry/Intersections.h"

#include <algorithm>

void Platform::addVertex(const Ogre::Vector3& vertex) {
    mVertices.push_back(vertex);
}

void Platform::addTriangle(int32_t i0, int32_t i1, int32_t i2) {
    PlatformTriangle triangle;
    triangle.i0 = i0;
    triangle.i1 = i1;
    triangle.i2 = i2;
    mTriangles.push_back(triangle);
}

bool Platform::finalize() {
    // Creators are driven by map data: a bad mesh is refused, not fatal.
    const int32_t count = int32_t(mVertices.size());
    if (count == 0) {
        log("CHECK: platform refused, no vertices");
        mTriangles.clear();
        return false;
    }
    // All indices are checked before the first is used, so one bad triangle refuses the whole
    // mesh.
    for (const PlatformTriangle& t : mTriangles) {
        if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= count || t.i1 >= count || t.i2 >= count) {
            log("CHECK: platform refused, triangle index outside the vertex list");
            mTriangles.clear();
            return false;
        }
    }
    for (PlatformTriangle& t : mTriangles) {
        t.e2 = mVertices[size_t(t.i2)] - mVertices[size_t(t.i0)];
        t.e1 = mVertices[size_t(t.i1)] - mVertices[size_t(t.i0)];
        // The products leave y out, since the triangle is tested in the ground plane.
        t.d22 = t.e2.x * t.e2.x + t.e2.z * t.e2.z;
        t.d12 = t.e1.x * t.e2.x + t.e1.z * t.e2.z;
        t.d11 = t.e1.x * t.e1.x + t.e1.z * t.e1.z;
    }
    // The box takes only x and z from the mesh; its tall fixed y range keeps height from mattering
    // for boxes within it.
    Ogre::Vector3 minimum(mVertices.front().x, -10000.0f, mVertices.front().z);
    Ogre::Vector3 maximum(mVertices.front().x, 10000.0f, mVertices.front().z);
    for (const Ogre::Vector3& v : mVertices) {
        minimum.x = std::min(minimum.x, v.x);
        minimum.z = std::min(minimum.z, v.z);
        maximum.x = std::max(maximum.x, v.x);
        maximum.z = std::max(maximum.z, v.z);
    }
    mBox.setExtents(minimum, maximum);
    // The first vertex added sets the deck height, so the order of adding matters.
    mDeckHeight = mVertices.front().y;
    return true;
}

bool Platform::getHeightAt(const Ogre::Vector3& position, float& height) const {
    if (mBox.isNull()) {
        return false;
    }
    const Ogre::Vector3& minimum = mBox.getMinimum();
    const Ogre::Vector3& maximum = mBox.getMaximum();
    // Written as a negation so that a NaN coordinate is refused too.
    if (!(position.x >= minimum.x && position.x <= maximum.x && position.z >= minimum.z && position.z <= maximum.z)) {
        return false;
    }
    // Where triangles overlap from above, the first one added wins, not the highest.
    for (const PlatformTriangle& t : mTriangles) {
        const Ogre::Vector3& origin = mVertices[size_t(t.i0)];
        float alongE2;
        float alongE1;
        if (pointInTriangleXZ(position, origin, t.e1, t.e2, t.d22, t.d12, t.d11, alongE2, alongE1)) {
            // With origin.y 2, e2.y 1, e1.y 0 and alongE2 0.5, the height is 2.5.
            height = origin.y + alongE2 * t.e2.y + alongE1 * t.e1.y;
            return true;
        }
    }
    return false;
}

bool Platform::touchesBox(const Ogre::AxisAlignedBox& box) const {
    // Null is tested first, so a null box touches nothing, not even an infinite one.
    if (mBox.isNull() || box.isNull()) {
        return false;
    }
    if (mBox.isInfinite() || box.isInfinite()) {
        return true;
    }
    return mBox.intersects(box);
}

// An empty filter passes every id from 0 up: 3 passes {} and {1, 3} but not {1}, and -1 passes
// none.
bool isIdInFilter(int32_t id, const std::vector<int32_t>& filter) {
    if (id < 0)
        return false;
    return filter.empty() || std::find(filter.begin(), filter.end(), id) != filter.end();
}
