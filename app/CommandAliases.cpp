/*
 * Keeps the alias table and turns a console line into plain commands. Loading sets the built-in
 * alias and then the file's, and a later entry replaces an earlier one of the same name, so the
 * file can redefine "quit". Expansion is recursive, and one record of steps and dropped aliases is
 * shared by all levels of a line.
 */
#include "app/CommandAliases.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "core/Log.h"
#include "core/XmlUtil.h"

#include <OgreStringVector.h>
#include <OgreString.h>

#include <tinyxml.h>

#include <set>
#include <string>

void CommandAliases::load(Application* application) {
    owner = application;
    set("quit", "exit");
    loadFile(application ? application->appData()->path(ALIASES_FILE) : ALIASES_FILE);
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

// Lives for one line; the commands go straight into the caller's vector.
struct CommandAliases::Expansion {
    std::vector<std::string>& commands;
    int steps = 0;
    // Aliases met at the depth limit: skipped for the rest of the line, so
    // one that branches into itself costs one pass and one warning.
    std::set<std::string> dropped;
};

void CommandAliases::expand(const std::string& line, std::vector<std::string>& commands) const {
    Expansion expansion{commands, 0, {}};
    expand(line, expansion, 0);
}

// Depth 0 is the typed line, and each alias text is expanded one level deeper. With a set to
// "a;a", a is entered at depths 0 to 15 and dropped at 16; every remaining a is then skipped, for
// 16 steps in all.
bool CommandAliases::expand(const std::string& text, Expansion& expansion, int depth) const {
    Ogre::StringVector parts = Ogre::StringUtil::split(text, ";");
    if (parts.empty())
        parts.push_back(text);
    for (std::string& part : parts) {
        Ogre::StringUtil::trim(part);
        if (part == ";")
            continue;
        auto alias = aliases.find(part);
        if (alias == aliases.end()) {
            if (expansion.steps >= MAX_EXPANSION_STEPS) {
                // Inside an alias, false unwinds to the alias on the line, which is removed whole.
                // On the line itself the commands gathered so far are kept.
                if (depth > 0)
                    return false;
                log("WARNING, console line past " + std::to_string(MAX_EXPANSION_STEPS) +
                    " commands, the rest skipped");
                return true;
            }
            ++expansion.steps;
            expansion.commands.push_back(part);
            continue;
        }
        if (expansion.dropped.count(part))
            continue;
        if (depth >= MAX_EXPANSION_DEPTH) {
            // An alias that reaches itself would expand without end.
            log("WARNING, alias " + part + " nested too deeply, skipped");
            expansion.dropped.insert(part);
            continue;
        }
        // Remembered so that an alias given up can be undone, both its commands and its steps.
        const size_t start = expansion.commands.size();
        const int steps = expansion.steps;
        // The alias itself costs a step: one that expands to two commands uses three.
        if (++expansion.steps <= MAX_EXPANSION_STEPS && expand(alias->second, expansion, depth + 1))
            continue;
        if (depth > 0)
            return false;
        // Given up as a whole at the line: the commands around it still run.
        expansion.commands.resize(start);
        // Gives the steps back, so the commands after the dropped alias still have room.
        expansion.steps = steps;
        expansion.dropped.insert(part);
        log("WARNING, alias " + part + " expands past " + std::to_string(MAX_EXPANSION_STEPS) +
            " steps, skipped");
    }
    return true;
}
