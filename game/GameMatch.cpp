#include "game/Game.h"

#include "app/Application.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

// The match flow: starting and restarting matches, dividing the bases,
// reinforcements and the victory timer. The battle itself is built by the
// match start of the session; until then the game keeps the rules it was
// started with and runs no match.

void Game::restartMatch(const MatchSettings& settings) {
    UserInitData user = userInitData.empty() ? UserInitData() : userInitData[0];
    startMatch(settings, user, false, std::string(), true);
}

void Game::startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                      const std::string& saveName, bool runInitCommands) {
    (void)localPlayer;
    (void)useDefaultSave;
    (void)saveName;
    matchSettings = settings;
    if (runInitCommands) {
        TiXmlDocument document;
        const std::string path = findSessionResource("init_match.xml");
        const TiXmlElement* commands = nullptr;
        if (!path.empty() && loadDocument(document, path))
            commands = document.FirstChildElement("commands");
        startQuickMatch(commands);
    }
}

void Game::startInitialMatch() {}
void Game::assignBlocksToBases() {}
void Game::updateReinforcements(float) {}
void Game::updateFactionsAndWinTimer(float) {}

MetaGameInterface* Game::getMetaGameInterface() const {
    return application() ? application()->metaGameInterface() : nullptr;
}
