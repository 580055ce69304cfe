#include "app/CommandAliases.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "core/Log.h"
#include "core/XmlUtil.h"

#include <OgreStringVector.h>
#include <OgreString.h>

#include <tinyxml.h>

void CommandAliases::load(Application* application) {
    owner = application;
    set("quit", "exit");
    loadFile(application ? application->appData()->path("commands.xml") : "commands.xml");
}

void CommandAliases::loadFile(const std::string& path) {
    TiXmlDocument document;
    if (!loadDocument(document, path))
        return;
    TiXmlElement* root = document.FirstChildElement("command_aliases");
    if (!root)
        return;
    for (TiXmlElement* alias = root->FirstChildElement("alias"); alias;
         alias = alias->NextSiblingElement("alias")) {
        const char* name = alias->Attribute("name");
        const char* command = alias->Attribute("command");
        set(name ? name : "", command ? command : "");
    }
}

void CommandAliases::set(const std::string& name, const std::string& command) { aliases[name] = command; }

void CommandAliases::expand(const std::string& line, std::vector<std::string>& commands) const {
    expand(line, commands, 0);
}

bool CommandAliases::expand(const std::string& line, std::vector<std::string>& commands, int depth) const {
    Ogre::StringVector parts = Ogre::StringUtil::split(line, ";");
    if (parts.empty())
        parts.push_back(line);
    for (std::string& part : parts) {
        Ogre::StringUtil::trim(part);
        if (part == ";")
            continue;
        auto alias = aliases.find(part);
        if (alias == aliases.end()) {
            commands.push_back(part);
        } else if (depth >= MAX_EXPANSION_DEPTH) {
            // An alias that reaches itself would expand without end.
            log("WARNING, alias " + part + " nested too deeply, skipped");
            return false;
        } else if (!expand(alias->second, commands, depth + 1) && depth > 0) {
            // Given up as a whole: one that branches into itself would
            // otherwise multiply the work at every level. The line goes on.
            return false;
        }
    }
    return true;
}
