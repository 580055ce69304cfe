/*
 * Prints a report on the running game in sections: general figures, overlays, bases, players and,
 * when there are any, peers that have not joined. Nearly all of it comes from one GameStatus taken
 * at the start, while the players are fetched separately through connectedPlayers. That function
 * is also used by the player list command, so both show the same set of players. Without a game
 * control nothing is printed.
 */
#include "app/commands/Status.h"

#include "app/commands/GameControl.h"
#include "core/Log.h"
#include "core/StringUtil.h"

#include <OgreStringConverter.h>

#include <cmath>

namespace Commands {

namespace {

// A profiling mean as "status" shows it: cut to four decimals.
std::string timerText(float mean) {
    // Truncation drops the further digits instead of rounding: 0.01678 becomes 167.8, then 167,
    // and is shown as 0.0167.
    return Ogre::StringConverter::toString(std::trunc(mean * 10000.0f) / 10000.0f) + "ms";
}

// The switch has no default, so a compiler can warn when a state is added without a text here. A
// value that matches no case gives an empty text.
const char* stateText(WaitingPeer::State state) {
    switch (state) {
    case WaitingPeer::CONNECTED:
        return "awaiting authentication";
    case WaitingPeer::AUTHENTICATING:
        return "authenticating";
    case WaitingPeer::ACCEPTED:
        return "awaiting join";
    }
    return "";
}

}  // namespace

// Copies the active records into a new list, so the result stays valid apart from the game's own
// list. Its size can be smaller than that of getPlayers: three records with one inactive give two.
std::vector<PlayerRecord> connectedPlayers(const GameControl& control) {
    std::vector<PlayerRecord> connected;
    for (const PlayerRecord& player : control.getPlayers())
        if (player.user.isActive())
            connected.push_back(player);
    return connected;
}

void Status::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    // One copy serves all sections that read it, so the figures printed below belong to the same
    // moment even though they are printed line by line.
    const GameStatus status = control->getStatus();
    print("Status - General");
    print("* map=" + status.mapResourceLocation);
    print("* max_soldiers=" + std::to_string(status.maxSoldiers));
    print("* characters=" + std::to_string(status.characters));
    print("* virtual_characters=" + std::to_string(status.virtualCharacters));
    print("* vehicles=" + std::to_string(status.vehicles));
    // Before the match keeps faction statistics no time has passed.
    print("* map time=" + formatDuration(status.hasMapTime ? status.mapTime : 0.0f));
    print("* team infos=" + std::to_string(status.teamInfos));
    print("* locator particles=" + std::to_string(status.locatorParticles));
    print("* projectile particles=" + std::to_string(status.projectileParticles));
    print("* grenades=" + std::to_string(status.grenades));
    print("* free weapons=" + std::to_string(status.freeWeapons));
    print("* bullets=" + std::to_string(status.bullets));
    print("* alarms=" + std::to_string(status.alarms));
    print("* people=" + std::to_string(status.people));
    print("* ai controllers=" + std::to_string(status.aiControllers));
    // Index 0 is the input time and is printed separately after the loop, so t1 to t4 match the
    // array indexes; 4 is the last valid one.
    for (int i = 1; i <= 4; ++i)
        print("* t" + std::to_string(i) + "=" + timerText(status.timerMeans[i]));
    print("* input=" + timerText(status.timerMeans[0]));
    for (const FactionStatus& faction : status.factions)
        print("* " + faction.name + " count/capacity=" + std::to_string(faction.livingSoldiers) + " / " +
              std::to_string(faction.soldierCapacity));
    // The std::string is needed because two plain character pointers cannot be added.
    print(std::string("* network=") + (status.online ? "active" : "not active"));
    print("");
    print("Status - Overlays");
    for (const std::string& package : status.packages)
        print("* " + package);
    print("");
    print("Status - Bases");
    for (const BaseStatus& base : status.bases)
        print("* " + base.name + ": owner=" + std::to_string(base.ownerId));
    print("");
    // The list is filtered before the header is printed, so the count in brackets equals the
    // number of player lines that follow.
    std::vector<PlayerRecord> players = connectedPlayers(*control);
    print("Status - Players (" + std::to_string(players.size()) + ")");
    for (const PlayerRecord& player : players)
        print("* " + printableText(player.user.name) + ", faction=" + std::to_string(player.user.faction_id) +
              " kills=" + std::to_string(player.kills) + " deaths=" + std::to_string(player.deaths));
    // Only while there are any: they hold slots that the players' count
    // does not show.
    if (status.waitingPeers.empty())
        return;
    // The blank line belongs to this optional section, so a report without waiting peers ends with
    // the players. A peer accepted 12 seconds ago on machine 3 would end in "machine=3
    // state=awaiting join waited=12s" if its seconds field holds 12.
    print("");
    print("Status - Peers not joined (" + std::to_string(status.waitingPeers.size()) + ")");
    for (const WaitingPeer& peer : status.waitingPeers)
        print("* " + peer.address + ":" + std::to_string(peer.port) + ", machine=" + std::to_string(peer.machineId) +
              " state=" + stateText(peer.state) + " waited=" + std::to_string(peer.seconds) + "s");
}

void Status::printUsage() {
    print(name);
}

}  // namespace Commands
