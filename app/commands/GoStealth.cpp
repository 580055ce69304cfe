#include "app/commands/GoStealth.h"

#include "app/commands/GameControl.h"
#include "core/Log.h"

namespace Commands {

namespace {
// Indexes into the content's weapon and grenade lists.
const int32_t FIRST_WEAPON = 7;
const int32_t SECOND_WEAPON = 4;
const int32_t DROPPED_GRENADE = 1;
}  // namespace

void GoStealth::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    // Content decides what these indexes name; a list too short for one is
    // skipped rather than read past its end.
    const bool haveFirstWeapon = FIRST_WEAPON < control->getWeaponSpecCount();
    const bool haveSecondWeapon = SECOND_WEAPON < control->getWeaponSpecCount();
    const bool haveGrenade = DROPPED_GRENADE < control->getGrenadeSpecCount();
    if (!haveFirstWeapon)
        log("WARNING, go_stealth, no weapon of index " + std::to_string(FIRST_WEAPON));
    if (!haveSecondWeapon)
        log("WARNING, go_stealth, no weapon of index " + std::to_string(SECOND_WEAPON));
    if (!haveGrenade)
        log("WARNING, go_stealth, no grenade of index " + std::to_string(DROPPED_GRENADE));
    for (int32_t machineId : control->getUserCharacterMachines()) {
        const Ogre::Vector3 dropPoint = control->getUserCharacterPosition(machineId) + Ogre::Vector3(2.0f, 1.0f, 0.0f);
        if (haveFirstWeapon)
            control->spawnWeapon(FIRST_WEAPON, dropPoint);
        for (int i = 0; haveSecondWeapon && i < 2; ++i)
            control->spawnWeapon(SECOND_WEAPON, dropPoint);
        for (int i = 0; haveGrenade && i < 4; ++i)
            control->spawnGrenade(DROPPED_GRENADE, dropPoint);
    }
}

void GoStealth::printUsage() {
    print(name + " ");
}

}  // namespace Commands
