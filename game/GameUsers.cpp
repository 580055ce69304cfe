/*
 * Keeps the user slots in step across joins, changes, leaves and network sync. Four vectors
 * indexed by machine id must stay equally long, both when a join adds slots and when a received
 * count rebuilds them. On the server a join stores the record, loads the profile, settles the
 * faction and brings the new machine up to date; a leave saves the profile before the slot is
 * emptied. The same state travels through writeUsers and readUsers, which must agree on the order
 * and type of the fields, so a change to one needs the same change in the other.
 */
#include "game/Game.h"

#include "app/headless/VisualHudInterface.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "factions/Faction.h"
#include "metagame/MetaGameInterface.h"
#include "network/Host.h"
#include "network/Interaction.h"
#include "network/Server.h"
#include "progression/ProfileManager.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"

#include <algorithm>

// The user slots, one per machine id: the player record, the soldier and
// two statistics records, created by joins and emptied by leaves.

namespace {

const int32_t MAX_MACHINE_ID = 254;
const int32_t SQUAD_TAG_COUNT = 256;
// What the callers of an unknown machine read: no user.
const UserInitData NO_USER(false);
// Machine ids run to 254: a users section never has more slots.
const uint32_t MAX_USER_SLOTS = 255;
// The least a slot takes in a users section: its reference, its soldier
// byte and its record's in-use byte.
const std::streamsize MIN_USER_SLOT_BYTES = 6;
const Ogre::Vector3 NO_USER_POSITION(-1.0f, -1.0f, -1.0f);
// The server's persistency "forever_and_match" keeps per-match statistics.
const int32_t PERSISTENCY_FOREVER_AND_MATCH = 2;

}  // namespace

// Hands out a reference into the vector, which a later join can move when it adds slots, so don't
// keep it across setUserInitData. An id out of range gives the shared inactive record.
const UserInitData& Game::getUserInitData(int32_t machineId) const {
    if (machineId < 0 || size_t(machineId) >= userInitData.size()) {
        log("CHECK: user init data out of range, index=" + std::to_string(machineId));
        return NO_USER;
    }
    return userInitData[size_t(machineId)];
}

// Fills or empties a slot: an active record is a join, an inactive one a leave. The record must be
// stored before the later steps, since loading the profile reads name and state from the slot.
void Game::setUserInitData(int32_t machineId, const UserInitData& data) {
    log("Setting init data, machine id = " + std::to_string(machineId));
    if (machineId > MAX_MACHINE_ID || machineId < 0) {
        log("WARNING: too high machine id " + std::to_string(machineId));
        return;
    }
    const size_t id = size_t(machineId);
    // Fills the gap with unused slots so that index and id agree: with 2 slots and id 5, this adds
    // 2, 3 and 4, and the new record goes in at 5 below.
    while (userInitData.size() < id) {
        const int32_t owner = int32_t(userInitData.size());
        userInitData.emplace_back(false);
        userCharacters.push_back(nullptr);
        userStats.emplace_back(owner, true, this);
        userMatchStats.emplace_back(owner, false, this);
    }
    const bool server = isServer();
    if (id == userInitData.size()) {
        userInitData.push_back(data);
        userCharacters.push_back(nullptr);
        userStats.emplace_back(machineId, true, this);
        userMatchStats.emplace_back(machineId, false, this);
    } else {
        // Runs while the slot still holds the leaver's name and soldier, both needed for saving
        // the profile. An active record replaced by another active one skips this.
        if (!data.isActive() && server && userInitData[id].isActive())
            onUserDisconnected(machineId);
        userInitData[id] = data;
        userStats[id] = UserStats(machineId, true, this);
        userMatchStats[id] = UserStats(machineId, false, this);
        setUserCharacter(machineId, nullptr);
        if (hud)
            hud->refresh();
        if (!data.isActive() && server)
            activateBlocksAround(nullptr, nullptr);
    }
    if (server) {
        loadUserProfile(machineId);
        if (hud)
            hud->refresh();
    }
    if (data.isActive()) {
        // The faction in the data is a request; chooseUserFaction decides, and does so before the
        // complete sync below.
        userInitData[id].faction_id = chooseUserFaction(data.faction_id);
        // Brings the new machine up to date: the complete sync first, then resources per faction
        // and soldier group, so 3 factions with 4 groups each mean 12 calls, and map markers per
        // faction. Machine 0 is left out.
        if (networkHost && objectRegistry->getInteraction() && machineId > 0) {
            objectRegistry->getInteraction()->announce(data.name + " connected", false);
            networkHost->sendCompleteSyncTo(machineId);
            for (const auto& entry : objectRegistry->getFactions()) {
                Faction* faction = entry.second;
                if (!faction)
                    continue;
                for (const auto& group : faction->getSoldierGroups())
                    objectRegistry->getInteraction()->sendFactionResources(faction->getIndex(), group.first, machineId,
                                                                           false);
                objectRegistry->getInteraction()->sendMapMarkers(faction->getIndex(), machineId, false);
            }
            objectRegistry->getInteraction()->sendWorldSituation(machineId, false);
        }
        if (MetaGameInterface* metaGame = getMetaGameInterface())
            metaGame->sendPlayerConnectEvent(machineId);
    }
    if (server)
        updateServerListEntry();
    if (hud)
        hud->refresh();
    log("init data set done");
}

// Must be called before the slot is overwritten. Settles the items, saves the person, then kills
// the soldier if he still lives; the save comes before that kill, so the person is saved as he was
// without it.
void Game::onUserDisconnected(int32_t machineId) {
    if (!isServer() || machineId < 0 || size_t(machineId) >= userInitData.size())
        return;
    const UserInitData& user = userInitData[size_t(machineId)];
    Character* character = userCharacters[size_t(machineId)];
    if (character) {
        if (Person* person = character->getPerson()) {
            // Three cases: items not preserved are dropped; a wounded or stunned leaver drops them
            // as well and is shot; otherwise they stay with him, and the statistics records found
            // for him are told of a death.
            if (!matchSettings.preserve_items_on_disconnect) {
                character->dropItems();
            } else if (character->isWounded() || character->isStunned()) {
                character->dropItems();
                if (objectRegistry->getInteraction())
                    objectRegistry->getInteraction()->shootCharacter(character, 0, Ogre::Vector3::ZERO, nullptr, -1,
                                                                     true, false);
            } else {
                UserStats* stats[4] = {nullptr, nullptr, nullptr, nullptr};
                getUserStatsOfCharacter(character, &stats[0], &stats[1], &stats[2], &stats[3], true);
                for (UserStats* record : stats) {
                    if (record)
                        record->onDeath(true);
                }
            }
            profileManager->saveProfile(ProfileKey(user.name, machineId), person, true);
            profileManager->onProfilesSaved();
        }
        if (!character->isDead() && objectRegistry->getInteraction()) {
            log("onUserDisconnected, force die");
            objectRegistry->getInteraction()->killCharacter(character, true, false);
        }
    }
    if (MetaGameInterface* metaGame = getMetaGameInterface())
        metaGame->sendPlayerDisconnectEvent(machineId);
    if (objectRegistry->getInteraction())
        objectRegistry->getInteraction()->announce(user.name + " disconnected", false);
}

// Takes over faction, colour, squad tag and penalty; name and platform id stay as they are in the
// slot. An inactive record is refused, since leaving goes through setUserInitData.
void Game::updateUserData(int32_t machineId, const UserInitData& data) {
    if (machineId > MAX_MACHINE_ID) {
        log("WARNING: too high machine id " + std::to_string(machineId));
        return;
    }
    if (machineId < 0 || size_t(machineId) >= userInitData.size()) {
        log("WARNING: trying to update with machine id " + std::to_string(machineId) + ", last is " +
            std::to_string(userInitData.size()));
        return;
    }
    if (!data.isActive()) {
        log("WARNING: invalid data, cancelling");
        return;
    }
    UserInitData& slot = userInitData[size_t(machineId)];
    const std::vector<int32_t>& allowed = serverSettings.client_factions;
    // A server with exactly one allowed faction keeps users where they are; an empty list allows
    // every faction. A refused faction change doesn't stop the rest: with factions 0 and 1
    // allowed, a request for 2 still updates colour and tag.
    if (allowed.size() != 1) {
        const int32_t requested = data.faction_id;
        const bool listed = allowed.empty() || std::find(allowed.begin(), allowed.end(), requested) != allowed.end();
        Faction* faction = requested >= 0 && requested < int32_t(objectRegistry->getFactions().size())
                               ? objectRegistry->getFaction(requested)
                               : nullptr;
        if (faction && listed && !hasZeroCapacity(requested) && faction->isActive()) {
            // A living soldier of the former side is killed before the slot takes the new faction;
            // a dead one is left as it is.
            Character* character = userCharacters[size_t(machineId)];
            if (character && objectRegistry->getInteraction() && !character->isDead() &&
                character->getFactionId() != requested)
                objectRegistry->getInteraction()->killCharacter(character, true, false);
            slot.faction_id = requested;
        }
    }
    slot.color = data.color;
    slot.squad_tag = data.squad_tag;
    slot.penalty = data.penalty;
    applyUserFlag(machineId, data.penalty);
    if (hud)
        hud->refresh();
}

void Game::resetUserData(int32_t machineId) {
    if (machineId < 0 || size_t(machineId) >= userCharacters.size())
        return;
    UserInitData copy = userInitData[size_t(machineId)];
    if (!copy.isActive())
        return;
    copy.squad_tag.clear();
    copy.resetColour();
    updateUserData(machineId, copy);
    if (objectRegistry->getInteraction())
        objectRegistry->getInteraction()->sendUsers(machineId, false);
}

// Puts the user into a squad and gives him a colour close to its own. Refused with an empty tag,
// and in matches that count team kills as score. With apply false the slot alone changes: nothing
// is sent, and the HUD is not refreshed.
void Game::setSquadTag(int32_t machineId, const std::string& tag, bool apply) {
    if (machineId < 0 || size_t(machineId) >= userCharacters.size() || tag.empty() ||
        matchSettings.team_kills_as_score)
        return;
    UserInitData copy = userInitData[size_t(machineId)];
    if (!copy.isActive())
        return;
    copy.squad_tag = tag;
    bool matched = false;
    for (size_t other = 0; other < userInitData.size() && !matched; ++other) {
        const UserInitData& user = userInitData[other];
        if (!user.isActive() || user.faction_id != copy.faction_id || user.squad_tag != tag)
            continue;
        matched = true;
        const Ogre::ColourValue theirs = getChatColour(int32_t(other), true);
        const Ogre::ColourValue own = getChatColour(machineId, false);
        // Four fifths of the squad's colour and one fifth of the user's palette colour: (0.85, 0,
        // 0) with (0, 0, 0.85) gives (0.68, 0, 0.17). The alpha comes from getChatColour and is at
        // least 0.5, so the mix is later taken as the user's own colour.
        copy.color = Ogre::ColourValue(theirs.r * 0.8f + own.r * 0.2f, theirs.g * 0.8f + own.g * 0.2f,
                                       theirs.b * 0.8f + own.b * 0.2f, theirs.a);
    }
    if (!matched)
        copy.resetColour();
    if (apply) {
        updateUserData(machineId, copy);
        if (objectRegistry->getInteraction())
            objectRegistry->getInteraction()->sendUsers(machineId, false);
    } else {
        userInitData[size_t(machineId)] = copy;
    }
}

bool Game::isFriendUser(int32_t machineId) const {
    if (machineId < 0 || size_t(machineId) >= userInitData.size())
        return false;
    const UserInitData& user = userInitData[size_t(machineId)];
    return user.isActive() && friendNames.count(user.name) > 0;
}

std::string Game::squadTagLetter(int32_t k) {
    if (k < 0 || k > 25)
        return std::string();
    return std::string(1, char('a' + k));
}

// Counts in base 25, so 'z' doesn't occur as the second letter: 60 is 2 and 10, "ck"; 255, the
// last one makeFreeSquadTag tries, is "kf".
std::string Game::squadTagCode(int32_t number) { return squadTagLetter(number / 25) + squadTagLetter(number % 25); }

// Draws at random without putting back, so it ends after at most 256 draws. Tags of other factions
// count as taken too. 255 slots can hold no more than 255 tags, so one of the 256 is free; an
// empty string would mean that none was left.
std::string Game::makeFreeSquadTag() const {
    std::vector<int32_t> candidates;
    candidates.reserve(SQUAD_TAG_COUNT);
    for (int32_t n = 0; n < SQUAD_TAG_COUNT; ++n)
        candidates.push_back(n);
    while (!candidates.empty()) {
        const size_t pick = size_t(uint32_t(randomInt()) % uint32_t(candidates.size()));
        const std::string code = squadTagCode(candidates[pick]);
        candidates.erase(candidates.begin() + std::ptrdiff_t(pick));
        bool used = false;
        for (size_t id = 0; id < userCharacters.size() && id < userInitData.size(); ++id) {
            if (userInitData[id].isActive() && userInitData[id].squad_tag == code)
                used = true;
        }
        if (!used)
            return code;
    }
    return std::string();
}

void Game::loadUserProfile(int32_t machineId) {
    if (machineId < 0 || size_t(machineId) >= userInitData.size() || !userInitData[size_t(machineId)].isActive())
        return;
    profileManager->loadProfile(ProfileKey(userInitData[size_t(machineId)].name, machineId));
}

// factionFilter -1 shows the positions of all soldiers; another value shows those of that faction,
// or none in a match that counts team kills as score. The slot count is the one count written
// here: the reader takes the number of factions from its own registry, so both sides need the same
// factions.
void Game::writeUsers(std::ostream& out, int32_t factionFilter) {
    const size_t count = userInitData.size();
    writeUInt32(out, uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const Character* soldier = i < userCharacters.size() ? userCharacters[i] : nullptr;
        writeInt32(out, soldier ? soldier->getPersonId() : -1);
        writeBool(out, soldier != nullptr);
        if (!soldier)
            continue;
        const bool shown = factionFilter == -1 ||
                           (!matchSettings.team_kills_as_score && soldier->getFactionId() == factionFilter);
        // A hidden soldier still sends his person id and a position, so the layout doesn't depend
        // on the filter.
        writeVector3(out, shown ? soldier->getPosition() : NO_USER_POSITION);
    }
    writeUInt32(out, uint32_t(matchSettings.max_soldiers));
    writeUInt32(out, uint32_t(matchSettings.base_capture_system));
    writeFloat(out, matchSettings.base_capture_system_margin);
    writeBool(out, matchSettings.friendly_fire);
    writeFloat(out, matchSettings.xp_multiplier);
    writeFloat(out, matchSettings.rp_multiplier);
    writeFloat(out, matchSettings.max_rp);
    writeBool(out, matchSettings.team_kills_as_score);
    writeUInt32(out, uint32_t(matchSettings.score_mode));
    writeFloat(out, matchSettings.defense_win_time);
    writeBool(out, matchSettings.fov);
    writeBool(out, matchSettings.lose_last_base_without_spawnpoints);
    // One entry per faction, as the reader expects: a short list sends defaults.
    const FactionMatchSettings defaults;
    for (size_t i = 0; i < objectRegistry->getFactions().size(); ++i) {
        const FactionMatchSettings& entry = i < matchSettings.factions.size() ? matchSettings.factions[i] : defaults;
        writeFloat(out, entry.capacity_multiplier);
        writeFloat(out, entry.capacity_offset);
    }
    writeFloat(out, commanderRadioReports);
    writeBool(out, matchSettings.allow_spawn_point_selection);
    writeFloat(out, matchSettings.player_damage_modifier);
    for (const UserInitData& user : userInitData) {
        writeBool(out, user.isActive());
        if (!user.isActive())
            continue;
        writeUInt32(out, uint32_t(user.faction_id));
        writeString(out, user.name, true);
        writeColour(out, user.color);
        writeUInt64(out, user.platform_id);
        writeString(out, user.squad_tag, true);
        writeBool(out, user.penalty);
    }
    // Statistics are written for unused slots as well, which keeps them in line with the slot
    // count.
    for (const UserStats& stats : userStats)
        stats.writeSummaryStream(out);
    const bool perMatch = serverSettings.persistency == PERSISTENCY_FOREVER_AND_MATCH;
    writeBool(out, perMatch);
    if (perMatch) {
        for (const UserStats& stats : userMatchStats)
            stats.writeSummaryStream(out);
    }
    for (const UserStats& stats : factionStats)
        stats.writeSummaryStream(out);
}

// Rebuilds the slots as empty; users and soldiers are for the caller to fill in again. The
// soldiers are let go through setUserCharacter first, before the vector that points to them is
// overwritten.
void Game::resizeUserSlots(size_t count) {
    userInitData.assign(count, UserInitData(false));
    for (size_t i = 0; i < userCharacters.size(); ++i)
        setUserCharacter(int32_t(i), nullptr);
    userCharacters.assign(count, nullptr);
    // The local machine's own records survive the rebuild.
    const int32_t local = getLocalMachineId();
    const bool keepLocal = local >= 0 && size_t(local) < userStats.size() && size_t(local) < userMatchStats.size();
    const UserStats localStats = keepLocal ? userStats[size_t(local)] : UserStats(-1, false, this);
    const UserStats localMatchStats = keepLocal ? userMatchStats[size_t(local)] : UserStats(-1, false, this);
    userStats.clear();
    userMatchStats.clear();
    for (size_t i = 0; i < count; ++i) {
        userStats.emplace_back(int32_t(i), true, this);
        userMatchStats.emplace_back(int32_t(i), false, this);
    }
    if (keepLocal && size_t(local) < count) {
        userStats[size_t(local)] = localStats;
        userMatchStats[size_t(local)] = localMatchStats;
    }
}

// Reads what writeUsers wrote, in the same order. False means a refused or cut-off section; fields
// read before the data ended stay set.
bool Game::readUsers(std::istream& in) {
    uint32_t count = 0;
    readUInt32(in, count, false);
    // Checked before the slots are rebuilt: 10 slots need at least 60 bytes, so a count that the
    // rest of the stream can't hold is refused with the slots untouched.
    if (in.fail() || count > MAX_USER_SLOTS || std::streamsize(count) * MIN_USER_SLOT_BYTES > bytesLeft(in)) {
        log("WARNING: malformed users section, " + std::to_string(count) + " user slots");
        return false;
    }
    if (count != userInitData.size())
        resizeUserSlots(count);
    if (hud)
        hud->refresh();
    userPositions.assign(count, NO_USER_POSITION);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t personId = -1;
        readInt32(in, personId, false);
        // An id that no character here has leaves the user without a soldier, as -1 does. The
        // position is read all the same, or the following fields would shift.
        setUserControl(int32_t(i), personId >= 0 ? objectRegistry->findCharacterByPersonId(personId) : nullptr, true);
        bool hasSoldier = false;
        readBool(in, hasSoldier, false);
        if (hasSoldier)
            readVector3(in, userPositions[i], false);
    }
    uint32_t value = 0;
    readUInt32(in, value, false);
    matchSettings.max_soldiers = int32_t(value);
    readUInt32(in, value, false);
    matchSettings.base_capture_system = int32_t(value);
    readFloat(in, matchSettings.base_capture_system_margin, false);
    readBool(in, matchSettings.friendly_fire, false);
    readFloat(in, matchSettings.xp_multiplier, false);
    readFloat(in, matchSettings.rp_multiplier, false);
    readFloat(in, matchSettings.max_rp, false);
    readBool(in, matchSettings.team_kills_as_score, false);
    readUInt32(in, value, false);
    matchSettings.score_mode = int32_t(value);
    readFloat(in, matchSettings.defense_win_time, false);
    readBool(in, matchSettings.fov, false);
    readBool(in, matchSettings.lose_last_base_without_spawnpoints, false);
    // The stream carries no count here; the list is fitted to the registry's factions so that the
    // loop reads as many pairs as were written.
    if (matchSettings.factions.size() != objectRegistry->getFactions().size())
        matchSettings.factions.assign(objectRegistry->getFactions().size(), FactionMatchSettings());
    for (FactionMatchSettings& entry : matchSettings.factions) {
        readFloat(in, entry.capacity_multiplier, false);
        readFloat(in, entry.capacity_offset, false);
    }
    readFloat(in, commanderRadioReports, false);
    readBool(in, matchSettings.allow_spawn_point_selection, false);
    readFloat(in, matchSettings.player_damage_modifier, false);
    for (UserInitData& user : userInitData) {
        bool inUse = false;
        readBool(in, inUse, false);
        // The whole record is reset, so a name or tag of the former user doesn't linger.
        if (!inUse) {
            user = UserInitData(false);
            continue;
        }
        user.setActive(true);
        readUInt32(in, value, false);
        user.faction_id = int32_t(value);
        readString(in, user.name, false);
        readColour(in, user.color, false);
        readUInt64(in, user.platform_id, false);
        readString(in, user.squad_tag, false);
        readBool(in, user.penalty, false);
        if (in.fail())
            break;
    }
    for (UserStats& stats : userStats)
        stats.readSummaryStream(in);
    bool perMatch = false;
    readBool(in, perMatch, false);
    // Without the per-match part the records held here keep their values.
    if (perMatch) {
        for (UserStats& stats : userMatchStats)
            stats.readSummaryStream(in);
    }
    for (UserStats& stats : factionStats)
        stats.readSummaryStream(in);
    if (in.fail()) {
        log("WARNING: users section cut short");
        return false;
    }
    activateBlocksAround(nullptr, nullptr);
    return true;
}
