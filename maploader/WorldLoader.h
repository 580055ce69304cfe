#pragma once

#include "maploader/BuildingContours.h"
#include "maploader/Loader.h"
#include "maploader/MapInfo.h"
#include "maploader/MapTemplates.h"
#include "maploader/SvgReaders.h"
#include "maploader/WallsLayer.h"
#include "world/TerrainLayer.h"

#include <OgreAxisAlignedBox.h>
#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BlockGrid;
class ContentTables;
class GameServices;
class MapBuilderFacet;
class ObjectRegistry;
class Platform;
class StaticObject;
class TiXmlElement;
class TrenchLine;
class WallPieceVisual;

namespace Visual {
class GeneratorInterface;
class ManagerInterface;
}

// A ladder of an objects layer, attached to its wall after the whole map is
// read.
struct LadderRecord {
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    bool addVisual = true;
    std::string name;
};

// A sign that does not stand by itself, handed to the visual generator
// after the whole map is read.
struct SignRecord {
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 size = Ogre::Vector3::ZERO;
    std::string texture = "signs.png";
    Ogre::Vector4 textureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    std::string mode;
};

// Reads a map's objects.svg and hands what it finds to the game. One loader
// serves one load: it owns its template tables and records; the objects it
// lists per layer belong to the game.
class WorldLoader : public Loader {
public:
    // The texture atlas of the generic mesh and the built-in rocks.
    static const char* const ATLAS_TEXTURE;
    // The tree configuration the loader registers first; trees without one use it.
    static const char* const DEFAULT_TREE_CONFIG;

    // What the objects walk reads of one rect before its kind's handler
    // runs; world units, the sub-layer's offset included.
    struct ObjectContext {
        const TiXmlElement* element = nullptr;
        std::string id;
        std::string label;
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        Ogre::Vector3 size = Ogre::Vector3::ZERO;
        Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
        // The tag of the top-level group.
        std::string layerName;
    };

    WorldLoader();
    ~WorldLoader() override;

    // Also registers the built-in rock and stone templates.
    void attach(GameServices* game);
    void setPartial() { mPartial = true; }
    // Stops the program when the file has no svg element (a reload looks
    // once more after two seconds).
    void load(const std::string& path, bool reload);
    void loadLayer(const TiXmlElement* group, const std::string& tag, int32_t index, int32_t total);
    // Always true until a region is set; bounds included, x and z only.
    bool isInPartialLoadRegion(const Ogre::Vector3& position) const;
    bool isReloading() const { return mReloading; }
    const Ogre::AxisAlignedBox& getPartialLoadRegion() const { return mPartialLoadRegion; }
    // One generator of the game's visual manager, taken on first use.
    Visual::GeneratorInterface* getVisualGenerator();
    // readPath for the layer readers; the first path of a load that uses a
    // command letter the reader has no handling for is named in a warning.
    void readMapPath(const TiXmlElement* element, PolylineList& list, float step);

    // The layer readers.
    // The direct rect and path children of the sub-layer, each by its kind.
    void loadObjects(const TiXmlElement* subLayer, const std::string& tag);
    // The position's y is a height above the ground, except for a chair
    // set. Null for an empty mesh name and for a mesh that neither collides
    // nor has a visual hit box (that one is only drawn).
    StaticObject* createMeshObject(const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                                   const MeshTemplate& config);
    void loadWallsAndPlatforms(const TiXmlElement* subLayer);
    // Builds the wall now, or queues it for merging; the template may be
    // null only for a platform's walls.
    void addWall(const std::string& name, const PolylineList& polylines, float wallHeight, float separatorHeight,
                 bool closed, const WallConfig* wallTemplate, bool merge, bool canGoAroundStart,
                 bool canGoAroundEnd, bool separatorAtStart, bool separatorAtEnd);
    void loadPlatformGroup(const TiXmlElement* group);
    // Joins the queued walls whose ends meet into single open lines.
    void mergeWalls();
    const std::vector<WallMergeRecord>& getMergeGroups() const { return mMergeGroups; }
    void loadMaterials(const TiXmlElement* group);
    void loadBases(const TiXmlElement* group);
    void loadRoads(const TiXmlElement* group);
    // Joins the polyline (world units) into the game's road network.
    void addNavigationPath(const Polyline& polyline);
    // Only the terrain layers of the map's materials layer.
    void loadTerrainLayers(const std::string& path);
    // Without surfaces only the terrain_layer rects are read (the surface
    // registry is the running game's).
    void loadTerrainMaterials(const TiXmlElement* group, bool surfaces = true);
    // The alpha textures a map file's terrain layers name, after the base
    // layer's, in layer order; false when the file has no svg element. Reads
    // as a load would, touching neither a game nor the surfaces.
    static bool readTerrainAlphaTextures(const std::string& path, std::vector<std::string>& names);
    // Why the map file and the terrain beside it would stop a load (the
    // file's parse, terrain.cfg, the height map, the alpha textures); empty
    // when they pass. Every map change asks before the running game goes.
    static std::string mapFault(const std::string& path);
    // Before the stop: a map file that is missing, or there but unreadable.
    static void logMissingMapFile(const std::string& path);
    // A later layer of the same index replaces the earlier one whole.
    void readTerrainLayer(const TiXmlElement* rect);
    // Acts on the surface registry at once, for the index current at each item.
    void readSurfaceConfig(const TiXmlElement* rect);
    // Name, description and menu visibility from the raw text of the file.
    static MapInfo loadMapInfo(const std::string& path);

    // The lists of the current top-level layer; null entries are ignored.
    void addStaticObject(StaticObject* object);
    void addTrenchLine(TrenchLine* line);
    void addPlatform(Platform* platform);
    void addAvoidRegion(const std::vector<Ogre::Vector3>& points);
    // Every piece of the line as a back line of the visual generator.
    void addBackLineVisuals(TrenchLine* line);
    void postProcessObjects();
    void createAvoidRegionLines();
    // One closed contour line round the union of the objects' footprints
    // and, when the first object is walkable, the open inner lines where a
    // higher one rises inside a lower one. The first object decides the
    // lines' look and flags.
    void createBuildingContours(const std::vector<StaticObject*>& objects, std::vector<TrenchLine*>& lines);
    // The piece along edge c of the closed polygon, from the ground up to
    // the edge's height; the caller owns it until the game does.
    StaticObject* createContourPiece(const ContourPolygon& polygon, size_t c);
    void addContourEdgeVisual(const ContourPolygon& polygon, size_t c, const WallPieceVisual& visual);
    const std::vector<StaticObject*>& getStaticObjects() const { return mStaticObjects; }
    const std::vector<TrenchLine*>& getTrenchLines() const { return mTrenchLines; }
    const std::vector<Platform*>& getPlatforms() const { return mPlatforms; }
    const std::vector<std::vector<Ogre::Vector3>>& getAvoidRegions() const { return mContourLists; }

    // Kept over the whole load and used once after it.
    void addLadderRecord(const LadderRecord& record) { mLadderRecords.push_back(record); }
    void addSignRecord(const SignRecord& record) { mSignRecords.push_back(record); }
    const std::vector<LadderRecord>& getLadderRecords() const { return mLadderRecords; }
    const std::vector<SignRecord>& getSignRecords() const { return mSignRecords; }

    // Templates by exact name. A registration replaces every value of an
    // entry of that name; records handed out earlier show the new values.
    void registerMeshTemplate(const std::string& name, const MeshTemplate& record);
    void registerDecalTemplate(const std::string& name, const DecalTemplate& record);
    void registerTreeConfig(const std::string& name, const TreeConfig& record);
    void registerMeshSetTemplate(const std::string& name, const MeshSetTemplate& record);
    void registerRockConfig(const std::string& name, const RockConfig& record);
    void registerPostTemplate(const std::string& name, const PostTemplate& record);
    void registerWallTemplate(const std::string& name, const WallConfig& record);
    // Null for the empty name (silently) and for an unknown one (with a
    // warning).
    WallConfig* findWallTemplate(const std::string& name);
    MeshTemplate* findMeshTemplate(const std::string& name);
    DecalTemplate* findDecalTemplate(const std::string& name);
    RockConfig* findRockConfig(const std::string& name);
    TreeConfig* findTreeConfig(const std::string& name);
    MeshSetTemplate* findMeshSetTemplate(const std::string& name);
    PostTemplate* findPostTemplate(const std::string& name);

    // The materials layer: template definitions, the map's general settings
    // and, in a partial load, the region to reload.
    class MeshConfigProvider;
    // What a mesh template's "name" key sets.
    static const int32_t MESH_TEMPLATE_DEFINITION = 0;
    static const int32_t MESH_OBJECT = 1;
    void readMaterial(const TiXmlElement* rect, std::map<std::string, BuildingMaterial>& materials);
    void readGeneralSettings(const TiXmlElement* rect, Ogre::ColourValue& dayColour, Ogre::ColourValue& nightColour,
                             bool& randomizeFactionIndex, Ogre::Vector3& globalObjectOffset);
    void setReloadRegion(const Ogre::AxisAlignedBox& box);
    void readWallTemplate(const TiXmlElement* rect);
    void readMeshTemplate(const TiXmlElement* element, MeshTemplate& record, int32_t mode);
    void readMeshSetTemplate(const TiXmlElement* element, MeshSetTemplate& record);
    void readRockConfig(const TiXmlElement* rect, RockConfig& record);
    void readDecalTemplate(const TiXmlElement* element, DecalTemplate& record);
    void readPostTemplate(const TiXmlElement* element, PostTemplate& record, bool readName);
    const std::map<std::string, BuildingMaterial>& getMaterials() const { return mMaterials; }
    const Ogre::Vector3& getGlobalObjectOffset() const { return mGlobalObjectOffset; }

private:
    void loadObjectRect(const TiXmlElement* rect, const std::string& layerName);
    void loadObjectPath(const TiXmlElement* path, const std::string& layerName);
    // The handlers of the object kinds.
    void createMesh(const ObjectContext& context);
    void createMeshFromSet(const ObjectContext& context);
    void createContainer(const ObjectContext& context);
    void createPosts(const std::string& id, const TiXmlElement* path, const PolylineList& polylines);
    void createBuilding(const ObjectContext& context);
    void createRock(const ObjectContext& context);
    void createTree(const ObjectContext& context);
    void createCrate(const ObjectContext& context);
    void createBoundary(const ObjectContext& context);
    void createDecal(const ObjectContext& context);
    void createSign(const ObjectContext& context);
    void createLadder(const ObjectContext& context);
    void createSpawnPoint(const ObjectContext& context);
    void createItemSupplyPoint(const ObjectContext& context);
    void createHitbox(const ObjectContext& context);
    void createNetworkResolver(const ObjectContext& context);
    void createGenericNode(const ObjectContext& context);
    void createGenericNodes(const std::string& id, const TiXmlElement* path, const PolylineList& polylines,
                            const std::string& layerName);
    // The vehicle definitions a vehicle spawn point offers; false when it
    // is not to be made.
    bool readVehicleSpawnIds(const TiXmlElement* element, std::vector<int32_t>& ids);

    template <typename Record>
    static Record* findTemplate(std::map<std::string, Record>& table, const std::string& name, const char* kind);
    void registerBuiltInTemplates();
    void readBuildingMaterial(const TiXmlElement* rect, const std::vector<std::string>& items,
                              std::map<std::string, BuildingMaterial>& materials);
    void readTreeMaterial(const std::vector<std::string>& items);
    void finishLayer();
    void readWallPath(const TiXmlElement* path);
    // A platform group's start and end paths, in world units, and the
    // settings their descriptions give.
    void readPlatformPaths(const TiXmlElement* group, const std::string& id, const Ogre::Quaternion& turn,
                           const Ogre::Vector3& translation, PlatformGroupSettings& settings, PolylineList& starts,
                           PolylineList& ends);
    // The game's wall builder; without a template the defaults serve.
    std::vector<TrenchLine*> buildWallLine(const PolylineList& polylines, float height, float separatorHeight,
                                           bool closed, const WallConfig* wallTemplate, TrenchLine* line,
                                           bool separatorAtStart, bool separatorAtEnd, const std::string& name);
    // Hands a contour line and its pieces to the game's lists, which own
    // them, and to the layer's.
    void adoptContourLine(TrenchLine* line);
    void addContourLineToLayer(TrenchLine* line);
    bool hasArgument(const std::string& word) const;
    // The game's, asked at each use; null without one or without a game.
    Visual::ManagerInterface* getVisualManager() const;

    // All null until the loader is attached. The layer readers build with
    // the grid, the content and the builder; the whole game serves only for
    // the program's arguments, the visual manager and the objects that keep
    // it.
    GameServices* mGame = nullptr;
    BlockGrid* mGrid = nullptr;
    ObjectRegistry* mRegistry = nullptr;
    ContentTables* mContent = nullptr;
    MapBuilderFacet* mBuilder = nullptr;
    bool mPartial = false;
    bool mRegionSet = false;
    bool mReloading = false;
    Ogre::AxisAlignedBox mPartialLoadRegion;
    std::vector<TrenchLine*> mTrenchLines;
    std::vector<StaticObject*> mStaticObjects;
    std::vector<LadderRecord> mLadderRecords;
    std::vector<SignRecord> mSignRecords;
    std::vector<Platform*> mPlatforms;
    std::vector<std::vector<Ogre::Vector3>> mContourLists;
    std::vector<WallMergeRecord> mMergeGroups;
    std::map<std::string, BuildingMaterial> mMaterials;
    std::map<int32_t, TerrainLayer> mTerrainLayers;
    Ogre::Vector3 mLayerOffsetSvg = Ogre::Vector3::ZERO;
    Ogre::Vector3 mLayerOffset = Ogre::Vector3::ZERO;
    Ogre::Vector3 mSubLayerOffsetSvg = Ogre::Vector3::ZERO;
    Ogre::Vector3 mSubLayerOffset = Ogre::Vector3::ZERO;
    Ogre::Vector3 mGlobalObjectOffset = Ogre::Vector3::ZERO;
    std::map<std::string, MeshTemplate> mMeshTemplates;
    std::map<std::string, WallConfig> mWallTemplates;
    std::map<std::string, DecalTemplate> mDecalTemplates;
    std::map<std::string, TreeConfig> mTreeConfigs;
    std::map<std::string, MeshSetTemplate> mMeshSetTemplates;
    std::map<std::string, RockConfig> mRockConfigs;
    std::map<std::string, PostTemplate> mPostTemplates;
    std::unique_ptr<Visual::GeneratorInterface> mVisualGenerator;
    bool mUnhandledPathWarned = false;
};
