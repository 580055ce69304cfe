/*
 * With a word after the command it looks up the command of that exact name and prints its usage,
 * else it lists command names and alias pairs.
 */
#include "app/commands/Help.h"

namespace Commands {

// The command list is held by reference, so it must outlive this object and later additions show
// up; the aliases are a copy taken here.
Help::Help(const std::vector<Command*>& commandList, const std::map<std::string, std::string>& aliases)
    : commandList(commandList), aliases(aliases) {}

void Help::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (tokens.size() >= 2) {
        for (Command* command : commandList) {
            if (command->getName() == tokens[1]) {
                command->printUsage();
                break;
            }
        }
        return;
    }
    print("Commands:");
    print("");
    for (Command* command : commandList)
        print(command->getName());
    print("");
    print("Aliases:");
    print("");
    for (const auto& alias : aliases)
        print(alias.first + " -> " + alias.second);
    print("");
}

void Help::printUsage() { print(name); }

}  // namespace Commands
