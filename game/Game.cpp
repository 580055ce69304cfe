#include "game/Game.h"

#include "app/Application.h"
#include "app/Call.h"
#include "app/Settings.h"
#include "app/headless/VisualHudInterface.h"
#include "app/commands/CommandParser.h"
#include "core/Log.h"
#include "factions/CallRequest.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "metagame/MetaGameInterface.h"
#include "progression/Journal.h"
#include "progression/ProfileManager.h"
#include "soldiers/Person.h"
#include "world/Fog.h"
#include "world/StaticObject.h"
#include "world/World.h"
#include "world/WorldBlock.h"

#include <OgreMath.h>

Game::Game(Application* application)
    : ApplicationMode(application), dayAngle(0.5f * Ogre::Math::PI), startingDayPhase(Ogre::Math::PI) {
    // Ids of the new battle's objects count from 0 again.
    Person::resetIdCounter();
    resetVehicleIdCounter();
    resetGrenadeIds();
    resetCarryItemIdCounter();
    resetWeaponIds();
    resetCallRequestIds();
    // Map objects get the same ids on every run; clients rely on them.
    StaticObject::resetIdCounter();

    profileManager = new ProfileManager();
    profileManager->setGame(this);
    settings = new Settings();
    settings->setGame(this);
    journal = new Journal();
    journal->setGame(this);

    tags[""] = 0;
    tags["default"] = 0;
}

Game::~Game() {
    delete journal;
    journal = nullptr;
    delete profileManager;
    profileManager = nullptr;
    delete settings;
    settings = nullptr;
    delete pendingCall;
    // uninit normally empties the grid first; a game torn down without it
    // (never initialised, or a failed start) must not leak its blocks.
    for (WorldBlock* block : worldBlocks) {
        delete block;
    }
}

bool Game::keyPressed(const KeyEvent&) { return true; }
bool Game::keyReleased(const KeyEvent&) { return true; }

void Game::preInit() { log("game preinit"); }

void Game::init(const std::vector<std::string>& arguments) {
    log("game init start");
    ApplicationMode::init(arguments);
    reportLoadingProgress(this, "start", 0.0f);
    settings->setPlayerMarker(true);
    settings->setScoreNotification(true);
    settings->read(true);
    log("settings loaded");
    reportLoadingProgress(this, "done", 1.0f);
    if (pendingCall) {
        pendingCall->call(*this);
        delete pendingCall;
        pendingCall = nullptr;
    }
    log("game init done");
}

void Game::activate() {
    if (hud)
        hud->refresh();
}

void Game::beforeExit() { log("save before exit?"); }

void Game::uninit() {
    settings->write();
    ApplicationMode::uninit();
    log("game uninitialized");
}

void Game::preTick() {}
void Game::tick(float) {}
void Game::frameUpdate(float) {}
void Game::update(float dt) { ApplicationMode::update(dt); }
void Game::renderUpdate(float) {}
bool Game::mousePressed(const MouseEvent&) { return true; }
bool Game::mouseReleased(const MouseEvent&) { return true; }
void Game::executeCommand(const std::string& line) {
    CommandParser parser;
    parser.registerCommands(this);
    parser.execute(line);
}

void Game::requestQuit() {
    log("quit game");
    mState = QUIT_REQUESTED;
    beforeExit();
    if (MetaGameInterface* metaGame = application()->metaGameInterface())
        metaGame->sendUserQuitEvent(true);
}

void Game::setPackages(const std::vector<std::string>& names) { packages = names; }
void Game::setWorkshopItems(const std::vector<uint64_t>& ids) { workshopItems = ids; }

void Game::setPendingCall(Call* call) {
    if (call != pendingCall)
        delete pendingCall;
    pendingCall = call;
}

void Game::setMapResourceLocation(const std::string& location) { mapResourceLocation = location; }
void Game::setCustomMapConfig(const std::string& text) { customMapConfig = text; }

void Game::stopOnline(bool) {}
