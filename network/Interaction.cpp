#include "network/Interaction.h"

#include "app/Application.h"
#include "app/Call.h"
#include "app/ChatLog.h"
#include "app/ClientSettings.h"
#include "app/GameMode.h"
#include "app/ServerSettings.h"
#include "app/UserInitData.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "config/CharacterSpec.h"
#include "config/RewardConfig.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/StringUtil.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/WorldSituation.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/CallSpec.h"
#include "items/Grenade.h"
#include "items/ItemContainer.h"
#include "items/PickupId.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/EquipHandler.h"
#include "network/ItemGroupConsume.h"
#include "network/ItemGroupTransfer.h"
#include "network/ObjectReferences.h"
#include "progression/Journal.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <cmath>

// Each operation records first (its code, then its fields in wire order)
// and applies after, so that an event is in its stream before any event its
// apply causes. The applies that the replication of the battle brings are
// added to the operations as the battle's systems arrive; until then an
// operation changes only what is noted at it.

namespace {

// Awards this close to zero are neither recorded nor paid.
const float AWARD_EPSILON = 1e-6f;
// A soldier placed higher than this has no ground under him yet.
const float PLACED_FALL_HEIGHT = 40.0f;
// The sound manager's load value for the event sounds.
const int32_t SOUND_PRIORITY = 100;
// Played where a soldier's primary weapon was exchanged.
const int32_t REPLACE_WEAPON_SOUND = 12;

void writeCode(std::ostream& out, Interaction::Code code) { writeUInt8(out, int32_t(code)); }

// The pairs go out in ascending key order, as the receiving side's map
// holds them.
void writeReplacements(std::ostream& out, const Interaction::Replacements& replacements) {
    std::vector<const std::pair<std::string, std::string>*> sorted;
    sorted.reserve(replacements.size());
    for (const auto& pair : replacements)
        sorted.push_back(&pair);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    writeInt32(out, int32_t(sorted.size()));
    for (const auto* pair : sorted) {
        writeString(out, pair->first, true);
        writeString(out, pair->second, true);
    }
}

// The pairs as the receiving side holds them: ascending keys, a repeated
// key's later value.
std::map<std::string, std::string> orderedPairs(const Interaction::Replacements& replacements) {
    std::map<std::string, std::string> ordered;
    for (const auto& pair : replacements)
        ordered[pair.first] = pair.second;
    return ordered;
}

// Each key's occurrences become its value's translation, keys in ascending
// order; the keys are plain substrings.
std::string replacePairs(PresentationFacet& presentation, std::string text,
                         const Interaction::Replacements& replacements) {
    for (const auto& pair : orderedPairs(replacements))
        replaceAll(text, pair.first, presentation.getText(pair.second, false));
    return text;
}

// A faction's texts are the dialogue of its default soldier group; none
// without the faction.
std::string factionText(const ObjectRegistry& registry, int32_t factionId, const std::string& key) {
    const Faction* faction = registry.getFaction(factionId);
    return faction ? faction->getDialogueText(key) : std::string();
}

const Ogre::ColourValue COMMANDER_COLOUR = Ogre::ColourValue::White;

template <typename Spec>
void writeIndexList(std::ostream& out, const std::vector<Spec*>& specs) {
    writeInt32(out, int32_t(specs.size()));
    for (const Spec* spec : specs)
        writeInt32(out, spec ? spec->getIndex() : -1);
}

}  // namespace

const char* const Interaction::BASE_OWNER_FAILED =
    "CHECK: interaction, govern area set failed, invalid governarea";
const char* const Interaction::BASE_COUNTDOWN_FAILED =
    "CHECK: interaction, govern area timer set failed, invalid governarea";

Interaction::Interaction(GameServices* game) : mGame(game) {
    size_t blocks = game ? game->getBlockGrid().getWorldBlocks().size() : 0;
    mBlockStreams.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i)
        mBlockStreams.push_back(std::make_unique<std::ostringstream>());
    mBlockStreamHandedOut.assign(blocks, false);
    mHandedOutBlockStreams.reserve(blocks);
}

std::ostringstream& Interaction::getBlockStream(int32_t index) {
    if (index < 0 || size_t(index) >= mBlockStreams.size())
        return mFallbackStream;
    if (!mBlockStreamHandedOut[size_t(index)]) {
        mBlockStreamHandedOut[size_t(index)] = true;
        mHandedOutBlockStreams.push_back(index);
    }
    return *mBlockStreams[size_t(index)];
}

std::ostringstream& Interaction::getPeerStream(int32_t machineId) {
    std::unique_ptr<std::ostringstream>& stream = mPeerStreams[machineId];
    if (!stream)
        stream = std::make_unique<std::ostringstream>();
    return *stream;
}

void Interaction::clearStreams() {
    mGlobalStream.str(std::string());
    for (int32_t index : mHandedOutBlockStreams) {
        mBlockStreams[size_t(index)]->str(std::string());
        mBlockStreamHandedOut[size_t(index)] = false;
    }
    mHandedOutBlockStreams.clear();
    for (auto& entry : mPeerStreams)
        entry.second->str(std::string());
    mFallbackStream.str(std::string());
}

std::ostream& Interaction::characterBlockStream(const Character* character) {
    const WorldBlock* block = character ? character->getWorldBlock() : nullptr;
    return getBlockStream(block && mGame ? mGame->getBlockGrid().getBlockIndex(block) : -1);
}

std::ostream& Interaction::characterPositionStream(const Character* character) {
    return getBlockStream(character && mGame ? mGame->getBlockGrid().getBlockIndexAt(character->getPosition()) : -1);
}

std::ostream& Interaction::positionStream(const Ogre::Vector3& position) {
    return getBlockStream(mGame ? mGame->getBlockGrid().getBlockIndexAt(position) : -1);
}

std::ostream& Interaction::globalOrPeerStream(int32_t machineId) {
    if (machineId == -1)
        return mGlobalStream;
    return getPeerStream(machineId);
}

// Combat and characters.

void Interaction::fireBullet(const Ogre::Vector3& position, const Ogre::Vector3& direction, Character* shooter,
                             int32_t weaponIndex, bool replaying) {
    // A client shows its own player's shots at once, unrecorded: the
    // server's copy of the shot is not applied to it again.
    if (!replaying && mGame && mGame->isSlaveMode() && shooter && shooter == mGame->getPlayerCharacter()) {
        mGame->fireBullet(position, direction, shooter, weaponIndex);
        return;
    }
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, FIRE_BULLET);
        writeVector3(*out, position);
        writeVector3(*out, direction);
        writeCharacterRef(*out, shooter);
        writeIndexByte(*out, weaponIndex);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->fireBullet(position, direction, shooter, weaponIndex);
}

void Interaction::launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character* shooter,
                                   int32_t weaponIndex, int32_t grenadeSyncId, bool replaying) {
    if (grenadeSyncId < 0 && mGame)
        grenadeSyncId = mGame->getRegistry().getNextGrenadeSyncUid();
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, LAUNCH_PROJECTILE);
        writeVector3(*out, position);
        writeVector3(*out, velocity);
        writeCharacterRef(*out, shooter);
        writeIndexByte(*out, weaponIndex);
        writeInt32(*out, grenadeSyncId);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->launchProjectile(position, velocity, shooter, weaponIndex, grenadeSyncId);
}

void Interaction::throwGrenade(Grenade* grenade, Character* thrower, const Ogre::Vector3& position,
                               const Ogre::Vector3& velocity, bool replaying) {
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, THROW_GRENADE);
        writeGrenadeRef(*out, grenade);
        writeCharacterRef(*out, thrower);
        writeVector3(*out, position);
        writeVector3(*out, velocity);
    }
    if (skipsApply(replaying) || !grenade || !mGame)
        return;
    if (thrower) {
        thrower->setGrenadeInHand(nullptr);
        grenade->setThrower(thrower->getPerson());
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

uint8_t Interaction::stabCharacter(Character* victim, const Ogre::Vector3& position, const Ogre::Vector3& direction,
                                   Character* attacker, int32_t weaponIndex, bool inCombat, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(victim), replaying)) {
        writeCode(*out, STAB_CHARACTER);
        writeCharacterRef(*out, victim);
        writeVector3(*out, position);
        writeVector3(*out, direction);
        writeCharacterRef(*out, attacker);
        writeInt32(*out, weaponIndex);
        writeBool(*out, inCombat);
    }
    if (skipsApply(replaying) || !victim || !mGame)
        return 0;
    // The stab handler answers nothing; the flag it was given stands for its
    // answer, as the shot handler's does.
    const uint8_t flag = inCombat ? 1 : 0;
    mGame->stabKillCharacter(victim, position, direction, attacker, weaponIndex, flag);
    return flag;
}

uint8_t Interaction::shootCharacter(Character* character, int32_t bodyPart, const Ogre::Vector3& direction,
                                    Person* shooter, int32_t weaponIndex, bool inCombat, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, SHOOT_CHARACTER);
        writeCharacterRef(*out, character);
        writeInt8(*out, bodyPart);
        writeVector3(*out, direction);
        writePersonRef(*out, shooter);
        writeInt32(*out, weaponIndex);
        writeBool(*out, inCombat);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return 0;
    return mGame->shootKillCharacter(character, bodyPart, direction, shooter, weaponIndex, inCombat ? 1 : 0);
}

uint8_t Interaction::blastCharacter(Character* character, const Ogre::Vector3& direction, float distance,
                                    float radius, Person* cause, int32_t sourceKind, int32_t specIndex,
                                    bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, BLAST_CHARACTER);
        writeCharacterRef(*out, character);
        writeVector3(*out, direction);
        writeFloat(*out, distance);
        writeFloat(*out, radius);
        writePersonRef(*out, cause);
        writeInt8(*out, sourceKind);
        writeIndexByte(*out, specIndex);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return 0;
    // The blast handler answers nothing and takes no flag: whether the
    // character is dead after it.
    mGame->blastKillCharacter(character, direction, distance, radius, cause, sourceKind, specIndex);
    return character->isDead() ? 1 : 0;
}

void Interaction::runOverCharacter(Character* character, const Ogre::Vector3& push, Vehicle* vehicle,
                                   bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, RUN_OVER_CHARACTER);
        writeCharacterRef(*out, character);
        writeVector3(*out, push);
        writeVehicleRef(*out, vehicle);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    mGame->runOverCharacter(character, push, vehicle);
}

void Interaction::destroyStaticObject(StaticObject* object, float distance, float radius,
                                      const Ogre::Vector3& direction, bool replaying) {
    std::ostream& stream = object ? positionStream(object->getPosition()) : getBlockStream(-1);
    if (std::ostream* out = recordInto(stream, replaying)) {
        writeCode(*out, DESTROY_STATIC_OBJECT);
        writeInt32(*out, object ? object->getId() : -1);
        writeFloat(*out, distance);
        writeFloat(*out, radius);
        writeVector3(*out, direction);
    }
    if (skipsApply(replaying) || !object || !mGame)
        return;
    mGame->destroyStaticObject(object, distance, radius, direction);
}

void Interaction::vehicleImpact(Vehicle* vehicle, const Ogre::Vector3& position, float range, float distance,
                                float damage, float impulse, Person* cause, bool flag, bool replaying) {
    std::ostream& stream = vehicle ? positionStream(vehicle->getPosition()) : getBlockStream(-1);
    if (std::ostream* out = recordInto(stream, replaying)) {
        writeCode(*out, VEHICLE_IMPACT);
        writeVehicleRef(*out, vehicle);
        writeVector3(*out, position);
        writeFloat(*out, range);
        writeFloat(*out, distance);
        writeFloat(*out, damage);
        writeFloat(*out, impulse);
        writePersonRef(*out, cause);
        writeBool(*out, flag);
    }
    // The game logs an impact on no vehicle.
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->handleVehicleImpact(vehicle, position, range, distance, damage, impulse, cause, flag);
}

void Interaction::resupplyCharacter(Character* character, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, REFILL_GRENADES);
        writeCharacterRef(*out, character);
    }
    if (skipsApply(replaying) || !character)
        return;
    character->refillGrenades();
}

void Interaction::removeCharacter(Character* character, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, REMOVE_CHARACTER);
        writeCharacterRef(*out, character);
    }
    // Applied whatever the switches say: a client drops the soldier too.
    if (character && mGame)
        mGame->removeCharacter(character);
}

void Interaction::createPerson(Person* person, WorldBlock* block, const Ogre::Vector3& position,
                               int32_t weaponSyncId, bool replaying) {
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    int32_t column = -1;
    int32_t row = -1;
    if (block)
        block->getGridIndex(column, row);
    std::ostream& stream = getBlockStream(block && mGame ? mGame->getBlockGrid().getBlockIndex(block) : -1);
    if (std::ostream* out = recordInto(stream, replaying)) {
        writeCode(*out, CREATE_PERSON);
        writePersonRef(*out, person);
        if (person)
            person->serialize(*out);
        writeInt32(*out, column);
        writeInt32(*out, row);
        writeVector3(*out, position);
        writeInt32(*out, weaponSyncId);
    }
    if (skipsApply(replaying) || !person || !block || !mGame)
        return;
    mGame->createCharacterForPerson(person, block, position, weaponSyncId);
}

void Interaction::placeCharacter(Character* character, WorldBlock* block, const Ogre::Vector3& position,
                                 Vehicle* boundVehicle, bool replaying) {
    int32_t column = -1;
    int32_t row = -1;
    if (block)
        block->getGridIndex(column, row);
    std::ostream& stream = getBlockStream(block && mGame ? mGame->getBlockGrid().getBlockIndex(block) : -1);
    if (std::ostream* out = recordInto(stream, replaying)) {
        writeCode(*out, PLACE_CHARACTER);
        writeCharacterRef(*out, character);
        writeInt32(*out, column);
        writeInt32(*out, row);
        writeVector3(*out, position);
        writeVehicleRef(*out, boundVehicle);
    }
    if (skipsApply(replaying) || !block || !character)
        return;
    Person* person = character->getPerson();
    WorldBlock* current = person ? person->getWorldBlock() : nullptr;
    if (current != block) {
        if (current)
            current->removeCharacter(character);
        block->addCharacter(character);
    }
    character->setPosition(position);
    // Placed high up, the soldier falls.
    if (position.y > PLACED_FALL_HEIGHT)
        character->setGroundContact(false, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, nullptr);
    if (!boundVehicle)
        return;
    if (character->isDead()) {
        logVerbose("post character creation: bound vehicle given, but character is dead");
        return;
    }
    for (int32_t seat = 0; seat < boundVehicle->getSeatCount(); ++seat) {
        if (!boundVehicle->getSlotCharacter(seat)) {
            character->setVehicle(boundVehicle, seat);
            return;
        }
    }
}

void Interaction::replacePrimaryWeapon(Character* character, int32_t weaponIndex, int32_t weaponSyncId,
                                       bool replaying) {
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, REPLACE_PRIMARY_WEAPON);
        writeCharacterRef(*out, character);
        writeInt8(*out, weaponIndex);
        writeInt32(*out, weaponSyncId);
    }
    if (skipsApply(replaying) || !character || !mGame || character->isDead())
        return;
    Weapon* old = character->getPrimaryWeapon();
    if (!old)
        return;
    const bool wasCurrent = character->getCurrentWeapon() == old;
    character->setPrimaryWeapon(nullptr, true);
    if (wasCurrent)
        character->setCurrentWeapon(nullptr);
    const Ogre::Vector3 at = old->getPosition();
    // The old weapon is dropped and goes at once.
    mGame->addWeapon(old);
    old->setLifetime(true, -1.0f);
    Weapon* replacement = mGame->spawnWeapon(weaponIndex, at, Ogre::Vector3::ZERO, std::string(), weaponSyncId);
    if (replacement) {
        character->setPrimaryWeapon(replacement, true);
        mGame->removeWeapon(replacement);
        if (wasCurrent)
            character->setCurrentWeapon(replacement);
    }
    if (Aural::ManagerInterface* sound = mGame->getAuralManager())
        sound->playSoundAt(REPLACE_WEAPON_SOUND, character->getPosition(), 0.5f, -1.0f);
}

void Interaction::awardXp(Character* character, float amount, bool replaying) {
    if (!character || std::fabs(amount) < AWARD_EPSILON)
        return;
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, AWARD_XP);
        writeCharacterRef(*out, character);
        writeFloat(*out, amount);
    }
    if (skipsApply(replaying) || !mGame || !character->getPerson())
        return;
    RewardValue value;
    value.setAmount(amount);
    mGame->changeXp(character->getPerson(), character->getPosition(), value, 0.0f);
}

void Interaction::awardRp(Character* character, float amount, bool replaying) {
    if (!character || std::fabs(amount) < AWARD_EPSILON)
        return;
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, AWARD_RP);
        writeCharacterRef(*out, character);
        writeFloat(*out, amount);
    }
    if (skipsApply(replaying) || !mGame || !character->getPerson())
        return;
    mGame->changeRp(character->getPerson(), character->getPosition(), amount);
}

void Interaction::stunCharacter(Character* character, const Ogre::Vector3& direction, Person* cause,
                                bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, STUN_CHARACTER);
        writeCharacterRef(*out, character);
        writeVector3(*out, direction);
        writePersonRef(*out, cause);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    character->setStunned(true, direction);
    int32_t machineId = -1;
    MetaGameEvents* metaGame = mGame->getMetaGameInterface();
    if (metaGame && mGame->getCharacterMachineId(character, &machineId))
        metaGame->sendPlayerStunEvent(machineId);
}

void Interaction::spendWeaponShield(Character* character, int32_t shieldIndex, bool replaying) {
    if (std::ostream* out = recordInto(characterPositionStream(character), replaying)) {
        writeCode(*out, SPEND_WEAPON_SHIELD);
        writeCharacterRef(*out, character);
        writeInt8(*out, shieldIndex);
    }
    if (skipsApply(replaying) || !character)
        return;
    Weapon* weapon = character->getCurrentWeapon();
    const WeaponSpec* spec = weapon ? weapon->getSpec() : nullptr;
    if (spec && shieldIndex >= 0 && size_t(shieldIndex) < spec->shields.size())
        weapon->breakShield(shieldIndex);
}

void Interaction::woundCharacter(Character* character, const Ogre::Vector3& direction, Person* cause,
                                 bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, WOUND_CHARACTER);
        writeCharacterRef(*out, character);
        writeVector3(*out, direction);
        writePersonRef(*out, cause);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    character->setWounded(true, direction);
    int32_t machineId = -1;
    MetaGameEvents* metaGame = mGame->getMetaGameInterface();
    if (metaGame && mGame->getCharacterMachineId(character, &machineId))
        metaGame->sendPlayerWoundEvent(machineId);
}

void Interaction::unwoundCharacter(Character* character, Person* healer, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, UNWOUND_CHARACTER);
        writeCharacterRef(*out, character);
        writePersonRef(*out, healer);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    character->setWounded(false, Ogre::Vector3::ZERO);
    if (!healer)
        return;
    mGame->giveReward(healer, character->getPosition(),
                      mGame->getContent().getRewardConfig().getReward(RewardConfig::FELLOW_UNWOUND), 0.0f);
    UserStats* records[4] = {};
    mGame->getUserStatsOfPerson(healer, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record)
            record->onUnwound(character);
    }
}

void Interaction::killCharacter(Character* character, bool forced, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, KILL_CHARACTER);
        writeCharacterRef(*out, character);
        writeBool(*out, forced);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    mGame->killCharacterForced(character, forced ? 1 : 0);
}

void Interaction::addCustomStat(Character* character, const std::string& tag, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, ADD_CUSTOM_STAT);
        writeCharacterRef(*out, character);
        writeString(*out, tag, true);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    mGame->addUserStatsText(character, tag);
}

void Interaction::giveReward(Character* character, const RewardPair& reward, bool replaying) {
    // Callers that name no factor hand pairs scaled already: the base.
    giveReward(character, reward, 0.0f, replaying);
}

void Interaction::giveReward(Character* character, const RewardPair& reward, float factor, bool) {
    if (reward.xp.isEnabled())
        awardXp(character, reward.xp.getValue(factor), false);
    if (reward.rp.isEnabled()) {
        float rp = reward.rp.getValue(factor);
        if (mGame && mGame->getMatchSettings().rp_multiplier > 0.0f)
            rp = saturateToFinite(rp * mGame->getMatchSettings().rp_multiplier);
        awardRp(character, rp, false);
    }
}

int32_t Interaction::performMelee(Character* character, const Ogre::Vector3& position, int32_t weaponIndex,
                                  bool replaying) {
    if (skipsApply(replaying) || !mGame)
        return 0;
    return mGame->stab(character, position, weaponIndex);
}

Character* Interaction::spawnSoldier(int32_t factionId, Person* person, const Ogre::Vector3& position,
                                     int32_t soldierGroupId, bool replaying) {
    if (skipsApply(replaying) || !mGame)
        return nullptr;
    Faction* faction = mGame->getRegistry().getFaction(factionId);
    SoldierGroup* group = faction ? faction->getSoldierGroupOrDefault(soldierGroupId) : nullptr;
    const size_t before = mGame->getRegistry().getCharacters().size();
    if (!group || !mGame->spawnSoldier(factionId, group, person, position))
        return nullptr;
    // A soldier made in an active block is the last of the game's list; one
    // in an inactive block has no body yet.
    return mGame->getRegistry().getCharacters().size() > before ? mGame->getRegistry().getCharacters().back() : nullptr;
}

// Items and vehicles.

void Interaction::spawnWeapon(int32_t weaponIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                              int32_t weaponSyncId, bool loaded, const std::string& reservedFor, bool replaying) {
    if (weaponIndex == -1)
        return;
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, SPAWN_WEAPON);
        writeIndexByte(*out, weaponIndex);
        writeVector3(*out, position);
        writeVector3(*out, velocity);
        writeInt32(*out, weaponSyncId);
        writeBool(*out, loaded);
        writeString(*out, reservedFor, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    Weapon* weapon = mGame->spawnWeapon(weaponIndex, position, velocity, reservedFor, weaponSyncId);
    if (weapon && !loaded && weapon->getSpec() && weapon->getSpec()->weaponClass != 3)
        weapon->emptyMagazine();
}

void Interaction::spawnVehicle(int32_t vehicleIndex, const Ogre::Vector3& position,
                               const Ogre::Quaternion& orientation, int32_t spawnPointIndex, int32_t ownerFactionId,
                               int32_t vehicleSyncId, int32_t weaponSyncId, bool replaying) {
    if (vehicleSyncId < 0 && mGame)
        vehicleSyncId = mGame->getRegistry().getNextVehicleSyncUid();
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, SPAWN_VEHICLE);
        writeIndexByte(*out, vehicleIndex);
        writeVector3(*out, position);
        writeQuaternion(*out, orientation);
        writeInt32(*out, spawnPointIndex);
        writeInt32(*out, ownerFactionId);
        writeInt32(*out, vehicleSyncId);
        writeInt32(*out, weaponSyncId);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    if (Vehicle* vehicle = mGame->spawnVehicle(vehicleIndex, position, spawnPointIndex, ownerFactionId, false,
                                               vehicleSyncId, weaponSyncId, false))
        vehicle->resetBody(orientation);
}

void Interaction::spawnGrenade(int32_t projectileIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                               bool armed, Character* holder, int32_t grenadeSyncId, const std::string& reservedFor,
                               bool replaying) {
    if (grenadeSyncId < 0 && mGame)
        grenadeSyncId = mGame->getRegistry().getNextGrenadeSyncUid();
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, SPAWN_GRENADE);
        writeIndexByte(*out, projectileIndex);
        writeVector3(*out, position);
        writeVector3(*out, velocity);
        writeBool(*out, armed);
        writeCharacterRef(*out, holder);
        writeInt32(*out, grenadeSyncId);
        writeString(*out, reservedFor, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->spawnGrenade(projectileIndex, position, velocity, armed, holder, reservedFor, grenadeSyncId);
}

void Interaction::spawnCarryItem(int32_t carryItemIndex, const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                                 const std::string& reservedFor, int32_t carryItemSyncId, bool replaying) {
    if (carryItemSyncId < 0 && mGame)
        carryItemSyncId = mGame->getRegistry().getNextCarryItemSyncUid();
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, SPAWN_CARRY_ITEM);
        writeIndexByte(*out, carryItemIndex);
        writeVector3(*out, position);
        writeVector3(*out, velocity);
        writeInt32(*out, carryItemSyncId);
        writeString(*out, reservedFor, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->spawnCarryItem(carryItemIndex, position, velocity, reservedFor, carryItemSyncId);
}

void Interaction::spawnProjectile(int32_t projectileIndex, const Ogre::Vector3& position,
                                  const Ogre::Vector3& velocity, Person* thrower, int32_t grenadeSyncId,
                                  bool replaying) {
    if (grenadeSyncId < 0 && mGame)
        grenadeSyncId = mGame->getRegistry().getNextGrenadeSyncUid();
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, SPAWN_PROJECTILE);
        writeIndexByte(*out, projectileIndex);
        writeVector3(*out, position);
        writeVector3(*out, velocity);
        writePersonRef(*out, thrower);
        writeInt32(*out, grenadeSyncId);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    if (Grenade* grenade = mGame->spawnGrenade(projectileIndex, position, velocity, true, nullptr, std::string(),
                                               grenadeSyncId))
        grenade->setThrower(thrower);
}

void Interaction::createVehicle(int32_t vehicleIndex, const Ogre::Vector3& position,
                                const Ogre::Quaternion& orientation, int32_t ownerFactionId, int32_t vehicleSyncId,
                                int32_t weaponSyncId, bool preventAiPick, bool replaying) {
    if (vehicleSyncId < 0 && mGame)
        vehicleSyncId = mGame->getRegistry().getNextVehicleSyncUid();
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    if (std::ostream* out = recordInto(positionStream(position), replaying)) {
        writeCode(*out, CREATE_VEHICLE);
        writeIndexByte(*out, vehicleIndex);
        writeVector3(*out, position);
        writeQuaternion(*out, orientation);
        writeInt32(*out, ownerFactionId);
        writeInt32(*out, vehicleSyncId);
        writeInt32(*out, weaponSyncId);
        writeBool(*out, preventAiPick);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    // A wreck of the same kind waiting for removal is put back into play
    // rather than a new vehicle made.
    for (Vehicle* vehicle : mGame->getRegistry().getVehicles()) {
        if (!vehicle->isReadyForRemoval() || !vehicle->isDynamic() || !vehicle->getSpec() ||
            vehicle->getSpec()->getIndex() != vehicleIndex)
            continue;
        vehicle->runCleanup();
        vehicle->setActive(true);
        vehicle->setId(vehicleSyncId);
        const std::vector<VehicleTurret>& turrets = vehicle->getTurrets();
        for (size_t i = 0; i < turrets.size(); ++i) {
            if (turrets[i].weapon)
                turrets[i].weapon->setId(syncIdAfter(weaponSyncId, int32_t(i)));
        }
        vehicle->reset(false);
        vehicle->moveTo(position);
        vehicle->resetControls();
        mGame->expireGrenadesAtVehicle(vehicle);
        vehicle->resetBody(orientation);
        if (preventAiPick)
            vehicle->startAiPickPrevention();
        return;
    }
    Vehicle* vehicle = mGame->spawnVehicle(vehicleIndex, position, -1, ownerFactionId, true, vehicleSyncId,
                                           weaponSyncId, false);
    if (!vehicle)
        return;
    vehicle->resetBody(orientation);
    if (preventAiPick)
        vehicle->startAiPickPrevention();
}

void Interaction::pickUpToBackpack(Character* character, const PickupId& item, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, PICK_UP_TO_BACKPACK);
        writeCharacterRef(*out, character);
        item.serialize(*out);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    ItemGroupTransfer transfer(mGame, character, BACKPACK_ITEM_CONTAINER, false);
    PickupId parts(item);
    parts.extract(transfer);
    if (transfer.getMovedCount() > 0)
        character->playPickupSound();
    character->clearEquipRequest();
}

void Interaction::transferItems(Character* character, const PickupId& item, int32_t targetContainer, int32_t flag,
                                bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, TRANSFER_ITEMS);
        writeCharacterRef(*out, character);
        item.serialize(*out);
        writeInt8(*out, targetContainer);
        writeBool(*out, flag != 0);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    // An unknown kind would take the parts out of their sources and put
    // them nowhere.
    if (targetContainer < WORLD_ITEM_CONTAINER || targetContainer > NO_ITEM_CONTAINER) {
        log("WARNING, item transfer to unknown container " + std::to_string(targetContainer));
        return;
    }
    ItemGroupTransfer transfer(mGame, character, targetContainer, flag != 0);
    PickupId parts(item);
    parts.extract(transfer);
    if (targetContainer == BACKPACK_ITEM_CONTAINER && transfer.getMovedCount() > 0)
        character->playPickupSound();
    character->clearTransferRequest();
}

void Interaction::equipItem(Character* character, const PickupId& item, int32_t slot, int32_t weaponSyncId,
                            bool replaying) {
    if (weaponSyncId < 0 && mGame)
        weaponSyncId = mGame->getRegistry().getNextWeaponSyncUid();
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, EQUIP_ITEM);
        writeCharacterRef(*out, character);
        item.serialize(*out);
        writeInt8(*out, slot);
        writeInt32(*out, weaponSyncId);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    EquipHandler handler(mGame, character, slot, weaponSyncId);
    PickupId parts(item);
    parts.pickup(handler);
    character->clearEquipRequest();
}

void Interaction::consumeItems(Character* character, const PickupId& item, bool replaying) {
    if (std::ostream* out = recordInto(characterBlockStream(character), replaying)) {
        writeCode(*out, CONSUME_ITEMS);
        writeCharacterRef(*out, character);
        item.serialize(*out);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    ItemGroupConsume consume(mGame, character);
    PickupId parts(item);
    parts.extract(consume);
}

void Interaction::removeVehicle(Vehicle* vehicle, bool replaying) {
    std::ostream& stream = vehicle ? positionStream(vehicle->getPosition()) : getBlockStream(-1);
    if (std::ostream* out = recordInto(stream, replaying)) {
        writeCode(*out, REMOVE_VEHICLE);
        writeVehicleRef(*out, vehicle);
    }
    if (skipsApply(replaying) || !vehicle)
        return;
    vehicle->removeNow();
}

void Interaction::setVehicleLocked(Vehicle* vehicle, bool locked, bool replaying) {
    std::ostream& stream = vehicle ? positionStream(vehicle->getPosition()) : getBlockStream(-1);
    if (std::ostream* out = recordInto(stream, replaying)) {
        writeCode(*out, SET_VEHICLE_LOCKED);
        writeVehicleRef(*out, vehicle);
        writeBool(*out, locked);
    }
    if (skipsApply(replaying) || !vehicle)
        return;
    vehicle->setLocked(locked);
}

void Interaction::setVehicleHealth(Vehicle* vehicle, float health, bool replaying) {
    std::ostream& stream = vehicle ? positionStream(vehicle->getPosition()) : getBlockStream(-1);
    if (std::ostream* out = recordInto(stream, replaying)) {
        writeCode(*out, SET_VEHICLE_HEALTH);
        writeVehicleRef(*out, vehicle);
        writeFloat(*out, health);
    }
    if (skipsApply(replaying) || !vehicle)
        return;
    vehicle->setHealth(health, nullptr);
}

void Interaction::spotVehicle(Vehicle* vehicle, Character* spotter, int32_t factionId, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SPOT_VEHICLE);
        writeVehicleRef(*out, vehicle);
        writeCharacterRef(*out, spotter);
        writeInt32(*out, factionId);
    }
    if (skipsApply(replaying) || !vehicle || !mGame)
        return;
    Faction* faction = spotter ? spotter->getFaction() : mGame->getRegistry().getFaction(factionId);
    if (faction)
        faction->reportEnemyVehicle(vehicle, spotter);
}

void Interaction::detonateGrenade(Grenade* grenade, bool replaying) {
    if (!grenade)
        return;
    if (std::ostream* out = recordInto(positionStream(grenade->getPosition()), replaying)) {
        writeCode(*out, DETONATE_GRENADE);
        writeGrenadeRef(*out, grenade);
    }
    // Only a remote charge goes off.
    if (skipsApply(replaying))
        return;
    grenade->detonateRemotely();
}

void Interaction::defuseGrenade(Grenade* grenade, Character* defuser, bool replaying) {
    if (!grenade)
        return;
    if (std::ostream* out = recordInto(positionStream(grenade->getPosition()), replaying)) {
        writeCode(*out, DEFUSE_GRENADE);
        writeGrenadeRef(*out, grenade);
        writeCharacterRef(*out, defuser);
    }
    if (skipsApply(replaying))
        return;
    grenade->disarm();
}

void Interaction::takeOverVehicle(Character* occupant, Character* taker, bool friendly, bool replaying) {
    if (std::ostream* out = recordInto(characterPositionStream(occupant), replaying)) {
        writeCode(*out, TAKE_OVER_VEHICLE);
        writeCharacterRef(*out, occupant);
        writeCharacterRef(*out, taker);
        writeBool(*out, friendly);
    }
    if (skipsApply(replaying) || !occupant)
        return;
    const Vehicle* vehicle = occupant->getVehicle();
    if (!vehicle || !vehicle->getSpec() || vehicle->getSpec()->characterLeaveRequestMode == 0)
        return;
    if (taker) {
        Character* speaker = friendly ? taker : occupant;
        const char* key = friendly ? "Step out, kid" : "hostile vehicle takeover";
        if (CharacterSpec* spec = speaker->getCharacterSpec())
            speaker->say(spec->texts.getRandom(key));
    }
    occupant->setJump(true);
}

// Bases, factions and the match.

void Interaction::requestCall(const Ogre::Vector3& target, int32_t callIndex, Character* caller, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, REQUEST_CALL);
        writeVector3(*out, target);
        writeInt32(*out, callIndex);
        writeCharacterRef(*out, caller);
    }
    if (skipsApply(replaying) || !caller || !mGame)
        return;
    mGame->requestCall(target, callIndex, caller, caller->getFactionId());
}

void Interaction::createCall(const Ogre::Vector3& target, int32_t callIndex, int32_t factionId, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, CREATE_CALL);
        writeVector3(*out, target);
        writeInt32(*out, callIndex);
        writeInt32(*out, factionId);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->requestCall(target, callIndex, nullptr, factionId);
}

void Interaction::setBaseOwner(GovernArea* base, int32_t ownerFactionId, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_BASE_OWNER);
        writeBaseRef(*out, base);
        writeInt8(*out, ownerFactionId);
    }
    if (skipsApply(replaying))
        return;
    // Local callers check a base they take from outside; a replayed event
    // naming none is refused by the replay before it gets here.
    if (!base) {
        log(BASE_OWNER_FAILED);
        fatalError();
    }
    base->changeOwner(ownerFactionId);
}

void Interaction::setBaseCountdown(GovernArea* base, float countdown, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_BASE_COUNTDOWN);
        writeBaseRef(*out, base);
        writeFloat(*out, countdown);
    }
    if (skipsApply(replaying))
        return;
    if (!base) {
        log(BASE_COUNTDOWN_FAILED);
        fatalError();
    }
    base->setCountdown(countdown);
}

void Interaction::notifyBaseCombat(WorldBlock* block, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, NOTIFY_BASE_COMBAT);
        writeInt32(*out, block && mGame ? mGame->getBlockGrid().getBlockIndex(block) : -1);
    }
    if (skipsApply(replaying) || !block || !mGame)
        return;
    // A block that belongs to no base shows nothing.
    const GovernArea* base = block->getGovernArea();
    if (!base)
        return;
    const int32_t playerFaction = mGame->getPlayerFactionId();
    std::string key = "fighting near a base";
    if (base->getWorldBlock() == block)
        key = base->getOwnerId() == playerFaction ? "our base is under attack" : "we are attacking a base";
    std::string text = factionText(mGame->getRegistry(), playerFaction, key);
    replaceAll(text, "%base_name", base->getName());
    mGame->addCommanderMessage(text, COMMANDER_COLOUR, -1.0f, 0.25f);
}

void Interaction::setComms(int32_t factionId, bool enabled, bool report, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_COMMS);
        writeInt8(*out, factionId);
        writeBool(*out, enabled);
        writeBool(*out, report);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    if (Faction* faction = mGame->getRegistry().getFaction(factionId))
        faction->updateComms(enabled, report);
}

void Interaction::factionLost(int32_t factionId, int32_t lossType, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, FACTION_LOST);
        writeInt32(*out, factionId);
        writeInt32(*out, lossType);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    // A faction loses once: no second text or metagame event.
    Faction* faction = mGame->getRegistry().getFaction(factionId);
    if (!faction || !faction->isActive())
        return;
    faction->setActive(false);
    if (!mGame->hasZeroCapacity(factionId)) {
        const int32_t playerFaction = mGame->getPlayerFactionId();
        const bool own = factionId == playerFaction;
        std::string text;
        bool matchEnd = false;
        if (lossType == 0) {
            text = factionText(mGame->getRegistry(), playerFaction,
                               own ? "we have lost our last base" : "enemy has lost their last base");
            matchEnd = own;
        } else if (lossType == 1) {
            text = factionText(mGame->getRegistry(), playerFaction,
                               own ? "our assault ran out of time" : "enemy assault ran out of time");
            matchEnd = own;
        } else if (lossType == 2) {
            matchEnd = own;
        }
        if (!own)
            replaceAll(text, "%faction_name", faction->getName());
        if (!text.empty())
            mGame->addCommanderMessage(text, COMMANDER_COLOUR, 10.0f, 1.0f);
        if (matchEnd)
            mGame->notifyHudMatchOver();
    }
    if (MetaGameEvents* metaGame = mGame->getMetaGameInterface())
        metaGame->sendFactionLostEvent(factionId, lossType == 1);
    if (Journal* journal = mGame->getJournal())
        journal->onFactionLost(factionId, lossType);
}

void Interaction::factionWon(int32_t factionId, int32_t winType, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, FACTION_WON);
        writeInt32(*out, factionId);
        writeInt32(*out, winType);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    const int32_t playerFaction = mGame->getPlayerFactionId();
    if (factionId == playerFaction && (winType == 0 || winType == 1)) {
        const char* key = winType == 0 ? "we won by map conquer" : "we won by defense timer";
        mGame->addCommanderMessage(factionText(mGame->getRegistry(), playerFaction, key), COMMANDER_COLOUR, 10.0f,
                                   1.0f);
    }
    int32_t fielding = 0;
    for (const auto& entry : mGame->getRegistry().getFactions()) {
        if (!mGame->hasZeroCapacity(entry.first))
            ++fielding;
    }
    if (fielding > 1)
        mGame->notifyHudMatchOver();
    mGame->declareWinner(factionId);
}

void Interaction::setGameTimer(float seconds, int32_t factionId, bool paused, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_GAME_TIMER);
        writeFloat(*out, seconds);
        writeInt32(*out, factionId);
        writeBool(*out, paused);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setGameTimer(seconds, factionId, paused);
}

void Interaction::setCampaignStatus(const std::string& key, bool showStats, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_CAMPAIGN_STATUS);
        writeString(*out, key, true);
        writeBool(*out, showStats);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->completeCampaign(key, showStats);
}

// Messages, sound and display.

void Interaction::announce(const std::string& text, bool replaying) {
    if (text.empty())
        return;
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, ANNOUNCE);
        writeString(*out, text, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->showHudMessage(text);
}

void Interaction::chat(int32_t machineId, Character* sender, const std::string& fullText, int32_t chatKind,
                       bool replaying) {
    // A line comes from a player: every other player gets no more of it than
    // the chat log keeps.
    const std::string text = fullText.substr(0, ChatLog::MAX_TEXT_LENGTH);
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, CHAT);
        writeInt32(*out, machineId);
        writeCharacterRef(*out, sender);
        writeString(*out, text, true);
        writeInt32(*out, chatKind);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    if (MetaGameEvents* metaGame = mGame->getMetaGameInterface())
        metaGame->sendChatEvent(text, machineId, chatKind);
    const Application* application = mGame->application();
    const bool legacy = application && application->languageEncoding().legacy;
    if (machineId != mGame->getLocalMachineId())
        mGame->addChatLine(machineId, legacy ? text : latin1ToUtf8(text), chatKind);
}

void Interaction::showMessage(bool translate, const std::string& textKey, int32_t factionId,
                              const Ogre::Vector3& position, float priority, const Replacements& replacements,
                              Character* speaker, bool replaying) {
    if (textKey.empty())
        return;
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SHOW_MESSAGE);
        writeBool(*out, translate);
        writeString(*out, textKey, true);
        writeInt32(*out, factionId);
        const bool hasPosition = position.x >= 0.0f;
        writeBool(*out, hasPosition);
        if (hasPosition)
            writeVector3(*out, position);
        writeFloat(*out, priority);
        writeReplacements(*out, replacements);
        writeCharacterRef(*out, speaker);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    const int32_t playerFaction = mGame->getPlayerFactionId();
    if (factionId != -1 && factionId != playerFaction)
        return;
    std::string text = textKey;
    if (translate)
        text = factionText(mGame->getRegistry(), factionId < 0 ? 0 : factionId, textKey);
    text = replacePairs(*mGame, text, replacements);
    if (position.x >= 0.0f) {
        if (Visual::HudInterface* hud = mGame->getHud())
            hud->showMessage(text, position, 1, factionId);
    } else if (speaker) {
        speaker->say(text);
    } else {
        mGame->addCommanderMessage(text, COMMANDER_COLOUR, 8.0f, priority);
    }
}

void Interaction::showMessageToPlayer(bool translate, const std::string& textKey, int32_t machineId,
                                      const Ogre::Vector3& position, const Replacements& replacements,
                                      bool replaying) {
    if (textKey.empty())
        return;
    if (std::ostream* out = recordInto(getPeerStream(machineId), replaying)) {
        writeCode(*out, SHOW_MESSAGE);
        writeBool(*out, translate);
        writeString(*out, textKey, true);
        writeInt32(*out, -1);
        const bool hasPosition = position.x >= 0.0f;
        writeBool(*out, hasPosition);
        if (hasPosition)
            writeVector3(*out, position);
        writeFloat(*out, 1.0f);
        writeReplacements(*out, replacements);
        writeCharacterRef(*out, nullptr);
    }
    // Only the server's own machine shows it here; the others get the event.
    if (skipsApply(replaying) || !mGame || machineId != 0)
        return;
    const int32_t playerFaction = mGame->getPlayerFactionId();
    std::string text = textKey;
    if (translate)
        text = factionText(mGame->getRegistry(), playerFaction < 0 ? 0 : playerFaction, textKey);
    text = replacePairs(*mGame, text, replacements);
    if (position.x >= 0.0f) {
        if (Visual::HudInterface* hud = mGame->getHud())
            hud->showMessage(text, position, 0, -1);
    } else {
        mGame->addCommanderMessage(text, COMMANDER_COLOUR, 8.0f, 1.0f);
    }
}

void Interaction::notify(bool translate, const std::string& textKey, const Replacements& replacements,
                         const std::string& category, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, NOTIFY);
        writeBool(*out, translate);
        writeString(*out, textKey, true);
        writeReplacements(*out, replacements);
        writeString(*out, category, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    std::string text = textKey;
    if (translate) {
        if (category == "misc")
            text = mGame->getText(textKey, true);
        else if (mGame->getRegistry().getFaction(0))
            text = factionText(mGame->getRegistry(), 0, textKey);
        text = replacePairs(*mGame, text, replacements);
    }
    mGame->showHudMessage(text);
}

void Interaction::setMapViewOverlay(const std::string& texture, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_MAP_VIEW_OVERLAY);
        writeString(*out, texture, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setMapViewOverlay(texture);
}

void Interaction::setScoreEntry(int32_t lineId, const std::pair<std::string, Ogre::ColourValue>& entry,
                                bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_SCORE_ENTRY);
        writeInt32(*out, lineId);
        writeString(*out, entry.first, true);
        writeColour(*out, entry.second);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setScoreEntry(lineId, entry);
}

void Interaction::setScoreMaxText(const std::string& text, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_SCORE_MAX_TEXT);
        writeString(*out, text, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setScoreMaxText(text);
}

void Interaction::characterSayPlain(Character* character, const std::string& text, bool replaying) {
    if (std::ostream* out = recordInto(characterPositionStream(character), replaying)) {
        writeCode(*out, CHARACTER_SAY_PLAIN);
        writeCharacterRef(*out, character);
        writeString(*out, text, true);
    }
    if (skipsApply(replaying) || !character)
        return;
    character->say(text);
}

void Interaction::characterSay(Character* character, const std::string& key, const Replacements& replacements,
                               bool replaying) {
    if (std::ostream* out = recordInto(characterPositionStream(character), replaying)) {
        writeCode(*out, CHARACTER_SAY);
        writeCharacterRef(*out, character);
        writeString(*out, key, true);
        writeReplacements(*out, replacements);
    }
    if (skipsApply(replaying) || !character || !mGame)
        return;
    CharacterSpec* spec = character->getCharacterSpec();
    const std::string text = spec ? spec->texts.getRandom(key) : std::string();
    character->say(replacePairs(*mGame, text, replacements));
}

void Interaction::setSoundtrack(const std::string& fileName, bool enabled, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_SOUNDTRACK);
        writeString(*out, fileName, true);
        writeBool(*out, enabled);
    }
    if (skipsApply(replaying) || !mGame || fileName.empty())
        return;
    Aural::ManagerInterface* sound = mGame->getAuralManager();
    const int32_t soundId = sound ? sound->soundIndex(fileName, SOUND_PRIORITY) : -1;
    if (enabled) {
        if (sound)
            sound->startSoundtrack(soundId);
        mGame->setSoundtrack(fileName);
    } else {
        if (sound)
            sound->endSoundtrack(soundId);
        mGame->setSoundtrack(std::string());
    }
}

void Interaction::playSound(const std::string& fileName, int32_t machineId, int32_t factionId, bool replaying) {
    std::ostream& stream = machineId < 0 ? static_cast<std::ostream&>(mGlobalStream) : getPeerStream(machineId);
    if (std::ostream* out = recordInto(stream, replaying)) {
        writeCode(*out, PLAY_SOUND);
        writeString(*out, fileName, true);
        writeInt32(*out, machineId);
        writeInt32(*out, factionId);
    }
    if (skipsApply(replaying) || !mGame || fileName.empty())
        return;
    if (factionId != -1 && factionId != mGame->getPlayerFactionId())
        return;
    Aural::ManagerInterface* sound = mGame->getAuralManager();
    if (!sound)
        return;
    const int32_t soundId = sound->soundIndex(fileName, SOUND_PRIORITY);
    if (soundId >= 0)
        sound->playSound(soundId, 1.0f);
}

// Players, statistics, settings and the map.

void Interaction::setUserCharacter(int32_t machineId, Character* character, bool firstSpawn, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, SET_USER_CHARACTER);
        writeInt32(*out, machineId);
        writeCharacterRef(*out, character);
        writeBool(*out, firstSpawn);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setUserControl(machineId, character, firstSpawn);
}

void Interaction::changeMap(const std::string& mapId, const std::vector<std::string>& overlays,
                            const std::string& contentId, const std::vector<uint64_t>& contentItemIds,
                            bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, CHANGE_MAP);
        writeString(*out, mapId, true);
        writeInt32(*out, int32_t(overlays.size()));
        for (const std::string& overlay : overlays)
            writeString(*out, overlay, true);
        writeString(*out, contentId, true);
        writeInt32(*out, int32_t(contentItemIds.size()));
        for (uint64_t id : contentItemIds)
            writeUInt64(*out, id);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    if (mGame->getLocalMachineId() == 0) {
        // The caller changes the server's map itself.
        if (mGame->getProfileManager())
            mGame->saveUserProfiles();
        return;
    }
    Application* application = mGame->application();
    if (!application)
        return;
    // The client loads the server's map and overlays, then connects again.
    Call* reconnect =
        new Call3<ClientSettings, bool, bool>(&GameMode::startClient, mGame->getClientSettings(), true, true);
    log("server overlays, " + std::to_string(overlays.size()));
    for (const std::string& overlay : overlays)
        log("  " + overlay);
    application->requestModeChange(mapId, overlays, contentItemIds, contentId, application->gameKind(), reconnect);
}

void Interaction::updatePlayerData(int32_t machineId, const UserInitData& data, bool replaying) {
    if (std::ostream* out = recordInto(mGlobalStream, replaying)) {
        writeCode(*out, UPDATE_PLAYER_DATA);
        writeInt32(*out, machineId);
        writeInt32(*out, data.faction_id);
        writeColour(*out, data.color);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->updateUserData(machineId, data);
}

void Interaction::sendServerSettings(int32_t machineId, const ServerSettings& settings, bool replaying) {
    if (std::ostream* out = recordInto(getPeerStream(machineId), replaying)) {
        writeCode(*out, SEND_SERVER_SETTINGS);
        settings.write(*out);
    }
    if (skipsApply(replaying) || !mGame || !mGame->isClient())
        return;
    mGame->setServerSettings(settings);
}

void Interaction::sendUserStats(int32_t machineId, const UserStats& stats, const UserStats& matchStats, bool flag,
                                bool replaying) {
    if (std::ostream* out = recordInto(getPeerStream(machineId), replaying)) {
        writeCode(*out, SEND_USER_STATS);
        stats.writeStream(*out);
        matchStats.writeStream(*out);
        writeBool(*out, flag);
    }
    if (skipsApply(replaying) || !mGame || !mGame->isClient())
        return;
    const int32_t local = mGame->getLocalMachineId();
    if (local < 0 || size_t(local) >= mGame->getUserStats().size())
        return;
    mGame->setUserStats(local, stats);
    mGame->setUserMatchStats(local, matchStats);
    if (flag && machineId == local)
        mGame->syncUserAchievements(local);
}

void Interaction::writeFactionResources(std::ostream& out, int32_t factionIndex, int32_t soldierGroupId) {
    writeCode(out, SEND_FACTION_RESOURCES);
    writeInt32(out, factionIndex);
    writeInt32(out, soldierGroupId);
    const Faction* faction = mGame ? mGame->getRegistry().getFaction(factionIndex) : nullptr;
    const SoldierGroup* group = faction ? faction->getSoldierGroup(soldierGroupId) : nullptr;
    if (!group) {
        // An unknown group travels with empty lists.
        for (int32_t list = 0; list < 5; ++list)
            writeInt32(out, 0);
        return;
    }
    writeIndexList(out, group->getWeapons());
    writeIndexList(out, group->getProjectiles());
    writeIndexList(out, group->getCarryItems());
    writeIndexList(out, group->getCalls());
    writeIndexList(out, group->getVehicles());
}

void Interaction::sendFactionResources(int32_t factionIndex, int32_t soldierGroupId, int32_t machineId,
                                       bool replaying) {
    if (replaying || !mRecording)
        return;
    if (machineId >= 0) {
        writeFactionResources(getPeerStream(machineId), factionIndex, soldierGroupId);
        return;
    }
    if (!mGame)
        return;
    const std::vector<UserInitData>& users = mGame->getUserInitData();
    for (size_t id = 0; id < users.size(); ++id) {
        if (users[id].isActive())
            writeFactionResources(getPeerStream(int32_t(id)), factionIndex, soldierGroupId);
    }
}

void Interaction::sendMapMarkers(int32_t factionId, int32_t machineId, bool replaying) {
    if (std::ostream* out = recordInto(globalOrPeerStream(machineId), replaying)) {
        writeCode(*out, SEND_MAP_MARKERS);
        writeInt32(*out, factionId);
        const Faction* faction = mGame ? mGame->getRegistry().getFaction(factionId) : nullptr;
        if (!faction) {
            writeInt32(*out, 0);
            return;
        }
        // Ascending ids, as the faction keeps them.
        writeInt32(*out, int32_t(faction->getMarkers().size()));
        for (const auto& entry : faction->getMarkers()) {
            writeInt32(*out, entry.first);
            entry.second.write(*out);
        }
    }
}

void Interaction::sendWorldSituation(int32_t machineId, bool replaying) {
    if (std::ostream* out = recordInto(globalOrPeerStream(machineId), replaying)) {
        writeCode(*out, SEND_WORLD_SITUATION);
        if (mGame && mGame->getRegistry().getWorldSituation())
            mGame->getRegistry().getWorldSituation()->write(*out);
    }
}

void Interaction::sendUsers(int32_t machineId, bool replaying) {
    if (!mGame || machineId < 0 || size_t(machineId) >= mGame->getUserInitData().size())
        return;
    if (std::ostream* out = recordInto(getPeerStream(machineId), replaying)) {
        writeCode(*out, SEND_USERS);
        mGame->writeUsers(*out, mGame->getUserInitData()[size_t(machineId)].faction_id);
    }
}
