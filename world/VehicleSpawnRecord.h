#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Vehicle;

// A vehicle spawn point of the map.
struct VehicleSpawnRecord {
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    // The vehicle specification indices the point offers, in order.
    std::vector<int32_t> ids;
    Vehicle* boundVehicle = nullptr;
    // The key by which save games refer to the point.
    std::string name;
    // Specification index to the vehicle last made here for it.
    std::map<int32_t, Vehicle*> boundVehicles;
};
