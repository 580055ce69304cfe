#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class Character;

// A character's pose in a vehicle seat.
struct SlotPose {
    int32_t animationId = 0;
    std::string animationKey;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Quaternion rotation = Ogre::Quaternion::IDENTITY;
};

// One character seat of a vehicle.
struct VehicleSlot {
    static const int32_t DRIVER = 0;
    static const int32_t PASSENGER = 1;
    static const int32_t GUNNER = 2;

    // Whether the seat's occupant has a person.
    bool hasPerson() const;

    int32_t type = DRIVER;
    // A seated character is hidden: not a target.
    bool hiding = false;
    // Where the seat is entered, in the vehicle's frame.
    SlotPose entering;
    SlotPose seated;
    SlotPose leaving;
    // The turret indexes the seat operates.
    std::vector<int32_t> turrets;
    int32_t attached_on_turret = -1;
    // Set by the vehicle; not owned.
    Character* occupant = nullptr;
    bool allow_weapon = true;
    // Cosine of half the seat's rotation range.
    float rotationRange = -0.5f;
    bool should_fight_vehicles_only = false;
    Ogre::Vector3 marker_offset = Ogre::Vector3::ZERO;
};
