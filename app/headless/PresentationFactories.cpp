/*
 * Allocates a new object on each call and keeps no pointer to it, so two calls never share an
 * instance.
 */
#include "app/headless/PresentationFactories.h"

#include "app/HeadlessIntro.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/GameInputHandler.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualManagerInterface.h"

ApplicationMode* createHeadlessIntro(Application* application) { return new HeadlessIntro(application); }

Visual::HudInterface* createHud() { return new Visual::HudInterface(); }

Visual::ManagerInterface* createVisualManager() { return new Visual::ManagerInterface(); }

Aural::ManagerInterface* createAuralManager() { return new Aural::ManagerInterface(); }

// A new handler's game is null, so it is set here, before the caller gets the handler.
GameInputHandler* createGameInputHandler(GameMode* game) {
    GameInputHandler* handler = new GameInputHandler();
    handler->setGame(game);
    return handler;
}
