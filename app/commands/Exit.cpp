/*
 * Prints a notice and then asks the application to quit; with no game or no application only the
 * notice appears.
 */
#include "app/commands/Exit.h"

#include "app/Application.h"
#include "app/ApplicationMode.h"

namespace Commands {

void Exit::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    print("Exit requested");
    if (game && game->application())
        game->application()->quit();
}

void Exit::printUsage() {
    print(name);
}

}  // namespace Commands
