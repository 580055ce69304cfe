#pragma once

#include <OgreVector3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Character;

// Performs the world changes that clients must see and records each one as
// an event for them. Replaying applies a received event without recording it
// again.
class Interaction {
public:
    Interaction() = default;
    virtual ~Interaction() = default;
    Interaction(const Interaction&) = delete;
    Interaction& operator=(const Interaction&) = delete;

    // Clients reload with the server's map and overlays, then reconnect.
    void changeMap(const std::string& mapPath, const std::vector<std::string>& overlays,
                   const std::vector<uint64_t>& contentIds, const std::string& contentIdText, bool replaying);
    // Loss type 0: last base lost, 1: time ran out.
    void factionLost(int32_t factionId, int32_t lossType, bool replaying);
    // Win type 0: map conquered, 1: defence timer.
    void factionWon(int32_t factionId, int32_t winType, bool replaying);
    // Faction -1 shows the text to everyone; a negative x means no position.
    void showMessage(int32_t kind, const std::string& textKey, int32_t factionId, const Ogre::Vector3& position,
                     Character* character, float priority,
                     const std::vector<std::pair<std::string, std::string>>& replacements, bool replaying);
    // A negative sync id takes the next free id.
    void spawnWeapon(int32_t specIndex, const Ogre::Vector3& position, const Ogre::Vector3& direction, bool loaded,
                     const std::string& key, int32_t syncId, bool replaying);
    void spawnGrenade(int32_t specIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity, bool flag,
                      Character* thrower, const std::string& key, int32_t syncId, bool replaying);
};
