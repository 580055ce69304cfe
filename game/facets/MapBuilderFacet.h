#pragma once

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct BuildingMaterial;
struct GenericNode;
class GovernArea;
class MeshTemplate;
struct NetworkResolver;
struct Placement;
class Platform;
class StaticObject;
struct TreeConfig;
class TrenchLine;
class WallConfig;

// What the map loader builds the static world with, and the map's general
// settings it reads from the drawing.
class MapBuilderFacet {
public:
    virtual void addPlatformToBlocks(Platform* platform) = 0;
    // What one layer of the map made, into every world block its box covers.
    virtual void assignStaticsToBlocks(const std::vector<StaticObject*>& objects, const std::vector<TrenchLine*>& lines,
                                       const std::vector<Platform*>& platforms) = 0;
    // A ladder at the position, on the wall it touches.
    virtual void attachLadder(const Ogre::Vector3& position, bool addVisual, const std::string& name) = 0;
    // Creators of the map's static world. Each new object goes into the
    // game's lists in creation order, which fixes the static-object ids the
    // clients see; the map loader enters them into the blocks afterwards.
    // One trench line per path of wall or fence pieces with separator posts
    // at the points; with a line to extend the pieces go onto it and only
    // new lines are returned.
    virtual std::vector<TrenchLine*> createWallLine(const std::vector<std::vector<Ogre::Vector3>>& paths, float height,
                                                    float separatorHeight, bool closed, const WallConfig& config,
                                                    TrenchLine* line, bool separatorAtStart, bool separatorAtEnd,
                                                    const std::string& id) = 0;
    virtual StaticObject* createBoundary(const Ogre::Vector3& size, const Ogre::Vector3& position,
                                         const Ogre::Quaternion& orientation) = 0;
    // The rectangle (left, top, right, bottom) of the sign's texture gives
    // its width.
    virtual StaticObject* createSign(const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                                     const std::string& texture, const std::string& mode,
                                     const Ogre::Vector4& textureRect) = 0;
    // Size x: half the width of the visual hit box, y: the height. None
    // outside the world grid.
    virtual StaticObject* createTree(const Ogre::Vector3& size, const Ogre::Vector3& position,
                                     const TreeConfig& config) = 0;
    // Size y: the trunk's length; the orientation's local +y runs along the
    // trunk. None outside the world grid.
    virtual TrenchLine* createFallenTree(const Ogre::Vector3& size, const Ogre::Vector3& position,
                                         const Ogre::Quaternion& orientation, const TreeConfig& config) = 0;
    // A deck between pairs of start and end points; a height above 0 makes
    // it flat at that height over the ground under the first start point.
    virtual Platform* createPlatform(const std::vector<Ogre::Vector3>& starts, const std::vector<Ogre::Vector3>& ends,
                                     bool bridge, const std::string& topMaterial, const std::string& id, float height,
                                     const std::string& endMaterial, bool noCollisionSide1, bool noCollisionSide2,
                                     bool noCollisionStart, bool noCollisionEnd, const WallConfig* wallTemplate,
                                     bool aiSeparation) = 0;
    // A crate outside the world grid stops the program.
    virtual StaticObject* createCrate(const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                                      const std::string& id) = 0;
    // The collision body of one placed mesh; the parts go to the visual only.
    virtual StaticObject* createMeshStaticObject(const MeshTemplate& config, const Ogre::Vector3& position,
                                                 const Ogre::Quaternion& orientation,
                                                 const std::vector<std::string>& meshParts) = 0;
    // One box per building: the footprint is width by depth cells of 1.5,
    // standing on the highest ground under its corners.
    virtual StaticObject* createBuilding(int32_t floors, int32_t width, int32_t depth, const Ogre::Vector3& position,
                                         const Ogre::Vector3& offset, const Ogre::Quaternion& orientation,
                                         const BuildingMaterial& material, const std::string& name) = 0;
    // A table with four chairs on the ground, one box for them all.
    virtual StaticObject* createChairSet(const Ogre::Vector3& position, const Ogre::Quaternion& orientation) = 0;
    virtual void addStaticSpawnPoint(const Placement& placement, bool flag, int32_t id) = 0;
    virtual void addVehicleSpawnPoint(const std::string& name, const Ogre::Vector3& position,
                                      const Ogre::Quaternion& orientation, const std::vector<int32_t>& ids) = 0;
    virtual void addNetworkResolver(const NetworkResolver& resolver) = 0;
    virtual void addGenericNode(const GenericNode& node) = 0;
    // A base of the map, with the next id; its zone spans size around centre.
    virtual GovernArea* createBase(const Ogre::Vector3& centre, const Ogre::Vector3& size, const std::string& name,
                                   const std::string& key, int32_t mapFactionIndex, bool capturable) = 0;
    // The map's general settings, written by the materials layer of its
    // drawing.
    virtual const Ogre::ColourValue& getDayColour() const = 0;
    virtual void setDayColour(const Ogre::ColourValue& colour) = 0;
    virtual const Ogre::ColourValue& getNightColour() const = 0;
    virtual void setNightColour(const Ogre::ColourValue& colour) = 0;
    virtual bool getRandomizeFactionIndex() const = 0;
    virtual void setRandomizeFactionIndex(bool on) = 0;
    virtual void setMapFlipped(bool on) = 0;
    virtual void setAmbienceDaySound(const std::string& name) = 0;
    virtual void setAmbienceAlertDaySound(const std::string& name) = 0;
    virtual void setAmbienceNightSound(const std::string& name) = 0;
    virtual void setAmbienceAlertNightSound(const std::string& name) = 0;
    virtual void setDayDuration(float seconds) = 0;
    virtual void setStartingDayPhase(float phase) = 0;
    virtual void setMapName(const std::string& name) = 0;

protected:
    ~MapBuilderFacet() = default;
};
