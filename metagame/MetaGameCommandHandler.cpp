/*
 * Finds the handler for a metagame command by its class name and runs it, and supplies the helpers
 * that the handlers share for logging, faction attributes, file names and vehicle keys. Every
 * command enters through handleCommand, which limits nesting and makes sure there is a game before
 * a handler runs. Handlers may therefore use the game without testing it again. The nesting depth
 * is a counter shared by all handler objects.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/Console.h"
#include "app/MatchSettings.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"

#include <tinyxml.h>

namespace {

using Handler = void (MetaGameCommandHandler::*)(const TiXmlElement&);

// Pairs a class name with its method. A null handler marks a name that handleCommand knows but
// treats separately.
struct CommandClass {
    const char* name;
    Handler handler;
};

// start_game and start_script are told apart by name: the first gets a
// record of default match settings, the second is accepted and does nothing.
const CommandClass COMMAND_CLASSES[] = {
    {"start_game", nullptr},
    {"restart_game", &MetaGameCommandHandler::handleRestartGame},
    {"change_game_settings", &MetaGameCommandHandler::handleChangeGameSettings},
    {"change_map", &MetaGameCommandHandler::handleChangeMap},
    {"start_server", &MetaGameCommandHandler::handleStartServer},
    {"commander_ai", &MetaGameCommandHandler::handleCommanderAi},
    {"soldier_ai", &MetaGameCommandHandler::handleSoldierAi},
    {"soldier_objective", &MetaGameCommandHandler::handleSoldierObjective},
    {"make_query", &MetaGameCommandHandler::handleMakeQuery},
    {"xp_reward", &MetaGameCommandHandler::handleXpReward},
    {"rp_reward", &MetaGameCommandHandler::handleRpReward},
    {"kick_player", &MetaGameCommandHandler::handleKickPlayer},
    {"update_player", &MetaGameCommandHandler::handleUpdatePlayer},
    {"update_character", &MetaGameCommandHandler::handleUpdateCharacter},
    {"add_hitbox_check", &MetaGameCommandHandler::handleAddHitboxCheck},
    {"remove_hitbox_check", &MetaGameCommandHandler::handleRemoveHitboxCheck},
    {"update_vehicle", &MetaGameCommandHandler::handleUpdateVehicle},
    {"remove_vehicle", &MetaGameCommandHandler::handleRemoveVehicle},
    {"update_static_object", &MetaGameCommandHandler::handleUpdateStaticObject},
    {"chat", &MetaGameCommandHandler::handleChat},
    {"notify", &MetaGameCommandHandler::handleNotify},
    {"set_world_situation", &MetaGameCommandHandler::handleSetWorldSituation},
    {"faction_resources", &MetaGameCommandHandler::handleFactionResources},
    {"faction", &MetaGameCommandHandler::handleFaction},
    {"set_marker", &MetaGameCommandHandler::handleSetMarker},
    {"set_match_status", &MetaGameCommandHandler::handleSetMatchStatus},
    {"create_instance", &MetaGameCommandHandler::handleCreateInstance},
    {"create_call", &MetaGameCommandHandler::handleCreateCall},
    {"update_inventory", &MetaGameCommandHandler::handleUpdateInventory},
    {"set_comms", &MetaGameCommandHandler::handleSetComms},
    {"set_soldier_spawn", &MetaGameCommandHandler::handleSetSoldierSpawn},
    {"add_custom_stat", &MetaGameCommandHandler::handleAddCustomStat},
    {"save_data", &MetaGameCommandHandler::handleSaveData},
    {"update_base", &MetaGameCommandHandler::handleUpdateBase},
    {"set_spotting", &MetaGameCommandHandler::handleSetSpotting},
    {"update_map_view", &MetaGameCommandHandler::handleUpdateMapView},
    {"update_score_display", &MetaGameCommandHandler::handleUpdateScoreDisplay},
    {"set_game_timer", &MetaGameCommandHandler::handleSetGameTimer},
    {"set_soundtrack", &MetaGameCommandHandler::handleSetSoundtrack},
    {"play_sound", &MetaGameCommandHandler::handlePlaySound},
    {"set_campaign_status", &MetaGameCommandHandler::handleSetCampaignStatus},
    {"start_script", nullptr},
    {"update_camera", &MetaGameCommandHandler::handleUpdateCamera},
    {"set_metagame_event", &MetaGameCommandHandler::handleSetMetagameEvent},
};

// How deeply commands run inside commands right now (main thread only).
int32_t nestingDepth = 0;

// Ties the count to a scope, so each return from handleCommand, or an exception passing through
// it, gives the level back.
struct NestingGuard {
    NestingGuard() { ++nestingDepth; }
    ~NestingGuard() { --nestingDepth; }
};

// Characters that could lead a file name out of its folder.
const char FILE_NAME_UNSAFE[] = {'\\', '/', ':', '?', '"', '<', '>', '|', '\''};

}  // namespace

// The flag is cleared first, so the caller gets a defined value on every path. It becomes true
// once the change_map handler has run, even if that handler refused the map.
void MetaGameCommandHandler::handleCommand(const TiXmlElement& command, bool* mapChanged) {
    if (mapChanged)
        *mapChanged = false;
    const std::string commandClass = getAttribute(&command, "class");
    // Checked before the guard is made, so a refused command does not raise the depth. A command
    // runs at depths 0 to MAX_NESTING - 1.
    if (nestingDepth >= MAX_NESTING) {
        log("ERROR, metagame commands nested too deeply, skipping " + commandClass);
        return;
    }
    NestingGuard guard;
    logCommand("command class " + commandClass);
    for (const CommandClass& entry : COMMAND_CLASSES) {
        if (commandClass != entry.name)
            continue;
        // Without a game a known command ends silently, while an unknown name still gets the
        // warning after the loop.
        if (!game)
            return;
        if (entry.handler) {
            (this->*entry.handler)(command);
            if (entry.handler == &MetaGameCommandHandler::handleChangeMap && mapChanged)
                *mapChanged = true;
        } else if (commandClass == "start_game") {
            // Lives only for this call, so values from an earlier start_game cannot leak into this
            // one.
            MatchSettings settings;
            handleStartGame(command, settings);
        }
        return;
    }
    logCommand("WARNING, unhandled command class " + commandClass);
}

bool MetaGameCommandHandler::hasConsole() const {
    // Tested in this order because each step is reached through the one before it; a game can run
    // without an application, and an application without a console.
    return game && game->application() && game->application()->console();
}

// Uses the game without a test, relying on handleCommand having returned already when there is
// none.
BlockGrid& MetaGameCommandHandler::blockGrid() const { return game->getBlockGrid(); }

void MetaGameCommandHandler::logCommand(const std::string& line) const {
    // Lines are printed only in verbose mode and with a console, so messages that must be seen go
    // through log() instead.
    if (!isVerbose() || !hasConsole())
        return;
    game->application()->console()->print(line);
}

int32_t MetaGameCommandHandler::readFactionAttribute(const TiXmlElement& element, int32_t defaultIndex) {
    int32_t index = defaultIndex;
    readIntAttribute(&element, "faction", index);
    // Read second so that it wins: "faction" 1 together with "faction_id" 2 gives 2.
    readIntAttribute(&element, "faction_id", index);
    return index;
}

std::string MetaGameCommandHandler::appDataLocation(const LifecycleFacet& lifecycle, const std::string& location) {
    const AppData* appData = lifecycle.application() ? lifecycle.application()->appData() : nullptr;
    // The empty result leaves a caller with a bare file name, which is relative to the working
    // directory.
    if (!appData)
        return std::string();
    // Only this exact word selects the base folder. Any other text, an empty one included, means
    // the folder of the current save game.
    if (location == "app_data")
        return appData->baseFolder();
    return appData->savegamesFolder() + lifecycle.getSaveGameName() + "/";
}

std::string MetaGameCommandHandler::sanitizeFileName(const std::string& name) {
    std::string safe = name;
    // Each listed character becomes one underscore, so the length stays the same: "a:b/c" gives
    // "a_b_c" and "../x" gives ".._x". Dots are kept, so a caller must deal with "." and ".."
    // itself, as handleSaveData does.
    for (char unsafe : FILE_NAME_UNSAFE)
        for (char& c : safe)
            if (c == unsafe)
                c = '_';
    return safe;
}

void MetaGameCommandHandler::findVehicleSpecIndexByKey(const std::string& key, const std::vector<VehicleSpec*>& specs,
                                                       int32_t& index) {
    // An empty or unknown key leaves the index untouched, so the value the caller put there
    // doubles as the result for not found.
    if (key.empty())
        return;
    for (const VehicleSpec* spec : specs) {
        // Empty slots are skipped and the first match ends the search. The result is the index the
        // spec reports, which need not be its position in this list.
        if (spec && spec->key == key) {
            index = spec->getIndex();
            return;
        }
    }
}
