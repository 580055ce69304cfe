#pragma once

#include "definitions/EffectTable.h"
#include "definitions/SoundTable.h"
#include "items/ItemSpecification.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

// One round of a call: what it brings, named by key or else by tag, and when.
struct CallRound {
    int32_t instances = 8;
    // An instance class (projectile 0, soldier 1, ... none 8).
    int32_t instanceClass = 0;
    std::string key;
    std::string tag;
    // The definitions the key or tag names, filled once all are loaded.
    std::vector<int32_t> indexes;
    bool activated = true;
    Ogre::Vector3 instanceSpread = Ogre::Vector3(8.0f, 7.0f, 8.0f);
    Ogre::Vector3 commonSpread = Ogre::Vector3::ZERO;
    float horizontalOffsetAtSpawn = 20.0f;
    float verticalOffsetAtSpawn = 60.0f;
    float initialSpeedToTarget = 37.5f;
    float launchTime = 5.0f;
    float spawnTime = 8.0f;
    EffectTable launchEffects;
    // Key 0 plays at launch, key 1 at spawn.
    SoundTable sounds;
    std::string spawnComment;
    // Each command element as XML text.
    std::vector<std::string> commands;
};

// A radio call's definition; it begins with its item part, whose slot is the
// call's position in the game's call list.
class CallSpec : public ItemSpecification {
public:
    CallSpec() = default;
    CallSpec(const CallSpec&) = delete;
    CallSpec& operator=(const CallSpec&) = delete;

    int32_t getIndex() const { return slot; }
    // The initiation comment with every "%target_position" replaced by the
    // target's x and z, truncated to whole numbers; empty without a comment.
    std::string formatInitiationComment(const Ogre::Vector3& target) const;
    // Reinforcements, or a round of soldiers.
    bool bringsSoldiers() const;
    // A round of projectiles.
    bool hasProjectileRound() const;

    std::string initiationComment;
    std::string radioViewText;
    std::string acknowledgeComment;
    float acknowledgeTime = 1.0f;
    std::string launchComment;
    bool notifyMetagame = false;
    bool showTargetMarker = true;
    bool consumeRp = true;
    bool reinforcements = false;
    std::vector<CallRound> rounds;
};
