#pragma once

#include "config/RewardConfig.h"

#include <cstdint>
#include <OgreVector.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class BulletSpec;
class CallSpec;
class CarryItemSpec;
class GrenadeSpec;
struct ItemKey;
class ItemSpecification;
class ModelBlueprint;
class SquadConfig;
class StaticObjectSpec;
class StatsCounterConfig;
class TiXmlDocument;
class TiXmlElement;
class VehicleSpec;
class VisualItemSpec;
class WeaponSpec;

// The content the battle was loaded from: packages and map folder, tags,
// definitions by index and kind, configurations and soldier models. The game
// owns one and hands it out by reference.
class ContentTables {
public:
    static constexpr int32_t GAME_VERSION = 118;
    static constexpr const char* SESSION_RESOURCE_GROUP = "sessionResourceGroup";

    ContentTables();
    // Deletes the definitions and models the owner's teardown left.
    ~ContentTables();
    ContentTables(const ContentTables&) = delete;
    ContentTables& operator=(const ContentTables&) = delete;

    const std::vector<std::string>& getPackages() const { return packages; }
    void setPackages(const std::vector<std::string>& names) { packages = names; }
    const std::vector<uint64_t>& getWorkshopItems() const { return workshopItems; }
    void setWorkshopItems(const std::vector<uint64_t>& ids) { workshopItems = ids; }
    const std::string& getMapResourceLocation() const { return mapResourceLocation; }
    void setMapResourceLocation(const std::string& location) { mapResourceLocation = location; }
    const std::string& getCustomMapConfig() const { return customMapConfig; }
    void setCustomMapConfig(const std::string& text) { customMapConfig = text; }
    bool hasCustomMapConfig() const { return !customMapConfig.empty(); }
    // Reads the model's skeleton and the animation set into the blueprint
    // kept under the name; a name already loaded is left as it is.
    void loadModel(const std::string& name, const TiXmlDocument& modelDocument,
                   const TiXmlDocument& animationDocument);
    void deleteModels();
    // Every definition list and configuration list, emptied.
    void deleteDefinitions();
    // The id of a tag name; a new name gets the number of names known so far.
    int32_t getTagId(const std::string& name);
    // Appends the element's tag names and their ids (registering new ones).
    void readTags(const TiXmlElement* element, std::vector<std::string>& names, std::vector<int32_t>& ids);
    // An instance class and key read from the element's two attributes and
    // resolved to a definition index; the key goes to key when asked for.
    void readInstanceSpec(const TiXmlElement* element, const std::string& className, const std::string& keyName,
                          int32_t& instanceClass, int32_t& index, std::string* key = nullptr);
    // The index of the definition of the class with exactly that key; no
    // match (or an empty key) leaves the index as it was.
    void resolveInstanceKey(int32_t instanceClass, const std::string& key, int32_t& index);
    bool hasTag(const std::string& name) const;
    const std::map<std::string, int32_t>& getTagTable() const { return tags; }
    RewardConfig& getRewardConfig() { return rewardConfig; }
    const RewardConfig& getRewardConfig() const { return rewardConfig; }
    std::vector<SquadConfig*>& getSquadConfigs() { return squadConfigs; }
    const std::vector<SquadConfig*>& getSquadConfigs() const { return squadConfigs; }
    // For the loaders that append definitions.
    std::vector<VehicleSpec*>& getVehicleSpecs() { return vehicleSpecs; }
    const std::vector<VehicleSpec*>& getVehicleSpecs() const { return vehicleSpecs; }
    std::vector<StaticObjectSpec*>& getStaticObjectSpecs() { return staticObjectSpecs; }
    const std::vector<StaticObjectSpec*>& getStaticObjectSpecs() const { return staticObjectSpecs; }
    // Null for an index outside the list.
    SquadConfig* getSquadConfig(int32_t index) const;
    std::vector<StatsCounterConfig*>& getStatsCounterConfigs() { return statsCounterConfigs; }
    const std::vector<StatsCounterConfig*>& getStatsCounterConfigs() const { return statsCounterConfigs; }
    // The definition lists the loaders append to; a definition's index is its
    // position.
    std::vector<WeaponSpec*>& getWeaponSpecs() { return weaponSpecs; }
    const std::vector<WeaponSpec*>& getWeaponSpecs() const { return weaponSpecs; }
    std::vector<GrenadeSpec*>& getProjectileSpecs() { return grenadeSpecs; }
    const std::vector<GrenadeSpec*>& getProjectileSpecs() const { return grenadeSpecs; }
    std::vector<CallSpec*>& getCallSpecs() { return callSpecs; }
    const std::vector<CallSpec*>& getCallSpecs() const { return callSpecs; }
    std::vector<BulletSpec*>& getBulletSpecs() { return bulletSpecs; }
    std::vector<VisualItemSpec*>& getVisualItems() { return visualItemSpecs; }
    const std::vector<VisualItemSpec*>& getVisualItems() const { return visualItemSpecs; }
    std::vector<CarryItemSpec*>& getCarryItemSpecs() { return carryItemSpecs; }
    const std::vector<CarryItemSpec*>& getCarryItemSpecs() const { return carryItemSpecs; }
    int32_t getBulletSpecCount() const { return int32_t(bulletSpecs.size()); }
    int32_t getVisualItemCount() const { return int32_t(visualItemSpecs.size()); }
    static const char* getSessionResourceGroup() { return SESSION_RESOURCE_GROUP; }
    static int32_t getGameVersion() { return GAME_VERSION; }
    int32_t getDeniedInPenaltyTagId() const { return deniedInPenaltyTagId; }
    void setDeniedInPenaltyTagId(int32_t id) { deniedInPenaltyTagId = id; }
    int32_t getTargetTagId() const { return targetTagId; }
    void setTargetTagId(int32_t id) { targetTagId = id; }
    // The tagged map layers ("layer2.night") the map configuration includes.
    const std::set<std::string>& getLayerTags() const { return layerTags; }
    std::set<std::string>& getLayerTags() { return layerTags; }
    // The map's texture groups and building styles, as its materials give them.
    std::map<std::string, std::vector<Ogre::Vector2>>& getTextureGroups() { return textureGroups; }
    std::map<std::string, std::vector<std::vector<std::string>>>& getTextureSequences() { return textureSequences; }
    // Specification lookups; null for an index outside the list.
    WeaponSpec* getWeaponSpec(int32_t index) const;
    VehicleSpec* getVehicleSpec(int32_t index) const;
    StaticObjectSpec* getStaticObjectSpec(int32_t index) const;
    StaticObjectSpec* getDefaultStaticObjectSpec() const;
    VisualItemSpec* getVisualItem(int32_t index) const;
    BulletSpec* getBulletSpec(int32_t index) const;
    GrenadeSpec* getProjectileSpec(int32_t index) const;
    CarryItemSpec* getCarryItemSpec(int32_t index) const;
    CallSpec* getCallSpec(int32_t index) const;
    // The shared part of the definition a key names; none for kind 4 or an
    // index without a definition.
    ItemSpecification* getItemSpecification(const ItemKey& key) const;
    // 0 when the key names no definition.
    float getItemEncumbrance(const ItemKey& key) const;
    std::vector<WeaponSpec*> findWeaponSpecsBySlot(int32_t slot) const;
    std::vector<GrenadeSpec*> findProjectileSpecsBySlot(int32_t slot) const;
    std::vector<CarryItemSpec*> findCarryItemSpecsBySlot(int32_t slot) const;
    const std::map<std::string, ModelBlueprint*>& getModels() const { return models; }

private:
    friend struct GameTestAccess;

    std::vector<WeaponSpec*> weaponSpecs;
    std::vector<GrenadeSpec*> grenadeSpecs;
    std::vector<CarryItemSpec*> carryItemSpecs;
    std::vector<CallSpec*> callSpecs;
    std::vector<BulletSpec*> bulletSpecs;
    std::vector<VehicleSpec*> vehicleSpecs;
    std::vector<VisualItemSpec*> visualItemSpecs;
    std::vector<StaticObjectSpec*> staticObjectSpecs;
    std::vector<SquadConfig*> squadConfigs;
    RewardConfig rewardConfig;
    std::vector<StatsCounterConfig*> statsCounterConfigs;
    std::map<std::string, ModelBlueprint*> models;
    std::string mapResourceLocation;
    std::vector<std::string> packages;
    std::string customMapConfig;
    std::vector<uint64_t> workshopItems;
    std::map<std::string, int32_t> tags;
    int32_t deniedInPenaltyTagId = -1;
    int32_t targetTagId = -1;
    std::set<std::string> layerTags;
    std::map<std::string, std::vector<Ogre::Vector2>> textureGroups;
    std::map<std::string, std::vector<std::vector<std::string>>> textureSequences;
};
