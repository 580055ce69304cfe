#pragma once

#include <string>

class Game;
class TiXmlElement;

// Runs metagame command elements, named by their "class" attribute, on one
// game. Callers make one for a batch of commands and drop it afterwards.
class MetaGameCommandHandler {
public:
    MetaGameCommandHandler() = default;
    ~MetaGameCommandHandler() = default;
    MetaGameCommandHandler(const MetaGameCommandHandler&) = delete;
    MetaGameCommandHandler& operator=(const MetaGameCommandHandler&) = delete;

    void setGame(Game* game) { this->game = game; }
    // The flag, when given, is cleared first and set after a map change.
    void handleCommand(const TiXmlElement& command, bool* mapChanged = nullptr);
    // Prints the line on the game's console when verbose logging is on.
    void logCommand(const std::string& line) const;

private:
    Game* game = nullptr;
};
