#pragma once

#include <string>
#include <vector>

class ApplicationMode;
class Command;

// The keyword table of the console commands. The game builds one for every
// line it runs and throws it away afterwards.
class CommandParser {
public:
    CommandParser() = default;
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
    std::vector<Command*> commands;
};
