/*
 * Declares the adapter through which commands act on a game without knowing the Game class.
 * Callers work with the GameControl interface, and each override is carried out on the one game
 * given at construction. Game is only forward-declared, which is enough for a reference and keeps
 * its header out of the files that include this one.
 */
#pragma once

#include "app/commands/GameControl.h"

class Game;

namespace Commands {

// Forwards the commands' calls to a game, its interaction recorder, its
// settings and its metagame link.
class GameBinding : public GameControl {
public:
    // Stores a reference and takes no ownership, so the game must outlive the binding.
    explicit GameBinding(Game& game) : game(game) {}

    bool isOnline() const override;
    void startServer(const ServerSettings& settings, bool wait, bool skipNatServer) override;
    std::string getServerStartFault() const override;
    void startClient(const ClientSettings& settings, bool wait, bool delay) override;
    void stopOnline() override;
    void kickClient(int32_t machineId, const std::string& message) override;
    ServerSettings getServerSettings() const override;
    void resyncAll() override;

    MatchSettings getMatchSettings() const override;
    void restartMatch(const MatchSettings& settings) override;
    void startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                    const std::string& saveName, bool runInitCommands) override;
    int32_t getFactionCount() const override;
    int32_t getBaseCount() const override;
    void setMaxSoldiers(int32_t count) override;
    void setAiCompensationFactor(float factor) override;
    void setDayAngle(float angle) override;
    std::vector<std::string> getOverlays(const std::string& mapLocation) const override;
    std::string mapFault(const std::string& objectsPath) const override;

    // From here to spawnGrenade, the calls that act on the match go through the game's interaction
    // recorder, except flushInteractionEvents, which asks the game itself.
    void changeMap(const std::string& mapPath, const std::vector<std::string>& overlays,
                   const std::vector<uint64_t>& contentIds) override;
    void flushInteractionEvents() override;
    void factionLost(int32_t factionId, int32_t lossType) override;
    void factionWon(int32_t factionId, int32_t winType) override;
    void showMessage(const std::string& text) override;
    int32_t getWeaponSpecCount() const override;
    int32_t getGrenadeSpecCount() const override;
    void spawnWeapon(int32_t specIndex, const Ogre::Vector3& position) override;
    void spawnGrenade(int32_t specIndex, const Ogre::Vector3& position) override;

    bool hasVehicle(int32_t vehicleId) const override;
    void setVehicleHolder(int32_t vehicleId, int32_t factionId) override;
    std::vector<int32_t> getUserCharacterMachines() const override;
    // Unlike the vehicle calls, which tolerate an unknown id, the two position calls need the id
    // of a machine that has a character.
    Ogre::Vector3 getUserCharacterPosition(int32_t machineId) const override;
    void setUserCharacterPosition(int32_t machineId, const Ogre::Vector3& position) override;
    float getGroundHeightWithObject(const Ogre::Vector3& position) const override;
    float getMapSize() const override;

    void sendChatEvent(const std::string& text, int32_t playerId, int32_t channel) override;
    void launchMetagame(int32_t gameKind, const std::vector<std::string>& parameters, const std::string& scriptName,
                        const std::string& packagePath) override;
    void reopenMetagame() override;
    void handleMetagameCommands(const std::vector<const TiXmlElement*>& commands) override;

    void saveUserProfiles() override;
    void clearUserProfiles() override;

    // The three reports return copies by value, so the caller may keep them while the game runs
    // on.
    GameStatus getStatus() const override;
    std::vector<PlayerRecord> getPlayers() const override;
    std::vector<ChatLogEntry> getChatLog() const override;

    void pause(float seconds) override;

private:
    // Being a reference, it cannot be null or be pointed at another game later, and it makes the
    // class non-assignable. The const of a method does not extend to the game behind it, so const
    // methods still reach a modifiable Game.
    Game& game;
};

}  // namespace Commands
