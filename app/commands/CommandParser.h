#pragma once

#include <memory>
#include <string>
#include <vector>

class ApplicationMode;
class Command;

namespace Commands {
class GameControl;
}

// The keyword table of the console commands. The game builds one for every
// line it runs and throws it away afterwards.
class CommandParser {
public:
    // Without a control the commands drive the game they are registered
    // with; a given control is not owned.
    explicit CommandParser(Commands::GameControl* control = nullptr);
    CommandParser(const CommandParser&) = delete;
    CommandParser& operator=(const CommandParser&) = delete;
    virtual ~CommandParser();

    // Every command in its fixed order, "help" last with the current aliases.
    void registerCommands(ApplicationMode* game);
    // Takes ownership.
    Command* addCommand(Command* command, const std::string& keyword);
    // Runs the command whose keyword equals the line's first token; a line
    // whose first token is no keyword does nothing.
    void execute(const std::string& line);

    const std::vector<Command*>& getCommands() const { return commands; }

    // The line's tokens: split at blanks, tabs and line feeds; a double quote
    // at the start of a token runs it to the next double quote.
    static std::vector<std::string> tokenise(const std::string& line);

private:
    ApplicationMode* game = nullptr;
    Commands::GameControl* control;
    std::unique_ptr<Commands::GameControl> binding;
    std::vector<Command*> commands;
};
