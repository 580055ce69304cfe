#pragma once

#include <OgreRay.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

class Character;
class Grenade;
struct NetworkResolver;
class Platform;
class RoadNetwork;
class StaticObject;
class TerrainLayer;
class Vehicle;
class World;
class WorldBlock;

// The world and its grid of blocks: lookups by position and index, the
// ground and water heights, what stands near a block or along a line, and
// the route networks.
class BlocksFacet {
public:
    static constexpr float WATER_LEVEL = 2.0f;
    // Ground below this is water deep enough for boats.
    static constexpr float DEEP_WATER_LEVEL = 1.0f;
    virtual void gatherFreeItemsNearBlock(const WorldBlock* block, std::vector<Grenade*>& out) const = 0;
    // Block lookups. A position exactly on a block edge belongs to the block
    // below the edge.
    virtual WorldBlock* getBlockAt(const Ogre::Vector3& position) const = 0;
    virtual int32_t getBlockIndexAt(const Ogre::Vector3& position) const = 0;
    virtual WorldBlock* getBlock(int32_t column, int32_t row) const = 0;
    virtual WorldBlock* getBlockByIndex(int32_t index) const = 0;
    virtual int32_t getBlockIndex(const WorldBlock* block) const = 0;
    virtual int32_t getColumnAt(float x) const = 0;
    virtual int32_t getRowAt(float z) const = 0;
    virtual int32_t getBlockIndexOf(int32_t column, int32_t row) const = 0;
    virtual int32_t getColumnCount() const = 0;
    virtual int32_t getRowCount() const = 0;
    virtual void getBlockRange(int32_t column, int32_t row, int32_t& firstColumn, int32_t& firstRow,
                               int32_t& lastColumn, int32_t& lastRow, int32_t radius) const = 0;
    virtual void getWideBlockRange(int32_t column, int32_t row, int32_t& firstColumn, int32_t& firstRow,
                                   int32_t& lastColumn, int32_t& lastRow, int32_t radius) const = 0;
    static int32_t getBlockRangeScale() { return 2; }
    virtual const std::vector<WorldBlock*>& getWorldBlocks() const = 0;
    virtual const std::vector<WorldBlock*>& getFactionBorderBlocks(int32_t factionIndex) const = 0;
    virtual float getGroundHeightWithNormal(const Ogre::Vector3& position, Ogre::Vector3& normal,
                                            WorldBlock* block) const = 0;
    virtual float getGroundHeightWithObject(const Ogre::Vector3& position, WorldBlock* block,
                                            Platform** platform) const = 0;
    // Platforms and terrain only.
    virtual float getGroundHeightAndNormal(const Ogre::Vector3& position, Ogre::Vector3* normal = nullptr,
                                           WorldBlock* block = nullptr, Platform** platform = nullptr) const = 0;
    // The water surface lies at the same height everywhere.
    virtual float getWaterLevel(const Ogre::Vector3& position) const = 0;
    virtual World* getWorld() const = 0;
    virtual const std::vector<TerrainLayer>& getTerrainLayers() const = 0;
    virtual std::vector<TerrainLayer>& getTerrainLayers() = 0;
    virtual RoadNetwork* getRoadNetwork() const = 0;
    virtual RoadNetwork* getWaterNetwork() const = 0;
    virtual RoadNetwork* getGroundNetwork() const = 0;
    // Objects near a block: the 3 by 3 blocks around it when narrow, else
    // 5 by 5; rows ascending, columns ascending within a row.
    virtual void getCharactersNearBlock(WorldBlock* block, std::vector<Character*>& out, bool narrow) const = 0;
    // Vehicles count only while nearly still, unless moving ones are asked
    // for (a broken vehicle always counts).
    virtual void getStaticObjectsNearBlock(WorldBlock* block, std::vector<StaticObject*>& out, bool withVehicles,
                                           bool withShields, bool narrow, bool withMovingVehicles) const = 0;
    // Appends to the list.
    virtual void getVehiclesNearBlock(WorldBlock* block, std::vector<Vehicle*>& out, float range) const = 0;
    // Appends the active vehicles standing within half a block of the
    // block's centre.
    virtual void getVehiclesInBlock(const WorldBlock* block, std::vector<Vehicle*>& out) const = 0;
    // The nearest static object the ray hits among those of the block and
    // of the blocks along the ray; false, null and -1.0 when none.
    virtual bool findFirstStaticHitByRay(const Ogre::Ray& ray, WorldBlock* block, StaticObject** object,
                                         float* distance, bool walkableOnly = false) const = 0;
    // Some block along the ground line holds water; with bridges allowed a
    // water block that has platforms does not count.
    virtual bool lineCrossesWater(const Ogre::Vector3& from, const Ogre::Vector3& to, bool allowBridges) const = 0;
    // The segment itself (not its extension) crosses a wall, fence or
    // contour line of the blocks along it.
    virtual bool lineCrossesWalls(const Ogre::Vector3& from, const Ogre::Vector3& to) const = 0;
    // Appends the neighbours across the block's edges (x side, z side and
    // their diagonal) whose shared edge lies within 5 of the position.
    virtual void addBlocksNearEdges(const Ogre::Vector3& position, WorldBlock* block,
                                    std::vector<WorldBlock*>& out) const = 0;
    virtual const std::vector<NetworkResolver>& getNetworkResolvers() const = 0;
    virtual std::vector<NetworkResolver>& getNetworkResolvers() = 0;

protected:
    ~BlocksFacet() = default;
};
