/*
 * Turns the weapon, turret and character_slot children of a vehicle element into entries of the
 * definition's turret and seat lists. readVehicleTurrets and readVehicleSlots append as they go,
 * so links between seats, turrets and weapons are stored as read. checkVehicleIndexes then
 * compares them with the final counts and has to run after both. Angles come in as radians and are
 * stored either as quaternions about the y axis or as the cosine of half a range.
 */
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/ReaderSupport.h"
#include "definitions/VehicleReaders.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "soldiers/Person.h"

#include <tinyxml.h>

#include <cmath>

namespace {

Ogre::Quaternion rotationAboutY(float angle) {
    Ogre::Quaternion rotation;
    rotation.FromAngleAxis(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y);
    return rotation;
}

// Both element readers add through here, so that the two lists stay the same length; pushing to
// turrets alone would pair later sounds with the wrong turret.
void addTurret(VehicleSpec& spec, const TurretSpec& turret) {
    spec.turrets.push_back(turret);
    spec.turretRotationSounds.push_back(std::string());
}

void logTurretValue(const std::string& name, const std::string& value) {
    logVerbose("  " + name + " = " + value);
}

// The weapon is named by index or by key. A negative or absent index falls back to the key; any
// other index counts only among the weapons of slot 2, not in the whole list.
void readWeaponElement(const ContentTables& content, const TiXmlElement* element, VehicleSpec& spec) {
    TurretSpec turret;
    readIntAttribute(element, "turret_index", turret.turretIndex);
    readVector3Attribute(element, "turret_offset", turret.turretOffset);
    readVector3Attribute(element, "offset", turret.weaponOffset);
    // No recoil attribute is read for weapon elements, so they get 0.1 in place of the struct's 0.
    turret.weapon_recoil = 0.1f;
    int32_t index = -1;
    readIntAttribute(element, "index", index);
    if (index < 0) {
        findWeaponSpecIndexByKey(getAttribute(element, "key"), content.getWeaponSpecs(), turret.weaponIndex);
    } else {
        // With two slot 2 weapons whose getIndex() is 4 and 9, index 1 stores 9, while index 2 is
        // out of bounds and ends in fatalError().
        const std::vector<WeaponSpec*> turretWeapons = content.findWeaponSpecsBySlot(2);
        if (size_t(index) >= turretWeapons.size()) {
            log("CHECK, vehicle weapon index=" + std::to_string(index) + " out of bounds, turret weapon count=" +
                std::to_string(turretWeapons.size()) + ", key=" + spec.key);
            fatalError();
        }
        turret.weaponIndex = turretWeapons[size_t(index)]->getIndex();
    }
    addTurret(spec, turret);
    logVerbose(" weapon");
    logTurretValue("turret_index", printed(turret.turretIndex));
    logTurretValue("turret_offset", printed(turret.turretOffset));
    logTurretValue("weapon_offset", printed(turret.weaponOffset));
    logTurretValue("weapon_index", printed(turret.weaponIndex));
}

void readTurretElement(const ContentTables& content, const TiXmlElement* element, int32_t turretIndex,
                       VehicleSpec& spec) {
    TurretSpec turret;
    turret.turretIndex = turretIndex;
    readVector3Attribute(element, "offset", turret.turretOffset);
    readVector3Attribute(element, "weapon_offset", turret.weaponOffset);
    readFloatAttribute(element, "weapon_recoil", turret.weapon_recoil);
    readFloatAttribute(element, "physics_recoil", turret.physics_recoil);
    readIntAttribute(element, "weapon_index", turret.weaponIndex);
    // Looked up after weapon_index and into the same member, so a key that is found wins over the
    // number.
    findWeaponSpecIndexByKey(getAttribute(element, "weapon_key"), content.getWeaponSpecs(), turret.weaponIndex);
    readFloatAttribute(element, "max_rotation_step", turret.max_rotation_step);
    readFloatAttribute(element, "rotation_range", turret.rotationRange);
    // The member holds an angle up to here and a cosine afterwards, so the test has to come first.
    // A range of 1.0 becomes cos(0.5), about 0.878, and a range of 0 becomes 1. The default of -1
    // fails the test and stays, which is also the cosine for a full circle. The rotation attribute
    // is read only for a limited turret.
    if (turret.rotationRange >= 0.0f) {
        turret.limited = true;
        turret.rotationRange = std::cos(turret.rotationRange / 2.0f);
        float rotation = 0.0f;
        readFloatAttribute(element, "rotation", rotation);
        turret.midRotation = rotationAboutY(rotation);
    }
    readFloatAttribute(element, "aim_shoot_threshold", turret.aim_shoot_threshold);
    readIntAttribute(element, "parent_turret_index", turret.parent_turret_index);
    addTurret(spec, turret);
    logVerbose(" weapon");
    logTurretValue("turret_index", printed(turret.turretIndex));
    logTurretValue("parent_turret_index", printed(turret.parent_turret_index));
    logTurretValue("turret_offset", printed(turret.turretOffset));
    logTurretValue("weapon_offset", printed(turret.weaponOffset));
    logTurretValue("weapon_index", printed(turret.weaponIndex));
    logTurretValue("weapon_recoil", printed(turret.weapon_recoil));
    logTurretValue("physics_recoil", printed(turret.physics_recoil));
    logTurretValue("max_rotation_step", printed(turret.max_rotation_step));
    logTurretValue("mid_rotation", printed(turret.midRotation));
    logTurretValue("rotation_range", printed(turret.rotationRange));
}

// The reference lets a state element edit the slot's pose in place. A missing or unknown class
// edits the seated pose.
SlotPose& poseOfState(VehicleSlot& slot, const std::string& className) {
    if (className == "entering")
        return slot.entering;
    if (className == "leaving")
        return slot.leaving;
    return slot.seated;
}

void readSlot(const TiXmlElement* element, VehicleSpec& spec) {
    VehicleSlot slot;
    const std::string type = getAttribute(element, "type");
    // An absent or unknown type makes a passenger seat, not the driver seat that the struct
    // defaults to.
    slot.type = type == "gunner" ? VehicleSlot::GUNNER : type == "driver" ? VehicleSlot::DRIVER : VehicleSlot::PASSENGER;
    queryBoolAttribute(element, "hiding", slot.hiding);
    queryBoolAttribute(element, "allow_weapon", slot.allow_weapon);
    queryBoolAttribute(element, "should_fight_vehicles_only", slot.should_fight_vehicles_only);
    readVector3Attribute(element, "marker_offset", slot.marker_offset);
    slot.entering.animationId = 5;
    slot.leaving.animationId = 5;

    // The plain position is the fallback for both entering and seated, so it is read and copied
    // before the specific attributes. With position x = 1 and enter_position x = 2, the character
    // enters at 2, sits at 1 and leaves from 1, since leaving copies the seated value.
    readVector3Attribute(element, "position", slot.entering.position);
    slot.seated.position = slot.entering.position;
    readVector3Attribute(element, "enter_position", slot.entering.position);
    readVector3Attribute(element, "seat_position", slot.seated.position);
    slot.leaving.position = slot.seated.position;

    // Without the attribute the default cosine of -0.5 stays, which is a range of 240 degrees; a
    // given range of 0 stores 1.
    float rotationRange = 0.0f;
    if (readFloatAttribute(element, "rotation_range", rotationRange))
        slot.rotationRange = std::cos(rotationRange / 2.0f);
    float rotation = 0.0f;
    readFloatAttribute(element, "rotation", rotation);
    // Not derived from rotation: without exit_rotation the leaving pose has angle 0.
    float exitRotation = 0.0f;
    readFloatAttribute(element, "exit_rotation", exitRotation);
    slot.entering.rotation = rotationAboutY(rotation);
    slot.seated.rotation = rotationAboutY(rotation);
    slot.leaving.rotation = rotationAboutY(exitRotation);
    readIntAttribute(element, "animation_id", slot.seated.animationId);
    slot.seated.animationKey = getAttribute(element, "animation_key");

    // State elements come last and override the poses built above. Rotation and animation key are
    // replaced outright: a seated state without a rotation turns a seat read with 1.57 back to 0.
    // Moving the seated position here does not move the leaving one, which was copied earlier.
    for (const TiXmlElement* state = element->FirstChildElement("state"); state;
         state = state->NextSiblingElement("state")) {
        SlotPose& pose = poseOfState(slot, getAttribute(state, "class"));
        readVector3Attribute(state, "position", pose.position);
        float stateRotation = 0.0f;
        readFloatAttribute(state, "rotation", stateRotation);
        pose.rotation = rotationAboutY(stateRotation);
        pose.animationKey = getAttribute(state, "animation_key");
    }
    readIntAttribute(element, "attached_on_turret", slot.attached_on_turret);

    if (slot.type == VehicleSlot::GUNNER) {
        // The size before addSlot is the index this seat is about to get.
        const std::string seat = std::to_string(spec.slots.size());
        const TiXmlElement* turret = element->FirstChildElement("turret");
        // Only a gunner with no turret child at all is bound to turret 0. One whose children all
        // lack an index, or have a negative one, ends up with an empty list.
        if (!turret) {
            slot.turrets.push_back(0);
            logVerbose("no turret association defined, binding turret 0 with slot " + seat);
        }
        for (; turret; turret = turret->NextSiblingElement("turret")) {
            int32_t index = -1;
            readIntAttribute(turret, "index", index);
            if (index < 0)
                continue;
            slot.turrets.push_back(index);
            logVerbose("turret " + std::to_string(index) + " to be associated with slot " + seat);
        }
    }
    spec.addSlot(slot);
}

// Index into a list of the given size, or -1 (none) as it is; anything else
// becomes -1 with a warning.
void checkIndex(int32_t& index, size_t size, const std::string& what, const std::string& key) {
    if (index == -1 || (index >= 0 && size_t(index) < size))
        return;
    log("WARNING, " + what + "=" + std::to_string(index) + " out of bounds, count=" + std::to_string(size) +
        ", key=" + key);
    index = -1;
}

}  // namespace

// Weapon elements take the first places in the list, while the counter for turret elements starts
// at 0 regardless. With one weapon and two turrets, the turrets sit at positions 1 and 2 and carry
// turretIndex 0 and 1.
void readVehicleTurrets(const ContentTables& content, const TiXmlElement* vehicle, VehicleSpec& spec) {
    for (const TiXmlElement* weapon = vehicle->FirstChildElement("weapon"); weapon;
         weapon = weapon->NextSiblingElement("weapon")) {
        readWeaponElement(content, weapon, spec);
    }
    int32_t turretIndex = 0;
    for (const TiXmlElement* turret = vehicle->FirstChildElement("turret"); turret;
         turret = turret->NextSiblingElement("turret")) {
        readTurretElement(content, turret, turretIndex++, spec);
    }
}

void readVehicleSlots(const TiXmlElement* vehicle, VehicleSpec& spec) {
    for (const TiXmlElement* slot = vehicle->FirstChildElement("character_slot"); slot;
         slot = slot->NextSiblingElement("character_slot")) {
        readSlot(slot, spec);
    }
}

// Needs the weapon definitions and all of the vehicle's turrets in place, as their counts are the
// limits used here.
void checkVehicleIndexes(const ContentTables& content, VehicleSpec& spec) {
    const size_t weapons = content.getWeaponSpecs().size();
    const size_t turrets = spec.turrets.size();
    for (TurretSpec& turret : spec.turrets) {
        checkIndex(turret.weaponIndex, weapons, "turret weapon_index", spec.key);
        checkIndex(turret.parent_turret_index, turrets, "parent_turret_index", spec.key);
    }
    for (VehicleSlot& slot : spec.slots) {
        checkIndex(slot.attached_on_turret, turrets, "attached_on_turret", spec.key);
        std::vector<int32_t> kept;
        // The loop variable is a copy, so a bad entry disappears by not being kept, and the others
        // stay in order. With 2 turrets, the entries 0, 3, 1 become 0, 1. The turret 0 bound to a
        // gunner by default is dropped as well when the vehicle has no turrets.
        for (int32_t index : slot.turrets) {
            checkIndex(index, turrets, "gunner turret index", spec.key);
            if (index >= 0)
                kept.push_back(index);
        }
        slot.turrets.swap(kept);
    }
}
