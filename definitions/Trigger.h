#pragma once

#include <OgreVector.h>

#include <cstdint>

class Character;
class StaticObject;
class Vehicle;

// When a definition acts: a plain question object that the code owning the
// occasion asks. The base answers no to everything; each kind says yes only
// to its own questions.
class Trigger {
public:
    virtual ~Trigger() = default;

    virtual bool isCreate() const { return false; }
    virtual bool isDestroy() const { return false; }
    virtual bool isCleanup() const { return false; }
    virtual bool isReceiveDamage() const { return false; }
    virtual bool isCharacterInput() const { return false; }
    virtual bool isSpot() const { return false; }
    virtual bool isTimeReached(float /*timeLeft*/, float /*step*/) const { return false; }
    virtual bool acceptsStaticObject(const StaticObject* /*object*/) const { return false; }
    virtual bool acceptsTerrain(const Ogre::Vector3& /*position*/) const { return false; }
    // The faction is that of the projectile's source; -1 when it has none.
    virtual bool acceptsCharacter(const Character* /*character*/, int32_t /*factionId*/) const { return false; }
    virtual bool acceptsVehicle(const Vehicle* /*vehicle*/, int32_t /*factionId*/) const { return false; }
    // Shields: the bearer is not looked at.
    virtual bool hasCharacterCollider(const Character* /*bearer*/) const { return false; }
    virtual bool hasVehicleCollider(const Vehicle* /*bearer*/) const { return false; }
};

// The projectile's time runs out within the step.
class TimeTrigger : public Trigger {
public:
    bool isTimeReached(float timeLeft, float step) const override;
};

// The projectile goes off on what it hits, as its colliders allow.
class ImpactTrigger : public Trigger {
public:
    // Every collider off; both faction tests accept any faction.
    ImpactTrigger();

    bool acceptsStaticObject(const StaticObject*) const override { return staticObjectCollider; }
    bool acceptsTerrain(const Ogre::Vector3&) const override { return terrainCollider; }
    bool acceptsCharacter(const Character* character, int32_t factionId) const override;
    // A driven vehicle belongs to its driver's faction, an empty one to its
    // owner.
    bool acceptsVehicle(const Vehicle* vehicle, int32_t factionId) const override;
    bool hasCharacterCollider(const Character*) const override { return characterCollider; }
    bool hasVehicleCollider(const Vehicle*) const override { return vehicleCollider; }

    bool staticObjectCollider = false;
    bool terrainCollider = false;
    bool characterCollider = false;
    bool vehicleCollider = false;
    // Faction relation modes (matchesFactionRelation) between the source and
    // what is hit.
    int32_t characterFactionCompare;
    int32_t vehicleFactionCompare;
};

// The thrower's remote detonation.
class CharacterInputTrigger : public Trigger {
public:
    bool isCharacterInput() const override { return true; }
};

class CreateTrigger : public Trigger {
public:
    bool isCreate() const override { return true; }
};

class DestroyTrigger : public Trigger {
public:
    bool isDestroy() const override { return true; }
};

class ReceiveDamageTrigger : public Trigger {
public:
    bool isReceiveDamage() const override { return true; }
};

class SpotTrigger : public Trigger {
public:
    bool isSpot() const override { return true; }
};

class CleanupTrigger : public Trigger {
public:
    bool isCleanup() const override { return true; }
};
