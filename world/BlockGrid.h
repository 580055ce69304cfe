#pragma once

#include "world/CombatEvent.h"
#include "world/NetworkResolver.h"
#include "world/TerrainLayer.h"

#include <OgreRay.h>
#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <vector>

class Character;
class Fog;
class GameServices;
class Grenade;
class Platform;
class RoadNetwork;
class StaticObject;
class TrenchLine;
class Vehicle;
class World;
class WorldBlock;
namespace Visual {
class ManagerInterface;
}

// The world and its grid of blocks: lookups by position and index, the
// ground and water heights, what stands near a block or along a line, and
// the route networks. The game owns one and hands it out by reference.
class BlockGrid {
public:
    static constexpr float WATER_LEVEL = 2.0f;
    // Ground below this is water deep enough for boats.
    static constexpr float DEEP_WATER_LEVEL = 1.0f;
    // The grid of world blocks is always this many columns and rows.
    static const int32_t BLOCK_GRID_SIZE = 30;

    // The near-vehicle and near-item queries read these lists of the game's objects; they must outlive the grid.
    BlockGrid(const std::vector<Vehicle*>& vehicles, const std::vector<Grenade*>& grenades);
    ~BlockGrid();
    BlockGrid(const BlockGrid&) = delete;
    BlockGrid& operator=(const BlockGrid&) = delete;

    // Building and emptying, in the game's order of loading and tearing down.
    // The world is the grid's from here on; null deletes it.
    void resetWorld(World* newWorld = nullptr);
    // The blocks over the world's square, each told of the game and given a visual by the manager when there is one.
    void createWorldBlocks(GameServices* game, Visual::ManagerInterface* visualManager);
    // Neighbouring blocks along the first row and column must share their
    // edges; a gap or overlap stops the program.
    void checkBlockSeams() const;
    void classifyBlockWater();
    void deleteBlocks();
    void createNetworks();
    void deleteNetworks();
    std::vector<std::vector<WorldBlock*>>& getFactionBorderBlockLists() { return factionBorderBlocks; }

    void gatherFreeItemsNearBlock(const WorldBlock* block, std::vector<Grenade*>& out) const;
    // Three block widths around a block's centre: its neighbours and a half block beyond; 0 without a world.
    float getNearBlockGatherRange() const;
    // Block lookups. A position exactly on a block edge belongs to the block below the edge.
    WorldBlock* getBlockAt(const Ogre::Vector3& position) const;
    int32_t getBlockIndexAt(const Ogre::Vector3& position) const;
    WorldBlock* getBlock(int32_t column, int32_t row) const;
    WorldBlock* getBlockByIndex(int32_t index) const;
    // None outside the grid.
    WorldBlock* getNeighbourBlock(const WorldBlock* block, int32_t columnOffset, int32_t rowOffset) const;
    // The neighbours whose shared border lies within 5 of the position, the diagonal one when both apply.
    void getBlocksNearBorder(const WorldBlock* block, const Ogre::Vector3& position,
                             std::vector<WorldBlock*>& out) const;
    int32_t getBlockIndex(const WorldBlock* block) const;
    int32_t getColumnAt(float x) const;
    int32_t getRowAt(float z) const;
    int32_t getBlockIndexOf(int32_t column, int32_t row) const { return column + row * blockRows; }
    int32_t getColumnCount() const { return blockColumns; }
    int32_t getRowCount() const { return blockRows; }
    void getBlockRange(int32_t column, int32_t row, int32_t& firstColumn, int32_t& firstRow, int32_t& lastColumn,
                       int32_t& lastRow, int32_t radius) const;
    void getWideBlockRange(int32_t column, int32_t row, int32_t& firstColumn, int32_t& firstRow, int32_t& lastColumn,
                           int32_t& lastRow, int32_t radius) const;
    static int32_t getBlockRangeScale() { return 2; }
    const std::vector<WorldBlock*>& getWorldBlocks() const { return worldBlocks; }
    // Each block's flags by index, kept by the block: a frame's pass reads them in order. A block is
    // busy while it holds characters or hitboxes; an active block's step has nothing to do without.
    enum BlockFlag : uint8_t { BLOCK_ACTIVE = 1, BLOCK_BUSY = 2 };
    bool hasBlockFlag(size_t index, BlockFlag flag) const {
        return index < blockFlags.size() && (blockFlags[index] & flag) != 0;
    }
    bool isBlockActive(size_t index) const { return hasBlockFlag(index, BLOCK_ACTIVE); }
    void setBlockFlag(const WorldBlock& block, BlockFlag flag, bool on);
    const std::vector<WorldBlock*>& getFactionBorderBlocks(int32_t factionIndex) const;

    // The ground under a position: a walkable static object of the block
    // (or a boundary when asked), else a platform above 0, else the terrain.
    // Without a block the block at the position is looked up.
    float getGroundHeight(const Ogre::Vector3& position, Ogre::Vector3* normal = nullptr, WorldBlock* block = nullptr,
                          Platform** platform = nullptr, bool includeBoundaries = false) const;
    float getGroundHeightWithNormal(const Ogre::Vector3& position, Ogre::Vector3& normal, WorldBlock* block) const;
    float getGroundHeightWithObject(const Ogre::Vector3& position, WorldBlock* block, Platform** platform) const;
    // The first walkable object of the block (or boundary, when asked)
    // whose box holds the position.
    const StaticObject* findGroundObject(const Ogre::Vector3& position, const WorldBlock* block,
                                         bool includeBoundaries) const;
    // Boundaries count as ground here.
    float getGroundHeightWithBoundaries(const Ogre::Vector3& position, WorldBlock* block) const;
    // Platforms and terrain only.
    float getGroundHeightAndNormal(const Ogre::Vector3& position, Ogre::Vector3* normal = nullptr,
                                   WorldBlock* block = nullptr, Platform** platform = nullptr) const;
    float getPlatformOrTerrainHeightWithNormal(const Ogre::Vector3& position, Ogre::Vector3& normal,
                                               WorldBlock* block) const {
        return getGroundHeightAndNormal(position, &normal, block, nullptr);
    }
    float getPlatformOrTerrainHeightWithObject(const Ogre::Vector3& position, WorldBlock* block,
                                               Platform** platform) const {
        return getGroundHeightAndNormal(position, nullptr, block, platform);
    }
    // The water surface lies at the same height everywhere.
    float getWaterLevel(const Ogre::Vector3& /*position*/) const { return WATER_LEVEL; }
    World* getWorld() const { return world.get(); }
    const std::vector<TerrainLayer>& getTerrainLayers() const { return terrainLayers; }
    std::vector<TerrainLayer>& getTerrainLayers() { return terrainLayers; }
    RoadNetwork* getRoadNetwork() const { return roadNetwork; }
    RoadNetwork* getWaterNetwork() const { return waterNetwork; }
    RoadNetwork* getGroundNetwork() const { return groundNetwork; }
    // Objects near a block: the 3 by 3 blocks around it when narrow, else
    // 5 by 5; rows ascending, columns ascending within a row.
    void getCharactersNearBlock(WorldBlock* block, std::vector<Character*>& out, bool narrow) const;
    // Vehicles count only while nearly still, unless moving ones are asked
    // for (a broken vehicle always counts).
    void getStaticObjectsNearBlock(WorldBlock* block, std::vector<StaticObject*>& out, bool withVehicles,
                                   bool withShields, bool narrow, bool withMovingVehicles) const;
    // Appends the intact objects usable for cover near the block (with
    // still or broken vehicles, and shields when asked) within extra range +
    // 30 of the point (|dx| + |dz|), but the excluded vehicle's body.
    void collectCoverCandidates(WorldBlock* block, const Ogre::Vector3& point, std::vector<StaticObject*>& out,
                                float extraRange, const Vehicle* excludedVehicle, bool includeShields) const;
    // Appends to the list.
    void getVehiclesNearBlock(WorldBlock* block, std::vector<Vehicle*>& out, float range) const;
    // Appends the active vehicles standing within half a block of the
    // block's centre.
    void getVehiclesInBlock(const WorldBlock* block, std::vector<Vehicle*>& out) const;
    // The nearest static object the ray hits among those of the block and
    // of the blocks along the ray; false, null and -1.0 when none.
    bool findFirstStaticHitByRay(const Ogre::Ray& ray, WorldBlock* block, StaticObject** object, float* distance,
                                 bool walkableOnly = false) const;
    // The nearest vehicle body or turret shield (index, else -1) the ray
    // hits among the vehicles near the block; null, -1.0 and -1 when none.
    void findVehicleHitByRay(const Ogre::Ray& ray, WorldBlock* block, Vehicle** vehicle, float* distance,
                             int32_t* shieldIndex) const;
    // An intact, unlocked vehicle of another faction that jams radios.
    bool hasEnemyRadioJammerNear(WorldBlock* block, int32_t factionId) const;
    // Appends the static objects of every block the first 70 units of the
    // ray cross on the ground, except those of the skipped block.
    void collectStaticsAlongRay(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                const WorldBlock* skip, std::vector<StaticObject*>& out) const;
    // Empties the list, then every block along the ground line, with the
    // corner blocks of diagonal steps; a block may come more than once.
    void getBlocksAlongLine(const Ogre::Vector3& from, const Ogre::Vector3& to,
                            std::vector<WorldBlock*>& out) const;
    // Some block along the ground line holds water; with bridges allowed a
    // water block that has platforms does not count.
    bool lineCrossesWater(const Ogre::Vector3& from, const Ogre::Vector3& to, bool allowBridges) const;
    // The segment itself (not its extension) crosses a wall, fence or
    // contour line of the blocks along it.
    bool lineCrossesWalls(const Ogre::Vector3& from, const Ogre::Vector3& to) const;
    // Appends the neighbours across the block's edges (x side, z side and
    // their diagonal) whose shared edge lies within 5 of the position.
    void addBlocksNearEdges(const Ogre::Vector3& position, WorldBlock* block, std::vector<WorldBlock*>& out) const;
    const std::vector<NetworkResolver>& getNetworkResolvers() const { return networkResolvers; }
    std::vector<NetworkResolver>& getNetworkResolvers() { return networkResolvers; }
    // The route networks built once the static world stands; water first,
    // since it sets the blocks' water flags. The ladders of the static
    // objects join the ground network; the self test checks each network.
    void generateWaterNavMap(bool selfTest);
    void generateGroundNavMap(const std::vector<StaticObject*>& staticObjects, bool selfTest);
    // The ground (walkable objects counted) at point + offset is deep enough
    // for boats.
    bool isDeepWaterAt(const Ogre::Vector3& point, const Ogre::Vector3& offset) const;
    // Deep water at a quarter, half and three quarters of the step; the end
    // point is not tested.
    bool isWaterPathClear(const Ogre::Vector3& point, const Ogre::Vector3& step) const;
    // Not inside an intact, colliding, non-walkable static object of the
    // point's block.
    bool isPointOutsideObjects(const Ogre::Vector3& point) const;
    // Whether a soldier can step from the origin (y its ground height) along
    // the step: walls block unless they can be climbed (extra cost 5.0, and
    // one way when climbable from one side only), wading costs 2.0. The
    // direction code is 0 both ways, 1 only back from the destination, 2
    // only from the origin.
    bool testGroundConnection(const Ogre::Vector3& origin, const Ogre::Vector3& step, float& extraCost,
                              int32_t& direction) const;

    // The static world's lines and platforms; the grid owns them once listed.
    void listTrenchLine(TrenchLine* line) { trenchLines.push_back(line); }
    void listPlatform(Platform* platform) { platforms.push_back(platform); }
    const std::vector<TrenchLine*>& getTrenchLines() const { return trenchLines; }
    const std::vector<Platform*>& getPlatforms() const { return platforms; }
    // Lines only point to their pieces, so they go after the static objects.
    void deleteTrenchLines();
    void deletePlatforms();
    // The fog over the blocks; none before the world is made.
    Fog* getFog() const { return fog.get(); }
    void createFog();
    void deleteFog();

    // Recent fights, each counted by the block it names while it lives. A
    // new event within 30 of a listed one moves that one; without a block
    // it names the block at the position. The ring search finds the nearest
    // event between minimum and maximum (|dx| + |dz|, both exclusive); a
    // maximum of 0 or less searches up to 110.
    void addCombatEvent(const Ogre::Vector3& position, WorldBlock* block, int32_t faction, int32_t value);
    bool findCombatEventNear(const Ogre::Vector3& position, int32_t* faction = nullptr,
                             int32_t* value = nullptr) const;
    bool findCombatEventInRing(const Ogre::Vector3& position, Ogre::Vector3& found, float minimum, int32_t relationMode,
                               int32_t faction, float maximum) const;
    void expireCombatEvents(float dt);
    void clearCombatEvents();
    const std::vector<CombatEvent>& getCombatEvents() const { return combatEvents; }

private:
    friend struct GameTestAccess;

    const std::vector<Vehicle*>& vehicles;
    const std::vector<Grenade*>& grenades;
    std::vector<TerrainLayer> terrainLayers;
    std::unique_ptr<World> world;
    std::vector<WorldBlock*> worldBlocks;
    std::vector<uint8_t> blockFlags;
    // The upper x edge of each block of the first row; serves z as well.
    std::vector<float> blockEdges;
    int32_t blockColumns = BLOCK_GRID_SIZE;
    int32_t blockRows = BLOCK_GRID_SIZE;
    std::vector<std::vector<WorldBlock*>> factionBorderBlocks;
    RoadNetwork* roadNetwork = nullptr;
    RoadNetwork* waterNetwork = nullptr;
    RoadNetwork* groundNetwork = nullptr;
    std::vector<NetworkResolver> networkResolvers;
    std::vector<Platform*> platforms;
    std::vector<TrenchLine*> trenchLines;
    std::unique_ptr<Fog> fog;
    std::vector<CombatEvent> combatEvents;
    // Reused by the neighbourhood and line queries so they do not allocate.
    mutable std::vector<Vehicle*> nearVehiclesScratch;
    mutable std::vector<StaticObject*> rayStaticsScratch;
    mutable std::vector<StaticObject*> coverObjectsScratch;
    mutable std::vector<WorldBlock*> lineBlocksScratch;
    mutable std::vector<TrenchLine*> lineWallsScratch;
};
