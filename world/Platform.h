#pragma once

#include "world/GroundObject.h"
#include "world/SurfaceRegistry.h"

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

// One triangle of a platform's deck with the x-z products its point test
// needs, computed once by Platform::finalize.
struct PlatformTriangle {
    int32_t i0 = 0;
    int32_t i1 = 0;
    int32_t i2 = 0;
    Ogre::Vector3 e2 = Ogre::Vector3::ZERO;
    Ogre::Vector3 e1 = Ogre::Vector3::ZERO;
    float d22 = 0.0f;
    float d12 = 0.0f;
    float d11 = 0.0f;
};

// A walkable deck above or instead of the terrain: a triangle mesh with a
// box around it for fast rejection.
class Platform : public GroundObject {
public:
    Platform() = default;
    ~Platform() override = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Every platform shares one surface.
    int getSurfaceIndex(const Ogre::Vector3&) override { return getPlatformSurfaceIndex(); }

    void addVertex(const Ogre::Vector3& vertex);
    void addTriangle(int32_t i0, int32_t i1, int32_t i2);
    // Computes the triangle data, the box and the deck height. A platform
    // without vertices or with a triangle index outside the vertex list is
    // refused (false, logged): it keeps no triangles and a null box.
    bool finalize();
    // The height of the deck under the position (x and z only).
    bool getHeightAt(const Ogre::Vector3& position, float& height) const;
    bool touchesBox(const Ogre::AxisAlignedBox& box) const;

    const Ogre::AxisAlignedBox& getBox() const { return mBox; }
    float getDeckHeight() const { return mDeckHeight; }
    void setTerrainTop(bool on) { mTerrainTop = on; }
    void setAiSeparation(bool on) { mAiSeparation = on; }
    bool hasAiSeparation() const { return mAiSeparation; }

private:
    std::vector<Ogre::Vector3> mVertices;
    std::vector<PlatformTriangle> mTriangles;
    Ogre::AxisAlignedBox mBox;
    float mDeckHeight = -10000.0f;
    bool mTerrainTop = false;
    bool mAiSeparation = false;
};

// Whether an id passes a list of allowed ids: never for a negative id, always
// for an empty list, else when the list holds it.
bool isIdInFilter(int32_t id, const std::vector<int32_t>& filter);
