#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <istream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class Character;
class GameServices;
class LineLimiter;
struct UserInitData;

namespace Network {
class ActionRate;
class ChatRate;
}

// A player's session input: joining, respawning, chat, the player record
// and requests for data. Each operation records its event (a one-byte code,
// then its fields) while recording is on and applies it to the game while
// applying is on; a replayed event always applies and never records. A
// client records and sends its stream; the server replays it.
class GameInput {
public:
    // The event codes on the wire.
    enum Code : int8_t {
        JOIN = 0,
        RESPAWN,
        CHAT,
        RESPAWN_AT,
        UPDATE_USER_DATA,
        REQUEST_SERVER_SETTINGS,
        REQUEST_USER_STATS,
        SET_SQUAD_TAG,
        RESET_USER_DATA,
        REQUEST_OBJECT_UPDATE,
    };

    GameInput() = default;
    virtual ~GameInput() = default;
    GameInput(const GameInput&) = delete;
    GameInput& operator=(const GameInput&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }
    void setApplying(bool on) { mApplying = on; }
    void setRecording(bool on) { mRecording = on; }
    bool isApplying() const { return mApplying; }
    bool isRecording() const { return mRecording; }
    // The events recorded since the stream was last emptied.
    std::ostringstream& getStream() { return mStream; }
    void clearStream() { mStream.str(std::string()); }

    void join(int32_t machineId, const UserInitData& user, int32_t version, bool replaying);
    void respawn(int32_t machineId, bool replaying);
    // A text that begins with "/" goes only to the metagame.
    static bool isMetaGameCommand(const std::string& text);
    void chat(int32_t machineId, Character* speaker, const std::string& text, int32_t channel, bool replaying);
    void respawnAt(int32_t machineId, const Ogre::Vector3& position, bool replaying);
    // Only the faction id and the colour travel.
    void updateUserData(int32_t machineId, const UserInitData& user, bool replaying);
    // The requests below do nothing at all for machine 0.
    void requestServerSettings(int32_t machineId, bool replaying);
    void requestUserStats(int32_t machineId, bool flag, bool replaying);
    void setSquadTag(int32_t machineId, const std::string& tag, bool replaying);
    void resetUserData(int32_t machineId, bool replaying);
    void requestObjectUpdate(int32_t machineId, bool replaying);

    // Applies a client's recorded game input (message 4) as the sender
    // machine's: events of another machine are read and skipped, an unknown
    // code or a cut-short event ends the stream, and so does the event after
    // the most one message may hold. Machines to disconnect go into the drop
    // list with their reason. With a chat rate, the chat lines shown to the
    // other players are held to it (a server's peers); a joining machine
    // starts afresh there. With an action rate, joins, respawns and changes
    // of the player record over it are dropped or held, and so are respawns
    // while the battle has no room for players' soldiers.
    void replay(std::istream& in, int32_t senderMachineId, std::map<int32_t, int32_t>& dropList,
                Network::ChatRate* chatRate = nullptr, Network::ActionRate* actionRate = nullptr);

    // The string of a message 4 from the message's stream, replayed as
    // above; nothing for an empty or cut-short one.
    void replayMessage(std::istream& message, int32_t senderMachineId, std::map<int32_t, int32_t>& dropList,
                       Network::ChatRate* chatRate = nullptr, Network::ActionRate* actionRate = nullptr);

    // Gives the action rate the battle's room for players' soldiers, and
    // applies the joins, record changes and respawns it held and now lets
    // through (a server's peers), each as its machine's own; machines to
    // disconnect go into the drop list. The lines each machine's events
    // cause keep to its share of the lines when given (machine id - 1 is its
    // source).
    void applyHeldRecordChanges(Network::ActionRate& actionRate, Network::ChatRate* chatRate,
                                std::map<int32_t, int32_t>& dropList, LineLimiter* lines = nullptr);

    // A client records a few events a step; a message holding more is cut
    // there, so that what one message costs the server is bounded by the
    // server. Filler codes count.
    static constexpr int32_t MAX_REPLAYED_EVENTS = 256;

private:
    // The stream to record into, or null when the call records nothing.
    std::ostream* recordInto(bool replaying) { return !replaying && mRecording ? &mStream : nullptr; }
    bool skipsApply(bool replaying) const { return !replaying && !mApplying; }
    const Character* userSoldier(int32_t machineId) const;
    bool hasLivingSoldier(int32_t machineId) const;
    // The person id of the machine's soldier, -1 without one.
    int32_t soldierPersonId(int32_t machineId) const;
    // One to three letters.
    static bool isSquadTag(const std::string& text);
    // The server's checks of a join read from the stream; false when the
    // rest of the stream must not be read. The join's event began at start.
    bool replayJoin(std::istream& in, std::streampos start, int32_t senderMachineId,
                    std::map<int32_t, int32_t>& dropList, Network::ChatRate* chatRate,
                    Network::ActionRate* actionRate);

    bool mApplying = true;
    bool mRecording = false;
    GameServices* mGame = nullptr;
    std::ostringstream mStream;
    // Reused by applyHeldRecordChanges.
    std::vector<std::pair<int32_t, std::string>> readyChanges;
    // Set while held events are applied: a respawn among them is not held
    // again.
    bool releasingHeld = false;
};
