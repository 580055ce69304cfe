/*
 * Describes a spawn point that answers from stored values: it is usable and enabled at all times,
 * and its faction check depends only on the base owner passed in.
 */
#pragma once

#include "world/SpawnPoint.h"

#include <OgreVector.h>

#include <cstdint>

// A forward declaration is enough, since the placement is only taken by reference.
struct Placement;

// A fixed spawn point of the map.
class StaticSpawnPoint : public SpawnPoint {
public:
    StaticSpawnPoint() = default;
    StaticSpawnPoint(int32_t id, const Ogre::Vector3& position, bool flag) : mId(id), mPosition(position), mFlag(flag) {}

    Ogre::Vector3 getPosition() const override { return mPosition; }
    bool isUsable() const override { return true; }
    // A fixed point serves whoever owns the base it lies in.
    bool isFaction(int32_t faction, int32_t baseOwner) const override { return faction == baseOwner; }
    bool isEnabled() const override { return true; }

    int32_t getId() const { return mId; }
    void setId(int32_t id) { mId = id; }
    void setPosition(const Placement& placement);
    bool getFlag() const { return mFlag; }
    void setFlag(bool flag) { mFlag = flag; }

private:
    // Stays -1 until an id is given.
    int32_t mId = -1;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    bool mFlag = false;
};
