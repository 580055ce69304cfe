#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CallSpec;
class CarryItemSpec;
class CharacterAiSpec;
class CharacterSpec;
class ContentTables;
class GrenadeSpec;
class TiXmlElement;
class VehicleSpec;
class WeaponSpec;

// A discrete choice of value ranges: each key is the running sum of the
// weights added so far, so a draw below the largest key picks the first
// range whose key is above it, then a value within that range.
class AttributeDistribution {
public:
    struct Range {
        float min = 0.0f;
        float max = 0.0f;
    };

    // A weight that leaves the running sum where it is replaces the range
    // of the entry already there.
    void add(float weight, float min, float max);
    // 0.0 without drawing when empty.
    float pick() const;
    const std::map<float, Range>& getEntries() const { return mEntries; }
    void clear() { mEntries.clear(); }

private:
    std::map<float, Range> mEntries;
};

// Person item slots: 0 primary weapon, 1 secondary weapon, 2 grenade,
// 3 fourth slot, 4 carry item.
const int32_t SOLDIER_SLOT_COUNT = 5;

// One body model of a group: the items its wearer must hold (-1: no demand
// on that slot) and the authority range it is for (low negative: any).
struct SoldierModel {
    std::string name;
    std::vector<int32_t> slotRequirements;
    float rankLow = -1.0f;
    float rankHigh = -1.0f;
};

// Five times -1: no demand on any slot, or no item in any slot.
std::vector<int32_t> makeEmptySlotIndexList();

// One kind of soldier of a faction; every faction has its group "default"
// with id 0.
class SoldierGroup {
public:
    SoldierGroup(int32_t id, const std::string& name);
    ~SoldierGroup();
    SoldierGroup(const SoldierGroup&) = delete;
    SoldierGroup& operator=(const SoldierGroup&) = delete;

    int32_t getId() const { return mId; }
    const std::string& getName() const { return mName; }
    float getSpawnScore() const { return mSpawnScore; }
    void setSpawnScore(float score) { mSpawnScore = score; }
    float getSpawnScoreSum() const { return mSpawnScoreSum; }
    void setSpawnScoreSum(float sum) { mSpawnScoreSum = sum; }

    const std::vector<SoldierModel>& getModels() const { return mModels; }
    void addModel(const std::string& name, const std::vector<int32_t>& slotRequirements, float rankLow,
                  float rankHigh);
    // The index of the model that fits the soldier's slot indexes and
    // authority best; ties are drawn at random. Always one draw; 0 when no
    // model fits.
    int32_t chooseModel(const std::vector<int32_t>& slots, float authority) const;

    // The group owns its specifications; none until one is given. Setting
    // one deletes the one held before. Without one of its own the group
    // hands out the built-in character specification, so no reader sees
    // none.
    CharacterSpec* getCharacterSpec() const;
    bool hasCharacterSpec() const { return mCharacterSpec != nullptr; }
    void setCharacterSpec(CharacterSpec* spec);
    CharacterAiSpec* getCharacterAiSpec() const { return mCharacterAiSpec.get(); }
    void setCharacterAiSpec(CharacterAiSpec* spec);

    // Everything but the id, the name and the spawn score sum. A source
    // without a character specification leaves this group without one (its
    // soldiers use the default); one without an AI specification gives this
    // group a default one.
    void copyFrom(const SoldierGroup& source);

    // By Person item slot: the chance that a new soldier gets that slot's
    // item.
    const std::map<int32_t, float>& getItemClassExistence() const { return mItemClassExistence; }
    void setItemClassExistence(int32_t slot, float probability) { mItemClassExistence[slot] = probability; }
    float getBackpackItemProbability() const { return mBackpackItemProbability; }
    void setBackpackItemProbability(float probability) { mBackpackItemProbability = probability; }
    AttributeDistribution& getRpDistribution() { return mRpDistribution; }
    AttributeDistribution& getXpDistribution() { return mXpDistribution; }
    const AttributeDistribution& getRpDistribution() const { return mRpDistribution; }
    const AttributeDistribution& getXpDistribution() const { return mXpDistribution; }

    // The definitions the group may use, in the order they were enabled;
    // the game owns them. Each setter replaces a list by a copy.
    const std::vector<WeaponSpec*>& getWeapons() const { return mWeapons; }
    const std::vector<GrenadeSpec*>& getProjectiles() const { return mProjectiles; }
    const std::vector<CarryItemSpec*>& getCarryItems() const { return mCarryItems; }
    const std::vector<VehicleSpec*>& getVehicles() const { return mVehicles; }
    const std::vector<CallSpec*>& getCalls() const { return mCalls; }
    void setWeapons(const std::vector<WeaponSpec*>& list) { mWeapons = list; }
    void setProjectiles(const std::vector<GrenadeSpec*>& list) { mProjectiles = list; }
    void setCarryItems(const std::vector<CarryItemSpec*>& list) { mCarryItems = list; }
    void setVehicles(const std::vector<VehicleSpec*>& list) { mVehicles = list; }
    void setCalls(const std::vector<CallSpec*>& list) { mCalls = list; }
    // A save game's resources element: replaces all five lists (an absent
    // element changes nothing).
    void readResources(const TiXmlElement* element, const ContentTables* content);
    // Appends a resources element with the group's name, id and lists.
    void writeResources(TiXmlElement* parent) const;

    const std::vector<std::string>& getFirstNames() const { return mFirstNames; }
    const std::vector<std::string>& getLastNames() const { return mLastNames; }
    void setNames(const std::vector<std::string>& first, const std::vector<std::string>& last);
    // Replaces both lists by the lines of the two files (resource names).
    void loadNames(const std::string& firstFile, const std::string& lastFile);
    // "first last", either part left out when its list is empty; one draw
    // per non-empty list.
    std::string pickRandomName() const;

    float getSquadMemberXpCost() const { return mSquadMemberXpCost; }
    void setSquadMemberXpCost(float cost) { mSquadMemberXpCost = cost; }
    float getSquadSizeXpCap() const { return mSquadSizeXpCap; }
    void setSquadSizeXpCap(float cap) { mSquadSizeXpCap = cap; }
    // Negative: no limit.
    float getMaxXp() const { return mMaxXp; }
    void setMaxXp(float value) { mMaxXp = value; }
    float getMaxRp() const { return mMaxRp; }
    void setMaxRp(float value) { mMaxRp = value; }

private:
    int32_t mId;
    std::string mName;
    float mSpawnScore = 1.0f;
    float mSpawnScoreSum = 1.0f;
    std::vector<SoldierModel> mModels;
    std::unique_ptr<CharacterSpec> mCharacterSpec;
    std::unique_ptr<CharacterAiSpec> mCharacterAiSpec;
    std::map<int32_t, float> mItemClassExistence;
    float mBackpackItemProbability = 0.04f;
    AttributeDistribution mRpDistribution;
    AttributeDistribution mXpDistribution;
    std::vector<WeaponSpec*> mWeapons;
    std::vector<GrenadeSpec*> mProjectiles;
    std::vector<CarryItemSpec*> mCarryItems;
    std::vector<VehicleSpec*> mVehicles;
    std::vector<CallSpec*> mCalls;
    std::vector<std::string> mFirstNames;
    std::vector<std::string> mLastNames;
    float mSquadMemberXpCost = 0.1f;
    float mSquadSizeXpCap = 1.0f;
    float mMaxXp = -1.0f;
    float mMaxRp = -1.0f;
};
