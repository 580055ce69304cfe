/*
 * Edits the five resource lists of a soldier group from one XML element. It takes copies of the
 * lists, empties the flagged ones, lets applyResourceListChanges add and remove definitions by
 * key, and then sets the results on the group. Clearing comes before the children, so one element
 * can empty a list and name its new content.
 */
#include "config/ResourceChanges.h"

#include "config/SoldierGroup.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CallSpec.h"

namespace {

// Starts from false, so a flag that the query leaves unset clears nothing.
bool readFlag(const TiXmlElement* element, const char* name) {
    bool flag = false;
    queryBoolAttribute(element, name, flag);
    return flag;
}

}  // namespace

void applyResourceChanges(const ContentTables& definitions, SoldierGroup* group, const TiXmlElement* element) {
    if (!group || !element)
        return;
    // Copies, because the getters return const references; the group keeps its old lists until the
    // setters at the end.
    std::vector<WeaponSpec*> weapons = group->getWeapons();
    std::vector<GrenadeSpec*> projectiles = group->getProjectiles();
    std::vector<CarryItemSpec*> carryItems = group->getCarryItems();
    std::vector<VehicleSpec*> vehicles = group->getVehicles();
    std::vector<CallSpec*> calls = group->getCalls();
    if (readFlag(element, "clear_weapons"))
        weapons.clear();
    if (readFlag(element, "clear_grenades"))
        projectiles.clear();
    if (readFlag(element, "clear_carry_items"))
        carryItems.clear();
    if (readFlag(element, "clear_calls"))
        calls.clear();
    if (readFlag(element, "clear_vehicles"))
        vehicles.clear();
    applyResourceListChanges(element, "weapon", definitions.getWeaponSpecs(), weapons);
    applyResourceListChanges(element, "projectile", definitions.getProjectileSpecs(), projectiles);
    applyResourceListChanges(element, "carry_item", definitions.getCarryItemSpecs(), carryItems);
    applyResourceListChanges(element, "vehicle", definitions.getVehicleSpecs(), vehicles);
    applyResourceListChanges(element, "call", definitions.getCallSpecs(), calls);
    group->setWeapons(weapons);
    group->setProjectiles(projectiles);
    group->setCarryItems(carryItems);
    group->setVehicles(vehicles);
    group->setCalls(calls);
}
