/*
 * Tests how a world reads its terrain settings, turns images into height, normal and surface
 * grids, and reports unusable files. The steps build on each other: the config gives the grid
 * size, world size and maximum height, the height grid is filled from an image, and the normals
 * follow from the heights. Images are made in memory, as pixel buffers or as PNG headers assembled
 * byte by byte. The fault functions return a text that is empty when nothing is wrong, while the
 * loading functions log the fault and throw. Config and grid tests pass null for the block grid
 * and the game, so those paths must work without either.
 */
#include "world/World.h"

#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"

#include <OgreImage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;
using TestSupport::TempFolder;

namespace {

// An 8-bit grey image over a caller-owned buffer.
struct GreyImage {
    // The image goes on reading the vector's memory, so later calls of set() show up in it without
    // loading again. The vector must therefore never be resized.
    GreyImage(uint32_t width, uint32_t height, uint8_t fill = 0) : width(width), pixels(size_t(width) * height, fill) {
        image.loadDynamicImage(pixels.data(), width, height, Ogre::PF_L8);
    }
    // Pixels lie row by row without padding: in an image 16 wide, (4, 1) is byte 20. The
    // coordinates are not checked and must lie inside the image.
    void set(uint32_t x, uint32_t y, uint8_t value) { pixels[x + size_t(y) * width] = value; }

    uint32_t width;
    std::vector<uint8_t> pixels;
    Ogre::Image image;
};

// A world read from the given terrain.cfg text.
void readConfig(World& world, const std::string& text) {
    // The folder object ends with this function, so the world has to take in everything it needs
    // during the call.
    TempFolder folder;
    folder.write("terrain.cfg", text);
    world.readTerrainConfig(folder.file("terrain.cfg"));
}

// PageSize=3, PageWorldX=100, MaxHeight=10 and only the centre sample 255.
void makeCentreHill(World& world) {
    // The page size must be known before the heights are filled in, and the heights before the
    // normals. Three samples across 100 units make two cells of 50 per side, with a peak of 10 at
    // (50, 50).
    readConfig(world, "PageSize=3\nPageWorldX=100\nMaxHeight=10\n");
    GreyImage heights(3, 3);
    heights.set(1, 1, 255);
    world.buildHeightGrid(heights.image);
    world.buildNormalGrid();
}

// Computes the checksum that PNG puts behind each chunk, bit by bit and without a table.
// Subtracting the lowest bit from 0 gives a mask of all ones or all zeros, so the constant is
// mixed in only when a 1 is shifted out.
uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    // The bytes are read as unsigned because a size of 40000 contains the byte 0x9C. As a signed
    // char it would widen to a negative number and spoil the upper bits of the checksum.
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The highest byte comes first, as PNG requires: 513 becomes 0, 0, 2, 1. The braces build a string
// of exactly four characters, zero bytes included.
std::string bigEndian(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The length counts the data alone, whereas the checksum covers type and data but not the length.
// An IHDR chunk with 13 bytes of data thus takes 4 + 4 + 13 + 4 = 25 bytes.
std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian(uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
}

// The header of a grey PNG of the given size, without pixel data.
std::string pngHeader(uint32_t width, uint32_t height) {
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // The explicit length of 5 is needed because the literal contains zero bytes. Without it the
    // string would end after its first byte, and IHDR would hold 9 bytes instead of 13.
    const std::string ihdr = bigEndian(width) + bigEndian(height) + std::string("\x08\x00\x00\x00\x00", 5);
    return signature + pngChunk("IHDR", ihdr) + pngChunk("IDAT", "") + pngChunk("IEND", "");
}

}  // namespace

// The images contain no pixel data, so accepting 16384 by 16384 shows that the header alone
// decides. One side over the limit is enough for a refusal, as 16385 by 2 shows.
TEST(WorldTest, ImagesAreCheckedFromTheirHeaderBeforeDecoding) {
    struct Case {
        std::string bytes;
        std::string fault;
    };
    // Cutting after 20 bytes leaves the signature, the chunk's length and type, and the width, but
    // no height. An empty file gets a text of its own.
    const Case cases[] = {
        {pngHeader(513, 513), ""},
        {pngHeader(16384, 16384), ""},
        {pngHeader(40000, 40000), "image of 40000 by 40000 pixels, more than 16384 on a side or empty"},
        {pngHeader(16385, 2), "image of 16385 by 2 pixels, more than 16384 on a side or empty"},
        {pngHeader(513, 513).substr(0, 20), "not a readable image"},
        {"plain text", "not a readable image"},
        {"", "empty file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(World::imageFault(c.bytes), c.fault) << c.fault;
}

TEST(WorldTest, MapTerrainFaultNamesTheFirstBrokenFile) {
    LogCapture capture;
    EngineRoot root;
    TempFolder folder;
    TempFolder textures;
    folder.write("terrain.cfg", "PageSize=513\n");
    folder.write("terrain5_heightmap.png", pngHeader(513, 513));
    textures.write("alpha1.png", pngHeader(64, 64));
    textures.write("alpha3.png", pngHeader(64, 64).substr(0, 20));
    // Alpha textures are found where the load reads them, not in the map folder.
    folder.write("alpha2.png", pngHeader(64, 64));
    ResourceGroup general{World::ALPHA_TEXTURE_GROUP, {textures.path()}};
    // Drops whatever the set-up logged, so that the empty log at the end speaks for
    // mapTerrainFault alone.
    capture.clear();
    EXPECT_EQ(World::mapTerrainFault(folder.path(), {"alpha1.png"}), "");
    EXPECT_EQ(World::mapTerrainFault(folder.path(), {"alpha1.png", "alpha2.png"}), "alpha2.png: file not found");
    EXPECT_EQ(World::mapTerrainFault(folder.path(), {"alpha3.png"}), "alpha3.png: not a readable image");
    EXPECT_EQ(World::mapTerrainFault(folder.path(), {""}), "unnamed alpha texture: file not found");
    folder.write("terrain5_heightmap.png", pngHeader(40000, 40000));
    EXPECT_EQ(World::mapTerrainFault(folder.path(), {}),
              "terrain5_heightmap.png: image of 40000 by 40000 pixels, more than 16384 on a side or empty");
    folder.write("terrain.cfg", "PageSize=0\n");
    // The oversized height map is still in the folder, so this answer shows that the config is
    // checked before it.
    EXPECT_EQ(World::mapTerrainFault(folder.path(), {}), "terrain.cfg: page size 0 outside 2 to 8193");
    EXPECT_EQ(World::mapTerrainFault(folder.file("nowhere"), {}),
              "name file " + folder.file("nowhere") + "/terrain.cfg not found");
    // Nothing is logged: the caller reports the fault.
    EXPECT_TRUE(capture.lines().empty());
}

// The exception is checked by type only; the name of the file and its fault have to be found in
// the log.
TEST(WorldTest, AnUnusableHeightMapIsNamedBeforeTheFatalPath) {
    struct Case {
        const char* name;
        bool written;
        std::string bytes;
        std::string line;
    };
    // Thirty bytes hold the complete size but cut the IHDR checksum after its first byte, which
    // still makes the image unreadable. For the missing file only the start of the line is
    // compared.
    const Case cases[] = {
        {"huge", true, pngHeader(40000, 40000),
         "ERROR, terrain5_heightmap.png: image of 40000 by 40000 pixels, more than 16384 on a side or empty"},
        {"truncated", true, pngHeader(513, 513).substr(0, 30), "ERROR, terrain5_heightmap.png: not a readable image"},
        {"missing", false, "", "ERROR, terrain5_heightmap.png: "},
    };
    EngineRoot root{true};
    for (const Case& c : cases) {
        // Each case needs a fresh capture, or the halt line of an earlier case would satisfy the
        // check of a later one.
        LogCapture capture;
        TempFolder folder;
        folder.write("terrain.cfg", "PageSize=513\n");
        if (c.written)
            folder.write("terrain5_heightmap.png", c.bytes);
        // The height map is looked up through the session's resource group, which here points to
        // this case's folder. Being declared after the folder, the group is destroyed before it.
        ResourceGroup session{ContentTables::getSessionResourceGroup(), {folder.path()}};
        Game game{nullptr};
        World world(&game.getBlockGrid(), &game);
        EXPECT_THROW(world.loadTerrain(), TextException) << c.name;
        EXPECT_TRUE(capture.containsText(c.line)) << c.name;
        EXPECT_TRUE(capture.contains("!!!EXECUTION HALTED!!!")) << c.name;
    }
}

// Comments, blank lines and unknown keys are passed over without an error, and each setting keeps
// its default.
TEST(WorldTest, ConfigWithoutKeysKeepsDefaults) {
    LogCapture capture;
    World world(nullptr, nullptr);
    readConfig(world, "# nothing here\n\nsomething=5\n");
    EXPECT_EQ(world.getGridSize(), 513);
    EXPECT_EQ(world.getSize(), 1024.0f);
    EXPECT_EQ(world.getInverseSize(), 1.0f / 1024.0f);
    EXPECT_EQ(world.getMaxHeight(), 25.0f);
}

// Spaces before the key and around the equals sign are tolerated, and so is the carriage return at
// the end of the first line, which must not reach the number.
TEST(WorldTest, ConfigKeysAnyCaseLastWins) {
    LogCapture capture;
    World world(nullptr, nullptr);
    TempFolder folder;
    folder.write("terrain.cfg", "  PageSize=129\r\npagesize = 257\nPAGEWORLDX=2048\nMaxHeight=40\nmaxheightx=7\n");
    world.readTerrainConfig(folder.file("terrain.cfg"));
    EXPECT_EQ(world.getGridSize(), 257);
    EXPECT_EQ(world.getSize(), 2048.0f);
    EXPECT_EQ(world.getInverseSize(), 1.0f / 2048.0f);
    // "maxheightx" starts with the key too.
    EXPECT_EQ(world.getMaxHeight(), 7.0f);
    EXPECT_TRUE(capture.contains("terrain.cfg: " + folder.file("terrain.cfg")));
    // Every value read is logged, including 129, which the next line of the config replaces. The
    // log alone therefore does not tell which value is in force.
    EXPECT_TRUE(capture.contains("page size read: 129"));
    EXPECT_TRUE(capture.contains("page size read: 257"));
    EXPECT_TRUE(capture.contains("terrain size read: 2048 inverse: 0.000488281"));
    EXPECT_TRUE(capture.contains("max height read: 40"));
}

// A grid of one sample has no cell to interpolate in, and a world size of 0 has no inverse. Such
// values are refused while reading, before a grid is built from them.
TEST(WorldTest, ConfigThatWouldBreakTheGridIsRefused) {
    struct Case {
        const char* text;
    };
    const Case cases[] = {
        {"pagesize 257\n"},  // no "=": the whole line is not a number, N = 0
        {"PageSize=1\n"},
        {"PageSize=8194\n"},
        {"PageSize=-5\n"},
        {"PageWorldX=0\n"},
        {"PageWorldX=-1024\n"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        World world(nullptr, nullptr);
        EXPECT_THROW(readConfig(world, c.text), TextException) << c.text;
        EXPECT_TRUE(capture.containsText("ERROR, terrain.cfg: ")) << c.text;
        EXPECT_TRUE(capture.contains("!!!EXECUTION HALTED!!!")) << c.text;
    }
}

// Both ends of the range 2 to 8193 are accepted; together with the refused 1 and 8194 this fixes
// the limits exactly.
TEST(WorldTest, ConfigAtTheLimitsIsAccepted) {
    LogCapture capture;
    World small(nullptr, nullptr);
    readConfig(small, "PageSize=2\n");
    EXPECT_EQ(small.getGridSize(), 2);
    World large(nullptr, nullptr);
    readConfig(large, "PageSize=8193\n");
    EXPECT_EQ(large.getGridSize(), 8193);
}

TEST(WorldTest, MissingConfigIsFatal) {
    LogCapture capture;
    TempFolder folder;
    World world(nullptr, nullptr);
    EXPECT_THROW(world.readTerrainConfig(folder.file("terrain.cfg")), TextException);
    // The text equals what mapTerrainFault returns for a missing config, with ERROR put in front
    // on this path, which also throws.
    EXPECT_TRUE(capture.contains("ERROR, name file " + folder.file("terrain.cfg") + " not found"));
}

// A diagonal from corner (column + 1, row) to corner (column, row + 1) splits each cell into two
// flat triangles. At (40, 40) both fractions are 0.8, which gives 10 - 0.2 * 10 - 0.2 * 10 = 6;
// blending all four corners would give 6.4.
TEST(WorldTest, HeightsOfCentreHill) {
    LogCapture capture;
    World world(nullptr, nullptr);
    makeCentreHill(world);
    struct Case {
        float x, z, height;
    };
    const Case cases[] = {
        {50, 50, 10.0f},   // a grid point: the sample times the max height
        {40, 40, 6.0f},    // the far triangle of cell (0, 0)
        {25, 25, 0.0f},    // on the diagonal of cell (0, 0)
        {75, 25, 5.0f},    // on the diagonal of cell (1, 0), shared by both triangles
        {100, 50, 0.0f},   // x = size is outside
        {-0.001f, 50, 0.0f},
        {50, 100, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(world.getHeight(Ogre::Vector3(c.x, 123.0f, c.z)), c.height, 1e-5f) << c.x << ", " << c.z;
    }
    EXPECT_EQ(world.getGridSample(1, 1), 1.0f);
    // NaN compares false with everything, so a range check that only asks whether x is too small
    // or too large would let it through.
    EXPECT_EQ(world.getHeight(Ogre::Vector3(std::nanf(""), 0, 50)), 0.0f);
}

// The point (20, 30) lies 0.4 and 0.6 into a cell of 50, and since these add up to 1 it is on the
// diagonal. Only the samples 200 and 90 count there: 134 / 255 * 10 is about 5.25.
TEST(WorldTest, BothTrianglesAgreeOnTheDiagonal) {
    LogCapture capture;
    World world(nullptr, nullptr);
    readConfig(world, "PageSize=3\nPageWorldX=100\nMaxHeight=10\n");
    GreyImage heights(3, 3);
    heights.set(0, 0, 10);
    heights.set(1, 0, 200);
    heights.set(0, 1, 90);
    heights.set(1, 1, 255);
    world.buildHeightGrid(heights.image);
    // Just inside either triangle of the diagonal of cell (0, 0).
    float below = world.getHeight(Ogre::Vector3(20.0f, 0, 29.999f));
    float above = world.getHeight(Ogre::Vector3(20.0f, 0, 30.001f));
    EXPECT_NEAR(below, above, 0.01f);
    EXPECT_NEAR(world.getHeight(Ogre::Vector3(20.0f, 0, 30.0f)), (0.6f * 90 + 0.4f * 200) / 255.0f * 10.0f, 1e-4f);
}

TEST(WorldTest, NormalsAreInterpolatedWithoutRenormalising) {
    LogCapture capture;
    World world(nullptr, nullptr);
    makeCentreHill(world);
    // The last row of grid points lies at z = size: all heights 0 there.
    EXPECT_EQ(world.getGridNormal(1, 2), Ogre::Vector3::UNIT_Y);
    // A flat start up the slope from (0, 0) to the hill.
    Ogre::Vector3 n00 = world.getGridNormal(0, 0);
    EXPECT_NEAR(n00.length(), 1.0f, 1e-5f);
    Ogre::Vector3 atGridPoint = world.getNormal(Ogre::Vector3(0.0f, 0, 0.0f));
    EXPECT_TRUE(atGridPoint.positionEquals(n00, 1e-6f));
    // Between grid points with different normals the blend is shorter than 1.
    Ogre::Vector3 between = world.getNormal(Ogre::Vector3(40.0f, 0, 40.0f));
    // A normalisation added to the lookup would fail here. Callers that need unit length must
    // normalise the result themselves.
    EXPECT_LT(between.length(), 0.999f);
    float height = -1.0f;
    // The combined call has to give exactly the vector of getNormal, hence the comparison without
    // a tolerance.
    Ogre::Vector3 both = world.getNormalAndHeight(Ogre::Vector3(40.0f, 0, 40.0f), &height);
    EXPECT_EQ(both, between);
    EXPECT_NEAR(height, 6.0f, 1e-5f);
    // An x equal to the world size is already outside, where the answer is straight up, matching
    // flat ground at height 0.
    EXPECT_EQ(world.getNormal(Ogre::Vector3(100.0f, 0, 50.0f)), Ogre::Vector3::UNIT_Y);
    EXPECT_EQ(world.getNormal(Ogre::Vector3(-1.0f, 0, 50.0f)), Ogre::Vector3::UNIT_Y);
}

// No normal grid is built, as this calculation needs the heights alone. The middle row holds 128,
// so the ground rises 128 / 255 * 50 over a cell of 50, about 0.502 per unit, the figure used in
// the expected normal.
TEST(WorldTest, NormalFromHeightsOfASlope) {
    LogCapture capture;
    World world(nullptr, nullptr);
    readConfig(world, "PageSize=3\nPageWorldX=100\nMaxHeight=50\n");
    // Height rises by 0.5 per unit towards +z: samples 0, 127.5, 255 by row.
    GreyImage heights(3, 3);
    for (uint32_t c = 0; c < 3; ++c) {
        heights.set(c, 1, 128);
        heights.set(c, 2, 255);
    }
    world.buildHeightGrid(heights.image);
    float h0 = -1.0f;
    Ogre::Vector3 normal = world.computeNormalFromHeights(Ogre::Vector3(30.0f, 0, 20.0f), &h0);
    EXPECT_NEAR(h0, world.getHeight(Ogre::Vector3(30.0f, 0, 20.0f)), 1e-6f);
    // Up the slope along +z by about 0.5 per unit: the normal leans to -z.
    Ogre::Vector3 expected = Ogre::Vector3(0.0f, 1.0f, -0.502f).normalisedCopy();
    EXPECT_TRUE(normal.positionEquals(expected, 1e-3f)) << normal;
    EXPECT_NEAR(normal.length(), 1.0f, 1e-5f);
}

// Cells are 50 wide: x = 75 is 1.5 cells in, giving column 1 and fraction 0.5, and z = 10 gives
// row 0 and fraction 0.2.
TEST(WorldTest, CellLocation) {
    LogCapture capture;
    World world(nullptr, nullptr);
    readConfig(world, "PageSize=3\nPageWorldX=100\n");
    int32_t column = -1;
    int32_t row = -1;
    float fx = -1.0f;
    float fz = -1.0f;
    ASSERT_TRUE(world.locateCell(Ogre::Vector3(75.0f, 0, 10.0f), column, row, fx, fz));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
    EXPECT_FLOAT_EQ(fx, 0.5f);
    EXPECT_FLOAT_EQ(fz, 0.2f);
    EXPECT_FALSE(world.locateCell(Ogre::Vector3(100.0f, 0, 10.0f), column, row));
    EXPECT_FALSE(world.locateCell(Ogre::Vector3(10.0f, 0, -0.5f), column, row));
    EXPECT_FALSE(world.locateCell(Ogre::Vector3(std::nanf(""), 0, 1.0f), column, row));

    // Just inside the far edge stays within the last cell.
    for (int32_t n : {2, 3, 7, 257, 513, 1000, 8193}) {
        World grid(nullptr, nullptr);
        readConfig(grid, "PageSize=" + std::to_string(n) + "\nPageWorldX=1000\n");
        // The largest float below 1000. Scaled to cells it may round up to n - 1, one past the
        // last cell n - 2, whose far corner already uses the last sample.
        float x = std::nextafter(1000.0f, 0.0f);
        ASSERT_TRUE(grid.locateCell(Ogre::Vector3(x, 0, x), column, row, fx, fz));
        EXPECT_EQ(column, n - 2) << n;
        EXPECT_EQ(row, n - 2) << n;
        // Rounding may bring the fraction to exactly 1 but not beyond. At n = 8193 the gap of
        // about 0.00006 below 1000 is some 0.0005 of a cell, so 0.99 leaves enough room.
        EXPECT_LE(fx, 1.0f) << n;
        EXPECT_GT(fx, 0.99f) << n;
    }
}

// A later layer replaces an earlier one wherever its value is above 95. The weight is (value - 96)
// / 159, so 96 gives 0 and 255 gives 1; without such a layer the result is layer 0 with weight 1.
TEST(WorldTest, SurfaceMapTakesTheLastLayerAbove95) {
    LogCapture capture;
    World world(nullptr, nullptr);
    readConfig(world, "PageWorldX=2048\n");
    // Smaller than the surface map: the missing texels read as 0.
    GreyImage layer1(16, 16);
    GreyImage layer2(16, 16);
    layer1.set(1, 0, 255);
    layer1.set(2, 0, 96);
    layer1.set(3, 0, 95);
    layer1.set(4, 0, 200);
    layer2.set(4, 0, 120);
    layer1.set(5, 0, 200);
    layer2.set(5, 0, 95);
    world.buildSurfaceMap({&layer1.image, &layer2.image});

    struct Case {
        float x;
        int layer;
        float weight;
    };
    // At x = 4.5 layer 2 wins with 120 against 200, since order decides and not strength. At 5.5
    // its 95 is too low, so layer 1 stays with (200 - 96) / 159.
    const Case cases[] = {
        {0.5f, 0, 1.0f},
        {1.5f, 1, 1.0f},
        {2.5f, 1, 0.0f},
        {3.5f, 0, 1.0f},
        {4.5f, 2, 24.0f / 159.0f},
        {5.5f, 1, 104.0f / 159.0f},
        {100.5f, 0, 1.0f},
    };
    for (const Case& c : cases) {
        float weight = -1.0f;
        // getSurfaceCell takes fractions of the world size and getSurfaceIndex takes world
        // positions. At 2048 units one unit matches one texel, and the .5 aims at its middle.
        EXPECT_EQ(world.getSurfaceCell(c.x / 2048.0f, 0.0f, weight), c.layer) << c.x;
        EXPECT_FLOAT_EQ(weight, c.weight) << c.x;
        EXPECT_EQ(world.getSurfaceIndex(Ogre::Vector3(c.x, 0, 0.2f)), c.layer) << c.x;
    }
    float weight = -1.0f;
    EXPECT_EQ(world.getSurfaceCell(1.0f, 0.5f, weight), 0);
    EXPECT_EQ(world.getSurfaceCell(0.5f, -0.1f, weight), 0);
    // Outside the map the weight is not written, so a caller has to set it beforehand or ignore
    // it.
    EXPECT_EQ(weight, -1.0f);
    EXPECT_EQ(world.getSurfaceIndex(Ogre::Vector3(2048.0f, 0, 1.0f)), 0);
    EXPECT_EQ(world.getSurfaceIndex(Ogre::Vector3(-1.0f, 0, 1.0f)), 0);
}

// Layers are laid on from the corner without stretching, and each is read with its own width,
// height and pixel format.
TEST(WorldTest, SurfaceLayersOfDifferentSizesAndFormatsEachCoverTheirOwnCorner) {
    LogCapture capture;
    World world(nullptr, nullptr);
    readConfig(world, "PageWorldX=2048\n");
    EXPECT_EQ(world.getSurfaceIndex(Ogre::Vector3(0.5f, 0, 0.5f)), 0) << "before the map is built";
    // A wide layer, a tall one on top of it, and a colour one on top of both.
    GreyImage wide(8, 4, 200);
    GreyImage tall(4, 8, 150);
    // Only the first of the four pixels is white. At (1, 0) the colour layer is black and gives
    // way to the tall one, with weight (150 - 96) / 159.
    std::vector<uint8_t> rgb(2 * 2 * 3, 0);
    rgb[0] = rgb[1] = rgb[2] = 255;
    Ogre::Image colour;
    colour.loadDynamicImage(rgb.data(), 2, 2, Ogre::PF_BYTE_RGB);
    world.buildSurfaceMap({&wide.image, &tall.image, &colour});

    struct Case {
        uint32_t column;
        uint32_t row;
        int layer;
        float weight;
    };
    // (6, 2) lies in the wide layer only and (2, 6) in the tall one only. (6, 5) lies in neither,
    // although each of its coordinates fits one of them.
    const Case cases[] = {
        {0, 0, 3, 1.0f},   {1, 0, 2, 54.0f / 159.0f}, {6, 2, 1, 104.0f / 159.0f}, {2, 6, 2, 54.0f / 159.0f},
        {7, 7, 0, 1.0f},   {6, 5, 0, 1.0f},            {9, 1, 0, 1.0f},            {1, 9, 0, 1.0f},
    };
    for (const Case& c : cases) {
        const float x = float(c.column) + 0.5f;
        const float z = float(c.row) + 0.5f;
        float weight = -1.0f;
        EXPECT_EQ(world.getSurfaceCell(x / 2048.0f, z / 2048.0f, weight), c.layer) << c.column << "," << c.row;
        EXPECT_FLOAT_EQ(weight, c.weight) << c.column << "," << c.row;
        EXPECT_EQ(world.getSurfaceIndex(Ogre::Vector3(x, 0, z)), c.layer) << c.column << "," << c.row;
    }
}

// White becomes 1 and black 0, just as with a grey image, so three-byte pixels must not be taken
// for three samples.
TEST(WorldTest, ColourImagesAreReadAsGrey) {
    LogCapture capture;
    World world(nullptr, nullptr);
    readConfig(world, "PageSize=2\nPageWorldX=10\nMaxHeight=1\n");
    std::vector<uint8_t> rgb = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Ogre::Image image;
    image.loadDynamicImage(rgb.data(), 2, 2, Ogre::PF_BYTE_RGB);
    world.buildHeightGrid(image);
    EXPECT_EQ(world.getGridSample(0, 0), 1.0f);
    EXPECT_EQ(world.getGridSample(1, 0), 0.0f);
    // A height map smaller than the grid: the missing samples read as 0.
    World larger(nullptr, nullptr);
    // The 2 by 2 image is not scaled up to the 5 by 5 grid; it fills the first corner, and (4, 4)
    // lies beyond it.
    readConfig(larger, "PageSize=5\n");
    larger.buildHeightGrid(image);
    EXPECT_EQ(larger.getGridSample(0, 0), 1.0f);
    EXPECT_EQ(larger.getGridSample(4, 4), 0.0f);
}
