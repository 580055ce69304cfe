/*
 * Checks how the game pays experience and rank points: factor caps, limits, promotions, shared
 * kills, vehicle crews and calls bought with points. Tests call the reward methods on persons made
 * by the soldier kit, then read their authority and job points, and also the texts and messages
 * the display received. The kit holds the game, and the fixture replaces the kit's display with
 * its own for the length of a test. The player and the other listed soldiers are entered in one
 * block and in the game's character list, and both are emptied at the end.
 */
#include "game/Game.h"

#include "app/Settings.h"
#include "config/CharacterSpec.h"
#include "config/RewardConfig.h"
#include "config/SoldierGroup.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "factions/CallRequest.h"
#include "factions/Faction.h"
#include "items/CallSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

RewardValue value(float base, float bonus) {
    RewardValue result;
    result.set(base, bonus);
    return result;
}

// Experience comes first and rank points second. Neither has a bonus part, so the factor given
// with the reward does not change the amount.
RewardPair pair(float xp, float rp) {
    return RewardPair(value(xp, 0.0f), value(rp, 0.0f));
}

// Keeps the floating numbers the display shows.
class FloatingHud : public TestSupport::RecordingHud {
public:
    void showFloatingText(const std::string& text, const Ogre::Vector3&, float) override {
        floating.push_back(text);
    }
    std::vector<std::string> floating;
};

// Soldiers of faction 0 (ranks at 0, 1 and 2 xp) in block (3, 4), the
// first of them the local player.
class GameRewardsTest : public ::testing::Test {
protected:
    GameRewardsTest() {
        GameTestAccess::hud(game) = &hud;
        // A negative timer means that no suppression is running, so messages reach the display
        // during the call that causes them.
        game.messageSuppressionTimer = -1.0f;
        Faction* faction = game.getRegistry().getFaction(0);
        faction->addRank(FactionRank(0.0f, "private", ""));
        faction->addRank(FactionRank(1.0f, "corporal", ""));
        faction->addRank(FactionRank(2.0f, "sergeant", ""));
        // The placeholder stands here twice, and the promotion message has to have both replaced.
        kit.spec->texts.add("player promotion", "you are now %rank_name, %rank_name", 0);
        GameTestAccess::activateBlock(*game.getBlockGrid().getBlock(3, 4));
        player = soldier(Ogre::Vector3(110.0f, 0.0f, 150.0f));
        kit.setPlayer(player);
    }
    ~GameRewardsTest() override {
        kit.setPlayer(nullptr);
        // hud is destroyed before kit, so the game goes back to the kit's own display, which lives
        // as long as the game does.
        GameTestAccess::hud(game) = &kit.hud;
        // Walks a copy, because removeCharacter changes the block's own list during the loop.
        for (Character* character : std::vector<Character*>(game.getBlockGrid().getBlock(3, 4)->getCharacters()))
            game.getBlockGrid().getBlock(3, 4)->removeCharacter(character);
        GameTestAccess::characters(game).clear();
    }

    // A listed soldier standing in block (3, 4).
    Fighter* soldier(const Ogre::Vector3& position) {
        // The block is fixed and not worked out from the position, so a soldier placed at x = 200
        // is listed in (3, 4) too.
        Fighter* made = kit.makeSoldier(kit.makePerson(3, 4));
        made->setPosition(position);
        game.getBlockGrid().getBlock(3, 4)->addCharacter(made);
        GameTestAccess::characters(game).push_back(made);
        return made;
    }

    LogCapture capture;
    SoldierKit kit{1024.0f};
    // Refers into kit, which therefore has to be declared first.
    Game& game = kit.game;
    FloatingHud hud;
    Fighter* player = nullptr;
};

TEST_F(GameRewardsTest, XpFactorIsCappedAndLossesStopAtTheRank) {
    struct Case {
        float authority;
        float factor;
        float expected;
    };
    // enemy_shot style: 0.1 + 0.5 f with the factor capped at 1.
    const Case cases[] = {{0.0f, 0.5f, 0.35f}, {0.0f, 3.0f, 0.6f}};
    for (const Case& c : cases) {
        Person* person = kit.makePerson(3, 4);
        person->setAuthority(c.authority);
        game.changeXp(person, Ogre::Vector3(-1.0f, -1.0f, -1.0f), value(0.1f, 0.5f), c.factor);
        EXPECT_FLOAT_EQ(person->getAuthority(), c.expected) << c.factor;
    }
    Person* corporal = kit.makePerson(3, 4);
    corporal->setAuthority(1.2f);
    // 1.2 - 1.0 would leave 0.2, but a loss stops at the threshold of the rank held, 1.0 for a
    // corporal, so it cannot demote.
    game.changeXp(corporal, Ogre::Vector3::ZERO, value(-1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(corporal->getAuthority(), 1.0f);
}

TEST_F(GameRewardsTest, RankPointsStopAtTheMatchCap) {
    game.getMatchSettings().max_rp = 100.0f;
    player->getPerson()->setJobPoints(95.0f);
    // 95 + 10 would be 105; the cap of 100 leaves room for 5, and the floating text shows those 5
    // and not the 10 asked for.
    game.changeRp(player->getPerson(), Ogre::Vector3(10.0f, 0.0f, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(player->getPerson()->getJobPoints(), 100.0f);
    ASSERT_EQ(hud.floating.size(), 1u);
    EXPECT_EQ(hud.floating[0], "+5 RP");
    // 100 - 150 would be negative; points stop at 0.
    game.changeRp(player->getPerson(), Ogre::Vector3(10.0f, 0.0f, 10.0f), -150.0f);
    EXPECT_FLOAT_EQ(player->getPerson()->getJobPoints(), 0.0f);

    // A positive RP share is multiplied, a negative one is not.
    game.getMatchSettings().rp_multiplier = 2.0f;
    game.giveReward(player->getPerson(), Ogre::Vector3::ZERO, pair(0.0f, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(player->getPerson()->getJobPoints(), 6.0f);
}

TEST_F(GameRewardsTest, FirstPromotionOfThePlayerIsAnnouncedAndPaid) {
    game.getContent().getRewardConfig().getReward(RewardConfig::PROMOTION) = pair(0.0f, 7.0f);
    // 1.1 passes the corporal's threshold of 1.0 but not the sergeant's 2.0, so there is a single
    // promotion.
    game.changeXp(player->getPerson(), Ogre::Vector3(10.0f, 0.0f, 10.0f), value(1.1f, 0.0f), 0.0f);
    ASSERT_FALSE(hud.messages.empty());
    // A search from the back limited to position 0 tests whether the message begins with this
    // text; more may follow.
    EXPECT_EQ(hud.messages[0].rfind("you are now corporal, corporal", 0), 0u) << hud.messages[0];
    ASSERT_EQ(kit.interaction->rewards.size(), 1u);
    EXPECT_EQ(kit.interaction->rewards[0].character, player);
    EXPECT_FLOAT_EQ(kit.interaction->rewards[0].pair.rp.getValue(0.0f), 7.0f);
    ASSERT_FALSE(hud.floating.empty());
    // Experience is displayed at 10000 times the authority value: 1.1 is shown as 11000.
    EXPECT_EQ(hud.floating[0], "+11000 XP");

    // Back down and up again: the highest rank reached was corporal already.
    hud.messages.clear();
    player->getPerson()->setAuthority(0.5f);
    // 0.5 + 0.6 crosses 1.0 a second time, yet neither a message nor another reward follows.
    game.changeXp(player->getPerson(), Ogre::Vector3::ZERO, value(0.6f, 0.0f), 0.0f);
    EXPECT_TRUE(hud.messages.empty());
    EXPECT_EQ(kit.interaction->rewards.size(), 1u);
}

TEST_F(GameRewardsTest, KillBesideAShieldedTeammateIsShared) {
    WeaponSpec* shielded = kit.addWeapon("shield");
    shielded->shields.emplace_back();
    // The offset from the player is 4 along x and 3 along z, a distance of 5, close enough for the
    // shield bearer to share.
    Fighter* mate = soldier(Ogre::Vector3(114.0f, 0.0f, 153.0f));
    mate->setCurrentWeapon(kit.makeWeapon(shielded));
    kit.addFaction(1);
    Person* victimPerson = kit.makePerson(3, 4);
    victimPerson->setFactionId(1);
    victimPerson->setAuthority(1.0f);
    Fighter* victim = kit.makeSoldier(victimPerson);

    // The first pair applies to a hostile victim and the second to a friendly one. The 10 points
    // are split in two halves of 5.
    game.rewardKillWithShare(victim, player->getPerson(), pair(0.0f, 10.0f), pair(0.0f, -5.0f));
    EXPECT_FLOAT_EQ(player->getPerson()->getJobPoints(), 5.0f);
    EXPECT_FLOAT_EQ(mate->getPerson()->getJobPoints(), 5.0f);

    // A team kill pays the friendly pair and nothing is shared.
    Fighter* friendly = soldier(Ogre::Vector3(200.0f, 0.0f, 150.0f));
    // The penalty of 5 takes the player from 5 to 0, while the mate keeps the share from before.
    game.rewardKillWithShare(friendly, player->getPerson(), pair(0.0f, 10.0f), pair(0.0f, -5.0f));
    EXPECT_FLOAT_EQ(player->getPerson()->getJobPoints(), 0.0f);
    EXPECT_FLOAT_EQ(mate->getPerson()->getJobPoints(), 5.0f);
    // The weapon is freed by the test, so it is also taken from the mate.
    delete mate->getCurrentWeapon();
    mate->setCurrentWeapon(nullptr);
}

TEST_F(GameRewardsTest, GunnerKillPaysGunnerAndDriverInFull) {
    Fighter* driver = soldier(Ogre::Vector3(120.0f, 0.0f, 150.0f));
    std::vector<VehicleSlot> seats(2);
    // The position in this list is the seat number passed to setVehicle: 0 drives and 1 is the
    // gunner.
    seats[0].type = VehicleSlot::DRIVER;
    seats[1].type = VehicleSlot::GUNNER;
    TestSupport::VehicleKit vehicles;
    Vehicle& vehicle = vehicles.spawn(&game, vehicles.defineWithSeats(seats), Ogre::Vector3(120.0f, 0.0f, 150.0f));
    driver->setVehicle(&vehicle, 0);
    player->setVehicle(&vehicle, 1);
    kit.addFaction(1);
    Person* victimPerson = kit.makePerson(3, 4);
    victimPerson->setFactionId(1);
    Fighter* victim = kit.makeSoldier(victimPerson);

    // Unlike the share with a shield bearer, the amount is not divided: gunner and driver get 4
    // each.
    game.rewardKillWithShare(victim, player->getPerson(), pair(0.0f, 4.0f), pair(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(player->getPerson()->getJobPoints(), 4.0f);
    EXPECT_FLOAT_EQ(driver->getPerson()->getJobPoints(), 4.0f);
    // vehicles is local to this test while the soldiers outlive it, so both leave the vehicle
    // first; seat -1 means none.
    driver->setVehicle(nullptr, -1);
    player->setVehicle(nullptr, -1);
}

TEST_F(GameRewardsTest, CallRequestsAreCheckedQueuedAndPaid) {
    CallSpec* call = new CallSpec();
    call->consumeRp = true;
    call->buyPrice = 30.0f;
    // The game owns its call specifications.
    GameTestAccess::callSpecs(game).push_back(call);
    player->getPerson()->setJobPoints(50.0f);
    Faction* faction = game.getRegistry().getFaction(0);

    // Index 7 is past the single call in the list, and below faction 9 does not exist. Both
    // requests are refused with a warning and nothing is queued.
    game.requestCall(Ogre::Vector3(1.0f, 0.0f, 1.0f), 7, player, 0);
    EXPECT_TRUE(capture.contains("WARNING, trying to request an unknown call, index 7"));
    game.requestCall(Ogre::Vector3(1.0f, 0.0f, 1.0f), 0, player, 9);
    EXPECT_TRUE(capture.contains("WARNING, trying to request a call for an unknown faction, id 9"));
    EXPECT_TRUE(faction->getCallRequests().empty());

    game.requestCall(Ogre::Vector3(1.0f, 0.0f, 1.0f), 0, player, 0);
    ASSERT_EQ(faction->getCallRequests().size(), 1u);
    EXPECT_EQ(faction->getCallRequests()[0]->getRequesterPerson(), player->getPerson());
    EXPECT_EQ(faction->getCallRequests()[0]->getCallSpec(), call);
    // Only the accepted request was charged: 50 - 30 = 20. The two refused ones cost nothing.
    EXPECT_FLOAT_EQ(player->getPerson()->getJobPoints(), 20.0f);
}

}  // namespace
