/*
 * Switches world blocks between inactive, where soldiers exist as virtual characters, and active,
 * where they are full characters, and checks where each soldier ends up. Tests place virtual
 * soldiers, tie some to users, then call activateBlocksAround, moveActiveArea or a block's own
 * activate, and read the result from activeBlocks and the registry. The person is the constant
 * link: it stays the same while its soldier changes form. Where users move, updateCharacterBlocks
 * runs first and the area is activated anew only when it returns true.
 */
#include "game/Game.h"

#include "app/commands/CommandParser.h"
#include "config/StaticObjectSpec.h"
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

const float ACTIVATION_WORLD_SIZE = 1024.0f;
const float ACTIVATION_BLOCK_SIZE = ACTIVATION_WORLD_SIZE / 30.0f;

// A block is about 34.13 units wide, so the centre of column 20 lies at 20.5 * 34.13, about 699.7.
Ogre::Vector3 activationBlockCentre(int32_t column, int32_t row) {
    return Ogre::Vector3((float(column) + 0.5f) * ACTIVATION_BLOCK_SIZE, 0.0f, (float(row) + 0.5f) * ACTIVATION_BLOCK_SIZE);
}

// Notes the soldiers created and placed (by person id), then applies them.
class ActivationRecorder : public TestSupport::RecordingInteraction {
public:
    using RecordingInteraction::RecordingInteraction;
    void createPerson(Person* person, WorldBlock* block, const Ogre::Vector3& position, int32_t weaponSyncId,
                      bool replaying) override {
        // Noted before the base call, so the list keeps the order in which the calls begin.
        calls.push_back("createPerson " + std::to_string(person->getId()));
        Interaction::createPerson(person, block, position, weaponSyncId, replaying);
    }
    void placeCharacter(Character* character, WorldBlock* block, const Ogre::Vector3& position, Vehicle* vehicle,
                        bool replaying) override {
        calls.push_back("placeCharacter " + std::to_string(character->getPersonId()));
        Interaction::placeCharacter(character, block, position, vehicle, replaying);
    }
};

// Users' soldiers and virtual squads on flat ground at height 0.
class GameBlockActivationTest : public ::testing::Test {
protected:
    // The two machines give the user slots 0 and 1 that addUser fills.
    GameBlockActivationTest() {
        kit.addSoldierModel(game.getRegistry().getFaction(0));
        GameTestAccess::interaction(game) = &recorder;
        GameTestAccess::addMachines(game, 2);
    }
    // Teardown goes from the users inward: slots are emptied before the characters they point to
    // are deleted, and the static content goes last.
    ~GameBlockActivationTest() override {
        for (size_t id = 0; id < game.getUserCharacters().size(); ++id)
            game.setUserCharacter(int32_t(id), nullptr);
        // The recorder is declared after the kit and dies before it, so the game gets the kit's
        // interaction back while both still exist.
        GameTestAccess::interaction(game) = kit.interaction.get();
        // The map holds plain pointers, so the team infos are deleted one by one and the map
        // cleared to leave no dangling entries.
        for (auto& entry : GameTestAccess::teamInfos(game))
            delete entry.second;
        GameTestAccess::teamInfos(game).clear();
        GameTestAccess::deleteCharacters(game);
        // Static objects are locals of the test bodies and are already destroyed here; the blocks
        // drop their pointers to them.
        for (WorldBlock* block : game.getBlockGrid().getWorldBlocks())
            block->clearStaticContent();
    }

    // A virtual soldier of faction 0 in the block at the position.
    VirtualCharacter* addVirtual(int32_t column, int32_t row, const Ogre::Vector3& position, float authority = 0.0f) {
        Person* person = kit.makePerson(column, row);
        person->setAuthority(authority);
        // The new character is handed to its block at the end; the tests do not delete it
        // themselves.
        VirtualCharacter* character = new VirtualCharacter();
        character->bind(&game.getBlockGrid(), &game);
        character->setPerson(person);
        character->setPosition(position);
        game.getBlockGrid().getBlock(column, row)->addVirtualCharacter(character);
        return character;
    }

    // A user on machine 0 whose soldier stands in the block.
    Character* addUser(int32_t column, int32_t row, int32_t machineId = 0) {
        // A user's soldier starts out virtual like the others. Its person is read before
        // activation, because that is the key for finding the character that replaces it.
        VirtualCharacter* user = addVirtual(column, row, activationBlockCentre(column, row));
        Person* person = user->getPerson();
        // The block is named explicitly because the user is not yet in a slot; later calls can
        // pass null and rely on the slots.
        game.activateBlocksAround(game.getBlockGrid().getBlock(column, row), person);
        Character* character = game.getRegistry().findCharacterOfPerson(person);
        game.setUserCharacter(machineId, character);
        return character;
    }

    // The active blocks; the grid's active and busy flags, which the frame reads, agree.
    std::set<std::pair<int32_t, int32_t>> activeBlocks() const {
        std::set<std::pair<int32_t, int32_t>> active;
        const std::vector<WorldBlock*>& blocks = game.getBlockGrid().getWorldBlocks();
        for (size_t index = 0; index < blocks.size(); ++index) {
            const WorldBlock* block = blocks[index];
            // Compared for inactive blocks too, so a flag left set after deactivation fails in any
            // test that asks for the active blocks.
            EXPECT_EQ(game.getBlockGrid().isBlockActive(index), block->isActive()) << index;
            EXPECT_EQ(game.getBlockGrid().hasBlockFlag(index, BlockGrid::BLOCK_BUSY),
                      !block->getCharacters().empty() || !block->getHitboxes().empty())
                << index;
            if (block->isActive()) {
                int32_t column = 0, row = 0;
                block->getGridIndex(column, row);
                active.insert({column, row});
            }
        }
        return active;
    }

    // Both bounds are included and serve for columns and rows alike: square(0, 2) gives 9 blocks,
    // square(13, 17) gives 25.
    static std::set<std::pair<int32_t, int32_t>> square(int32_t first, int32_t last) {
        std::set<std::pair<int32_t, int32_t>> blocks;
        for (int32_t column = first; column <= last; ++column)
            for (int32_t row = first; row <= last; ++row)
                blocks.insert({column, row});
        return blocks;
    }

    // Declared first, so it is already capturing while the kit and its game are built and still
    // there when they are destroyed.
    LogCapture capture;
    SoldierKit kit{ACTIVATION_WORLD_SIZE};
    Game& game = kit.game;
    // Needs the game, so it has to come after the kit and the reference.
    ActivationRecorder recorder{&game};
};

TEST_F(GameBlockActivationTest, UsersKeepTheirNeighbourhoodsActive) {
    addUser(0, 0);
    game.activateBlocksAround(nullptr, nullptr);
    // The area reaches two blocks each way from the user; around block 0, 0 the grid's edge cuts
    // the 5 by 5 square down to 3 by 3.
    EXPECT_EQ(activeBlocks(), square(0, 2));

    // A second user far away: the union, each block switched once.
    Character* second = addUser(15, 15, 1);
    ASSERT_NE(second, nullptr);
    game.activateBlocksAround(nullptr, nullptr);
    // The two squares do not overlap, so 9 + 25 = 34 blocks are expected.
    std::set<std::pair<int32_t, int32_t>> expected = square(0, 2);
    for (const auto& block : square(13, 17))
        expected.insert(block);
    EXPECT_EQ(activeBlocks(), expected);
    EXPECT_EQ(game.getRegistry().getCharacters().size(), 2u);

    // Without users and block: every block goes inactive, its soldiers virtual.
    game.setUserCharacter(0, nullptr);
    game.setUserCharacter(1, nullptr);
    game.activateBlocksAround(nullptr, nullptr);
    EXPECT_TRUE(activeBlocks().empty());
    EXPECT_TRUE(game.getRegistry().getCharacters().empty());
    EXPECT_EQ(game.getBlockGrid().getBlock(0, 0)->getVirtualCharacters().size(), 1u);
    EXPECT_EQ(game.getBlockGrid().getBlock(15, 15)->getVirtualCharacters().size(), 1u);
    // Both persons outlive the return to virtual form; only the characters are gone.
    EXPECT_EQ(game.getRegistry().getPersons().size(), 2u);
    for (WorldBlock* block : game.getBlockGrid().getWorldBlocks())
        block->checkIntegrity();
}

TEST_F(GameBlockActivationTest, WantedBlocksStayActiveAndTakeInNewcomers) {
    StaticObjectSpec spec;
    // Makes the object a probe for activation: it is repaired when its block turns active, not
    // while the block merely stays active.
    spec.undestroy_on_block_activate = true;
    StaticObject object(&game);
    object.setSpecification(&spec);
    object.setDestructible(true);
    // The offset of 10 is less than half a block, about 17.07, so the object is still in block 4,
    // 4 but away from the centre where the newcomer will stand.
    object.setPosition(activationBlockCentre(4, 4) + Ogre::Vector3(10.0f, 0.0f, 10.0f));
    object.setHeight(2.0f);
    object.updateCylinder();
    object.setCollides(false);
    game.getBlockGrid().getBlock(4, 4)->addStaticObject(&object);
    object.setDestroyed(true, 1.0f, Ogre::Vector3::UNIT_X, false);
    ASSERT_FALSE(object.isIntact());

    // Column 4 is within two blocks of column 3, so block 4, 4 turns active along with the user's
    // own.
    addUser(3, 4);
    // Activated: the object is intact again.
    EXPECT_TRUE(object.isIntact());
    // Destroyed again while the block is active, so a second activation would show as a repair.
    object.setDestroyed(true, 1.0f, Ogre::Vector3::UNIT_X, false);
    VirtualCharacter* newcomer = addVirtual(4, 4, activationBlockCentre(4, 4));
    Person* person = newcomer->getPerson();
    game.activateBlocksAround(nullptr, nullptr);
    EXPECT_NE(game.getRegistry().findCharacterOfPerson(person), nullptr);
    EXPECT_TRUE(game.getBlockGrid().getBlock(4, 4)->getVirtualCharacters().empty());
    // Not activated again: the object stays destroyed.
    EXPECT_FALSE(object.isIntact());
}

TEST_F(GameBlockActivationTest, DeactivatingAnInactiveBlockOnlyAsksForATeamRebuild) {
    WorldBlock* block = game.getBlockGrid().getBlock(7, 7);
    addVirtual(7, 7, activationBlockCentre(7, 7));
    block->deactivate();
    EXPECT_FALSE(block->isActive());
    EXPECT_TRUE(block->isTeamRebuildRequested());
    EXPECT_EQ(block->getVirtualCharacters().size(), 1u);
    // The rebuild is only requested, not carried out, so the lone soldier is not made a leader
    // yet.
    EXPECT_TRUE(block->getVirtualLeaders().empty());

    // The first argument is the new centre and must not be null; the second is the old centre and
    // may be, when there is no area to leave.
    EXPECT_THROW(game.moveActiveArea(nullptr, block), TextException);
    EXPECT_TRUE(capture.contains("CHECK: activating blocks, bad center block"));
    game.moveActiveArea(game.getBlockGrid().getBlock(10, 10), nullptr);
    EXPECT_EQ(activeBlocks().size(), 25u);
    // Moving from column 10 to 11 shifts the columns from 8 to 12 to 9 to 13: five blocks in
    // column 13 are gained, five in column 8 are lost, and the total stays 25.
    game.moveActiveArea(game.getBlockGrid().getBlock(11, 10), game.getBlockGrid().getBlock(10, 10));
    EXPECT_EQ(activeBlocks().size(), 25u);
    EXPECT_TRUE(game.getBlockGrid().getBlock(13, 10)->isActive());
    EXPECT_FALSE(game.getBlockGrid().getBlock(8, 10)->isActive());
}

TEST_F(GameBlockActivationTest, LeadersMaterialiseFirstWithTheirSquadSeated) {
    // The member is added before its leader, so creating soldiers in order of arrival would fail
    // the expected call list.
    VirtualCharacter* member = addVirtual(6, 6, activationBlockCentre(6, 6) + Ogre::Vector3(3.0f, 0.0f, 0.0f));
    VirtualCharacter* leader = addVirtual(6, 6, activationBlockCentre(6, 6), 5.0f);
    WorldBlock* block = game.getBlockGrid().getBlock(6, 6);
    block->addVirtualLeader(leader);
    block->addVirtualTeamMember(leader, member);
    TestSupport::VehicleKit vehicles;
    // Three seats leave room for both soldiers. Only the leader is given the vehicle; the member
    // must reach it through the squad.
    Vehicle& vehicle =
        vehicles.spawn(&game, vehicles.defineWithSeats(std::vector<VehicleSlot>(3)), activationBlockCentre(6, 6));
    leader->setVehicle(&vehicle);
    Person* leaderPerson = leader->getPerson();
    Person* memberPerson = member->getPerson();

    block->activate(nullptr);
    // Each soldier is created and placed before the next one begins, the leader ahead of the
    // member.
    const std::vector<std::string> expected = {
        "createPerson " + std::to_string(leaderPerson->getId()), "placeCharacter " + std::to_string(leaderPerson->getId()),
        "createPerson " + std::to_string(memberPerson->getId()), "placeCharacter " + std::to_string(memberPerson->getId())};
    EXPECT_EQ(recorder.calls, expected);
    Character* leaderCharacter = game.getRegistry().findCharacterOfPerson(leaderPerson);
    Character* memberCharacter = game.getRegistry().findCharacterOfPerson(memberPerson);
    ASSERT_NE(leaderCharacter, nullptr);
    ASSERT_NE(memberCharacter, nullptr);
    EXPECT_EQ(leaderCharacter->getVehicle(), &vehicle);
    EXPECT_EQ(memberCharacter->getVehicle(), &vehicle);
    EXPECT_TRUE(block->getVirtualLeaders().empty());
    block->checkIntegrity();
    // The vehicle kit is local and goes before the fixture deletes the characters, so both
    // soldiers leave the vehicle first.
    leaderCharacter->setVehicle(nullptr, -1);
    memberCharacter->setVehicle(nullptr, -1);
}

TEST_F(GameBlockActivationTest, TheGivenPersonIsNotRelocatedInAWateryBlock) {
    WorldBlock* block = game.getBlockGrid().getBlock(8, 8);
    block->setWaterFlags(true, true);
    // Uneven offsets make the spot recognisable, so a soldier moved to the block's centre or
    // another spot would not pass.
    const Ogre::Vector3 exact = activationBlockCentre(8, 8) + Ogre::Vector3(1.25f, 0.0f, -2.5f);
    VirtualCharacter* own = addVirtual(8, 8, exact);
    Person* person = own->getPerson();
    addVirtual(8, 8, activationBlockCentre(8, 8) + Ogre::Vector3(-8.0f, 0.0f, 8.0f));
    // Naming the person exempts its soldier from the search for another spot; the other soldier's
    // position is not checked.
    block->activate(person);
    Character* character = game.getRegistry().findCharacterOfPerson(person);
    ASSERT_NE(character, nullptr);
    EXPECT_FLOAT_EQ(character->getPosition().x, exact.x);
    EXPECT_FLOAT_EQ(character->getPosition().z, exact.z);
}

TEST_F(GameBlockActivationTest, ASoldierWithoutRoomDisappears) {
    GovernArea base;
    // This name is what the warning prints after "near".
    base.setNames("North", "");
    WorldBlock* block = game.getBlockGrid().getBlock(3, 4);
    block->setGovernArea(&base);
    StaticObject rock(&game);
    rock.setShapeType(0);
    rock.setPosition(activationBlockCentre(3, 4) + Ogre::Vector3(1.0f, 0.0f, 1.0f));
    // The rock is 1 unit off centre on both axes, so the farthest corner is about 18.07 * 1.414 =
    // 25.6 units away, and a radius of 30 covers the whole block.
    rock.setRadius(30.0f);
    rock.setHeight(5.0f);
    block->addStaticObject(&rock);
    // It stands outside its block, so the block looks for a spot, and the
    // rock fills the block.
    VirtualCharacter* squeezed = addVirtual(3, 4, activationBlockCentre(5, 4));
    Person* person = squeezed->getPerson();
    block->activate(nullptr);
    EXPECT_TRUE(capture.contains(
        "WARNING, couldn't find a spot to materialize in block 3, 4 near North, soldier will disappear"));
    // The person leaves the registry together with its soldier; the old pointer serves only as a
    // key for the lookup.
    EXPECT_EQ(game.getRegistry().getValidPerson(person), nullptr);
    EXPECT_TRUE(block->getCharacters().empty());
    // The area is a local of this test, so the block lets go of it before it is destroyed.
    block->setGovernArea(nullptr);
}

// The operator's reset_players sends the user far beyond its active blocks:
// the soldier stays the user's and in full simulation, its new neighbourhood
// turns active (the soldiers there materialise) and the old one inactive.
TEST_F(GameBlockActivationTest, AUserSentFarByResetPlayersKeepsItsSoldier) {
    Character* user = addUser(3, 3);
    ASSERT_NE(user, nullptr);
    Person* person = user->getPerson();
    Person* resident = addVirtual(20, 20, activationBlockCentre(20, 20) + Ogre::Vector3(6.0f, 0.0f, 6.0f))->getPerson();
    // Block 4, 4 is already active when this soldier is added, so it becomes a character only with
    // the next activateBlocksAround.
    Person* leftBehind = addVirtual(4, 4, activationBlockCentre(4, 4))->getPerson();
    game.activateBlocksAround(nullptr, nullptr);
    ASSERT_NE(game.getRegistry().findCharacterOfPerson(leftBehind), nullptr);

    CommandParser parser;
    parser.registerCommands(&game);
    // 700 / 34.13 is about 20.5, which puts the user in block 20, 20 and the new area at 18 to 22
    // on both axes.
    parser.execute("reset_players 700 700");
    EXPECT_FLOAT_EQ(user->getPosition().x, 700.0f);
    // As the frame does after the soldiers have moved.
    if (game.updateCharacterBlocks())
        game.activateBlocksAround(nullptr, nullptr);

    EXPECT_EQ(game.getUserCharacters()[0], user);
    EXPECT_EQ(user->getPerson(), person);
    EXPECT_EQ(game.getRegistry().findCharacterOfPerson(person), user);
    EXPECT_EQ(user->getWorldBlock(), game.getBlockGrid().getBlock(20, 20));
    EXPECT_EQ(activeBlocks(), square(18, 22));
    EXPECT_NE(game.getRegistry().findCharacterOfPerson(resident), nullptr);
    EXPECT_EQ(game.getRegistry().findCharacterOfPerson(leftBehind), nullptr);
    size_t virtuals = 0;
    for (WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
        block->checkIntegrity();
        for (VirtualCharacter* character : block->getVirtualCharacters()) {
            // The user's person must not turn up a second time as a virtual soldier.
            EXPECT_NE(character->getPerson(), person);
            ++virtuals;
        }
    }
    // Only the one left behind is virtual; the user and the resident are characters, which
    // accounts for all three persons.
    EXPECT_EQ(virtuals, 1u);
    EXPECT_EQ(game.getRegistry().getPersons().size(), game.getRegistry().getCharacters().size() + virtuals);
}

TEST_F(GameBlockActivationTest, SoakOfWanderingUsersKeepsEveryBlockWhole) {
    // A fixed seed makes the headings drawn below repeat from run to run.
    seedRandom(51);
    // Virtual soldiers spread over the middle of the map.
    for (int32_t i = 0; i < 40; ++i) {
        // The 40 soldiers fill columns 8 to 19 of rows 8, 11 and 14, and the last four start row
        // 17, so each gets a block of its own.
        const int32_t column = 8 + i % 12;
        const int32_t row = 8 + (i / 12) * 3;
        addVirtual(column, row, activationBlockCentre(column, row) + Ogre::Vector3(float(i % 5), 0.0f, float(i % 7)));
    }
    Character* first = addUser(10, 10, 0);
    Character* second = addUser(18, 14, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Counted after both users have joined; the total must be the same at the end.
    const size_t soldiers = game.getRegistry().getPersons().size();
    Character* users[2] = {first, second};
    Ogre::Vector3 headings[2] = {Ogre::Vector3(1.0f, 0.0f, 0.3f), Ogre::Vector3(-0.4f, 0.0f, 1.0f)};
    const float dt = 1.0f / 60.0f;
    // Ten simulated minutes, the users walking 6 units a second.
    for (int32_t step = 0; step < 36000; ++step) {
        for (int32_t u = 0; u < 2; ++u) {
            // A trial step, used only to turn the heading at the limits 250 and 780; the real step
            // is worked out again below with the heading as it then stands.
            Ogre::Vector3 next = users[u]->getPosition() + headings[u].normalisedCopy() * (6.0f * dt);
            if (next.x < 250.0f || next.x > 780.0f)
                headings[u].x = -headings[u].x;
            if (next.z < 250.0f || next.z > 780.0f)
                headings[u].z = -headings[u].z;
            // A new heading every 600 steps, that is every ten simulated seconds, starting with
            // step 0.
            if (step % 600 == 0)
                headings[u] = Ogre::Vector3(randomRange(-1.0f, 1.0f), 0.0f, randomRange(-1.0f, 1.0f));
            users[u]->setPosition(users[u]->getPosition() + headings[u].normalisedCopy() * (6.0f * dt));
        }
        // A step is 0.1 units, so crossing a block takes at least some 341 steps, and the area
        // needs renewing only when a soldier has changed blocks.
        if (game.updateCharacterBlocks())
            game.activateBlocksAround(nullptr, nullptr);
        // 120 steps of 1/60 second make the 2 seconds passed to updateInactive, so inactive blocks
        // are advanced in coarse slices.
        if (step % 120 == 0) {
            for (WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
                if (!block->isActive()) {
                    block->updateInactive(2.0f);
                    // A reference to the block's live list, which can shrink while the leaders are
                    // being moved.
                    const std::vector<VirtualCharacter*>& leaders = block->getVirtualLeaders();
                    size_t index = 0;
                    while (index < leaders.size()) {
                        VirtualCharacter* leader = leaders[index];
                        game.changeVirtualCharacterBlock(leader);
                        // Advance only if the leader is still in its place. With leaders A and B,
                        // when A leaves, B slides to index 0 and is handled next; the size is
                        // tested first because the last leader may have gone.
                        if (index < leaders.size() && leaders[index] == leader)
                            ++index;
                    }
                }
            }
        }
        // Done on each step, not just after a change of area, so a broken block is noticed in the
        // step that broke it.
        for (WorldBlock* block : game.getBlockGrid().getWorldBlocks())
            block->checkIntegrity();
        size_t virtuals = 0;
        for (WorldBlock* block : game.getBlockGrid().getWorldBlocks())
            virtuals += block->getVirtualCharacters().size();
        // Each person must be present in exactly one form, counted over characters and virtual
        // soldiers. An assertion ends the soak at the first bad step instead of repeating the
        // failure thousands of times.
        ASSERT_EQ(game.getRegistry().getPersons().size(), game.getRegistry().getCharacters().size() + virtuals) << step;
        ASSERT_EQ(game.getUserCharacters()[0], first);
        ASSERT_EQ(game.getUserCharacters()[1], second);
    }
    // The balance in the loop would still hold if a soldier vanished together with its person, so
    // the total is compared with the starting count as well.
    EXPECT_EQ(game.getRegistry().getPersons().size(), soldiers);
}

}  // namespace
