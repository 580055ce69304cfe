#pragma once

#include <cstdint>
#include <string>

class Character;
class Vehicle;

// What a player's statistics hear of the battle. Every hook does nothing by
// default: a statistics record counts, its monitors watch only the hooks
// they care about.
class UserStatsTriggerInterface {
public:
    virtual void onVehicleDestroyed(const Vehicle* vehicle) { (void)vehicle; }
    virtual void onVehicleSpotted(const Vehicle* vehicle) { (void)vehicle; }
    // The alarm flag as the game reports the kill; stealth counters skip
    // alarmed kills.
    virtual void onKill(const Character* killed, bool alarm) { (void)killed, (void)alarm; }
    virtual void onPlayerKill() {}
    virtual void onTeamKill() {}
    virtual void onKillByStab(const Character* killed, bool alarm) { (void)killed, (void)alarm; }
    virtual void onKillByBullet(const Character* killed, int32_t weaponIndex, bool alarm) {
        (void)killed, (void)weaponIndex, (void)alarm;
    }
    // The item key (kind, index) of what exploded.
    virtual void onKillByBlast(const Character* killed, int32_t itemKind, int32_t itemIndex) {
        (void)killed, (void)itemKind, (void)itemIndex;
    }
    virtual void onKillByVehicle(const Character* killed) { (void)killed; }
    virtual void onUnwound(const Character* healed) { (void)healed; }
    // Not counted: the forced death of a player who disconnects.
    virtual void onDeath(bool notCounted) { (void)notCounted; }
    virtual void onCustomStat(const std::string& tag) { (void)tag; }
    virtual void onShotFired() {}
    // The caller passes seven times the length of the step.
    virtual void onDistanceMoved(float distance) { (void)distance; }

protected:
    // Records and monitors are deleted through their own classes.
    ~UserStatsTriggerInterface() = default;
};
