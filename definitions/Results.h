#pragma once

#include "config/RewardConfig.h"
#include "definitions/Result.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class ProjectileSpec;

// The results definitions hold. A result keeps no run-time state, except the
// definition index a spawn result resolves on first use.

// The effects and sounds of a blast or hit: the definition's result effect
// table under the effect key (when the game has an effect system), then its
// sound under the sound key, tried for the context indexes from the last.
void playResultEffects(const ProjectileSpec& definition, const ResultContext& context, int32_t effectKey,
                       int32_t soundKey, const std::vector<int32_t>& contextIndexes,
                       const Ogre::ColourValue& colour);

// A projectile's blast: effects, then an explosion of the definition.
class BlastResult : public Result {
public:
    // The definition owns the result, not the other way round.
    BlastResult(int32_t projectileKind, const ProjectileSpec* definition)
        : mProjectileKind(projectileKind), mDefinition(definition) {}

    void applyToStaticObject(const ResultContext& context, StaticObject* object) override;
    void applyToTerrain(const ResultContext& context) override;
    void applyToCharacter(const ResultContext& context, Character* character, int32_t bodyPart) override;
    void applyToVehicle(const ResultContext& context, Vehicle* vehicle) override;
    void applyToCharacterShield(const ResultContext& context, Character* character, int32_t shieldIndex) override;
    void applyToVehicleShield(const ResultContext& context, Vehicle* vehicle, int32_t shieldIndex) override;
    // Close enough to the ground (within the radius, at least 0.5) it is a
    // terrain blast.
    void apply(const ResultContext& context) override;

private:
    // Effects and sound under the key, then the explosion.
    void explode(const ResultContext& context, int32_t key, const std::vector<int32_t>& contextIndexes,
                 const Ogre::ColourValue& colour) const;

    // 0 bullet, 1 grenade.
    int32_t mProjectileKind = -1;
    const ProjectileSpec* mDefinition = nullptr;
};

// A projectile's hit: effects and, on a character, the kill attempts.
class HitResult : public Result {
public:
    explicit HitResult(const ProjectileSpec* definition) : mDefinition(definition) {}

    void applyToStaticObject(const ResultContext& context, StaticObject* object) override;
    void applyToTerrain(const ResultContext& context) override;
    void applyToCharacter(const ResultContext& context, Character* character, int32_t bodyPart) override;
    void applyToVehicle(const ResultContext& context, Vehicle* vehicle) override;
    void applyToCharacterShield(const ResultContext& context, Character* character, int32_t shieldIndex) override;
    void applyToVehicleShield(const ResultContext& context, Vehicle* vehicle, int32_t shieldIndex) override;
    void apply(const ResultContext& context) override;

private:
    const ProjectileSpec* mDefinition = nullptr;
};

// Switches the context faction's map and comms on or off.
class MapControlResult : public Result {
public:
    explicit MapControlResult(bool enable) : mEnable(enable) {}
    bool isEnable() const { return mEnable; }
    void apply(const ResultContext& context) override;

private:
    bool mEnable = false;
};

// Rewards the causing person, scaled, unless the property was its own side's.
class RewardResult : public Result {
public:
    explicit RewardResult(const RewardPair& reward) : mReward(reward) {}
    const RewardPair& getReward() const { return mReward; }
    void apply(const ResultContext& context) override;

private:
    RewardPair mReward;
};

// Spawns a random number of instances of a definition around the position.
class SpawnResult : public Result {
public:
    SpawnResult() = default;
    void apply(const ResultContext& context) override;
    int32_t getDefinitionIndex() const { return mDefinitionIndex; }

    // An InstanceClass; carry items by default.
    int32_t instanceClass = 4;
    std::string key;
    int32_t minAmount = 1;
    int32_t maxAmount = 1;
    Ogre::Vector2 positionSpread = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector2 directionSpread = Ogre::Vector2(1.0f, 1.0f);
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    bool activated = false;

private:
    // Resolved from the key on first use; -1 until then.
    int32_t mDefinitionIndex = -1;
};

// Runs a metagame command, as if the metagame had sent it.
class XmlCommandResult : public Result {
public:
    explicit XmlCommandResult(const std::string& command) : mCommand(command) {}
    const std::string& getCommand() const { return mCommand; }
    void apply(const ResultContext& context) override;

private:
    std::string mCommand = "<command />";
};

// Changes the resource lists of the context faction's soldier groups, or of
// every other faction's, and sends them to the clients.
class FactionResourceResult : public Result {
public:
    FactionResourceResult(bool ownFactionOnly, const std::string& command)
        : mOwnFactionOnly(ownFactionOnly), mCommand(command) {}
    bool isOwnFactionOnly() const { return mOwnFactionOnly; }
    const std::string& getCommand() const { return mCommand; }
    void apply(const ResultContext& context) override;

private:
    bool mOwnFactionOnly = true;
    std::string mCommand = "<command />";
};

// Scatters a soldier group's weapons and grenades, as from a broken armory.
class ArmoryItemSpawnResult : public Result {
public:
    explicit ArmoryItemSpawnResult(const std::string& soldierGroup) : mSoldierGroup(soldierGroup) {}
    const std::string& getSoldierGroup() const { return mSoldierGroup; }
    void apply(const ResultContext& context) override;

private:
    std::string mSoldierGroup;
};
