#pragma once

#include "app/ApplicationMode.h"
#include "app/ClientSettings.h"
#include "app/MatchSettings.h"
#include "app/ServerSettings.h"
#include "app/UserInitData.h"

#include <cstdint>
#include <string>
#include <vector>

class ChatLog;
class Crosshair;
class Game;
class GameInputHandler;
class GovernArea;
class Interaction;
class MetaGameInterface;
class Settings;
struct SaveGameHeader;
namespace Aural {
class ManagerInterface;
}
namespace Network {
class Host;
}
namespace Visual {
class HudInterface;
class ManagerInterface;
}  // namespace Visual

template <typename Target>
class DeferredCall;
using Call = DeferredCall<Game>;

// The application mode that holds one battle.
class Game : public ApplicationMode {
public:
    explicit Game(Application* application);
    ~Game() override;

    bool keyPressed(const KeyEvent& event) override;
    bool keyReleased(const KeyEvent& event) override;
    void preInit() override;
    void init(const std::vector<std::string>& arguments) override;
    void activate() override;
    void beforeExit() override;
    void uninit() override;
    void preTick() override;
    void tick(float dt) override;
    void frameUpdate(float frameTime) override;
    void update(float dt) override;
    void renderUpdate(float time) override;
    bool mousePressed(const MouseEvent& event) override;
    bool mouseReleased(const MouseEvent& event) override;
    void executeCommand(const std::string& line) override;
    void requestQuit() override;

    void setPackages(const std::vector<std::string>& packages);
    const std::vector<std::string>& getPackages() const { return packages; }
    void setWorkshopItems(const std::vector<uint64_t>& ids);
    const std::vector<uint64_t>& getWorkshopItems() const { return workshopItems; }
    // Takes ownership; init runs the call once at its end and deletes it.
    void setPendingCall(Call* call);
    void setMapResourceLocation(const std::string& location);
    const std::string& getMapResourceLocation() const { return mapResourceLocation; }
    void setCustomMapConfig(const std::string& text);
    const std::string& getCustomMapConfig() const { return customMapConfig; }

    void stopOnline(bool sendStop);
    // True while a network host (server or client) exists.
    bool isOnline() const { return networkHost != nullptr; }
    // Keeps the settings as the game's server settings; with wait, a server
    // that does not report success is stopped again.
    void startServer(const ServerSettings& settings, bool wait, bool skipNatServer);
    void startClient(const ClientSettings& settings, bool wait, bool delay);
    // Machine 0 (the server's own) and machines without a peer are ignored.
    void kickClient(int32_t machineId, const std::string& message);
    // Sends a complete world sync to every client of a running host.
    void resyncAll();
    // Sends the pending interaction events of a running host at once.
    void flushInteractionEvents();
    const ServerSettings& getServerSettings() const { return serverSettings; }

    const MatchSettings& getMatchSettings() const { return matchSettings; }
    // A new match with the user record of machine 0.
    void restartMatch(const MatchSettings& settings);
    void startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                    const std::string& saveName, bool runInitCommands);
    void setMaxSoldiers(int32_t count) { matchSettings.max_soldiers = count; }
    void setAiCompensationFactor(float factor) { matchSettings.player_ai_compensation = factor; }
    void saveUserProfiles();
    MetaGameInterface* getMetaGameInterface() const;

    const std::vector<GovernArea*>& getGovernAreas() const { return governAreas; }

    GameInputHandler* getInputHandler() const { return inputHandler; }
    Interaction* getInteraction() const { return interaction; }
    Visual::HudInterface* getHud() const { return hud; }
    Network::Host* getNetworkHost() const { return networkHost; }
    Crosshair* getCrosshair() const { return crosshair; }
    ChatLog* getChatLog() const { return chatLog; }
    Visual::ManagerInterface* getVisualManager() const { return visualManager; }
    Aural::ManagerInterface* getAuralManager() const { return auralManager; }
    Settings* getSettings() const { return settings; }

    // Reads only the header of a saved game; a save that cannot be read
    // leaves the header as it was, with a warning.
    void readSaveGameHeader(const std::string& saveName, SaveGameHeader& header);
    void loadGame(const std::string& saveName);

private:
    std::string mapResourceLocation = "media/packages/vanilla/maps/lobby";
    std::vector<std::string> packages;
    std::string customMapConfig;
    std::vector<uint64_t> workshopItems;
    Call* pendingCall = nullptr;
    std::vector<GovernArea*> governAreas;
    GameInputHandler* inputHandler = nullptr;
    Interaction* interaction = nullptr;
    Visual::HudInterface* hud = nullptr;
    Network::Host* networkHost = nullptr;
    ServerSettings serverSettings;
    ClientSettings clientSettings;
    MatchSettings matchSettings;
    std::vector<UserInitData> userInitData;
    Crosshair* crosshair = nullptr;
    ChatLog* chatLog = nullptr;
    Visual::ManagerInterface* visualManager = nullptr;
    Aural::ManagerInterface* auralManager = nullptr;
    Settings* settings = nullptr;
};
