#pragma once

#include "app/commands/Command.h"

namespace Commands {

class GameControl;
struct PlayerRecord;

// Prints the general, overlay, base and player status, and the peers that
// hold a slot without having joined.
class Status : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

// The records of players whose user record is active, in list order.
std::vector<PlayerRecord> connectedPlayers(const GameControl& control);

}  // namespace Commands
