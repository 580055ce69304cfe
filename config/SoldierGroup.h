#pragma once

#include <vector>

class CallSpec;
class CarryItemSpec;
class GrenadeSpec;
class VehicleSpec;
class WeaponSpec;

// A faction's kind of soldier. For now only the definitions it may use.
class SoldierGroup {
public:
    SoldierGroup() = default;
    SoldierGroup(const SoldierGroup&) = delete;
    SoldierGroup& operator=(const SoldierGroup&) = delete;

    // Each replaces a list by a copy; the game owns the definitions.
    void setWeapons(const std::vector<WeaponSpec*>& list) { mWeapons = list; }
    void setProjectiles(const std::vector<GrenadeSpec*>& list) { mProjectiles = list; }
    void setCarryItems(const std::vector<CarryItemSpec*>& list) { mCarryItems = list; }
    void setVehicles(const std::vector<VehicleSpec*>& list) { mVehicles = list; }
    void setCalls(const std::vector<CallSpec*>& list) { mCalls = list; }

private:
    std::vector<WeaponSpec*> mWeapons;
    std::vector<GrenadeSpec*> mProjectiles;
    std::vector<CarryItemSpec*> mCarryItems;
    std::vector<VehicleSpec*> mVehicles;
    std::vector<CallSpec*> mCalls;
};
