#pragma once

#include <OgreVector.h>

#include <vector>

class Vehicle;

// Scratch record of the AI's choice of a vehicle to use: what the last
// judgement of a gun saw. No decision reads it back.
struct VehicleTask {
    Vehicle* vehicle = nullptr;
    // Every enemy position or aim point that passed the sight test.
    std::vector<Ogre::Vector3> seenPositions;
    // Those among them that scored above 0.5.
    std::vector<Ogre::Vector3> preferredPositions;
    // The judgement ran within one grid step of an own base.
    bool nearOwnBase = false;
    // Rest aiming direction of the seat's turret.
    Ogre::Vector3 direction = Ogre::Vector3::UNIT_Z;
    // Aiming origin.
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    // The sight cone limit at full detectability.
    float highDot = 0.0f;
};
