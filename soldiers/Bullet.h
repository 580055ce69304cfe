#pragma once

#include "core/Handle.h"
#include "definitions/Result.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <memory>

class BulletSpec;
class Character;
class GameServices;
class Person;
class StaticObject;
class Trigger;
class Vehicle;

namespace Verlet {
class Particle;
}
namespace Visual {
class Object;
}

// A bullet in flight: a particle of the game's item particle system, the
// definition of the weapon that fired it and the person who did. The game
// steps it, tests what it flew through and calls the impact operations; the
// bullet asks its definition's trigger and hands the accepted impacts to the
// definition's result. The game owns and deletes it.
class Bullet {
public:
    Bullet();
    // Takes the particle out of the item particle system.
    virtual ~Bullet();
    Bullet(const Bullet&) = delete;
    Bullet& operator=(const Bullet&) = delete;

    // The impacts. Except where said, the particle moves to the hit point
    // whether the trigger accepts or not.
    // Terrain taken as flat, the normal straight up.
    virtual void onFlatHit(const Ogre::Vector3& position, const Ogre::Vector3& direction);
    // An accepted hit lands on the terrain height at that point.
    virtual void onTerrainHit(const Ogre::Vector3& position, const Ogre::Vector3& direction);
    virtual void onVehicleHit(Vehicle* vehicle, const Ogre::Vector3& point, const Ogre::Vector3& direction);
    // Only with the test flag; an accepted hit leaves the particle where it is.
    virtual void onStaticObjectHit(StaticObject* object, const Ogre::Vector3& point, const Ogre::Vector3& direction,
                                   bool test);
    virtual void onCharacterHit(Character* character, const Ogre::Vector3& point, const Ogre::Vector3& direction,
                                int32_t boneIndex);
    virtual void onCharacterShieldHit(Character* character, const Ogre::Vector3& point,
                                      const Ogre::Vector3& direction, int32_t shieldIndex);
    virtual void onVehicleShieldHit(Vehicle* vehicle, const Ogre::Vector3& point, const Ogre::Vector3& direction,
                                    int32_t shieldIndex);
    // 33 bytes: position, previous position, finished, time left, owner's
    // person id (-1 for none).
    virtual void write(std::ostream& stream) const;
    // Into an attached bullet; a record cut short fails the stream and
    // changes nothing.
    virtual void read(std::istream& stream);

    // Adds the particle at the origin to the game's item particle system.
    void attach(GameServices* newGame);
    // The time to live and the fall come from the definition.
    void setSpec(BulletSpec* newSpec);
    BulletSpec* getSpec() const { return spec; }
    void setOwner(Person* person);
    // None when there is no owner or the owner has gone.
    Person* getOwner() const { return owner.get(); }
    void setWeaponIndex(int32_t index) { weaponIndex = index; }
    int32_t getWeaponIndex() const { return weaponIndex; }
    // Both positions: no velocity.
    void setPosition(const Ogre::Vector3& position);
    // The current position only: right after setPosition, the velocity.
    void displace(const Ogre::Vector3& offset);
    Ogre::Vector3 getPosition() const;
    Ogre::Vector3 getPreviousPosition() const;
    Verlet::Particle* getParticle() const { return particle; }
    bool isFinished() const { return finished; }
    float getTimeToLive() const { return timeToLive; }
    bool isInWater() const { return inWater; }
    // The bullet keeps and deletes its visual.
    void setVisual(Visual::Object* object);
    void updateVisual(float dt);
    // Water, the time trigger, then the time left.
    void update(float dt);

private:
    void applyMedium(bool water);
    int32_t ownerFactionId() const;
    // A fresh result context of this bullet for an impact.
    ResultContext context(const Ogre::Vector3& position, const Ogre::Vector3& direction,
                          const Ogre::Vector3& normal) const;
    const Trigger* trigger() const;
    Result* result() const;

    GameServices* game = nullptr;
    BulletSpec* spec = nullptr;
    Verlet::Particle* particle = nullptr;
    std::unique_ptr<Visual::Object> visual;
    bool finished = false;
    float timeToLive = 1.0f;
    bool inWater = false;
    ZKT::Handle<Person> owner;
    int32_t weaponIndex = -1;
};
