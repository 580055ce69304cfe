/*
 * Probes a server by connecting to it as a client and dropping the connection again. The command
 * refuses while the game is online, checks port and address, fills the client settings with a
 * fixed user name and, if configured, a password digest, and then starts the client. Whether the
 * game is online afterwards is the answer.
 */
#include "app/commands/StartTester.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/Networking.h"
#include "app/commands/GameControl.h"
#include "core/Digest.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

namespace Commands {

namespace {

// This name is also the first part of the digest input, so changing it changes the digest for the
// same password.
const char* const TESTER_NAME = "_GUORpxksp";

// The tester's password lives in the "tester_password" option of
// "config.xml"; empty when none is configured.
std::string testerPassword(ApplicationMode* game) {
    // A null game, a missing application or app data, and a config that does not load all count as
    // no password.
    Application* application = game ? game->application() : nullptr;
    if (!application || !application->appData())
        return std::string();
    TiXmlDocument config;
    if (!loadDocument(config, application->appData()->path(AppData::CONFIG_FILE)))
        return std::string();
    std::string password;
    readChildText(config.FirstChildElement("options"), "tester_password", password);
    return password;
}

}  // namespace

void StartTester::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    if (control->isOnline()) {
        print(name + " cancelled, own server active");
        return;
    }
    // The port has a default but the address has none, so with fewer than two arguments the check
    // below ends the command without a message.
    int32_t port = 1234;
    std::string address;
    if (arguments.size() > 1) {
        if (!readInt(1, "server_port", 0, MAX_PORT, port))
            return;
        if (arguments.size() > 2)
            address = arguments[2];
    }
    if (!isValidPort(port) || address.empty() || !resolveHostAddress(address))
        return;
    print("Starting tester, server_port=" + std::to_string(port) + ", server_address=" + address);

    ClientSettings settings;
    settings.server_address = address;
    settings.server_port = port;
    settings.skip_authentication = true;
    settings.user.setActive(true);
    settings.user.name = TESTER_NAME;
    // Without a configured password the tester sends no credential: it only
    // tests reachability and never authenticates.
    std::string password = testerPassword(game);
    // The digest covers the name directly followed by the password, with no separator, so the name
    // must be set before this step.
    if (!password.empty())
        sha256Hex(settings.user.name + password, settings.user.digest);
    control->startClient(settings, true, true);
    // The game was offline at the start of the command, so being online now means that the client
    // got through.
    if (control->isOnline()) {
        print("Server is reachable");
        // Ends the probe's own connection, so the game is not left online and a later run is not
        // refused.
        control->stopOnline();
    } else {
        print("Server not reachable");
    }
}

void StartTester::printUsage() {
    print(name + " server_port server_address");
    print("* server_port             0 - 65535");
    print("* server_address          ip or domain name");
}

}  // namespace Commands
