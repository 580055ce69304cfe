/*
 * Loads an XML file, gathers its command elements and hands them to the game control in one batch.
 * A file that loads but holds no commands does nothing and prints nothing.
 */
#include "app/commands/ExecuteXml.h"

#include "app/commands/GameControl.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

namespace Commands {

void collectCommandElements(const TiXmlDocument& document, std::vector<const TiXmlElement*>& commands) {
    // A top-level "command" takes precedence: only that first one is collected, and a "commands"
    // list beside it is ignored.
    if (const TiXmlElement* command = document.FirstChildElement("command")) {
        commands.push_back(command);
    } else if (const TiXmlElement* list = document.FirstChildElement("commands")) {
        for (const TiXmlElement* child = list->FirstChildElement("command"); child;
             child = child->NextSiblingElement("command"))
            commands.push_back(child);
    }
}

void ExecuteXml::execute(const std::vector<std::string>& tokens) {
    setArguments(tokens);
    if (!control || arguments.size() < 2)
        return;
    const std::string& fileName = arguments[1];
    // Owns the elements that the collected pointers refer to, so it has to outlive their handling.
    TiXmlDocument document;
    if (!loadDocument(document, fileName)) {
        print("  file " + fileName + " not found");
        return;
    }
    std::vector<const TiXmlElement*> commands;
    collectCommandElements(document, commands);
    if (!commands.empty())
        control->handleMetagameCommands(commands);
}

void ExecuteXml::printUsage() {
    print(name + " filename");
    print("* filename     command xml filename");
}

}  // namespace Commands
