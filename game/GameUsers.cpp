#include "game/Game.h"

#include "app/headless/VisualHudInterface.h"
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

}  // namespace

const UserInitData& Game::getUserInitData(int32_t machineId) const {
    if (machineId < 0 || size_t(machineId) >= userInitData.size()) {
        log("CHECK: user init data out of range, index=" + std::to_string(machineId));
        return NO_USER;
    }
    return userInitData[size_t(machineId)];
}

void Game::setUserInitData(int32_t machineId, const UserInitData& data) {
    log("Setting init data, machine id = " + std::to_string(machineId));
    if (machineId > MAX_MACHINE_ID || machineId < 0) {
        log("WARNING: too high machine id " + std::to_string(machineId));
        return;
    }
    const size_t id = size_t(machineId);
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
        userInitData[id].faction_id = chooseUserFaction(data.faction_id);
        if (networkHost && interaction && machineId > 0) {
            interaction->announce(data.name + " connected", false);
            networkHost->sendCompleteSyncTo(machineId);
            for (const auto& entry : factions) {
                Faction* faction = entry.second;
                if (!faction)
                    continue;
                for (const auto& group : faction->getSoldierGroups())
                    interaction->sendFactionResources(faction->getIndex(), group.first, machineId, false);
                interaction->sendMapMarkers(faction->getIndex(), machineId, false);
            }
            interaction->sendWorldSituation(machineId, false);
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

void Game::onUserDisconnected(int32_t machineId) {
    if (!isServer() || machineId < 0 || size_t(machineId) >= userInitData.size())
        return;
    const UserInitData& user = userInitData[size_t(machineId)];
    Character* character = userCharacters[size_t(machineId)];
    if (character) {
        if (Person* person = character->getPerson()) {
            if (!matchSettings.preserve_items_on_disconnect) {
                character->dropItems();
            } else if (character->isWounded() || character->isStunned()) {
                character->dropItems();
                if (interaction)
                    interaction->shootCharacter(character, 0, Ogre::Vector3::ZERO, nullptr, -1, true, false);
            } else {
                UserStats* stats[4] = {nullptr, nullptr, nullptr, nullptr};
                getUserStatsOfCharacter(character, &stats[0], &stats[1], &stats[2], &stats[3], true);
                for (UserStats* record : stats) {
                    if (record)
                        record->onDeath(true);
                }
            }
            profileManager->saveProfile(ProfileKey(user.name, machineId), person);
            profileManager->onProfilesSaved();
        }
        if (!character->isDead() && interaction) {
            log("onUserDisconnected, force die");
            interaction->killCharacter(character, true, false);
        }
    }
    if (MetaGameInterface* metaGame = getMetaGameInterface())
        metaGame->sendPlayerDisconnectEvent(machineId);
    if (interaction)
        interaction->announce(user.name + " disconnected", false);
}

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
    if (allowed.size() != 1) {
        const int32_t requested = data.faction_id;
        const bool listed = allowed.empty() || std::find(allowed.begin(), allowed.end(), requested) != allowed.end();
        Faction* faction = requested >= 0 && requested < int32_t(factions.size()) ? getFaction(requested) : nullptr;
        if (faction && listed && !hasZeroCapacity(requested) && faction->isActive()) {
            Character* character = userCharacters[size_t(machineId)];
            if (character && interaction && !character->isDead() && character->getFactionId() != requested)
                interaction->killCharacter(character, true, false);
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
    if (interaction)
        interaction->sendUsers(machineId, false);
}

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
        copy.color = Ogre::ColourValue(theirs.r * 0.8f + own.r * 0.2f, theirs.g * 0.8f + own.g * 0.2f,
                                       theirs.b * 0.8f + own.b * 0.2f, theirs.a);
    }
    if (!matched)
        copy.resetColour();
    if (apply) {
        updateUserData(machineId, copy);
        if (interaction)
            interaction->sendUsers(machineId, false);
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

std::string Game::squadTagCode(int32_t number) { return squadTagLetter(number / 25) + squadTagLetter(number % 25); }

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

void Game::writeUsers(std::ostream&, int32_t) {
    // The users section comes with the replication of the world.
}
