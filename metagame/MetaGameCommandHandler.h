#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BlockGrid;
class GameServices;
class LifecycleFacet;
class ObjectRegistry;
class TiXmlElement;
class VehicleSpec;
struct MatchSettings;

// Runs metagame command elements, named by their "class" attribute, on one
// game. Callers make one for a batch of commands and drop it afterwards.
class MetaGameCommandHandler {
public:
    // A command may start a match whose start commands run commands again;
    // deeper than this they are skipped.
    static constexpr int32_t MAX_NESTING = 8;
    // The metagame data file that save_data writes and queries read.
    static constexpr const char* DEFAULT_DATA_FILE = "metagame_invasion.xml";

    MetaGameCommandHandler() = default;
    ~MetaGameCommandHandler() = default;
    MetaGameCommandHandler(const MetaGameCommandHandler&) = delete;
    MetaGameCommandHandler& operator=(const MetaGameCommandHandler&) = delete;

    void setGame(GameServices* game) { this->game = game; }
    // The flag, when given, is cleared first and set after a map change.
    void handleCommand(const TiXmlElement& command, bool* mapChanged = nullptr);
    // Prints the line on the game's console when verbose logging is on.
    void logCommand(const std::string& line) const;

    // Match, map and server commands.
    void handleStartGame(const TiXmlElement& command, MatchSettings& settings);
    void handleRestartGame(const TiXmlElement& command);
    void handleChangeGameSettings(const TiXmlElement& command);
    void handleChangeMap(const TiXmlElement& command);
    void handleStartServer(const TiXmlElement& command);
    void handleSetMatchStatus(const TiXmlElement& command);
    void handleSetCampaignStatus(const TiXmlElement& command);
    void handleSetGameTimer(const TiXmlElement& command);
    void handleSaveData(const TiXmlElement& command);

    // Presentation, faction, character, query, hitbox and instance commands.
    void handleCommanderAi(const TiXmlElement& command);
    void handleSoldierAi(const TiXmlElement& command);
    void handleSoldierObjective(const TiXmlElement& command);
    void handleMakeQuery(const TiXmlElement& command);
    void handleXpReward(const TiXmlElement& command);
    void handleRpReward(const TiXmlElement& command);
    void handleKickPlayer(const TiXmlElement& command);
    void handleUpdatePlayer(const TiXmlElement& command);
    void handleUpdateCharacter(const TiXmlElement& command);
    void handleAddHitboxCheck(const TiXmlElement& command);
    void handleRemoveHitboxCheck(const TiXmlElement& command);
    void handleUpdateVehicle(const TiXmlElement& command);
    void handleRemoveVehicle(const TiXmlElement& command);
    void handleUpdateStaticObject(const TiXmlElement& command);
    void handleChat(const TiXmlElement& command);
    void handleNotify(const TiXmlElement& command);
    void handleSetWorldSituation(const TiXmlElement& command);
    void handleFactionResources(const TiXmlElement& command);
    void handleFaction(const TiXmlElement& command);
    void handleSetMarker(const TiXmlElement& command);
    void handleCreateInstance(const TiXmlElement& command);
    void handleCreateCall(const TiXmlElement& command);
    void handleUpdateInventory(const TiXmlElement& command);
    void handleSetComms(const TiXmlElement& command);
    void handleSetSoldierSpawn(const TiXmlElement& command);
    void handleAddCustomStat(const TiXmlElement& command);
    void handleUpdateBase(const TiXmlElement& command);
    void handleSetSpotting(const TiXmlElement& command);
    void handleUpdateMapView(const TiXmlElement& command);
    void handleUpdateScoreDisplay(const TiXmlElement& command);
    void handleSetSoundtrack(const TiXmlElement& command);
    void handlePlaySound(const TiXmlElement& command);
    void handleUpdateCamera(const TiXmlElement& command);
    void handleSetMetagameEvent(const TiXmlElement& command);

    // The faction index of faction_id, else faction, else the default.
    static int32_t readFactionAttribute(const TiXmlElement& element, int32_t defaultIndex);
    // The position in the game's base list of the first base whose key
    // equals the attribute's text in any letter case; the default id when
    // the attribute is absent or empty or no key matches.
    static int32_t findBaseByIdOrKey(const TiXmlElement& element, const std::string& attributeName,
                                     const ObjectRegistry& registry, int32_t defaultId);
    // The folder, ending in "/", of metagame data files: the user data folder
    // for "app_data", else the running save game's folder.
    static std::string appDataLocation(const LifecycleFacet& lifecycle, const std::string& location);
    // Every character that could lead out of a folder becomes "_".
    static std::string sanitizeFileName(const std::string& name);
    // Index is left as it is for an empty or unknown key.
    static void findVehicleSpecIndexByKey(const std::string& key, const std::vector<VehicleSpec*>& specs,
                                          int32_t& index);
    // The index is the definition's position in the list.
    template <typename Spec>
    static void findItemSpecIndexByKey(const std::string& key, const std::vector<Spec*>& specs, int32_t& index) {
        if (key.empty())
            return;
        for (size_t i = 0; i < specs.size(); ++i) {
            if (specs[i] && specs[i]->key == key) {
                index = static_cast<int32_t>(i);
                return;
            }
        }
    }

private:
    bool hasConsole() const;
    // The game's; only while a game is set.
    BlockGrid& blockGrid() const;

    GameServices* game = nullptr;
};
