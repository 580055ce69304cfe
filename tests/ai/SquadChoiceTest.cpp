/*
 * Checks how an AI soldier picks the squad he belongs to, and how a squad hands out its slots. The
 * fixture puts soldiers and leaders into one game; a test then runs chooseSquad for one soldier
 * and compares places that must agree: the AI's own squad pointer, the squad's member list and the
 * registry of squads by leader. Candidate leaders have to exist before the choice is run. The slot
 * test leaves the choice out and asks a squad directly about slots, margins, joining and leaving.
 */
#include "ai/FighterAi.h"
#include "ai/states/AttackingAndDefending.h"
#include "ai/states/Root.h"
#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "config/SquadConfig.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/LogCapture.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <memory>

using TestSupport::AiKit;

namespace {

// Squads of eight open slots; a member's place costs the leader 0.1 of his
// authority (at most 1.0 counts).
class SquadChoice : public ::testing::Test {
protected:
    SquadChoice() {
        config->slots.assign(8, SquadSlot());
        // Soldiers made below refer to this entry by index 0. The list gets a plain pointer, while
        // config keeps the ownership.
        kit.game.getContent().getSquadConfigs().push_back(config.get());
    }
    // The game of the kit does not own its list.
    ~SquadChoice() override { kit.game.getContent().getSquadConfigs().clear(); }

    // An AI soldier of faction 0 at the position, in the block of column
    // and row.
    FighterAi* soldier(float authority, const Ogre::Vector3& position, int32_t column = 3, int32_t row = 4) {
        FighterAi* ai = kit.makeAiSoldier(0, column, row);
        // Position and block are set separately, so column and row must match the position: with
        // blocks of 10, (31, 41) lies in column 3, row 4, the defaults.
        ai->getCharacter()->setPosition(position);
        ai->getCharacter()->getPerson()->setAuthority(authority);
        ai->getCharacter()->getPerson()->setSquadConfigIndex(0);
        kit.game.getBlockGrid().getBlock(column, row)->addCharacter(ai->getCharacter());
        return ai;
    }
    // A soldier that leads a squad of his own.
    Character* leader(float authority, const Ogre::Vector3& position, int32_t column = 3, int32_t row = 4) {
        Character* character = soldier(authority, position, column, row)->getCharacter();
        kit.game.getRegistry().getOrCreateTeamInfo(character);
        return character;
    }
    // Runs the choice alone, without an update of the AI, so that the rest of its state tree does
    // not act in between.
    static void choose(FighterAi* ai) { ai->getRoot()->getAttackingAndDefending()->chooseSquad(); }
    // Creates a squad if the leader has none, so it cannot show whether one exists; hasTeamInfo is
    // there for that.
    TeamInfo* squadOf(Character* leader) { return kit.game.getRegistry().getOrCreateTeamInfo(leader); }

    // Members are destroyed in reverse order: declared before kit, the configuration outlives the
    // game that was given a pointer to it.
    std::unique_ptr<SquadConfig> config = std::make_unique<SquadConfig>();
    AiKit kit;
    const Ogre::Vector3 here{31.0f, 0.0f, 41.0f};
};

// The limit of the distance still counts, that of the authority does not: 25 + 25 = 50 joins and
// 25.01 + 25 is refused. The values 0.5, 0.25 and 0.75 are exact in binary, so rounding cannot
// blur the case on the limit.
TEST_F(SquadChoice, ACandidateCountsUpToFiftyAwayAndAboveTheMarginOnly) {
    kit.aiSpec(0).AUTHORITY_MARGIN = 0.25f;
    struct Case {
        Ogre::Vector3 at;
        float authority;
        bool joins;
    } cases[] = {
        // |dx| + |dz| = 50, two blocks away on both axes.
        {{56.0f, 0.0f, 66.0f}, 0.9f, true},
        {{56.01f, 0.0f, 66.0f}, 0.9f, false},
        // 0.5 + 0.25 exactly is not above.
        {{33.0f, 0.0f, 41.0f}, 0.75f, false},
        {{33.0f, 0.0f, 41.0f}, 0.76f, true},
    };
    for (const Case& c : cases) {
        FighterAi* ai = soldier(0.5f, here);
        // Truncation gives the block because the coordinates are positive: 56.01 and 66 lead to
        // column 5, row 6.
        const int32_t column = int32_t(c.at.x / 10.0f), row = int32_t(c.at.z / 10.0f);
        Character* candidate = leader(c.authority, c.at, column, row);
        choose(ai);
        TeamInfo* chosen = ai->getTeamInfo();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen == squadOf(candidate), c.joins) << c.at.x << " " << c.authority;
        // A leader is not in his own member list, so a soldier who ends up leading is not found
        // there.
        EXPECT_EQ(chosen->findMemberIndex(ai->getCharacter()) >= 0, c.joins);
        if (!c.joins) {
            EXPECT_EQ(chosen->getLeader(), ai->getCharacter());
        }
        // Out of the way of the next case.
        kit.game.getRegistry().deleteTeamInfo(chosen);
        // If he joined, the call above has already removed the candidate's squad; squadOf then
        // makes a new one, which is removed here.
        kit.game.getRegistry().deleteTeamInfo(squadOf(candidate));
        ai->getCharacter()->getPerson()->setDead(true);
        candidate->getPerson()->setDead(true);
    }
}

// Both leaders beat the soldier's 0.1 and stand in his block, strong added first. The later one
// replaces the earlier although 0.6 is less than 0.9, so the order in the block decides and not
// the highest authority.
TEST_F(SquadChoice, OfTwoBetterSquadsTheLaterCandidateWins) {
    FighterAi* ai = soldier(0.1f, here);
    Character* strong = leader(0.9f, here + Ogre::Vector3(1.0f, 0.0f, 0.0f));
    Character* weaker = leader(0.6f, here + Ogre::Vector3(2.0f, 0.0f, 0.0f));
    choose(ai);
    EXPECT_EQ(ai->getTeamInfo(), squadOf(weaker));
    EXPECT_TRUE(squadOf(strong)->getMembers().empty());
}

// With 0.9 against 0.1 at a distance of 1 he would have every reason to join; the setting
// overrules that.
TEST_F(SquadChoice, ASoldierForcedToLeadNeverJoins) {
    kit.aiSpec(0).FORCE_AS_LEADER = true;
    FighterAi* ai = soldier(0.1f, here);
    leader(0.9f, here + Ogre::Vector3(1.0f, 0.0f, 0.0f));
    choose(ai);
    EXPECT_TRUE(ai->isSquadLeader());
}

TEST_F(SquadChoice, ADeadLeadersSquadIsDissolved) {
    FighterAi* member = soldier(0.1f, here);
    FighterAi* other = soldier(0.1f, here);
    Character* dead = leader(0.9f, here + Ogre::Vector3(1.0f, 0.0f, 0.0f));
    TeamInfo* squad = squadOf(dead);
    for (FighterAi* ai : {member, other}) {
        // Membership has two sides, the squad's list and the AI's pointer, and both are set by
        // hand here.
        squad->join(ai->getCharacter());
        ai->setTeamInfo(squad);
    }
    dead->getPerson()->setDead(true);
    // One member's choice cleans up for the whole squad. The other member's pointer must be
    // cleared too, or it would refer to a squad that is gone; he stays without one until he
    // chooses himself.
    choose(member);
    EXPECT_FALSE(kit.game.getRegistry().hasTeamInfo(dead));
    EXPECT_TRUE(member->isSquadLeader());
    EXPECT_EQ(other->getTeamInfo(), nullptr);
}

TEST_F(SquadChoice, AnAttackingLeaderTakesOverADefendingMemberForAnyGain) {
    // Places cost nothing: a member's value is his leader's authority.
    SoldierGroup* group = kit.game.getRegistry().getFaction(0)->getSoldierGroup(0);
    group->setSquadMemberXpCost(0.0f);
    // The cap has to be raised, or the defender's authority of 3.0 would count as 1.0 only.
    group->setSquadSizeXpCap(100.0f);
    kit.aiSpec(0).DEFENDING_AUTHORITY_OFFSET_TO_JOIN_SQUAD = 5.0f;
    kit.aiSpec(0).AUTHORITY_MARGIN = 0.0f;
    struct Case {
        int32_t candidateOrderClass;
        bool joins;
    } cases[] = {{Person::ATTACK_ORDER_CLASS, true}, {Person::DEFEND_ORDER_CLASS, false}};
    for (const Case& c : cases) {
        FighterAi* ai = soldier(0.0f, here);
        Character* defender = leader(3.0f, here + Ogre::Vector3(1.0f, 0.0f, 0.0f));
        defender->getPerson()->orderMove(here, Person::DEFEND_ORDER_CLASS);
        squadOf(defender)->join(ai->getCharacter());
        ai->setTeamInfo(squadOf(defender));
        ASSERT_FLOAT_EQ(squadOf(defender)->getSlotMargin(ai->getCharacter()), 3.0f);
        Character* attacker = leader(0.01f, here + Ogre::Vector3(2.0f, 0.0f, 0.0f));
        attacker->getPerson()->orderMove(here, c.candidateOrderClass);
        choose(ai);
        EXPECT_EQ(ai->getTeamInfo() == squadOf(attacker), c.joins) << c.candidateOrderClass;
        EXPECT_EQ(squadOf(defender)->getMembers().empty(), c.joins);
        for (Character* gone : {ai->getCharacter(), defender, attacker}) {
            // Asked first because squadOf would create a squad for a soldier who leads none.
            if (kit.game.getRegistry().hasTeamInfo(gone))
                kit.game.getRegistry().deleteTeamInfo(squadOf(gone));
            gone->getPerson()->setDead(true);
        }
    }
}

// The follower must lose his pointer along with the squad, and the old attack order must not
// outlast the leadership it was given for.
TEST_F(SquadChoice, ALeaderWhoJoinsDissolvesHisSquadAndDropsHisMoveOrder) {
    FighterAi* ai = soldier(0.1f, here);
    Character* own = ai->getCharacter();
    ai->setTeamInfo(squadOf(own));
    FighterAi* follower = soldier(0.0f, here);
    squadOf(own)->join(follower->getCharacter());
    follower->setTeamInfo(squadOf(own));
    own->getPerson()->orderMove(here, Person::ATTACK_ORDER_CLASS);
    Character* stronger = leader(0.9f, here + Ogre::Vector3(1.0f, 0.0f, 0.0f));
    choose(ai);
    EXPECT_EQ(ai->getTeamInfo(), squadOf(stronger));
    EXPECT_EQ(follower->getTeamInfo(), nullptr);
    EXPECT_FALSE(own->getPerson()->hasMoveOrder());
}

// Slots follow the configuration's weapon tags and the leader's squad size
// setting; without a fitting slot a joiner is still taken.
TEST_F(SquadChoice, JoinersTakeTheFirstFreeSlotTheirWeaponsFit) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    rifle->tagIds.push_back(7);
    config->slots[0].weapon1TagId = 9;
    config->slots[1].weapon1TagId = 7;
    Character* boss = leader(1.0f, here);
    TeamInfo* squad = squadOf(boss);
    FighterAi* armed = soldier(0.0f, here);
    std::unique_ptr<Weapon> weapon(kit.makeWeapon(rifle));
    armed->getCharacter()->setPrimaryWeapon(weapon.get());
    FighterAi* unarmed = soldier(0.0f, here);

    // Slot 0 asks for tag 9 and is passed over; slot 1 asks for the rifle's tag 7. The unarmed
    // soldier fits neither and gets slot 2, the first without a weapon demand.
    EXPECT_EQ(squad->findBestSlot(armed->getCharacter()), 1);
    EXPECT_EQ(squad->findBestSlot(unarmed->getCharacter()), 2);
    // Slot 1 costs the leader two places of 0.1.
    EXPECT_FLOAT_EQ(squad->getJoinMargin(armed->getCharacter()), 0.8f);
    squad->join(armed->getCharacter());
    EXPECT_TRUE(squad->isSlotTaken(1));
    EXPECT_FLOAT_EQ(squad->getSlotMargin(armed->getCharacter()), 0.8f);
    EXPECT_EQ(squad->findBestSlot(unarmed->getCharacter()), 2);

    // Only slots 0 and 1 remain: one asks for tag 9, the other is taken. No slot gives index -1
    // and margin -1.0.
    boss->getPerson()->setSquadSizeSetting(2);
    EXPECT_EQ(squad->findBestSlot(unarmed->getCharacter()), -1);
    EXPECT_FLOAT_EQ(squad->getJoinMargin(unarmed->getCharacter()), -1.0f);
    TestSupport::LogCapture capture;
    squad->join(unarmed->getCharacter());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"WARNING, something wrong happening with joining to a squad"});
    // The member count after joining.
    EXPECT_EQ(squad->getMemberSlot(unarmed->getCharacter()), 2);
    // Leaving frees the slot, and a soldier who is no longer a member has the margin -1.0 again.
    squad->removeMember(armed->getCharacter());
    EXPECT_FALSE(squad->isSlotTaken(1));
    EXPECT_FLOAT_EQ(squad->getSlotMargin(armed->getCharacter()), -1.0f);
    // The test owns the weapon, which is destroyed before the kit's soldiers, so it is taken from
    // him first.
    armed->getCharacter()->setPrimaryWeapon(nullptr);
}

}  // namespace
