/*
 * Applies the metagame's match-level commands by reading a command into a settings record or local
 * values, checking them, and passing them to the game, its interaction or the application.
 * Commands that alter the running match start from a copy of its settings, so a refused document
 * leaves the match as it was. A map change runs in a fixed order: check the map, tell the clients,
 * stop the server, then request the new mode together with a call that starts the server again.
 * Saving data passes two gates, one on the file name and one on what already stands at the path.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/Call.h"
#include "app/CommandAliases.h"
#include "app/GameMode.h"
#include "app/GeoInfo.h"
#include "app/HeadlessApplication.h"
#include "app/MatchSettings.h"
#include "app/Networking.h"
#include "app/Packages.h"
#include "app/ServerSettings.h"
#include "app/ShellHelpers.h"
#include "app/StartupWords.h"
#include "app/UserInitData.h"
#include "app/commands/StartServer.h"
#include "core/Digest.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "game/facets/GameServices.h"
#include "maploader/WorldLoader.h"
#include "network/Interaction.h"
#include "progression/ProfileManager.h"
#include "world/ObjectRegistry.h"

#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// The commands with which the metagame runs whole matches: starting them,
// changing their settings and map, the server, the result, the timer and the
// metagame's own data file.

namespace {

// How long clients get to hear of a map change before the server goes.
const float MAP_CHANGE_NOTICE_SECONDS = 1.0f;
// set_match_status declares results of the metagame's own kind.
const int32_t METAGAME_RESULT_TYPE = 2;

// Files the server itself reads or writes in the user data and save game
// folders, its log among them: a metagame's data never replaces one.
bool isServerFileName(const std::string& name) {
    // These are compared as whole names, case included; the suffixes below catch files whose stem
    // varies.
    static const char* const OWN_NAMES[] = {AppData::SETTINGS_FILE,
                                            AppData::CONFIG_FILE,
                                            AppData::SAVE_GAME_FILE,
                                            CommandAliases::ALIASES_FILE,
                                            DEFAULT_METAGAME_FILE,
                                            GeoInfoLinux::GEOINFO_FILE,
                                            Application::LANGUAGE_FILE,
                                            ProfileManager::SUMMARY_PROFILE_FILE,
                                            HeadlessApplication::LOG_FILE_NAME,
                                            WORKSHOP_ITEMS_FILE};
    static const char* const OWN_SUFFIXES[] = {ProfileManager::PROFILE_EXTENSION, ProfileManager::PERSON_EXTENSION};
    for (const char* own : OWN_NAMES) {
        if (name == own)
            return true;
    }
    for (const char* suffix : OWN_SUFFIXES) {
        const size_t length = std::strlen(suffix);
        // The size test comes first because the subtraction is unsigned: with a suffix of 8
        // characters, a name of 5 would wrap round to a huge position. A name that consists of the
        // suffix alone counts too.
        if (name.size() >= length && name.compare(name.size() - length, length, suffix) == 0)
            return true;
    }
    return false;
}

// The metagame's data of a campaign is some KB; a larger file at a data
// file's name is not read to be checked, and so never replaced.
const off_t MAX_DATA_FILE_BYTES = 16 * 1024 * 1024;

// Whether save_data may put its file at the path: where nothing stands, or
// over a data file of the metagame's own, a regular file (not a link, not a
// folder) holding what save_data writes: nothing, or one element and nothing
// else, white space aside. Any other file (a Makefile, the link to the
// content, a text whose first line is a tag) is someone else's.
bool isFreeForData(const std::string& path) {
    struct stat status;
    // lstat describes a link itself rather than its target, so a link fails the regular file test
    // below. Only ENOENT means that the place is free; another error, such as a folder that may
    // not be searched, refuses the path.
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    // A file of exactly 16 MiB is still read; one byte more is refused.
    if (!S_ISREG(status.st_mode) || status.st_size > MAX_DATA_FILE_BYTES)
        return false;
    // Settled before parsing, since an empty file has no first node for the last test to accept.
    if (status.st_size == 0)
        return true;
    TiXmlDocument document;
    if (!loadWholeDocument(document, path))
        return false;
    const TiXmlNode* first = document.FirstChild();
    // The single element must be the first node of the document as well as the last. A file that
    // opens with an XML declaration or a comment is therefore refused, even if just one element
    // follows.
    return first && first->ToElement() && !first->NextSibling();
}

// Gives 1 or 2 for the two known words and 0 for other text, a missing attribute included. The
// match is exact, so "Forever" gives 0.
int32_t readPersistency(const TiXmlElement& command) {
    const std::string text = getAttribute(&command, "persistency");
    if (text == "forever")
        return 1;
    if (text == "forever_and_match")
        return 2;
    return 0;
}

// Upper-case SHA-256 of the secret followed by the realm; empty for no secret.
std::string realmDigest(const std::string& secret, const std::string& realm) {
    std::string digest;
    // The realm is part of the hashed text, so the same secret gives different digests in two
    // realms. The empty result lets a realm without a secret be told from one that has one.
    if (!secret.empty())
        sha256Hex(secret + realm, digest);
    return digest;
}

}  // namespace

// The settings come from the caller and are changed in place: a default record for start_game, a
// copy of the running match's for restart_game. The document is read over them, so that starting
// point decides what an unnamed setting can fall back on.
void MetaGameCommandHandler::handleStartGame(const TiXmlElement& command, MatchSettings& settings) {
    MatchSettings::readXml(command, settings, game);
    logCommand("command = start_game");
    // Describing the settings builds a list of lines, which is skipped when no console could show
    // them.
    if (hasConsole())
        for (const std::string& line : describeMatchSettings(settings))
            logCommand(line);
    // A document must not halt the server: a record that does not number the
    // game's factions is refused here rather than by the match start.
    const size_t factionCount = game->getRegistry().getFactions().size();
    // With 3 factions loaded, a document that yields 2 is logged as an error and ends here, before
    // startMatch is reached.
    if (settings.factions.size() != factionCount) {
        log("ERROR, match settings faction count mismatch, " + std::to_string(factionCount) +
            " loaded in game, match has " + std::to_string(settings.factions.size()));
        return;
    }
    // Separators in the name are replaced first, so "a/b" is passed on as "a_b".
    const std::string saveName = sanitizeFileName(getAttribute(&command, "savegame"));
    game->startMatch(settings, UserInitData(false), false, saveName, true);
}

void MetaGameCommandHandler::handleRestartGame(const TiXmlElement& command) {
    // This is a copy; what the document changes reaches the game only through startMatch, once the
    // faction count has been accepted.
    MatchSettings settings = game->getMatchSettings();
    handleStartGame(command, settings);
}

void MetaGameCommandHandler::handleChangeGameSettings(const TiXmlElement& command) {
    // Works on a copy and then passes on just the values set at the end of this method. Anything
    // else the document alters in the record is dropped with the copy, and the match is not
    // restarted.
    MatchSettings settings = game->getMatchSettings();
    MatchSettings::readXml(command, settings, game);
    if (hasConsole()) {
        using Ogre::StringConverter;
        logCommand("command = change_game_settings");
        logCommand("  max_soldier " + StringConverter::toString(settings.max_soldiers));
        logCommand("  player_ai_compensation " + StringConverter::toString(settings.player_ai_compensation));
        logCommand("  player_ai_reduction " + StringConverter::toString(settings.player_ai_reduction));
        logCommand("  base_capture_system " + StringConverter::toString(settings.base_capture_system));
        for (size_t i = 0; i < settings.factions.size(); ++i) {
            const FactionMatchSettings& faction = settings.factions[i];
            logCommand("  faction " + std::to_string(i));
            logCommand("    ai_accuracy " + StringConverter::toString(faction.ai_accuracy));
            logCommand("    capacity_multiplier " + StringConverter::toString(faction.capacity_multiplier));
            logCommand("    comms_disabled_capacity_multiplier " +
                       StringConverter::toString(faction.comms_disabled_capacity_multiplier));
        }
    }
    game->setAiCompensationFactor(settings.player_ai_compensation);
    game->setAiReduction(settings.player_ai_reduction);
    game->setMaxSoldiers(settings.max_soldiers);
    game->setBaseCaptureSystem(settings.base_capture_system);
    // The per-faction settings are taken as a whole or not at all. If the running match has 3
    // factions and the record now holds 4, they are left out, while the four settings above still
    // apply.
    if (settings.factions.size() == game->getMatchSettings().factions.size())
        game->setFactionMatchSettings(settings.factions);
}

// Everything that can refuse the map comes before the first step that touches the server, so a bad
// map name leaves the server and the match running. After that point the change goes ahead.
void MetaGameCommandHandler::handleChangeMap(const TiXmlElement& command) {
    const bool online = game->isOnline();
    log(std::string("change map command, online=") + (online ? "1" : "0"));
    const std::string map = getAttribute(&command, "map");
    bool suppressDefaultMatch = false;
    queryBoolAttribute(&command, "suppress_default_match", suppressDefaultMatch);
    logCommand("command = change_map");
    logCommand("  map " + map);

    std::string mapConfig;
    // The element is printed back to text because the configuration travels on as a string, both
    // to the interaction and to the mode change. Without the element the string stays empty.
    if (const TiXmlElement* config = command.FirstChildElement("map_config")) {
        TiXmlPrinter printer;
        printer.SetIndent("    ");
        printer.SetLineBreak("\n");
        config->Accept(&printer);
        mapConfig = printer.Str();
    }
    logCommand("  map_config " + mapConfig);

    // Gathers the items found while resolving the map and, further down, the overlays. The same
    // list goes to the clients and to the mode change, so it must be complete before either.
    std::vector<uint64_t> items;
    const std::string objects = resolvePackagePath(map + "/objects.svg", items);
    if (!fileExists(objects)) {
        logCommand("Map " + objects + " doesn't exist");
        return;
    }
    // A map that would stop the load is refused while the game still runs.
    const std::string fault = WorldLoader::mapFault(objects);
    if (!fault.empty()) {
        log("change_map cancelled, map " + map + " unusable: " + fault);
        return;
    }

    std::vector<std::string> overlays;
    // The outer loop fixes the order: overlay elements come first and package elements after them,
    // however the document mixes them. A document with package A, then overlay B gives the list B,
    // A.
    for (const char* kind : {"overlay", "package"}) {
        for (const TiXmlElement* child = command.FirstChildElement(kind); child;
             child = child->NextSiblingElement(kind)) {
            const std::string path = getAttribute(child, "path");
            // Called for the items it adds; the path goes into the list as the document wrote it.
            resolvePackagePath(path, items);
            overlays.push_back(path);
        }
    }

    Application* application = game->application();
    // Stays null when the game is offline, and the mode change then brings no server start with
    // it.
    Call* restart = nullptr;
    if (online) {
        if (Interaction* interaction = game->getRegistry().getInteraction())
            interaction->changeMap(map, overlays, mapConfig, items, false);
        // The order matters: the change is queued, flushed out, and given a second to arrive
        // before stopOnline ends the connection. The sleep blocks this thread for that time.
        game->flushInteractionEvents();
        sleepSeconds(MAP_CHANGE_NOTICE_SECONDS);
        // Copied before the server stops, so that the later start uses the settings it ran with.
        const ServerSettings settings = game->getServerSettings();
        log("stop online at change_map");
        game->stopOnline(false);
        // Nothing starts here. The call only stores the function and its arguments, and is handed
        // over with the mode change below.
        restart = new Call3<ServerSettings, bool, bool>(
            &GameMode::startServer, settings, true,
            Commands::skipsNatServer(game->application(), settings.register_in_serverlist));
    }
    for (const std::string& overlay : overlays)
        logCommand("  Overlay: " + overlay);
    if (!application) {
        // With no application there is nobody to hand the call to, so it is freed here; deleting
        // null when offline does no harm.
        delete restart;
        return;
    }
    if (suppressDefaultMatch)
        application->setGameKind(2);
    application->requestModeChange(map, overlays, items, mapConfig, application->gameKind(), restart);
}

// Builds fresh settings from the command instead of reusing those of an earlier server. A server
// that is already running is left alone.
void MetaGameCommandHandler::handleStartServer(const TiXmlElement& command) {
    logCommand("command = start_server");
    if (game->isOnline()) {
        logCommand("  cancelled, server already active");
        return;
    }
    ServerSettings settings;
    readIntAttribute(&command, "server_port", settings.server_port);
    settings.server_name = getAttribute(&command, "server_name");
    settings.comment = getAttribute(&command, "comment");
    settings.url = getAttribute(&command, "url");
    queryBoolAttribute(&command, "register_in_serverlist", settings.register_in_serverlist);
    readIntAttribute(&command, "max_players", settings.max_players);
    readIntAttribute(&command, "max_peers_per_address", settings.max_peers_per_address);
    settings.mode = getAttribute(&command, "mode");

    int32_t clientFaction = -1;
    // The attribute names a single faction and is checked against the loaded ones: with 3
    // factions, 0 to 2 are accepted and 3 is ignored.
    if (readIntAttribute(&command, "client_faction_index", clientFaction) && clientFaction >= 0 &&
        clientFaction < static_cast<int32_t>(game->getRegistry().getFactions().size()))
        settings.client_factions.push_back(clientFaction);
    if (command.FirstChildElement("client_faction")) {
        // Child elements replace the attribute's faction instead of adding to it. A
        // client_faction_index of 0 with children 1 and 2 gives the list 1, 2.
        settings.client_factions.clear();
        for (const TiXmlElement* child = command.FirstChildElement("client_faction"); child;
             child = child->NextSiblingElement("client_faction")) {
            int32_t index = -1;
            // "index" is preferred and "id" is read only when it fails. A child that gives neither
            // keeps -1 and is left out.
            if (!readIntAttribute(child, "index", index))
                readIntAttribute(child, "id", index);
            if (index != -1)
                settings.client_factions.push_back(index);
        }
    }
    settings.persistency = readPersistency(command);
    settings.realm = getAttribute(&command, "realm");
    // The realm has to be read before this, as it is part of both digests. The settings carry only
    // the digests, and the log lines below mention neither the secret nor the password.
    settings.realm_secret_digest = realmDigest(getAttribute(&command, "realm_secret"), settings.realm);
    settings.realm_password_digest = realmDigest(getAttribute(&command, "realm_password"), settings.realm);
    settings.profile_server_url = getAttribute(&command, "profile_server_url");

    // Stops before the settings are logged, so the command's own line is all that shows for a bad
    // port.
    if (!isValidPort(settings.server_port))
        return;
    if (hasConsole()) {
        logCommand("  server_port " + std::to_string(settings.server_port));
        logCommand("  server_name " + settings.server_name);
        logCommand(std::string("  register_in_serverlist ") + (settings.register_in_serverlist ? "true" : "false"));
        logCommand("  max_players " + std::to_string(settings.max_players));
        logCommand("  max_peers_per_address " + std::to_string(settings.max_peers_per_address));
        logCommand("  comment " + settings.comment);
        logCommand("  url " + settings.url);
        for (size_t i = 0; i < settings.client_factions.size(); ++i)
            logCommand("  client_factions #" + std::to_string(i) + ": " +
                       std::to_string(settings.client_factions[i]));
        logCommand("  persistency " + std::to_string(settings.persistency));
        logCommand("  realm " + settings.realm);
        if (!settings.profile_server_url.empty())
            logCommand("  profile server url " + settings.profile_server_url);
    }
    game->startServer(settings, true, Commands::skipsNatServer(game->application(), settings.register_in_serverlist));
    // The outcome is judged by the state of the game after the call, not by a return value.
    logCommand(game->isOnline() ? "Server started successfully" : "Server start failed");
}

// Needs a faction that exists: the default of -1 fails the range check, so a command without a
// faction does nothing.
void MetaGameCommandHandler::handleSetMatchStatus(const TiXmlElement& command) {
    logCommand("command = set_match_status");
    int32_t factionId = -1;
    bool win = false;
    bool lose = false;
    readIntAttribute(&command, "faction_id", factionId);
    queryBoolAttribute(&command, "win", win);
    queryBoolAttribute(&command, "lose", lose);
    Interaction* interaction = game->getRegistry().getInteraction();
    if (!interaction || factionId < 0 || factionId >= static_cast<int32_t>(game->getRegistry().getFactions().size()))
        return;
    // Losing takes precedence when both flags are set; with neither set, no result is declared.
    if (lose)
        interaction->factionLost(factionId, METAGAME_RESULT_TYPE, false);
    else if (win)
        interaction->factionWon(factionId, METAGAME_RESULT_TYPE, false);
}

void MetaGameCommandHandler::handleSetCampaignStatus(const TiXmlElement& command) {
    logCommand("command = set_campaign_status");
    // Used when the command names no key.
    std::string key = "default";
    bool showStats = true;
    queryStringAttribute(&command, "key", key);
    queryBoolAttribute(&command, "show_stats", showStats);
    if (Interaction* interaction = game->getRegistry().getInteraction())
        interaction->setCampaignStatus(key, showStats, false);
}

void MetaGameCommandHandler::handleSetGameTimer(const TiXmlElement& command) {
    // Starting from the game's present timer and winner lets a command name only what it changes.
    // The pause flag has no such memory: it is false unless the command sets it.
    float time = game->getGameWinTimer();
    int32_t factionId = game->getWinnerFactionId();
    bool pause = false;
    readFloatAttribute(&command, "time", time);
    readIntAttribute(&command, "faction_id", factionId);
    queryBoolAttribute(&command, "pause", pause);
    if (Interaction* interaction = game->getRegistry().getInteraction())
        interaction->setGameTimer(time, factionId, pause, false);
}

// Writes the command's first child element to a file of its own. The name is cleaned, then
// compared with the server's files, and last the path is looked at on disk; a refusal at either
// check logs a warning and writes nothing.
void MetaGameCommandHandler::handleSaveData(const TiXmlElement& command) {
    logCommand("command = save_data");
    const std::string fileName = getAttribute(&command, "filename");
    const std::string name = fileName.empty() ? DEFAULT_DATA_FILE : sanitizeFileName(fileName);
    // Tests the cleaned name, because that is the one the file would get.
    if (isServerFileName(name)) {
        log("WARNING, save_data, refusing file name " + name);
        return;
    }
    const std::string path = appDataLocation(*game, getAttribute(&command, "location")) + name;
    // Cleaning leaves dots alone, so these two names come through unchanged; they mean folders,
    // and are refused before the disk is looked at.
    if (name == "." || name == ".." || !isFreeForData(path)) {
        log("WARNING, save_data, refusing file name " + name);
        return;
    }
    logVerbose("saving data from script at " + path);
    TiXmlDocument document;
    // Further children are not saved. Without a child the document stays empty, which
    // isFreeForData() accepts as the metagame's own the next time.
    if (const TiXmlElement* data = command.FirstChildElement())
        document.InsertEndChild(*data);
    saveDocumentReplacing(document, path);
}
