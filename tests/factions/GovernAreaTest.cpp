/*
 * Checks how a base changes hands and how its state is stored. Soldiers in the zone give each
 * faction a share, a strong enough attacker starts a countdown, and once that falls below zero the
 * base goes to the attacker. Most capture tests drive this with updateCapture followed by
 * updateCountdown and compare the events recorded by the stage. Others call changeOwner directly
 * to see messages, rewards and metagame documents, or check the state bytes, the saved element and
 * the blocks of a base's territory.
 */
#include "config/RewardConfig.h"
#include "definitions/ContentTables.h"
#include "tests/factions/FactionStage.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>

using TestSupport::FactionStage;

namespace {

// The bytes of 10.0, -1.0, 0.0 and 25.0 as the countdown event carries them.
const char* const TEN = "00002041";
// A countdown of -1 means that none is running, so this event stops one.
const char* const CANCEL = "000080bf";
const char* const ZERO = "00000000";
const char* const TWENTY_FIVE = "0000c841";

// Each second, all bases work out their capture before any countdown runs. A countdown started in
// a step therefore loses its first second in that same step.
void step(FactionStage& stage, int32_t seconds = 1) {
    for (int32_t i = 0; i < seconds; ++i) {
        for (GovernArea* base : stage.game.getRegistry().getGovernAreas())
            base->updateCapture(1.0f);
        for (GovernArea* base : stage.game.getRegistry().getGovernAreas())
            base->updateCountdown(1.0f);
    }
}

// This and owner build the same text as BaseEventRecorder, so a change of format has to be made in
// both places.
std::string countdown(int32_t base, const char* bytes) {
    return "countdown " + std::to_string(base) + " " + bytes;
}

std::string owner(int32_t base, int32_t faction) {
    return "owner " + std::to_string(base) + " " + std::to_string(faction);
}

}  // namespace

TEST(GovernArea, LoneAttackerTakesABaseOfAnOwnerWithTwo) {
    FactionStage stage;
    GovernArea* base = stage.addBase(10, 10, 0);
    // With a second base, the owner's absence does not cut the countdown to zero, as it does in
    // the case "owner gone, leader around" below.
    stage.addBase(20, 20, 0);
    stage.addSoldier(1, base->getWorldBlock()->getCenter());
    step(stage);
    EXPECT_EQ(stage.events.calls, std::vector<std::string>{countdown(0, TEN)});
    EXPECT_TRUE(base->isUnderAttack());
    EXPECT_EQ(base->getShare(1), 1.0f);
    EXPECT_EQ(base->getShare(0), 0.0f);
    // Ten steps in all take the countdown from 10 to exactly 0, which is not yet enough. The
    // eleventh takes it below zero and the base changes hands.
    step(stage, 9);
    EXPECT_EQ(base->getOwnerId(), 0);
    EXPECT_EQ(base->getCountdown(), 0.0f);
    step(stage);
    // Events come only at the start and at the end. The seconds in between are counted without
    // one.
    EXPECT_EQ(stage.events.calls, (std::vector<std::string>{countdown(0, TEN), owner(0, 1)}));
    EXPECT_EQ(base->getOwnerId(), 1);
    EXPECT_EQ(base->getCountdown(), -1.0f);
}

TEST(GovernArea, CaptureCases) {
    struct Case {
        const char* name;
        int32_t system;
        int32_t owner;
        bool secondOwnBase;
        std::vector<int32_t> soldiers;  // per faction in the zone
        // Seconds left before the step, or -1 for no countdown.
        float countdownBefore;
        std::vector<std::string> calls;
        std::vector<float> shares;  // per faction after the step
        // The flags from here on have defaults, so most cases leave them out. They are filled in
        // by position: a case that sets a later one has to give those before it too.
        bool capturable = true;
        bool loseWithoutBases = false;
        bool loseLastBase = false;
        // Faction 1 has the base as its attack target.
        bool targeted = true;
    };
    // A share is a faction's part of all soldiers in the zone: 3 and 2 give 0.6 and 0.4, which
    // starts nothing, while 3 against 1 gives 0.75 and does. A sole unowned base starts at 25
    // seconds. With nobody to defend it, that is cut to 0 at once, and the same step takes it
    // below zero, hence three events. Under "none" no shares are worked out, but a base that can't
    // be captured still gets them. Under "single" a faction that may not capture has a share but
    // starts no countdown.
    const Case cases[] = {
        {"three against two", BASE_CAPTURE_ANY, 0, true, {0, 3, 2}, -1.0f, {}, {0.0f, 0.6f, 0.4f}},
        {"empty zone cancels", BASE_CAPTURE_ANY, 0, true, {0, 0, 0}, 5.0f, {countdown(0, CANCEL)}, {0, 0, 0}},
        {"not on a last base", BASE_CAPTURE_ANY, 0, false, {0, 0, 0}, 5.0f, {}, {0, 0, 0}, true, false, true},
        // Nobody to defend it: shortened at once.
        {"sole unowned base", BASE_CAPTURE_ANY, -1, false, {0, 1, 0}, -1.0f,
         {countdown(0, TWENTY_FIVE), countdown(0, ZERO), owner(0, 1)}, {0, 1, 0}},
        {"sole base, lost without", BASE_CAPTURE_ANY, 0, false, {1, 3, 0}, -1.0f, {countdown(0, TWENTY_FIVE)},
         {0.25f, 0.75f, 0}, true, true},
        {"sole base", BASE_CAPTURE_ANY, 0, false, {1, 3, 0}, -1.0f, {countdown(0, TEN)}, {0.25f, 0.75f, 0}},
        {"owner gone, leader around", BASE_CAPTURE_ANY, 0, false, {0, 1, 0}, -1.0f,
         {countdown(0, TEN), countdown(0, ZERO), owner(0, 1)}, {0, 1, 0}},
        {"equal shares", BASE_CAPTURE_ANY, 0, true, {0, 1, 1}, -1.0f, {}, {0, 0.5f, 0.5f}},
        {"not capturable", BASE_CAPTURE_ANY, 0, true, {0, 1, 0}, -1.0f, {}, {0, 1, 0}, false},
        {"none", BASE_CAPTURE_NONE, 0, true, {0, 1, 0}, -1.0f, {}, {0, 0, 0}},
        {"faction 0 takes an unowned base", BASE_CAPTURE_ANY, -1, true, {2, 0, 0}, -1.0f, {countdown(0, TEN)},
         {1, 0, 0}},
        {"single, a target", BASE_CAPTURE_SINGLE, 0, true, {0, 1, 0}, -1.0f, {countdown(0, TEN)}, {0, 1, 0}},
        {"single, not a target", BASE_CAPTURE_SINGLE, 0, true, {0, 0, 1}, -1.0f, {}, {0, 0, 1}},
        {"single, nobody eligible", BASE_CAPTURE_SINGLE, 0, true, {0, 0, 1}, 5.0f, {countdown(0, CANCEL)},
         {0, 0, 1}, true, false, false, false},
    };
    for (const Case& c : cases) {
        // A new stage for each case, so the recorded calls and the match settings start fresh.
        FactionStage stage(3);
        stage.game.setBaseCaptureSystem(c.system);
        stage.game.getMatchSettings().lose_last_base_without_spawnpoints = c.loseLastBase;
        // Only faction 0 gets this rule. It is what separates the 25 seconds of "sole base, lost
        // without" from the 10 of "sole base".
        stage.game.getMatchSettings().factions[0].lose_without_bases = c.loseWithoutBases;
        GovernArea* base = stage.addBase(10, 10, c.owner);
        base->setCapturable(c.capturable);
        // Set directly on the base, so it leaves no event among the calls.
        base->setCountdown(c.countdownBefore);
        if (c.secondOwnBase)
            stage.addBase(25, 25, c.owner);
        // Faction 1 targets the base; under "single" it may capture it.
        if (c.targeted)
            stage.factions[1]->setAttackTarget(base->getWorldBlock());
        // Has to follow the bases and the target, as the capturable bases are worked out from
        // them.
        for (Faction* faction : stage.factions)
            faction->updateCapturableBases();
        for (size_t f = 0; f < c.soldiers.size(); ++f)
            stage.addSoldiers(int32_t(f), base->getWorldBlock()->getCenter(), c.soldiers[f]);
        // Only this base is updated, not the second one, so all recorded calls belong to base 0.
        base->updateCapture(1.0f);
        base->updateCountdown(1.0f);
        EXPECT_EQ(stage.events.calls, c.calls) << c.name;
        for (size_t f = 0; f < c.shares.size(); ++f)
            EXPECT_FLOAT_EQ(base->getShare(int32_t(f)), c.shares[f]) << c.name << " faction " << f;
    }
}

TEST(GovernArea, LeaderAndFlags) {
    FactionStage stage(3);
    GovernArea* base = stage.addBase(10, 10, 0);
    stage.addBase(25, 25, 0);
    const Ogre::Vector3 centre = base->getWorldBlock()->getCenter();
    stage.addSoldier(1, centre);
    // Eight units from the centre is outside the inner zone, so this soldier matters to the leader
    // but not to the outnumbered flag.
    stage.addSoldier(2, centre + Ogre::Vector3(8.0f, 0.0f, 0.0f));
    step(stage);
    EXPECT_EQ(base->getLeadingCapturer(), 1);
    // Faction 1 stands in the inner zone, the owner nowhere.
    EXPECT_TRUE(base->isOwnerOutnumbered());
    EXPECT_FALSE(base->isUnderAttack());
    // The offset counts only for a faction in the inner zone.
    stage.addSoldiers(0, centre, 1);
    // One owner soldier against one of faction 1 is a tie, and a tie is not outnumbered.
    step(stage);
    EXPECT_FALSE(base->isOwnerOutnumbered());
    stage.factions[2]->setDisableEnemySpawnpointsOffset(5);
    step(stage);
    EXPECT_FALSE(base->isOwnerOutnumbered());
    // The offset counts in favour of the attacker, so 1 is enough to tip the tie of one against
    // one.
    stage.factions[1]->setDisableEnemySpawnpointsOffset(1);
    step(stage);
    EXPECT_TRUE(base->isOwnerOutnumbered());
    // "none" leaves shares and flags, and a countdown set from outside runs
    // out without a taker.
    stage.game.setBaseCaptureSystem(BASE_CAPTURE_NONE);
    // Half a second is left, so a single step takes it below zero.
    base->setCountdown(0.5f);
    step(stage);
    EXPECT_TRUE(base->isOwnerOutnumbered());
    EXPECT_EQ(base->getOwnerId(), 0);
    EXPECT_LT(base->getCountdown(), 0.0f);
}

TEST(GovernArea, OwnerChangeTellsRewardsAndReports) {
    struct Case {
        float heldSeconds;
        bool target;
        // Xp for each soldier, or a negative number where no reward may be given.
        float reward;
    };
    // base_capture pays 100 xp, side_base_capture 10.
    const Case cases[] = {{60.0f, true, -1.0f}, {180.0f, true, 50.0f}, {400.0f, false, 10.0f}};
    for (const Case& c : cases) {
        FactionStage stage;
        stage.addText("enemy captured a base", "%faction_name took %base_name");
        stage.addText("we captured a base", "we took %base_name");
        RewardConfig& rewards = stage.game.getContent().getRewardConfig();
        rewards.getReward(RewardConfig::BASE_CAPTURE).xp.set(100.0f, 0.0f);
        rewards.getReward(RewardConfig::SIDE_BASE_CAPTURE).xp.set(10.0f, 0.0f);
        GovernArea* base = stage.addBase(10, 10, 0, "Mill");
        stage.addBase(20, 20, 0);
        // Under "none" no countdown can start, but updateCapture still adds to the held time, so
        // the loop ages the base without side effects.
        stage.game.setBaseCaptureSystem(BASE_CAPTURE_NONE);
        for (int32_t i = 0; i < int32_t(c.heldSeconds); ++i)
            base->updateCapture(1.0f);
        if (c.target)
            stage.factions[1]->setAttackTarget(base->getWorldBlock());
        stage.addSoldiers(1, base->getWorldBlock()->getCenter(), 2);
        // This third soldier stands outside the base, which is why only two rewards are expected
        // below.
        stage.addSoldier(1, base->getWorldBlock()->getCenter() + Ogre::Vector3(30.0f, 0.0f, 0.0f));
        stage.takeSent();
        base->changeOwner(1);
        // The display speaks for faction 0, which has lost the base, so the enemy text is shown
        // with the names filled in, and the "we" text is not.
        EXPECT_EQ(stage.hud.messages, std::vector<std::string>{"Blue took Mill | -1.000000"});
        if (c.reward < 0.0f)
            EXPECT_TRUE(stage.events.rewards.empty());
        else
            EXPECT_EQ(stage.events.rewards, (std::vector<float>{c.reward, c.reward}));
        EXPECT_EQ(stage.takeSent(),
                  std::vector<std::string>{"<base_owner_change_event base_id=\"0\" owner_id=\"1\" previous_owner_id=\"0\" "
                                           "was_attack_target=\"" +
                                           std::string(c.target ? "1" : "0") + "\" />"});
        EXPECT_EQ(stage.journal->baseCaptures, 1);
        // The held time starts again with the new owner, so an immediate recapture would count as
        // a base held for no time.
        EXPECT_EQ(base->getHeldTime(), 0.0f);
    }
}

TEST(GovernArea, OwnerChangeToTheSameOrToNobody) {
    FactionStage stage;
    stage.addText("we captured a base", "ours");
    stage.addText("enemy captured a base", "theirs");
    GovernArea* base = stage.addBase(10, 10, 0);
    base->setCountdown(4.0f);
    base->changeOwner(0);
    // Giving the base to its present owner only stops the countdown. Nothing is sent and no
    // capture is counted.
    EXPECT_EQ(base->getCountdown(), -1.0f);
    EXPECT_TRUE(stage.takeSent().empty());
    EXPECT_EQ(stage.journal->baseCaptures, 0);
    // Losing the base to nobody is sent and counted, but has no message, as there is no faction to
    // name.
    base->changeOwner(-1);
    EXPECT_TRUE(stage.hud.messages.empty());
    EXPECT_EQ(stage.takeSent().size(), 1u);
    EXPECT_EQ(stage.journal->baseCaptures, 1);
    // Taking it back from nobody counts as a capture of our own.
    base->changeOwner(0);
    EXPECT_EQ(stage.hud.messages, std::vector<std::string>{"ours | -1.000000"});
}

TEST(GovernArea, StateRoundTripKeepsFlagsAndHeldTime) {
    FactionStage stage(3);
    GovernArea* base = stage.addBase(10, 10, 2);
    stage.addBase(20, 20, 2);
    stage.addSoldier(1, base->getWorldBlock()->getCenter());
    // Three against one gives shares of 0.75 and 0.25 and none for the owner, so all three entries
    // differ.
    stage.addSoldiers(0, base->getWorldBlock()->getCenter(), 3);
    step(stage, 3);
    std::ostringstream out;
    base->writeState(out);
    const std::string bytes = out.str();
    // 34 bytes: one for the owner, four for the number of shares, three entries of faction id and
    // share with eight bytes each, four for the countdown and one at the end.
    ASSERT_EQ(bytes.size(), 1u + 4u + 3u * 8u + 4u + 1u);
    EXPECT_EQ(bytes[0], '\x02');
    EXPECT_EQ(bytes.substr(1, 4), std::string("\x03\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(5, 4), std::string("\x00\x00\x00\x00", 4));

    GovernArea* copy = stage.addBase(5, 25, -1);
    // The copy gets a held time of 7 of its own. The bytes don't carry one, so it must survive the
    // read.
    for (int32_t i = 0; i < 7; ++i)
        copy->updateCapture(1.0f);
    std::istringstream in(bytes);
    copy->readState(in);
    EXPECT_EQ(copy->getOwnerId(), 2);
    EXPECT_EQ(copy->getShares(), base->getShares());
    EXPECT_EQ(copy->getCountdown(), base->getCountdown());
    EXPECT_EQ(copy->getHeldTime(), 7.0f);
    EXPECT_FALSE(copy->isUnderAttack());
    std::ostringstream again;
    // Writing the copy again gives the same bytes, which also covers the fields that have no check
    // of their own.
    copy->writeState(again);
    EXPECT_EQ(again.str(), bytes);

    // A count beyond the bytes and an owner that is no faction.
    std::string bad = bytes;
    // Only factions 0 to 2 exist, so owner 9 is refused and 2 stays. The share count becomes 127,
    // but just 7 bytes follow it, less than one entry, so the list ends up empty.
    bad[0] = '\x09';
    bad[1] = '\x7f';
    std::istringstream badIn(bad.substr(0, 12));
    copy->readState(badIn);
    EXPECT_EQ(copy->getOwnerId(), 2);
    EXPECT_EQ(copy->getShares().size(), 0u);
    EXPECT_TRUE(stage.capture.containsText("names no faction as owner, 9"));
}

TEST(GovernArea, SavedElement) {
    FactionStage stage;
    GovernArea* base = stage.addBase(10, 10, 1);
    // Written with six significant digits, so the element has 12.3457.
    base->setCountdown(12.3456789f);
    TiXmlDocument document;
    base->writeXml(&document);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()),
              "<base id=\"0\" owner_id=\"1\" countdown_timer=\"12.3457\" capturable=\"1\" />");

    struct Case {
        const char* xml;
        int32_t owner;
        float countdown;
        bool capturable;
    };
    // A missing attribute leaves what the base had. Owner -1 is accepted as nobody, while 7 is no
    // faction here and leaves owner 0. A countdown of "nan" becomes -1, none running, and a
    // capturable flag that is no number reads as false.
    const Case cases[] = {
        {"<base/>", 0, -1.0f, true},
        {"<base owner_id=\"1\" countdown_timer=\"12.3457\" capturable=\"1\"/>", 1, 12.3457f, true},
        {"<base capturable=\"x\"/>", 0, -1.0f, false},
        {"<base owner_id=\"-1\" countdown_timer=\"nan\"/>", -1, -1.0f, true},
        {"<base owner_id=\"7\"/>", 0, -1.0f, true},
    };
    for (const Case& c : cases) {
        // A new base owned by faction 0 for each case, so an owner of 0 afterwards means that the
        // attribute was missing or refused.
        GovernArea* read = stage.addBase(5, 5, 0);
        TiXmlDocument saved;
        saved.Parse(c.xml);
        read->readXml(saved.RootElement());
        EXPECT_EQ(read->getOwnerId(), c.owner) << c.xml;
        EXPECT_FLOAT_EQ(read->getCountdown(), c.countdown) << c.xml;
        EXPECT_EQ(read->isCapturable(), c.capturable) << c.xml;
    }
}

TEST(GovernArea, TerritoryOfAnotherBaseStops) {
    FactionStage stage;
    GovernArea* first = stage.addBase(10, 10, 0);
    GovernArea* second = stage.addBase(20, 10, 0);
    // Of these four calls only the first adds anything. A block already in the list, the base's
    // own block and null are passed over without an error.
    first->addBlock(stage.block(11, 10));
    first->addBlock(stage.block(11, 10));
    first->addBlock(first->getWorldBlock());
    first->addBlock(nullptr);
    EXPECT_EQ(first->getBlocks(), std::vector<WorldBlock*>{stage.block(11, 10)});
    EXPECT_EQ(stage.block(11, 10)->getGovernArea(), first);
    // Unlike the repeated call on the first base, a block held by another base is an error: the
    // call throws and logs the check.
    EXPECT_ANY_THROW(second->addBlock(stage.block(11, 10)));
    EXPECT_TRUE(stage.capture.contains("CHECK: adding block to area, area already set in block"));
}
