#pragma once

#include "tests/support/TempFolder.h"

#include <OgreLogManager.h>
#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Application;
class Character;
class Game;

namespace TestSupport {
class EngineRoot;
class ResourceGroup;
}  // namespace TestSupport

namespace BenchSupport {

// The demo map's game, built as the tests build it, in a temporary working
// folder that links the project's media; the engine logs to the named file
// only. The game is torn down with the object.
class DemoBattle {
public:
    explicit DemoBattle(const std::string& logName);
    ~DemoBattle();
    DemoBattle(const DemoBattle&) = delete;
    DemoBattle& operator=(const DemoBattle&) = delete;

    Game& game() { return *mGame; }
    // Soldiers of faction 0's first group with models, each bound to a person
    // and put into the (active) block he stands in, as the game will spawn
    // them: a square grid from the first spot on, spacing apart along x and z.
    std::vector<Character*> addSoldiers(int32_t count, const Ogre::Vector3& firstSpot, float spacing);

private:
    Ogre::LogManager mLogs;
    TestSupport::TempFolder mFolder{true};
    std::unique_ptr<TestSupport::EngineRoot> mRoot;
    std::unique_ptr<TestSupport::ResourceGroup> mGeneral;
    std::unique_ptr<Application> mApp;
    std::unique_ptr<Game> mGame;
};

}  // namespace BenchSupport
