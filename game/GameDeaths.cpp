/*
 * Carries out a soldier's death by shot, blast, stab, vehicle or force. The methods for the first
 * four push the body, announce the kill through notifyKill, pay rewards, count the kill in the
 * killer's statistics and play a sound, in an order that varies a little. They all end in
 * killCharacter, which makes the victim die, counts the death and, outside slave mode, removes the
 * soldier's fighter AI or team info. A forced death goes its own shorter way, without a killer,
 * rewards or statistics.
 */
#include "game/Game.h"

#include "ai/AiSystem.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "config/CharacterSpec.h"
#include "core/StringUtil.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/BulletSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/Vehicle.h"
#include "metagame/MetaGameInterface.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

#include <OgreColourValue.h>

#include <algorithm>
#include <string>

// The end of a soldier: the kill feed, the metagame, the statistics and the
// kill rewards. Each death is the game side of an interaction event.

namespace {

// Takes the push of a blast, a stab or a vehicle; a shot pushes the bone it is given.
const char* const KILL_BONE = "midspine";
// Stab sound of a bare-handed kill, and the weapon's stab sound key.
const int32_t BARE_STAB_SOUND = 54;
const float BARE_STAB_VOLUME = 0.9f;
const int32_t WEAPON_STAB_SOUND_KEY = 10;
// A blast pushes the body at most this hard.
const float BLAST_BODY_PUSH = 4.0f;
// Multiplies the projectile's own blastPush. The product is then cut to BLAST_MAX_BODY_PUSH, so
// the final force stays at 3 or less although the base value can reach 4.
const float BLAST_PUSH_SCALE = 2.5f;
const float BLAST_MAX_BODY_PUSH = 3.0f;

// The numbers go out to the metagame with both kill events, so renumbering them changes what it
// receives.
enum KillMethod : int32_t { METHOD_SHOT = 1, METHOD_BLAST = 2, METHOD_STAB = 3, METHOD_DRIVE_OVER = 4 };

// Takes the text by value because the replacements work in place. With killer A, victim B and item
// rifle, "%name1 > %name2 (%weapon)" becomes "A > B (rifle)". A null itemTag leaves the item out.
std::string fillKillText(std::string text, const std::string& killer, const std::string& victim,
                         const char* itemTag, const std::string& itemName) {
    replaceAll(text, "%name1", killer);
    replaceAll(text, "%name2", victim);
    if (itemTag)
        replaceAll(text, itemTag, itemName);
    return text;
}

}  // namespace

// The four text builders share one signature so that notifyPlayerKill can call any of them through
// a KillTextBuilder member pointer.
std::string Game::driveKillText(const std::string& killer, const std::string& victim, const std::string& itemName) {
    return fillKillText(getText("drive kill notification", true), killer, victim, "%vehicle", itemName);
}

std::string Game::shotKillText(const std::string& killer, const std::string& victim, const std::string& itemName) {
    // A kill without a weapon name takes a separate text, since putting an empty name in place of
    // %weapon would leave a gap in the line.
    const char* key = itemName.empty() ? "shot kill notification, no weapon name" : "shot kill notification";
    return fillKillText(getText(key, true), killer, victim, "%weapon", itemName);
}

std::string Game::blastKillText(const std::string& killer, const std::string& victim, const std::string& itemName) {
    return fillKillText(getText("blast kill notification", true), killer, victim, "%weapon", itemName);
}

// The item name is accepted only for the shared signature; the null tag keeps it out of the text.
std::string Game::stabKillText(const std::string& killer, const std::string& victim, const std::string& itemName) {
    return fillKillText(getText("stab kill notification", true), killer, victim, nullptr, itemName);
}

namespace {

// The character's sound of the key at the position, at full volume.
void playCharacterSound(Aural::ManagerInterface* aural, const Character& character, int32_t key,
                        const Ogre::Vector3& position) {
    const CharacterSpec* spec = character.getCharacterSpec();
    if (!aural || !spec)
        return;
    const SoundEntry& entry = spec->sounds.pick(key);
    // An entry with key -1 stands for no sound, so nothing plays.
    if (entry.key != -1)
        aural->playSoundRecordAt(entry, position, 1.0f);
}

// Returns a reference, so the empty fallback is static and outlives the call. The test for
// negative ids comes before the cast to size_t, which would turn -1 into a huge index.
const std::string& playerNameOf(const std::vector<UserInitData>& users, int32_t machineId) {
    static const std::string NO_NAME;
    return machineId >= 0 && size_t(machineId) < users.size() ? users[size_t(machineId)].name : NO_NAME;
}

}  // namespace

// Acts only when a machine id is found for both killer and victim, that is, when one player's
// soldier kills another's or his own. Any other kill returns at the first test, before a message,
// reward or event.
void Game::notifyPlayerKill(Character* victim, Person* killer, const std::string& itemName, KillTextBuilder text,
                            const RewardPair& pair, int32_t method, const std::string& itemKey) {
    int32_t killerMachine = -1;
    int32_t victimMachine = -1;
    if (!victim || !killer || !getMachineIdOfPerson(killer, &killerMachine) ||
        !getCharacterMachineId(victim, &victimMachine))
        return;
    // Equal ids mean that players killed their own soldier: no line, statistics or reward, but the
    // metagame event below is still sent.
    if (killerMachine != victimMachine) {
        const std::string line = (this->*text)(playerNameOf(userInitData, killerMachine),
                                               playerNameOf(userInitData, victimMachine), itemName);
        if (!line.empty() && hud)
            hud->addMessage(line, -1.0f, 0, Ogre::ColourValue::White);
        // The line appears for kills within a side too, while the statistics and the reward need a
        // victim who is hostile for the score.
        if (isHostileForScore(killer, victim)) {
            // The array starts uninitialised, so the call has to write all four slots. A slot may
            // hold null and is then skipped; the kill methods below follow the same pattern.
            UserStats* records[4];
            getUserStatsOfPerson(killer, &records[0], &records[1], &records[2], &records[3], true);
            for (UserStats* record : records) {
                if (record)
                    record->onPlayerKill();
            }
            giveReward(killer, victim->getPosition(), pair, victim->getAuthority());
        }
    }
    if (MetaGameInterface* metaGame = getMetaGameInterface())
        metaGame->sendPlayerKillEvent(killerMachine, victimMachine, itemKey, method);
}

// The character event goes out for every kill reported here, also with a null killer or with
// soldiers no player controls. A kill between players therefore reaches the metagame as two
// events, the player event first.
void Game::notifyKill(Character* victim, Person* killer, const std::string& itemName, KillTextBuilder text,
                      const RewardPair& pair, int32_t method, const std::string& itemKey) {
    notifyPlayerKill(victim, killer, itemName, text, pair, method, itemKey);
    if (MetaGameInterface* metaGame = getMetaGameInterface())
        metaGame->sendCharacterKillEvent(killer, victim ? victim->getPerson() : nullptr, itemKey, method);
}

// Returns the flag as it was given. The victim should still be alive on entry: only killCharacter
// at the end tests for death, while the notices, rewards and statistics before it do not.
uint8_t Game::shootKillCharacter(Character* victim, int32_t bone, const Ogre::Vector3& impulse, Person* shooter,
                                 int32_t weaponIndex, uint8_t flag) {
    if (!victim)
        return flag;
    // The stick takes three quarters of the push itself.
    victim->pushStick(bone, impulse);
    // An unknown weapon index leaves name and key empty, and shotKillText then picks its text
    // without a weapon name.
    const WeaponSpec* spec = contentTables->getWeaponSpec(weaponIndex);
    const std::string name = spec ? spec->name : std::string();
    const std::string key = spec ? spec->key : std::string();
    notifyKill(victim, shooter, name, &Game::shotKillText,
               contentTables->getRewardConfig().getReward(RewardConfig::ENEMY_PLAYER_SHOT), METHOD_SHOT, key);
    rewardKillWithShare(victim, shooter, contentTables->getRewardConfig().getReward(RewardConfig::ENEMY_SHOT),
                        contentTables->getRewardConfig().getReward(RewardConfig::FELLOW_KILLED_IN_EXPLOSION));
    if (shooter) {
        UserStats* records[4];
        getUserStatsOfPerson(shooter, &records[0], &records[1], &records[2], &records[3], true);
        for (UserStats* record : records) {
            if (record)
                record->onKillByBullet(victim, weaponIndex, flag != 0);
        }
    }
    playCharacterSound(auralManager, *victim, CHARACTER_SOUND_DEATH, victim->getPosition());
    killCharacter(victim, shooter);
    return flag;
}

void Game::blastKillCharacter(Character* victim, const Ogre::Vector3& direction, float distance, float radius,
                              Person* cause, int32_t kind, int32_t index) {
    if (!victim || victim->isDead())
        return;
    std::string name;
    std::string key;
    const ProjectileSpec* projectile = nullptr;
    // Kind 1 looks the index up among the projectiles and kind 0 among the bullets, which give no
    // key. With another kind or an unknown index the name stays empty and the projectile's factor
    // is left out of the force.
    if (kind == 1) {
        if (const GrenadeSpec* spec = contentTables->getProjectileSpec(index)) {
            name = spec->name;
            key = spec->key;
            projectile = &spec->projectile;
        }
    } else if (kind == 0) {
        if (const BulletSpec* spec = contentTables->getBulletSpec(index)) {
            name = spec->name;
            projectile = &spec->projectile;
        }
    }
    // Falls off linearly from 4 at the centre to 0 at the edge. At distance 2 of radius 8 it is 4
    // * 0.75 = 3; a blastPush of 0.2 makes that 3 * 0.2 * 2.5 = 1.5, while 0.5 gives 3.75, which
    // is cut to 3.
    float force = radius > 0.0f ? BLAST_BODY_PUSH * (1.0f - distance / radius) : 0.0f;
    // Beyond the radius the formula goes negative, for example -1 at distance 10 of radius 8, and
    // would pull the body towards the blast. The negated test catches NaN as well.
    if (!(force > 0.0f))
        force = 0.0f;
    if (projectile)
        force *= projectile->blastPush * BLAST_PUSH_SCALE;
    force = std::min(force, BLAST_MAX_BODY_PUSH);
    victim->pushBodyPart(victim->findBoneParticle(KILL_BONE), direction * force);
    // Tested again after the push: a victim who is dead by now is not announced, rewarded or
    // counted here.
    if (victim->isDead())
        return;
    notifyKill(victim, cause, name, &Game::blastKillText,
               contentTables->getRewardConfig().getReward(RewardConfig::ENEMY_PLAYER_KILLED_IN_EXPLOSION), METHOD_BLAST,
               key);
    rewardKillWithShare(victim, cause,
                        contentTables->getRewardConfig().getReward(RewardConfig::ENEMY_KILLED_IN_EXPLOSION),
                        contentTables->getRewardConfig().getReward(RewardConfig::FELLOW_KILLED_IN_EXPLOSION));
    if (cause) {
        UserStats* records[4];
        getUserStatsOfPerson(cause, &records[0], &records[1], &records[2], &records[3], true);
        for (UserStats* record : records) {
            if (record)
                record->onKillByBlast(victim, kind, index);
        }
    }
    playCharacterSound(auralManager, *victim, CHARACTER_SOUND_DEATH, victim->getPosition());
    killCharacter(victim, cause);
}

void Game::stabKillCharacter(Character* victim, const Ogre::Vector3& point, const Ogre::Vector3& impulse,
                             Character* attacker, int32_t weaponIndex, uint8_t flag) {
    if (!victim)
        return;
    // A negative index means bare hands. An index without a weapon definition plays no stab sound,
    // but the stab goes on.
    if (weaponIndex < 0) {
        if (auralManager)
            auralManager->playSoundAt(BARE_STAB_SOUND, point, BARE_STAB_VOLUME, -1.0f);
    } else if (const WeaponSpec* spec = contentTables->getWeaponSpec(weaponIndex)) {
        const SoundEntry& entry = spec->sounds.pick(WEAPON_STAB_SOUND_KEY);
        if (auralManager && entry.key != -1)
            auralManager->playSoundRecordAt(entry, point, 1.0f);
    }
    Person* killer = attacker ? attacker->getPerson() : nullptr;
    // Without an attacker nobody is credited and no kill is announced, but the victim is still
    // pushed and dies below with a null killer.
    if (attacker) {
        notifyKill(victim, killer, std::string(), &Game::stabKillText,
                   contentTables->getRewardConfig().getReward(RewardConfig::ENEMY_PLAYER_STABBED), METHOD_STAB,
                   std::string());
        rewardKill(victim, killer, contentTables->getRewardConfig().getReward(RewardConfig::ENEMY_STABBED),
                   contentTables->getRewardConfig().getReward(RewardConfig::FELLOW_KILLED_IN_EXPLOSION), flag);
        UserStats* records[4];
        getUserStatsOfCharacter(attacker, &records[0], &records[1], &records[2], &records[3], true);
        for (UserStats* record : records) {
            if (record)
                record->onKillByStab(victim, flag != 0);
        }
    }
    Verlet::Particle* bone = victim->findBoneParticle(KILL_BONE);
    victim->pushBodyPart(bone, impulse);
    // The bone may be null, and the effect needs its position. The negated impulse sends the
    // effect back against the direction of the blow.
    if (bone && victim->isVisible() && effectSystem)
        effectSystem->playCharacterHit(bone->position(), -impulse);
    playCharacterSound(auralManager, *victim, CHARACTER_SOUND_DEATH, victim->getPosition());
    killCharacter(victim, killer);
}

// The driver counts as the killer. A vehicle without one, or a null vehicle, kills all the same
// but brings no rewards, kill notices or kill statistics.
void Game::runOverCharacter(Character* victim, const Ogre::Vector3& impulse, Vehicle* vehicle) {
    if (!victim || victim->isDead())
        return;
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    Character* driver = vehicle ? vehicle->getDriver() : nullptr;
    Person* killer = driver ? driver->getPerson() : nullptr;
    if (killer) {
        // Being run over pays the same rewards as being shot, both here and in the notice for
        // players.
        rewardKill(victim, killer, contentTables->getRewardConfig().getReward(RewardConfig::ENEMY_SHOT),
                   contentTables->getRewardConfig().getReward(RewardConfig::FELLOW_KILLED_IN_EXPLOSION), 0);
        notifyKill(victim, killer, spec ? spec->name : std::string(), &Game::driveKillText,
                   contentTables->getRewardConfig().getReward(RewardConfig::ENEMY_PLAYER_SHOT), METHOD_DRIVE_OVER,
                   spec ? spec->key : std::string());
        UserStats* records[4];
        getUserStatsOfCharacter(driver, &records[0], &records[1], &records[2], &records[3], true);
        for (UserStats* record : records) {
            if (record)
                record->onKillByVehicle(victim);
        }
    }
    Verlet::Particle* bone = victim->findBoneParticle(KILL_BONE);
    victim->pushBodyPart(bone, impulse);
    if (bone && victim->isVisible() && effectSystem)
        effectSystem->playCharacterHit(bone->position(), -impulse);

    const CharacterSpec* characterSpec = victim->getCharacterSpec();
    int32_t sound = CHARACTER_SOUND_DEATH;
    bool tagged = false;
    // The loop does not stop at the first match, so the last tag with a sound wins: if tags 3 and
    // 7 both have one, the key is CHARACTER_SOUND_VEHICLE + 7. Without a match the general
    // drive-over sound is tried, and the plain death sound remains as the last choice.
    if (spec && characterSpec) {
        for (int32_t tag : spec->tagIds) {
            if (characterSpec->sounds.contains(CHARACTER_SOUND_VEHICLE + tag)) {
                sound = CHARACTER_SOUND_VEHICLE + tag;
                tagged = true;
            }
        }
    }
    if (!tagged && characterSpec && characterSpec->sounds.contains(CHARACTER_SOUND_DEATH_BY_DRIVE_OVER))
        sound = CHARACTER_SOUND_DEATH_BY_DRIVE_OVER;
    playCharacterSound(auralManager, *victim, sound, victim->getPosition());
    killCharacter(victim, killer);
}

// The common last step of the deaths that can have a killer. It returns at once for a dead victim,
// so a second call for the same death sends no events and counts nothing twice.
void Game::killCharacter(Character* victim, Person* killer) {
    if (!victim || victim->isDead())
        return;
    Person* person = victim->getPerson();
    // A soldier killed by a fellow keeps his items only if the settings ask for it and team kills
    // do not count as score. A suicide does not qualify. The mark has to be set before die, so
    // that it is in place when the soldier dies.
    if (!slaveMode && killer && killer != person && !matchSettings.team_kills_as_score &&
        matchSettings.preserve_items_on_team_kill && killer->getFactionId() == victim->getFactionId())
        victim->setKeepsItemsOnDeath(true);
    victim->die(false);
    MetaGameInterface* metaGame = getMetaGameInterface();
    if (metaGame)
        metaGame->sendCharacterDieEvent(person);
    UserStats* records[4];
    getUserStatsOfCharacter(victim, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record)
            record->onDeath(false);
    }
    int32_t machineId = -1;
    // Only a soldier with a machine id gets past this test. Person is not null here, so a null
    // killer counts as being killed and not as suicide.
    if (person && getCharacterMachineId(victim, &machineId)) {
        giveReward(person, victim->getPosition(),
                   contentTables->getRewardConfig().getReward(killer == person ? RewardConfig::SELF_SUICIDE
                                                                               : RewardConfig::SELF_KILLED),
                   0.0f);
        if (metaGame)
            metaGame->sendPlayerDieEvent(machineId, 0);
    }
    if (slaveMode)
        return;
    // Team info is removed only when no fighter AI was found. It is asked for with hasTeamInfo
    // first, because getOrCreateTeamInfo would otherwise make one just to have it deleted.
    if (objectRegistry->getAiSystem() && objectRegistry->getAiSystem()->findFighterAi(victim))
        objectRegistry->getAiSystem()->removeFighterAi(victim);
    else if (objectRegistry->hasTeamInfo(victim))
        objectRegistry->deleteTeamInfo(objectRegistry->getOrCreateTeamInfo(victim));
}

// Kills without push, killer, rewards or statistics, and does not send the character die event.
// Players are still reported to the metagame, with 1 as the second argument where killCharacter
// sends 0, and the AI cleanup at the end is the same.
void Game::killCharacterForced(Character* character, uint8_t flag) {
    if (!character || character->isDead())
        return;
    playCharacterSound(auralManager, *character, CHARACTER_SOUND_DEATH, character->getPosition());
    character->die(flag != 0);
    int32_t machineId = -1;
    if (getCharacterMachineId(character, &machineId)) {
        if (MetaGameInterface* metaGame = getMetaGameInterface())
            metaGame->sendPlayerDieEvent(machineId, 1);
    }
    if (slaveMode)
        return;
    if (objectRegistry->getAiSystem() && objectRegistry->getAiSystem()->findFighterAi(character))
        objectRegistry->getAiSystem()->removeFighterAi(character);
    else if (objectRegistry->hasTeamInfo(character))
        objectRegistry->deleteTeamInfo(objectRegistry->getOrCreateTeamInfo(character));
}
