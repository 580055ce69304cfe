#include "game/Game.h"

#include "app/Application.h"
#include "app/Call.h"
#include "core/Log.h"
#include "metagame/MetaGameInterface.h"

Game::Game(Application* application) : ApplicationMode(application) {}

Game::~Game() { delete pendingCall; }

bool Game::keyPressed(const KeyEvent&) { return true; }
bool Game::keyReleased(const KeyEvent&) { return true; }

void Game::preInit() { log("game preinit"); }

void Game::init(const std::vector<std::string>& arguments) {
    log("game init start");
    ApplicationMode::init(arguments);
    reportLoadingProgress(this, "start", 0.0f);
    reportLoadingProgress(this, "done", 1.0f);
    if (pendingCall) {
        pendingCall->call(*this);
        delete pendingCall;
        pendingCall = nullptr;
    }
    log("game init done");
}

void Game::activate() {}

void Game::beforeExit() { log("save before exit?"); }

void Game::uninit() {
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
void Game::executeCommand(const std::string&) {}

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
