#pragma once

#include "core/Handle.h"
#include "items/FreeItem.h"

#include <cstdint>

class GrenadeSpec;
class Person;

// A grenade's sync id is the grenade id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetGrenadeIds();
// The id the next grenade gets.
int32_t peekGrenadeId();

// A thrown or fired projectile item.
class Grenade : public FreeItem {
public:
    // Takes the next grenade id.
    Grenade();
    ~Grenade() override;
    Grenade(const Grenade&) = delete;
    Grenade& operator=(const Grenade&) = delete;

    int32_t getId() const { return mId; }
    // Holders take one count each; the handle reads empty once the item is
    // gone.
    ZKT::Handle<Grenade> acquireHandle() const { return mHandle; }
    GrenadeSpec* getSpec() const { return mSpec; }
    void setSpec(GrenadeSpec* spec) { mSpec = spec; }
    // The person who threw or fired it; none for one lying loose.
    Person* getThrower() const { return mThrower; }
    void setThrower(Person* thrower) { mThrower = thrower; }
    bool isArmed() const { return mArmed; }
    void setArmed(bool armed) { mArmed = armed; }
    // A soldier has already shouted a warning about it.
    bool isAlerted() const { return mAlerted; }
    void setAlerted(bool alerted) { mAlerted = alerted; }
    // Just thrown: for a moment it does not hit its thrower.
    void startThrowGrace() { mThrowGraceTimer = THROW_GRACE_TIME; }
    float getThrowGraceTimer() const { return mThrowGraceTimer; }

    static constexpr float THROW_GRACE_TIME = 0.3f;

private:
    int32_t mId;
    ZKT::Handle<Grenade> mHandle;
    GrenadeSpec* mSpec = nullptr;
    Person* mThrower = nullptr;
    bool mArmed = false;
    bool mAlerted = false;
    float mThrowGraceTimer = 0.0f;
};
