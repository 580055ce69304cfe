/*
 * Announces a running server in the server list and keeps its entry fresh. registerInServerList
 * creates the client, describes the match in a ServerInfo, adds the entry and sends the first
 * player report through updateServerListEntry. Each report also sets serverListTimer, which
 * updateServerListReport counts down until the next one is due. A null serverListClient means
 * there is no entry to keep, and both report methods then return at once.
 */
#include "game/Game.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/GameVersion.h"
#include "app/GeoInfo.h"
#include "factions/Faction.h"
#include "network/Server.h"
#include "progression/OnlineServices.h"
#include "progression/ServerInfo.h"
#include "progression/ServerListClient.h"

#include <cmath>

namespace {

const float SERVER_LIST_REPORT_INTERVAL = 300.0f;

// The port the server list announces: the one clients reach. Without a NAT
// helper's public port, the port the server is bound to (a configured 0
// means the first free one).
int32_t serverListPort(const Network::Host* host, const ServerSettings& settings) {
    // The cast gives null for a null host as well as for a host that is no server; both cases
    // announce the configured port.
    const Network::Server* server = dynamic_cast<const Network::Server*>(host);
    if (!server)
        return settings.server_port;
    return server->getPublicPort() > 0 ? server->getPublicPort() : server->getBoundPort();
}

}  // namespace

int32_t Game::countActiveUsers() const {
    int32_t count = 0;
    for (const UserInitData& data : userInitData) {
        if (data.isActive())
            ++count;
    }
    return count;
}

void Game::createServerListClient() {
    // Drops the client of an earlier registration first, whose pointer would otherwise be
    // overwritten and leaked.
    destroyServerListClient();
    OnlineServiceAddresses addresses;
    if (application() && application()->appData())
        addresses = readOnlineServiceAddresses(application()->appData()->path(AppData::CONFIG_FILE));
    serverListClient = new ServerListClient(addresses);
    serverListClient->start();
}

void Game::destroyServerListClient() {
    // The client withdraws the entry as it goes.
    delete serverListClient;
    serverListClient = nullptr;
}

void Game::registerInServerList() {
    if (!isServer() || !serverSettings.register_in_serverlist)
        return;
    createServerListClient();

    float multiplierSum = 0.0f;
    int32_t activeFactions = 0;
    for (const auto& entry : objectRegistry->getFactions()) {
        if (!entry.second || !entry.second->isActive())
            continue;
        // A negative key becomes a huge index here and so gets the default multiplier, like a
        // faction past the end of the settings.
        size_t index = size_t(entry.first);
        multiplierSum += index < matchSettings.factions.size() ? matchSettings.factions[index].capacity_multiplier
                                                               : FactionMatchSettings().capacity_multiplier;
        ++activeFactions;
    }
    // Two active factions with multipliers 1.0 and 0.5 average 0.75; with 150 max soldiers that is
    // 112.5, announced as 112 bots. Without active factions the count is 0.
    float averageMultiplier = activeFactions > 0 ? multiplierSum / float(activeFactions) : 0.0f;
    int32_t botCount = int32_t(std::trunc(averageMultiplier * float(matchSettings.max_soldiers)));

    ServerInfo info(contentTables->getMapResourceLocation(), botCount, createGeoInfo()->location(), ::getGameVersion(),
                    true);
    info.comment = serverSettings.comment;
    info.url = serverSettings.url;
    info.maxPlayers = serverSettings.max_players;
    info.mode = serverSettings.mode;
    if (serverSettings.hasRealm()) {
        info.realmName = serverSettings.realm;
        info.realmDigest = serverSettings.realm_password_digest;
    }
    serverListClient->addServer(serverListPort(networkHost, serverSettings), serverSettings.server_name, info);
    updateServerListEntry();
}

void Game::updateServerListEntry() {
    if (!serverListClient)
        return;
    std::string names;
    for (const UserInitData& data : userInitData) {
        if (!data.isActive())
            continue;
        if (!names.empty())
            names += ", ";
        names += data.name;
    }
    serverListClient->requestUpdate(countActiveUsers(), names);
    serverListTimer = SERVER_LIST_REPORT_INTERVAL;
}

void Game::updateServerListReport(float dt) {
    if (!serverListClient || serverListTimer <= 0.0f)
        return;
    // However long the frame was, at most one report follows, since updateServerListEntry sets the
    // timer back to the full interval.
    serverListTimer -= dt;
    if (serverListTimer <= 0.0f)
        updateServerListEntry();
}
