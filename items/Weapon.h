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
    bool isInWorld() const { return mInWorld; }
    void setInWorld(bool inWorld) { mInWorld = inWorld; }
    // The bodies of the weapon's shields, in the order its definition lists them.
    int32_t getShieldCount() const { return int32_t(mShieldObjects.size()); }
    StaticObject* getShieldObject(int32_t index) const;
    void addShieldObject(StaticObject* object) { mShieldObjects.push_back(object); }
    // The nearest shield the ray hits; -1 and -1 when none.
    bool intersectShields(const Ogre::Ray& ray, int32_t& shieldIndex, float& distance) const;

private:
    int32_t mId;
    ZKT::Handle<Weapon> mHandle;
    WeaponSpec* mSpec = nullptr;
    bool mInWorld = false;
    std::vector<StaticObject*> mShieldObjects;
};
