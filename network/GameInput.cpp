#include "network/GameInput.h"

#include "app/ChatLog.h"
#include "app/UserInitData.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "definitions/ContentTables.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "network/ActionRate.h"
#include "network/ChatRate.h"
#include "network/Host.h"
#include "network/Interaction.h"
#include "network/ObjectReferences.h"
#include "network/Server.h"
#include "progression/ProfileManager.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"

#include <optional>

namespace {

const Ogre::Vector3 NO_POSITION(-1.0f, -1.0f, -1.0f);
// Players' soldiers made in one step at most: a crowd's respawns are spread
// over the steps, each making and placing a soldier.
const int32_t SPAWNS_PER_STEP = 2;

void writeCode(std::ostream& out, GameInput::Code code) { writeUInt8(out, int32_t(code)); }

// Machine ids travel unsigned and are read back signed.
void writeMachineId(std::ostream& out, int32_t machineId) { writeUnsigned(out, uint32_t(machineId)); }

// The event's fields were all there.
bool complete(std::istream& in) { return !in.fail(); }

// The bytes of the event read from start up to here, as they arrived.
std::string bytesSince(std::istream& in, std::streampos start) {
    const std::streampos end = in.tellg();
    if (start < 0 || end < start)
        return std::string();
    std::string bytes(size_t(end - start), '\0');
    in.seekg(start);
    in.read(&bytes[0], std::streamsize(bytes.size()));
    in.seekg(end);
    return bytes;
}

}  // namespace

void GameInput::join(int32_t machineId, const UserInitData& user, int32_t version, bool replaying) {
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, JOIN);
        writeMachineId(*out, machineId);
        writeUInt8(*out, user.faction_id);
        writeString(*out, user.name, true);
        writeString(*out, user.digest, true);
        writeInt32(*out, version);
        writeColour(*out, user.color);
        writeUInt64(*out, user.platform_id);
        writeString(*out, user.platform_text, true);
        writeString(*out, user.rid, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setUserInitData(machineId, user);
}

void GameInput::respawn(int32_t machineId, bool replaying) {
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, RESPAWN);
        writeMachineId(*out, machineId);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->respawnUserCharacter(machineId, NO_POSITION, true);
}

void GameInput::chat(int32_t machineId, Character* speaker, const std::string& text, int32_t channel,
                     bool replaying) {
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, CHAT);
        writeMachineId(*out, machineId);
        writeInt32(*out, speaker ? speaker->getPersonId() : -1);
        writeString(*out, text, true);
        writeInt32(*out, channel);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    if (isMetaGameCommand(text)) {
        // Commands for the metagame are not shown as chat; they are cut as
        // relayed chat is, so that a player's line costs the metagame's
        // queue no more than a chat line.
        if (MetaGameEvents* metaGame = mGame->getMetaGameInterface())
            metaGame->sendChatEvent(text.substr(0, ChatLog::MAX_TEXT_LENGTH), machineId, channel);
        return;
    }
    if (Interaction* interaction = mGame->getRegistry().getInteraction())
        interaction->chat(machineId, speaker, text, channel, false);
}

bool GameInput::isMetaGameCommand(const std::string& text) { return !text.empty() && text[0] == '/'; }

void GameInput::respawnAt(int32_t machineId, const Ogre::Vector3& position, bool replaying) {
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, RESPAWN_AT);
        writeMachineId(*out, machineId);
        writeVector3(*out, position);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->respawnUserCharacter(machineId, position, true);
}

void GameInput::updateUserData(int32_t machineId, const UserInitData& user, bool replaying) {
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, UPDATE_USER_DATA);
        writeMachineId(*out, machineId);
        writeUInt8(*out, user.faction_id);
        writeColour(*out, user.color);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->updateUserData(machineId, user);
}

void GameInput::requestServerSettings(int32_t machineId, bool replaying) {
    if (machineId == 0)
        return;
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, REQUEST_SERVER_SETTINGS);
        writeMachineId(*out, machineId);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    if (Interaction* interaction = mGame->getRegistry().getInteraction())
        interaction->sendServerSettings(machineId, mGame->getServerSettings(), false);
}

void GameInput::requestUserStats(int32_t machineId, bool flag, bool replaying) {
    if (machineId == 0)
        return;
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, REQUEST_USER_STATS);
        writeMachineId(*out, machineId);
        writeBool(*out, flag);
    }
    if (skipsApply(replaying) || !mGame || machineId < 0)
        return;
    const std::vector<UserStats>& stats = mGame->getUserStats();
    const std::vector<UserStats>& matchStats = mGame->getUserMatchStats();
    if (size_t(machineId) >= stats.size() || size_t(machineId) >= matchStats.size())
        return;
    if (Interaction* interaction = mGame->getRegistry().getInteraction())
        interaction->sendUserStats(machineId, stats[size_t(machineId)], matchStats[size_t(machineId)], flag, false);
}

void GameInput::setSquadTag(int32_t machineId, const std::string& tag, bool replaying) {
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, SET_SQUAD_TAG);
        writeMachineId(*out, machineId);
        writeString(*out, tag, true);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setSquadTag(machineId, tag, true);
}

void GameInput::resetUserData(int32_t machineId, bool replaying) {
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, RESET_USER_DATA);
        writeMachineId(*out, machineId);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->resetUserData(machineId);
}

void GameInput::requestObjectUpdate(int32_t machineId, bool replaying) {
    if (machineId == 0)
        return;
    if (std::ostream* out = recordInto(replaying)) {
        writeCode(*out, REQUEST_OBJECT_UPDATE);
        writeMachineId(*out, machineId);
    }
    if (skipsApply(replaying) || !mGame)
        return;
    if (Network::Server* server = dynamic_cast<Network::Server*>(mGame->getNetworkHost()))
        server->sendObjectUpdate(machineId, 0, true);
}

const Character* GameInput::userSoldier(int32_t machineId) const {
    const std::vector<Character*>& soldiers = mGame->getUserCharacters();
    return machineId >= 0 && size_t(machineId) < soldiers.size() ? soldiers[size_t(machineId)] : nullptr;
}

bool GameInput::hasLivingSoldier(int32_t machineId) const {
    const Character* soldier = userSoldier(machineId);
    return soldier && !soldier->isDead();
}

int32_t GameInput::soldierPersonId(int32_t machineId) const {
    const Character* soldier = userSoldier(machineId);
    return soldier ? soldier->getPersonId() : -1;
}

void GameInput::applyHeldRecordChanges(Network::ActionRate& actionRate, Network::ChatRate* chatRate,
                                       std::map<int32_t, int32_t>& dropList, LineLimiter* lines) {
    actionRate.setSoldierRoom(mGame ? std::min(mGame->getPlayerSoldierRoom(), SPAWNS_PER_STEP) : 0);
    actionRate.takeReady(readyChanges);
    if (readyChanges.empty())
        return;
    releasingHeld = true;
    for (const auto& change : readyChanges) {
        std::optional<LimitedLogScope> scope;
        if (lines && change.first > 0)
            scope.emplace(*lines, size_t(change.first - 1));
        std::istringstream in(change.second);
        // A join or a record change was let through by its rates already; a
        // respawn keeps to its own.
        const bool respawn = change.second[0] == RESPAWN || change.second[0] == RESPAWN_AT;
        replay(in, change.first, dropList, chatRate, respawn ? &actionRate : nullptr);
    }
    releasingHeld = false;
    readyChanges.clear();
}

bool GameInput::replayJoin(std::istream& in, std::streampos start, int32_t sender,
                           std::map<int32_t, int32_t>& dropList, Network::ChatRate* chatRate,
                           Network::ActionRate* actionRate) {
    int32_t machineId = 0;
    UserInitData user(true);
    int32_t version = 0;
    readInt32(in, machineId, false);
    readInt8(in, user.faction_id, false);
    readString(in, user.name, false);
    readString(in, user.digest, false);
    readInt32(in, version, false);
    if (!complete(in))
        return false;
    const bool own = machineId == sender;
    if (own && version != ContentTables::getGameVersion()) {
        log("Client not accepted, version mismatch, " + std::to_string(version));
        dropList[machineId] = int32_t(Network::DISCONNECT_VERSION_MISMATCH);
        return false;
    }
    readColour(in, user.color, false);
    readUInt64(in, user.platform_id, false);
    readString(in, user.platform_text, false);
    readString(in, user.rid, false);
    if (!complete(in))
        return false;
    if (!own || !mGame)
        return true;
    if (actionRate && !actionRate->admitJoin(machineId)) {
        // Held until the rates allow it; a join that would wait too long is
        // refused at once, as a connect past the address's share is.
        if (!actionRate->holdJoin(machineId, bytesSince(in, start))) {
            log("WARNING, joins of machine " + std::to_string(machineId) + " over their rate, disconnecting");
            dropList[machineId] = int32_t(Network::DISCONNECT_SERVER_FULL);
        }
        return true;
    }
    user.cleanName();
    // A peer joins only as the user it authenticated as: else it could pass
    // a realm's profile check under one name and play under another.
    const Network::Server* server = dynamic_cast<const Network::Server*>(mGame->getNetworkHost());
    if (server && !server->isPendingUser(machineId - 1, user.name)) {
        log("Client not accepted, join name differs from authentication");
        dropList[machineId] = int32_t(Network::DISCONNECT_WRONG_DIGEST);
        return true;
    }
    const int32_t result = mGame->getProfileManager()->checkCredentials(user.name, user.digest, user.rid);
    if (result < 1) {
        log("Client not accepted, authentication error " + std::to_string(result));
        dropList[machineId] = int32_t(Network::authResultToDisconnectReason(result, user.digest.empty()));
        return true;
    }
    log("Client accepted");
    if (chatRate)
        chatRate->forget(machineId);
    if (actionRate)
        actionRate->forgetHeld(machineId);
    join(machineId, user, version, true);
    return true;
}

void GameInput::replayMessage(std::istream& message, int32_t sender, std::map<int32_t, int32_t>& dropList,
                              Network::ChatRate* chatRate, Network::ActionRate* actionRate) {
    int32_t length = 0;
    readInt32(message, length, false);
    if (!complete(message) || length <= 0)
        return;
    // A client's string is the rest of its message: it is replayed where it
    // lies rather than copied twice (a message may hold a megabyte).
    const std::streamsize rest = message.rdbuf()->in_avail();
    if (rest == length) {
        replay(message, sender, dropList, chatRate, actionRate);
        return;
    }
    // Only a message with bytes after the string (or too few) comes here;
    // the length is checked against the bytes at hand before it is taken.
    if (rest < length)
        return;
    std::string input(size_t(length), '\0');
    message.read(&input[0], length);
    std::istringstream in(input);
    replay(in, sender, dropList, chatRate, actionRate);
}

void GameInput::replay(std::istream& in, int32_t sender, std::map<int32_t, int32_t>& dropList,
                       Network::ChatRate* chatRate, Network::ActionRate* actionRate) {
    for (int32_t events = 0;; ++events) {
        // Where the event begins: one held for its rate keeps its bytes.
        const std::streampos start = actionRate ? in.tellg() : std::streampos(-1);
        int32_t code = 0;
        readInt8(in, code, false);
        if (!complete(in))
            return;
        if (events == MAX_REPLAYED_EVENTS) {
            log("WARNING, game input of machine " + std::to_string(sender) + " holds more than " +
                std::to_string(MAX_REPLAYED_EVENTS) + " events, the rest is skipped");
            return;
        }
        if (code == -1)
            continue;
        if (code == JOIN) {
            if (!replayJoin(in, start, sender, dropList, chatRate, actionRate))
                return;
            continue;
        }
        if (code < 0 || code > REQUEST_OBJECT_UPDATE) {
            log("WARNING, invalid game input of machine " + std::to_string(sender));
            return;
        }
        int32_t machineId = 0;
        readInt32(in, machineId, false);
        int32_t faction = 0;
        int32_t number = 0;
        bool flag = false;
        std::string text;
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        Ogre::ColourValue colour;
        switch (code) {
        case CHAT:
            readInt32(in, number, false);
            readString(in, text, false);
            readInt32(in, faction, false);
            break;
        case RESPAWN_AT:
            readVector3(in, position, false);
            break;
        case UPDATE_USER_DATA:
            readInt8(in, faction, false);
            readColour(in, colour, false);
            break;
        case REQUEST_USER_STATS:
            readBool(in, flag, false);
            break;
        case SET_SQUAD_TAG:
            readString(in, text, false);
            break;
        default:
            break;
        }
        if (!complete(in))
            return;
        if (machineId != sender || !mGame)
            continue;
        // A respawn of a living soldier makes nothing: the game refuses it.
        const bool respawning = (code == RESPAWN || code == RESPAWN_AT) && !hasLivingSoldier(machineId);
        // Behind held record changes (a faction among them) a respawn waits
        // for them: else it spawns in the old faction and the change kills it.
        // It waits too while the battle has no room for players' soldiers.
        if (respawning && actionRate && !releasingHeld &&
            (actionRate->holds(machineId) || !actionRate->hasSoldierRoom())) {
            actionRate->hold(machineId, RESPAWN, false, bytesSince(in, start));
            continue;
        }
        if (respawning && actionRate && !actionRate->mayRespawn(machineId))
            continue;
        // A tag that is not one to three letters is ignored, and costs nothing.
        if (code == SET_SQUAD_TAG && !isSquadTag(text))
            continue;
        const bool recordChange = code == UPDATE_USER_DATA || code == SET_SQUAD_TAG || code == RESET_USER_DATA;
        if (recordChange && actionRate && !actionRate->admitRecordChange(machineId)) {
            actionRate->hold(machineId, code, true, bytesSince(in, start));
            continue;
        }
        const int32_t personBefore = respawning ? soldierPersonId(machineId) : -1;
        switch (code) {
        case RESPAWN:
            respawn(machineId, true);
            break;
        case CHAT: {
            // Every other player gets the line: one player's lines must not
            // fill the others' queues.
            if (chatRate && !isMetaGameCommand(text) && !chatRate->admit(machineId))
                break;
            Character* speaker = number < 0 ? nullptr : mGame->getRegistry().findCharacterByPersonId(number);
            chat(machineId, speaker, text, faction, true);
            break;
        }
        case RESPAWN_AT:
            respawnAt(machineId, position, true);
            break;
        case UPDATE_USER_DATA: {
            UserInitData user(false);
            if (machineId >= 0 && size_t(machineId) < mGame->getUserInitData().size())
                user = mGame->getUserInitData(machineId);
            user.faction_id = faction;
            user.color = colour;
            if (user.isActive())
                updateUserData(machineId, user, true);
            break;
        }
        case REQUEST_SERVER_SETTINGS:
            requestServerSettings(machineId, true);
            break;
        case REQUEST_USER_STATS:
            requestUserStats(machineId, flag, true);
            break;
        case SET_SQUAD_TAG:
            setSquadTag(machineId, text, true);
            break;
        case RESET_USER_DATA:
            resetUserData(machineId, true);
            break;
        case REQUEST_OBJECT_UPDATE:
            requestObjectUpdate(machineId, true);
            break;
        default:
            break;
        }
        // Only a respawn that made a soldier counts against the rate, and
        // takes room (a held one took its room when it was let through).
        if (respawning && actionRate && soldierPersonId(machineId) != personBefore) {
            actionRate->spendRespawn(machineId);
            if (!releasingHeld)
                actionRate->spendSoldierRoom();
        }
    }
}

bool GameInput::isSquadTag(const std::string& text) {
    UserInitData check(false);
    check.squad_tag = text;
    check.validateSquadTag();
    return !check.squad_tag.empty() && check.squad_tag == text;
}
