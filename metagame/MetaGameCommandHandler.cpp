#include "metagame/MetaGameCommandHandler.h"

#include "app/Application.h"
#include "app/Console.h"
#include "core/Log.h"
#include "game/Game.h"

#include <tinyxml.h>

void MetaGameCommandHandler::handleCommand(const TiXmlElement& command, bool* mapChanged) {
    if (mapChanged)
        *mapChanged = false;
    const char* value = command.Attribute("class");
    const std::string commandClass = value ? value : "";
    logCommand("command class " + commandClass);
    logCommand("WARNING, unhandled command class " + commandClass);
}

void MetaGameCommandHandler::logCommand(const std::string& line) const {
    if (!isVerbose() || !game || !game->application())
        return;
    if (Console* console = game->application()->console())
        console->print(line);
}
