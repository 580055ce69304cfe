#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

// One model of a vehicle's visual.
struct VisualModel {
    std::string textureName;
    // Left, top, right, bottom in texture coordinates.
    Ogre::Vector4 textureRect = Ogre::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    float factors[2] = {1.0f, 1.0f};
    std::string meshName;
};

// One textured band of a track.
struct TrackPart {
    std::string texture_filename;
    std::string texture_animation;
    int32_t tire_binding = 0;
    float factor = 1.0f;
};

struct TrackVisual {
    std::vector<TrackPart> parts;
    std::string mesh_filename;
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
};

struct TurretVisual {
    VisualModel model;
    VisualModel brokenModel;
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
};

// The models of a vehicle: chassis, tires, tracks and turrets.
struct VehicleVisual {
    VisualModel chassis;
    VisualModel brokenChassis;
    // One per tire once given.
    std::vector<VisualModel> tires;
    std::vector<TrackVisual> tracks;
    // By turret index.
    std::vector<TurretVisual> turrets;
};
