#pragma once

#include <OgreVector.h>

#include <cstdint>

class Character;
class GameServices;
class Person;
class StaticObject;
class Vehicle;

// What a projectile met; the effect and sound keys of its results. Tagged
// sound keys add 100 times a tag id.
enum HitKind : int32_t {
    HIT_TERRAIN = 0,
    HIT_STATIC_OBJECT = 1,
    HIT_VEHICLE = 2,
    HIT_CHARACTER = 3,
    HIT_SHIELD = 4,
    HIT_OTHER = 5
};

// Where, by whom and for which faction a definition's result happens. The
// code that owns the occasion fills in what it knows; the rest keeps these
// defaults.
struct ResultContext {
    GameServices* game = nullptr;
    Ogre::Vector3 position = Ogre::Vector3(512.0f, 0.0f, 512.0f);
    Ogre::Vector3 direction = Ogre::Vector3(0.0f, 0.0f, 1.0f);
    Ogre::Vector3 normal = Ogre::Vector3(0.0f, 1.0f, 0.0f);
    Person* person = nullptr;
    float timeLeft = 0.0f;
    int32_t factionId = -1;
    float scale = 1.0f;
    float speed = 0.0f;
    int32_t weaponIndex = -1;
};

// What a definition does when its trigger says yes. Each occasion-specific
// operation falls back to apply; the base does nothing.
class Result {
public:
    virtual ~Result() = default;

    virtual void applyToStaticObject(const ResultContext& context, StaticObject* object);
    virtual void applyToTerrain(const ResultContext& context);
    virtual void applyToCharacter(const ResultContext& context, Character* character, int32_t bodyPart);
    virtual void applyToVehicle(const ResultContext& context, Vehicle* vehicle);
    virtual void applyToCharacterShield(const ResultContext& context, Character* character, int32_t shieldIndex);
    virtual void applyToVehicleShield(const ResultContext& context, Vehicle* vehicle, int32_t shieldIndex);
    virtual void apply(const ResultContext& context);
};
