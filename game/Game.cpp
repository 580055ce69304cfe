/*
 * Builds and tears down the parts of a game, handles commands and quitting, and passes content
 * choices on to the content tables. The constructor links tables, registry and grid by plain
 * pointers, and the destructor empties them while all three still exist. Quitting marks the state
 * first, then respawns a dead local player, and tells the metagame last. Workshop items have to be
 * set before the map location, which is resolved through them.
 */
#include "game/Game.h"

#include "definitions/CarryItemSpec.h"
#include "items/CallSpec.h"

#include "app/Application.h"
#include "app/ChatLog.h"
#include "app/Console.h"
#include "app/AppData.h"
#include "app/Call.h"
#include "app/Packages.h"
#include "app/Settings.h"
#include "app/headless/VisualHudInterface.h"
#include "app/commands/CommandParser.h"
#include "config/SquadConfig.h"
#include "config/StaticObjectSpec.h"
#include "config/VisualItemSpec.h"
#include "definitions/BulletSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "definitions/ContentTables.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/OwnedPointers.h"
#include "factions/CallRequest.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/CallSpec.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Bullet.h"
#include "metagame/MetaGameInterface.h"
#include "network/Host.h"
#include "progression/Journal.h"
#include "progression/ProfileManager.h"
#include "progression/StatsCounterConfig.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"
#include "world/Fog.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/World.h"
#include "world/WorldBlock.h"

#include <OgreMath.h>

const Ogre::ColourValue Game::DEFAULT_DAY_COLOUR(0.84f, 0.7f, 0.4f, 1.0f);
const Ogre::ColourValue Game::DEFAULT_NIGHT_COLOUR(0.37f, 0.37f, 0.75f, 1.0f);
// Each pair starts where the one before ends, its first number being the sum of that pair: 0 +
// 0.25 = 0.25, then 0.25 + 0.5 = 0.75, and the last reaches 0.75 + 0.25 = 1. A changed share has
// to be carried into the pairs after it.
const Game::LoadPhase Game::GAME_LOAD_PROGRESS[3] = {{0.0f, 0.25f}, {0.0f + 0.25f, 0.5f}, {0.25f + 0.5f, 0.25f}};

// Members are built in the order the class declares them, whatever the order written here. The
// grid is made from the registry's lists, so the registry must be declared before the grid.
Game::Game(Application* application)
    : GameMode(application),
      contentTables(std::make_unique<ContentTables>()),
      objectRegistry(std::make_unique<ObjectRegistry>(this)),
      blockGrid(std::make_unique<BlockGrid>(objectRegistry->getVehicles(), objectRegistry->getGrenades())),
      dayAngle(0.5f * Ogre::Math::PI),
      startingDayPhase(Ogre::Math::PI) {
    // Hands out plain pointers; the unique_ptr members keep the ownership.
    setParts(blockGrid.get(), objectRegistry.get(), contentTables.get());
    // Cannot happen while the registry is built: the lists belong to the grid, which itself needs
    // the registry first.
    objectRegistry->setFactionBorderBlocks(&blockGrid->getFactionBorderBlockLists());

    // This and the two objects below are owned through raw pointers and freed in the destructor.
    profileManager = new ProfileManager();
    profileManager->setGame(this);
    settings = new Settings();
    settings->setGame(this);
    journal = new Journal();
    journal->setGame(this);
}

// The registry, grid and tables are destroyed only after this body, so they can still be called
// throughout it to free what they hold.
Game::~Game() {
    // A server started on a game that never ran its uninit.
    deleteAndClear(networkHost);
    deleteAndClear(journal);
    deleteAndClear(profileManager);
    deleteAndClear(settings);
    deleteAndClear(pendingCall);
    deleteAndClear(chatLog);
    // Its worker thread must end before the game goes.
    destroyServerListClient();
    // Vehicles spawned by a game that never ran its uninit.
    objectRegistry->deleteVehicles();
    // Content read by a game that was never initialised (or whose
    // initialisation stopped) is still the game's.
    objectRegistry->deleteFactions();
    // What this frees is gone before the bullets, grenades and carry items below, so their
    // destructors must not use it.
    contentTables->deleteDefinitions();
    // uninit normally empties the grid first; a game torn down without it
    // (never initialised, or a failed start) must not leak its blocks.
    blockGrid->deleteBlocks();
    objectRegistry->deleteGovernAreas();
    objectRegistry->deleteBullets();
    objectRegistry->deleteGrenades();
    objectRegistry->deleteCarryItems();
    objectRegistry->deleteVisualItems();
    objectRegistry->deleteFreeWeapons();
    deleteStaticWorld();
    contentTables->deleteModels();
}

void Game::activate() {
    if (hud)
        hud->refresh();
}

void Game::beforeExit() {
    log("save before exit?");
    if (slaveMode) {
        return;
    }
    // The save keeps the local player alive when asked to; a player can
    // only be respawned while dead.
    Character* player = getPlayerCharacter();
    // Without a player character nothing is respawned; just a dead one is.
    if (player && player->isDead()) {
        respawnUserCharacter(0, Ogre::Vector3(-1.0f, -1.0f, -1.0f), true);
    }
    if (matchSettings.ensure_alive_local_player_for_save) {
        // Looked up again because the respawn may have given the player another character. The
        // outcome is only logged.
        player = getPlayerCharacter();
        if (!player || player->isDead()) {
            log("- nope");
        }
    }
}

void Game::executeCommand(const std::string& line) {
    // A new parser for each line, so no parser state carries over from one command to the next.
    // The commands have to be registered before the line is executed.
    CommandParser parser;
    parser.registerCommands(this);
    parser.execute(line);
}

void Game::requestQuit() {
    log("quit game");
    // Set before beforeExit, so whatever runs from there already sees the quit request.
    mState = QUIT_REQUESTED;
    beforeExit();
    if (MetaGameInterface* metaGame = MetaGameInterface::of(application()))
        metaGame->sendUserQuitEvent(true);
}

void Game::setPackages(const std::vector<std::string>& names) { contentTables->setPackages(names); }
const std::vector<std::string>& Game::getPackages() const { return contentTables->getPackages(); }
// setMapResourceLocation looks the map up through these ids once, when it is called; ids set later
// do not repeat that lookup.
void Game::setWorkshopItems(const std::vector<uint64_t>& ids) { contentTables->setWorkshopItems(ids); }
const std::vector<uint64_t>& Game::getWorkshopItems() const { return contentTables->getWorkshopItems(); }

// Takes ownership of the call and deletes the one it replaces. Setting the same call again keeps
// it alive, and null just drops the current one.
void Game::setPendingCall(Call* call) {
    if (call != pendingCall)
        delete pendingCall;
    pendingCall = call;
}

void Game::setMapResourceLocation(const std::string& location) {
    contentTables->setMapResourceLocation(location.empty() ? DEFAULT_MAP_FOLDER : location);
    std::string objects = resolveContentPath(contentTables->getMapResourceLocation(),
                                             contentTables->getWorkshopItems()) + "/objects.svg";
    // A map counts as present when its objects.svg exists. The flag tells of the location asked
    // for and stays true after the default has replaced it; an empty location whose default map is
    // found leaves it false.
    defaultMapStandIn = !fileExists(objects);
    if (defaultMapStandIn) {
        const std::string missing = "Map " + objects + " doesn't exist, resort to default map";
        log(missing);
        // A mistyped map word must not pass for the map the operator asked for.
        if (Console* console = application() ? application()->console() : nullptr)
            console->print(missing);
        contentTables->setMapResourceLocation(DEFAULT_MAP_FOLDER);
    }
    log("Map resource location set as " + contentTables->getMapResourceLocation());
    // The application may be null, as may its data; the location is set either way and only these
    // log lines are left out.
    if (const AppData* data = application() ? application()->appData() : nullptr) {
        log("Using application folder " + data->baseFolder());
        log("Using save path " + data->savegamesFolder());
    }
}
void Game::setCustomMapConfig(const std::string& text) {
    log("using custom map config");
    log(text);
    contentTables->setCustomMapConfig(text);
}
const std::string& Game::getMapResourceLocation() const { return contentTables->getMapResourceLocation(); }
const std::string& Game::getCustomMapConfig() const { return contentTables->getCustomMapConfig(); }

// Replaces the whole list with a copy and leaves the other match settings as they are.
void Game::setFactionMatchSettings(const std::vector<FactionMatchSettings>& list) { matchSettings.factions = list; }

