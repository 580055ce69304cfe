/*
 * Records combat actions and radio calls as events and applies them to the running game. Most
 * methods record first, then stop if skipsApply says so or a needed object is missing, and last
 * hand the action to the game or to the object concerned. An event's replay leads back to the same
 * method with replaying set to true, so local and received actions share one path. Two cases apply
 * without recording: a client's own bullets and performMelee.
 */
#include "network/Interaction.h"

#include "game/facets/GameServices.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "network/EventFields.h"
#include "network/InteractionEvents.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"

// Shots, blasts, kills by weapons and the radio calls.

void Interaction::fireBullet(const Ogre::Vector3& position, const Ogre::Vector3& direction, Character* shooter,
                             int32_t weaponIndex, bool replaying) {
    // A client shows its own player's shots at once, unrecorded: the
    // server's copy of the shot is not applied to it again.
    if (!replaying && mGame && mGame->isSlaveMode() && shooter && shooter == mGame->getPlayerCharacter()) {
        // Returning before record and skipsApply lets the shot fire even where applying is
        // otherwise skipped. A bullet with no shooter takes the ordinary path below.
        mGame->fireBullet(position, direction, shooter, weaponIndex);
        return;
    }
    record(positionStream(position), replaying, FireBulletEvent{position, direction, shooter, weaponIndex});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->fireBullet(position, direction, shooter, weaponIndex);
}

bool FireBulletEvent::replay(Interaction& to, GameServices& game) const {
    // The local player's shots were fired here already.
    Character* player = game.getPlayerCharacter();
    // The event is left out only when this is a client, it has a player character and that
    // character is the shooter. Bullets from another soldier or from none go through. Without the
    // test the player's own bullet would fire twice here.
    if (!game.isSlaveMode() || !player || shooter != player)
        to.fireBullet(position, direction, shooter, weaponIndex, true);
    return true;
}

void Interaction::launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                                   int32_t weaponIndex, int32_t grenadeSyncId, bool replaying) {
    // A negative id asks for a fresh one, drawn before recording so that the event holds the final
    // number: if 57 is drawn, the replay passes 57 back in and nothing more is drawn.
    if (grenadeSyncId < 0 && mGame)
        grenadeSyncId = mGame->getRegistry().getNextGrenadeSyncUid();
    record(positionStream(position), replaying,
           LaunchProjectileEvent{position, velocity, shooter, weaponIndex, grenadeSyncId});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->launchProjectile(position, velocity, shooter, weaponIndex, grenadeSyncId);
}

bool LaunchProjectileEvent::replay(Interaction& to, GameServices&) const {
    to.launchProjectile(position, velocity, shooter, weaponIndex, grenadeSyncId, true);
    return true;
}

void Interaction::throwGrenade(Grenade* grenade, Character* thrower, const Ogre::Vector3& position,
                               const Ogre::Vector3& velocity, bool replaying) {
    record(positionStream(position), replaying, ThrowGrenadeEvent{grenade, thrower, position, velocity});
    if (skipsApply(replaying) || !grenade || !mGame)
        return;
    if (thrower) {
        // The grenade remembers the thrower's Person, not his Character. Without a thrower this
        // step and the statistics are left out and the grenade just starts to fly.
        thrower->setGrenadeInHand(nullptr);
        grenade->setThrower(thrower->getPerson());
        // Up to four statistics records may belong to one character. The array starts as null
        // pointers, so a slot the lookup leaves alone is passed over by the check in the loop.
        UserStats* records[4] = {};
        mGame->getUserStatsOfCharacter(thrower, &records[0], &records[1], &records[2], &records[3], true);
        for (UserStats* record : records) {
            if (record)
                record->countThrowable();
        }
    }
    grenade->startThrowGrace();
    grenade->setPosition(position);
    grenade->setVelocity(velocity);
}

bool ThrowGrenadeEvent::replay(Interaction& to, GameServices&) const {
    to.throwGrenade(grenade, thrower, position, velocity, true);
    return true;
}

// Returns 0 when nothing was applied, otherwise the inCombat flag as 1 or 0. The result does not
// tell whether the victim died: a stab out of combat gives 0 even if it killed.
uint8_t Interaction::stabCharacter(Character* victim, const Ogre::Vector3& position, const Ogre::Vector3& direction,
                                   Character* attacker, int32_t weaponIndex, bool inCombat, bool replaying) {
    record(characterBlockStream(victim), replaying,
           StabCharacterEvent{victim, position, direction, attacker, weaponIndex, inCombat});
    if (skipsApply(replaying) || !victim || !mGame)
        return 0;
    // The stab handler answers nothing; the flag it was given stands for its
    // answer, as the shot handler's does.
    const uint8_t flag = inCombat ? 1 : 0;
    mGame->stabKillCharacter(victim, position, direction, attacker, weaponIndex, flag);
    return flag;
}

bool StabCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.stabCharacter(victim, position, direction, attacker, weaponIndex, inCombat, true);
    return true;
}

// Works like stabCharacter, but returns the handler's own answer. It is also 0 when the handler
// was not called, so 0 alone does not prove that it ran.
uint8_t Interaction::shootCharacter(Character* character, int32_t bodyPart, const Ogre::Vector3& direction,
                                    Person* shooter, int32_t weaponIndex, bool inCombat, bool replaying) {
    record(characterBlockStream(character), replaying,
           ShootCharacterEvent{character, bodyPart, direction, shooter, weaponIndex, inCombat});
    if (skipsApply(replaying) || !character || !mGame)
        return 0;
    return mGame->shootKillCharacter(character, bodyPart, direction, shooter, weaponIndex, inCombat ? 1 : 0);
}

bool ShootCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.shootCharacter(character, bodyPart, direction, shooter, weaponIndex, inCombat, true);
    return true;
}

uint8_t Interaction::blastCharacter(Character* character, const Ogre::Vector3& direction, float distance,
                                    float radius, Person* cause, int32_t sourceKind, int32_t specIndex,
                                    bool replaying) {
    record(characterBlockStream(character), replaying,
           BlastCharacterEvent{character, direction, distance, radius, cause, sourceKind, specIndex});
    if (skipsApply(replaying) || !character || !mGame)
        return 0;
    // The blast handler answers nothing and takes no flag: whether the
    // character is dead after it.
    mGame->blastKillCharacter(character, direction, distance, radius, cause, sourceKind, specIndex);
    // Reads the character after the handler has run, so the handler must leave the object in
    // existence. A character already dead before the blast also gives 1.
    return character->isDead() ? 1 : 0;
}

bool BlastCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.blastCharacter(character, direction, distance, radius, cause, sourceKind, specIndex, true);
    return true;
}

void Interaction::runOverCharacter(Character* character, const Ogre::Vector3& push, Vehicle* vehicle,
                                   bool replaying) {
    record(characterBlockStream(character), replaying, RunOverCharacterEvent{character, push, vehicle});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    mGame->runOverCharacter(character, push, vehicle);
}

bool RunOverCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.runOverCharacter(character, push, vehicle, true);
    return true;
}

void Interaction::destroyStaticObject(StaticObject* object, float distance, float radius,
                                      const Ogre::Vector3& direction, bool replaying) {
    // With no object there is no position to pick a stream by, so index -1 is used. The object
    // itself travels as its id, with -1 for none.
    std::ostream& stream = object ? positionStream(object->getPosition()) : getBlockStream(-1);
    record(stream, replaying, DestroyStaticObjectEvent{object ? object->getId() : -1, distance, radius, direction});
    if (skipsApply(replaying) || !object || !mGame)
        return;
    mGame->destroyStaticObject(object, distance, radius, direction);
}

bool DestroyStaticObjectEvent::replay(Interaction& to, GameServices& game) const {
    // A negative id skips the lookup. A null object, from here or from the lookup, makes
    // destroyStaticObject return before it reaches the game.
    StaticObject* object = objectId < 0 ? nullptr : game.getRegistry().findStaticObject(objectId);
    to.destroyStaticObject(object, distance, radius, direction, true);
    return true;
}

void Interaction::vehicleImpact(Vehicle* vehicle, const Ogre::Vector3& position, float range, float distance,
                                float damage, float impulse, Person* cause, bool flag, bool replaying) {
    std::ostream& stream = vehicle ? positionStream(vehicle->getPosition()) : getBlockStream(-1);
    record(stream, replaying, VehicleImpactEvent{vehicle, position, range, distance, damage, impulse, cause, flag});
    // The game logs an impact on no vehicle.
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->handleVehicleImpact(vehicle, position, range, distance, damage, impulse, cause, flag);
}

bool VehicleImpactEvent::replay(Interaction& to, GameServices&) const {
    to.vehicleImpact(vehicle, position, range, distance, damage, impulse, cause, flag, true);
    return true;
}

// Records nothing itself; replaying serves only the skip check. The result is what the game's stab
// answers, or 0 when the melee is not carried out here.
int32_t Interaction::performMelee(Character* character, const Ogre::Vector3& position, int32_t weaponIndex,
                                  bool replaying) {
    if (skipsApply(replaying) || !mGame)
        return 0;
    return mGame->stab(character, position, weaponIndex);
}

void Interaction::detonateGrenade(Grenade* grenade, bool replaying) {
    // The null check stands before record because the stream is chosen from the grenade's
    // position. A missing grenade leaves no event at all, unlike in throwGrenade, which is given a
    // position.
    if (!grenade)
        return;
    record(positionStream(grenade->getPosition()), replaying, DetonateGrenadeEvent{grenade});
    // Only a remote charge goes off.
    if (skipsApply(replaying))
        return;
    grenade->detonateRemotely();
}

bool DetonateGrenadeEvent::replay(Interaction& to, GameServices&) const {
    to.detonateGrenade(grenade, true);
    return true;
}

// The defuser is recorded and comes back through the replay, but applying the event only disarms
// the grenade and does not look at him.
void Interaction::defuseGrenade(Grenade* grenade, Character* defuser, bool replaying) {
    if (!grenade)
        return;
    record(positionStream(grenade->getPosition()), replaying, DefuseGrenadeEvent{grenade, defuser});
    if (skipsApply(replaying))
        return;
    grenade->disarm();
}

bool DefuseGrenadeEvent::replay(Interaction& to, GameServices&) const {
    to.defuseGrenade(grenade, defuser, true);
    return true;
}

// Goes into the global stream, not one chosen by position. The faction is not in the event: a
// machine that applies it reads the faction from the caller at that moment, so a caller is
// required.
void Interaction::requestCall(const Ogre::Vector3& target, int32_t callIndex, Character* caller, bool replaying) {
    record(mGlobalStream, replaying, RequestCallEvent{target, callIndex, caller});
    if (skipsApply(replaying) || !caller || !mGame)
        return;
    mGame->requestCall(target, callIndex, caller, caller->getFactionId());
}

bool RequestCallEvent::replay(Interaction& to, GameServices&) const {
    to.requestCall(target, callIndex, caller, true);
    return true;
}

void Interaction::createCall(const Ogre::Vector3& target, int32_t callIndex, int32_t factionId, bool replaying) {
    record(mGlobalStream, replaying, CreateCallEvent{target, callIndex, factionId});
    if (skipsApply(replaying) || !mGame)
        return;
    // A call without a caller: null takes his place and the faction comes from the event. It ends
    // in the same game method as requestCall.
    mGame->requestCall(target, callIndex, nullptr, factionId);
}

bool CreateCallEvent::replay(Interaction& to, GameServices&) const {
    to.createCall(target, callIndex, factionId, true);
    return true;
}
