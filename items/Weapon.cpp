#include "items/Weapon.h"

namespace {
int32_t nextWeaponId = 0;
}

void resetWeaponIds() {
    nextWeaponId = 0;
}

int32_t peekWeaponId() {
    return nextWeaponId;
}

#include "core/geometry/Intersections.h"
#include "definitions/WeaponSpec.h"
#include "world/StaticObject.h"

#include <algorithm>

Weapon::Weapon() : mId(nextWeaponId++), mHandle(this) {}

Weapon::~Weapon() {
    mHandle.clear();
}

StaticObject* Weapon::getShieldObject(int32_t index) const {
    return index >= 0 && index < getShieldCount() ? mShieldObjects[size_t(index)] : nullptr;
}

bool Weapon::intersectShields(const Ogre::Ray& ray, int32_t& shieldIndex, float& distance) const {
    shieldIndex = -1;
    distance = -1.0f;
    for (int32_t i = 0; i < getShieldCount(); ++i) {
        const StaticObject* shield = mShieldObjects[size_t(i)];
        float hit = 0.0f;
        if (shield && rayHitsOrientedBox(ray, shield->getLocalBox(), shield->getInverseTransform(), hit) &&
            (shieldIndex < 0 || hit < distance)) {
            shieldIndex = i;
            distance = hit;
        }
    }
    return shieldIndex >= 0;
}

bool Weapon::canShootStanding() const {
    return !mSpec || mSpec->can_shoot_standing;
}

bool Weapon::canShootCrouching() const {
    return !mSpec || mSpec->can_shoot_crouching;
}

int32_t Weapon::getSpecIndex() const {
    return mSpec ? mSpec->getIndex() : -1;
}

bool Weapon::isUsedUp() const {
    return mSpec && mSpec->weaponClass == 3 && mSpec->magazine_size > 0 && mMagazineCount <= 0;
}

bool Weapon::fire(const Ogre::Vector3&, float, float, Character*, float, bool) {
    return false;
}

bool Weapon::canReload() const {
    if (!mSpec || mSpec->weaponClass == 3 || mSpec->weaponClass == 5)
        return false;
    return mMagazineCount < mSpec->magazine_size;
}

void Weapon::reload() {
    if (mSpec)
        mMagazineCount = mSpec->magazine_size;
}

void Weapon::addRound() {
    if (mSpec)
        mMagazineCount = std::min(mMagazineCount + 1, mSpec->magazine_size);
}

bool Weapon::isCycled() const {
    const bool needsCycling = mSpec && (mSpec->weaponClass == 1 || mSpec->weaponClass == 2);
    return !needsCycling || mCycled;
}
