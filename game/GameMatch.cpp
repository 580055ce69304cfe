#include "game/Game.h"

#include "app/Application.h"

void Game::restartMatch(const MatchSettings& settings) {
    UserInitData user = userInitData.empty() ? UserInitData() : userInitData[0];
    startMatch(settings, user, false, std::string(), true);
}

// The battle itself is built by the match start of the session; the game
// keeps the rules it was started with.
void Game::startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                      const std::string& saveName, bool runInitCommands) {
    (void)localPlayer;
    (void)useDefaultSave;
    (void)saveName;
    (void)runInitCommands;
    matchSettings = settings;
}

void Game::saveUserProfiles() {}

MetaGameInterface* Game::getMetaGameInterface() const {
    return application() ? application()->metaGameInterface() : nullptr;
}
