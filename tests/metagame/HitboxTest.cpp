/*
 * Tests how a block checks the persons and vehicles that metagame commands ask its hitbox to
 * track, and what it sends back over the link. A command is parsed as XML and run by the handler,
 * which changes the tracking of hitbox h1 in block (3, 4). updateHitboxes then moves a block's
 * time on, and a match leaves a hitbox_event message in link.sent. That list is shared by the
 * steps of a test, so it has to be emptied between checks for the counts to mean anything.
 */
#include "world/Hitbox.h"

#include "metagame/MetaGameCommandHandler.h"
#include "tests/support/MetaGameBattle.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Block (3, 4) spans x 60 to 80 and z 80 to 100; the box reaches 5 units
// into block (4, 4).
const Ogre::AxisAlignedBox HITBOX_BOX(62.0f, -100.0f, 82.0f, 85.0f, 100.0f, 90.0f);
const Ogre::Vector3 HITBOX_INSIDE(65.0f, 0.0f, 85.0f);
// Just over the two seconds between checks, so one updateHitboxes call with it makes a check due.
const float HITBOX_CHECK = 2.01f;

struct HitboxChecks : ::testing::Test, TestSupport::MetaGameBattle {
    HitboxChecks() {
        Hitbox hitbox;
        hitbox.bind(&kit.game.getRegistry(), &kit.game);
        hitbox.setId("h1");
        hitbox.setExtents(HITBOX_BOX);
        block()->addHitbox(hitbox);
        link.sent.clear();
    }
    WorldBlock* block() const { return kit.game.getBlockGrid().getBlock(3, 4); }
    Hitbox& hitbox() const { return *block()->findHitbox("h1"); }
    // The attributes go into the element as written, so a caller can leave one out or give a bad
    // value. The text must still parse, as the root element is dereferenced.
    void command(const std::string& commandClass, const std::string& attributes) {
        TiXmlDocument document;
        document.Parse(("<command class='" + commandClass + "' " + attributes + " />").c_str());
        MetaGameCommandHandler handler;
        handler.setGame(&kit.game);
        handler.handleCommand(*document.RootElement());
    }
    void track(const std::string& type, int32_t id) {
        command("add_hitbox_check", "id='h1' instance_type='" + type + "' instance_id='" + std::to_string(id) + "'");
    }
    // The hitbox events sent since the last call.
    int takeEvents() {
        // rfind from position 0 can only match at the start, which makes this a prefix test. Other
        // messages are not counted but are cleared as well.
        const int count = int(std::count_if(link.sent.begin(), link.sent.end(), [](const std::string& sent) {
            return sent.rfind("<hitbox_event", 0) == 0;
        }));
        link.sent.clear();
        return count;
    }
    std::string event(const char* type, int32_t id) const {
        return std::string("<hitbox_event hitbox_id=\"h1\" instance_type=\"") + type + "\" instance_id=\"" +
               std::to_string(id) + "\" />";
    }
};

TEST_F(HitboxChecks, TrackedSoldierInsideIsReportedAtEveryCheckUntilRemoved) {
    Fighter* soldier = soldierAt(HITBOX_INSIDE);
    const int32_t id = soldier->getPersonId();
    track("character", id);
    block()->updateHitboxes(HITBOX_CHECK);
    EXPECT_EQ(link.sent, std::vector<std::string>{event("character", id)});
    link.sent.clear();

    // Nothing until the block's next check, two seconds on.
    block()->updateHitboxes(1.0f);
    EXPECT_EQ(takeEvents(), 0);
    // 1.0 alone stays below two seconds; 1.5 more makes 2.5 and the check falls due.
    block()->updateHitboxes(1.5f);
    EXPECT_EQ(takeEvents(), 1);

    // An edge counts, and any height.
    soldier->setPosition(Ogre::Vector3(62.0f, 300.0f, 90.0f));
    // checkCharacter is called directly, without the timer. x 62 and z 90 lie exactly on the box's
    // limits and y 300 is far above its top of 100, yet this reports. x 61.99 in the next call is
    // just outside, so the two calls give one event.
    hitbox().checkCharacter(soldier->getPerson(), Ogre::Vector3(62.0f, 300.0f, 90.0f));
    hitbox().checkCharacter(soldier->getPerson(), Ogre::Vector3(61.99f, 0.0f, 90.0f));
    EXPECT_EQ(takeEvents(), 1);

    command("remove_hitbox_check", "id='h1' instance_type='character' instance_id='" + std::to_string(id) + "'");
    block()->updateHitboxes(HITBOX_CHECK);
    EXPECT_EQ(takeEvents(), 0);
}

TEST_F(HitboxChecks, SoldiersMeetTheirOwnBlocksHitboxesAndVehiclesEveryBlocks) {
    // Inside the box, but in block (4, 4), which has no hitbox h1.
    Fighter* neighbour = soldierAt(Ogre::Vector3(83.0f, 0.0f, 85.0f));
    track("character", neighbour->getPersonId());
    block()->updateHitboxes(HITBOX_CHECK);
    kit.game.getBlockGrid().getBlock(4, 4)->updateHitboxes(HITBOX_CHECK);
    EXPECT_EQ(takeEvents(), 0);

    // x 84 is in block (4, 4) like the soldier above, but here block (3, 4) does report it, as the
    // box reaches x 85.
    Vehicle& vehicle = vehicleAt(Ogre::Vector3(84.0f, 0.0f, 86.0f));
    track("vehicle", vehicle.getId());
    block()->updateHitboxes(HITBOX_CHECK);
    EXPECT_EQ(link.sent, std::vector<std::string>{event("vehicle", vehicle.getId())});
    link.sent.clear();

    // A vehicle gone from the game is kept by its id only and never matches.
    const int32_t vehicleId = vehicle.getId();
    GameTestAccess::vehicles(kit.game).clear();
    vehicleKit.vehicles.clear();
    block()->updateHitboxes(HITBOX_CHECK);
    EXPECT_EQ(takeEvents(), 0);
    EXPECT_TRUE(hitbox().isTracking(Hitbox::INSTANCE_VEHICLE, vehicleId));
}

TEST_F(HitboxChecks, TheFrameChecksAnActiveBlocksHitboxesWithNobodyInTheBlock) {
    // The block holds no soldier: its hitbox alone gives its step work.
    GameTestAccess::activateBlock(*block());
    Vehicle& vehicle = vehicleAt(Ogre::Vector3(84.0f, 0.0f, 86.0f));
    track("vehicle", vehicle.getId());
    ASSERT_TRUE(block()->getCharacters().empty());
    // 130 steps of 1/60 make about 2.17 seconds, enough for one check to fall due.
    for (int step = 0; step < 130; ++step)
        kit.game.update(1.0f / 60.0f);
    EXPECT_GE(takeEvents(), 1);
}

TEST_F(HitboxChecks, BadChecksFailAndUnknownInstancesAreLogged) {
    setVerbose(true);
    Fighter* soldier = soldierAt(HITBOX_INSIDE);
    const std::string id = std::to_string(soldier->getPersonId());
    const std::vector<std::string> failing = {
        "id='nope' instance_type='character' instance_id='" + id + "'",
        "id='h1' instance_type='character'",
        "id='h1' instance_type='' instance_id='" + id + "'",
        "id='h1' instance_type='character' instance_id='-4'",
    };
    for (const std::string& attributes : failing) {
        console->lines.clear();
        command("add_hitbox_check", attributes);
        EXPECT_EQ(console->lines.back(), "failed") << attributes;
    }
    EXPECT_EQ(hitbox().getTrackedCount(), 0u);

    // Only the exact word names a vehicle.
    track("Vehicle", soldier->getPersonId());
    EXPECT_TRUE(hitbox().isTracking(Hitbox::INSTANCE_CHARACTER, soldier->getPersonId()));

    console->lines.clear();
    track("character", 4242);
    EXPECT_TRUE(capture.contains("WARNING, couldn't find instance 1,4242 to track in hitbox h1"));
    EXPECT_NE(console->lines.back(), "failed");
    track("vehicle", 77);
    EXPECT_TRUE(capture.contains("WARNING, couldn't find instance 0,77 to track in hitbox h1"));

    // Added twice, removed once: gone.
    track("character", soldier->getPersonId());
    command("remove_hitbox_check", "id='h1' instance_type='soldier' instance_id='" + id + "'");
    // Also shows that 4242 and 77 were only warned about and not kept: the soldier was tracked as
    // "Vehicle" and again as "character", and taking that one entry away leaves nothing.
    EXPECT_EQ(hitbox().getTrackedCount(), 0u);
    command("remove_hitbox_check", "id='h1' instance_type='soldier' instance_id='" + id + "'");
    EXPECT_TRUE(capture.contains("WARNING, couldn't find instance 1," + id + " to untrack in hitbox h1"));
}

TEST_F(HitboxChecks, GonePersonsDropAtTheNextCheckAndAResetClearsEverything) {
    Fighter* stays = soldierAt(HITBOX_INSIDE);
    Person* leaving = kit.makePerson();
    track("character", leaving->getId());
    track("character", stays->getPersonId());
    EXPECT_EQ(hitbox().getTrackedCount(), 2u);
    kit.game.getRegistry().deletePerson(leaving);
    // Unlike a vehicle, a deleted person loses its entry at the check, so the count falls from 2
    // to 1 and the one event is for the soldier who stays.
    block()->updateHitboxes(HITBOX_CHECK);
    EXPECT_EQ(hitbox().getTrackedCount(), 1u);
    EXPECT_EQ(takeEvents(), 1);

    block()->reset();
    // The soldier is added to the block again so that silence comes from the cleared tracking and
    // not from an empty block.
    block()->addCharacter(stays);
    block()->updateHitboxes(HITBOX_CHECK);
    EXPECT_EQ(hitbox().getTrackedCount(), 0u);
    EXPECT_EQ(takeEvents(), 0);
}

}  // namespace
