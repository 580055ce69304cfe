/*
 * Starts a network server from up to four optional arguments and reports how it went. It refuses
 * when the game is already online, fills the server settings from defaults and arguments, and
 * starts the server through the game control. Success is judged afterwards by asking whether the
 * game is online, and a failure is printed with its reason if there is one.
 */
#include "app/commands/StartServer.h"

#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/Networking.h"
#include "app/commands/GameControl.h"
#include "core/TextConverter.h"

#include <OgreStringConverter.h>

namespace Commands {

// The command line flag is checked first and wins even for a listed server. Without it, or with a
// null application, the list choice decides: registered gives false, unregistered gives true.
bool skipsNatServer(const Application* application, bool registerInServerList) {
    if (application && application->hasArgument("skip_nat_server_usage"))
        return true;
    return !registerInServerList;
}

void StartServer::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    if (control->isOnline()) {
        print(name + " cancelled, server already active");
        return;
    }
    // Defaults for arguments left out; with only a port given, the server is named "dedicated" and
    // is registered in the list.
    int32_t port = 1234;
    std::string serverName = "dedicated";
    float startRank = 0.0f;
    bool registerInServerList = true;
    // Each argument counts only when all before it are given.
    if (arguments.size() > 1) {
        if (!readInt(1, "server_port", 0, MAX_PORT, port))
            return;
        if (arguments.size() > 2) {
            serverName = arguments[2];
            if (arguments.size() > 3) {
                // The rank is still range checked, so a bad value stops the start, but it only
                // appears in the printed line and enters no setting.
                if (!readReal(3, "client_max_start_rank", 0.0f, 1.0f, startRank))
                    return;
                if (arguments.size() > 4)
                    registerInServerList = TextConverter::parseBool(arguments[4]);
            }
        }
    }
    print("Starting server, server_port=" + std::to_string(port) + ", server_name=" + serverName +
          ", client_max_start_rank=" + Ogre::StringConverter::toString(startRank) +
          " (deprecated -- match initial_xp used instead), register_in_serverlist=" +
          (registerInServerList ? "true" : "false"));

    ServerSettings settings;
    settings.server_port = port;
    settings.server_name = serverName;
    settings.register_in_serverlist = registerInServerList;
    // Starts from an empty faction list whatever the settings type puts there by default.
    settings.client_factions.clear();
    // Without a game a null application is passed, which skipsNatServer accepts.
    control->startServer(settings, true, skipsNatServer(game ? game->application() : nullptr, registerInServerList));
    if (control->isOnline()) {
        print("Server started successfully");
        return;
    }
    // The reason is asked for only after a failed start; an empty one leaves the plain message.
    const std::string fault = control->getServerStartFault();
    print(fault.empty() ? "Server start failed" : "Server start failed, " + fault);
}

void StartServer::printUsage() {
    print(name + " server_port server_name client_max_start_rank register_in_serverlist");
    print("* server_port             0 - 65535");
    print("* server_name             ");
    print("* client_max_start_rank   0.0 - 1.0");
    print("* register_in_serverlist  0 / 1, false / true");
}

}  // namespace Commands
