/*
 * Checks two things a squad works out about its surroundings: the cover positions an object offers
 * against a threat point, and the soldiers near a spot, split by faction. Both are called directly
 * on TeamInfo with objects and soldiers placed beforehand, and the results arrive in the caller's
 * vectors. The cover cases set the combat state by hand before they collect, since it changes
 * which objects count.
 */
#include "factions/CoverSpot.h"
#include "tests/factions/SquadStage.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using TestSupport::SquadStage;

namespace {

// The threat point stands above the ground; the positions' reference lies
// on it.
const Ogre::Vector3 THREAT(145.0f, 3.0f, 145.0f);

void expectSlotAt(const PositionSlot& slot, const Ogre::Vector3& expected) {
    EXPECT_LT(slot.position.distance(expected), 1e-3f) << slot.position << " instead of " << expected;
    // The reference keeps the threat's x and z but has y 0; it is compared without tolerance.
    EXPECT_EQ(slot.reference, Ogre::Vector3(THREAT.x, 0.0f, THREAT.z));
    EXPECT_EQ(slot.occupant, nullptr);
}

// Objects 10 east (+x) of the threat: a cylinder gives one position
// radius + 1.5 behind its centre, a box that covers gives two 2.5 behind its
// silhouette corners (its 6 wide face spans z -3 to 3), at the cover height
// for fences.
TEST(SquadCover, ObjectsGiveThePositionsBehindThem) {
    const Ogre::Vector3 east = THREAT + Ogre::Vector3(10.0f, -3.0f, 0.0f);
    // Seen from the threat, the near face stands at x 155 - 0.25 = 154.75, and 2.5 further back is
    // 157.25; z stays at 145 - 3 and 145 + 3.
    const Ogre::Vector3 corner1(157.25f, 0.0f, 142.0f);
    const Ogre::Vector3 corner2(157.25f, 0.0f, 148.0f);
    struct Case {
        const char* name;
        // Transparency rules the box out only when this is set: at 0.5 and at 1.0 it gives both
        // positions outside combat and none in it.
        bool inCombat;
        std::function<void(StaticObject&)> make;
        // Compared by index, so the corner with the smaller z has to come first.
        std::vector<Ogre::Vector3> positions;
        bool shield;
    } cases[] = {
        {"opaque", false, [](StaticObject&) {}, {corner1, corner2}, false},
        {"opaque in combat", true, [](StaticObject&) {}, {corner1, corner2}, false},
        {"half see-through", false, [](StaticObject& o) { o.setTransparency(0.5f); }, {corner1, corner2}, false},
        {"half see-through in combat", true, [](StaticObject& o) { o.setTransparency(0.5f); }, {}, false},
        {"fully see-through", false, [](StaticObject& o) { o.setTransparency(1.0f); }, {corner1, corner2}, false},
        {"fully see-through in combat", true, [](StaticObject& o) { o.setTransparency(1.0f); }, {}, false},
        {"fence", false, [](StaticObject& o) { o.setSeeThrough(true); }, {}, false},
        {"fence with cover height", true,
         [](StaticObject& o) {
             o.setSeeThrough(true);
             // The fence of the case before gives nothing; with a cover height of 1.2 there are
             // both positions, raised from y 0 to 1.2.
             o.setCoverHeight(1.2f);
         },
         {corner1 + Ogre::Vector3(0, 1.2f, 0), corner2 + Ogre::Vector3(0, 1.2f, 0)}, false},
        {"shield", false, [](StaticObject& o) { o.setWeaponShield(true); }, {corner1, corner2}, true},
    };
    for (const Case& c : cases) {
        SquadStage stage;
        stage.team.setStatusFlag(c.inCombat);
        // Kept out of the world's blocks, as the box is handed to collectCoverSpots directly.
        StaticObject* box = stage.box(east, 5.0f, false);
        c.make(*box);
        std::vector<PositionSlot> slots;
        stage.team.collectCoverSpots(box, THREAT, slots);
        ASSERT_EQ(slots.size(), c.positions.size()) << c.name;
        for (size_t i = 0; i < slots.size(); ++i) {
            expectSlotAt(slots[i], c.positions[i]);
            EXPECT_EQ(slots[i].shieldCover, c.shield) << c.name;
        }
    }

    SquadStage stage;
    std::vector<PositionSlot> slots;
    stage.team.collectCoverSpots(stage.box(east, 1.0f, false), THREAT, slots);
    EXPECT_TRUE(slots.empty()) << "a low obstacle";
    stage.team.collectCoverSpots(stage.cylinder(east, 1.0f, false), THREAT, slots);
    ASSERT_EQ(slots.size(), 1u);
    // The centre at x 155 plus the radius 1.0 and 1.5 gives 157.5, which is the threat's 145 +
    // 12.5.
    expectSlotAt(slots[0], THREAT + Ogre::Vector3(12.5f, -3.0f, 0.0f));
    EXPECT_FALSE(slots[0].shieldCover);
}

// Living soldiers nearer than the range (|dx| + |dz|) are gathered by
// faction; the leader is among the friendlies.
TEST(SquadCover, NearbySoldiersAreGatheredByFaction) {
    SquadStage stage;
    const Ogre::Vector3 here(145.0f, 0.0f, 145.0f);
    Character* leader = stage.soldier(here);
    stage.team.setLeader(leader);
    Character* friendNear = stage.soldier(here + Ogre::Vector3(10.0f, 0.0f, 5.0f));
    Character* enemyNear = stage.soldier(here + Ogre::Vector3(0.0f, 0.0f, -12.0f), 1);
    Character* dead = stage.soldier(here + Ogre::Vector3(1.0f, 0.0f, 0.0f));
    dead->getPerson()->setDead(true);
    // 12 + 8 is exactly 20 and so just out of range, although the straight distance is only about
    // 14.4. The next soldier, at 19 + 1.5 = 20.5, is out as well.
    stage.soldier(here + Ogre::Vector3(12.0f, 0.0f, 8.0f), 1);
    stage.soldier(here + Ogre::Vector3(-19.0f, 0.0f, 1.5f));

    std::vector<Character*> hostiles;
    std::vector<Character*> friendlies;
    stage.team.gatherNearbyCharacters(here, &hostiles, &friendlies, 20.0f);
    EXPECT_EQ(hostiles, std::vector<Character*>{enemyNear});
    // The order of gathering is left open, so both lists are sorted by pointer before they are
    // compared.
    std::sort(friendlies.begin(), friendlies.end());
    std::vector<Character*> expected{leader, friendNear};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(friendlies, expected);

    hostiles.clear();
    stage.team.gatherNearbyCharacters(here, &hostiles, nullptr, 20.0f);
    EXPECT_EQ(hostiles, std::vector<Character*>{enemyNear});
    dead->getPerson()->setDead(false);
}

TEST(SquadCover, ALeaderWithoutPersonGathersNothing) {
    SquadStage stage;
    Character* stranger = stage.kit.makeUnboundSoldier();
    stage.team.setLeader(stranger);
    stage.soldier(Ogre::Vector3(145.0f, 0.0f, 145.0f));
    std::vector<Character*> friendlies;
    {
        // The inner block ends this capture before the next one begins, so the messages of the two
        // calls stay apart.
        TestSupport::LogCapture capture;
        stage.team.gatherNearbyCharacters(Ogre::Vector3(145.0f, 0.0f, 145.0f), nullptr, &friendlies, 20.0f);
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"WARNING, going to crash, team leader's person data is invalid"});
    }
    // Listed by hand, because he was not made by the stage's soldier(); his presence among the
    // characters brings the second message.
    GameTestAccess::characters(stage.kit.game).push_back(stranger);
    TestSupport::LogCapture capture;
    stage.team.gatherNearbyCharacters(Ogre::Vector3(145.0f, 0.0f, 145.0f), nullptr, &friendlies, 20.0f);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"WARNING, going to crash, team leader's person data is invalid",
                                                         "- leader is among active characters anyhow"}));
    EXPECT_TRUE(friendlies.empty());
    // No slot scheme and no halt in the squad's step.
    stage.team.update(0.1f);
    EXPECT_EQ(stage.team.getSquadConfigIndex(), -1);
}

}  // namespace
