#include "app/commands/Command.h"

#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/Console.h"

#include <sstream>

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

bool isContainedPath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return false;
    std::string component;
    std::istringstream parts(path);
    while (std::getline(parts, component, '/')) {
        std::istringstream pieces(component);
        std::string piece;
        while (std::getline(pieces, piece, '\\'))
            if (piece == "..")
                return false;
    }
    return true;
}
