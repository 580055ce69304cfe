/*
 * Carries out the command layer's calls on a running game. Most methods pass straight through to
 * Game, while others reach the registry, the block grid, the content tables, the interaction
 * recorder or the metagame link through it. Those last two may be absent, and then the request is
 * dropped without a sign to the caller. The reporting methods copy live state into plain records,
 * so what they return does not follow later changes. The binding keeps no state beyond its
 * reference to the game, which makeGameControl supplies.
 */
#include "game/GameBinding.h"

#include "ai/AiSystem.h"
#include "app/ChatLog.h"
#include "app/Settings.h"
#include "app/ShellHelpers.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "maploader/WorldLoader.h"
#include "metagame/MetaGameCommandHandler.h"
#include "metagame/MetaGameInterface.h"
#include "network/Interaction.h"
#include "network/Server.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

namespace Commands {

namespace {

// Lets getStatus report 0 for a particle system that does not exist, without a check at each use.
int32_t count(const Verlet::ParticleSystem* particles) { return particles ? particles->particleCount() : 0; }

}  // namespace

// What the game cannot report yet (the players' user records, item
// specifications, vehicle holders) the binding reports as none, and the
// calls that need it change nothing.

bool GameBinding::isOnline() const { return game.isOnline(); }

void GameBinding::startServer(const ServerSettings& settings, bool wait, bool skipNatServer) {
    game.startServer(settings, wait, skipNatServer);
}

std::string GameBinding::getServerStartFault() const { return game.getServerStartFault(); }

void GameBinding::startClient(const ClientSettings& settings, bool wait, bool delay) {
    game.startClient(settings, wait, delay);
}

void GameBinding::stopOnline() { game.stopOnline(false); }

void GameBinding::kickClient(int32_t machineId, const std::string& message) { game.kickClient(machineId, message); }

ServerSettings GameBinding::getServerSettings() const { return game.getServerSettings(); }

void GameBinding::resyncAll() { game.resyncAll(); }

// Returned by value, so editing the result does not alter the game's settings; they have to be
// handed back through restartMatch or startMatch.
MatchSettings GameBinding::getMatchSettings() const { return game.getMatchSettings(); }

void GameBinding::restartMatch(const MatchSettings& settings) { game.restartMatch(settings); }

void GameBinding::startMatch(const MatchSettings& settings, const UserInitData& localPlayer, bool useDefaultSave,
                             const std::string& saveName, bool runInitCommands) {
    game.startMatch(settings, localPlayer, useDefaultSave, saveName, runInitCommands);
}

int32_t GameBinding::getFactionCount() const { return static_cast<int32_t>(game.getRegistry().getFactions().size()); }

int32_t GameBinding::getBaseCount() const { return static_cast<int32_t>(game.getRegistry().getGovernAreas().size()); }

void GameBinding::setMaxSoldiers(int32_t count) { game.setMaxSoldiers(count); }

void GameBinding::setAiCompensationFactor(float factor) { game.setAiCompensationFactor(factor); }

void GameBinding::setDayAngle(float angle) { game.setDayAngle(angle); }

// A game without settings gives an empty list, which the caller cannot tell from a map that has no
// overlays.
std::vector<std::string> GameBinding::getOverlays(const std::string& mapLocation) const {
    Settings* settings = game.getSettings();
    return settings ? settings->getOverlays(mapLocation) : std::vector<std::string>();
}

// Asks the loader class and not the held game, so the answer concerns the given path and not the
// map in play.
std::string GameBinding::mapFault(const std::string& objectsPath) const { return WorldLoader::mapFault(objectsPath); }

void GameBinding::changeMap(const std::string& mapPath, const std::vector<std::string>& overlays,
                            const std::vector<uint64_t>& contentIds) {
    // The change goes through the interaction recorder and not directly to the game. The same
    // check guards the other recorded actions below, so none of them can report that nothing
    // happened.
    if (Interaction* interaction = game.getRegistry().getInteraction())
        interaction->changeMap(mapPath, overlays, std::string(), contentIds, false);
}

void GameBinding::flushInteractionEvents() { game.flushInteractionEvents(); }

void GameBinding::factionLost(int32_t factionId, int32_t lossType) {
    if (Interaction* interaction = game.getRegistry().getInteraction())
        interaction->factionLost(factionId, lossType, false);
}

void GameBinding::factionWon(int32_t factionId, int32_t winType) {
    if (Interaction* interaction = game.getRegistry().getInteraction())
        interaction->factionWon(factionId, winType, false);
}

void GameBinding::showMessage(const std::string& text) {
    if (Interaction* interaction = game.getRegistry().getInteraction())
        interaction->showMessage(false, text, -1, Ogre::Vector3(-1.0f, 0.0f, 0.0f), 1.0f, {}, nullptr, false);
}

int32_t GameBinding::getWeaponSpecCount() const {
    return static_cast<int32_t>(game.getContent().getWeaponSpecs().size());
}

// Grenades are numbered among the projectile specifications, so this counts all of those.
int32_t GameBinding::getGrenadeSpecCount() const {
    return static_cast<int32_t>(game.getContent().getProjectileSpecs().size());
}

// The index goes on unchecked and the weapon starts with a zero vector as its third argument; a
// caller with an index from outside should compare it with getWeaponSpecCount first.
void GameBinding::spawnWeapon(int32_t specIndex, const Ogre::Vector3& position) {
    if (Interaction* interaction = game.getRegistry().getInteraction())
        interaction->spawnWeapon(specIndex, position, Ogre::Vector3::ZERO, -1, true, std::string(), false);
}

void GameBinding::spawnGrenade(int32_t specIndex, const Ogre::Vector3& position) {
    if (Interaction* interaction = game.getRegistry().getInteraction())
        interaction->spawnGrenade(specIndex, position, Ogre::Vector3::ZERO, false, nullptr, -1, std::string(), false);
}

bool GameBinding::hasVehicle(int32_t id) const { return game.getRegistry().findVehicle(id) != nullptr; }

// An unknown id changes nothing and gives no sign; hasVehicle is the way to tell the caller.
void GameBinding::setVehicleHolder(int32_t vehicleId, int32_t factionId) {
    if (Vehicle* vehicle = game.getRegistry().findVehicle(vehicleId))
        vehicle->setHolderId(factionId, true);
}

// The position in the game's character list is the machine id, so the index itself is reported.
// Empty slots are left out: with characters at 0 and 2 only, the result is {0, 2}.
std::vector<int32_t> GameBinding::getUserCharacterMachines() const {
    std::vector<int32_t> machines;
    const std::vector<Character*>& characters = game.getUserCharacters();
    for (size_t machineId = 0; machineId < characters.size(); ++machineId)
        if (characters[machineId])
            machines.push_back(static_cast<int32_t>(machineId));
    return machines;
}

// Pass an id from getUserCharacterMachines, taken while the list is unchanged. An id outside the
// list, negative ones included, makes at() throw std::out_of_range, but a slot inside it must hold
// a character because the pointer is used directly. The setter below has the same precondition.
Ogre::Vector3 GameBinding::getUserCharacterPosition(int32_t machineId) const {
    return game.getUserCharacters().at(machineId)->getPosition();
}

void GameBinding::setUserCharacterPosition(int32_t machineId, const Ogre::Vector3& position) {
    game.getUserCharacters().at(machineId)->setPosition(position);
}

float GameBinding::getGroundHeightWithObject(const Ogre::Vector3& position) const {
    return game.getBlockGrid().getGroundHeightWithObject(position, nullptr, nullptr);
}

// Reports 0 while the grid has no world, so a caller should not divide by the result unchecked.
float GameBinding::getMapSize() const {
    return game.getBlockGrid().getWorld() ? game.getBlockGrid().getWorld()->getSize() : 0.0f;
}

void GameBinding::sendChatEvent(const std::string& text, int32_t playerId, int32_t channel) {
    if (MetaGameInterface* metaGame = game.getMetaGameInterface())
        metaGame->sendChatEvent(text, playerId, channel);
}

void GameBinding::launchMetagame(int32_t gameKind, const std::vector<std::string>& parameters,
                                 const std::string& scriptName, const std::string& packagePath) {
    if (MetaGameInterface* metaGame = game.getMetaGameInterface())
        metaGame->launch(gameKind, parameters, scriptName, packagePath);
}

void GameBinding::reopenMetagame() {
    if (MetaGameInterface* metaGame = game.getMetaGameInterface())
        metaGame->reopen();
}

// One handler takes the whole batch in the order given. It needs the game before the first
// command, and each pointer must be non-null because it is dereferenced here.
void GameBinding::handleMetagameCommands(const std::vector<const TiXmlElement*>& commands) {
    MetaGameCommandHandler handler;
    handler.setGame(&game);
    for (const TiXmlElement* command : commands)
        handler.handleCommand(*command);
}

void GameBinding::saveUserProfiles() { game.saveUserProfiles(); }

void GameBinding::clearUserProfiles() { game.clearUserProfiles(); }

// Gathers a snapshot for display. Parts that are absent, such as the AI system or a server, leave
// their fields as GameStatus initialises them.
GameStatus GameBinding::getStatus() const {
    GameStatus status;
    status.mapResourceLocation = game.getContent().getMapResourceLocation();
    status.maxSoldiers = game.getMatchSettings().max_soldiers;
    status.characters = static_cast<int32_t>(game.getRegistry().getCharacters().size());
    // Virtual characters are kept per block, so their total has to be summed over the grid. The
    // sum builds on the field's initial value, which must be zero.
    for (const WorldBlock* block : game.getBlockGrid().getWorldBlocks())
        status.virtualCharacters += static_cast<int32_t>(block->getVirtualCharacters().size());
    status.vehicles = static_cast<int32_t>(game.getRegistry().getVehicles().size());
    const std::vector<UserStats>& factionStats = game.getFactionStats();
    // Tells a real time of zero apart from having no faction statistics to read it from. The time
    // is taken from the first entry alone.
    status.hasMapTime = !factionStats.empty();
    status.mapTime = status.hasMapTime ? factionStats.front().getTimePlayed() : 0.0f;
    status.teamInfos = static_cast<int32_t>(game.getRegistry().getTeamInfos().size());
    if (const AiSystem* ai = game.getRegistry().getAiSystem())
        status.aiControllers = static_cast<int32_t>(ai->getFighterAis().size());
    status.locatorParticles = count(game.getBodyParticleSystem());
    status.projectileParticles = count(game.getItemParticleSystem());
    status.grenades = static_cast<int32_t>(game.getRegistry().getGrenades().size());
    status.freeWeapons = static_cast<int32_t>(game.getRegistry().getFreeWeapons().size());
    status.bullets = static_cast<int32_t>(game.getRegistry().getBullets().size());
    status.alarms = static_cast<int32_t>(game.getBlockGrid().getCombatEvents().size());
    status.people = static_cast<int32_t>(game.getRegistry().getPersons().size());
    // timerMeans needs room for at least SECTION_COUNT values, and the sections must be numbered
    // from 0 without gaps.
    for (int32_t timer = 0; timer < Game::SECTION_COUNT; ++timer)
        status.timerMeans[timer] = game.getSectionTimer(static_cast<Game::Section>(timer)).getMean();
    for (const auto& entry : game.getRegistry().getFactions()) {
        // After a skipped entry the positions in status.factions no longer match the faction ids,
        // so do not use them as ids.
        if (!entry.second)
            continue;
        status.factions.push_back({entry.second->getName(), game.countLivingSoldiers(entry.first),
                                   game.getSoldierCapacity(entry.first)});
    }
    status.online = game.isOnline();
    status.packages = game.getContent().getPackages();
    for (const GovernArea* base : game.getRegistry().getGovernAreas())
        status.bases.push_back({base->getName(), base->getOwnerId()});
    // The cast gives null both when there is no network host and when the host is not a server, so
    // one test covers both cases.
    if (const auto* server = dynamic_cast<const Network::Server*>(game.getNetworkHost()))
        status.waitingPeers = server->getWaitingPeers();
    return status;
}

// Joins two sources by machine id: the statistics supply the kills and deaths, and the user data
// at that index supplies the rest.
std::vector<PlayerRecord> GameBinding::getPlayers() const {
    std::vector<PlayerRecord> players;
    const std::vector<UserInitData>& users = game.getUserInitData();
    for (const UserStats& stats : game.getUserStats()) {
        const int32_t machineId = stats.getOwnerId();
        // Machine 0 is the server's own, not a player.
        if (machineId <= 0 || static_cast<size_t>(machineId) >= users.size())
            continue;
        PlayerRecord player;
        player.machineId = machineId;
        player.kills = stats.getKills();
        player.deaths = stats.getDeaths();
        player.user = users[static_cast<size_t>(machineId)];
        players.push_back(player);
    }
    return players;
}

std::vector<ChatLogEntry> GameBinding::getChatLog() const {
    std::vector<ChatLogEntry> entries;
    // The leading :: names the class at global scope, whatever the Commands namespace declares.
    // Without a log the list stays empty.
    if (const ::ChatLog* log = game.getChatLog())
        entries.assign(log->entries().begin(), log->entries().end());
    return entries;
}

void GameBinding::pause(float seconds) { sleepSeconds(seconds); }

}  // namespace Commands

// The caller owns the returned object, but it refers to this game and must be destroyed before it.
std::unique_ptr<Commands::GameControl> Game::makeGameControl() { return std::make_unique<Commands::GameBinding>(*this); }
