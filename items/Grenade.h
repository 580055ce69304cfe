#pragma once

#include <cstdint>

// A grenade's sync id is the grenade id counter's value when it is made.
// The game's constructor sets the counter back to 0.
void resetGrenadeIds();
// The id the next grenade gets.
int32_t peekGrenadeId();

// A thrown or fired projectile item.
class Grenade {
public:
    // Takes the next grenade id.
    Grenade();
    virtual ~Grenade() = default;
    Grenade(const Grenade&) = delete;
    Grenade& operator=(const Grenade&) = delete;

    int32_t getId() const { return mId; }

private:
    int32_t mId;
};
