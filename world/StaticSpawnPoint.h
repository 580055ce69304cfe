#pragma once

#include "world/SpawnPoint.h"

#include <OgreVector.h>

#include <cstdint>

// A fixed spawn point of the map.
class StaticSpawnPoint : public SpawnPoint {
public:
    StaticSpawnPoint() = default;
    StaticSpawnPoint(int32_t id, const Ogre::Vector3& position, bool flag) : mId(id), mPosition(position), mFlag(flag) {}

    int32_t getId() const { return mId; }

private:
    int32_t mId = -1;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    bool mFlag = false;
};
