#pragma once

#include <cstdint>

// What a player's statistics hear of his soldier's actions.
class UserStatsTriggerInterface {
public:
    virtual ~UserStatsTriggerInterface() = default;
    // Distance in the statistics' own unit.
    virtual void onDistanceMoved(float distance) { distanceMoved += distance; }
    virtual void onShotFired() { ++shotsFired; }
    // A death that is not counted ends only the kill streak.
    virtual void onDeath(bool notCounted) { (void)notCounted; }

    float distanceMoved = 0.0f;
    int32_t shotsFired = 0;
};
