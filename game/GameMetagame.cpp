/*
 * Launches metagame scripts, either fresh for a quick match or continued from a saved one, and
 * passes XML commands to the command handler. Both launches settle on a script name, work out its
 * folder and hand the two to the MetaGameInterface; without that interface nothing is launched. A
 * quick match takes the name from the package configuration or else the map's, while a resume gets
 * it from its caller and then waits for the script to connect.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "app/Packages.h"
#include "app/ShellHelpers.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "metagame/MetaGameCommandHandler.h"
#include "metagame/MetaGameInterface.h"

#include <OgreString.h>

#include <tinyxml.h>

// The game's side of the metagame link: the quick match that starts with a
// match, and the metagame a save game resumes.

namespace {

const char* const QUICK_MATCH_SETTINGS = "<settings log_level='verbose' />";
// Ten waits of half a second: a resume gives up after about 5 seconds.
const int32_t RESUME_CONNECT_TRIES = 10;
const float RESUME_CONNECT_WAIT_SECONDS = 0.5f;

// The folder in which the path holds the script: the path without the name
// and the separator before it when it ends with the name.
std::string scriptFolder(const std::string& path, const std::string& scriptName) {
    // Compared in lower case but cut from the original, so the folder keeps its spelling. For
    // media/pkg/Start.as and start.as, cut is 18 - 8 = 10 and the result is media/pkg. A path
    // equal to the name gives an empty folder.
    std::string lowerPath = path;
    std::string lowerName = scriptName;
    Ogre::StringUtil::toLowerCase(lowerPath);
    Ogre::StringUtil::toLowerCase(lowerName);
    if (lowerPath.size() >= lowerName.size() &&
        lowerPath.compare(lowerPath.size() - lowerName.size(), lowerName.size(), lowerName) == 0) {
        const size_t cut = path.size() - scriptName.size();
        return path.substr(0, cut > 0 ? cut - 1 : 0);
    }
    return path;
}

// The entry script attribute of a configuration file found among the
// session's resources; a found file must have its root element.
bool readEntryScript(const Game& game, const char* fileName, const char* root, std::string& name) {
    // A file that is not there is normal and leaves name as it was. One that is found but cannot
    // be loaded, or lacks its root, is fatal.
    const std::string path = game.findSessionResource(fileName);
    if (path.empty())
        return false;
    TiXmlDocument document;
    const TiXmlElement* element = loadDocument(document, path) ? document.FirstChildElement(root) : nullptr;
    if (!element) {
        log(std::string("CHECK: ") + root + " element not found");
        fatalError();
    }
    name = getAttribute(element, "quick_match_entry_script");
    return true;
}

}  // namespace

// The commands run before a script is looked for, and even when the game kind then rules out a
// launch. A start_game command is passed over.
void Game::startQuickMatch(const TiXmlElement* commands) {
    if (commands) {
        for (const TiXmlElement* command = commands->FirstChildElement("command"); command;
             command = command->NextSiblingElement("command")) {
            const std::string commandClass = getAttribute(command, "class");
            if (commandClass == "start_game")
                continue;
            log("command: " + commandClass);
            MetaGameCommandHandler handler;
            handler.setGame(this);
            handler.handleCommand(*command);
        }
    }
    const int gameKind = application() ? application()->gameKind() : 0;
    if (gameKind != 0 && gameKind != 1)
        return;

    std::string name;
    if (!contentTables->getPackages().empty()) {
        // Each file found assigns name, so with both present the value from package_config.xml
        // stands. With neither, name stays empty and the map configuration is tried.
        readEntryScript(*this, "overlay_config.xml", "overlay", name);
        readEntryScript(*this, "package_config.xml", "package", name);
    }
    if (name.empty()) {
        TiXmlDocument document;
        bool loaded = false;
        // Map configuration held as text takes precedence over the file named by mapConfigName.
        if (!contentTables->getCustomMapConfig().empty()) {
            loaded = parseDocument(document, contentTables->getCustomMapConfig(), "custom map config");
        } else {
            const std::string path = findSessionResource(mapConfigName);
            loaded = !path.empty() && loadDocument(document, path);
        }
        // The element belongs to document, so the name is copied out within this scope. A failed
        // load leaves it empty and nothing is launched.
        const TiXmlElement* mapConfig = loaded ? document.FirstChildElement("map_config") : nullptr;
        if (mapConfig)
            name = getAttribute(mapConfig, "quick_match_entry_script");
    }
    if (name.empty())
        return;
    const std::string folder = findScriptFolder(name);
    if (MetaGameInterface* metaGame = getMetaGameInterface())
        metaGame->launch(gameKind == 1 ? 1 : 0, {QUICK_MATCH_SETTINGS}, name, folder);
}

void Game::resumeMetagame(const std::string& mode, const std::string& scriptName, const std::string& packagePath) {
    MetaGameInterface* metaGame = getMetaGameInterface();
    if (!metaGame)
        return;
    std::string name = scriptName;
    // Without the external interpreter the script of the same name runs.
    if (!application()->hasArgument("pipes") && Ogre::StringUtil::endsWith(name, ".php")) {
        // The search resumes at + 3, just past the inserted .as. start_invasion.php first becomes
        // start_invasion.as and then, by the next test, start_campaign.as. This must finish before
        // the folder is looked up by name.
        for (size_t at = name.find(".php"); at != std::string::npos; at = name.find(".php", at + 3))
            name.replace(at, 4, ".as");
        if (name == "start_invasion.as")
            name = "start_campaign.as";
    }
    const bool campaign = mode == "campaign";
    // A campaign uses this fixed folder, other modes search for the script, and a given
    // packagePath overrides both.
    std::string folder = "media/packages/vanilla";
    if (!campaign)
        folder = findScriptFolder(name);
    if (!packagePath.empty())
        folder = packagePath;
    const std::string settings =
        isVerbose() ? "<settings continue='1' log_level='verbose' />" : "<settings continue='1' />";
    metaGame->launch(campaign ? 2 : 1, {settings}, name, folder);
    log("test:");
    // Blocks the caller while it waits. After the tenth wait it gives up with a warning in the
    // log, and the method still returns normally.
    for (int32_t tries = 1; !metaGame->checkConnected(); ++tries) {
        sleepSeconds(RESUME_CONNECT_WAIT_SECONDS);
        if (tries == RESUME_CONNECT_TRIES) {
            log("WARNING; script didn't connect");
            break;
        }
    }
    log("ok");
}

// A script that is not found yields an empty path and so an empty folder.
std::string Game::findScriptFolder(const std::string& scriptName) const {
    return scriptFolder(findSessionResource(scriptName), scriptName);
}

// Without an interface the earlier texts are kept.
void Game::copyMetaGameNames() {
    if (MetaGameInterface* metaGame = getMetaGameInterface()) {
        metagameTextA = metaGame->getScriptName();
        metagameTextB = metaGame->getPackagePath();
    }
}

// The same route as the commands of a quick match, but start_game is not filtered out.
void Game::runCommand(const TiXmlElement& command) {
    MetaGameCommandHandler handler;
    handler.setGame(this);
    handler.handleCommand(command);
}
