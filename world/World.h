#pragma once

#include "world/GroundObject.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BlockGrid;
class LifecycleFacet;

namespace Ogre {
class Image;
}

// The terrain of the battle: a square height field over [0, size) on x and
// z, its precomputed normals, and the surface map that says which terrain
// layer covers each spot. Read-only once loaded; queries use x and z only.
class World : public GroundObject {
public:
    // Cells per side of the surface map.
    static const int32_t SURFACE_MAP_SIZE = 2048;
    // terrain.cfg page sizes outside this range have no cells or no sane bound.
    static const int32_t MIN_GRID_SIZE = 2;
    static const int32_t MAX_GRID_SIZE = 8193;

    // The grid gives the terrain layers that loadTerrain reads; the
    // lifecycle's application, when there is one, hears of the progress.
    World(BlockGrid* grid, LifecycleFacet* lifecycle);
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    int getSurfaceIndex(const Ogre::Vector3& position) override;

    // Images wider or higher than this are refused before they are decoded:
    // a small compressed file can stand for gigabytes of pixels.
    static const uint32_t MAX_IMAGE_SIDE = 16384;
    static const char* const HEIGHTMAP_NAME;

    // Reads terrain.cfg, the layers' alpha textures and the height map of the
    // session's resources and precomputes everything the queries need. A
    // file that is missing, not an image or too large is logged as an
    // "ERROR, " line naming it and the reason, then is fatal.
    void loadTerrain();

    // The steps of loadTerrain, in the order it runs them.
    void readTerrainConfig(const std::string& path);
    // Reads the values of terrain.cfg; false with the fault when the file is
    // missing or a value would break the grid. Logs each value read when
    // asked to.
    static bool parseTerrainConfig(const std::string& path, int32_t& gridSize, float& size, float& maxHeight,
                                   std::string& fault, bool logValues);
    // Empty when the bytes hold an image no wider or higher than
    // MAX_IMAGE_SIDE; otherwise why not. Only the header is decoded.
    static std::string imageFault(const std::string& bytes);
    // The first reason a map folder's terrain would stop a load: its
    // terrain.cfg values, then its height map, then the named alpha textures
    // where the load finds them (ALPHA_TEXTURE_GROUP). Empty when there is
    // none. Checked before a running server switches to the map.
    static std::string mapTerrainFault(const std::string& folder, const std::vector<std::string>& alphaTextures);
    // The resource group the terrain layers' alpha textures are read from.
    static const char* const ALPHA_TEXTURE_GROUP;
    // alphaImages[i] is the alpha texture of terrain layer i + 1.
    void buildSurfaceMap(const std::vector<const Ogre::Image*>& alphaImages);
    void buildHeightGrid(const Ogre::Image& heightmap);
    void buildNormalGrid();

    float getSize() const { return mSize; }
    float getInverseSize() const { return mInverseSize; }
    int32_t getGridSize() const { return mGridSize; }
    float getMaxHeight() const { return mMaxHeight; }

    float getGridSample(int32_t column, int32_t row) const;
    const Ogre::Vector3& getGridNormal(int32_t column, int32_t row) const;

    bool locateCell(const Ogre::Vector3& position, int32_t& column, int32_t& row, float& fractionX,
                    float& fractionZ) const;
    bool locateCell(const Ogre::Vector3& position, int32_t& column, int32_t& row) const;

    float getHeight(const Ogre::Vector3& position) const;
    Ogre::Vector3 getNormal(const Ogre::Vector3& position) const;
    Ogre::Vector3 getNormalAndHeight(const Ogre::Vector3& position, float* height = nullptr) const;
    Ogre::Vector3 computeNormalFromHeights(const Ogre::Vector3& position, float* height = nullptr) const;
    // u and v in [0, 1); outside it the answer is 0 and weight is left alone.
    int getSurfaceCell(float u, float v, float& weight) const;

private:
    // The alpha value stored for a cell of the base layer: weight 1.
    static constexpr uint8_t BASE_LAYER_ALPHA = 255;

    void reportProgress(const std::string& text) const;

    // A grid point's normal and height side by side: a lookup reads the
    // four corners of its cell, two cache lines for both figures.
    struct GridPoint {
        Ogre::Vector3 normal;
        float height;
    };

    // The corners of the cell holding the position: top[0], top[1] on its
    // row, bottom[0], bottom[1] on the next. False outside the terrain or
    // before the grid is built.
    bool locateCorners(const Ogre::Vector3& position, const GridPoint*& top, const GridPoint*& bottom, float& fx,
                       float& fz) const;

    BlockGrid* mGrid;
    LifecycleFacet* mLifecycle;
    // Row-major, mGridSize on a side once the heights are read; the normals
    // are UNIT_Y until they are built.
    std::vector<GridPoint> mGridPoints;
    // The surface map as far as the alpha textures reach, row-major: each
    // cell's layer, and the alpha value its weight comes from. The per-step
    // lookups read only the layers.
    std::unique_ptr<uint8_t[]> mSurfaceLayers;
    std::unique_ptr<uint8_t[]> mSurfaceAlphas;
    uint32_t mSurfaceColumns = 0;
    uint32_t mSurfaceRows = 0;
    bool mSurfaceBuilt = false;
    int32_t mGridSize = 513;
    float mSize = 1024.0f;
    float mInverseSize = 1.0f / 1024.0f;
    float mMaxHeight = 25.0f;
};
