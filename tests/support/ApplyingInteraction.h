/*
 * Lets battle events take effect at once in one game while leaving a record for tests to check.
 * Each override first notes the event and then carries it out, mostly through the game and in a
 * few cases directly on the character or grenade. Names and subjects are kept in two lists that
 * share an index, which is how count can match an event with its object. The last bool of each
 * override is unnamed and has no effect here.
 */
#pragma once

#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "items/Grenade.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"

#include <OgreVector.h>

#include <string>
#include <vector>

namespace TestSupport {

// Applies the battle's events on the game side, as a replayed event does,
// and keeps one line per event in order: its name, and the victim's or
// object's pointer where there is one.
class ApplyingInteraction : public Interaction {
public:
    explicit ApplyingInteraction(Game* game) : Interaction(game) {}

    void fireBullet(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                    int32_t weaponIndex, bool) override {
        // The shooter is not kept as a subject, so shots can be counted by name but not by who
        // fired them.
        note("fireBullet", nullptr);
        getGame()->fireBullet(position, velocity, shooter, weaponIndex);
    }
    void launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                          int32_t weaponIndex, int32_t grenadeSyncId, bool) override {
        note("launchProjectile", nullptr);
        getGame()->launchProjectile(position, velocity, shooter, weaponIndex, grenadeSyncId);
    }
    uint8_t stabCharacter(Character* victim, const Ogre::Vector3& position, const Ogre::Vector3& direction,
                          Character* attacker, int32_t weaponIndex, bool inCombat, bool) override {
        note("stabCharacter", victim);
        getGame()->stabKillCharacter(victim, position, direction, attacker, weaponIndex, inCombat ? 1 : 0);
        // The answer comes from inCombat alone and not from the game's handling of the stab: true
        // gives 1, false gives 0.
        return inCombat ? 1 : 0;
    }
    uint8_t shootCharacter(Character* character, int32_t bodyPart, const Ogre::Vector3& direction, Person* shooter,
                           int32_t weaponIndex, bool inCombat, bool) override {
        note("shootCharacter", character);
        // Unlike a stab, the answer here is the game's own result.
        return getGame()->shootKillCharacter(character, bodyPart, direction, shooter, weaponIndex, inCombat ? 1 : 0);
    }
    uint8_t blastCharacter(Character* character, const Ogre::Vector3& direction, float distance, float radius,
                           Person* cause, int32_t sourceKind, int32_t specIndex, bool) override {
        note("blastCharacter", character);
        getGame()->blastKillCharacter(character, direction, distance, radius, cause, sourceKind, specIndex);
        // Read after the blast has been applied. A character who was already dead also gives 1,
        // and a null character gives 0.
        return character && character->isDead() ? 1 : 0;
    }
    void runOverCharacter(Character* character, const Ogre::Vector3& push, Vehicle* vehicle, bool) override {
        note("runOverCharacter", character);
        getGame()->runOverCharacter(character, push, vehicle);
    }
    void destroyStaticObject(StaticObject* object, float distance, float radius, const Ogre::Vector3& direction,
                             bool) override {
        note("destroyStaticObject", object);
        getGame()->destroyStaticObject(object, distance, radius, direction);
    }
    void vehicleImpact(Vehicle* vehicle, const Ogre::Vector3& position, float range, float distance, float damage,
                       float impulse, Person* cause, bool flag, bool) override {
        note("vehicleImpact", vehicle);
        getGame()->handleVehicleImpact(vehicle, position, range, distance, damage, impulse, cause, flag);
    }
    void stunCharacter(Character* character, const Ogre::Vector3& direction, Person*, bool) override {
        // The event is noted even when there is no character, so it counts by name although
        // nothing is stunned. Wounding and unwounding work the same way.
        note("stunCharacter", character);
        if (character)
            character->setStunned(true, direction);
    }
    void woundCharacter(Character* character, const Ogre::Vector3& direction, Person*, bool) override {
        note("woundCharacter", character);
        if (character)
            character->setWounded(true, direction);
    }
    void unwoundCharacter(Character* character, Person*, bool) override {
        // Names are compared whole, so this event does not add to the count of "woundCharacter".
        note("unwoundCharacter", character);
        if (character)
            character->setWounded(false, Ogre::Vector3::ZERO);
    }
    void killCharacter(Character* character, bool forced, bool) override {
        note("killCharacter", character);
        getGame()->killCharacterForced(character, forced ? 1 : 0);
    }
    int32_t performMelee(Character* character, const Ogre::Vector3& position, int32_t weaponIndex, bool) override {
        note("performMelee", nullptr);
        // The game's result is handed back unchanged. The character here is the one passed to
        // stab, and he is not kept as a subject.
        return getGame()->stab(character, position, weaponIndex);
    }
    void spawnWeapon(int32_t weaponIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                     int32_t weaponSyncId, bool loaded, const std::string& reservedFor, bool) override {
        note("spawnWeapon", nullptr);
        // The game takes reservedFor before the sync id, the reverse of this method's own order.
        // The same swap is made for grenades and carry items below.
        Weapon* weapon = getGame()->spawnWeapon(weaponIndex, position, velocity, reservedFor, weaponSyncId);
        // The magazine is emptied only for a weapon that was really spawned, was asked for
        // unloaded, and has a spec of a class other than 3. With loaded false and class 3 the
        // magazine stays as the game made it.
        if (weapon && !loaded && weapon->getSpec() && weapon->getSpec()->weaponClass != 3)
            weapon->emptyMagazine();
    }
    void spawnGrenade(int32_t projectileIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                      bool armed, Character* holder, int32_t grenadeSyncId, const std::string& reservedFor,
                      bool) override {
        note("spawnGrenade", nullptr);
        getGame()->spawnGrenade(projectileIndex, position, velocity, armed, holder, reservedFor, grenadeSyncId);
    }
    void spawnCarryItem(int32_t carryItemIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                        const std::string& reservedFor, int32_t carryItemSyncId, bool) override {
        note("spawnCarryItem", nullptr);
        getGame()->spawnCarryItem(carryItemIndex, position, velocity, reservedFor, carryItemSyncId);
    }
    void detonateGrenade(Grenade* grenade, bool) override {
        // The grenade is not noted as the subject, so this event has to be counted by name alone,
        // while defuseGrenade can be counted for one grenade.
        note("detonateGrenade", nullptr);
        if (grenade)
            grenade->detonateRemotely();
    }
    void defuseGrenade(Grenade* grenade, Character*, bool) override {
        note("defuseGrenade", grenade);
        if (grenade)
            grenade->disarm();
    }

    // How many events of the name were applied (to the object, when given).
    int count(const std::string& name, const void* object = nullptr) const {
        // Without an object only the name has to match. With the events stabCharacter on a,
        // killCharacter on a and stabCharacter on b, counting "stabCharacter" gives 2, and
        // counting it for a gives 1. Subjects are compared by address and never followed, so one
        // that has since been deleted can still be counted.
        int found = 0;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == name && (!object || subjects[i] == object))
                ++found;
        return found;
    }

    // Kept in the order in which the events arrived, so a test can check the sequence too. An
    // event raised while another is being carried out stands after it.
    std::vector<std::string> events;
    // The victim or object of each event (none for the others).
    std::vector<const void*> subjects;

private:
    // Both lists grow together here and must stay equally long, because count uses an index into
    // events to read subjects. A new override should call this once, before it applies the event.
    void note(const char* name, const void* subject) {
        events.push_back(name);
        subjects.push_back(subject);
    }
};

}  // namespace TestSupport
