/*
 * Checks what commands learn of a game through GameBinding: the counts of its weapon and grenade
 * lists, its players, and the warnings go_stealth logs when those lists are too short. BoundGame
 * owns the specs and lends the game pointers to them, and each test then reads the same game
 * through a binding. The log capture must exist before the command runs, as the warnings are read
 * back from it.
 */
#include "app/commands/CommandParser.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "game/GameBinding.h"
#include "progression/UserStats.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A game with the content lists and machines the commands read; the
// definitions stay the test's.
struct BoundGame {
    explicit BoundGame(size_t weaponCount, size_t grenadeCount) : weapons(weaponCount), grenades(grenadeCount) {
        for (WeaponSpec& weapon : weapons)
            GameTestAccess::weaponSpecs(game).push_back(&weapon);
        for (GrenadeSpec& grenade : grenades)
            GameTestAccess::grenadeSpecs(game).push_back(&grenade);
    }
    // Members die in reverse order, specs before the game, so its lists are emptied while the
    // pointers still hold.
    ~BoundGame() {
        GameTestAccess::weaponSpecs(game).clear();
        GameTestAccess::grenadeSpecs(game).clear();
    }

    Game game{nullptr};
    std::vector<WeaponSpec> weapons;
    std::vector<GrenadeSpec> grenades;
};

}  // namespace

TEST(GameBinding, AnswersTheLoadedCountsForGoStealth) {
    struct Case {
        size_t weapons;
        size_t grenades;
        std::vector<std::string> warnings;
    };
    // With 5 weapons the last index is 4, so 7 is missing; 8 and 2 are the smallest counts holding
    // indices 7 and 1.
    const Case cases[] = {
        {8, 2, {}},
        {5, 1,
         {"WARNING, go_stealth, no weapon of index 7", "WARNING, go_stealth, no grenade of index 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapons);
        TestSupport::LogCapture capture;
        BoundGame bound(c.weapons, c.grenades);
        Commands::GameBinding binding(bound.game);
        EXPECT_EQ(binding.getWeaponSpecCount(), int32_t(c.weapons));
        EXPECT_EQ(binding.getGrenadeSpecCount(), int32_t(c.grenades));
        CommandParser parser;
        parser.registerCommands(&bound.game);
        parser.execute("go_stealth");
        std::vector<std::string> warnings;
        for (const std::string& line : capture.lines())
            if (line.rfind("WARNING, go_stealth", 0) == 0)
                warnings.push_back(line);
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST(GameBinding, ListsThePlayersOfActiveMachinesButNotTheServer) {
    BoundGame bound(0, 0);
    GameTestAccess::addMachines(bound.game, 3);
    std::vector<UserInitData>& users = GameTestAccess::userInitData(bound.game);
    // Slot 0 is the server's and stays out though marked active; machine 1 is listed though its
    // user is not.
    users[0].setActive(true);
    users[2].setActive(true);
    users[2].name = "Ann";
    users[2].faction_id = 1;
    Commands::GameBinding binding(bound.game);
    const std::vector<Commands::PlayerRecord> players = binding.getPlayers();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].machineId, 1);
    EXPECT_FALSE(players[0].user.isActive());
    EXPECT_EQ(players[1].machineId, 2);
    EXPECT_EQ(players[1].user.name, "Ann");
    EXPECT_EQ(players[1].user.faction_id, 1);
}
