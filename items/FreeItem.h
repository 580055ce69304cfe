#pragma once

#include "items/Item.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>

class Character;
class Person;
class SoundTable;
class StaticObject;
class Vehicle;
class VisualItemSpec;

namespace Verlet {
class Particle;
class ParticleSystem;
}  // namespace Verlet

// An item that exists as an object of its own: in a hand or loose in the
// world, where it is one point mass of the game's item particle system that
// falls, bounces, floats, comes to rest and expires. Plain debris (the
// soldier's knife among them) is one of these. Velocities are per step.
class FreeItem : public Item {
public:
    FreeItem();
    // Leaves the world first.
    ~FreeItem() override;

    // With a particle: it stands at the point, still and active.
    void setPosition(const Ogre::Vector3& position) override;
    // (1, 1, 1) while not in the world.
    Ogre::Vector3 getPosition() const override;
    void setOrientation(const Ogre::Quaternion& orientation) override;
    Ogre::Quaternion getOrientation() const override;
    // Joins the game's item particle system at the origin, in air, level;
    // an item without a game only tells its visual object.
    void addToWorld() override;
    void removeFromWorld() override;
    void updateVisual() override;
    // Display offset decay, water, spin, lifetime and reservation timers;
    // nothing while not in the world.
    virtual void update(float dt);
    virtual float getVisibleHeight() const { return mRadius; }
    virtual bool usesPickupRadius() const { return false; }
    virtual float getPickupRadius() const { return mRadius; }
    virtual bool canBePickedUpBy(const Person*) const { return false; }
    // Lies level along the surface, keeping its heading.
    virtual void alignToSurface(const Ogre::Vector3& normal);
    // Bounce off, or come to rest on (when allowed), a surface at the point.
    // The approach speed into the surface comes back in impactSpeed; one
    // above 0.01 passed in levels the item and gives it a new spin.
    virtual void groundContact(const Ogre::Vector3& point, const Ogre::Vector3& normal, bool allowRest,
                               float& impactSpeed);
    virtual bool collidesWithCharactersAtRest() const { return false; }
    virtual bool collidesWithVehiclesAtRest() const { return false; }
    // An impact above 0.015 per step is heard.
    virtual void onTerrainImpact(float impactSpeed);
    virtual void onStaticObjectImpact(StaticObject* object, float impactSpeed);
    virtual void onCharacterContact(Character* character, const Ogre::Vector3& push, float speed);
    virtual void onVehicleContact(Vehicle*) {}
    // In-world flag, position and previous position (in the world only),
    // lifetime, timed flag, spin, reservation name and timer.
    virtual void write(std::ostream& out) const;
    // The in-world flag always applies; the rest is read past when skipping.
    // A non-finite position leaves the item where it was.
    virtual void read(std::istream& in, bool skip);
    // Kept for its player, and, with the field of view on, in view.
    virtual void updateVisibility();
    virtual void onExpired() {}
    // Turns by the spin once per update while faster than 0.02 per step.
    virtual void spin(float dt);
    virtual void onStop() {}
    // The impact sounds; a shared empty table for plain items.
    virtual const SoundTable& getSoundTable() const;
    virtual void applyAirPhysics();
    virtual void applyWaterPhysics();
    // Plain items cannot be reserved.
    virtual void reserveFor(const std::string&) {}

    // A timed item expires once its lifetime falls below 0.
    void setLifetime(bool timed, float seconds) {
        mTimed = timed;
        mLifetime = seconds;
    }
    float getLifetime() const { return mLifetime; }
    bool isTimed() const { return mTimed; }
    bool isExpired() const { return mTimed && mLifetime < 0.0f; }
    // The game removes the item after its next update.
    void expireNow() { setLifetime(true, -1.0f); }
    bool isInWorld() const { return mParticle != nullptr; }
    Verlet::Particle* getParticle() const { return mParticle; }
    // Adds to the per-step velocity and wakes the particle.
    void setVelocity(const Ogre::Vector3& velocity);
    Ogre::Vector3 getVelocity() const;
    float getRadius() const { return mRadius; }
    void setRadius(float radius) { mRadius = radius; }
    // Out of water; applied at the next switch to air.
    void setGravity(float gravity) { mGravity = gravity; }
    bool isInWater() const { return mInWater != 0; }
    void setInWater(bool inWater);
    bool isDropped() const { return mDropped; }
    void setDropped(bool dropped) { mDropped = dropped; }
    // A correction larger than 4 (|x| + |y| + |z|) is not smoothed.
    void setDisplayOffset(const Ogre::Vector3& offset);
    const Ogre::Vector3& getDisplayOffset() const { return mDisplayOffset; }
    const Ogre::Vector3& getContactNormal() const { return mContactNormal; }
    const Ogre::Quaternion& getSpin() const { return mSpin; }
    // A random turn of up to 0.25 rad about a random axis (four draws).
    void randomizeSpin();
    void pushBy(const Ogre::Vector3& push);
    void updateWater();
    // A reservation lasts as long as reserveFor allows; empty clears it.
    void setReservedFor(const std::string& playerName);
    void clearReservation();
    const std::string& getReservedFor() const { return mReservedFor; }
    float getReservationTimer() const { return mReservationTimer; }
    void setVisualItemSpec(const VisualItemSpec* spec) { mVisualItemSpec = spec; }
    bool hasNoVisualItemSpec() const { return mVisualItemSpec == nullptr; }
    // The orientation applied to -X.
    Ogre::Vector3 getForward() const;
    // Points -X along the direction; a steep direction with a reference
    // direction turns from the reference, keeping its roll.
    void setOrientationFromDirection(const Ogre::Vector3& direction, const Ogre::Vector3* reference = nullptr);
    // Turns the item so that its local axis points along the target.
    void rotateLocalAxisTo(const Ogre::Vector3& target, const Ogre::Vector3& localAxis);

protected:
    // For subclasses that keep a reservation of their own length.
    void startReservation(const std::string& playerName, float seconds) {
        mReservedFor = playerName;
        mReservationTimer = seconds;
    }

private:
    bool mDropped = false;
    std::string mReservedFor;
    float mReservationTimer = -1.0f;
    Verlet::Particle* mParticle = nullptr;
    Verlet::ParticleSystem* mParticleSystem = nullptr;
    float mLifetime = 3.0f;
    Ogre::Quaternion mSpin = Ogre::Quaternion::IDENTITY;
    bool mTimed = true;
    float mRadius = 0.1f;
    Ogre::Vector3 mContactNormal = Ogre::Vector3::UNIT_Y;
    bool mSpinning = false;
    int32_t mInWater = 0;
    float mGravity = -10.0f;
    Ogre::Vector3 mDisplayOffset = Ogre::Vector3::ZERO;
    Ogre::Quaternion mOrientation = Ogre::Quaternion::IDENTITY;
    // The direction the orientation was last made from without a reference,
    // while nothing else has set it: a held item's aim stays the same for
    // many steps.
    Ogre::Vector3 mOrientedDirection = Ogre::Vector3::ZERO;
    bool mOrientedFromDirection = false;
    const VisualItemSpec* mVisualItemSpec = nullptr;
};
