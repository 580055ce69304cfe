#pragma once

#include "app/commands/Command.h"

#include <cstdint>

namespace Commands {

class GameControl;

// Ends the match with a faction as winner.
class DeclareWinner : public Command {
public:
    void execute(const std::vector<std::string>& tokens) override;
    void printUsage() override;
};

// -1 (no faction) or the index of a faction of the game.
bool isFactionId(const GameControl& control, int32_t factionId);

}  // namespace Commands
