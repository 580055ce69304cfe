/*
 * Checks how the AI scheduler spends time on fighters and commanders, and how squads hold together
 * when AIs are removed. The scheduler adds up the time of its updates and spends it in fixed
 * steps, 0.09 s for fighters and 2 s for commanders, carrying the rest over. The fixture reads a
 * fighter's passes back from an accuracy penalty that wears off by a fixed amount per pass, while
 * commanders count their own updates. The squad and status tests use a plain kit instead.
 */
#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "config/CharacterAiSpec.h"
#include "factions/CommanderAi.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "game/GameBinding.h"
#include "soldiers/Fighter.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using TestSupport::AiKit;

namespace {

// Two AI soldiers and a commander per faction. The penalty wears off slowly
// enough that the passes each fighter took can be read back from it.
struct SchedulerTest : public ::testing::Test {
    // One pass takes off 0.09 * 0.1 = 0.009 of the penalty of 1, so it lasts for about 111 passes;
    // the 33 of the longest test leave 0.703. A faster rate could reach 0 and hide passes.
    static constexpr float WEAR_OFF = 0.1f;

    SchedulerTest() {
        kit.aiSpec(0).ACCURACY_PENALTY_WEAR_OFF_RATE = WEAR_OFF;
        kit.aiSpec(1).ACCURACY_PENALTY_WEAR_OFF_RATE = WEAR_OFF;
        for (FighterAi* ai : {kit.makeAiSoldier(0), kit.makeAiSoldier(1)}) {
            ai->addAccuracyPenalty(1.0f);
            fighters.push_back(ai);
        }
        // Commanders are later looked up by the order in which they were added, so faction 0 must
        // come first.
        for (int32_t index : {0, 1}) {
            Faction* faction = kit.game.getRegistry().getFaction(index);
            kit.aiSystem.addCommanderAi(faction->getController(), faction);
        }
    }
    int passes(const FighterAi* ai) const {
        // Rounding, not truncating, keeps small float errors in the penalty from losing a pass.
        return int(std::lround((1.0f - ai->getAccuracyPenalty()) / (AiSystem::FIGHTER_STEP * WEAR_OFF)));
    }
    int commanderPasses(int index) const { return kit.aiSystem.getCommanderAi(index)->getUpdateCount(); }

    AiKit kit;
    std::vector<FighterAi*> fighters;
};

TEST_F(SchedulerTest, FightersThinkEvery009AndCommandersEvery2SecondsOfThirtiethSteps) {
    std::vector<int> passUpdates;
    for (int update = 1; update <= 90; ++update) {
        const int before = passes(fighters[0]);
        kit.aiSystem.update(1.0f / 30.0f);
        if (passes(fighters[0]) > before)
            passUpdates.push_back(update);
        if (update == 30) {
            EXPECT_EQ(passes(fighters[0]), 11);
            EXPECT_EQ(passes(fighters[1]), 11);
        }
    }
    ASSERT_GE(passUpdates.size(), 4u);
    // Three updates give 0.1, which pays for one step and leaves 0.01. The rests grow to 0.02 and
    // 0.03 after updates 6 and 9, so two further updates reach 0.097 and the fourth pass already
    // comes at 11.
    EXPECT_EQ(std::vector<int>(passUpdates.begin(), passUpdates.begin() + 4), (std::vector<int>{3, 6, 9, 11}));
    // 90 updates are 3 s: 33 steps of 0.09 for the fighters, but only one of 2 s for the
    // commanders.
    EXPECT_EQ(passes(fighters[0]), 33);
    EXPECT_EQ(passes(fighters[1]), 33);
    EXPECT_EQ(commanderPasses(0), 1);
    EXPECT_EQ(commanderPasses(1), 1);
}

TEST_F(SchedulerTest, LongUpdateStepsSeveralTimesWithTheFixedStep) {
    kit.aiSystem.update(0.2f);
    EXPECT_EQ(passes(fighters[0]), 2);
    EXPECT_EQ(passes(fighters[1]), 2);
    // 0.2 pays for two steps of 0.09, and the 0.02 left stays for the next update.
    EXPECT_NEAR(kit.aiSystem.getFighterTime(), 0.02f, 1e-5f);
    EXPECT_EQ(commanderPasses(0), 0);
}

TEST_F(SchedulerTest, DisabledSchedulerStepsNothingAndKeepsItsTimes) {
    kit.aiSystem.update(0.05f);
    kit.aiSystem.setEnabled(false);
    // Almost 7 s, enough for many fighter passes and three commander ones if the scheduler were
    // running.
    for (int i = 0; i < 200; ++i)
        kit.aiSystem.update(1.0f / 30.0f);
    EXPECT_EQ(passes(fighters[0]), 0);
    EXPECT_EQ(commanderPasses(0), 0);
    EXPECT_FLOAT_EQ(kit.aiSystem.getFighterTime(), 0.05f);
    EXPECT_FLOAT_EQ(kit.aiSystem.getCommanderTime(), 0.05f);
}

TEST_F(SchedulerTest, ForcedUpdateStepsEveryAiExactlyOnce) {
    kit.aiSystem.forceUpdate();
    // An update of no length adds no time, so the single pass can only come from the forced
    // update, and it must not be repeated.
    kit.aiSystem.update(0.0f);
    EXPECT_EQ(passes(fighters[0]), 1);
    EXPECT_EQ(passes(fighters[1]), 1);
    EXPECT_EQ(commanderPasses(0), 1);
    EXPECT_EQ(commanderPasses(1), 1);
}

TEST_F(SchedulerTest, CommandersAreBoundInFactionOrderAndIndexedStrictly) {
    for (int32_t index : {0, 1}) {
        const CommanderAi* commander = kit.aiSystem.getCommanderAi(index);
        EXPECT_EQ(commander->getFaction(), kit.game.getRegistry().getFaction(index));
        EXPECT_EQ(commander->getController(), kit.game.getRegistry().getFaction(index)->getController());
        EXPECT_EQ(commander->getGame(), &kit.game);
        EXPECT_EQ(commander->getAiSystem(), &kit.aiSystem);
    }
    EXPECT_THROW(kit.aiSystem.getCommanderAi(2), std::out_of_range);
    EXPECT_THROW(kit.aiSystem.getCommanderAi(-1), std::out_of_range);
}

TEST(AiSystemSquads, RemovingALeaderDissolvesHisSquadAndAMemberLeavesIt) {
    AiKit kit;
    FighterAi* leader = kit.makeAiSoldier();
    FighterAi* first = kit.makeAiSoldier();
    FighterAi* second = kit.makeAiSoldier();
    Character* leaderSoldier = leader->getCharacter();

    TeamInfo* team = kit.game.getRegistry().getOrCreateTeamInfo(leaderSoldier);
    // Membership is held on both sides: the AI points at the squad and the squad lists the
    // character, so both are set.
    for (FighterAi* ai : {leader, first, second})
        ai->setTeamInfo(team);
    team->join(first->getCharacter());
    team->join(second->getCharacter());

    Character* firstSoldier = first->getCharacter();
    kit.aiSystem.removeFighterAi(firstSoldier);
    EXPECT_FALSE(kit.aiSystem.hasFighterAi(firstSoldier));
    // The leader is not among the members, so only the second soldier is left.
    EXPECT_EQ(team->getMembers(), std::vector<Character*>{second->getCharacter()});
    EXPECT_EQ(second->getTeamInfo(), team);

    // From here on the squad is gone from the registry, so its pointer is not used again.
    kit.aiSystem.removeFighterAi(leaderSoldier);
    EXPECT_EQ(kit.aiSystem.findFighterAi(leaderSoldier), nullptr);
    EXPECT_EQ(second->getTeamInfo(), nullptr);
    EXPECT_FALSE(kit.game.getRegistry().hasTeamInfo(leaderSoldier));
    EXPECT_EQ(kit.aiSystem.getFighterAis(), std::vector<FighterAi*>{second});

    // Removing a soldier whose AI is already gone changes nothing.
    kit.aiSystem.removeFighterAi(leaderSoldier);
    EXPECT_EQ(kit.aiSystem.getFighterAis().size(), 1u);
}

TEST(AiSystemSquads, SquadIsBoundToTheGameAndItsLeader) {
    AiKit kit;
    Fighter* leader = kit.makeSoldier();
    TeamInfo* team = kit.game.getRegistry().getOrCreateTeamInfo(leader);
    EXPECT_EQ(team->getGame(), &kit.game);
    EXPECT_EQ(team->getLeader(), leader);
    // Asking again returns the same squad, not a new one.
    EXPECT_EQ(kit.game.getRegistry().getOrCreateTeamInfo(leader), team);

    // A leader without a person still gets a squad, with a warning.
    TestSupport::LogCapture capture;
    Fighter* unbound = kit.makeUnboundSoldier();
    EXPECT_EQ(kit.game.getRegistry().getOrCreateTeamInfo(unbound)->getLeader(), unbound);
    EXPECT_TRUE(capture.contains("WARNING, creating invalid team data"));
}

TEST(AiSystemStatus, StatusCountsTheFighterAis) {
    AiKit kit;
    Commands::GameBinding binding(kit.game);
    EXPECT_EQ(binding.getStatus().aiControllers, 0);
    kit.makeAiSoldier(0);
    kit.makeAiSoldier(1);
    kit.makeAiSoldier(1);
    // Fighters of both factions count together, 1 + 2.
    EXPECT_EQ(binding.getStatus().aiControllers, 3);
}

}  // namespace
