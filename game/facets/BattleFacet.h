#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class CarryItem;
class Character;
class CharacterAiSpec;
struct CharacterStateModifier;
class GovernArea;
class Grenade;
struct ItemModifiers;
class Person;
struct SightParams;
class StaticObject;
class Vehicle;
struct VehicleTask;
class Weapon;
class WorldBlock;

// The fighting: items made and thrown, bullets, blasts and stabs, kills,
// combat events, and the AI's choices of targets and vehicles.
class BattleFacet {
public:
    // A weapon of the definition named "Weapon" + n (one count over the
    // program's life), magazine full, not listed; the caller owns it. A
    // negative sync uid takes the next weapon id. None, after an ERROR line,
    // for an index without a definition.
    virtual Weapon* createWeapon(int32_t weaponIndex, int32_t syncUid) = 0;
    // Undoes up to that many transformations of the carried item: the
    // earliest item reached is stored into the equipment in its place.
    // False when the slot is empty or nothing made the item.
    virtual bool untransformCarryItem(int32_t steps, Character* character) = 0;
    // Listed and in the world at the position. A negative sync id keeps the
    // running id; an empty name reserves the item for nobody. A grenade
    // with a holder goes into his hand unarmed.
    virtual Grenade* spawnGrenade(int32_t grenadeIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                                  bool armed, Character* holder, const std::string& reservedFor, int32_t syncId) = 0;
    virtual CarryItem* spawnCarryItem(int32_t carryItemIndex, const Ogre::Vector3& position,
                                      const Ogre::Vector3& velocity, const std::string& reservedFor,
                                      int32_t syncId) = 0;
    virtual Weapon* spawnWeapon(int32_t weaponIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                                const std::string& reservedFor, int32_t syncId) = 0;
    // The game takes the weapon over as a loose one: timed with its
    // definition's time in the open, visible and dropped.
    virtual void addWeapon(Weapon* weapon) = 0;
    // Only unlisted: the weapon stays in the world and the caller keeps it.
    // One not listed stops the program.
    virtual void removeWeapon(Weapon* weapon) = 0;
    virtual bool hasWeapon(const Weapon* weapon) const = 0;
    // The weapon's projectile as a grenade armed at the position, thrown by
    // the shooter, then moved by the velocity.
    virtual void launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                                  int32_t weaponIndex, int32_t syncId) = 0;
    // Bullets. The velocity is per step; a weapon index without a definition
    // fires as weapon 0, and nothing without any.
    virtual void fireBullet(const Ogre::Vector3& muzzle, const Ogre::Vector3& velocity, Character* shooter,
                            int32_t weaponIndex) = 0;
    virtual void handleVehicleImpact(Vehicle* vehicle, const Ogre::Vector3& position, float radius, float distance,
                                     float damage, float push, Person* cause, bool makeHitSound) = 0;
    virtual void destroyStaticObjectsInRange(const Ogre::Vector3& origin, const std::vector<StaticObject*>& list,
                                             float radius, float damage, bool lineOfSight, bool needsBlast,
                                             bool needsStab) = 0;
    virtual void destroyStaticObject(StaticObject* object, float distance, float radius,
                                     const Ogre::Vector3& direction) = 0;
    // Answers how many loose grenades lay near the attacker.
    virtual int32_t stab(Character* attacker, const Ogre::Vector3& point, int32_t weaponIndex) = 0;
    virtual uint8_t shootKillCharacter(Character* victim, int32_t bone, const Ogre::Vector3& impulse, Person* shooter,
                                       int32_t weaponIndex, uint8_t flag) = 0;
    virtual void blastKillCharacter(Character* victim, const Ogre::Vector3& direction, float distance, float radius,
                                    Person* cause, int32_t kind, int32_t index) = 0;
    virtual void stabKillCharacter(Character* victim, const Ogre::Vector3& point, const Ogre::Vector3& impulse,
                                   Character* attacker, int32_t weaponIndex, uint8_t flag) = 0;
    virtual void runOverCharacter(Character* victim, const Ogre::Vector3& impulse, Vehicle* vehicle) = 0;
    // No reward, statistics or character_die event.
    virtual void killCharacterForced(Character* character, uint8_t flag) = 0;
    // Armed grenades that expire with their owner, near the vehicle or on
    // it, go off the board.
    virtual void expireGrenadesAtVehicle(Vehicle* vehicle) = 0;
    // A projectile's blast (kind 0 bullet, 1 grenade) around the position.
    virtual void createExplosion(int32_t projectileKind, int32_t projectileIndex, const Ogre::Vector3& position,
                                 Person* person) = 0;
    // Equipment choice.
    // A random definition index of the soldier group's weapons (grenades,
    // carry items) of the slot available at the authority, by weight; -1
    // when none. Without include all only items a respawning player may take
    // count. A negative slot means any.
    virtual int32_t chooseWeapon(int32_t factionId, int32_t soldierGroupId, int32_t slot, float authority,
                                 bool includeAll) = 0;
    virtual int32_t chooseGrenade(int32_t factionId, int32_t soldierGroupId, int32_t slot, float authority,
                                  bool includeAll) = 0;
    // A new instance of the definition of that class; index -1 creates none.
    virtual void createInstance(int32_t instanceClass, int32_t index, const Ogre::Vector3& position,
                                const Ogre::Vector3& velocity, const Ogre::Quaternion& orientation, int32_t factionId,
                                Person* person, bool activated, const std::string& key) = 0;
    // Lets the character's weapon (weapon flag not negative) and carried
    // item turn the state a hit causes, using the item up when it says so.
    virtual void consumeModifierItems(Character* character, int32_t weaponFlag,
                                      std::vector<CharacterStateModifier> ItemModifiers::*kind, int32_t& state) = 0;
    // The character's faction has no comms, or an intact enemy vehicle that
    // jams radios stands near his block.
    virtual bool isRadioJammedFor(const Character* character) const = 0;
    // Vehicles for the soldier AI and virtual squads.
    virtual Vehicle* chooseVehicleFor(int32_t factionId, WorldBlock* block, int32_t squadSize,
                                      const Ogre::Vector3& from, const Ogre::Vector3& to, bool wantGunner,
                                      bool ignoreDistance, int32_t range, bool requireDriverSlot) = 0;
    virtual bool evaluateGunnerVehicle(Person* person, const Ogre::Vector3& position, WorldBlock* block,
                                       Vehicle* vehicle, bool checkEnemies, VehicleTask* task) = 0;
    virtual Vehicle* findVehicleForPerson(Person* person, const Ogre::Vector3& position, WorldBlock* block,
                                          bool inBlockOnly, bool checkEnemies, VehicleTask* task) = 0;
    // The block of another base the faction owns, at random; none when it
    // owns no other.
    virtual WorldBlock* pickOtherOwnBaseBlock(int32_t factionId, GovernArea* avoid) = 0;
    virtual Ogre::Vector3 getVehicleSpawnPosition(GovernArea* base, int32_t vehicleSpecIndex,
                                                  const Ogre::Vector3& fallback) = 0;
    // The soldier AI's sight, cover and targets. Searches append to their
    // lists; the soldiers are those of the 5 by 5 blocks around the block,
    // alive, of active factions hostile to the given one.
    virtual void findVisibleEnemies(WorldBlock* block, int32_t factionId, const Ogre::Vector3& observer,
                                    const Ogre::Vector3& viewDirection, std::vector<Character*>& out,
                                    const SightParams& params) const = 0;
    // The best enemy to shoot from the observer: near ones, ones near the
    // squad target (none: every enemy gets the full bonus) and ones not
    // hidden behind cover score higher. None when nothing scores.
    virtual Character* chooseEnemyTarget(const Ogre::Vector3& observer, const Ogre::Vector3& viewDirection,
                                         float sightRange, const StaticObject* ownCover,
                                         const CharacterAiSpec& parameters, float rangeFactor, bool vehiclesOnly,
                                         float eyeHeight, const Ogre::Vector3* squadTarget, const Vehicle* ownVehicle,
                                         WorldBlock* block, int32_t factionId, bool strictCover, float turretCosine,
                                         VehicleTask* task) const = 0;
    // From the first turret of a gunner seat. A seat or turret the vehicle
    // lacks has no target and no aim point.
    virtual Character* chooseTurretTarget(int32_t factionId, WorldBlock* block, const Vehicle* vehicle, int32_t seat,
                                          float sightRange, const CharacterAiSpec& parameters) const = 0;
    virtual Ogre::Vector3 chooseTurretAimPoint(int32_t factionId, WorldBlock* block, const Vehicle* vehicle,
                                               int32_t seat, float sightRange, const CharacterAiSpec& parameters,
                                               VehicleTask* task) const = 0;

protected:
    ~BattleFacet() = default;
};
