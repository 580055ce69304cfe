#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

class Game;
class WorldBlock;

// A base that factions capture and hold.
class GovernArea {
public:
    virtual ~GovernArea() = default;

    void init(Game* game, int32_t id);
    void setKey(const std::string& value) { key = value; }
    void setNames(const std::string& first, const std::string& second);
    // The zone spans the size around the position (y -1000..1000), the inner
    // zone half of it; the block holding the position becomes the base's.
    // Fatal for a zone across 5 or more block borders or a position outside
    // the world: the map is broken.
    void setCaptureZone(const Ogre::Vector3& position, const Ogre::Vector3& size);
    void setCapturable(bool value) { capturable = value; }
    void setSimulationDefenseModifier(float value) { simulationDefenseModifier = value; }
    void setSimulationAttackModifier(float value) { simulationAttackModifier = value; }

    const std::string& getName() const { return name; }
    const std::string& getSecondName() const { return secondName; }
    const std::string& getKey() const { return key; }
    int32_t getId() const { return id; }
    void setId(int32_t value) { id = value; }
    const Ogre::AxisAlignedBox& getCaptureZone() const { return captureZone; }
    const Ogre::AxisAlignedBox& getInnerZone() const { return innerZone; }
    WorldBlock* getWorldBlock() const { return worldBlock; }
    bool isCapturable() const { return capturable; }
    float getSimulationDefenseModifier() const { return simulationDefenseModifier; }
    float getSimulationAttackModifier() const { return simulationAttackModifier; }
    // -1 while no faction holds the base.
    int32_t getOwnerId() const { return ownerId; }
    void setOwnerId(int32_t value) { ownerId = value; }
    // The faction the map gives the base; -1 none.
    int32_t getMapFactionIndex() const { return mapFactionIndex; }
    void setMapFactionIndex(int32_t index) { mapFactionIndex = index; }

private:
    Game* game = nullptr;
    int32_t id = -1;
    Ogre::AxisAlignedBox captureZone;
    Ogre::AxisAlignedBox innerZone;
    WorldBlock* worldBlock = nullptr;
    int32_t mapFactionIndex = -1;
    int32_t ownerId = -1;
    std::string name = "unnamed location";
    std::string secondName = "unnamed location";
    std::string key;
    bool capturable = true;
    float simulationDefenseModifier = 1.0f;
    float simulationAttackModifier = 1.0f;
};
