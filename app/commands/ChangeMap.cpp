/*
 * Switches the game to another map in two stages. The checks on the folder, its objects.svg and
 * the map's contents come first and leave the running game as it was when they fail. After them a
 * running server tells its clients, waits and stops, and its settings are packed into a call that
 * goes along with the mode change request, to start the server again.
 */
#include "app/commands/ChangeMap.h"

#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/Call.h"
#include "app/GameMode.h"
#include "app/Packages.h"
#include "app/commands/GameControl.h"
#include "app/commands/StartServer.h"
#include "core/FileUtil.h"
#include "core/Log.h"

namespace Commands {

void ChangeMap::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    // Checked on the bare argument, before the packages folder is put in front: a leading "/"
    // would no longer stand out afterwards.
    if (!isContainedPath(arguments[1])) {
        print(name + " cancelled, map folder must lie inside " + PACKAGES_FOLDER + ": " + arguments[1]);
        return;
    }
    const std::string mapPath = PACKAGES_FOLDER + arguments[1];
    const bool wasOnline = control->isOnline();
    print("Map " + mapPath + " load requested");

    std::vector<uint64_t> contentIds;
    std::string svgPath = resolvePackagePath(mapPath + "/objects.svg", contentIds);
    if (!fileExists(svgPath)) {
        print("Map " + svgPath + " doesn't exist");
        return;
    }
    // A map that would stop the load is refused while the game still runs.
    const std::string fault = control->mapFault(svgPath);
    if (!fault.empty()) {
        print(name + " cancelled, map " + mapPath + " unusable: " + fault);
        return;
    }
    std::vector<std::string> overlays = control->getOverlays(mapPath);
    resolvePackagePaths(overlays, contentIds);

    // Stays null when the server was offline, so the map change then brings no server start with
    // it.
    Call* restart = nullptr;
    if (wasOnline) {
        control->changeMap(mapPath, overlays, contentIds);
        control->flushInteractionEvents();
        // Gives the clients time to receive the change before the server goes.
        control->pause(1.0f);
        // Taken as a copy while the server is still up, because the restart needs the settings
        // after the stop.
        ServerSettings settings = control->getServerSettings();
        log("stop online at change_map");
        control->stopOnline();
        bool skipNat = skipsNatServer(game ? game->application() : nullptr, settings.register_in_serverlist);
        restart = new Call3<ServerSettings, bool, bool>(&GameMode::startServer, settings, true, skipNat);
    }
    for (const std::string& overlay : overlays)
        print("  Overlay: " + overlay);

    Application* application = game ? game->application() : nullptr;
    if (!application) {
        // Without an application there is no request to hand the call to, so it is freed here.
        delete restart;
        return;
    }
    application->requestModeChange(mapPath, overlays, contentIds, std::string(), application->gameKind(), restart);
}

void ChangeMap::printUsage() {
    print(name + " map_folder");
    print("* map_folder  e.g. vanilla/maps/map1, vanilla.winter/maps/map4");
}

}  // namespace Commands
