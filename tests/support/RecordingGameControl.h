/*
 * Stands in for the running game when console commands are tested. Most queries return a public
 * field that the test fills beforehand, while operations append a text line to one shared list, so
 * a test sets the fields, runs a command and then compares the lines. Some operations also change
 * a field that a later query reads: starting and stopping move the online flag, and placing a
 * character updates the position map. Settings passed to a start are kept whole beside the line,
 * because the line spells out at most a few of them.
 */
#pragma once

#include "app/commands/GameControl.h"
#include "maploader/WorldLoader.h"

#include <OgreStringConverter.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <tinyxml.h>

namespace TestSupport {

// A game as the console commands see it: answers from the fields below and
// writes one line per call it receives into calls, in order.
class RecordingGameControl : public Commands::GameControl {
public:
    // Keeps booleans short in the lines; a server start on port 1234 reads "startServer 1234 name
    // 1 wait=0 skipNat=1".
    static std::string flag(bool value) { return value ? "1" : "0"; }
    // Ogre's converter writes 1.5 as "1.5", where std::to_string would give "1.500000", so
    // expected lines stay short.
    static std::string text(float value) { return Ogre::StringConverter::toString(value); }
    static std::string text(const Ogre::Vector3& value) { return Ogre::StringConverter::toString(value); }

    bool isOnline() const override { return online; }
    void startServer(const ServerSettings& settings, bool wait, bool skipNatServer) override {
        startedServer = settings;
        calls.push_back("startServer " + std::to_string(settings.server_port) + " " + settings.server_name + " " +
                        flag(settings.register_in_serverlist) + " wait=" + flag(wait) +
                        " skipNat=" + flag(skipNatServer));
        // With startSucceeds false the line is still written, but isOnline() answers false from
        // here on, even if it was true before. That is how a test plays a failed start.
        online = startSucceeds;
    }
    // Returned whatever the last start did, so a test that plays a failure sets this text together
    // with startSucceeds.
    std::string getServerStartFault() const override { return serverStartFault; }
    void startClient(const ClientSettings& settings, bool wait, bool delay) override {
        startedClient = settings;
        // Address and port are joined, as in "startClient host:1234 wait=1 delay=0".
        calls.push_back("startClient " + settings.server_address + ":" + std::to_string(settings.server_port) +
                        " wait=" + flag(wait) + " delay=" + flag(delay));
        online = startSucceeds;
    }
    void stopOnline() override {
        // Recorded even when the game is already offline, so a needless stop shows up in the list.
        calls.push_back("stopOnline");
        online = false;
    }
    void kickClient(int32_t machineId, const std::string& message) override {
        // The quotes keep an empty message visible: "kickClient 3 ''".
        calls.push_back("kickClient " + std::to_string(machineId) + " '" + message + "'");
    }
    // Answers from serverSettings, not from startedServer: starting a server does not change what
    // is reported here.
    ServerSettings getServerSettings() const override { return serverSettings; }
    void resyncAll() override { calls.push_back("resyncAll"); }

    MatchSettings getMatchSettings() const override { return matchSettings; }
    void restartMatch(const MatchSettings& settings) override {
        // Shared with startMatch(), so the later of the two calls wins; the recorded line tells
        // which one it was.
        startedMatch = settings;
        calls.push_back("restartMatch");
    }
    void startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                    const std::string& saveName, bool runInitCommands) override {
        startedMatch = settings;
        // The two unlabelled flags are useDefaultSave before the quoted save name and
        // runInitCommands after it, as in "startMatch user=1 0 'slot' 1". Of the local player's
        // data only its active state is noted.
        calls.push_back("startMatch user=" + flag(localPlayer.isActive()) + " " + flag(useDefaultSave) + " '" +
                        saveName + "' " + flag(runInitCommands));
    }
    int32_t getFactionCount() const override { return factionCount; }
    int32_t getBaseCount() const override { return baseCount; }
    void setMaxSoldiers(int32_t count) override { calls.push_back("setMaxSoldiers " + std::to_string(count)); }
    void setAiCompensationFactor(float factor) override { calls.push_back("setAiCompensationFactor " + text(factor)); }
    void setDayAngle(float angle) override { calls.push_back("setDayAngle " + text(angle)); }
    std::vector<std::string> getOverlays(const std::string& mapLocation) const override {
        // A map without an entry yields an empty list. find() is needed because operator[] would
        // insert the key and cannot be used in a const method.
        auto found = overlays.find(mapLocation);
        return found == overlays.end() ? std::vector<std::string>() : found->second;
    }
    // The real check: commands are tested against real map files.
    std::string mapFault(const std::string& objectsPath) const override { return WorldLoader::mapFault(objectsPath); }

    void changeMap(const std::string& mapPath, const std::vector<std::string>& mapOverlays,
                   const std::vector<uint64_t>& contentIds) override {
        // Only the sizes are written: two overlays and three ids end the line with "overlays=2
        // ids=3", whatever they contain.
        calls.push_back("changeMap " + mapPath + " overlays=" + std::to_string(mapOverlays.size()) +
                        " ids=" + std::to_string(contentIds.size()));
    }
    void flushInteractionEvents() override { calls.push_back("flushInteractionEvents"); }
    void factionLost(int32_t factionId, int32_t lossType) override {
        calls.push_back("factionLost " + std::to_string(factionId) + " " + std::to_string(lossType));
    }
    void factionWon(int32_t factionId, int32_t winType) override {
        calls.push_back("factionWon " + std::to_string(factionId) + " " + std::to_string(winType));
    }
    void showMessage(const std::string& message) override { calls.push_back("showMessage " + message); }
    int32_t getWeaponSpecCount() const override { return weaponSpecCount; }
    int32_t getGrenadeSpecCount() const override { return grenadeSpecCount; }
    void spawnWeapon(int32_t specIndex, const Ogre::Vector3& position) override {
        calls.push_back("spawnWeapon " + std::to_string(specIndex) + " " + text(position));
    }
    void spawnGrenade(int32_t specIndex, const Ogre::Vector3& position) override {
        calls.push_back("spawnGrenade " + std::to_string(specIndex) + " " + text(position));
    }

    bool hasVehicle(int32_t vehicleId) const override { return vehicles.count(vehicleId) > 0; }
    void setVehicleHolder(int32_t vehicleId, int32_t factionId) override {
        // The holder is not stored and the vehicle need not be in vehicles; only the call can be
        // checked.
        calls.push_back("setVehicleHolder " + std::to_string(vehicleId) + " " + std::to_string(factionId));
    }
    std::vector<int32_t> getUserCharacterMachines() const override {
        std::vector<int32_t> machines;
        // The map is sorted by key, so the machine ids come out in ascending order whatever order
        // they were added in.
        for (const auto& entry : characterPositions)
            machines.push_back(entry.first);
        return machines;
    }
    Ogre::Vector3 getUserCharacterPosition(int32_t machineId) const override {
        // Throws std::out_of_range for a machine without a position, so a test must add the entry
        // first.
        return characterPositions.at(machineId);
    }
    void setUserCharacterPosition(int32_t machineId, const Ogre::Vector3& position) override {
        // Adds the machine when it is new, after which getUserCharacterMachines() lists it too.
        characterPositions[machineId] = position;
        calls.push_back("setUserCharacterPosition " + std::to_string(machineId) + " " + text(position));
    }
    float getGroundHeightWithObject(const Ogre::Vector3& position) const override {
        (void)position;
        // The ground is equally high at every position.
        return groundHeight;
    }
    float getMapSize() const override { return mapSize; }

    void sendChatEvent(const std::string& message, int32_t playerId, int32_t channel) override {
        calls.push_back("sendChatEvent " + message + " " + std::to_string(playerId) + " " + std::to_string(channel));
    }
    void launchMetagame(int32_t gameKind, const std::vector<std::string>& parameters, const std::string& scriptName,
                        const std::string& packagePath) override {
        // Each parameter gets its own brackets, so an empty one or one with spaces stays
        // recognisable: "a b" and "" are written as " [a b] []".
        std::string line = "launchMetagame " + std::to_string(gameKind) + " " + scriptName + " " + packagePath;
        for (const std::string& parameter : parameters)
            line += " [" + parameter + "]";
        calls.push_back(line);
    }
    void reopenMetagame() override { calls.push_back("reopenMetagame"); }
    void handleMetagameCommands(const std::vector<const TiXmlElement*>& commands) override {
        for (const TiXmlElement* command : commands) {
            // Attribute() returns null when the element has no class, and a std::string must not
            // be built from null; such a command is recorded with an empty name. The other
            // attributes are not noted.
            const char* commandClass = command->Attribute("class");
            calls.push_back(std::string("handleCommand ") + (commandClass ? commandClass : ""));
        }
    }

    void saveUserProfiles() override { calls.push_back("saveUserProfiles"); }
    void clearUserProfiles() override { calls.push_back("clearUserProfiles"); }

    Commands::GameStatus getStatus() const override { return status; }
    std::vector<Commands::PlayerRecord> getPlayers() const override { return players; }
    std::vector<ChatLogEntry> getChatLog() const override { return chatLog; }

    // Returns at once: the wait is recorded, not carried out.
    void pause(float seconds) override { calls.push_back("pause " + text(seconds)); }

    // Grows for the lifetime of the object and is not cleared here, so a test that runs several
    // commands sees the lines of all of them.
    std::vector<std::string> calls;

    bool online = false;
    // Whether a started server or client comes up.
    bool startSucceeds = true;
    // What a start that did not come up names as its reason.
    std::string serverStartFault;
    int32_t factionCount = 2;
    int32_t baseCount = 0;
    int32_t weaponSpecCount = 10;
    int32_t grenadeSpecCount = 3;
    float groundHeight = 0.0f;
    float mapSize = 1024.0f;
    std::set<int32_t> vehicles;
    std::map<int32_t, Ogre::Vector3> characterPositions;
    std::map<std::string, std::vector<std::string>> overlays;
    ServerSettings serverSettings;
    MatchSettings matchSettings;
    Commands::GameStatus status;
    std::vector<Commands::PlayerRecord> players;
    std::vector<ChatLogEntry> chatLog;

    // These hold the settings of the latest start only, including one that was set to fail.
    ServerSettings startedServer;
    ClientSettings startedClient;
    MatchSettings startedMatch;
};

}  // namespace TestSupport
