#pragma once

class Application;
class ApplicationMode;
class GameMode;
class GameInputHandler;

namespace Aural {
class ManagerInterface;
}
namespace Visual {
class HudInterface;
class ManagerInterface;
}

// The presentation objects of the dedicated server: every one does nothing.
// The caller owns what these return.
ApplicationMode* createHeadlessIntro(Application* application);
Visual::HudInterface* createHud();
Visual::ManagerInterface* createVisualManager();
Aural::ManagerInterface* createAuralManager();
GameInputHandler* createGameInputHandler(GameMode* game);
