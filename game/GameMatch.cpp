#include "game/Game.h"

#include "app/Application.h"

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
    (void)runInitCommands;
    matchSettings = settings;
}

void Game::startInitialMatch() {}
void Game::assignBlocksToBases() {}
void Game::updateReinforcements(float) {}
void Game::updateFactionsAndWinTimer(float) {}

MetaGameInterface* Game::getMetaGameInterface() const {
    return application() ? application()->metaGameInterface() : nullptr;
}
