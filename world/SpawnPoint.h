#pragma once

#include <OgreVector.h>

#include <cstdint>

// A place where the game can put new soldiers.
class SpawnPoint {
public:
    virtual ~SpawnPoint() = default;
    virtual Ogre::Vector3 getPosition() const = 0;
    virtual bool isUsable() const = 0;
    // baseOwner: the owner of the base under the point.
    virtual bool isFaction(int32_t faction, int32_t baseOwner) const = 0;
    // False for points reserved for players.
    virtual bool isEnabled() const = 0;
};
