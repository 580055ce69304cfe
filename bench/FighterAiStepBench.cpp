#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "ai/steering/MoveTarget.h"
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
// The soldiers stand in a square grid two units apart west of the low wall
// by the South base, outside every network resolver, each sent 40 units
// east (over or round the wall).
const Ogre::Vector3 FIRST_SPOT(390.0f, 0.0f, 680.0f);
const float SPACING = 2.0f;
const Ogre::Vector3 TRIP(40.0f, 0.0f, 0.0f);

void addAiSoldiers(Game& game, int32_t count) {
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
        soldier->getController()->setRun(false);

        game.getAiSystem()->addFighterAi(soldier->getController(), soldier);
        FighterAi* ai = game.getAiSystem()->findFighterAi(soldier);
        ai->getMoveTarget()->arriveAt(spot + TRIP);
    }
}

// The AI passes of one 30 Hz step (two game updates) with the soldiers
// walking to their targets; the rest of the game's update runs outside the
// timing, with the AI switched off.
void BM_FighterAiStep(benchmark::State& state) {
    Ogre::LogManager logs;
    logs.createLog("FighterAiStepBench.log", true, false, true);
    TestSupport::TempFolder folder(true);
    std::filesystem::create_directory_symlink(std::string(ZKT_SOURCE_DIR) + "/media", folder.file("media"));
    TestSupport::EngineRoot root(true);
    TestSupport::ResourceGroup general("General", {"media"});
    Application app;
    Game game(&app);
    game.setMapResourceLocation("media/packages/vanilla/maps/crossing");
    game.preInit();
    app.prepareModeChange(&game, nullptr);
    addAiSoldiers(game, int32_t(state.range(0)));
    AiSystem* ai = game.getAiSystem();
    for (int32_t i = 0; i < 60; ++i)
        game.update(STEP);
    std::vector<float> starts;
    for (Character* soldier : game.getCharacters())
        starts.push_back(soldier->getPosition().x);

    for (auto _ : state) {
        state.PauseTiming();
        ai->setEnabled(false);
        game.update(STEP);
        game.update(STEP);
        ai->setEnabled(true);
        state.ResumeTiming();
        ai->update(2.0f * STEP);
    }

    // The soldiers that set off (a unit east or more): a check that the
    // figures measure walking soldiers.
    int32_t walked = 0;
    for (size_t i = 0; i < starts.size(); ++i)
        walked += game.getCharacters()[i]->getPosition().x > starts[i] + 1.0f ? 1 : 0;
    state.counters["walked"] = double(walked);
    game.uninit();
}

}  // namespace

// 10 s of play per run.
BENCHMARK(BM_FighterAiStep)
    ->Arg(100)
    ->Arg(400)
    ->ArgNames({"soldiers"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
