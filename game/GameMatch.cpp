#include "game/Game.h"

#include "app/Application.h"
#include "core/XmlUtil.h"
#include "soldiers/Person.h"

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

// Winning and losing come with the match flow.
void Game::checkWinConditions() {}

// The capacity model comes with the reinforcements; until then no faction
// may field anyone.
int32_t Game::getSoldierCapacity(int32_t) const {
    return 0;
}

int32_t Game::countLivingSoldiers(int32_t factionIndex) const {
    int32_t count = 0;
    for (const Person* person : persons) {
        if (person->getFactionId() == factionIndex && !person->isDead())
            ++count;
    }
    return count;
}

void Game::startInitialMatch() {}
void Game::assignBlocksToBases() {}
void Game::updateReinforcements(float dt) {
    if (paused || slaveMode)
        return;
    // Seconds between two vehicle respawn passes and two holder passes.
    const float VEHICLE_RESPAWN_INTERVAL = 10.0f;
    const float VEHICLE_HOLDER_INTERVAL = 2.0f;
    // The soldier reinforcements before the vehicles come with the match
    // flow.
    if (matchSettings.vehicles) {
        reinforcementLongTimer -= dt;
        if (reinforcementLongTimer < 0.0f) {
            respawnVehicles();
            reinforcementLongTimer = VEHICLE_RESPAWN_INTERVAL;
        }
    }
    reinforcementShortTimer -= dt;
    if (reinforcementShortTimer < 0.0f) {
        updateVehicleHolders();
        reinforcementShortTimer = VEHICLE_HOLDER_INTERVAL;
    }
}
void Game::updateFactionsAndWinTimer(float) {}

MetaGameInterface* Game::getMetaGameInterface() const {
    return application() ? application()->metaGameInterface() : nullptr;
}
