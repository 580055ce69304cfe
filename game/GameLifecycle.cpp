/*
 * Brings a match session up and takes it down again, keeping dependencies in order both ways.
 * preInit sets up the session resource group from which init then reads its files. init seeds the
 * random generators, creates the subsystems, has initWorld build terrain, blocks and the visual
 * manager halfway through, and then loads objects, soldiers and HUD on top of them. uninit deletes
 * what refers to other objects before what it refers to, and it also serves a load that broke off,
 * which is why several of its steps test for null first. The object registry, block grid and
 * content tables hold most of the shared state.
 */
#include "game/Game.h"

#include "ai/AiSystem.h"
#include "app/Application.h"
#include "app/Call.h"
#include "app/ChatLog.h"
#include "app/Crosshair.h"
#include "app/Packages.h"
#include "app/Settings.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/GameInputHandler.h"
#include "app/headless/PresentationFactories.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/ModelBlueprint.h"
#include "config/SquadConfig.h"
#include "config/StaticObjectConfigLoader.h"
#include "config/StaticObjectSpec.h"
#include "config/VisualItemSpec.h"
#include "core/Arguments.h"
#include "core/Log.h"
#include "core/OwnedPointers.h"
#include "core/RandomGenerator.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/BulletSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "factions/WorldSituation.h"
#include "items/CallSpec.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "maploader/WorldLoader.h"
#include "network/GameInput.h"
#include "network/Host.h"
#include "network/Interaction.h"
#include "progression/ProfileManager.h"
#include "progression/ServerListClient.h"
#include "progression/StatsCounterConfig.h"
#include "progression/UserStats.h"
#include "soldiers/Bullet.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/Platform.h"
#include "world/RoadNetwork.h"
#include "world/StaticObject.h"
#include "world/SurfaceRegistry.h"
#include "world/TrenchLine.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreResourceGroupManager.h>

#include <algorithm>
#include <cstdlib>

#if defined(__i386__)
#include <fpu_control.h>
#endif

namespace {

// Three generators start from this value, so two runs draw the same numbers as long as they make
// the same draws in the same order.
const uint32_t RANDOM_SEED = 1024;

// The simulation computes in single precision; results go over the network
// and into saves, so every machine must round alike.
void useSinglePrecision() {
#if defined(__i386__)
    // _FPU_EXTENDED covers both precision bits, so masking with its complement clears the field
    // before the single precision value goes in. The control word belongs to the calling thread,
    // here the one that runs init.
    fpu_control_t word;
    _FPU_GETCW(word);
    word = (word & ~_FPU_EXTENDED) | _FPU_SINGLE;
    _FPU_SETCW(word);
#endif
    // Elsewhere float arithmetic runs on SSE, which is single precision
    // already.
}

// The lag mode the command line asks for; smooth by default.
int32_t lagModeFromArguments(const Application* app) {
    // The order of the tests decides when several arguments are given: instant wins over smooth,
    // and smooth over old. With both old_lag_mode and the smooth argument the result is 2, and
    // without an application it is 2 as well.
    if (app && app->hasArgument("unstable_client_mode_instant"))
        return 1;
    if (app && app->hasArgument("unstable_client_mode_smooth"))
        return 2;
    if (app && app->hasArgument("old_lag_mode"))
        return 0;
    return 2;
}

}  // namespace

// Shared by uninit and reloadMap. Static objects can hold a pointer to their visual, so the
// visuals are deleted after the objects.
void Game::deleteStaticWorld() {
    objectRegistry->deleteStaticObjects();
    // Lines only point to their pieces, so they go after them.
    blockGrid->deleteTrenchLines();
    blockGrid->deletePlatforms();
    deleteAll(staticObjectVisuals);
    // The pointer has to be null afterwards, because getVisualGenerator creates a new generator
    // only when it finds none.
    deleteAndClear(visualGenerator);
}

void Game::preInit() {
    log("game preinit");
    setUpSessionResources(ContentTables::getSessionResourceGroup(), contentTables->getMapResourceLocation(),
                          contentTables->getPackages(), contentTables->getWorkshopItems(),
                          application() ? application()->language() : std::string("en"));
}

// The order of the steps is the contract here: factions exist before the AI system gets their
// commanders, initWorld supplies the visual manager used further down, and the HUD and crosshair
// come after both. Moving a step up can make it use a pointer that is still null.
void Game::init(const std::vector<std::string>& arguments) {
    log("game init start");
    ApplicationMode::init(arguments);
    findArgumentValue(arguments, "map_config", mapConfigName);
    mapMode = std::find(arguments.begin(), arguments.end(), "mapmode") != arguments.end();
    debugMode = std::find(arguments.begin(), arguments.end(), "debugmode") != arguments.end();
    // Set to true but not reset, unlike the two modes above, so a value from before survives
    // arguments that lack it.
    if (std::find(arguments.begin(), arguments.end(), "no_simulation") != arguments.end()) {
        noSimulation = true;
    }
    reportLoadingProgress(this, "start", 0.0f);

    useSinglePrecision();
    seedRandom(RANDOM_SEED);
    seedAuxRandom(RANDOM_SEED);
    std::srand(RANDOM_SEED);
    // Writing this line uses up one random number. Removing it, or adding another draw, shifts the
    // numbers that later loading steps get.
    log("r=" + std::to_string(randomInt()));

    setLagMode(lagModeFromArguments(application()));

    // The texts have to be in place before getText looks up the chat's opening line.
    texts.clear();
    loadTexts(findResourcePath("misc_text.xml", ContentTables::getSessionResourceGroup()));
    chatLog = new ChatLog();
    ChatLogEntry opening;
    opening.text = getText("Game started", true);
    opening.from_player = false;
    chatLog->add(opening);

    reportLoadingProgress(this, "map config factions", 0.00625f);
    loadMapConfigFactions();

    reportLoadingProgress(this, "aural manager", 0.0125f);
    auralManager = createAuralManager();

    reportLoadingProgress(this, "particle systems", 0.025f);
    bodyParticles = new Verlet::ParticleSystem(1, 0.92f);
    bodyParticles->setRestDetection(false);
    bodyParticles->setCeilingHeight(150.0f);
    itemParticles = new Verlet::ParticleSystem(1, 1.0f);
    itemParticles->setRestDetection(false);

    objectRegistry->setAiSystem(new AiSystem());
    objectRegistry->getAiSystem()->setGame(this);
    // Each faction loaded by loadMapConfigFactions gets its commander here, so the factions must
    // be complete by now.
    for (const auto& entry : objectRegistry->getFactions()) {
        objectRegistry->getAiSystem()->addCommanderAi(entry.second->getController(), entry.second);
    }

    reportLoadingProgress(this, "game input", -1.0f);
    gameInput = new GameInput();
    gameInput->setGame(this);

    reportLoadingProgress(this, "input handler", -1.0f);
    inputHandler = createGameInputHandler(this);

    reportLoadingProgress(this, "road networks", 0.03f);
    blockGrid->createNetworks();

    reportLoadingProgress(this, "world situation", 0.0375f);
    objectRegistry->setWorldSituation(new WorldSituation());

    initWorld();

    reportLoadingProgress(this, "map config resources", 0.15f);
    loadMapConfigResources();

    reportLoadingProgress(this, "items", -1.0f);
    loadItemMeshes();

    reportLoadingProgress(this, "meshes", 0.2f);
    visualManager->objectsLoaded();

    reportLoadingProgress(this, "world objects", GAME_LOAD_PROGRESS[1].start);
    loadMapObjects(contentTables->getMapResourceLocation() + "/objects.svg");

    reportLoadingProgress(this, "bases", GAME_LOAD_PROGRESS[2].start);
    assignBlocksToBases();

    reportLoadingProgress(this, "soldiers", -1.0f);
    loadMapConfigSoldiers();
    log("soldiers loaded");

    // The server's own machine.
    userCharacters.push_back(nullptr);
    // The four lists get their first entry together, so that index 0 means the same machine in
    // each of them.
    userInitData.push_back(UserInitData(true));
    userStats.push_back(UserStats(0, true, this));
    userMatchStats.push_back(UserStats(0, false, this));
    summaryStats = new UserStats(-1, false, this);
    // One record for each faction, with the id -1 that the summary record also has, since neither
    // belongs to a single machine.
    for (size_t i = 0; i < objectRegistry->getFactions().size(); ++i) {
        factionStats.push_back(UserStats(-1, false, this));
    }

    hud = createHud();
    crosshair = new Crosshair();
    crosshair->setGame(this);
    crosshair->setSizeValue(12);
    crosshair->setVisual(visualManager->createCrosshairVisual(crosshair));

    reportLoadingProgress(this, "settings", 0.95f);
    // In map mode no match is started: the soldier limit is 0 and the local machine gets fresh
    // initial data.
    if (mapMode) {
        visualManager->localPlayerCreated();
        matchSettings.max_soldiers = 0;
        setUserInitData(getLocalMachineId(), UserInitData(true));
    } else {
        startInitialMatch();
    }

    reportLoadingProgress(this, "done", 1.0f);
    for (const auto& entry : objectRegistry->getFactions()) {
        // The factions are told the number of blocks, which is settled once initWorld has created
        // them.
        entry.second->initBlockValues(int32_t(blockGrid->getWorldBlocks().size()));
    }
    visualManager->factionsInitialised(0);
    auralManager->dayTimeChanged(0.0f, dayAngle, true);

    // Set before the read, which makes these two values defaults: what read sets afterwards
    // stands.
    settings->setPlayerMarker(true);
    settings->setScoreNotification(true);
    settings->read(true);
    log("settings loaded");
    visualManager->settingsLoaded();

    reportLoadingProgress(this, "profile", -1.0f);
    readSummaryProfile();

    // Started at the end, so the loading above does not count in the first measurement.
    for (ProfilingTimer& timer : sectionTimers) {
        timer.start();
    }
    log("r=" + std::to_string(randomInt()));

    // The call runs once and is then deleted. Until this point it stays in pendingCall, so if
    // loading throws earlier, discardFailedLoad can still hand it back.
    if (pendingCall) {
        pendingCall->call(*this);
        delete pendingCall;
        pendingCall = nullptr;
    }
    passArgumentsToHud();
    log("game init done");
}

// Terrain layers are settled before createWorld, and the visual manager exists before it is asked
// for the effect system.
void Game::initWorld() {
    StaticObjectSpec* defaultSpec = new StaticObjectSpec();
    // Pushed before loadStaticObjects brings in the configured specs, so in a table that starts
    // empty its id 0 equals its index.
    defaultSpec->id = 0;
    defaultSpec->key = "default";
    contentTables->getStaticObjectSpecs().push_back(defaultSpec);

    {
        // This first pass over the map file takes just the terrain layers. The loader is gone at
        // the end of the scope, and loadMapObjects creates another one for the objects.
        WorldLoader loader;
        loader.attach(this);
        loader.loadTerrainLayers(findResourcePath("objects.svg", ContentTables::getSessionResourceGroup()));
    }
    if (blockGrid->getTerrainLayers().empty()) {
        addDefaultTerrainLayers();
    }

    createWorld();
    log("world loaded");

    reportLoadingProgress(this, "visual manager", 0.05f);
    visualManager = createVisualManager();

    reportLoadingProgress(this, "scene", -1.0f);
    createWorldBlocks();
    log("worldblocks loaded");

    reportLoadingProgress(this, "interaction", -1.0f);
    objectRegistry->setInteraction(new Interaction(this));

    reportLoadingProgress(this, "effect system", 0.125f);
    effectSystem = visualManager->createEffectSystem();

    loadVisualItems();
    log("visual items loaded");

    {
        StaticObjectConfigLoader loader(getContent(), *this);
        loadStaticObjects(&loader,
                          findResourcePath("all_static_objects.xml", ContentTables::getSessionResourceGroup()));
    }
}

// The flag must be set before uninit, which then leaves the summary profile and settings on disk
// untouched instead of overwriting them with half-loaded values. The pending call is taken out and
// returned, and the caller owns it; it is null when none was waiting.
Call* Game::discardFailedLoad() {
    loadDiscarded = true;
    Call* call = pendingCall;
    pendingCall = nullptr;
    uninit();
    return call;
}

void Game::setLagMode(int32_t mode) {
    log("* lag mode=" + std::to_string(mode));
    lagMode = mode;
}

void Game::passArgumentsToHud() {
    if (hud && application()) {
        hud->setArguments(application()->arguments());
    }
}

void Game::refreshPresentation() {
    passArgumentsToHud();
    if (auralManager) {
        auralManager->refresh();
    }
}

// Used when the map names no terrain layers. The five layers take surface indices 0 to 4 in the
// order they are added, and the table below follows that order, so sand is row 2 with friction
// 0.09.
void Game::addDefaultTerrainLayers() {
    blockGrid->getTerrainLayers().emplace_back("dirt.png", "", 0.01f, 0.01f);
    blockGrid->getTerrainLayers().emplace_back("grass.png", "terrain5_alpha_grass.png", 0.01f, 0.01f);
    blockGrid->getTerrainLayers().emplace_back("sand.png", "terrain5_alpha_sand.png", 0.015f, 0.015f);
    blockGrid->getTerrainLayers().emplace_back("asphalt.png", "terrain5_alpha_asphalt.png", 0.01f, 0.01f);
    // back() is the layer just added, so this line must directly follow the asphalt layer, as the
    // one below must follow the road.
    blockGrid->getTerrainLayers().back().outline = true;
    blockGrid->getTerrainLayers().emplace_back("road.png", "terrain5_alpha_road.png", 0.01f, 0.01f);
    blockGrid->getTerrainLayers().back().outline = true;

    struct Surface {
        float friction;
        Ogre::ColourValue colour;
        // First of five consecutive sound ids: 18 stands for 18 to 22, and 29 for 29 to 33.
        int32_t firstSound;
        float volume;
    };
    static const Surface SURFACES[] = {
        {0.15f, Ogre::ColourValue(0.175f, 0.165f, 0.135f, 1.0f), 18, 0.14f},
        {0.08f, Ogre::ColourValue(0.165f, 0.185f, 0.165f, 1.0f), 29, 0.175f},
        {0.09f, Ogre::ColourValue(0.225f, 0.185f, 0.14f, 1.0f), 18, 0.14f},
        {0.25f, Ogre::ColourValue(0.225f, 0.225f, 0.225f, 1.0f), 23, 0.245f},
        {0.3f, Ogre::ColourValue(0.165f, 0.165f, 0.165f, 1.0f), 23, 0.245f},
        {0.2f, Ogre::ColourValue(0.225f, 0.225f, 0.225f, 1.0f), 23, 0.245f},
        {0.18f, Ogre::ColourValue(0.1f, 0.1f, 0.1f, 1.0f), 23, 0.245f},
    };
    const int32_t count = int32_t(sizeof(SURFACES) / sizeof(SURFACES[0]));
    for (int32_t i = 0; i < count; ++i) {
        setSurfaceFriction(i, SURFACES[i].friction);
    }
    for (int32_t i = 0; i < count; ++i) {
        setSurfaceColor(i, SURFACES[i].colour);
    }
    setSurfaceStepDust(0, Ogre::ColourValue(0.333f, 0.315f, 0.261f, 0.9f), 0.4f);
    setSurfaceStepDust(2, Ogre::ColourValue(0.47f, 0.38f, 0.29f, 1.0f), 0.8f);
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t sound = SURFACES[i].firstSound; sound < SURFACES[i].firstSound + 5; ++sound) {
            addSurfaceStepSound(i, sound);
        }
        setSurfaceStepSoundVolume(i, SURFACES[i].volume);
    }
    // Rows 5 and 6 of the table belong to no terrain layer; platforms and static objects use them.
    // A layer added above would need these indices and the table shifted.
    setPlatformSurfaceIndex(5);
    setStaticObjectSurfaceIndex(6);
}

// Can run after a complete match or after a load that stopped partway, called by
// discardFailedLoad.
void Game::uninit() {
    if (objectRegistry->getInteraction()) {
        objectRegistry->getInteraction()->setSoundtrack(soundtrack, false, true);
    }
    stopOnline(false);
    if (!slaveMode && visualManager) {
        visualManager->resetView();
    }
    if (!loadDiscarded) {
        writeSummaryProfile();
        settings->write();
    }
    clearSurfaceRegistry();
    deleteAndClear(chatLog);
    if (networkHost) {
        deleteAndClear(networkHost);
        // The leaves' saves are on disk before the battle is gone.
        profileManager->flushWrites();
        // Waits for the outstanding tasks before the profile server they work on is destroyed.
        profileManager->waitForProfileServerTasks();
        profileManager->destroyProfileServer();
    }
    destroyServerListClient();
    blockGrid->clearCombatEvents();
    // Blocks list static objects, platforms and trench lines, so they go before deleteStaticWorld
    // deletes those.
    blockGrid->deleteBlocks();
    objectRegistry->mutableStaticSpawnPoints().clear();
    objectRegistry->mutableMobileSpawnPoints().clear();
    // Loose items go before the count of static objects: a dropped shield
    // holds one.
    objectRegistry->deleteFreeWeapons();
    objectRegistry->deleteGrenades();
    objectRegistry->deleteCarryItems();
    deleteAndClear(hud);
    // The soldiers' AIs end their behaviour trees while the soldiers exist.
    if (objectRegistry->getAiSystem())
        objectRegistry->getAiSystem()->deleteFighterAis();
    objectRegistry->deleteCharacters();
    objectRegistry->deleteRemovedCharacters();
    objectRegistry->deleteVehicles();
    std::vector<VehicleSpawnRecord>& vehicleSpawnPoints = objectRegistry->mutableVehicleSpawnPoints();
    for (VehicleSpawnRecord& point : vehicleSpawnPoints) {
        // The vehicles have just been deleted, so the records must not keep pointers to them.
        point.boundVehicle = nullptr;
        point.boundVehicles.clear();
    }
    deleteStaticWorld();
    // A number above zero shows that static objects of this game are still alive after the
    // deletion.
    log("check = " + std::to_string(StaticObject::getLiveCount(this)));
    contentTables->deleteModels();
    deleteAndClear(bodyParticles);
    // Bullets and visual items leave the item particles first.
    objectRegistry->deleteBullets();
    objectRegistry->deleteVisualItems();
    deleteAndClear(itemParticles);
    blockGrid->resetWorld();
    blockGrid->deleteFog();
    deleteAndClear(inputHandler);
    deleteAndClear(crosshair);
    contentTables->deleteDefinitions();
    // The players' records outlive the definitions their counters run.
    for (UserStats& record : userStats)
        record.installMonitors();
    // The visual manager created the effect system, so the effect system goes first.
    deleteAndClear(effectSystem);
    deleteAndClear(visualManager);
    deleteAndClear(auralManager);
    blockGrid->deleteNetworks();
    objectRegistry->deleteWorldSituation();
    deleteAndClear(summaryStats);

    // Objects the steps above leave to their users: persons and squads refer
    // to characters, factions to bases and blocks, Interaction and GameInput
    // to the game's lists, so they go last and a map change leaks nothing.
    objectRegistry->deleteTeamInfos();
    objectRegistry->deletePersons();
    objectRegistry->deleteGovernAreas();
    objectRegistry->deleteInteraction();
    deleteAndClear(gameInput);
    objectRegistry->deleteAiSystem();
    objectRegistry->deleteFactions();

    Ogre::ResourceGroupManager* resources = Ogre::ResourceGroupManager::getSingletonPtr();
    // Ogre throws when asked to destroy a group that does not exist, so the group is looked up
    // first.
    if (resources && resources->resourceGroupExists(ContentTables::getSessionResourceGroup())) {
        resources->destroyResourceGroup(ContentTables::getSessionResourceGroup());
    }
    ApplicationMode::uninit();
    log("game uninitialized");
}
