/*
 * Turns terrain.cfg, the layers' alpha textures and a grey height picture into in-memory tables,
 * then answers height, normal and surface layer queries from them. Image bytes pass a header check
 * before they are decoded, both in the real load and in the trial check of another map's folder.
 * The load order matters: the sizes come first, the heights next, and the normals last because
 * they are computed through the height lookup itself. Height and normal queries share one path,
 * from position to cell, to the cell's four corners, to an interpolated value. The surface map is
 * independent of that grid and has its own resolution.
 */
#include "world/World.h"

#include "app/ApplicationMode.h"
#include "app/Packages.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConverter.h"
#include "definitions/ContentTables.h"
#include "game/facets/LifecycleFacet.h"
#include "world/TerrainLayer.h"
#include "world/BlockGrid.h"

#include <OgreDataStream.h>
#include <OgreImage.h>
#include <OgrePixelFormat.h>
#include <OgreResourceGroupManager.h>

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// An image as 8-bit grey values; reads outside the image give 0, so a map
// with too small a picture cannot make the loader read out of bounds.
// Only the corner that is read (limit by limit pixels) is used; an 8-bit
// grey image is read in place, any other is converted.
class GreyPixels {
public:
    // The image must outlive this object when it is already 8-bit grey, since mRows then points
    // into the image's own buffer. An empty image leaves both sides at 0, so at() answers 0
    // without touching the null mRows.
    GreyPixels(const Ogre::Image& image, uint32_t limit) {
        if (image.getWidth() == 0 || image.getHeight() == 0 || image.getData() == nullptr) {
            return;
        }
        mWidth = std::min(image.getWidth(), limit);
        mHeight = std::min(image.getHeight(), limit);
        Ogre::PixelBox source = image.getPixelBox();
        if (source.format == Ogre::PF_L8) {
            mRows = source.getTopLeftFrontPixelPtr();
            mPitch = source.rowPitch;
            return;
        }
        // Both boxes must have the same dimensions for the conversion, so the source box is cut
        // down to the corner first. Its rowPitch stays that of the full image, which keeps the
        // steps from row to row right.
        mPixels.resize(size_t(mWidth) * mHeight);
        source.right = source.left + mWidth;
        source.bottom = source.top + mHeight;
        source.back = source.front + 1;  // first slice of a volume image
        Ogre::PixelBox target(mWidth, mHeight, 1, Ogre::PF_L8, mPixels.data());
        Ogre::PixelUtil::bulkPixelConversion(source, target);
        mRows = mPixels.data();
        mPitch = mWidth;
    }

    // The bounds are those of the cropped corner, not of the image.
    uint8_t at(uint32_t x, uint32_t y) const { return x < mWidth && y < mHeight ? row(y)[x] : 0; }
    // The first width() values of a row below height().
    const uint8_t* row(uint32_t y) const { return mRows + size_t(y) * mPitch; }
    uint32_t width() const { return mWidth; }
    uint32_t height() const { return mHeight; }

private:
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    // Points either into the image or into mPixels. In the second case a copy of this object would
    // still refer to the original's buffer.
    const uint8_t* mRows = nullptr;
    size_t mPitch = 0;
    std::vector<uint8_t> mPixels;
};

// Uses the stream's default format, so floats show six significant digits. A uint8_t would come
// out as a character, not a number.
template <typename T>
std::string toText(T value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// Binary mode keeps the platform from translating line ends inside image data. A file that cannot
// be opened gives an empty string, which imageFault reports as an empty file.
std::string readFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The fault text names the reason; the library's own words add nothing.
void ignoreImageMessage(FREE_IMAGE_FORMAT, const char*) {}

// The resource's bytes when its header shows a usable image; otherwise
// empty with the reason.
std::string readCheckedImage(const std::string& name, const std::string& group, std::string& bytes) {
    Ogre::ResourceGroupManager* resources = Ogre::ResourceGroupManager::getSingletonPtr();
    try {
        // The group is tested before the resource because asking about a resource in an unknown
        // group throws.
        if (!resources || !resources->resourceGroupExists(group) || !resources->resourceExists(group, name))
            return "file not found";
        // The bytes are handed back so that the caller decodes exactly what was checked, without a
        // second read.
        bytes = resources->openResource(name, group)->getAsString();
    } catch (const Ogre::Exception& e) {
        return e.getDescription();
    }
    return World::imageFault(bytes);
}

// Decodes the resource after checking its header; an unusable file is
// logged with its name and the reason, then is fatal (a map is checked
// before a running server switches to it).
void loadCheckedImage(Ogre::Image& image, const std::string& name, const std::string& group) {
    std::string bytes;
    std::string fault = readCheckedImage(name, group, bytes);
    if (fault.empty()) {
        try {
            // The stream borrows the string's buffer and does not free it, so bytes has to outlive
            // the stream. An empty string cannot get here, because imageFault has already given it
            // a fault.
            Ogre::DataStreamPtr memory(new Ogre::MemoryDataStream(&bytes[0], bytes.size(), false, true));
            image.load(memory);
        } catch (const Ogre::Exception& e) {
            // A sound header can still be followed by damaged pixel data; that shows up only here
            // and is reported like any other fault.
            fault = e.getDescription();
        }
    }
    if (!fault.empty()) {
        log("ERROR, " + name + ": " + fault);
        fatalError();
    }
}

}  // namespace

const char* const World::HEIGHTMAP_NAME = "terrain5_heightmap.png";
const char* const World::ALPHA_TEXTURE_GROUP = "General";

// Both pointers are borrowed. The grid must have its terrain layers by the time loadTerrain runs,
// while the lifecycle may be null.
World::World(BlockGrid* grid, LifecycleFacet* lifecycle) : mGrid(grid), mLifecycle(lifecycle) {}

World::~World() = default;

void World::reportProgress(const std::string& text) const {
    reportLoadingProgress(mLifecycle ? mLifecycle->application() : nullptr, text, -1.0f);
}

void World::loadTerrain() {
    const std::string group = ContentTables::getSessionResourceGroup();
    readTerrainConfig(findResourcePath("terrain.cfg", group));

    // The first layer is the base and has no alpha texture.
    const std::vector<TerrainLayer>& layers = mGrid->getTerrainLayers();
    // Sized once up front, because alphas keeps pointers to the elements. Four layers need three
    // images; the test keeps an empty layer list from wrapping 0 - 1 to a huge size.
    std::vector<Ogre::Image> alphaImages(layers.size() > 1 ? layers.size() - 1 : 0);
    std::vector<const Ogre::Image*> alphas;
    for (size_t i = 1; i < layers.size(); ++i) {
        reportProgress("world, load splat texture");
        loadCheckedImage(alphaImages[i - 1], layers[i].alphaTexture, ALPHA_TEXTURE_GROUP);
        alphas.push_back(&alphaImages[i - 1]);
    }
    buildSurfaceMap(alphas);
    // The surface map holds its own copy of the values by now, so the decoded textures are
    // released before the height map is decoded.
    alphas.clear();
    alphaImages.clear();

    reportProgress("world, height map");
    log("heightmap load=" + findResourcePath(HEIGHTMAP_NAME, group));
    Ogre::Image heightmap;
    loadCheckedImage(heightmap, HEIGHTMAP_NAME, group);
    buildHeightGrid(heightmap);

    // Has to follow buildHeightGrid: each normal comes from height differences.
    buildNormalGrid();
}

void World::readTerrainConfig(const std::string& path) {
    log("terrain.cfg: " + path);
    std::string fault;
    // The members go in as starting values, so a key absent from the file leaves its member as it
    // was.
    if (!parseTerrainConfig(path, mGridSize, mSize, mMaxHeight, fault, true)) {
        log("ERROR, " + fault);
        fatalError();
    }
    // Derived only after the parser has ensured a size above 0. getSurfaceIndex relies on it
    // matching mSize.
    mInverseSize = 1.0f / mSize;
}

bool World::parseTerrainConfig(const std::string& path, int32_t& gridSize, float& size, float& maxHeight,
                               std::string& fault, bool logValues) {
    std::ifstream file(path);
    if (!file) {
        fault = "name file " + path + " not found";
        return false;
    }
    // Keys are matched by prefix and other lines are skipped. When a key is repeated the last one
    // wins.
    std::string line;
    while (std::getline(file, line)) {
        line = trimBlanks(line);
        if (startsWith(line, "pagesize")) {
            gridSize = TextConverter::parseInt(valueAfterEquals(line));
            if (logValues)
                log("page size read: " + toText(gridSize));
        } else if (startsWith(line, "pageworldx")) {
            size = float(TextConverter::parseInt(valueAfterEquals(line)));
            if (logValues)
                log("terrain size read: " + toText(size) + " inverse: " + toText(1.0f / size));
        } else if (startsWith(line, "maxheight")) {
            maxHeight = float(TextConverter::parseInt(valueAfterEquals(line)));
            if (logValues)
                log("max height read: " + toText(maxHeight));
        }
    }
    // Anything else would divide by zero or allocate without bound.
    if (gridSize < MIN_GRID_SIZE || gridSize > MAX_GRID_SIZE) {
        fault = "terrain.cfg: page size " + toText(gridSize) + " outside " + toText(MIN_GRID_SIZE) + " to " +
                toText(MAX_GRID_SIZE);
        return false;
    }
    if (!(size > 0.0f)) {
        fault = "terrain.cfg: terrain size " + toText(size) + " is not above 0";
        return false;
    }
    return true;
}

std::string World::imageFault(const std::string& bytes) {
    // Counted by the library: the engine's codec initialises it as well.
    // The message handler is ours: one left behind by an unloaded codec
    // plug-in would be called on the first malformed file.
    static const bool initialised = (FreeImage_Initialise(FALSE), true);
    (void)initialised;
    // Set on each call, not just the first, so that a handler installed in between is replaced
    // before any parsing.
    FreeImage_SetOutputMessage(ignoreImageMessage);
    if (bytes.empty())
        return "empty file";
    // The memory handle refers to the caller's bytes without copying them, so they must stay
    // unchanged until it is closed. The casts only satisfy the C interface; the bytes are just
    // read.
    FIMEMORY* memory =
        FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), DWORD(bytes.size()));
    std::string fault;
    // The format comes from the leading bytes, so a wrong file extension makes no difference.
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
    FIBITMAP* header = format == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(format, memory, FIF_LOAD_NOPIXELS);
    if (!header) {
        fault = "not a readable image";
    } else {
        const uint32_t width = FreeImage_GetWidth(header);
        const uint32_t height = FreeImage_GetHeight(header);
        // The limit is inclusive: a side of 16384 passes, 16385 does not.
        if (width == 0 || height == 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
            fault = "image of " + toText(width) + " by " + toText(height) + " pixels, more than " +
                    toText(MAX_IMAGE_SIDE) + " on a side or empty";
        FreeImage_Unload(header);
    }
    // There is a single exit after the open, so the handle is closed for good and bad images
    // alike.
    FreeImage_CloseMemory(memory);
    return fault;
}

std::string World::mapTerrainFault(const std::string& folder, const std::vector<std::string>& alphaTextures) {
    // The same starting values as a newly made World, so a key the file leaves out is judged by
    // the value such a World would use.
    int32_t gridSize = 513;
    float size = 1024.0f;
    float maxHeight = 25.0f;
    std::string fault;
    if (!parseTerrainConfig(folder + "/terrain.cfg", gridSize, size, maxHeight, fault, false))
        return fault;
    // The terrain files are read by plain path from the given folder, while the alpha textures
    // below go through the resource group.
    const std::string heightmapPath = folder + "/" + HEIGHTMAP_NAME;
    if (!fileExists(heightmapPath))
        return std::string(HEIGHTMAP_NAME) + ": file not found";
    fault = imageFault(readFileBytes(heightmapPath));
    if (!fault.empty())
        return std::string(HEIGHTMAP_NAME) + ": " + fault;
    for (const std::string& name : alphaTextures) {
        std::string bytes;
        fault = readCheckedImage(name, ALPHA_TEXTURE_GROUP, bytes);
        if (!fault.empty())
            return (name.empty() ? std::string("unnamed alpha texture") : name) + ": " + fault;
    }
    return std::string();
}

// A texture pixel maps to one map cell and is not scaled. A 1024 by 1024 texture therefore covers
// only u and v below 0.5 of the 2048 cell map, and a larger one than the map is cropped.
void World::buildSurfaceMap(const std::vector<const Ogre::Image*>& alphaImages) {
    std::vector<GreyPixels> alphas;
    alphas.reserve(alphaImages.size());
    uint32_t columns = 0;
    uint32_t rows = 0;
    for (const Ogre::Image* image : alphaImages) {
        // The reserve above keeps the elements from being relocated while they are added.
        alphas.emplace_back(*image, uint32_t(SURFACE_MAP_SIZE));
        columns = std::max(columns, alphas.back().width());
        rows = std::max(rows, alphas.back().height());
    }
    // Cells past every texture are the base layer's and are not stored;
    // each stored cell is written once, row by row.
    const size_t cells = size_t(columns) * rows;
    // The arrays start uninitialised; the fills at the head of each row give every cell its base
    // value. Without alpha textures there are 0 cells and every lookup falls to the base layer.
    mSurfaceLayers.reset(new uint8_t[cells]);
    mSurfaceAlphas.reset(new uint8_t[cells]);
    // Also the row stride of both arrays, which the lookups must use instead of SURFACE_MAP_SIZE.
    mSurfaceColumns = columns;
    mSurfaceRows = rows;
    mSurfaceBuilt = true;
    reportProgress("world, surface map");
    for (uint32_t v = 0; v < rows; ++v) {
        uint8_t* layers = &mSurfaceLayers[size_t(v) * columns];
        uint8_t* weights = &mSurfaceAlphas[size_t(v) * columns];
        std::fill(layers, layers + columns, uint8_t(0));
        std::fill(weights, weights + columns, BASE_LAYER_ALPHA);
        // Later layers lie on top of earlier ones.
        for (size_t i = 0; i < alphas.size(); ++i) {
            // The textures may differ in size; a shorter one simply has no say in the lower rows.
            if (v >= alphas[i].height())
                continue;
            const uint8_t* values = alphas[i].row(v);
            const uint32_t width = alphas[i].width();
            for (uint32_t u = 0; u < width; ++u) {
                // Values up to 95 leave the layer below showing. With 200 in the first texture and
                // 100 in the second, the cell ends as layer 2 with value 100; with 200 and 95 it
                // stays layer 1 with 200. The threshold is tied to the 96 that getSurfaceCell
                // subtracts.
                if (values[u] > 95) {
                    layers[u] = uint8_t(i + 1);
                    weights[u] = values[u];
                }
            }
        }
        if ((v + 1) % 201 == 0) {
            reportProgress("world, surface map");
        }
    }
}

void World::buildHeightGrid(const Ogre::Image& heightmap) {
    // Pixels map one to one to grid points. A larger picture is cropped and a smaller one leaves
    // the remaining heights at 0.
    GreyPixels pixels(heightmap, uint32_t(mGridSize));
    mGridPoints.assign(size_t(mGridSize) * size_t(mGridSize), GridPoint{Ogre::Vector3::UNIT_Y, 0.0f});
    for (int32_t r = 0; r < mGridSize; ++r) {
        for (int32_t c = 0; c < mGridSize; ++c) {
            // Stored as a fraction from 0 to 1 and scaled by mMaxHeight only on lookup: grey 128
            // is about 0.502, or 12.55 with a maximum of 25.
            mGridPoints[size_t(c) + size_t(r) * mGridSize].height =
                float(pixels.at(uint32_t(c), uint32_t(r))) / 255.0f;
        }
    }
}

void World::buildNormalGrid() {
    reportProgress("world, generate normal map");
    // Without heights the grid is flat: height 0 is what a lookup answered.
    const size_t points = size_t(mGridSize) * size_t(mGridSize);
    if (mGridPoints.size() < points)
        mGridPoints.assign(points, GridPoint{Ogre::Vector3::UNIT_Y, 0.0f});
    log("terrain normals");
    // The distance between grid points, of which there is one more than there are cells: 1024 over
    // 513 points gives 1024 / 512 = 2.
    float step = mSize / float(mGridSize - 1);
    for (int32_t r = 0; r < mGridSize; ++r) {
        for (int32_t c = 0; c < mGridSize; ++c) {
            // Normals can be written in place during the pass, since the computation reads only
            // the heights of other points.
            mGridPoints[size_t(c) + size_t(r) * mGridSize].normal =
                computeNormalFromHeights(Ogre::Vector3(float(c) * step, 0.0f, float(r) * step));
        }
        if ((r + 1) % 101 == 0) {
            reportProgress("world, generate normal map");
        }
    }
    log("terrain normals done");
}

// Gives the unscaled fraction, not a world height. There is no range check: both indices must lie
// in 0 to mGridSize - 1 and the grid must be built.
float World::getGridSample(int32_t column, int32_t row) const {
    return mGridPoints[size_t(column) + size_t(row) * mGridSize].height;
}

// The reference points into the grid and is valid only until the grid is rebuilt. The indices
// follow the same rule as in getGridSample.
const Ogre::Vector3& World::getGridNormal(int32_t column, int32_t row) const {
    return mGridPoints[size_t(column) + size_t(row) * mGridSize].normal;
}

bool World::locateCorners(const Ogre::Vector3& position, const GridPoint*& top, const GridPoint*& bottom, float& fx,
                          float& fz) const {
    int32_t column;
    int32_t row;
    if (!locateCell(position, column, row, fx, fz))
        return false;
    // Before the terrain is loaded there is no grid to stand on.
    if (mGridPoints.size() < size_t(mGridSize) * size_t(mGridSize))
        return false;
    // locateCell never gives the last column or row, so top[1] and the whole bottom row stay
    // inside the grid.
    top = &mGridPoints[size_t(column) + size_t(row) * mGridSize];
    bottom = top + mGridSize;
    return true;
}

bool World::locateCell(const Ogre::Vector3& position, int32_t& column, int32_t& row, float& fractionX,
                       float& fractionZ) const {
    // Written so that NaN fails as well.
    if (!(position.x >= 0.0f && position.z >= 0.0f && position.x < mSize && position.z < mSize)) {
        return false;
    }
    // With size 1024 and 513 points, x = 5 gives 5 / 1024 * 512 = 2.5: column 2, fraction 0.5.
    float gx = position.x / mSize * float(mGridSize - 1);
    float gz = position.z / mSize * float(mGridSize - 1);
    column = int32_t(gx);
    row = int32_t(gz);
    fractionX = gx - float(column);
    fractionZ = gz - float(row);
    // Rounding can lift a position just below the edge onto the last grid point, which starts no
    // cell. It becomes the far side of the last cell, the same spot: column 512 of 513 turns into
    // column 511 with fraction 1.
    if (column >= mGridSize - 1) {
        column = mGridSize - 2;
        fractionX = 1.0f;
    }
    if (row >= mGridSize - 1) {
        row = mGridSize - 2;
        fractionZ = 1.0f;
    }
    return true;
}

bool World::locateCell(const Ogre::Vector3& position, int32_t& column, int32_t& row) const {
    float fractionX;
    float fractionZ;
    return locateCell(position, column, row, fractionX, fractionZ);
}

namespace {

// Planar interpolation over the triangle of the cell that holds the point;
// the cell is split along its diagonal from (1, 0) to (0, 1).
template <typename T>
T interpolateCell(T v00, T v10, T v01, T v11, float fx, float fz) {
    // The middle of the shared diagonal, which lies in both triangles.
    T midpoint = (v10 + v01) * 0.5f;
    if (fx + fz <= 1.0f) {
        // The corner outside the triangle is replaced by the one that continues the triangle's
        // plane, v10 + v01 - v00, which makes the bilinear formula below planar. With v00 = 0, v10
        // = v01 = 1 and both fractions 0.25, v11 becomes 2 and the result is 0.5, whatever the
        // real v11 was. On the diagonal both branches agree, so there is no step between the
        // triangles.
        v11 = midpoint * 2.0f - v00;
    } else {
        v00 = midpoint * 2.0f - v11;
    }
    return ((v00 * (1.0f - fx) + v10 * fx) * (1.0f - fz)) + ((v01 * (1.0f - fx) + v11 * fx) * fz);
}

}  // namespace

// Outside the terrain the answer is 0, which is also a valid height; use locateCell to tell the
// two apart.
float World::getHeight(const Ogre::Vector3& position) const {
    const GridPoint* top;
    const GridPoint* bottom;
    float fx;
    float fz;
    if (!locateCorners(position, top, bottom, fx, fz))
        return 0.0f;
    return interpolateCell(top[0].height, top[1].height, bottom[0].height, bottom[1].height, fx, fz) * mMaxHeight;
}

Ogre::Vector3 World::getNormal(const Ogre::Vector3& position) const { return getNormalAndHeight(position); }

// One corner lookup serves both results, which is cheaper than separate calls for height and
// normal. Off the terrain it reports flat ground at height 0.
Ogre::Vector3 World::getNormalAndHeight(const Ogre::Vector3& position, float* height) const {
    const GridPoint* top;
    const GridPoint* bottom;
    float fx;
    float fz;
    if (!locateCorners(position, top, bottom, fx, fz)) {
        if (height)
            *height = 0.0f;
        return Ogre::Vector3::UNIT_Y;
    }
    if (height)
        *height = interpolateCell(top[0].height, top[1].height, bottom[0].height, bottom[1].height, fx, fz) * mMaxHeight;
    // The blend is not normalised again, so between differing corner normals its length drops
    // below 1.
    return interpolateCell(top[0].normal, top[1].normal, bottom[0].normal, bottom[1].normal, fx, fz);
}

// Takes the slope from heights one world unit away towards -x and +z, whatever the grid spacing.
// It reads no stored normals, which lets buildNormalGrid use it to fill them.
Ogre::Vector3 World::computeNormalFromHeights(const Ogre::Vector3& position, float* height) const {
    float h0 = getHeight(position);
    float h1 = getHeight(Ogre::Vector3(position.x - 1.0f, 0.0f, position.z));
    float h2 = getHeight(Ogre::Vector3(position.x, 0.0f, position.z + 1.0f));
    Ogre::Vector3 a = normalisedIfLong(Ogre::Vector3(-1.0f, h1 - h0, 0.0f));
    Ogre::Vector3 b = normalisedIfLong(Ogre::Vector3(0.0f, h2 - h0, 1.0f));
    if (height) {
        *height = h0;
    }
    // The operand order makes the normal point up. Flat ground gives (0, 1, 0); ground rising by 1
    // per unit of x gives about (-0.71, 0.71, 0). Swapping a and b would turn it downwards.
    return normalisedIfLong(a.crossProduct(b));
}

int World::getSurfaceCell(float u, float v, float& weight) const {
    if (!(u >= 0.0f && v >= 0.0f && u < 1.0f && v < 1.0f) || !mSurfaceBuilt) {
        return 0;
    }
    // u is below 1, so the column is at most 2047.
    const size_t column = size_t(u * SURFACE_MAP_SIZE);
    const size_t row = size_t(v * SURFACE_MAP_SIZE);
    if (column >= mSurfaceColumns || row >= mSurfaceRows) {
        weight = 1.0f;
        return 0;
    }
    const size_t cell = column + row * mSurfaceColumns;
    // Maps the stored values 96 to 255 onto 0 to 1: 96 gives 0, 200 gives about 0.65, and the base
    // layer's 255 gives 1. Stored values below 96 do not occur, so the weight is not negative.
    weight = float(int32_t(mSurfaceAlphas[cell]) - 96) / 159.0f;
    return mSurfaceLayers[cell];
}

// The same lookup as getSurfaceCell without the weight, starting from a world position. The answer
// 0 stands for the base layer as well as for a position off the terrain.
int World::getSurfaceIndex(const Ogre::Vector3& position) {
    const float u = position.x * mInverseSize;
    const float v = position.z * mInverseSize;
    if (!(u >= 0.0f && v >= 0.0f && u < 1.0f && v < 1.0f)) {
        return 0;
    }
    const size_t column = size_t(u * SURFACE_MAP_SIZE);
    const size_t row = size_t(v * SURFACE_MAP_SIZE);
    // Needs no test of mSurfaceBuilt: until the map is built both counts are 0, so the null array
    // is not read.
    return column < mSurfaceColumns && row < mSurfaceRows ? mSurfaceLayers[column + row * mSurfaceColumns] : 0;
}
