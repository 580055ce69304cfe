#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BulletSpec;
class CallSpec;
class CarryItemSpec;
class GrenadeSpec;
struct ItemKey;
class ItemSpecification;
class ModelBlueprint;
class RewardConfig;
class SquadConfig;
class StaticObjectSpec;
class StatsCounterConfig;
class TiXmlDocument;
class TiXmlElement;
class VehicleSpec;
class VisualItemSpec;
class WeaponSpec;

// The content the battle was loaded from: packages and map folder, tags,
// definitions by index and kind, configurations and soldier models.
class ContentFacet {
public:
    static constexpr int32_t GAME_VERSION = 118;
    static constexpr const char* SESSION_RESOURCE_GROUP = "sessionResourceGroup";
    virtual const std::vector<std::string>& getPackages() const = 0;
    virtual const std::vector<uint64_t>& getWorkshopItems() const = 0;
    virtual const std::string& getMapResourceLocation() const = 0;
    virtual const std::string& getCustomMapConfig() const = 0;
    // Reads the model's skeleton and the animation set into the blueprint
    // kept under the name; a name already loaded is left as it is.
    virtual void loadModel(const std::string& name, const TiXmlDocument& modelDocument,
                           const TiXmlDocument& animationDocument) = 0;
    // The id of a tag name; a new name gets the number of names known so far.
    virtual int32_t getTagId(const std::string& name) = 0;
    // Appends the element's tag names and their ids (registering new ones).
    virtual void readTags(const TiXmlElement* element, std::vector<std::string>& names, std::vector<int32_t>& ids) = 0;
    // An instance class and key read from the element's two attributes and
    // resolved to a definition index; the key goes to key when asked for.
    virtual void readInstanceSpec(const TiXmlElement* element, const std::string& className, const std::string& keyName,
                                  int32_t& instanceClass, int32_t& index, std::string* key = nullptr) = 0;
    // The index of the definition of the class with exactly that key; no
    // match (or an empty key) leaves the index as it was.
    virtual void resolveInstanceKey(int32_t instanceClass, const std::string& key, int32_t& index) = 0;
    virtual bool hasTag(const std::string& name) const = 0;
    virtual const std::map<std::string, int32_t>& getTagTable() const = 0;
    virtual RewardConfig& getRewardConfig() = 0;
    virtual const RewardConfig& getRewardConfig() const = 0;
    virtual std::vector<SquadConfig*>& getSquadConfigs() = 0;
    virtual const std::vector<SquadConfig*>& getSquadConfigs() const = 0;
    // For the loaders that append definitions.
    virtual std::vector<VehicleSpec*>& getVehicleSpecs() = 0;
    virtual const std::vector<VehicleSpec*>& getVehicleSpecs() const = 0;
    virtual std::vector<StaticObjectSpec*>& getStaticObjectSpecs() = 0;
    virtual const std::vector<StaticObjectSpec*>& getStaticObjectSpecs() const = 0;
    // Null for an index outside the list.
    virtual SquadConfig* getSquadConfig(int32_t index) const = 0;
    virtual std::vector<StatsCounterConfig*>& getStatsCounterConfigs() = 0;
    virtual const std::vector<StatsCounterConfig*>& getStatsCounterConfigs() const = 0;
    // The definition lists the loaders append to; a definition's index is its
    // position.
    virtual std::vector<WeaponSpec*>& getWeaponSpecs() = 0;
    virtual const std::vector<WeaponSpec*>& getWeaponSpecs() const = 0;
    virtual std::vector<GrenadeSpec*>& getProjectileSpecs() = 0;
    virtual const std::vector<GrenadeSpec*>& getProjectileSpecs() const = 0;
    virtual std::vector<CallSpec*>& getCallSpecs() = 0;
    virtual const std::vector<CallSpec*>& getCallSpecs() const = 0;
    virtual std::vector<BulletSpec*>& getBulletSpecs() = 0;
    virtual std::vector<VisualItemSpec*>& getVisualItems() = 0;
    virtual const std::vector<VisualItemSpec*>& getVisualItems() const = 0;
    virtual std::vector<CarryItemSpec*>& getCarryItemSpecs() = 0;
    virtual const std::vector<CarryItemSpec*>& getCarryItemSpecs() const = 0;
    static const char* getSessionResourceGroup() { return SESSION_RESOURCE_GROUP; }
    static int32_t getGameVersion() { return GAME_VERSION; }
    virtual int32_t getDeniedInPenaltyTagId() const = 0;
    // Specification lookups; null for an index outside the list.
    virtual WeaponSpec* getWeaponSpec(int32_t index) const = 0;
    virtual VehicleSpec* getVehicleSpec(int32_t index) const = 0;
    virtual StaticObjectSpec* getStaticObjectSpec(int32_t index) const = 0;
    virtual StaticObjectSpec* getDefaultStaticObjectSpec() const = 0;
    virtual GrenadeSpec* getProjectileSpec(int32_t index) const = 0;
    virtual CarryItemSpec* getCarryItemSpec(int32_t index) const = 0;
    virtual CallSpec* getCallSpec(int32_t index) const = 0;
    // The shared part of the definition a key names; none for kind 4 or an
    // index without a definition.
    virtual ItemSpecification* getItemSpecification(const ItemKey& key) const = 0;
    // 0 when the key names no definition.
    virtual float getItemEncumbrance(const ItemKey& key) const = 0;
    virtual std::vector<WeaponSpec*> findWeaponSpecsBySlot(int32_t slot) const = 0;
    virtual std::vector<GrenadeSpec*> findProjectileSpecsBySlot(int32_t slot) const = 0;
    virtual std::vector<CarryItemSpec*> findCarryItemSpecsBySlot(int32_t slot) const = 0;
    virtual const std::map<std::string, ModelBlueprint*>& getModels() const = 0;

protected:
    ~ContentFacet() = default;
};
