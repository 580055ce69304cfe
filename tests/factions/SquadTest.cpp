/*
 * Runs a squad through joining, its periodic update and the writing and reading of its member
 * list, and checks the state TeamInfo is left with. The update does most of the work: it takes
 * over the leader's slot scheme, watches combat events around him, and scans for cover positions
 * and the friendlies standing on them. Hence the tests arrange soldiers, pillars and events first
 * and then advance the squad by 0.1 s at a time. The leader has to be set before the first update,
 * and he is not counted among the members.
 */
#include "config/CharacterAiSpec.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/WeaponSpec.h"
#include "factions/CoverSpot.h"
#include "items/Weapon.h"
#include "tests/factions/SquadStage.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using TestSupport::SquadStage;

namespace {

// The middle of block (14, 14) of the kit's grid of 10 by 10 blocks.
const Ogre::Vector3 SQUAD_SPOT(145.0f, 0.0f, 145.0f);
const char* const JOIN_WARNING = "WARNING, something wrong happening with joining to a squad";

void expectAt(const Ogre::Vector3& actual, const Ogre::Vector3& expected) {
    EXPECT_LT(actual.distance(expected), 1e-3f) << actual << " instead of " << expected;
}

// Unarmed joiners meet slots whose tags are both -1; the leader's squad
// size setting caps the slot indexes; without a slot scheme or a fitting
// slot a joiner gets the member count.
TEST(Squads, JoinersTakeSlotsByTheSchemeAndTheSizeSetting) {
    // With scheme 0 and a size setting of 2 only slots 0 and 1 can be taken. The third joiner
    // finds none and gets 3, the member count with himself in it, and a warning is logged. Without
    // a scheme this happens to all three joiners, who get 1, 2 and 3.
    struct Case {
        int32_t configIndex;
        int32_t sizeSetting;
        std::vector<int32_t> slots;
        size_t warnings;
    } cases[] = {
        {-1, -1, {1, 2, 3}, 3},
        {0, -1, {0, 1, 2}, 0},
        {0, 2, {0, 1, 3}, 1},
    };
    for (const Case& c : cases) {
        SquadStage stage;
        Character* leader = stage.soldier(SQUAD_SPOT);
        leader->getPerson()->setSquadConfigIndex(c.configIndex);
        leader->getPerson()->setSquadSizeSetting(c.sizeSetting);
        stage.team.setLeader(leader);
        std::vector<Character*> joiners;
        TestSupport::LogCapture capture;
        for (size_t i = 0; i < c.slots.size(); ++i) {
            joiners.push_back(stage.soldier(SQUAD_SPOT));
            stage.team.join(joiners.back());
        }
        for (size_t i = 0; i < c.slots.size(); ++i)
            EXPECT_EQ(stage.team.getMemberSlot(joiners[i]), c.slots[i]) << c.configIndex << " " << c.sizeSetting;
        EXPECT_EQ(size_t(std::count(capture.lines().begin(), capture.lines().end(), JOIN_WARNING)), c.warnings);

        // A member is listed once: joining again changes nothing.
        stage.team.join(joiners[0]);
        EXPECT_EQ(stage.team.getMembers(), joiners);
        EXPECT_EQ(stage.team.getMemberSlot(joiners[0]), c.slots[0]);
    }
}

TEST(Squads, AChangedLeaderConfigurationWaitsUntilTheSquadHasEmptied) {
    SquadStage stage;
    Character* leader = stage.soldier(SQUAD_SPOT);
    Character* member = stage.soldier(SQUAD_SPOT);
    stage.team.setLeader(leader);
    stage.team.join(member);
    stage.step(1);
    EXPECT_EQ(stage.team.getSquadConfigIndex(), 0);

    leader->getPerson()->setSquadConfigIndex(1);
    stage.step(1);
    // The old scheme is dropped at once, but the new one is not adopted while a member is left:
    // the index stays at -1 through the three updates that follow. The leader does not hinder the
    // change, as he is no member.
    EXPECT_EQ(stage.team.getSquadConfigIndex(), -1);
    stage.step(3);
    EXPECT_EQ(stage.team.getSquadConfigIndex(), -1);
    stage.team.removeMember(member);
    stage.step(1);
    EXPECT_EQ(stage.team.getSquadConfigIndex(), 1);
}

TEST(Squads, ASquadWithoutLeaderHaltsTheGame) {
    SquadStage stage;
    TestSupport::LogCapture capture;
    EXPECT_THROW(stage.team.update(0.1f), TextException);
    EXPECT_TRUE(capture.contains("CHECK: teaminfo update, bad leader"));
    // The halt is cleared so that it cannot carry over into the tests that run later.
    clearHalt();
}

// Combat starts with an event within 110 (|dx| + |dz|): the cover positions
// are rebuilt at once and a conversation ends. It ends once the group's
// open-fire time has run out and no event is near.
TEST(Squads, CombatNearTheLeaderStartsAScanAndEndsTheChatter) {
    SquadStage stage;
    // Chosen to lie between two and three steps: once the events are gone, combat has to last
    // through 0.2 s and be over at 0.3 s.
    stage.kit.aiSpec(0).FIRE_OPEN_MIN_TIME = 0.25f;
    Character* leader = stage.soldier(SQUAD_SPOT);
    Character* member = stage.soldier(SQUAD_SPOT + Ogre::Vector3(1.0f, 0.0f, 0.0f));
    stage.team.setLeader(leader);
    stage.team.join(member);
    stage.step(1);
    EXPECT_TRUE(stage.team.getPositionSlots().empty());

    // Placed after the first scan found nothing, the cylinder stays unnoticed until the next scan.
    // The number of positions therefore tells whether one has run.
    stage.cylinder(SQUAD_SPOT + Ogre::Vector3(0.0f, 0.0f, 5.0f), 1.0f);
    stage.kit.spec->texts.add("talk0", "Quiet.", 0);
    stage.team.getChatter().addParticipant(leader);
    stage.team.getChatter().addParticipant(member);
    stage.team.getChatter().start("talk", 0);
    ASSERT_TRUE(stage.team.getChatter().isRunning());

    // 60 + 50 is exactly 110 and does not count; the later event, at 60 + 49 = 109, does.
    stage.kit.game.getBlockGrid().addCombatEvent(SQUAD_SPOT + Ogre::Vector3(60.0f, 0.0f, 50.0f), nullptr, 1, 7);
    stage.step(1);
    EXPECT_FALSE(stage.team.getStatusFlag());
    EXPECT_TRUE(stage.team.getPositionSlots().empty());

    stage.kit.game.getBlockGrid().addCombatEvent(SQUAD_SPOT + Ogre::Vector3(-60.0f, 0.0f, 49.0f), nullptr, 1, 7);
    stage.step(1);
    EXPECT_TRUE(stage.team.getStatusFlag());
    EXPECT_EQ(stage.team.getCombatEventFaction(), 1);
    EXPECT_EQ(stage.team.getCombatEventValue(), 7);
    EXPECT_EQ(stage.team.getPositionSlots().size(), 1u);
    EXPECT_FALSE(stage.team.getChatter().isRunning());
    EXPECT_TRUE(stage.team.getChatter().getParticipants().empty());

    stage.kit.game.getBlockGrid().expireCombatEvents(1000.0f);
    stage.step(2);
    EXPECT_TRUE(stage.team.getStatusFlag());
    stage.step(1);
    EXPECT_FALSE(stage.team.getStatusFlag());
}

// The scan's threat point, seen as the reference of the position behind a
// cylinder: the nearest enemy event 10 to 110 from the target, else 35
// ahead along the move order, away from the wall or where the leader faces
// (+x).
TEST(Squads, TheScanRebuildsThePositionsAgainstTheThreat) {
    const Ogre::Vector3 L = SQUAD_SPOT;
    struct Case {
        const char* name;
        int32_t eventFaction;  // -1 none
        Ogre::Vector3 eventOffset;
        bool moveOrder;
        bool againstWall;
        // In the order case the destination lies 20 ahead and the threat 35 beyond it, which makes
        // 55. The close event lies at 5 + 4 = 9, under the lower bound of 10, so the scan falls
        // back to 35 ahead, as it does for an event of the squad's own faction.
        Ogre::Vector3 threatOffset;
    } cases[] = {
        {"none", -1, Ogre::Vector3::ZERO, false, false, Ogre::Vector3(35, 0, 0)},
        {"enemy", 1, Ogre::Vector3(20, 0, 30), false, false, Ogre::Vector3(20, 0, 30)},
        {"own", 0, Ogre::Vector3(20, 0, 30), false, false, Ogre::Vector3(35, 0, 0)},
        {"close", 1, Ogre::Vector3(5, 0, 4), false, false, Ogre::Vector3(35, 0, 0)},
        {"order", -1, Ogre::Vector3::ZERO, true, false, Ogre::Vector3(55, 0, 0)},
        {"wall", -1, Ogre::Vector3::ZERO, false, true, Ogre::Vector3(0, 0, -35)},
    };
    for (const Case& c : cases) {
        SquadStage stage;
        Character* leader = stage.soldier(L);
        stage.team.setLeader(leader);
        const Ogre::Vector3 pillar = L + Ogre::Vector3(2.0f, 0.0f, 8.0f);
        stage.cylinder(pillar, 1.0f);
        if (c.eventFaction >= 0)
            stage.kit.game.getBlockGrid().addCombatEvent(L + c.eventOffset, nullptr, c.eventFaction, 0);
        if (c.moveOrder)
            leader->squadCommand(true, L + Ogre::Vector3(20.0f, 0.0f, 0.0f), 0);
        if (c.againstWall) {
            // Not listed in a block, so the wall adds no position of its own and the count of one
            // below holds.
            leader->setCoverObject(stage.box(L + Ogre::Vector3(-1.0f, 0.0f, 0.0f), 5.0f, false));
            leader->setWallDirection(Ogre::Vector3::UNIT_Z);
        }
        stage.step(1);
        const Ogre::Vector3 threat = L + c.threatOffset;
        ASSERT_EQ(stage.team.getPositionSlots().size(), 1u) << c.name;
        const PositionSlot& slot = stage.team.getPositionSlots()[0];
        expectAt(slot.reference, Ogre::Vector3(threat.x, 0.0f, threat.z));
        // The expected position is calculated by the shared helper from the expected threat, so
        // this checks which threat the scan used. The distances behind a cylinder are checked with
        // plain numbers in the SquadCover tests.
        expectAt(slot.position, coverPointBehindCylinder(pillar, 1.0f, threat));
        EXPECT_EQ(slot.occupant, nullptr) << c.name;
        // The box belongs to the stage, so the leader lets go of it before the stage is taken
        // down.
        leader->setCoverObject(nullptr);
    }
}

// A friendly on a position occupies it when the scan gathered him: the scan
// reaches 40 by day and 30 by night; one holding a shield weapon, or 2.0
// away, does not.
TEST(Squads, FriendliesWithinTheScanRangeOccupyThePositions) {
    struct Case {
        float dayAngle;
        // Added to the position behind the pillar, which lies about 13.5 + 18.3 = 31.8 from the
        // leader. The offsets bring the friendly to 33.8 at most, so he is within the day's range
        // of 40 and beyond the night's 30 in all the cases.
        Ogre::Vector3 offset;
        bool shield;
        bool occupied;
    } cases[] = {
        {float(M_PI), Ogre::Vector3(1.9f, 0, 0), false, true},
        {0.0f, Ogre::Vector3(1.9f, 0, 0), false, false},
        {float(M_PI), Ogre::Vector3(0, 0, 2.0f), false, false},
        {float(M_PI), Ogre::Vector3::ZERO, true, false},
    };
    for (const Case& c : cases) {
        SquadStage stage;
        stage.kit.game.setDayAngle(c.dayAngle);
        Character* leader = stage.soldier(SQUAD_SPOT);
        stage.team.setLeader(leader);
        const Ogre::Vector3 pillar = SQUAD_SPOT + Ogre::Vector3(15.0f, 0.0f, 17.0f);
        stage.cylinder(pillar, 0.5f);
        const Ogre::Vector3 spot = coverPointBehindCylinder(pillar, 0.5f, SQUAD_SPOT + Ogre::Vector3(35, 0, 0));
        Character* friendly = stage.soldier(spot + c.offset);
        // Precondition of the night case: with the spot nearer than 30, the friendly could be
        // gathered at night too and the case would show nothing.
        ASSERT_GT(std::fabs(spot.x - SQUAD_SPOT.x) + std::fabs(spot.z - SQUAD_SPOT.z), 30.0f);
        WeaponSpec* shieldSpec = stage.kit.addWeapon("shield");
        shieldSpec->shields.emplace_back();
        std::unique_ptr<Weapon> weapon(stage.kit.makeWeapon(shieldSpec));
        if (c.shield)
            friendly->setCurrentWeapon(weapon.get());
        stage.step(1);
        ASSERT_EQ(stage.team.getPositionSlots().size(), 1u);
        EXPECT_EQ(stage.team.getPositionSlots()[0].occupant, c.occupied ? friendly : nullptr) << c.dayAngle;
        // weapon is declared after stage and so destroyed before it; the friendly must not hold it
        // any longer by then.
        friendly->setCurrentWeapon(nullptr);
    }
}

// Ids of no soldier and negative ones are skipped; the count never reads
// more ids than the bytes hold.
TEST(Squads, TheMemberStreamNamesTheMembersByPerson) {
    SquadStage stage;
    Character* leader = stage.soldier(SQUAD_SPOT);
    Character* a = stage.soldier(SQUAD_SPOT);
    Character* b = stage.soldier(SQUAD_SPOT);
    stage.team.setLeader(leader);
    stage.team.join(a);
    stage.team.join(b);
    std::ostringstream written;
    stage.team.writeMembers(written);
    std::ostringstream expected;
    writeUInt32(expected, 2);
    writeInt32(expected, a->getPersonId());
    writeInt32(expected, b->getPersonId());
    // The stream holds the count and then the person ids in joining order; the leader is not
    // written.
    EXPECT_EQ(written.str(), expected.str());

    TeamInfo client;
    client.setGame(&stage.kit.game);
    client.setLeader(leader);
    std::istringstream in(written.str());
    client.readMembers(in);
    EXPECT_EQ(client.getMembers(), (std::vector<Character*>{a, b}));

    struct Case {
        uint32_t count;
        std::vector<int32_t> ids;
        // The soldiers come in the order of the stream: b, -1, 12345, a gives b and a. A count of
        // 0x7FFFFFFF with a single id in the bytes gives just that one.
        std::vector<Character*> members;
    } cases[] = {
        {0, {}, {}},
        {4, {b->getPersonId(), -1, 12345, a->getPersonId()}, {b, a}},
        {0x7FFFFFFF, {a->getPersonId()}, {a}},
        {3, {b->getPersonId()}, {b}},
    };
    for (const Case& c : cases) {
        std::ostringstream bytes;
        writeUInt32(bytes, c.count);
        for (int32_t id : c.ids)
            writeInt32(bytes, id);
        std::istringstream stream(bytes.str());
        // The client is reused, so a case starts with the members left by the one before. The
        // expected lists hold only if reading replaces them, and a count of 0 empties the list.
        client.readMembers(stream);
        EXPECT_EQ(client.getMembers(), c.members) << c.count;
    }
}

}  // namespace
