/*
 * Tests how a world block keeps its soldiers, answers counting and distance questions, and picks
 * boxes and positions within itself. The fixture sets up a game with three factions and a block
 * 100 units square, and its two helpers put soldiers into that block. Real soldiers stay owned by
 * the fixture while virtual ones pass to the block, so the order in which the fixture's members
 * are destroyed matters. Some faults only reach the log and others also throw, and the tests tell
 * the two apart through the captured log.
 */
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include "core/TextException.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "items/Item.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/LogCapture.h"
#include "world/Platform.h"
#include "world/VirtualCharacter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::LogCapture;

namespace {

// One range serves for both x and z, so squareBox(0, 20) leaves out a soldier at (12, 30) because
// of its z alone.
Ogre::AxisAlignedBox squareBox(float minimum, float maximum) {
    return Ogre::AxisAlignedBox(minimum, -1.0f, minimum, maximum, 1.0f, maximum);
}

// A block of a game with the active factions 0 and 1 and the inactive
// faction 2, and the soldiers a test puts into it.
class WorldBlockTest : public ::testing::Test {
protected:
    // Each faction's index equals its place in the vector, so factions[2] is the one that soldiers
    // with faction id 2 belong to.
    WorldBlockTest() {
        for (int32_t index = 0; index < 3; ++index) {
            factions.push_back(new Faction());
            factions.back()->setIndex(index);
            game.getRegistry().addFaction(factions.back());
        }
        factions[2]->setActive(false);
        block.setGame(&game);
        block.setBox(squareBox(0.0f, 100.0f));
    }

    // The returned pointer stays valid through later calls, because a growing vector moves the
    // unique_ptrs and not the objects they hold. The same holds for the person the character
    // points to.
    Character* addSoldier(int32_t faction, const Ogre::Vector3& position, bool dead = false, bool wounded = false) {
        persons.push_back(std::make_unique<Person>());
        persons.back()->setFactionId(faction);
        persons.back()->setDead(dead);
        characters.push_back(std::make_unique<Character>());
        Character* character = characters.back().get();
        character->setPerson(persons.back().get());
        character->setPosition(position);
        character->setWounded(wounded, Ogre::Vector3::ZERO);
        block.addCharacter(character);
        return character;
    }

    VirtualCharacter* addVirtualSoldier(int32_t faction, const Ogre::Vector3& position, bool dead = false) {
        persons.push_back(std::make_unique<Person>());
        persons.back()->setFactionId(faction);
        persons.back()->setDead(dead);
        // The block owns its virtual characters.
        VirtualCharacter* character = new VirtualCharacter();
        character->setPerson(persons.back().get());
        character->setPosition(position);
        block.addVirtualCharacter(character);
        return character;
    }

    // Declared first, so it exists before the game and the block are constructed and outlives
    // both.
    LogCapture capture;
    // Owned by the game.
    std::vector<Faction*> factions;
    // Members are destroyed in reverse order: the block first, then the game, the characters and
    // their persons. Declaring the block above these vectors would let it outlive soldiers it
    // still refers to.
    std::vector<std::unique_ptr<Person>> persons;
    std::vector<std::unique_ptr<Character>> characters;
    Game game{nullptr};
    WorldBlock block;
};

// The defaults are read from a separate block, because the fixture's own already has a game and a
// box.
TEST_F(WorldBlockTest, FreshBlock) {
    WorldBlock fresh;
    EXPECT_TRUE(fresh.getBox().isNull());
    EXPECT_FALSE(fresh.isActive());
    EXPECT_FALSE(fresh.isShown());
    EXPECT_FALSE(fresh.isNearWater());
    EXPECT_FALSE(fresh.hasWater());
    EXPECT_EQ(fresh.getCombatEventCount(), 0);
    // Starts at 0 so that the -1 afterwards proves that getFog wrote it.
    int32_t fogId = 0;
    EXPECT_EQ(fresh.getFog(&fogId), 0.0f);
    EXPECT_EQ(fogId, -1);
    EXPECT_EQ(fresh.getGovernArea(), nullptr);
    // The box spans the whole world height whatever its y was.
    EXPECT_EQ(block.getBox().getMinimum(), Ogre::Vector3(0.0f, -10000.0f, 0.0f));
    EXPECT_EQ(block.getBox().getMaximum(), Ogre::Vector3(100.0f, 10000.0f, 100.0f));
    EXPECT_EQ(block.getCenter(), Ogre::Vector3(50.0f, 0.0f, 50.0f));
}

TEST_F(WorldBlockTest, Membership) {
    Character* soldier = addSoldier(0, Ogre::Vector3(10, 0, 10));
    EXPECT_EQ(soldier->getWorldBlock(), &block);
    VirtualCharacter* virtualSoldier = addVirtualSoldier(1, Ogre::Vector3(20, 5, 20));
    EXPECT_EQ(virtualSoldier->getWorldBlock(), &block);
    // The y of 5 comes back as the height while the position lies at y 0, so code that needs the
    // full location has to read both.
    EXPECT_EQ(virtualSoldier->getPosition(), Ogre::Vector3(20, 0, 20));
    EXPECT_EQ(virtualSoldier->getHeight(), 5.0f);
    Character stranger;
    // Removing a soldier that was never added leaves the list as it was and raises no error.
    block.removeCharacter(&stranger);
    EXPECT_EQ(block.getCharacters().size(), 1u);
    block.removeCharacter(soldier);
    EXPECT_TRUE(block.getCharacters().empty());

    // The count stops at 0. Had the first -1 been stored, the following +1, +1 and -1 would end at
    // 0; the expected 1 shows that it was dropped.
    block.addCombatEventCount(-1);
    EXPECT_EQ(block.getCombatEventCount(), 0);
    block.addCombatEventCount(1);
    block.addCombatEventCount(1);
    block.addCombatEventCount(-1);
    EXPECT_EQ(block.getCombatEventCount(), 1);

    Hitbox zone;
    zone.setId("zone");
    block.addHitbox(zone);
    EXPECT_NE(block.findHitbox("zone"), nullptr);
    EXPECT_EQ(block.findHitbox("other"), nullptr);

    block.show();
    EXPECT_TRUE(block.isShown());
    block.hide(false);
    EXPECT_FALSE(block.isShown());
}

// The queries do not share one rule: wounded soldiers and those of the inactive faction are
// counted by some and left out by others. A change to one query must not be carried over to the
// rest unchecked.
TEST_F(WorldBlockTest, CountingQueries) {
    Character* a = addSoldier(0, Ogre::Vector3(10, 0, 10));
    Character* b = addSoldier(0, Ogre::Vector3(50, 0, 50), false, true);
    addSoldier(1, Ogre::Vector3(12, 0, 30));
    addSoldier(1, Ogre::Vector3(10, 0, 10), true);
    addSoldier(2, Ogre::Vector3(10, 0, 10));
    addVirtualSoldier(0, Ogre::Vector3(60, 0, 60));
    addVirtualSoldier(1, Ogre::Vector3(10, 0, 10), true);
    addVirtualSoldier(2, Ogre::Vector3(11, 0, 11));

    struct Case {
        int32_t mode, faction;
        bool countWounded;
        int32_t count;
    };
    // Counting any faction with the wounded gives 6 of the eight soldiers, as the two dead ones
    // drop out. A faction id nobody has, such as 3, gives 0.
    const Case cases[] = {
        {SAME_FACTION, 0, false, 2},   // a and the virtual soldier; wounded b is skipped
        {SAME_FACTION, 0, true, 3},
        {OTHER_FACTION, 0, false, 3},  // the living soldiers of 1 and of inactive 2
        {ANY_FACTION, 0, true, 6},
        {SAME_FACTION, 1, false, 1},
        {SAME_FACTION, 3, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(block.countSoldiers(c.mode, c.faction, c.countWounded), c.count)
            << c.mode << " " << c.faction << " " << c.countWounded;
    }

    // Dead soldiers never count; wounded ones do here.
    EXPECT_EQ(block.countSoldiersInBox(ANY_FACTION, 0, squareBox(0, 20)), 3);
    // The virtual soldier at (60, 60) stands exactly on the corner of the box and counts, so the
    // limits are inclusive: a, b and this one make 3.
    EXPECT_EQ(block.countSoldiersInBox(SAME_FACTION, 0, squareBox(0, 60)), 3);

    // A: a, the soldier of 1 at (12, 30) and the virtual soldier of 2; B only
    // counts what A counted. The inactive faction's real soldier and the
    // wounded soldier are left out.
    int32_t countA = 1;
    // Both counters start at 1 to show that the call adds to what is there. Callers who want a
    // plain count must set them to 0 first.
    int32_t countB = 1;
    block.countInTwoBoxes(ANY_FACTION, 0, squareBox(0, 55), squareBox(0, 11), countA, countB);
    EXPECT_EQ(countA, 1 + 3);
    EXPECT_EQ(countB, 1 + 2);
    countA = 0;
    countB = 0;
    // The virtual soldier at (60, 60) lies in the second box but not in the first, so countB stays
    // 0.
    block.countInTwoBoxes(SAME_FACTION, 0, squareBox(0, 20), squareBox(40, 70), countA, countB);
    EXPECT_EQ(countA, 1);
    EXPECT_EQ(countB, 0);

    std::vector<Character*> found;
    // Wounded b is collected too, but the virtual soldier at (60, 60) is not. The comparison also
    // fixes the order, which is that of adding.
    block.collectCharactersInBox(SAME_FACTION, 0, squareBox(0, 60), found);
    EXPECT_EQ(found, (std::vector<Character*>{a, b}));

    EXPECT_TRUE(block.hasSoldiersInRelation(SAME_FACTION, 2));
    EXPECT_TRUE(block.hasSoldiersOfFaction(1));
    EXPECT_FALSE(block.hasSoldiersOfFaction(3));
    EXPECT_TRUE(block.hasTwoFactionsPresent());
    EXPECT_TRUE(block.hasCombat());
}

// Faction 0 meets an inactive opponent and a dead one, and neither counts as a second faction. The
// living soldier of active faction 1 added at the end changes the answer.
TEST_F(WorldBlockTest, InactiveFactionsDoNotMakeCombat) {
    addSoldier(0, Ogre::Vector3(10, 0, 10));
    addVirtualSoldier(2, Ogre::Vector3(11, 0, 11));
    addVirtualSoldier(1, Ogre::Vector3(11, 0, 11), true);
    EXPECT_FALSE(block.hasTwoFactionsPresent());
    EXPECT_FALSE(block.hasCombat());
    addVirtualSoldier(1, Ogre::Vector3(12, 0, 12));
    EXPECT_TRUE(block.hasCombat());
}

// The larger of the column and row differences decides, so (6, 6) is one step from (5, 5). isNear
// reaches further: with 1 step it accepts a difference of 2 but not 3, and with 2 steps it accepts
// 4.
TEST_F(WorldBlockTest, GridDistance) {
    WorldBlock other;
    block.setGridIndex(5, 5);
    struct Case {
        int32_t column, row, steps;
        bool within, near;
    };
    const Case cases[] = {
        {6, 6, 1, true, true},
        {7, 7, 1, false, true},
        {8, 5, 1, false, false},
        {5, 3, 2, true, true},
        {1, 5, 2, false, true},
    };
    for (const Case& c : cases) {
        other.setGridIndex(c.column, c.row);
        EXPECT_EQ(block.isWithinGridDistance(&other, c.steps), c.within) << c.column << " " << c.row;
        EXPECT_EQ(block.isNear(&other, c.steps), c.near) << c.column << " " << c.row;
    }
}

// Positions are random, hence the many draws. Lower limits are included and upper ones are not.
TEST_F(WorldBlockTest, RandomLandPositionsOfADryBlock) {
    Ogre::AxisAlignedBox inner = squareBox(20.0f, 30.0f);
    Ogre::AxisAlignedBox infinite;
    infinite.setInfinite();
    for (int32_t i = 0; i < 200; ++i) {
        Ogre::Vector3 anywhere = block.getRandomLandPosition();
        EXPECT_EQ(anywhere.y, 0.0f);
        EXPECT_TRUE(anywhere.x >= 0.0f && anywhere.x < 100.0f && anywhere.z >= 0.0f && anywhere.z < 100.0f);
        Ogre::Vector3 inside = block.getRandomLandPosition(&inner);
        EXPECT_TRUE(inside.x >= 20.0f && inside.x < 30.0f && inside.z >= 20.0f && inside.z < 30.0f);
        // An infinite box has no limits to draw between, so the block's own range of 0 to 100 has
        // to apply.
        Ogre::Vector3 unbounded = block.getRandomLandPosition(&infinite);
        EXPECT_TRUE(unbounded.x >= 0.0f && unbounded.x < 100.0f);
        Ogre::Vector3 open = block.getRandomOpenPosition();
        EXPECT_TRUE(open.x >= 0.0f && open.x < 100.0f && open.z >= 0.0f && open.z < 100.0f);
    }
}

// The box reaches 15 units each way from the position and is then cut to the block. Around x = -10
// it spans -25 to 5, which leaves a strip 5 wide, just enough to be accepted.
TEST_F(WorldBlockTest, PlatformBoxAroundAPosition) {
    Ogre::AxisAlignedBox box;
    EXPECT_TRUE(block.choosePlatformBox(Ogre::Vector3(50, 0, 50), box));
    EXPECT_EQ(box.getMinimum(), Ogre::Vector3(35, -15, 35));
    EXPECT_EQ(box.getMaximum(), Ogre::Vector3(65, 15, 65));
    // 11 units west of the block the overlap is only 4 wide.
    EXPECT_FALSE(block.choosePlatformBox(Ogre::Vector3(-11, 0, 50), box));
    // A refusal still writes the output: it becomes the whole block's box, so only the return
    // value tells the two outcomes apart.
    EXPECT_EQ(box, block.getBox());
    EXPECT_TRUE(block.choosePlatformBox(Ogre::Vector3(-10, 0, 50), box));

    // With a platform the box is also cut to the platform's.
    Platform platform;
    platform.addVertex(Ogre::Vector3(40, 3, 40));
    platform.addVertex(Ogre::Vector3(80, 3, 40));
    platform.addVertex(Ogre::Vector3(40, 3, 80));
    platform.addTriangle(0, 1, 2);
    platform.finalize();
    block.addPlatform(&platform);
    EXPECT_TRUE(block.choosePlatformBox(Ogre::Vector3(50, 0, 50), box));
    // The platform cuts x and z, raising 35 to 40, while y keeps its -15 although the platform
    // lies at y 3.
    EXPECT_EQ(box.getMinimum(), Ogre::Vector3(40, -15, 40));
    // Around (20, 20) the box ends at 35, short of the platform's edge at 40, so nothing is left.
    EXPECT_FALSE(block.choosePlatformBox(Ogre::Vector3(20, 0, 20), box));
}

TEST_F(WorldBlockTest, MovingIntoTheBlock) {
    for (int32_t i = 0; i < 100; ++i) {
        Ogre::Vector3 start(99.5f, 7.0f, 0.5f);
        Ogre::Vector3 moved = block.moveIntoBlock(start);
        EXPECT_EQ(moved.y, 0.0f);
        // Measured from the start at y 0, because losing the height of 7 is not part of the step.
        // The small addition absorbs float rounding at the limit of 12.
        EXPECT_LE(moved.distance(Ogre::Vector3(start.x, 0.0f, start.z)), 12.0f + 1e-4f);
        EXPECT_TRUE(block.getBox().contains(moved));
    }
    // Too far away to arrive in one step: a logic error of the caller.
    EXPECT_THROW(block.moveIntoBlock(Ogre::Vector3(-50.0f, 0.0f, 50.0f)), TextException);
    EXPECT_TRUE(capture.contains("CHECK: position not within block"));
}

// A virtual soldier that points to another block is only logged, whereas a real soldier in an
// inactive block also throws. The logged case runs first, while no real soldier is present to
// cause the exception.
TEST_F(WorldBlockTest, IntegrityOfAnInactiveBlock) {
    VirtualCharacter* wanderer = addVirtualSoldier(0, Ogre::Vector3(10, 0, 10));
    WorldBlock elsewhere;
    wanderer->setWorldBlock(&elsewhere);
    block.checkIntegrity();
    EXPECT_TRUE(capture.contains("worldblock, integrity: virtual character world block doesn't match"));

    addSoldier(0, Ogre::Vector3(10, 0, 10));
    EXPECT_THROW(block.checkIntegrity(), TextException);
    EXPECT_TRUE(capture.contains("worldblock, integrity: inactive but characters exist"));
}

// The suite name differs from the fixture's because GoogleTest does not allow TEST and TEST_F in
// one suite.
TEST(WorldBlock, BlocksWithinOneStep) {
    struct Case {
        int32_t column;
        int32_t row;
        bool near;
    };
    WorldBlock centre;
    centre.setGridIndex(5, 5);
    const Case cases[] = {{5, 5, true}, {6, 6, true}, {4, 6, true}, {5, 4, true}, {7, 5, false}, {5, 3, false}};
    for (const Case& c : cases) {
        WorldBlock other;
        other.setGridIndex(c.column, c.row);
        // Asked both ways round, since the answer must not depend on which block comes first. (4,
        // 6) covers differences of opposite sign.
        EXPECT_EQ(c.near, blocksWithinOneStep(centre, other)) << c.column << "," << c.row;
        EXPECT_EQ(c.near, blocksWithinOneStep(other, centre)) << c.column << "," << c.row;
    }
}

}  // namespace
