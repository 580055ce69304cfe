#include "app/commands/Command.h"

#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/Console.h"

Command::~Command() = default;

void Command::setGame(ApplicationMode* game) { this->game = game; }

void Command::setName(const std::string& name) { this->name = name; }

void Command::setArguments(const std::vector<std::string>& tokens) { arguments = tokens; }

void Command::print(const std::string& text) const {
    Application* application = game ? game->application() : nullptr;
    Console* console = application ? application->console() : nullptr;
    if (console)
        console->print(text);
}
