#include "game/Game.h"

#include "app/Application.h"
#include "app/headless/AuralManagerInterface.h"

void Game::restartMatch(const MatchSettings& settings) {
    UserInitData user = userInitData.empty() ? UserInitData() : userInitData[0];
    startMatch(settings, user, 0, std::string(), true);
}

// The battle itself is built by the match start of the session; the game
// keeps the rules it was started with.
void Game::startMatch(const MatchSettings& settings, const UserInitData& user, int32_t kind,
                      const std::string& saveName, bool fresh) {
    (void)user;
    (void)kind;
    (void)saveName;
    (void)fresh;
    matchSettings = settings;
}

void Game::setDayTime(float phase) {
    if (auralManager)
        auralManager->dayTimeChanged(dayAngle, phase, false);
    dayAngle = phase;
}

void Game::saveUserProfiles() {}

MetaGameInterface* Game::getMetaGameInterface() const {
    return application() ? application()->metaGameInterface() : nullptr;
}
