#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class Character;
struct ClientSettings;
class GameInput;
class Person;
class ProfileManager;
struct ServerSettings;
struct UserInitData;

namespace Network {
class Host;
}

// The players and the online session: per-machine records and soldiers,
// the server and client, the world sync and the control modes.
class UsersFacet {
public:
    virtual void stopOnline(bool sendStop) = 0;
    // True while a network host (server or client) exists.
    virtual bool isOnline() const = 0;
    // Keeps the settings as the game's server settings and starts the server
    // (a port that cannot be bound is logged and leaves the game offline);
    // with wait, a server that does not report success is stopped again.
    virtual void startServer(const ServerSettings& settings, bool wait, bool skipNatServer) = 0;
    // The server knows its public port: it is ready for clients.
    virtual void onServerCreated() = 0;
    // The world snapshot for a client that joins.
    virtual void writeCompleteSync(std::ostream& out) = 0;
    // One client's update of the kind; false when there is nothing to send.
    virtual bool writeObjectUpdate(std::ostream& out, int32_t machineId, int32_t kind) = 0;
    // A client's readers of the server's snapshot and updates: false when the
    // bytes cannot be read, and the client then ends its connection.
    virtual bool readCompleteSync(std::istream& in) = 0;
    virtual bool readObjectUpdate(std::istream& in, int32_t kind, bool requested) = 0;
    // Connects to a server as a client (a running server is left alone);
    // with wait, returns once joined, or offline again after 30 s or a
    // refusal. With delay, first waits out the pause a stopped client asked
    // for.
    virtual void startClient(const ClientSettings& settings, bool wait, bool delay) = 0;
    // The client took the server's resource setup.
    virtual void onClientReady() = 0;
    // Machine 0 (the server's own) and machines without a peer are ignored.
    virtual void kickClient(int32_t machineId, const std::string& message) = 0;
    // Puts the pending interaction events of a running host on the wire at
    // once, without waiting for the end of the update.
    virtual void flushInteractionEvents() = 0;
    virtual const ServerSettings& getServerSettings() const = 0;
    virtual void saveUserProfiles() = 0;
    // Logs the mode and keeps it: 0 old, 1 instant, 2 smooth.
    virtual void setLagMode(int32_t mode) = 0;
    // Gives the machine's user the character (none: no character).
    virtual void setUserControl(int32_t machineId, Character* character, bool firstSpawn) = 0;
    // A user's new person and character; a requested position with x below
    // 0 means none.
    virtual void respawnUserCharacter(int32_t machineId, const Ogre::Vector3& position, bool attemptLoad) = 0;
    // Player records and the online session. Machine ids run from 0 (this
    // program) to 254; the per-machine lists (records, user characters, both
    // statistics lists) always have the same length.
    // Joins (an active record) or leaves (an inactive one) the machine.
    virtual void setUserInitData(int32_t machineId, const UserInitData& data) = 0;
    // An id outside the list logs a CHECK line and answers an inactive
    // record.
    virtual const UserInitData& getUserInitData(int32_t machineId) const = 0;
    virtual const std::vector<UserInitData>& getUserInitData() const = 0;
    // Takes the faction id, colour, squad tag and penalty of the record.
    virtual void updateUserData(int32_t machineId, const UserInitData& data) = 0;
    // Clears the squad tag and the chosen colour.
    virtual void resetUserData(int32_t machineId) = 0;
    // Without apply the record is stored unchanged and nobody is told.
    virtual void setSquadTag(int32_t machineId, const std::string& tag, bool apply) = 0;
    // The users section of the snapshot and of event 58; faction -1 gives
    // every position.
    virtual void writeUsers(std::ostream& out, int32_t factionFilter) = 0;
    // A client's read of the section; false on a malformed one (more than
    // 255 slots, a count beyond the bytes, a cut), the rest left unread.
    virtual bool readUsers(std::istream& in) = 0;
    // Set by the metagame's commander command; clients learn it with the
    // users.
    virtual float getCommanderRadioReports() const = 0;
    virtual void setCommanderRadioReports(float value) = 0;
    virtual bool isServer() const = 0;
    virtual bool isClient() const = 0;
    virtual void setServerSettings(const ServerSettings& settings) = 0;
    virtual const ClientSettings& getClientSettings() const = 0;
    virtual bool isApplyingCharacterControls() const = 0;
    virtual bool isRecordingCharacterControls() const = 0;
    virtual void getPeerAddress(int32_t machineId, std::string& address, int32_t& port) const = 0;
    virtual void updateServerListEntry() = 0;
    // The faction a user who asks for one is given.
    virtual int32_t chooseUserFaction(int32_t requestedFactionId) = 0;
    // Per machine id; null where the machine has no soldier.
    virtual const std::vector<Character*>& getUserCharacters() const = 0;
    // How many more players' respawns the battle has room for: each body a
    // player left (he respawned or left) takes one of PLAYER_BODY_LIMIT
    // until it is removed. Never below 0.
    virtual int32_t getPlayerSoldierRoom() const = 0;
    // Room for the respawns of a fight's players that die together, while
    // their bodies go within seconds.
    static constexpr int32_t PLAYER_BODY_LIMIT = 16;
    virtual int32_t getLagMode() const = 0;
    virtual GameInput* getGameInput() const = 0;
    virtual Network::Host* getNetworkHost() const = 0;
    virtual ProfileManager* getProfileManager() const = 0;
    // Users and machine ids. Machine ids that come from outside are checked:
    // a bad one is logged and answered with nothing.
    virtual bool getCharacterMachineId(const Character* character, int32_t* machineId = nullptr) const = 0;
    virtual bool getMachineIdOfPerson(const Person* person, int32_t* machineId = nullptr) const = 0;
    virtual bool isLocalUserCharacter(const Character* character) const = 0;
    virtual int32_t getLocalMachineId() const = 0;
    // The name in the local machine's player record when it is a player's
    // (its player id is not 0); empty on a machine without a local player.
    virtual std::string getLocalPlayerName() const = 0;
    virtual Character* getPlayerCharacter() const = 0;
    virtual int32_t getPlayerFactionId() const = 0;

protected:
    ~UsersFacet() = default;
};
