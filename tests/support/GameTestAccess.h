#pragma once

#include "game/Game.h"
#include "soldiers/Character.h"
#include "tests/support/FlatTerrain.h"
#include "world/BlockGrid.h"
#include "world/World.h"
#include "world/WorldBlock.h"

#include <memory>
#include <string>
#include <vector>

// Reaches the game's registries so tests can lay out a battle without the
// subsystems that normally fill them.
struct GameTestAccess {
    // The 30 by 30 grid over a world of the default size, without terrain.
    static void buildGrid(Game& game) {
        game.blockGrid->resetWorld(new World(game.blockGrid.get(), &game));
        game.createWorldBlocks();
    }
    // The grid over flat terrain: a square world of the given size whose
    // ground lies at the given height (0 or more) everywhere.
    static void buildFlatGrid(Game& game, float size, float height) {
        game.blockGrid->resetWorld(new World(game.blockGrid.get(), &game));
        TestSupport::loadFlatTerrain(*game.blockGrid->getWorld(), size, height);
        game.createWorldBlocks();
    }
    // Machine ids 0 .. count - 1 with inactive records and empty statistics.
    static void addMachines(Game& game, int32_t count) {
        for (int32_t id = int32_t(game.userCharacters.size()); id < count; ++id) {
            game.userCharacters.push_back(nullptr);
            game.userInitData.emplace_back();
            game.userStats.emplace_back(id, false, &game);
            game.userMatchStats.emplace_back(id, false, &game);
        }
    }
    static std::vector<UserInitData>& userInitData(Game& game) { return game.userInitData; }
    static std::vector<Character*>& characters(Game& game) { return game.objectRegistry->characters; }
    static std::map<int32_t, std::vector<Character*>>& removedCharacters(Game& game) {
        return game.objectRegistry->removedCharacters;
    }
    // The characters in play and in the pools, which only the game's uninit
    // deletes otherwise.
    static void deleteCharacters(Game& game) {
        for (Character* character : game.objectRegistry->characters)
            delete character;
        game.objectRegistry->characters.clear();
        for (auto& pool : game.objectRegistry->removedCharacters) {
            for (Character* character : pool.second)
                delete character;
        }
        game.objectRegistry->removedCharacters.clear();
    }
    static std::vector<Character*>& userCharacters(Game& game) { return game.userCharacters; }
    static bool& noSimulation(Game& game) { return game.noSimulation; }
    static Settings*& settings(Game& game) { return game.settings; }
    // Not owned by the game until its uninit: a test that sets one clears it.
    static Interaction*& interaction(Game& game) { return game.objectRegistry->interaction; }
    static GameInput*& gameInput(Game& game) { return game.gameInput; }
    // 0 or more while the match-end countdown runs.
    static float& matchEndCountdown(Game& game) { return game.matchEndCountdown; }
    static bool& gameOver(Game& game) { return game.gameOver; }
    static bool& winTimerRunning(Game& game) { return game.winTimerRunning; }
    // A mirroring client.
    static bool& slaveMode(Game& game) { return game.slaveMode; }
    static std::vector<UserStats>& factionStats(Game& game) { return game.factionStats; }
    static std::vector<CombatEvent>& combatEvents(Game& game) { return game.blockGrid->combatEvents; }
    static std::vector<Vehicle*>& vehicles(Game& game) { return game.objectRegistry->vehicles; }
    static std::vector<Grenade*>& grenades(Game& game) { return game.objectRegistry->grenades; }
    static TeamInfoTable& teamInfos(Game& game) { return game.objectRegistry->teamInfos; }
    // Not owned by the game until its uninit: a test that sets one clears it.
    static AiSystem*& aiSystem(Game& game) { return game.objectRegistry->aiSystem; }
    static std::vector<GovernArea*>& governAreas(Game& game) { return game.objectRegistry->governAreas; }
    static std::map<int32_t, Faction*>& factions(Game& game) { return game.objectRegistry->factions; }
    static std::vector<StaticObject*>& staticObjects(Game& game) { return game.objectRegistry->staticObjects; }
    // The soundtrack file the game plays (empty: none).
    static std::string& soundtrack(Game& game) { return game.soundtrack; }
    static std::vector<std::pair<std::string, Ogre::ColourValue>>& scoreEntries(Game& game) {
        return game.scoreEntries;
    }
    static ServerSettings& serverSettings(Game& game) { return game.serverSettings; }
    static ServerListClient* serverListClient(Game& game) { return game.serverListClient; }
    // Owned by the game: a host set here is deleted with it.
    static Network::Host*& networkHost(Game& game) { return game.networkHost; }
    static UserStats*& summaryStats(Game& game) { return game.summaryStats; }
    static ChatLog*& chatLog(Game& game) { return game.chatLog; }
    static Visual::HudInterface*& hud(Game& game) { return game.hud; }
    static Visual::EffectSystemInterface*& effectSystem(Game& game) { return game.effectSystem; }
    static Aural::ManagerInterface*& auralManager(Game& game) { return game.auralManager; }
    static std::vector<BulletSpec*>& bulletSpecs(Game& game) { return game.contentTables->getBulletSpecs(); }
    static std::vector<CallSpec*>& callSpecs(Game& game) { return game.contentTables->getCallSpecs(); }
    static std::vector<VehicleSpec*>& vehicleSpecs(Game& game) { return game.contentTables->getVehicleSpecs(); }
    static std::vector<VisualItemSpec*>& visualItemSpecs(Game& game) { return game.contentTables->getVisualItems(); }
    static GameInputHandler*& inputHandler(Game& game) { return game.inputHandler; }
    // Owned by the game: a test that replaces it deletes the old one.
    static Journal*& journal(Game& game) { return game.journal; }
    static float& commanderMessageLevel(Game& game) { return game.commanderMessageLevel; }
    static std::vector<WeaponSpec*>& weaponSpecs(Game& game) { return game.contentTables->getWeaponSpecs(); }
    static std::map<std::string, ModelBlueprint*>& models(Game& game) { return game.contentTables->models; }
    static std::vector<GrenadeSpec*>& grenadeSpecs(Game& game) { return game.contentTables->getProjectileSpecs(); }
    static std::vector<CarryItemSpec*>& carryItemSpecs(Game& game) { return game.contentTables->getCarryItemSpecs(); }
    static std::vector<SquadConfig*>& squadConfigs(Game& game) { return game.contentTables->getSquadConfigs(); }
    static Verlet::ParticleSystem*& bodyParticles(Game& game) { return game.bodyParticles; }
    static Verlet::ParticleSystem*& itemParticles(Game& game) { return game.itemParticles; }
    static std::string& mapConfigName(Game& game) { return game.mapConfigName; }
    // Filled by init in a running game; a test lends its own (only uninit
    // deletes them).
    static Visual::ManagerInterface*& visualManager(Game& game) { return game.visualManager; }
    // Not owned by the game until its uninit: a test that sets one clears it.
    static WorldSituation*& worldSituation(Game& game) { return game.objectRegistry->worldSituation; }
    static RoadNetwork*& roadNetwork(Game& game) { return game.blockGrid->roadNetwork; }
    static std::vector<StaticObjectSpec*>& staticObjectSpecs(Game& game) {
        return game.contentTables->getStaticObjectSpecs();
    }
    static std::set<std::string>& layerTags(Game& game) { return game.contentTables->layerTags; }
    // Owned by the game: a test that replaces it deletes the old one.
    static ProfileManager*& profileManager(Game& game) { return game.profileManager; }
    static std::vector<UserStats>& userStats(Game& game) { return game.userStats; }
    static std::set<std::string>& friendNames(Game& game) { return game.friendNames; }
    static RoadNetwork*& waterNetwork(Game& game) { return game.blockGrid->waterNetwork; }
    static RoadNetwork*& groundNetwork(Game& game) { return game.blockGrid->groundNetwork; }
    // Switches a block on without materialising anything: for tests that
    // put soldiers into a block themselves.
    static void activateBlock(WorldBlock& block) { block.setActive(true); }
    static float worldObjectsProgress(double share) { return Game::worldObjectsProgress(share); }
};

namespace TestSupport {

// A game without an application on the 30 by 30 grid, made before the
// members that size themselves by the grid (an interaction's block streams).
struct GridGame {
    GridGame() { GameTestAccess::buildGrid(game); }
    Game game{nullptr};
};

}  // namespace TestSupport
