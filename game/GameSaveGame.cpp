#include "game/Game.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "game/SaveGameHeader.h"

#include <tinyxml.h>

void Game::readSaveGameHeader(const std::string& saveName, SaveGameHeader& header) {
    std::string path = application()->appData()->savegamesFolder() + saveName + "/game.xml";
    TiXmlDocument document;
    const TiXmlElement* root = loadDocument(document, path) ? document.FirstChildElement("savegame") : nullptr;
    if (!root) {
        log("WARNING, load game, " + path + " load failed");
        return;
    }
    header.read(root->FirstChildElement("header"));
}

void Game::loadGame(const std::string&) {
    application()->setGameKind(Application::GAME_KIND_QUICK_MATCH);
}
