#pragma once

#include "core/Handle.h"
#include "items/FreeItem.h"

#include <cstdint>

// A weapon's sync id is the weapon id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetWeaponIds();
// The id the next weapon gets.
int32_t peekWeaponId();

#include <OgreRay.h>

#include <vector>

class Character;
class StaticObject;
class WeaponSpec;

// A weapon, carried or lying in the world.
class Weapon : public FreeItem {
public:
    // Takes the next weapon id.
    Weapon();
    ~Weapon() override;
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    int32_t getId() const { return mId; }
    // Holders take one count each; the handle reads empty once the item is
    // gone.
    ZKT::Handle<Weapon> acquireHandle() const { return mHandle; }
    WeaponSpec* getSpec() const { return mSpec; }
    void setSpec(WeaponSpec* spec) { mSpec = spec; }
    // The bodies of the weapon's shields, in the order its definition lists them.
    int32_t getShieldCount() const { return int32_t(mShieldObjects.size()); }
    StaticObject* getShieldObject(int32_t index) const;
    void addShieldObject(StaticObject* object) { mShieldObjects.push_back(object); }
    // The nearest shield the ray hits; -1 and -1 when none.
    bool intersectShields(const Ogre::Ray& ray, int32_t& shieldIndex, float& distance) const;
    // Moves the shield bodies with the weapon.
    void updateShieldTransforms() { ++mShieldTransformUpdates; }
    int32_t getShieldTransformUpdates() const { return mShieldTransformUpdates; }

    // The definition's stance limits; true without a definition.
    bool canShootStanding() const;
    bool canShootCrouching() const;
    // One step of the weapon; its own timers come with firing.
    void update(float dt) override { FreeItem::update(dt); }

    // The item key index of the weapon's definition; -1 without one.
    int32_t getSpecIndex() const;
    int32_t getMagazineCount() const { return mMagazineCount; }
    void setMagazineCount(int32_t count) { mMagazineCount = count; }
    // A single-use weapon whose magazine is empty.
    bool isUsedUp() const;
    // Firing and magazine operations. Only the magazine and the cycled flag
    // are kept yet; the shot itself, its timing and the sounds come with the
    // weapon's simulation.
    virtual bool canFire() const { return false; }
    // True when a shot was made.
    virtual bool fire(const Ogre::Vector3& target, float aimSkill, float dt, Character* shooter, float precision,
                      bool lastOfBurst);
    // False for classes 3 and 5, else while the magazine is not full.
    virtual bool canReload() const;
    // Fills the magazine.
    virtual void reload();
    // One round more, up to the magazine size.
    virtual void addRound();
    // Classes 1 and 2 must be cycled after each shot.
    virtual bool isCycled() const;
    virtual void setCycled() { mCycled = true; }
    virtual Ogre::Vector3 getMuzzlePosition() const { return getPosition(); }
    virtual void resetShields() {}
    virtual void playCycleSound() {}
    virtual void playMagazineInSound() {}
    virtual void playMagazineOutSound() {}
    // Also cycles the weapon.
    virtual void playCycleInSound() { mCycled = true; }
    virtual void playCycleOutSound() {}

    // A value the soldier's animation passes on to the weapon in hand.
    void onHandEvent(int32_t value) { mLastHandEvent = value; }
    int32_t getLastHandEvent() const { return mLastHandEvent; }

private:
    int32_t mId;
    ZKT::Handle<Weapon> mHandle;
    WeaponSpec* mSpec = nullptr;
    std::vector<StaticObject*> mShieldObjects;
    int32_t mShieldTransformUpdates = 0;
    int32_t mMagazineCount = 0;
    int32_t mLastHandEvent = -1;
    bool mCycled = true;
};
