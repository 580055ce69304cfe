/*
 * Checks where and with what soldiers enter a battle: which spawn points a faction may use, what a
 * new person takes over from an old one, and how the respawn request of a user's machine is
 * answered. The fixtures build on each other: SpawnBattle supplies two factions and an owned base,
 * EquippedBattle a soldier model and a small set of items, and UserBattle an active user whose
 * messages are recorded. The first tests ask isSpawnPointUsable directly, and the later ones go
 * through createSpawnedPerson, spawnReinforcement or respawnUserCharacter and look at the persons
 * and characters that come out. A point has to be added to the game before reinforcements or users
 * can appear at it.
 */
#include "game/Game.h"

#include "ai/AiSystem.h"
#include "app/UserInitData.h"
#include "config/SoldierGroup.h"
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/Placement.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/MobileSpawnPoint.h"
#include "world/ObjectRegistry.h"
#include "world/StaticSpawnPoint.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using TestSupport::SoldierKit;

namespace {

const float SPAWN_WORLD_SIZE = 1024.0f;
// The helpers hit the blocks they name only as long as the grid divides the world into 30 by 30
// blocks.
const float SPAWN_BLOCK_SIZE = SPAWN_WORLD_SIZE / 30.0f;

// Columns run along x and rows along z. Block (15, 15) starts at 512 and is 34.13 wide, so its
// centre lies at 15.5 * 34.13 = 529.07 on both axes.
Ogre::Vector3 spawnBlockCentre(int32_t column, int32_t row) {
    return Ogre::Vector3((float(column) + 0.5f) * SPAWN_BLOCK_SIZE, 0.0f, (float(row) + 0.5f) * SPAWN_BLOCK_SIZE);
}

// Factions 0 and 1 on flat ground; one base in block (15, 15) owned by
// faction 0, with a static spawn point at its centre.
struct SpawnBattle {
    SpawnBattle() {
        kit.addFaction(1);
        // The 0 is the base's faction index from the map and is separate from its present owner,
        // which is set on the next line and changes during the tests.
        base = game.createBase(spawnBlockCentre(15, 15), Ogre::Vector3(20.0f, 0.0f, 20.0f), "Hill", "hill", 0, true);
        base->setOwnerId(0);
        // The point below is given no base of its own; the link runs through the block it stands
        // in.
        game.getBlockGrid().getBlock(15, 15)->setGovernArea(base);
        point = StaticSpawnPoint(0, spawnBlockCentre(15, 15), true);
    }
    // Takes the soldiers out of their blocks while the kit and its game still exist, as members
    // are destroyed only after this body.
    ~SpawnBattle() {
        for (WorldBlock* block : game.getBlockGrid().getWorldBlocks()) {
            // Takes the front one until none is left, because each removal changes the list.
            while (!block->getCharacters().empty())
                block->removeCharacter(block->getCharacters().front());
        }
    }
    Person* person(int32_t faction, int32_t column, int32_t row) {
        Person* made = kit.makePerson(column, row);
        made->setFactionId(faction);
        return made;
    }
    // A soldier of the faction standing at the offset from the point, in
    // the active block there.
    void addSoldier(int32_t faction, const Ogre::Vector3& offset, bool dead) {
        const Ogre::Vector3 at = point.getPosition() + offset;
        // The offset can lead into a neighbouring block: 529.07 + 44.9 = 573.97 lies in column 16,
        // which starts at 546.13. The usability check therefore has to look beyond the point's own
        // block.
        WorldBlock* block = game.getBlockGrid().getBlockAt(at);
        GameTestAccess::activateBlock(*block);
        // The person is made in block (15, 15) whatever the offset; the soldier's own position,
        // set next, is the one that varies with the case.
        Fighter* soldier = kit.makeSoldier(person(faction, 15, 15));
        soldier->setPosition(at);
        soldier->getPerson()->setDead(dead);
        block->addCharacter(soldier);
    }
    // A virtual squad leader of the faction at the offset, in its inactive
    // block.
    void addLeader(int32_t faction, const Ogre::Vector3& offset) {
        const Ogre::Vector3 at = point.getPosition() + offset;
        WorldBlock* block = game.getBlockGrid().getBlockAt(at);
        VirtualCharacter* leader = new VirtualCharacter();
        leader->bind(&game.getBlockGrid(), &game);
        leader->setPerson(person(faction, 15, 15));
        leader->setPosition(at);
        // A leader is entered in both lists of its block, as one of the virtual characters and as
        // a leader.
        block->addVirtualCharacter(leader);
        block->addVirtualLeader(leader);
    }

    // Has to stay the first member: game refers into it, and members are initialised in the order
    // of their declaration.
    SoldierKit kit{SPAWN_WORLD_SIZE};
    Game& game = kit.game;
    GovernArea* base = nullptr;
    StaticSpawnPoint point;
};

}  // namespace

TEST(GameSpawningTest, EnemiesNearAPointCloseIt) {
    struct Case {
        const char* what;
        bool active;
        int32_t faction;
        Ogre::Vector3 offset;
        bool dead;
        bool teamKills;
        bool usable;
    };
    // A soldier closes the point when nearer than 45, and exactly 45.0 is far enough. For a leader
    // the distances along x and z are added: 40 + 27.4 = 67.4 closes the point and 67.5 does not,
    // though the straight distance is only about 48.5. Own soldiers count as enemies when team
    // kills count as score.
    const Case cases[] = {
        {"enemy at 44.9", true, 1, {44.9f, 0.0f, 0.0f}, false, false, false},
        {"enemy at 45.0", true, 1, {0.0f, 0.0f, 45.0f}, false, false, true},
        {"dead enemy close by", true, 1, {5.0f, 0.0f, 0.0f}, true, false, true},
        {"own soldier close by", true, 0, {5.0f, 0.0f, 0.0f}, false, false, true},
        {"own soldier, team kills count", true, 0, {5.0f, 0.0f, 0.0f}, false, true, false},
        {"enemy leader at 67.4", false, 1, {40.0f, 0.0f, 27.4f}, false, false, false},
        {"enemy leader at 67.5", false, 1, {40.0f, 0.0f, 27.5f}, false, false, true},
        {"own leader close by", false, 0, {5.0f, 0.0f, 5.0f}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new battle for each case, so that no soldier of an earlier one stands near the point.
        SpawnBattle battle;
        battle.game.getMatchSettings().team_kills_as_score = c.teamKills;
        if (c.active)
            battle.addSoldier(c.faction, c.offset, c.dead);
        else
            battle.addLeader(c.faction, c.offset);
        EXPECT_EQ(battle.game.isSpawnPointUsable(battle.point, 0, false), c.usable);
    }
}

TEST(GameSpawningTest, StaticPointsServeTheirBasesOwner) {
    SpawnBattle battle;
    Game& game = battle.game;
    EXPECT_TRUE(game.isSpawnPointUsable(battle.point, 0, false));
    EXPECT_FALSE(game.isSpawnPointUsable(battle.point, 1, false));
    // The same point now serves the other faction: the base's owner is looked up when asked, not
    // stored in the point.
    battle.base->setOwnerId(1);
    EXPECT_FALSE(game.isSpawnPointUsable(battle.point, 0, false));
    EXPECT_TRUE(game.isSpawnPointUsable(battle.point, 1, false));
    // Spawning locked for the faction.
    game.getRegistry().getFaction(1)->setSoldierSpawnability(false);
    EXPECT_FALSE(game.isSpawnPointUsable(battle.point, 1, false));
    // Unlocked again, as the lock alone would make the next check fail.
    game.getRegistry().getFaction(1)->setSoldierSpawnability(true);
    // A map faction index is there (0); a base without one fails the
    // requirement.
    EXPECT_TRUE(game.isSpawnPointUsable(battle.point, 1, true));
    // A point outside every block serves nobody.
    StaticSpawnPoint outside(1, Ogre::Vector3(-50.0f, 0.0f, 10.0f), true);
    // With owner and asking faction both -1, a mere comparison of the two could pass, so this
    // shows that a position without a block is refused by itself.
    battle.base->setOwnerId(-1);
    EXPECT_FALSE(game.isSpawnPointUsable(outside, -1, false));
}

TEST(GameSpawningTest, AnAttackOnTheOwnBaseClosesItsPointsWithinTwoSteps) {
    SpawnBattle battle;
    Game& game = battle.game;
    // Counted in blocks from the base's centre block (15, 15): two columns for this point and
    // three rows for the next.
    const StaticSpawnPoint twoAway(1, spawnBlockCentre(17, 15), true);
    const StaticSpawnPoint threeAway(2, spawnBlockCentre(15, 18), true);
    // Both blocks belong to the attacked base, so only the distance can make the two points
    // differ.
    game.getBlockGrid().getBlock(17, 15)->setGovernArea(battle.base);
    game.getBlockGrid().getBlock(15, 18)->setGovernArea(battle.base);
    // A capture countdown that runs marks the base attacked at its next
    // capture step.
    EXPECT_TRUE(game.isSpawnPointUsable(twoAway, 0, false));
    battle.base->setCountdown(30.0f);
    battle.base->updateCapture(1.0f);
    // Makes sure the attack is really on; otherwise the refusals below would test something else.
    ASSERT_TRUE(battle.base->isUnderAttack());
    EXPECT_FALSE(game.isSpawnPointUsable(battle.point, 0, false));
    EXPECT_FALSE(game.isSpawnPointUsable(twoAway, 0, false));
    // Three blocks away the point stays open, although its base is under attack.
    EXPECT_TRUE(game.isSpawnPointUsable(threeAway, 0, false));
}

TEST(GameSpawningTest, MobilePointsServeTheOwnerOfAStillWholeVehicle) {
    struct Case {
        const char* what;
        float speed;
        int32_t holder;
        bool usable;
    };
    // The speed limit is 0.1 and is itself too fast, so 0.09 still passes.
    const Case cases[] = {
        {"parked", 0.0f, 0, true},
        {"rolling at 0.09", 0.09f, 0, true},
        {"moving at 0.1", 0.1f, 0, false},
        {"held by another faction", 0.0f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpawnBattle battle;
        // Declared after the battle, so it is destroyed before the game its vehicle was spawned
        // into.
        TestSupport::VehicleKit vehicles;
        VehicleSpec& spec = vehicles.define();
        spec.hasSpawnPoint = true;
        spec.spawnPointOffset = Ogre::Vector3::ZERO;
        Vehicle& vehicle = vehicles.spawn(&battle.game, spec, spawnBlockCentre(15, 15), 0);
        vehicle.setHolderId(c.holder, false);
        // Tires rising from height 0 to the speed in one step: the speed is
        // exact, where a step from the block's far-off coordinates rounds.
        for (const VehicleTire& tire : vehicle.getTires()) {
            const Ogre::Vector3 at = tire.particle->position();
            // The speed is the difference between the two positions: a height going from 0 to 0.09
            // gives exactly 0.09, while x and z are equal in both and add nothing. At x near 529 a
            // float moves in steps of about 0.00006, which is too coarse for testing the limit
            // itself.
            tire.particle->setPosition(Ogre::Vector3(at.x, c.speed, at.z));
            tire.particle->setOldPosition(Ogre::Vector3(at.x, 0.0f, at.z));
        }
        MobileSpawnPoint point;
        point.setVehicle(&vehicle);
        EXPECT_EQ(battle.game.isSpawnPointUsable(point, 0, false), c.usable);
        // Faction 1 is refused in all four cases, even where it holds the vehicle: holding it is
        // not enough to open the point.
        EXPECT_FALSE(battle.game.isSpawnPointUsable(point, 1, false));
    }
}

namespace {

// A battle whose faction 0 soldiers use a rifle (weapon 0), a pistol
// (weapon 1), a grenade and a carry item, all respawnable; a group with a
// model so spawned soldiers can become characters.
struct EquippedBattle : SpawnBattle {
    EquippedBattle() {
        kit.addSoldierModel(game.getRegistry().getFaction(0));
        // The order of the two weapons matters: the rifle gets index 0 and the pistol index 1, and
        // the tests' tables use these numbers.
        rifle = kit.addWeapon("rifle");
        pistol = kit.addWeapon("pistol");
        // Slot 1 makes the pistol a secondary weapon, while the rifle keeps the default slot of
        // its spec.
        pistol->slot = 1;
        grenade = kit.addGrenade("grenade");
        grenade->slot = 0;
        carryItem = kit.addCarryItem("medikit");
        carryItem->slot = 1;
        // One item of each kind, so that even a random choice has a known result.
        group()->setWeapons({rifle, pistol});
        group()->setProjectiles({grenade});
        group()->setCarryItems({carryItem});
    }
    SoldierGroup* group() { return game.getRegistry().getFaction(0)->getSoldierGroup(0); }
    // A dead soldier's person that had the rifle, pistol, grenade and carry
    // item.
    Person* oldPerson() {
        Person* old = person(0, 15, 15);
        old->setPrimaryWeapon(rifle->getIndex());
        old->setSecondaryWeapon(pistol->getIndex());
        // The amounts tell kept items from newly chosen ones: a new choice can give the same
        // index, but its amount is 0 where this one is 1.
        old->setSecondaryWeaponAmount(1);
        ItemSlot grenades;
        grenades.setIndex(grenade->getIndex());
        grenades.amount = 1;
        old->setGrenadeSlot(grenades);
        ItemSlot carried;
        carried.setIndex(carryItem->getIndex());
        old->setItemSlot(4, carried);
        old->setDead(true);
        return old;
    }

    WeaponSpec* rifle = nullptr;
    WeaponSpec* pistol = nullptr;
    GrenadeSpec* grenade = nullptr;
    CarryItemSpec* carryItem = nullptr;
};

}  // namespace

TEST(GameSpawningTest, SpawnedPersonsStayInsideTheWorld) {
    EquippedBattle battle;
    // A fixed seed, so that the scatter of the 20 spawns is the same in each run.
    seedRandom(3);
    for (int32_t i = 0; i < 20; ++i) {
        // The requested spot is 3 from both borders, nearer than the 10 a body has to keep. The
        // body has to be moved inwards but still belong to block (0, 0), which reaches to 34.13.
        Person* person =
            battle.game.createSpawnedPerson(0, battle.group(), 1.0f, 0.0f, nullptr, Ogre::Vector3(3.0f, 0.0f, 3.0f), false);
        ASSERT_NE(person, nullptr);
        ASSERT_EQ(person->getWorldBlock(), battle.game.getBlockGrid().getBlock(0, 0));
        // The block is not active, so the new person gets a virtual body, and the latest one is at
        // the end of the list.
        const VirtualCharacter* body = person->getWorldBlock()->getVirtualCharacters().back();
        EXPECT_EQ(body->getPerson(), person);
        for (float value : {body->getPosition().x, body->getPosition().z}) {
            EXPECT_GE(value, 10.0f);
            EXPECT_LE(value, SPAWN_WORLD_SIZE - 10.0f);
        }
        EXPECT_EQ(person->getPrimaryWeaponIndex(), battle.rifle->getIndex());
    }
    const size_t persons = battle.game.getRegistry().getPersons().size();
    // A position that is not a number gives no person at all, and the unchanged count shows that
    // none stayed behind in the registry.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(battle.game.createSpawnedPerson(0, battle.group(), 1.0f, 0.0f, nullptr, Ogre::Vector3(nan, 0.0f, 5.0f),
                                              false),
              nullptr);
    EXPECT_EQ(battle.game.getRegistry().getPersons().size(), persons);
}

TEST(GameSpawningTest, RespawnedPersonsTakeWhatTheyMayOfTheirOldItems) {
    struct Case {
        const char* what;
        bool randomize;
        bool withItems;
        // What the rifle turns into when used up: -2 leaves it alone.
        int32_t rifleTransform;
        int32_t primary;
        bool secondary;
    };
    // The primary column is the expected weapon index, -1 for none. A rifle that turns into itself
    // stays 0. Index 7 has no definition, so the old rifle is dropped; with items allowed the
    // group's only rifle is chosen again, which gives 0, and without items the slot stays -1. In
    // the last case 0 leads to 1 and back to 0, and following the chain has to stop there rather
    // than go round forever.
    const Case cases[] = {
        {"kept as it was", false, true, -2, 0, true},
        {"randomised without items: no primary, the rest chosen", true, false, -2, -1, true},
        {"turns into itself", false, true, 0, 0, true},
        {"chain ends at an index without a definition: dropped, then chosen again", false, true, 7, 0, true},
        {"chain ends without definition, no items: no primary", false, false, 7, -1, true},
        {"a two-cycle ends", false, true, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EquippedBattle battle;
        Game& game = battle.game;
        game.getMatchSettings().randomize_respawn_items = c.randomize;
        game.getMatchSettings().spawn_players_with_items = c.withItems;
        // The -2 is only the table's own mark and is never written to the spec.
        if (c.rifleTransform != -2)
            battle.rifle->transformTargetIndex = c.rifleTransform;
        // Closes the cycle by pointing the pistol back at the rifle.
        if (c.rifleTransform == 1)
            battle.pistol->transformTargetIndex = 0;
        Person* old = battle.oldPerson();
        // The last argument is the keep items flag. Here it is off, so the old person only
        // influences which items are chosen and hands over none.
        Person* person =
            game.createSpawnedPerson(0, battle.group(), 1.0f, 0.0f, old, spawnBlockCentre(15, 15), false);
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->getPrimaryWeaponIndex(), c.primary);
        // Expected in every case: the rules that change the primary weapon leave the other three
        // slots filled.
        EXPECT_EQ(person->getSecondaryWeaponIndex(), battle.pistol->getIndex());
        EXPECT_EQ(person->getGrenadeSlot().index, battle.grenade->getIndex());
        EXPECT_EQ(person->getCarryItemSlot().index, battle.carryItem->getIndex());
        // Nothing carried over without keep items; job points 0 buy nothing.
        EXPECT_EQ(person->getSecondaryWeaponAmount(), 0);
        EXPECT_EQ(person->getGrenadeAmount(), 0);
    }
}

TEST(GameSpawningTest, KeptItemsMoveFromTheOldPerson) {
    EquippedBattle battle;
    Person* old = battle.oldPerson();
    // Different keys for backpack and stash, so that mixing up the two would show.
    old->getBackpack().add(ItemKey(3, 0));
    old->getStash().add(ItemKey(0, 1));
    // The same call as in the test above, but with keep items on. The 5.0 comes back as the job
    // points of the new person.
    Person* person = battle.game.createSpawnedPerson(0, battle.group(), 2.0f, 5.0f, old, spawnBlockCentre(15, 15), true);
    ASSERT_NE(person, nullptr);
    // The name goes over as well, so the new person continues the old one.
    EXPECT_EQ(person->getName(), old->getName());
    EXPECT_EQ(person->getPrimaryWeaponIndex(), battle.rifle->getIndex());
    EXPECT_EQ(person->getSecondaryWeaponAmount(), 1);
    EXPECT_EQ(person->getGrenadeAmount(), 1);
    EXPECT_EQ(person->getBackpack().getItems(), std::vector<ItemKey>{ItemKey(3, 0)});
    EXPECT_EQ(person->getStash().getItems(), std::vector<ItemKey>{ItemKey(0, 1)});
    // The items are moved, not copied. Left with the old person, they would exist twice.
    EXPECT_TRUE(old->getBackpack().getItems().empty());
    EXPECT_EQ(old->getGrenadeAmount(), 0);
    EXPECT_FLOAT_EQ(person->getJobPoints(), 5.0f);
}

TEST(GameSpawningTest, SoldiersSpawnOnlyFromGroupsWithAModel) {
    EquippedBattle battle;
    Game& game = battle.game;
    // Only faction 0 was given a soldier model, so this group has none. The spawn then has to
    // report false and leave no person behind.
    SoldierGroup* modelless = game.getRegistry().getFaction(1)->getSoldierGroup(0);
    const size_t persons = game.getRegistry().getPersons().size();
    EXPECT_FALSE(game.spawnSoldier(1, modelless, nullptr, spawnBlockCentre(15, 15)));
    EXPECT_EQ(game.getRegistry().getPersons().size(), persons);

    Placement placement;
    placement.position = battle.point.getPosition();
    // The fixture's own point is not known to the game; a reinforcement needs one that has been
    // added to it.
    game.addStaticSpawnPoint(placement, true, 0);
    game.spawnReinforcement(0);
    ASSERT_EQ(game.getRegistry().getPersons().size(), persons + 1);
    Person* spawned = game.getRegistry().getPersons().back();
    EXPECT_EQ(spawned->getFactionId(), 0);
    EXPECT_EQ(spawned->getPrimaryWeaponIndex(), battle.rifle->getIndex());
    const VirtualCharacter* body = spawned->getWorldBlock()->getVirtualCharacters().back();
    // The spawn may scatter by up to 2 along each axis around the point.
    EXPECT_LE(std::fabs(body->getPosition().x - battle.point.getPosition().x), 2.0f);
    EXPECT_LE(std::fabs(body->getPosition().z - battle.point.getPosition().z), 2.0f);
    // Nobody spawns for the faction without a point.
    game.spawnReinforcement(1);
    EXPECT_EQ(game.getRegistry().getPersons().size(), persons + 1);
}

TEST(GameSpawningTest, PlayerOnlyPointsTakeNoReinforcements) {
    EquippedBattle battle;
    Game& game = battle.game;
    VehicleSpec* spec = new VehicleSpec();
    TestSupport::VehicleKit::shape(*spec);
    spec->hasSpawnPoint = true;
    spec->spawnPointOffset = Ogre::Vector3::ZERO;
    spec->player_only = true;
    // spawnVehicle finds the spec by its index, so the index has to equal the place the spec gets
    // in the table. It is taken from the size before the spec is added.
    spec->index = int32_t(game.getContent().getVehicleSpecs().size());
    game.getContent().getVehicleSpecs().push_back(spec);
    Vehicle* vehicle = game.spawnVehicle(spec->index, spawnBlockCentre(10, 10), -1, 0, true, -1, -1, false);
    ASSERT_NE(vehicle, nullptr);
    vehicle->setHolderId(0, false);
    // The spawn has registered the point because the spec has one. It is the only point in this
    // game, so the counts below speak of it alone.
    ASSERT_EQ(game.getRegistry().getMobileSpawnPoints().size(), 1u);

    // Players may still be offered the point.
    std::vector<Ogre::Vector3> positions;
    // The last argument decides whether player-only points are listed: true here, as for a
    // player's choice, and false below.
    game.getSpawnPositions(0, positions, false, true);
    EXPECT_EQ(positions.size(), 1u);
    // Emptied between the calls, so that each count covers one call.
    positions.clear();
    game.getSpawnPositions(0, positions, false, false);
    EXPECT_TRUE(positions.empty());
    const size_t persons = game.getRegistry().getPersons().size();
    game.spawnReinforcement(0);
    EXPECT_EQ(game.getRegistry().getPersons().size(), persons);

    // The flag is read from the spec at each spawn and so affects the vehicle already standing
    // there. The reinforcement that now succeeds shows that nothing else was in the way before.
    spec->player_only = false;
    game.spawnReinforcement(0);
    EXPECT_EQ(game.getRegistry().getPersons().size(), persons + 1);
}

TEST(GameSpawningTest, SpawnPositionsPreferTheMapsOwnBasesWhenAsked) {
    SpawnBattle battle;
    Game& game = battle.game;
    // Farm belongs to faction 0 for now but has -1 as its index from the map, so it doesn't count
    // as one of the map's own bases, unlike Hill.
    GovernArea* farm = game.createBase(spawnBlockCentre(5, 5), Ogre::Vector3(20.0f, 0.0f, 20.0f), "Farm", "farm", -1, true);
    farm->setOwnerId(0);
    game.getBlockGrid().getBlock(5, 5)->setGovernArea(farm);
    Placement placement;
    // Farm's point is added first, so that picking Hill below can't come from the order alone.
    for (const Ogre::Vector3& at : {spawnBlockCentre(5, 5), spawnBlockCentre(15, 15)}) {
        placement.position = at;
        game.addStaticSpawnPoint(placement, true, int32_t(game.getRegistry().getStaticSpawnPoints().size()));
    }
    std::vector<Ogre::Vector3> positions;
    // The third argument asks for the map's own bases, which leaves only Hill's point.
    game.getSpawnPositions(0, positions, true, false);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], spawnBlockCentre(15, 15));
    positions.clear();
    game.getSpawnPositions(0, positions, false, false);
    EXPECT_EQ(positions.size(), 2u);
    // Without a point in a map base, the others serve.
    battle.base->setOwnerId(1);
    positions.clear();
    // Hill is now faction 1's, so no point of a map base is left. The same request then falls back
    // to Farm instead of coming out empty.
    game.getSpawnPositions(0, positions, true, false);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], spawnBlockCentre(5, 5));
}

namespace {

// Machine 3 is an active user of faction 0 ("EAGLE"); the base's points lie
// at the block centre and 30 to its east.
struct UserBattle : EquippedBattle {
    UserBattle() {
        // Five machines have the ids 0 to 4, so 3 is valid and 99 in the tests is not.
        GameTestAccess::addMachines(game, 5);
        UserInitData user(true);
        user.name = "EAGLE";
        user.faction_id = 0;
        GameTestAccess::userInitData(game)[3] = user;
        // Recording keeps what is sent to each peer, so that a test can read who was told what.
        kit.interaction->setRecording(true);
    }
    // Runs before the destructor of SpawnBattle. The user slots are emptied first, so that the
    // game no longer points to characters when they are deleted.
    ~UserBattle() {
        for (size_t id = 0; id < game.getUserCharacters().size(); ++id)
            game.setUserCharacter(int32_t(id), nullptr);
        GameTestAccess::deleteCharacters(game);
    }
    void addPoint(const Ogre::Vector3& position) {
        Placement placement;
        placement.position = position;
        game.addStaticSpawnPoint(placement, true, int32_t(game.getRegistry().getStaticSpawnPoints().size()));
    }
    // The character of machine 3, null while that user has none.
    Character* userCharacter() const { return game.getUserCharacters()[3]; }

    // Made after the base fixtures, so their setup messages are not in it.
    TestSupport::LogCapture capture;
};

}  // namespace

TEST(GameUserSpawnTest, BadRequestsAreLoggedAndSkipped) {
    struct Case {
        const char* what;
        int32_t machineId;
        bool active;
        bool alive;
        Ogre::Vector3 position;
        const char* line;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A request at x = -1 names no place of its own: the other tests use it to spawn although no
    // point is near. The case with a coordinate that is not a number therefore has x at 500. A
    // null line means that only the number of persons is checked.
    const Case cases[] = {
        {"the server's own machine", 0, true, false, {-1.0f, 0.0f, 0.0f}, nullptr},
        {"no such machine", 99, true, false, {-1.0f, 0.0f, 0.0f},
         "WARNING: respawn user character, invalid machine id 99 from client, skipping"},
        {"inactive user", 3, false, false, {-1.0f, 0.0f, 0.0f},
         "WARNING: respawn user character, invalid user data of machine 3, skipping"},
        {"still alive", 3, true, true, {-1.0f, 0.0f, 0.0f},
         "WARNING: respawn user character, machine id 3, still alive, skipping"},
        {"non-finite position", 3, true, false, {500.0f, 0.0f, nan},
         "WARNING: respawn user character, invalid position from machine 3, skipping"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserBattle battle;
        Game& game = battle.game;
        battle.addPoint(battle.point.getPosition());
        GameTestAccess::userInitData(game)[3].setActive(c.active);
        // Spawns the user properly first, so that the request under test meets a living character.
        if (c.alive) {
            game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false);
            ASSERT_NE(battle.userCharacter(), nullptr);
        }
        const size_t persons = game.getRegistry().getPersons().size();
        // Drops the messages of that first spawn before the line is looked for.
        battle.capture.clear();
        game.respawnUserCharacter(c.machineId, c.position, false);
        EXPECT_EQ(game.getRegistry().getPersons().size(), persons);
        if (c.line) {
            EXPECT_TRUE(battle.capture.contains(c.line));
        }
    }

    UserBattle battle;
    GameTestAccess::slaveMode(battle.game) = true;
    // On a client the request is not skipped but stopped with an exception, as respawning belongs
    // to the server.
    EXPECT_THROW(battle.game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false), TextException);
    EXPECT_TRUE(battle.capture.contains("ERROR, respawn user character run on client"));
    // Switched back before the battle goes out of scope, because its destructor still works with
    // the game.
    GameTestAccess::slaveMode(battle.game) = false;
}

TEST(GameUserSpawnTest, TheNearestPointWithinReachOfTheRequestWins) {
    struct Case {
        const char* what;
        Ogre::Vector3 requestOffset;
        // Index of the point expected, -1: nobody spawns.
        int32_t point;
    };
    // The points lie at x 520 and 540. Offset 10 asks for 530, 10 from both, and the first wins;
    // offset 11 is 11 from the first and 9 from the second. At offset 40 the second is exactly 20
    // away, which is still in reach, while 40.01 finds nothing and falls back to no other point.
    const Case cases[] = {
        {"at the first point", {0.0f, 0.0f, 0.0f}, 0},
        {"equally near both: the first", {10.0f, 0.0f, 0.0f}, 0},
        {"nearer the second", {11.0f, 0.0f, 0.0f}, 1},
        {"20.0 from the second", {40.0f, 0.0f, 0.0f}, 1},
        {"20.01 from the second", {40.01f, 0.0f, 0.0f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserBattle battle;
        Game& game = battle.game;
        // Both in the base's block, 20 apart.
        const Ogre::Vector3 first(520.0f, 0.0f, 528.0f);
        // Block (15, 15) runs from 512 to 546.13, so both points still belong to the base.
        const Ogre::Vector3 second(540.0f, 0.0f, 528.0f);
        battle.addPoint(first);
        battle.addPoint(second);
        // A new user starts with the job points and authority of the match settings, so this has
        // to be set before the request.
        game.getMatchSettings().initial_rp = 12.5f;
        game.respawnUserCharacter(3, first + c.requestOffset, false);
        Character* character = battle.userCharacter();
        if (c.point < 0) {
            EXPECT_EQ(character, nullptr);
            continue;
        }
        ASSERT_NE(character, nullptr);
        const Ogre::Vector3 expected = c.point == 0 ? first : second;
        // The scatter of 2 is small against the 20 between the points, so the position tells which
        // one was taken.
        EXPECT_LE(std::fabs(character->getPosition().x - expected.x), 2.0f);
        EXPECT_LE(std::fabs(character->getPosition().z - expected.z), 2.0f);
        EXPECT_FLOAT_EQ(character->getPerson()->getAuthority(), game.getMatchSettings().initial_xp);
        EXPECT_FLOAT_EQ(character->getPerson()->getJobPoints(), 12.5f);
        ASSERT_NE(character->getPrimaryWeapon(), nullptr);
    }
}

TEST(GameUserSpawnTest, AStaticPointWinsATieWithAVehicle) {
    struct Case {
        const char* what;
        // From the midpoint of the two points, along x.
        float shift;
        bool atVehicle;
    };
    // With the points about 20 apart, a shift of 1 from the middle makes it 11 to the static point
    // and 9 to the vehicle.
    const Case cases[] = {
        {"equally near both", 0.0f, false},
        {"nearer the vehicle", 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserBattle battle;
        Game& game = battle.game;
        const Ogre::Vector3 fixed(520.0f, 0.0f, 528.0f);
        battle.addPoint(fixed);
        VehicleSpec* spec = new VehicleSpec();
        TestSupport::VehicleKit::shape(*spec);
        spec->hasSpawnPoint = true;
        spec->spawnPointOffset = Ogre::Vector3::ZERO;
        spec->index = int32_t(game.getContent().getVehicleSpecs().size());
        game.getContent().getVehicleSpecs().push_back(spec);
        Vehicle* vehicle = game.spawnVehicle(spec->index, Ogre::Vector3(540.0f, 0.0f, 528.0f), -1, 0, true, -1, -1, false);
        ASSERT_NE(vehicle, nullptr);
        vehicle->setHolderId(0, false);
        ASSERT_EQ(game.getRegistry().getMobileSpawnPoints().size(), 1u);
        // Taken from the registered point rather than from the spawn coordinates, so that the
        // middle is computed from the position the game itself compares.
        const Ogre::Vector3 mobile = game.getRegistry().getMobileSpawnPoints()[0].getPosition();
        const Ogre::Vector3 request = (fixed + mobile) * 0.5f + Ogre::Vector3(c.shift, 0.0f, 0.0f);
        if (c.shift == 0.0f) {
            // The tie has to be exact in floats: with the slightest rounding the distances would
            // decide, and the rule for ties would go untested.
            ASSERT_EQ(request.x - fixed.x, mobile.x - request.x);
            ASSERT_EQ(fixed.z, mobile.z);
        }
        game.respawnUserCharacter(3, request, false);
        Character* character = battle.userCharacter();
        ASSERT_NE(character, nullptr);
        const Ogre::Vector3 expected = c.atVehicle ? mobile : fixed;
        EXPECT_LE(std::fabs(character->getPosition().x - expected.x), 2.0f);
        EXPECT_LE(std::fabs(character->getPosition().z - expected.z), 2.0f);
    }
}

TEST(GameUserSpawnTest, ANewCharacterIsLoadedAndWakesTheAiAtOnce) {
    UserBattle battle;
    Game& game = battle.game;
    battle.addPoint(battle.point.getPosition());
    AiSystem ai;
    ai.setGame(&game);
    // The game gets a pointer to a local object, so the pointer has to be cleared again at the end
    // of the test.
    GameTestAccess::aiSystem(game) = &ai;
    game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false);
    ASSERT_NE(battle.userCharacter(), nullptr);
    // Weapons are made with an empty magazine.
    const Weapon* primary = battle.userCharacter()->getPrimaryWeapon();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->getMagazineCount(), primary->getSpec()->magazine_size);
    // The next AI update steps every soldier and commander once.
    EXPECT_FLOAT_EQ(ai.getFighterTime(), AiSystem::FIGHTER_STEP);
    EXPECT_FLOAT_EQ(ai.getCommanderTime(), AiSystem::COMMANDER_STEP);
    // The local AI system is destroyed before the battle, which must not keep pointing to it.
    GameTestAccess::aiSystem(game) = nullptr;
}

TEST(GameUserSpawnTest, WithoutAPointOnlyThatPlayerIsTold) {
    UserBattle battle;
    Game& game = battle.game;
    battle.addPoint(battle.point.getPosition());
    game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false);
    Character* first = battle.userCharacter();
    ASSERT_NE(first, nullptr);
    // A living user would be refused as still alive, so the first character has to die before the
    // next request.
    first->die(false);
    // Takes away the faction's only point.
    battle.base->setOwnerId(1);
    // Drops what the first spawn sent, so that the streams hold only the answer to the next
    // request.
    battle.kit.interaction->clearStreams();
    const size_t persons = game.getRegistry().getPersons().size();
    game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(game.getRegistry().getPersons().size(), persons);
    const std::string told = battle.kit.interaction->getPeerStream(3).str();
    EXPECT_NE(told.find("Can't respawn - the last base is under attack"), std::string::npos);
    EXPECT_EQ(battle.kit.interaction->getPeerStream(2).str(), "");

    // The point is still missing as well, so this also shows that a locked faction gets the
    // message about the lock and not the one about the base.
    game.getRegistry().getFaction(0)->setSoldierSpawnability(false);
    battle.kit.interaction->clearStreams();
    game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false);
    EXPECT_NE(battle.kit.interaction->getPeerStream(3).str().find("Can't respawn - spawning is locked"),
              std::string::npos);
}

TEST(GameUserSpawnTest, AJoiningUserWithoutAPointWaitsDeadAndKeepsHisItems) {
    UserBattle battle;
    Game& game = battle.game;
    battle.base->setOwnerId(1);
    // The last argument marks the request of a joining user. No point was added and the base is
    // faction 1's, so he gets a dead placeholder whose person holds his items until a spawn is
    // possible.
    game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), true);
    EXPECT_TRUE(battle.capture.contains("no old character, attempt load=1"));
    Character* placeholder = battle.userCharacter();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isDead());
    EXPECT_TRUE(placeholder->hasRespawnWithItemsMark());
    // The middle of the world, 512, is the border between two blocks. The centre of either is
    // 17.07 away, so one block size is enough tolerance.
    EXPECT_NEAR(placeholder->getPerson()->getWorldBlock()->getCenter().x, 512.0f, SPAWN_BLOCK_SIZE);
    const int32_t primary = placeholder->getPerson()->getPrimaryWeaponIndex();
    // Without a weapon the comparison further down would hold for two empty slots as well.
    ASSERT_GE(primary, 0);
    Person* waiting = placeholder->getPerson();
    ItemSlot grenades = waiting->getGrenadeSlot();
    // Two grenades set by hand: a newly chosen set has amount 0, so finding 2 later proves that
    // these were carried over.
    grenades.amount = 2;
    waiting->setGrenadeSlot(grenades);

    battle.base->setOwnerId(0);
    battle.addPoint(battle.point.getPosition());
    // An ordinary request this time, without the joining flag. The items still come along, because
    // the placeholder carries the respawn with items mark.
    game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false);
    Character* spawned = battle.userCharacter();
    ASSERT_NE(spawned, nullptr);
    ASSERT_NE(spawned, placeholder);
    EXPECT_FALSE(spawned->isDead());
    EXPECT_EQ(spawned->getPerson()->getPrimaryWeaponIndex(), primary);
    EXPECT_EQ(spawned->getPerson()->getGrenadeAmount(), 2);
    // Moved, not copied, as with kept items in general.
    EXPECT_EQ(waiting->getGrenadeAmount(), 0);
}

// Group 0 of faction 0 only speaks for its command (no soldier model), as
// in the demo content; machine 3 is an active user of that faction.
TEST(GameUserSpawnTest, AUserOfAFactionWhoseFirstGroupHasNoModelGetsAPlayableSoldierOrNone) {
    struct Case {
        const char* what;
        bool riflemen;
    };
    const Case cases[] = {
        {"a later group has a model", true},
        {"no group has one", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpawnBattle battle;
        Game& game = battle.game;
        TestSupport::LogCapture capture;
        // Registers the soldier model (on the other faction).
        battle.kit.addSoldierModel(game.getRegistry().getFaction(1));
        // Adds group 1 with the model; without it faction 0 has only its first group, which can't
        // supply a soldier.
        if (c.riflemen)
            game.getRegistry()
                .getFaction(0)
                ->addSoldierGroup(1, "rifleman")
                ->addModel("soldier", makeEmptySlotIndexList(), -1.0f, -1.0f);
        GameTestAccess::addMachines(game, 5);
        UserInitData user(true);
        user.name = "EAGLE";
        GameTestAccess::userInitData(game)[3] = user;
        Placement placement;
        placement.position = battle.point.getPosition();
        game.addStaticSpawnPoint(placement, true, 0);
        const size_t persons = game.getRegistry().getPersons().size();

        game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false);
        Character* soldier = game.getUserCharacters()[3];
        if (c.riflemen) {
            ASSERT_NE(soldier, nullptr);
            // The spawn passes over group 0 and takes the first one that can be played.
            EXPECT_EQ(soldier->getPerson()->getSoldierGroupId(), 1);
            EXPECT_FALSE(soldier->isDead());
        } else {
            EXPECT_EQ(soldier, nullptr);
            // The request is dropped before a person is registered.
            EXPECT_EQ(game.getRegistry().getPersons().size(), persons);
            EXPECT_TRUE(capture.contains("CHECK: respawn user, no soldier model in faction 0, skipping"));
        }
        // This battle is a plain SpawnBattle, whose destructor leaves user slots and characters
        // alone, so the test does what UserBattle does in its own.
        game.setUserCharacter(3, nullptr);
        GameTestAccess::deleteCharacters(game);
    }
}

// Each respawn leaves the player's dead soldier as a body that takes room
// of the players' next respawns until it is removed; past half the limit a
// left body starts its removal at once.
TEST(GameUserSpawnTest, BodiesAPlayerLeavesTakeRoomUntilTheyAreRemoved) {
    UserBattle battle;
    Game& game = battle.game;
    battle.addPoint(battle.point.getPosition());
    const int32_t limit = Game::PLAYER_BODY_LIMIT;
    EXPECT_EQ(game.getPlayerSoldierRoom(), limit);
    std::vector<Character*> bodies;
    // Round number left has left - 1 bodies lying around, as a soldier only becomes a left body
    // with the next respawn. The two extra rounds give limit / 2 + 1 bodies at the end, just past
    // half: with a limit of 10, say, round 7 has 6 bodies, and 2 * 6 > 10.
    for (int32_t left = 1; left <= limit / 2 + 2; ++left) {
        game.respawnUserCharacter(3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), false);
        ASSERT_NE(battle.userCharacter(), nullptr);
        ASSERT_FALSE(battle.userCharacter()->isLeftByPlayer());
        bodies.push_back(battle.userCharacter());
        // Killed so that the next round's request isn't refused for a living character.
        battle.kit.interaction->killCharacter(battle.userCharacter(), true, false);
        if (left > 1) {
            // The soldier of the round before: round 2 looks at bodies[0].
            Character* body = bodies[size_t(left - 2)];
            EXPECT_TRUE(body->isLeftByPlayer());
            EXPECT_EQ(body->isBodyRemovalCounting(), 2 * (left - 1) > limit) << left;
        }
        // The soldier killed in this round takes no room yet, since no respawn has left him
        // behind.
        EXPECT_EQ(game.getPlayerSoldierRoom(), limit - (left - 1));
    }
    game.removeCharacter(bodies.front());
    // Of n soldiers n - 1 were left as bodies, and removing one makes it n - 2, so the room is
    // limit - n + 2.
    EXPECT_EQ(game.getPlayerSoldierRoom(), limit - int32_t(bodies.size()) + 2);
}
