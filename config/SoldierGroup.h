#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CallSpec;
class CarryItemSpec;
class CharacterSpec;
class Game;
class GrenadeSpec;
class VehicleSpec;
class WeaponSpec;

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
    // The group owns its specification; none until one is given.
    CharacterSpec* getCharacterSpec() const { return mCharacterSpec.get(); }
    void setCharacterSpec(CharacterSpec* spec);
    float getSquadMemberXpCost() const { return mSquadMemberXpCost; }
    void setSquadMemberXpCost(float cost) { mSquadMemberXpCost = cost; }
    float getSquadSizeXpCap() const { return mSquadSizeXpCap; }
    void setSquadSizeXpCap(float cap) { mSquadSizeXpCap = cap; }

    // Each replaces a list of definitions the group may use by a copy; the
    // game owns the definitions.
    void setWeapons(const std::vector<WeaponSpec*>& list) { mWeapons = list; }
    void setProjectiles(const std::vector<GrenadeSpec*>& list) { mProjectiles = list; }
    void setCarryItems(const std::vector<CarryItemSpec*>& list) { mCarryItems = list; }
    void setVehicles(const std::vector<VehicleSpec*>& list) { mVehicles = list; }
    void setCalls(const std::vector<CallSpec*>& list) { mCalls = list; }
    const std::vector<CallSpec*>& getCalls() const { return mCalls; }

    const std::vector<std::string>& getFirstNames() const { return mFirstNames; }
    const std::vector<std::string>& getLastNames() const { return mLastNames; }
    // Replaces both lists by the lines of the two files (resource names).
    void loadNames(Game* game, const std::string& firstFile, const std::string& lastFile);

private:
    int32_t mId;
    std::string mName;
    std::unique_ptr<CharacterSpec> mCharacterSpec;
    float mSquadMemberXpCost = 0.1f;
    float mSquadSizeXpCap = 1.0f;
    std::vector<WeaponSpec*> mWeapons;
    std::vector<GrenadeSpec*> mProjectiles;
    std::vector<CarryItemSpec*> mCarryItems;
    std::vector<VehicleSpec*> mVehicles;
    std::vector<CallSpec*> mCalls;
    std::vector<std::string> mFirstNames;
    std::vector<std::string> mLastNames;
};
