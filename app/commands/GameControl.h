#pragma once

#include "app/ChatLog.h"
#include "app/ClientSettings.h"
#include "app/MatchSettings.h"
#include "app/ServerSettings.h"
#include "app/UserInitData.h"
#include "app/WaitingPeer.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;

namespace Commands {

// One record of the game's per-machine statistics list with the user record
// of that machine.
struct PlayerRecord {
    int32_t machineId = 0;
    int32_t kills = 0;
    int32_t deaths = 0;
    UserInitData user;
};

struct FactionStatus {
    std::string name;
    int32_t livingSoldiers = 0;
    int32_t soldierCapacity = 0;
};

struct BaseStatus {
    std::string name;
    int32_t ownerId = -1;
};

// What "status" reports about the battle.
struct GameStatus {
    std::string mapResourceLocation;
    int32_t maxSoldiers = 0;
    int32_t characters = 0;
    int32_t virtualCharacters = 0;
    int32_t vehicles = 0;
    // False while the game holds no per-faction statistics record.
    bool hasMapTime = false;
    float mapTime = 0.0f;
    int32_t teamInfos = 0;
    int32_t locatorParticles = 0;
    int32_t projectileParticles = 0;
    int32_t grenades = 0;
    int32_t freeWeapons = 0;
    int32_t bullets = 0;
    int32_t alarms = 0;
    int32_t people = 0;
    int32_t aiControllers = 0;
    // Means in seconds; index 0 input handling, 1 to 4 the frame sections.
    float timerMeans[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<FactionStatus> factions;
    bool online = false;
    std::vector<std::string> packages;
    std::vector<BaseStatus> bases;
    // Peers of the network server that hold a slot without having joined.
    std::vector<WaitingPeer> waitingPeers;
};

// The game as the console commands drive it. The commands decide what to
// call and in which order; the game's binding forwards each call to the
// game, its interaction recorder and its metagame link, and tests put a
// recording double in its place.
class GameControl {
public:
    virtual ~GameControl() = default;

    // Network side.
    virtual bool isOnline() const = 0;
    virtual void startServer(const ServerSettings& settings, bool wait, bool skipNatServer) = 0;
    // Why the last server start could not open its port; empty when it did.
    virtual std::string getServerStartFault() const = 0;
    virtual void startClient(const ClientSettings& settings, bool wait, bool delay) = 0;
    virtual void stopOnline() = 0;
    virtual void kickClient(int32_t machineId, const std::string& message) = 0;
    virtual ServerSettings getServerSettings() const = 0;
    virtual void resyncAll() = 0;

    // Matches.
    virtual MatchSettings getMatchSettings() const = 0;
    virtual void restartMatch(const MatchSettings& settings) = 0;
    virtual void startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                            const std::string& saveName, bool runInitCommands) = 0;
    virtual int32_t getFactionCount() const = 0;
    virtual int32_t getBaseCount() const = 0;
    virtual void setMaxSoldiers(int32_t count) = 0;
    virtual void setAiCompensationFactor(float factor) = 0;
    virtual void setDayAngle(float angle) = 0;
    // The overlays the user settings enable for a map location.
    virtual std::vector<std::string> getOverlays(const std::string& mapLocation) const = 0;
    // Why the map's objects file would stop a load; empty when it would not.
    virtual std::string mapFault(const std::string& objectsPath) const = 0;

    // World changes that clients must see, applied and recorded.
    virtual void changeMap(const std::string& mapPath, const std::vector<std::string>& overlays,
                           const std::vector<uint64_t>& contentIds) = 0;
    virtual void flushInteractionEvents() = 0;
    virtual void factionLost(int32_t factionId, int32_t lossType) = 0;
    virtual void factionWon(int32_t factionId, int32_t winType) = 0;
    // A text shown to every player.
    virtual void showMessage(const std::string& text) = 0;
    virtual int32_t getWeaponSpecCount() const = 0;
    virtual int32_t getGrenadeSpecCount() const = 0;
    virtual void spawnWeapon(int32_t specIndex, const Ogre::Vector3& position) = 0;
    virtual void spawnGrenade(int32_t specIndex, const Ogre::Vector3& position) = 0;

    // Vehicles and the players' soldiers.
    virtual bool hasVehicle(int32_t vehicleId) const = 0;
    virtual void setVehicleHolder(int32_t vehicleId, int32_t factionId) = 0;
    // The machine ids whose player has a soldier, in machine order.
    virtual std::vector<int32_t> getUserCharacterMachines() const = 0;
    virtual Ogre::Vector3 getUserCharacterPosition(int32_t machineId) const = 0;
    virtual void setUserCharacterPosition(int32_t machineId, const Ogre::Vector3& position) = 0;
    virtual float getGroundHeightWithObject(const Ogre::Vector3& position) const = 0;
    // The map spans 0 to this along x and z.
    virtual float getMapSize() const = 0;

    // Metagame link.
    virtual void sendChatEvent(const std::string& text, int32_t playerId, int32_t channel) = 0;
    virtual void launchMetagame(int32_t gameKind, const std::vector<std::string>& parameters,
                                const std::string& scriptName, const std::string& packagePath) = 0;
    virtual void reopenMetagame() = 0;
    // Runs the commands through one command handler of this game, in order.
    virtual void handleMetagameCommands(const std::vector<const TiXmlElement*>& commands) = 0;

    // Player profiles.
    virtual void saveUserProfiles() = 0;
    virtual void clearUserProfiles() = 0;

    // Reports.
    virtual GameStatus getStatus() const = 0;
    // Every record of the per-machine statistics list, in list order.
    virtual std::vector<PlayerRecord> getPlayers() const = 0;
    virtual std::vector<ChatLogEntry> getChatLog() const = 0;

    // Blocks the main thread (the map change gives clients time to leave).
    virtual void pause(float seconds) = 0;
};

}  // namespace Commands
