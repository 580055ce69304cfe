/*
 * Checks how a game turns persons into characters and back: placing, arming and pooling them,
 * moving them between blocks and giving a user control. A person must belong to the block he is
 * materialised in, and the character made for him is then looked up through the registry. Removed
 * characters go to a pool kept per faction, from which the next person can be served. The fixture
 * runs on a 30 by 30 grid with one usable soldier model and two machines.
 */
#include "game/Game.h"

#include "config/SoldierGroup.h"
#include "core/TextException.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkTestAids.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

const float WORLD_SIZE = 1024.0f;
// About 34.13, so column 4 runs from 136.53 to 170.67. The positions in the tests below rely on
// these edges.
const float BLOCK_SIZE = WORLD_SIZE / 30.0f;

// The centre of the block at the column and row, on the ground.
Ogre::Vector3 blockCentre(int32_t column, int32_t row) {
    // The half puts the point in the middle: column 3 gives 3.5 * 34.13 = 119.47.
    return Ogre::Vector3((float(column) + 0.5f) * BLOCK_SIZE, 0.0f, (float(row) + 0.5f) * BLOCK_SIZE);
}

bool contains(const std::vector<Character*>& list, const Character* character) {
    return std::find(list.begin(), list.end(), character) != list.end();
}

// Soldiers the game makes itself, from its pools, on flat ground.
class GameCharactersTest : public ::testing::Test {
protected:
    GameCharactersTest() {
        kit.addSoldierModel(kit.game.getRegistry().getFaction(0));
        // Gives the game user slots 0 and 1; the control test uses 5 as an id beyond them.
        GameTestAccess::addMachines(kit.game, 2);
    }
    // The user slots are emptied before the characters they point at are deleted. The team infos
    // are freed by hand and their map is cleared, so that no freed pointer stays in it.
    ~GameCharactersTest() override {
        for (size_t id = 0; id < game.getUserCharacters().size(); ++id)
            game.setUserCharacter(int32_t(id), nullptr);
        for (auto& entry : GameTestAccess::teamInfos(game))
            delete entry.second;
        GameTestAccess::teamInfos(game).clear();
        GameTestAccess::deleteCharacters(game);
    }

    // A person of faction 0 in play as a character in the (active) block.
    Character* materialize(int32_t column, int32_t row, const Ogre::Vector3& position) {
        WorldBlock* block = game.getBlockGrid().getBlock(column, row);
        GameTestAccess::activateBlock(*block);
        Person* person = kit.makePerson(column, row);
        game.createCharacterForPerson(person, block, position, -1);
        return game.getRegistry().findCharacterOfPerson(person);
    }

    LogCapture capture;
    SoldierKit kit{WORLD_SIZE};
    // Bound to the kit's game, so it must be declared after the kit.
    Game& game = kit.game;
};

TEST_F(GameCharactersTest, PoolKeepsRemovedCharactersForTheNextPersonOfTheFaction) {
    Character* first = materialize(3, 4, blockCentre(3, 4));
    ASSERT_NE(first, nullptr);
    Person* firstPerson = first->getPerson();
    EXPECT_EQ(first->getWorldBlock(), game.getBlockGrid().getBlock(3, 4));
    EXPECT_TRUE(contains(game.getBlockGrid().getBlock(3, 4)->getCharacters(), first));
    EXPECT_FLOAT_EQ(first->getPosition().y, 0.0f);

    // Taken out of the list by someone else first: still pooled, reset and
    // unbound.
    std::vector<Character*>& listed = GameTestAccess::characters(game);
    listed.erase(std::find(listed.begin(), listed.end(), first));
    game.setUserCharacter(1, first);
    game.removeCharacter(first);
    EXPECT_EQ(first->getPerson(), nullptr);
    EXPECT_EQ(first->getPlayerId(), -1);
    EXPECT_EQ(game.getUserCharacters()[1], nullptr);
    EXPECT_TRUE(game.getBlockGrid().getBlock(3, 4)->getCharacters().empty());
    ASSERT_EQ(game.getRegistry().getRemovedCharacters().at(0).size(), 1u);
    EXPECT_EQ(game.getRegistry().getRemovedCharacters().at(0)[0], first);
    // The pooled character has already let go of his person, so the person can be deleted without
    // touching the pool.
    game.getRegistry().deletePerson(firstPerson);

    // The same model and group: the pooled body comes back.
    Character* second = materialize(3, 4, blockCentre(3, 4));
    EXPECT_EQ(second, first);
    // Taking a character out of the pool removes him from it and puts him back into the list, so
    // he is never in both.
    EXPECT_TRUE(game.getRegistry().getRemovedCharacters().at(0).empty());
    EXPECT_EQ(game.getRegistry().getCharacters().size(), 1u);
}

// The primary takes the given sync uid and the hand, the secondary the next.
TEST_F(GameCharactersTest, MaterialisedSoldiersTakeTheWeaponsOfTheirSlots) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    WeaponSpec* pistol = kit.addWeapon("pistol");
    WorldBlock* block = game.getBlockGrid().getBlock(3, 4);
    GameTestAccess::activateBlock(*block);
    Person* person = kit.makePerson(3, 4);
    person->setPrimaryWeapon(rifle->getIndex());
    person->setSecondaryWeapon(pistol->getIndex());
    person->setSecondaryWeaponAmount(1);
    game.createCharacterForPerson(person, block, blockCentre(3, 4), 57);
    Character* soldier = game.getRegistry().findCharacterOfPerson(person);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->getPrimaryWeapon(), nullptr);
    EXPECT_EQ(soldier->getPrimaryWeapon()->getSpec(), rifle);
    EXPECT_EQ(soldier->getPrimaryWeapon()->getId(), 57);
    EXPECT_EQ(soldier->getCurrentWeapon(), soldier->getPrimaryWeapon());
    ASSERT_NE(soldier->getSecondaryWeapon(), nullptr);
    EXPECT_EQ(soldier->getSecondaryWeapon()->getSpec(), pistol);
    // The second weapon's id follows from the first: 57 + 1 = 58.
    EXPECT_EQ(soldier->getSecondaryWeapon()->getId(), 58);

    // An empty primary slot: nothing in hand.
    Person* unarmed = kit.makePerson(3, 4);
    game.createCharacterForPerson(unarmed, block, blockCentre(3, 4) + Ogre::Vector3(5.0f, 0.0f, 0.0f), -1);
    Character* other = game.getRegistry().findCharacterOfPerson(unarmed);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getPrimaryWeapon(), nullptr);
    EXPECT_EQ(other->getCurrentWeapon(), nullptr);
}

TEST_F(GameCharactersTest, GroupWithoutSoldierModelDropsThePerson) {
    // This faction's group gets no soldier model, unlike faction 0, which the fixture equips.
    Faction* faction = kit.addFaction(1);
    Person* person = kit.makePerson(3, 4);
    person->setFactionId(1);
    person->setSoldierGroup(0);
    EXPECT_EQ(game.takePooledCharacter(person), nullptr);
    game.createCharacterForPerson(person, game.getBlockGrid().getBlock(3, 4), blockCentre(3, 4), -1);
    EXPECT_TRUE(capture.contains("WARNING, soldier group default of faction 1 has no soldier model, soldier will "
                                 "disappear"));
    // The person is deleted along with the failed creation, so he does not remain as someone who
    // can never appear.
    EXPECT_EQ(game.getRegistry().getValidPerson(person), nullptr);
    EXPECT_TRUE(game.getRegistry().getCharacters().empty());
    (void)faction;
}

TEST_F(GameCharactersTest, MaterialisedSoldiersDoNotOverlapAndFaceTheirOrder) {
    Character* first = materialize(3, 4, blockCentre(3, 4));
    WorldBlock* block = game.getBlockGrid().getBlock(3, 4);
    Person* person = kit.makePerson(3, 4);
    person->orderMove(blockCentre(3, 4) + Ogre::Vector3(0.0f, 0.0f, 10.0f), 2);
    // Asks for the very spot where the first soldier stands; the game has to move the second one
    // aside without leaving the block.
    game.createCharacterForPerson(person, block, blockCentre(3, 4), -1);
    Character* second = game.getRegistry().findCharacterOfPerson(person);
    ASSERT_NE(second, nullptr);
    const Ogre::Vector3 apart = second->getPosition() - first->getPosition();
    EXPECT_GT(Ogre::Vector2(apart.x, apart.z).length(), 0.01f);
    EXPECT_TRUE(block->getBox().contains(second->getPosition()));
    // Measured from where he ended up, not from the requested spot, and without the height, since
    // he turns only on the level. A product within 0.01 of 1 allows about 8 degrees.
    Ogre::Vector3 toTarget = person->getOrderTarget() - second->getPosition();
    toTarget.y = 0.0f;
    toTarget.normalise();
    EXPECT_NEAR(second->getForward().dotProduct(toTarget), 1.0f, 0.01f);

    EXPECT_THROW(game.createCharacterForPerson(nullptr, block, blockCentre(3, 4), -1), TextException);
    EXPECT_TRUE(capture.contains("CHECK, creating character, invalid person"));
    Person* elsewhere = kit.makePerson(5, 5);
    // The person stands in block (5, 5) but block (3, 4) is passed, which is refused with an
    // exception just like a null person.
    EXPECT_THROW(game.createCharacterForPerson(elsewhere, block, blockCentre(3, 4), -1), TextException);
    EXPECT_TRUE(capture.contains("creating person, person not in worldblock"));
}

TEST_F(GameCharactersTest, LeaderEnteringAnInactiveBlockDragsHisSquadAndEmptiesHisVehicle) {
    Character* leader = materialize(3, 4, blockCentre(3, 4));
    Character* near = materialize(3, 4, blockCentre(3, 4) + Ogre::Vector3(-5.0f, 0.0f, 0.0f));
    Character* far = materialize(3, 4, blockCentre(3, 4) + Ogre::Vector3(-5.0f, 0.0f, 0.0f));
    Character* rider = materialize(3, 4, blockCentre(3, 4) + Ogre::Vector3(0.0f, 0.0f, 5.0f));
    // The rider is left out of the team, so he is moved for sitting in the leader's vehicle and
    // not as a squad member.
    TeamInfo* team = game.getRegistry().getOrCreateTeamInfo(leader);
    team->join(near);
    team->join(far);

    TestSupport::VehicleKit vehicles;
    Vehicle& vehicle =
        vehicles.spawn(&game, vehicles.defineWithSeats(std::vector<VehicleSlot>(2)), blockCentre(3, 4));
    leader->setVehicle(&vehicle, 0);
    rider->setVehicle(&vehicle, 1);

    // Into block (4, 4), which is inactive; the near member at Manhattan
    // 39.9, the far one at exactly 40.0.
    const Ogre::Vector3 entered(140.0f, 0.0f, blockCentre(4, 4).z);
    leader->setPosition(entered);
    vehicle.moveTo(entered);
    near->setPosition(entered - Ogre::Vector3(39.9f, 0.0f, 0.0f));
    far->setPosition(entered - Ogre::Vector3(40.0f, 0.0f, 0.0f));
    std::vector<Character*> changes;
    game.collectBlockChanges(leader, changes);

    WorldBlock* inactive = game.getBlockGrid().getBlock(4, 4);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], leader);
    EXPECT_EQ(changes[1], near);
    // The limit is exclusive: the member at 39.9 comes along, the one at 40.0 stays. The leader is
    // listed first, then his squad, then the rider.
    EXPECT_EQ(changes[2], rider);
    EXPECT_TRUE(inactive->getBox().contains(near->getPosition()));
    EXPECT_FALSE(inactive->getBox().contains(far->getPosition()));
    EXPECT_TRUE(inactive->getBox().contains(rider->getPosition()));
    EXPECT_FALSE(rider->isInVehicle());
    EXPECT_EQ(leader->getVehicle(), &vehicle);
    // Three towards the block's centre.
    Ogre::Vector3 toCentre = inactive->getCenter() - entered;
    toCentre.y = 0.0f;
    toCentre.normalise();
    // Here that is x = 140 + 3 = 143 with z unchanged.
    const Ogre::Vector3 expected = entered + toCentre * 3.0f;
    EXPECT_NEAR(vehicle.getPosition().x, expected.x, 1e-3f);
    EXPECT_NEAR(vehicle.getPosition().z, expected.z, 1e-3f);
    // The vehicle belongs to a kit local to this test, so the leader must leave it before it is
    // gone.
    leader->setVehicle(nullptr, -1);
}

TEST_F(GameCharactersTest, CharacterLeavingTheWorldIsRemovedWithHisPerson) {
    Character* character = materialize(0, 0, blockCentre(0, 0));
    Person* person = character->getPerson();
    character->setPosition(Ogre::Vector3(-5.0f, 1.0f, 2.0f));
    game.handleBlockChange(character);
    EXPECT_TRUE(capture.containsText("WARNING: character in invalid block: is player=0 dead=0 position=Vector3(-5, "
                                     "1, 2) velocity=Vector3("));
    EXPECT_EQ(game.getRegistry().getValidPerson(person), nullptr);
    EXPECT_TRUE(game.getRegistry().getCharacters().empty());
    // Only the person is lost; the character himself goes back to the pool for reuse.
    EXPECT_EQ(game.getRegistry().getRemovedCharacters().at(0).size(), 1u);
}

TEST_F(GameCharactersTest, UserControlOfARemoteMachineLeavesTheLocalSideAlone) {
    game.setNetworkHost(new TestSupport::TestServer());
    Character* character = materialize(3, 4, blockCentre(3, 4));
    // Clears the local controls first, so the check below shows that remote control did not set
    // them.
    kit.setPlayer(nullptr);
    // The last argument marks a remote machine: the slot, team and order are set up, but the local
    // input handler is not given the character.
    game.setUserControl(1, character, true);
    EXPECT_EQ(game.getUserCharacters()[1], character);
    EXPECT_EQ(kit.input.controlled(), nullptr);
    EXPECT_TRUE(game.getRegistry().hasTeamInfo(character));
    EXPECT_TRUE(character->getPerson()->hasMoveOrder());
    EXPECT_EQ(character->getPerson()->getOrderClass(), 2);

    // The local machine takes the controls.
    Character* own = materialize(3, 4, blockCentre(3, 4));
    game.setUserControl(0, own, false);
    EXPECT_EQ(kit.input.controlled(), own);
    // There is no slot 5, so the call changes nothing and slot 0 keeps its character.
    game.setUserControl(5, own, false);
    EXPECT_EQ(game.getUserCharacters()[0], own);
}

}  // namespace
