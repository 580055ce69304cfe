/*
 * Prints the player count and one line per player. The records come from connectedPlayers, the
 * same filter that the status command uses, so inactive records are neither counted nor listed.
 */
#include "app/commands/PlayerList.h"

#include "app/commands/GameControl.h"
#include "app/commands/Status.h"
#include "core/StringUtil.h"

namespace Commands {

void PlayerList::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control)
        return;
    std::vector<PlayerRecord> players = connectedPlayers(*control);
    print("Players (" + std::to_string(players.size()) + ")");
    for (const PlayerRecord& player : players)
        print("* " + std::to_string(player.machineId) + ": " + printableText(player.user.name) +
              ", faction=" + std::to_string(player.user.faction_id));
}

void PlayerList::printUsage() {
    print(name);
}

}  // namespace Commands
