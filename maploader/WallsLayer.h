#pragma once

#include "maploader/SvgReaders.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

class TiXmlElement;
class WallConfig;

// A wall queued for merging with the walls whose ends meet its own.
struct WallMergeRecord {
    // Both stop the load, naming the wall, when the polyline they read has
    // no point.
    const Ogre::Vector3& firstPoint() const;
    const Ogre::Vector3& lastPoint() const;

    PolylineList polylines;
    float wallHeight = 0.0f;
    float separatorHeight = 0.0f;
    const WallConfig* wallTemplate = nullptr;
    bool separatorAtStart = true;
    bool separatorAtEnd = true;
    std::string name;
    bool canGoAroundStart = true;
    bool canGoAroundEnd = true;
};

// The settings a platform group's paths give, accumulated over the group.
struct PlatformGroupSettings {
    static const int32_t MODE_DOCK = 0;
    static const int32_t MODE_DECK = 1;
    static const int32_t MODE_BRIDGE = 2;

    std::string type;
    float wallHeight = -1.0f;
    float separatorHeight = -1.0f;
    std::string baseWallTemplate;
    std::string wallTemplate;
    bool wallMerge = false;
    // Which of the four walls the platform gets.
    bool side1 = true;
    bool side2 = true;
    bool end = true;
    bool start = true;
    float height = -1.0f;
    int32_t mode = MODE_DOCK;
    bool aiHandlesAvoidRegions = false;
    bool canGoAroundStart = true;
    bool canGoAroundEnd = true;
    std::string topMaterial = "StonePlatform";
};

// Every item of the path's desc is applied in turn, so a later item wins.
void readPlatformDesc(const TiXmlElement* path, PlatformGroupSettings& settings);
// Equally spaced points at least 8 apart (unless the line is shorter),
// both ends included.
void sampleStraightLine(const Ogre::Vector3& from, const Ogre::Vector3& to, Polyline& out);
// Moves the point by the distance towards the target in x and z.
void moveTowardsXZ(Ogre::Vector3& point, const Ogre::Vector3& target, float distance);
