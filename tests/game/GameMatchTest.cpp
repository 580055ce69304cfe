/*
 * Runs the match rules of Game against small battles built in code and checks soldier capacity,
 * first soldiers, reinforcements, division of bases, faction borders and match end. A battle
 * fixture sets up factions, bases and default match settings on one flat world, and each case
 * builds its own so that owners and timers do not carry over. Tests set owners and settings first,
 * then call one Game step, then read the game's state back. Wins, losses and messages pass through
 * a recording interaction that the fixture puts in place of the kit's, so their order can be
 * compared as text.
 */
#include "game/Game.h"

#include "core/RandomGenerator.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/Placement.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::SoldierKit;

namespace {

// Used both to build the kit's world and to place bases; the two must agree, or the block centres
// below would miss the grid.
const float MATCH_WORLD_SIZE = 1024.0f;

Ogre::Vector3 matchBlockCentre(int32_t column, int32_t row) {
    const float block = MATCH_WORLD_SIZE / 30.0f;
    return Ogre::Vector3((float(column) + 0.5f) * block, 0.0f, (float(row) + 0.5f) * block);
}

// Counts the wins, losses and messages the match rules ask for, and applies
// them as the game's own interaction does.
class MatchInteraction : public TestSupport::RecordingInteraction {
public:
    explicit MatchInteraction(Game* game) : RecordingInteraction(game) {}
    void factionWon(int32_t factionId, int32_t winType, bool replaying) override {
        // Recorded before the call is passed on, so anything that call triggers in turn is listed
        // after it.
        calls.push_back("won " + std::to_string(factionId) + " " + std::to_string(winType));
        Interaction::factionWon(factionId, winType, replaying);
    }
    void factionLost(int32_t factionId, int32_t lossType, bool replaying) override {
        calls.push_back("lost " + std::to_string(factionId) + " " + std::to_string(lossType));
        Interaction::factionLost(factionId, lossType, replaying);
    }
    // Only recorded, not passed on. The unnamed parameters do not reach the text, so tests cannot
    // tell messages apart by position or duration.
    void showMessage(bool, const std::string& key, int32_t factionId, const Ogre::Vector3&, float,
                     const Replacements& replacements, Character*, bool) override {
        std::string call = "message " + key + " " + std::to_string(factionId);
        // Pairs are appended in the container's own order, and the expected strings in the tests
        // depend on that order.
        for (const auto& replacement : replacements)
            call += " " + replacement.first + "=" + replacement.second;
        calls.push_back(call);
    }
};

// A battle of the given number of factions on flat ground with bases at the
// given blocks, each block given to its nearest base.
struct MatchBattle {
    // The order matters: bases must exist before blocks can be given to the nearest one. The kit's
    // faction 0 is relied on, hence the loop from 1.
    MatchBattle(int32_t factionCount, const std::vector<std::pair<int32_t, int32_t>>& baseBlocks) {
        for (int32_t i = 1; i < factionCount; ++i)
            kit.addFaction(i);
        for (size_t i = 0; i < baseBlocks.size(); ++i) {
            const std::string name = "base" + std::to_string(i);
            game.createBase(matchBlockCentre(baseBlocks[i].first, baseBlocks[i].second),
                            Ogre::Vector3(20.0f, 0.0f, 20.0f), name, name, -1, true);
        }
        game.assignBlocksToBases();
        // One default entry per faction replaces whatever was there, so a test changes only the
        // settings it is about.
        game.getMatchSettings().factions.assign(size_t(factionCount), FactionMatchSettings());
        // The game holds a plain pointer to this fixture's member from here on, which the
        // destructor has to take back.
        GameTestAccess::interaction(game) = &interaction;
    }
    // Members are destroyed in reverse order, the interaction before the kit with its game.
    // Handing the kit's interaction back here keeps the game from holding a pointer to a destroyed
    // object while it shuts down, and the soldiers' slots are cleared down to one empty entry.
    ~MatchBattle() {
        GameTestAccess::userCharacters(game).assign(1, nullptr);
        GameTestAccess::interaction(game) = kit.interaction.get();
    }
    // Owners are given by base index. A shorter list leaves the later bases as they were; a longer
    // one would index past the registry's list.
    void own(const std::vector<int32_t>& owners) {
        for (size_t i = 0; i < owners.size(); ++i)
            game.getRegistry().getGovernAreas()[i]->setOwnerId(owners[i]);
    }
    std::vector<int32_t> owners() const {
        std::vector<int32_t> result;
        for (const GovernArea* base : game.getRegistry().getGovernAreas())
            result.push_back(base->getOwnerId());
        return result;
    }
    // Machines 1 .. with a living soldier of each listed faction.
    void addUsers(const std::vector<int32_t>& factionIds) {
        // One machine more than there are players, because slot 0 stays without a soldier from
        // here and player i goes into slot i + 1.
        GameTestAccess::addMachines(game, int32_t(factionIds.size()) + 1);
        for (size_t i = 0; i < factionIds.size(); ++i) {
            Person* person = kit.makePerson();
            person->setFactionId(factionIds[i]);
            GameTestAccess::userCharacters(game)[i + 1] = kit.makeSoldier(person);
        }
    }
    // The reference points into the settings vector, so it must not be kept across a resize, and
    // the index must be below the current number of entries.
    FactionMatchSettings& faction(int32_t index) { return game.getMatchSettings().factions[size_t(index)]; }

    // Declared first because the game reference and the interaction below are both initialised
    // from it.
    SoldierKit kit{MATCH_WORLD_SIZE};
    Game& game = kit.game;
    MatchInteraction interaction{&game};
};

// Lays bases out six to a row, five blocks apart, starting at block (2, 3). Base 7 lands at column
// 2 + 5 * 1 = 7, row 3 + 5 * 1 = 8. Up to 36 bases stay inside the 30 by 30 grid.
std::vector<std::pair<int32_t, int32_t>> baseRow(int32_t count) {
    std::vector<std::pair<int32_t, int32_t>> blocks;
    for (int32_t i = 0; i < count; ++i)
        blocks.emplace_back(2 + 5 * (i % 6), 3 + 5 * (i / 6));
    return blocks;
}

}  // namespace

// Checks the constant model with player balance, then the model that follows bases held and comms,
// then the ways a faction ends up with no capacity.
TEST(GameMatchTest, CapacityFollowsTheModelBasesCommsAndPlayers) {
    {
        SCOPED_TRACE("constant model with player balance");
        MatchBattle battle(3, baseRow(1));
        MatchSettings& settings = battle.game.getMatchSettings();
        settings.soldier_capacity_model = false;
        settings.max_soldiers = 300;
        settings.player_ai_compensation = 4.0f;
        settings.player_ai_reduction = 1.0f;
        battle.faction(1).capacity_offset = 10.0f;
        battle.faction(2).capacity_multiplier = 0.5f;
        // Two players on faction 0, none on 1, one on 2. Each share is 300 / 3 = 100. Faction 0
        // loses 1 per player: 98. Faction 1 gets its offset of 10 and 4 for each of the two
        // players it is short of faction 0: 118. Faction 2 is halved to 50, gains 4 for one player
        // short and loses 1 for its own: 53.
        battle.addUsers({0, 0, 2});
        EXPECT_EQ(battle.game.getSoldierCapacity(0), 98);
        EXPECT_EQ(battle.game.getSoldierCapacity(1), 118);
        EXPECT_EQ(battle.game.getSoldierCapacity(2), 53);
        // A player joining is put where the fewest play.
        EXPECT_EQ(battle.game.chooseUserFaction(0), 0);
        EXPECT_EQ(battle.game.chooseUserFaction(7), 1);
    }
    struct Case {
        const char* what;
        int32_t maxSoldiers;
        int32_t bases;
        int32_t held;
        bool comms;
        int32_t capacity;
    };
    // Capacity is not simply proportional to bases: with 400 soldiers, one base of ten gives 50
    // rather than 40, and all ten give 300 rather than 400. Holding no base gives 0, and so does a
    // negative maximum.
    const Case cases[] = {
        {"3 of 8 bases", 400, 8, 3, true, 164},
        {"1 of 10 bases", 400, 10, 1, true, 50},
        {"all 10 bases", 400, 10, 10, true, 300},
        {"no base", 400, 10, 0, true, 0},
        // A share of 50 becomes 26 (x 0.75 x 0.7), 32 with one base held.
        {"comms off, one base", 500, 10, 1, false, 32},
        {"no AI", -1, 10, 5, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchBattle battle(2, baseRow(c.bases));
        battle.game.getMatchSettings().max_soldiers = c.maxSoldiers;
        // Faction 1 owns everything at first; faction 0 then takes the first bases up to the
        // number held.
        std::vector<int32_t> owners(size_t(c.bases), 1);
        for (int32_t i = 0; i < c.held; ++i)
            owners[size_t(i)] = 0;
        battle.own(owners);
        if (!c.comms)
            battle.game.getRegistry().getFaction(0)->updateComms(false, false);
        EXPECT_EQ(battle.game.getSoldierCapacity(0), c.capacity);
    }
    {
        SCOPED_TRACE("a neutral faction");
        MatchBattle battle(2, baseRow(2));
        battle.own({0, 1});
        // A multiplier of 0 is what makes a faction neutral in these tests, even though it still
        // owns a base.
        battle.faction(1).capacity_multiplier = 0.0f;
        EXPECT_TRUE(battle.game.hasZeroCapacity(1));
        EXPECT_EQ(battle.game.getSoldierCapacity(1), 0);
        // Players are never sent to it, nor does it count for the balance.
        EXPECT_EQ(battle.game.chooseUserFaction(1), 0);
        // An index without settings has no capacity.
        battle.game.getMatchSettings().factions.resize(1);
        EXPECT_EQ(battle.game.getSoldierCapacity(1), 0);
    }
}

// A match's first soldiers: 80 % of each side's capacity, truncated, plus
// its over-capacity count, which may be negative; a total of 0 or less
// fields nobody, and a side without capacity fields nobody whatever its
// count.
TEST(GameMatchTest, FirstSoldiersAreFourFifthsOfTheCapacityAndTheOverCapacity) {
    struct Case {
        const char* what;
        int32_t maxSoldiers;
        int32_t overCapacity;
        int32_t persons;
    };
    // Constant model over three factions: capacity 31 each, 24.8 of it.
    const Case cases[] = {
        {"four fifths, truncated", 93, 0, 24},
        {"three over", 93, 3, 27},
        {"two under", 93, -2, 22},
        {"under by more than the share", 93, -30, 0},
        {"no AI: only the over-capacity", -1, 4, 4},
        {"no AI and under", -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchBattle battle(3, baseRow(3));
        battle.own({0, 1, 2});
        MatchSettings& settings = battle.game.getMatchSettings();
        settings.soldier_capacity_model = false;
        settings.max_soldiers = c.maxSoldiers;
        battle.faction(0).initial_over_capacity = c.overCapacity;
        battle.faction(1).initial_over_capacity = 2;
        // The neutral faction still counts in the division, so the others get 93 / 3 = 31 and not
        // 46. Its multiplier of 0 also cancels its over-capacity of 5, whereas a capacity of 0
        // caused by a negative maximum leaves the over-capacity in force.
        battle.faction(2).capacity_multiplier = 0.0f;
        battle.faction(2).initial_over_capacity = 5;
        // Confirms the starting capacity first, so a wrong count below points at the fielding of
        // soldiers and not at the capacity.
        ASSERT_EQ(battle.game.getSoldierCapacity(0), c.maxSoldiers < 0 ? 0 : 31);
        battle.game.createInitialPersons();
        std::vector<int32_t> persons(3, 0);
        for (const Person* person : battle.game.getRegistry().getPersons())
            ++persons[size_t(person->getFactionId())];
        EXPECT_EQ(persons[0], c.persons);
        // Faction 1 has an over-capacity of 2 in every case: 24 + 2 = 26, or just 2 without AI.
        EXPECT_EQ(persons[1], c.maxSoldiers < 0 ? 2 : 26);
        EXPECT_EQ(persons[2], 0) << "a side without capacity";
    }
}

TEST(GameMatchTest, ReinforcementsCloseTheDeficitInSteps) {
    struct Case {
        int32_t maxSoldiers;
        int32_t spawned;
        int32_t afterSecondPass;
    };
    // Constant model over two factions: capacities 100 and 31.
    for (const Case& c : {Case{200, 4, 8}, Case{62, 2, 3}}) {
        SCOPED_TRACE(c.maxSoldiers);
        MatchBattle battle(2, baseRow(2));
        battle.own({0, 1});
        battle.kit.addSoldierModel(battle.game.getRegistry().getFaction(0));
        // Faction 1 gets neither a soldier model nor a spawn point here; being neutral, it needs
        // no reinforcements. It still takes its half of the maximum.
        battle.faction(1).capacity_multiplier = 0.0f;
        MatchSettings& settings = battle.game.getMatchSettings();
        settings.soldier_capacity_model = false;
        settings.max_soldiers = c.maxSoldiers;
        settings.vehicles = false;
        Placement placement;
        placement.position = battle.game.getRegistry().getGovernAreas()[0]->getWorldBlock()->getCenter();
        battle.game.addStaticSpawnPoint(placement, false, 0);
        // The first pass comes at once, even with a single frame's time.
        battle.game.updateReinforcements(1.0f / 60.0f);
        EXPECT_EQ(battle.game.countLivingSoldiers(0), c.spawned);
        // The next pass waits three seconds.
        battle.game.updateReinforcements(2.9f);
        EXPECT_EQ(battle.game.countLivingSoldiers(0), c.spawned);
        // 2.9 + 0.2 = 3.1 seconds since the first pass, just over the wait.
        battle.game.updateReinforcements(0.2f);
        EXPECT_EQ(battle.game.countLivingSoldiers(0), c.afterSecondPass);
    }
}

// Covers a faction with a fixed number of bases beside a flexible one, two fixed factions that
// leave bases over, and a first base that does not exist.
TEST(GameMatchTest, DivisionGrowsFromTheFirstBases) {
    const std::vector<std::pair<int32_t, int32_t>> row = {{2, 15}, {7, 15}, {12, 15}, {17, 15}, {22, 15}, {27, 15}};
    {
        SCOPED_TRACE("two wanted, the rest shared");
        TestSupport::LogCapture capture;
        MatchBattle battle(2, row);
        battle.faction(0).initial_bases = {0};
        battle.faction(0).initial_occupied_bases = 2;
        battle.faction(1).initial_bases = {5};
        battle.game.divideBases();
        // Faction 0 grows from base 0 to its neighbour and stops at two; faction 1 has no fixed
        // number and takes the other four.
        EXPECT_EQ(battle.owners(), (std::vector<int32_t>{0, 0, 1, 1, 1, 1}));
        EXPECT_FALSE(capture.containsText("WARNING, problem at start"));
    }
    {
        SCOPED_TRACE("everyone fixed at one base");
        TestSupport::LogCapture capture;
        MatchBattle battle(2, row);
        battle.faction(0).initial_bases = {0};
        battle.faction(0).initial_occupied_bases = 1;
        battle.faction(1).initial_bases = {5};
        battle.faction(1).initial_occupied_bases = 1;
        battle.game.divideBases();
        // Both factions ask for one base, which leaves four of six without a taker. Faction 0 is
        // turned into the filler: its wanted number is reset to 0 and it receives bases 1 to 4.
        EXPECT_EQ(battle.owners(), (std::vector<int32_t>{0, 0, 0, 0, 0, 1}));
        EXPECT_TRUE(capture.contains("also, none of the factions had flexible initial bases to work as a filler,"));
        EXPECT_EQ(battle.game.getMatchSettings().factions[0].initial_occupied_bases, 0);
    }
    {
        SCOPED_TRACE("a base id out of range: a home by a drawn point");
        TestSupport::LogCapture capture;
        MatchBattle battle(2, row);
        battle.faction(1).initial_bases = {5};
        battle.faction(1).initial_occupied_bases = 1;
        // The bases are numbered 0 to 5, so 9 names none of them.
        battle.faction(0).initial_bases = {9};
        // Faction 0 finds a home by the drawn point, then takes the rest.
        battle.game.divideBases();
        // The home is drawn at random, so only what holds for any draw is checked: no base stays
        // unowned and faction 1 keeps base 5.
        for (int32_t owner : battle.owners())
            EXPECT_NE(owner, -1);
        EXPECT_EQ(battle.owners()[5], 1);
    }
}

TEST(GameMatchTest, DivisionByTheMapsIndices) {
    const std::vector<std::pair<int32_t, int32_t>> row = {{2, 15}, {12, 15}, {22, 15}, {27, 15}};
    struct Case {
        const char* what;
        int32_t randomize;
        bool neutral;
    };
    for (const Case& c : {Case{"kept", 0, false}, Case{"shuffled beside a neutral", 1, true}}) {
        // Several seeds are tried because one draw could hide a fault: without shuffling the
        // result must not depend on the seed, and with it the rules below must hold for each.
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
            MatchBattle battle(3, row);
            // Indices 0 to 2 match the three factions; 5 matches none and tests the clean-up.
            const int32_t indices[] = {0, 1, 2, 5};
            for (size_t i = 0; i < 4; ++i)
                battle.game.getRegistry().getGovernAreas()[i]->setMapFactionIndex(indices[i]);
            battle.game.getMatchSettings().randomize_base_owner_faction_index = c.randomize;
            if (c.neutral)
                battle.faction(2).capacity_multiplier = 0.0f;
            // Seeded after the battle is built, so random draws made during setup do not shift
            // those of the division.
            seedRandom(seed);
            battle.game.divideBases();
            const std::vector<int32_t> owners = battle.owners();
            // The neutral last faction keeps its own base.
            EXPECT_EQ(owners[2], 2);
            if (!c.randomize) {
                EXPECT_EQ(owners[0], 0);
                EXPECT_EQ(owners[1], 1);
            } else {
                // A shuffle may also leave the order as it was, so the test asks only that
                // factions 0 and 1 do not share an owner's place and that the neutral is not mixed
                // in.
                EXPECT_NE(owners[0], owners[1]);
                EXPECT_LT(owners[0], 2);
                EXPECT_LT(owners[1], 2);
            }
            // An index the map's factions lack is dropped, and the base is
            // handed out as unowned.
            EXPECT_EQ(battle.game.getRegistry().getGovernAreas()[3]->getMapFactionIndex(), -1);
            EXPECT_NE(owners[3], -1);
        }
    }
}

TEST(GameMatchTest, BordersAreTheBlocksNextToAnotherOwner) {
    // Bases in columns 5 and 20 split the world between columns 12 and 13: column 12 is 7 blocks
    // from the first and 8 from the second, column 13 the reverse. With 30 rows, each side has a
    // border of 30 blocks.
    MatchBattle battle(2, {{5, 15}, {20, 15}});
    battle.own({0, 1});
    battle.game.updateBorders();
    const std::vector<WorldBlock*>& west = battle.game.getBlockGrid().getFactionBorderBlocks(0);
    const std::vector<WorldBlock*>& east = battle.game.getBlockGrid().getFactionBorderBlocks(1);
    ASSERT_EQ(west.size(), 30u);
    ASSERT_EQ(east.size(), 30u);
    for (const WorldBlock* block : west) {
        int32_t column = -1;
        int32_t row = -1;
        block->getGridIndex(column, row);
        EXPECT_EQ(block->getGovernArea(), battle.game.getRegistry().getGovernAreas()[0]);
        EXPECT_EQ(battle.game.getBlockGrid().getBlock(column + 1, row)->getGovernArea(),
                  battle.game.getRegistry().getGovernAreas()[1]);
    }
    // An unowned base borders for nobody; an owner without a faction list
    // is a broken invariant.
    battle.own({0, -1});
    battle.game.updateBorders();
    EXPECT_EQ(battle.game.getBlockGrid().getFactionBorderBlocks(0).size(), 30u);
    EXPECT_TRUE(battle.game.getBlockGrid().getFactionBorderBlocks(1).empty());
    battle.own({0, 5});
    // Must exist before the failing call, as the error is logged on the way to the exception.
    TestSupport::LogCapture capture;
    EXPECT_ANY_THROW(battle.game.updateBorders());
    EXPECT_TRUE(capture.contains("ERROR, accessing an invalid faction related to borders, index=5"));
}

// Checks when a faction is out, when the match is decided, and that a decided match is not
// reported again.
TEST(GameMatchTest, ConquestAndTheLastFactionStandingWin) {
    {
        SCOPED_TRACE("one faction never ends");
        MatchBattle battle(1, baseRow(2));
        battle.own({0, 0});
        battle.game.checkWinConditions();
        EXPECT_FALSE(battle.game.isGameOver());
        EXPECT_TRUE(battle.interaction.calls.empty());
    }
    {
        SCOPED_TRACE("conquest, once");
        MatchBattle battle(2, baseRow(2));
        battle.own({0, 0});
        battle.game.checkWinConditions();
        battle.game.checkWinConditions();
        // The loss is reported before the win, and the second check adds nothing.
        EXPECT_EQ(battle.interaction.calls, (std::vector<std::string>{"lost 1 0", "won 0 0"}));
        EXPECT_TRUE(battle.game.isGameOver());
        EXPECT_EQ(battle.game.getWinnerFactionId(), 0);
        EXPECT_FALSE(battle.game.getRegistry().getFaction(1)->isActive());
        EXPECT_FALSE(battle.game.isMatchEndCountdownRunning());
    }
    {
        SCOPED_TRACE("losing without bases, or not");
        MatchBattle battle(3, baseRow(3));
        // Faction 2 holds no base. Its setting alone decides whether that puts it out, and with
        // factions 0 and 1 still holding bases the match goes on either way.
        battle.own({0, 1, 1});
        battle.faction(2).lose_without_bases = false;
        battle.game.checkWinConditions();
        EXPECT_TRUE(battle.interaction.calls.empty());
        battle.faction(2).lose_without_bases = true;
        battle.game.checkWinConditions();
        EXPECT_EQ(battle.interaction.calls, (std::vector<std::string>{"lost 2 0"}));
        EXPECT_FALSE(battle.game.isGameOver());
    }
    {
        SCOPED_TRACE("beside a neutral");
        MatchBattle battle(2, baseRow(2));
        battle.own({0, 1});
        battle.faction(1).capacity_multiplier = 0.0f;
        battle.game.checkWinConditions();
        // The neutral still owns a base, yet does not stand in the way of the win, and no loss is
        // reported for it.
        EXPECT_EQ(battle.interaction.calls, (std::vector<std::string>{"won 0 0"}));
    }
}

// The timer runs while one faction holds all capturable bases; -1 means it is not running.
TEST(GameMatchTest, DefenseTimerFollowsTheHolderOfEveryCapturableBase) {
    MatchBattle battle(2, baseRow(3));
    Game& game = battle.game;
    game.getRegistry().getFaction(0)->setNames("Fernhill", "Greens");
    game.getMatchSettings().defense_win_time = 30.4f;
    // Base 2 no longer counts, so faction 0 needs only bases 0 and 1, although faction 1 owns base
    // 2 throughout.
    game.getRegistry().getGovernAreas()[2]->setCapturable(false);
    battle.own({0, 1, 1});
    game.checkWinConditions();
    EXPECT_EQ(game.getGameWinTimer(), -1.0f);
    battle.own({0, 0, 1});
    game.checkWinConditions();
    EXPECT_EQ(battle.interaction.calls,
              (std::vector<std::string>{"message defense timer started -1 %faction_name=Greens %time_left=30"}));
    // The timer starts one second below the setting, 30.4 - 1 = 29.4, while the message shows
    // whole seconds. Repeating the check does not count it down.
    EXPECT_FLOAT_EQ(game.getGameWinTimer(), 29.4f);
    // The holder is already entered as winner while the timer runs, so a winner id alone does not
    // mean the match is over; it goes back to -1 when the timer stops.
    EXPECT_EQ(game.getWinnerFactionId(), 0);
    // The same holder keeps the running timer.
    game.checkWinConditions();
    EXPECT_FLOAT_EQ(game.getGameWinTimer(), 29.4f);
    EXPECT_EQ(battle.interaction.calls.size(), 1u);
    // A second holder stops it.
    battle.own({0, 1, 1});
    game.checkWinConditions();
    EXPECT_EQ(game.getGameWinTimer(), -1.0f);
    EXPECT_EQ(game.getWinnerFactionId(), -1);
    EXPECT_FALSE(game.isGameOver());
}
