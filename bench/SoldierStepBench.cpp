#include "app/Application.h"
#include "config/SoldierGroup.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Person.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"
#include "world/WorldBlock.h"

#include <benchmark/benchmark.h>

#include <OgreLogManager.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float STEP = 1.0f / 60.0f;
// The flat dry ground of the North base; the soldiers stand in a square grid
// from here on, two units apart, and walk east.
const Ogre::Vector3 FIRST_SPOT(500.0f, 0.0f, 260.0f);
const float SPACING = 2.0f;

// Soldiers of faction 0's first group with models, each bound to a person and
// put into the (active) block he stands in, as the game will spawn them.
void addSoldiers(Game& game, int32_t count, bool walking) {
    Faction* faction = game.getFaction(0);
    const SoldierGroup* group = nullptr;
    for (const auto& entry : faction->getSoldierGroups())
        if (!group && !entry.second->getModels().empty())
            group = entry.second.get();
    const int32_t side = int32_t(std::ceil(std::sqrt(float(count))));
    for (int32_t i = 0; i < count; ++i) {
        Character* soldier = game.createCharacter(group->getModels()[0].name, 0, group->getId(), faction->getColour());
        Person* person = game.createPerson();
        person->setFactionId(0);
        person->setSoldierGroup(group->getId());
        soldier->setPerson(person);
        GameTestAccess::characters(game).push_back(soldier);

        Ogre::Vector3 spot = FIRST_SPOT + Ogre::Vector3(SPACING * float(i % side), 0.0f, SPACING * float(i / side));
        spot.y = game.getGroundHeightWithObject(spot, nullptr, nullptr);
        WorldBlock* block = game.getBlockAt(spot);
        block->addCharacter(soldier);
        person->setWorldBlock(block);
        GameTestAccess::activateBlock(*block);
        soldier->setPosition(spot);
        if (walking) {
            soldier->getController()->setRun(false);
            soldier->getController()->setMoveDirection(Ogre::Vector3::UNIT_X);
        }
    }
}

// The game's 1/60 s update on the demo map with the soldiers: the game and
// the soldiers are made outside the timing, one second of settling first.
void BM_SoldierStep(benchmark::State& state) {
    Ogre::LogManager logs;
    logs.createLog("SoldierStepBench.log", true, false, true);
    TestSupport::TempFolder folder(true);
    std::filesystem::create_directory_symlink(std::string(ZKT_SOURCE_DIR) + "/media", folder.file("media"));
    TestSupport::EngineRoot root(true);
    TestSupport::ResourceGroup general("General", {"media"});
    Application app;
    Game game(&app);
    game.setMapResourceLocation("media/packages/vanilla/maps/crossing");
    game.preInit();
    app.prepareModeChange(&game, nullptr);
    addSoldiers(game, int32_t(state.range(0)), state.range(1) != 0);
    for (int32_t i = 0; i < 60; ++i)
        game.update(STEP);

    std::vector<float> starts;
    for (Character* soldier : game.getCharacters())
        starts.push_back(soldier->getPosition().x);

    for (auto _ : state)
        game.update(STEP);

    // The soldiers that walked (a unit east or more) and those on the ground:
    // a check that the figures measure what they say.
    int32_t walked = 0;
    int32_t onGround = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const Character& soldier = *game.getCharacters()[i];
        walked += soldier.getPosition().x > starts[i] + 1.0f ? 1 : 0;
        onGround += soldier.isOnGround() ? 1 : 0;
    }
    state.counters["walked"] = double(walked);
    state.counters["on_ground"] = double(onGround);
    state.SetLabel(state.range(1) ? "walking" : "standing");
    game.uninit();
}

}  // namespace

// 10 s of play per run; a step has 16.7 ms.
BENCHMARK(BM_SoldierStep)
    ->ArgsProduct({{100, 400}, {0, 1}})
    ->ArgNames({"soldiers", "walking"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);
