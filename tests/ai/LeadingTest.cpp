/*
 * Checks what a squad leader and a squad member choose to do, given the state of the world around
 * them. The leader's tests set up a base, a fight or a crowd, run the whole AI through update()
 * and then look down the tree, from the root through AttackingAndDefending to Leading and its
 * active sub-state. The member's test calls enter, update and exit on Supporting directly. Because
 * a decision is read after very few updates, the world has to be complete before the update that
 * is meant to see it.
 */
#include "ai/FighterAi.h"
#include "ai/states/AttackingAndDefending.h"
#include "ai/states/FightingStates.h"
#include "ai/states/Leading.h"
#include "ai/states/MovingStates.h"
#include "ai/states/Root.h"
#include "ai/states/Supporting.h"
#include "config/CharacterAiSpec.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace FighterAiStates;
using TestSupport::AiKit;

namespace {

using TestSupport::AI_STEP;
using TestSupport::SPOT;

// An AI soldier leading a squad of the given number of plain soldiers.
FighterAi* squadLeader(AiKit& kit, int32_t members) {
    // The squad is created for the leader's character and then given to the AI as well. The number
    // of members counts the soldiers joined here, without the leader.
    FighterAi* ai = kit.makeAiSoldier();
    ai->getCharacter()->setPosition(SPOT);
    TeamInfo* squad = kit.game.getRegistry().getOrCreateTeamInfo(ai->getCharacter());
    for (int32_t i = 0; i < members; ++i)
        squad->join(kit.makeSoldier());
    ai->setTeamInfo(squad);
    return ai;
}

// Counts whole requests, so the phrase must match exactly, together with the trailing "0 -1".
int32_t countPhrase(AiKit& kit, const Character* soldier, const std::string& phrase) {
    const auto& requests = kit.requests(soldier);
    return int32_t(std::count(requests.begin(), requests.end(), "sayPhrase " + phrase + " 0 -1"));
}

// Once, when the base he stays in turns to his side, and only with two
// members or more.
TEST(Leading, ASquadOfTwoIsPraisedOnceForTakingTheBase) {
    for (int32_t members : {2, 1}) {
        AiKit kit;
        GovernArea* base = kit.game.createBase(SPOT, Ogre::Vector3(20.0f, 0.0f, 20.0f), "base", "base", -1, true);
        base->setOwnerId(1);
        FighterAi* ai = squadLeader(kit, members);
        // If he stood outside the base, the expected 0 for a single member would prove nothing.
        ASSERT_EQ(ai->getCharacter()->getWorldBlock()->getGovernArea(), base);
        // The praise hangs on a change of owner, so the leader needs one update that sees the base
        // in other hands.
        ai->update(AI_STEP);
        ASSERT_TRUE(ai->isSquadLeader());
        base->setOwnerId(0);
        // Three updates, so that praise repeated after the first would raise the count above 1.
        for (int i = 0; i < 3; ++i)
            ai->update(AI_STEP);
        EXPECT_EQ(countPhrase(kit, ai->getCharacter(), "Good job, soldiers"), members >= 2 ? 1 : 0) << members;
    }
}

// An alarmed leader with nothing to do walks toward fighting at least 45
// away; into a crowded block of his side he heads 30 to one side of it.
TEST(Leading, AnAlarmedIdleLeaderInspectsFightingFarEnough) {
    // The rows bracket both limits: 50 and 40 lie either side of the distance of 45, and 15
    // friends leave the block uncrowded while 16 crowd it.
    struct Case {
        float distance;
        int32_t friendsThere;
        bool moves;
        float offset;
    } cases[] = {{50.0f, 0, true, 0.0f}, {40.0f, 0, false, 0.0f}, {50.0f, 16, true, 30.0f}, {50.0f, 15, true, 0.0f}};
    for (const Case& c : cases) {
        AiKit kit;
        FighterAi* ai = squadLeader(kit, 0);
        // The fight lies straight along z, so a step to one side shows in x alone.
        const Ogre::Vector3 fight = SPOT + Ogre::Vector3(0.0f, 0.0f, c.distance);
        for (int32_t i = 0; i < c.friendsThere; ++i) {
            // Dividing by 10 and dropping the fraction turns a coordinate into a block index: 35
            // gives 3.
            Person* person = kit.makePerson(int32_t(fight.x / 10.0f), int32_t(fight.z / 10.0f));
            Fighter* friendThere = kit.makeSoldier(person);
            friendThere->setPosition(fight);
            person->getWorldBlock()->addCharacter(friendThere);
        }
        kit.game.getBlockGrid().addCombatEvent(fight, nullptr, 1, 1);
        ai->getTeamInfo()->setStatusFlag(true);
        ai->update(AI_STEP);
        Leading* leading = ai->getRoot()->getAttackingAndDefending()->getLeading();
        // The sub-state of Leading tells something only while Leading itself is running.
        ASSERT_EQ(ai->getRoot()->getAttackingAndDefending()->activeSubState(), leading);
        EXPECT_EQ(leading->activeSubState() == leading->getMoving(), c.moves) << c.distance << " " << c.friendsThere;
        if (!c.moves) {
            EXPECT_EQ(leading->activeSubState(), static_cast<State*>(leading->getFighting()));
            continue;
        }
        const Ogre::Vector3 target = leading->getMoving()->getTarget();
        EXPECT_NEAR(target.z, fight.z, 1e-4f);
        // Either side will do, so only the size of the offset is compared: x may be 30 more or 30
        // less than that of the fight.
        EXPECT_NEAR(std::fabs(target.x - fight.x), c.offset, 1e-4f);
    }
}

TEST(Supporting, AMemberWithoutASquadStepsNothing) {
    AiKit kit;
    // No willingness to guard, so that guarding cannot be chosen in place of the squad duties
    // expected below.
    kit.aiSpec(0).WILLINGNESS_TO_GUARD = 0.0f;
    FighterAi* ai = kit.makeAiSoldier();
    Supporting* supporting = ai->getRoot()->getAttackingAndDefending()->getSupporting();
    supporting->callEnter();
    supporting->callUpdate(AI_STEP);
    EXPECT_EQ(supporting->activeSubState(), nullptr);
    Fighter* leader = kit.makeSoldier();
    TeamInfo* squad = kit.game.getRegistry().getOrCreateTeamInfo(leader);
    squad->join(ai->getCharacter());
    ai->setTeamInfo(squad);
    // The state was entered without a squad and is not entered again: an update alone has to
    // notice the new one.
    supporting->callUpdate(AI_STEP);
    EXPECT_EQ(supporting->activeSubState(), static_cast<State*>(supporting->getSquadDuties()));
    supporting->callExit();
}

}  // namespace
