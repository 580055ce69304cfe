/*
 * Answers questions about users, stats, factions and the time of day, and passes messages, sounds
 * and effects on to the presentation objects where they exist. The machine id ties the user part
 * together: it indexes the user characters, their init data and their stats, and setUserCharacter
 * keeps a character's player id in step with its slot. Absent objects and bad indices lead to
 * false, null or a neutral value, so callers have to check the answer.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "app/Packages.h"
#include "app/Settings.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/GameInputHandler.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Intersections.h"
#include "definitions/Result.h"
#include "definitions/SoundTable.h"
#include "definitions/VehicleSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CallSpec.h"
#include "items/ItemKey.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Item.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Host.h"
#include "progression/UserStats.h"
#include "soldiers/Bullet.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Index accessors that the network or the metagame can reach: a bad index is
// reported and answered with nothing instead of an exception.
bool checkIndex(int32_t index, size_t size, const char* what) {
    if (index >= 0 && size_t(index) < size)
        return true;
    log(std::string("CHECK: ") + what + " out of range, index=" + std::to_string(index));
    return false;
}

}  // namespace
// Users and machine ids.

bool Game::getCharacterMachineId(const Character* character, int32_t* machineId) const {
    // A negative player id means no user holds the character; setUserCharacter writes -1 on
    // release. On false the output is left untouched, whereas getMachineIdOfPerson sets it to -1.
    if (!character || character->getPlayerId() < 0)
        return false;
    if (machineId)
        *machineId = character->getPlayerId();
    return true;
}

// Searches the user slots in order, since a person does not lead back to a machine id directly.
// The index of the first match is the id.
bool Game::getMachineIdOfPerson(const Person* person, int32_t* machineId) const {
    if (machineId)
        *machineId = -1;
    for (size_t id = 0; id < userCharacters.size(); ++id) {
        const Character* character = userCharacters[id];
        if (character && character->getPerson() == person) {
            if (machineId)
                *machineId = int32_t(id);
            return true;
        }
    }
    return false;
}

// Compares pointers with the local user's slot, so a null argument matches an empty slot. A local
// id of -1 is answered quietly, before the index check would log it.
bool Game::isLocalUserCharacter(const Character* character) const {
    const int32_t local = getLocalMachineId();
    if (local == -1)
        return false;
    if (!checkIndex(local, userCharacters.size(), "local user character"))
        return false;
    return userCharacters[size_t(local)] == character;
}

// 0 without a host, which is the slot stopOnline keeps for the local user.
int32_t Game::getLocalMachineId() const {
    return networkHost ? networkHost->getMachineId() : 0;
}

std::string Game::getLocalPlayerName() const {
    const int32_t machineId = getLocalMachineId();
    if (machineId < 0 || size_t(machineId) >= userInitData.size())
        return std::string();
    // A record whose platform_id is 0 counts as having no name, even if its name field is filled.
    const UserInitData& record = userInitData[size_t(machineId)];
    return record.platform_id != 0 ? record.name : std::string();
}

// The character the input handler controls, which is looked up separately from the local slot in
// userCharacters.
Character* Game::getPlayerCharacter() const {
    return inputHandler ? inputHandler->controlled() : nullptr;
}

Visual::SettingsInterface* Game::getVisualSettings() const { return visualManager; }

Aural::SettingsInterface* Game::getAuralSettings() const { return auralManager; }

// Points to the map held by the input handler, so it must not be used after the handler is gone.
ControlMap* Game::getControlMap() const { return inputHandler ? &inputHandler->controlMap() : nullptr; }

void Game::refreshPlayerMarkers() {
    if (hud)
        hud->refreshPlayerMarkers();
}

// 0 is also the answer when there is no player character, so it does not prove that the player
// belongs to faction 0.
int32_t Game::getPlayerFactionId() const {
    const Character* character = getPlayerCharacter();
    const Person* person = character ? character->getPerson() : nullptr;
    return person ? person->getFactionId() : 0;
}

// Puts a character into a user's slot, or empties the slot when given null. The previous holder
// loses its id before the new one gets it, so setting the same character again ends with the right
// id: first -1, then machineId.
void Game::setUserCharacter(int32_t machineId, Character* character) {
    if (machineId < 0 || size_t(machineId) >= userCharacters.size())
        return;
    if (Character* previous = userCharacters[size_t(machineId)]) {
        previous->setPlayerId(-1);
        // A dead soldier's body is left behind only when the slot really changes hands, and not in
        // slaveMode.
        if (previous != character && previous->isDead() && !slaveMode)
            leaveUserBody(*previous);
    }
    userCharacters[size_t(machineId)] = character;
    if (character)
        character->setPlayerId(machineId);
}

// Blocks or frees the actions of a user's living character; a dead one or an empty slot is left
// alone.
void Game::applyUserFlag(int32_t machineId, bool penalty) {
    if (!checkIndex(machineId, userCharacters.size(), "user flag machine id"))
        return;
    Character* character = userCharacters[size_t(machineId)];
    if (character && !character->isDead())
        character->setActionsBlocked(penalty);
}

// Takes the machine id from the character's player id, while the version for a person searches the
// user slots. Both clear the four outputs first, because fillUserStats writes only those that
// apply.
void Game::getUserStatsOfCharacter(const Character* character, UserStats** user, UserStats** summary,
                                   UserStats** faction, UserStats** match, bool withFaction) {
    *user = nullptr;
    *summary = nullptr;
    *faction = nullptr;
    *match = nullptr;
    const Person* person = character ? character->getPerson() : nullptr;
    if (!person)
        return;
    fillUserStats(character->getPlayerId(), person->getFactionId(), user, summary, faction, match, withFaction);
}

void Game::getUserStatsOfPerson(const Person* person, UserStats** user, UserStats** summary, UserStats** faction,
                                UserStats** match, bool withFaction) {
    *user = nullptr;
    *summary = nullptr;
    *faction = nullptr;
    *match = nullptr;
    if (!person)
        return;
    int32_t machineId = -1;
    getMachineIdOfPerson(person, &machineId);
    fillUserStats(machineId, person->getFactionId(), user, summary, faction, match, withFaction);
}

// Sets the pointers that apply and leaves the others alone. A soldier without a user, with id -1
// and faction 1, gets only the faction record, and that only if withFaction is set. The pointers
// lead into the game's lists and must not be kept across a change of their size.
void Game::fillUserStats(int32_t machineId, int32_t factionId, UserStats** user, UserStats** summary,
                         UserStats** faction, UserStats** match, bool withFaction) {
    if (machineId >= 0 && size_t(machineId) < userStats.size()) {
        *user = &userStats[size_t(machineId)];
        // Match stats are handed out only with persistency 2.
        if (serverSettings.persistency == 2 && size_t(machineId) < userMatchStats.size())
            *match = &userMatchStats[size_t(machineId)];
        // The summary belongs to the player at this machine, so other users' events do not reach
        // it.
        if (machineId == getLocalMachineId())
            *summary = summaryStats;
    }
    if (withFaction && factionId >= 0 && size_t(factionId) < factionStats.size())
        *faction = &factionStats[size_t(factionId)];
}

// Adds the text to as many as four records: user, summary, faction and match. A character without
// a user still counts for its faction.
void Game::addUserStatsText(const Character* character, const std::string& text) {
    UserStats* records[4];
    getUserStatsOfCharacter(character, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record)
            record->onCustomStat(text);
    }
}

bool Game::copyUserStats(int32_t machineId, UserStats& out) const {
    if (!checkIndex(machineId, userStats.size(), "user stats"))
        return false;
    out = userStats[size_t(machineId)];
    return true;
}

bool Game::copyUserMatchStats(int32_t machineId, UserStats& out) const {
    if (!checkIndex(machineId, userMatchStats.size(), "user match stats"))
        return false;
    out = userMatchStats[size_t(machineId)];
    return true;
}

bool Game::setUserStats(int32_t machineId, const UserStats& stats) {
    if (!checkIndex(machineId, userStats.size(), "user stats"))
        return false;
    userStats[size_t(machineId)] = stats;
    return true;
}

bool Game::setUserMatchStats(int32_t machineId, const UserStats& stats) {
    if (!checkIndex(machineId, userMatchStats.size(), "user match stats"))
        return false;
    userMatchStats[size_t(machineId)] = stats;
    return true;
}

void Game::syncUserAchievements(int32_t machineId) {
    if (machineId >= 0 && size_t(machineId) < userStats.size())
        userStats[size_t(machineId)].syncAchievements();
}

// With team_kills_as_score everyone except the person itself counts as hostile, own faction
// included; otherwise only another faction does.
bool Game::isHostileForScore(const Person* person, const Character* character) const {
    if (!person || !character)
        return false;
    if (matchSettings.team_kills_as_score)
        return person != character->getPerson();
    return person->getFactionId() != character->getFactionId();
}

// Time of day.

bool Game::isNight() const {
    // The cosine is mapped to 0..1, with 1 at angle 0. More than 0.6 means a cosine above 0.2, so
    // it is night within about 1.37 radians on either side of angle 0.
    return (std::cos(dayAngle) + 1.0f) * 0.5f > 0.6f;
}

// Ranges from 0.75 at angle 0, where darkness is 1, to 1.0 at half a turn, where it is 0.
float Game::getDaylightFactor() const {
    const float darkness = (std::cos(dayAngle) + 1.0f) * 0.5f;
    return 0.75f + 0.25f * (1.0f - darkness);
}

// The aural manager receives both the old and the new angle, so it is told before dayAngle is
// overwritten.
void Game::setDayAngle(float angle) {
    if (auralManager)
        auralManager->dayTimeChanged(dayAngle, angle, false);
    dayAngle = angle;
}

// Presentation pass-throughs.

void Game::showHudMessage(const std::string& text) {
    // Messages are dropped, not queued, while the timer is at 0 or above; a negative value means
    // no suppression.
    if (messageSuppressionTimer >= 0.0f)
        return;
    if (hud)
        hud->addMessage(text, -1.0f, 0, Ogre::ColourValue::White);
}

void Game::showFloatingNumber(const Ogre::Vector3& position, const std::string& suffix, float value) {
    // A negative x marks a missing position, like the (-1, -1, -1) of getVectorAt. The negated
    // test also turns away NaN.
    if (!settings || !settings->scoreNotification() || !(position.x >= 0.0f))
        return;
    const int32_t number = roundToNearest(value);
    // Tested after rounding, so a value such as 0.2 shows nothing.
    if (number == 0)
        return;
    // Only positive numbers need a sign added: 2.6 with the suffix "x" gives "+3x", and -3 already
    // brings its minus.
    const std::string text = (number > 0 ? "+" : "") + std::to_string(number) + suffix;
    const Ogre::Vector3 offset(auxRandomSigned(), auxRandomSigned(), auxRandomSigned());
    if (hud)
        hud->showFloatingText(text, position + offset, -1.0f);
}

void Game::notifyHudMatchOver() {
    if (hud)
        hud->showMatchResult(true);
}

void Game::setMapViewOverlay(const std::string& texture) {
    mapViewOverlay = texture;
    if (hud)
        hud->setMapViewOverlay(texture);
}

// The entry is stored even without a HUD; an index outside the list is ignored without a log line.
void Game::setScoreEntry(int32_t index, const std::pair<std::string, Ogre::ColourValue>& entry) {
    if (index < 0 || size_t(index) >= scoreEntries.size())
        return;
    scoreEntries[size_t(index)] = entry;
    if (hud)
        hud->scoresChanged();
}

void Game::setScoreMaxText(const std::string& text) {
    scoreMaxText = text;
    if (hud)
        hud->scoresChanged();
}

// Tells whether the table has an entry for the sound, not whether it was heard: without an aural
// manager it still returns true. A key of -1 marks no entry.
bool Game::tryPlaySound(const SoundTable* table, int32_t soundId, const Ogre::Vector3& position) {
    if (!table)
        return false;
    const SoundEntry& entry = table->pick(soundId);
    if (entry.key == -1)
        return false;
    if (auralManager)
        auralManager->playSoundRecordAt(entry, position, 0.5f);
    return true;
}

// Tries the offsets from last to first, so later ones take precedence, and falls back to the plain
// sound. For sound 7 and offsets 1 and 3 the order is 307, 107, 7.
void Game::playSoundVariant(const SoundTable* table, int32_t soundId, const std::vector<int32_t>& offsets,
                            const Ogre::Vector3& position) {
    for (auto offset = offsets.rbegin(); offset != offsets.rend(); ++offset) {
        if (tryPlaySound(table, soundId + *offset * 100, position))
            return;
    }
    tryPlaySound(table, soundId, position);
}

void Game::playWeaponEffects(int32_t weaponSpecIndex, const Ogre::Vector3& position, const Ogre::Vector3& direction) {
    const WeaponSpec* spec = contentTables->getWeaponSpec(weaponSpecIndex);
    if (!spec || !effectSystem)
        return;
    // A weapon's own effects replace the general bullet hit. A suppressed weapon without effects
    // of its own shows nothing.
    if (!spec->effects.empty()) {
        for (int32_t effect : spec->effects)
            effectSystem->playEffect(effect, position, direction, Ogre::ColourValue::White);
    } else if (!spec->suppressed) {
        effectSystem->bulletHitEffect(position, direction);
    }
}

// Win state, campaign and other plain members.

void Game::setGameTimer(float seconds, int32_t faction, bool stopped) {
    winTimer = seconds;
    winnerFactionId = faction;
    winTimerRunning = !stopped;
}

// Works once: later calls return early, so the first key is kept.
void Game::completeCampaign(const std::string& key, bool notify) {
    if (campaignComplete)
        return;
    campaignComplete = true;
    campaignCompletionKey = key;
    if (notify && hud)
        hud->campaignStatusChanged();
    // Runs whether or not the HUD was to be notified.
    beforeExit();
}

// An unknown faction is white. The alpha is forced to 1, so the result is opaque whatever the
// faction's colour holds.
Ogre::ColourValue Game::getFactionColour(int32_t factionId) const {
    const Faction* faction = objectRegistry->getFaction(factionId);
    if (!faction)
        return Ogre::ColourValue::White;
    Ogre::ColourValue colour = faction->getColour();
    colour.a = 1.0f;
    return colour;
}

// Both parts must be zero or less: a multiplier of 0 with an offset of 5 still leaves capacity. An
// unknown index answers false.
bool Game::hasZeroCapacity(int32_t factionIndex) const {
    if (factionIndex < 0 || size_t(factionIndex) >= matchSettings.factions.size())
        return false;
    const FactionMatchSettings& faction = matchSettings.factions[size_t(factionIndex)];
    return faction.capacity_multiplier <= 0.0f && faction.capacity_offset <= 0.0f;
}

bool Game::hasMapFactionBase() const {
    for (const GovernArea* base : objectRegistry->getGovernAreas()) {
        if (base && base->getMapFactionIndex() >= 0)
            return true;
    }
    return false;
}

// Applies the results a vehicle type has for its destruction without a real vehicle. The context
// therefore gets a fixed position and direction, and the given faction is the one the results act
// for.
void Game::applyVehicleSpecResults(int32_t vehicleSpecIndex, int32_t factionId) {
    const VehicleSpec* spec = contentTables->getVehicleSpec(vehicleSpecIndex);
    if (!spec)
        return;
    ResultContext context;
    context.game = this;
    context.position = Ogre::Vector3(512.0f, 0.0f, 512.0f);
    context.direction = Ogre::Vector3::UNIT_X;
    context.factionId = factionId;
    for (const VehicleEvent& event : spec->events) {
        if (event.trigger && event.trigger->isDestroy() && event.result)
            event.result->apply(context);
    }
}

// Adds to count instead of setting it, so the caller supplies the base. Starting at 10, two usable
// vehicles of the faction with an offset of 5 each give 20.
void Game::addVehicleCapacityBonus(int32_t& count, int32_t faction) const {
    for (const Vehicle* vehicle : objectRegistry->getVehicles()) {
        if (vehicle && vehicle->isActive() && !vehicle->isLocked() && !vehicle->isBroken() &&
            vehicle->getOwnerId() == faction && vehicle->getSpec())
            count += vehicle->getSpec()->soldier_capacity_offset;
    }
}

// Goes through the offsets in order and lets each hit overwrite the last, so the final non-empty
// list wins. With base 20, offsets 100 and 200 and both lists filled, id becomes 220; without a
// hit it keeps its value. Offsets are added as they are, not multiplied by 100 as in
// playSoundVariant.
void Game::findLastListedVariant(const std::map<int32_t, std::vector<int32_t>>& lists, int32_t base,
                                 const std::vector<int32_t>& offsets, int32_t& id) {
    for (int32_t offset : offsets) {
        auto found = lists.find(base + offset);
        if (found != lists.end() && !found->second.empty())
            id = base + offset;
    }
}

// Centred on x and z but standing on y = 0: width 4, height 3 and depth 2 span (-2, 0, -1) to (2,
// 3, 1).
Ogre::AxisAlignedBox makeFootprintBox(float width, float height, float depth) {
    return Ogre::AxisAlignedBox(-width * 0.5f, 0.0f, -depth * 0.5f, width * 0.5f, height, depth * 0.5f);
}

// An index outside the list gives (-1, -1, -1), which callers must treat as no position.
Ogre::Vector3 Game::getVectorAt(const std::vector<Ogre::Vector3>& list, int32_t index) {
    if (index >= 0 && size_t(index) < list.size())
        return list[size_t(index)];
    return Ogre::Vector3(-1.0f, -1.0f, -1.0f);
}

std::string Game::findSessionResource(const std::string& name) const {
    return findResourcePath(name, ContentTables::getSessionResourceGroup());
}
