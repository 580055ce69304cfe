#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

#include <cstdint>

class Character;
class FighterAi;
class GameServices;
class Vehicle;

// Judgements several behaviour states share. None keeps state of its own.

// An enemy worth fighting is in sight of the soldier (one hidden behind
// cover does not count), or fire comes in nearby. Never after the match.
bool checkForEnemies(GameServices* game, FighterAi* ai, float sightRange);
// The nearest supply crate of the soldier's block within 20 (|dx| + |dz|),
// only when he needs supplies. The flag is always cleared.
bool findSupplyCrateNear(FighterAi* ai, Ogre::Vector3& position, bool& flag);
// A vehicle chosen earlier may still be taken: active, whole, unlocked,
// driverless, steerable, not being repaired by the own side, and its single
// seat (when it has just one) free.
bool isVehicleStillUsable(const Vehicle* vehicle, const FighterAi* ai);
// A vehicle the map placed (not a dynamic one) that the faction does not own.
bool isForeignMapVehicle(int32_t factionId, const Vehicle* vehicle);
// The soldier follows a squad whose leader belongs to a user.
bool isLeaderAUser(const FighterAi* ai);
// In front of the attacker, less than 2 apart in height and nearer than the
// stab range (|dx| + |dz|). Jump tells that the target sits hidden in a
// vehicle seat, where a jump rather than a stab gets at him.
bool isInStabReach(const Character* target, const FighterAi* attacker, bool& jump);
// Fewer grenades than half the person's capacity (not rounded).
bool needsSupplies(const Character* character);
// One of the soldier group's calls the soldier can afford that brings
// soldiers, at random; its index in the game's call list, -1 when none.
int32_t pickReinforcementCall(const Character* soldier);
// The same for a call that launches projectiles.
int32_t pickStrikeCall(const Character* soldier);
// The part of the area, the factor of its size on x and on z, that lies at
// the same relative place in it as the position (y from 0 to 1000). An
// unbounded or empty area is its own window.
Ogre::AxisAlignedBox deployPickWindow(const Ogre::Vector3& position, const Ogre::AxisAlignedBox& area, float factor);
