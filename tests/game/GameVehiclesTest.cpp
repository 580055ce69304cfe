/*
 * Checks how a game spawns, updates, collides, respawns and retires vehicles, and who ends up
 * holding them. Most tests build a VehicleBattle, a flat world with two factions and one base for
 * each, then add definitions and call one of the game's passes. A definition has to be in the
 * content tables before it is spawned, because spawning goes by its index there. Tests of the
 * respawn pass also enable definitions for a faction's soldier group and place spawn points first.
 * Results are read back from the registry, the vehicles' own state and the captured log.
 */
#include "game/Game.h"

#include "config/SoldierGroup.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/VehicleWorldCollisionHandler.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const float BLOCK = 1024.0f / 30.0f;

// Adding 0.5 moves from the block's minimum corner to its middle: block (5, 5) gives 5.5 x 34.13 =
// 187.7 on both axes. The height is 0, the level the tire test takes as the ground.
Ogre::Vector3 centreOf(int32_t column, int32_t row) {
    return Ogre::Vector3((float(column) + 0.5f) * BLOCK, 0.0f, (float(row) + 0.5f) * BLOCK);
}

// Flat ground, factions 0 and 1 and two bases: "West" in block (5, 5) owned
// by faction 0 and "East" in block (20, 5) owned by faction 1, each with a
// vehicle spawn point at its centre. The vehicle definitions are the game's.
struct VehicleBattle {
    // The grid comes first because addBase looks up a block in it, and the factions come before
    // the bases that name them as owners.
    VehicleBattle() {
        GameTestAccess::buildFlatGrid(game, 1024.0f, 0.0f);
        for (int32_t index : {0, 1}) {
            Faction* faction = new Faction();
            faction->setIndex(index);
            // Group 0 is the one enable() fills with definitions, so a faction needs it before a
            // test can enable anything for it.
            faction->addSoldierGroup(0, "default");
            game.getRegistry().addFaction(faction);
        }
        west = addBase(5, 5, "West", 0);
        east = addBase(20, 5, "East", 1);
        GameTestAccess::interaction(game) = &interaction;
    }
    // The game holds a bare pointer to interaction, which is declared after game and so is
    // destroyed before it. Clearing the pointer here, while both still exist, keeps the game's own
    // destruction from reaching a dead object.
    ~VehicleBattle() { GameTestAccess::interaction(game) = nullptr; }
    GovernArea* addBase(int32_t column, int32_t row, const std::string& name, int32_t owner) {
        GovernArea* base = game.createBase(centreOf(column, row), Ogre::Vector3(20.0f, 0.0f, 20.0f), name, name, 0, true);
        base->setOwnerId(owner);
        // The block under the centre is linked to the base by hand, so that a lookup by block
        // finds the base and through it the owner.
        game.getBlockGrid().getBlock(column, row)->setGovernArea(base);
        return base;
    }
    // A game-owned definition (one per spawn point unless asked).
    VehicleSpec* define(const std::string& key, int32_t existence = 0) {
        VehicleSpec* spec = new VehicleSpec();
        TestSupport::VehicleKit::shape(*spec);
        spec->key = key;
        spec->name = key;
        spec->existence = existence;
        // Taken before the push_back, so it equals the place the definition is about to get: 0 in
        // an empty table, then 1, and so on. spawnVehicle and the ids of the spawn points use this
        // number, so it must match the position in the table.
        spec->index = int32_t(game.getContent().getVehicleSpecs().size());
        game.getContent().getVehicleSpecs().push_back(spec);
        return spec;
    }
    // A spawn point makes a definition only for a faction that has it enabled, so tests of
    // respawnVehicles call this first. Direct calls of spawnVehicle work without it.
    void enable(int32_t faction, const std::vector<VehicleSpec*>& specs) {
        game.getRegistry().getFaction(faction)->getSoldierGroup(0)->setVehicles(specs);
    }
    // The constructor places no points, so a test adds those it needs. The current count makes the
    // name unique: "point0", then "point1". The ids are indices into the vehicle definitions, in
    // the order the point offers them.
    void addPoint(int32_t column, int32_t row, const std::vector<int32_t>& ids) {
        game.addVehicleSpawnPoint("point" + std::to_string(game.getRegistry().getVehicleSpawnPoints().size()),
                                  centreOf(column, row), Ogre::Quaternion::IDENTITY, ids);
    }
    // Vehicles of the definition that are in play.
    int32_t countActive(const VehicleSpec* spec) const {
        // Vehicles out of play stay in the registry's list, so its size does not tell how many are
        // in use; the active flag does. Definitions are compared by address, so another one with
        // the same key would not be counted.
        return int32_t(std::count_if(game.getRegistry().getVehicles().begin(), game.getRegistry().getVehicles().end(),
                                     [spec](const Vehicle* v) { return v->isActive() && v->getSpec() == spec; }));
    }

    // Declared first, so it is already capturing while the game is built and still exists while
    // the game is destroyed.
    TestSupport::LogCapture capture;
    Game game{nullptr};
    Interaction interaction{&game};
    GovernArea* west = nullptr;
    GovernArea* east = nullptr;
};

}  // namespace

TEST(GameVehiclesTest, BrokenVehiclesLeaveAtOnceOrAfterTheirWreckTime) {
    for (bool wreck : {false, true}) {
        SCOPED_TRACE(wreck ? "with a wreck" : "without a wreck");
        // A new battle for each pass keeps the vehicle and definition of the first pass out of the
        // second.
        VehicleBattle battle;
        VehicleSpec* spec = battle.define("jeep");
        spec->hasBrokenChassisVisual = wreck;
        // At 1/60 s per update, 0.0167 s have passed after the first update, 0.05 s after the
        // third and 0.0667 s after the fourth. The third lands on the limit itself, where rounding
        // decides, so the test looks only after the first and the fourth.
        spec->respawn_time = 0.05f;
        Vehicle* vehicle = battle.game.spawnVehicle(spec->index, centreOf(10, 10), -1, 0, true, -1, -1, false);
        ASSERT_NE(vehicle, nullptr);
        vehicle->kill();
        battle.game.updateVehicles(1.0f / 60.0f);
        EXPECT_EQ(vehicle->isActive(), wreck);
        // 0.05 s runs out in the fourth update.
        for (int32_t step = 0; step < 3; ++step)
            battle.game.updateVehicles(1.0f / 60.0f);
        EXPECT_FALSE(vehicle->isActive());
    }
}

TEST(GameVehiclesTest, VehiclesNearABlockBorderMeetTheNeighboursStatics) {
    struct Case {
        const char* what;
        int32_t column;
        int32_t row;
        // From the block's minimum corner.
        float x;
        float z;
        std::set<std::pair<int32_t, int32_t>> blocks;
    };
    // A distance of 4 counts as near and 6 does not, so the limit lies between them. Near two
    // borders at once the diagonal neighbour is expected too, which gives three blocks. At block
    // (0, 0) the borders 2 away have nothing beyond them, so the result is empty.
    const Case cases[] = {
        {"4 from the maximum x and z", 10, 10, BLOCK - 4.0f, BLOCK - 4.0f, {{11, 10}, {10, 11}, {11, 11}}},
        {"4 from the minimum x only", 10, 10, 4.0f, BLOCK / 2.0f, {{9, 10}}},
        {"in the middle", 10, 10, BLOCK / 2.0f, BLOCK / 2.0f, {}},
        {"6 from the maximum z", 10, 10, BLOCK / 2.0f, BLOCK - 6.0f, {}},
        {"at the grid's corner", 0, 0, 2.0f, 2.0f, {}},
    };
    VehicleBattle battle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WorldBlock* block = battle.game.getBlockGrid().getBlock(c.column, c.row);
        const Ogre::Vector3 at = block->getBox().getMinimum() + Ogre::Vector3(c.x, 0.0f, c.z);
        std::vector<WorldBlock*> near;
        battle.game.getBlockGrid().getBlocksNearBorder(block, at, near);
        std::set<std::pair<int32_t, int32_t>> found;
        for (const WorldBlock* each : near) {
            int32_t column = 0, row = 0;
            each->getGridIndex(column, row);
            found.insert({column, row});
        }
        EXPECT_EQ(found, c.blocks);
        // The set swallows duplicates, so comparing the sizes catches a neighbour that was
        // reported twice.
        EXPECT_EQ(near.size(), c.blocks.size());
    }
}

namespace {

// A jeep in play in the active block (10, 10), not frozen.
Vehicle* spawnAwake(VehicleBattle& battle, const Ogre::Vector3& at) {
    static const char* const KEY = "jeep";
    VehicleSpec* spec = nullptr;
    // A battle that already has the jeep uses it again, so two vehicles spawned in one battle
    // share a definition. If spec is still null after the loop, this is the first call and the
    // jeep is defined now.
    for (VehicleSpec* each : battle.game.getContent().getVehicleSpecs())
        if (each->key == KEY)
            spec = each;
    if (!spec)
        spec = battle.define(KEY);
    // The block is activated before updateFrozenState runs, so that the vehicle's state is worked
    // out with its block in play. Only block (10, 10) is activated, so the position passed in has
    // to lie inside it.
    GameTestAccess::activateBlock(*battle.game.getBlockGrid().getBlock(10, 10));
    Vehicle* vehicle = battle.game.spawnVehicle(spec->index, at, -1, 0, true, -1, -1, false);
    vehicle->updateFrozenState();
    return vehicle;
}

// Every tire's centre, in tire order.
std::vector<Ogre::Vector3> tireCentres(const Vehicle& vehicle) {
    std::vector<Ogre::Vector3> centres;
    for (const VehicleTire& tire : vehicle.getTires())
        centres.push_back(tire.particle->position());
    return centres;
}

}  // namespace

TEST(GameVehiclesTest, TiresBelowTheGroundAreLiftedByAtMostTheirFallPlus015) {
    struct Case {
        const char* what;
        // Distance below ground level 0; a negative depth puts the tire above the ground.
        float depth;
        // Expected rise in one pass: the depth itself, but at most 0.2 + 0.15 = 0.35. From a depth
        // of 1.0 the tire therefore ends at -0.65, still under the ground, while from 0.1 it ends
        // exactly at 0.
        float lifted;
    };
    // Each falls 0.2 per step.
    const Case cases[] = {
        {"1.0 under the ground", 1.0f, 0.35f},
        {"0.1 under the ground", 0.1f, 0.1f},
        {"0.5 above the ground", -0.5f, 0.0f},
    };
    VehicleBattle battle;
    Vehicle* vehicle = spawnAwake(battle, centreOf(10, 10));
    ASSERT_FALSE(vehicle->isFrozen());
    ASSERT_EQ(vehicle->getTireCount(), 4);
    // Each of the first three tires carries one case, so a single pass checks them all; the fourth
    // stays where it was spawned.
    for (size_t i = 0; i < 3; ++i) {
        Verlet::Particle* particle = vehicle->getTires()[i].particle;
        const Ogre::Vector3 at = particle->position();
        particle->setPosition(Ogre::Vector3(at.x, -cases[i].depth, at.z));
        // A Verlet particle's speed is the step from its old position to its present one. An old
        // position 0.2 higher therefore makes the tire fall 0.2 per step, and equal x and z keep
        // it from moving sideways.
        particle->setOldPosition(Ogre::Vector3(at.x, 0.2f - cases[i].depth, at.z));
    }
    ASSERT_FALSE(vehicle->isAtRest());
    battle.game.collideVehicles();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_NEAR(vehicle->getTires()[i].particle->position().y, cases[i].lifted - cases[i].depth, 1e-5f);
    }
}

TEST(GameVehiclesTest, TheEarlierOfTwoTouchingVehiclesHandlesTheirContact) {
    // Two jeeps overlapping, the first turned so that the contact seen from
    // either differs; both roll slowly, clear of the ground.
    struct Pair {
        // Each Pair owns a whole battle, so the four built below start from the same layout and
        // can be handled differently without touching one another.
        VehicleBattle battle;
        Vehicle* first = nullptr;
        Vehicle* second = nullptr;
        Pair() {
            first = spawnAwake(battle, centreOf(10, 10));
            // The offset keeps the second jeep well inside block (10, 10), whose edges are about
            // 17 from the centre, so the block activated by spawnAwake serves both. It stands on
            // the +x side of the first, so the speeds below point towards each other.
            second = spawnAwake(battle, centreOf(10, 10) + Ogre::Vector3(1.6f, 0.0f, 0.8f));
            TestSupport::VehicleKit::turn(*first, Ogre::Quaternion(Ogre::Degree(30.0f), Ogre::Vector3::UNIT_Y));
            TestSupport::VehicleKit::setVelocity(*first, Ogre::Vector3(0.01f, 0.0f, 0.0f));
            TestSupport::VehicleKit::setVelocity(*second, Ogre::Vector3(-0.01f, 0.0f, 0.0f));
        }
        // The contact handled once, from the vehicle's side.
        void handleFrom(Vehicle* vehicle) {
            // Runs the handler directly instead of through collideVehicles, which gives a
            // reference result for one chosen side.
            VehicleWorldCollisionHandler handler(&battle.game.getRegistry(), &battle.game);
            handler.setVehicle(vehicle);
            handler.setVehicles(&battle.game.getRegistry().getVehicles(), vehicle);
            handler.process();
        }
        std::vector<Ogre::Vector3> tires() const {
            // The first vehicle's tires come before the second's, in the same order for every
            // Pair, because the results are compared index by index.
            std::vector<Ogre::Vector3> all = tireCentres(*first);
            for (const Ogre::Vector3& centre : tireCentres(*second))
                all.push_back(centre);
            return all;
        }
    };
    Pair untouched;
    Pair updated;
    updated.battle.game.collideVehicles();
    Pair byFirst;
    byFirst.handleFrom(byFirst.first);
    Pair bySecond;
    bySecond.handleFrom(bySecond.second);

    const std::vector<Ogre::Vector3> before = untouched.tires();
    const std::vector<Ogre::Vector3> after = updated.tires();
    const std::vector<Ogre::Vector3> first = byFirst.tires();
    const std::vector<Ogre::Vector3> second = bySecond.tires();
    float moved = 0.0f;
    float fromFirst = 0.0f;
    float fromSecond = 0.0f;
    for (size_t i = 0; i < after.size(); ++i) {
        moved = std::max(moved, after[i].distance(before[i]));
        fromFirst = std::max(fromFirst, after[i].distance(first[i]));
        fromSecond = std::max(fromSecond, after[i].distance(second[i]));
    }
    // Guards the next check: had the jeeps not touched, every result would equal the untouched one
    // and the comparison with the first would pass without proving anything.
    EXPECT_GT(moved, 0.01f) << "the vehicles met";
    EXPECT_LT(fromFirst, 1e-5f) << "the pass handled the pair once, from the first";
    // Shows that the two sides can be told apart, so a match with the first really tells which
    // vehicle handled the contact.
    EXPECT_GT(fromSecond, 1e-3f) << "seen from the second the contact differs";
}

TEST(GameVehiclesTest, ARespawnedVehicleClearsTheChargesAtItsPointAndOnIt) {
    TestSupport::SoldierKit kit{1024.0f};
    Game& game = kit.game;
    VehicleSpec* spec = new VehicleSpec();
    TestSupport::VehicleKit::shape(*spec);
    // define() belongs to VehicleBattle, which is not used here, so the definition is entered by
    // hand under the same rule: index first, then push_back.
    spec->index = int32_t(game.getContent().getVehicleSpecs().size());
    game.getContent().getVehicleSpecs().push_back(spec);
    const Ogre::Vector3 wreck = centreOf(5, 5);
    Vehicle* vehicle = game.spawnVehicle(spec->index, wreck, -1, 0, true, -1, -1, false);
    ASSERT_NE(vehicle, nullptr);
    VehicleSpawnRecord point;
    // The point is 15 blocks, or 512 units, from the wreck, so a charge near one is far from the
    // other.
    point.position = centreOf(20, 5);

    GrenadeSpec* charge = kit.addGrenade("charge.projectile");
    charge->projectile.triggerKind = ProjectileSpec::TRIGGER_REMOTE;
    GrenadeSpec* timed = kit.addGrenade("timed.projectile");
    timed->projectile.triggerKind = ProjectileSpec::TRIGGER_TIME;
    struct Case {
        const char* what;
        GrenadeSpec* spec;
        bool armed;
        Ogre::Vector3 at;
        bool riding;
        bool expires;
    };
    // To expire, a charge has to be armed, remotely triggered and either riding on the vehicle or
    // close to the point. The limit excludes 7.0 itself, while 6.9 is still inside. The rider
    // expires although it lies 512 away, and the same charge left at the wreck without riding
    // stays.
    const Case cases[] = {
        {"a charge riding on the vehicle", charge, true, wreck, true, true},
        {"a charge left at the wreck", charge, true, wreck, false, false},
        {"a charge 6.9 from the point", charge, true, point.position + Ogre::Vector3(6.9f, 0.0f, 0.0f), false, true},
        {"a charge 7.0 from the point", charge, true, point.position + Ogre::Vector3(0.0f, 0.0f, 7.0f), false, false},
        {"a timed grenade at the point", timed, true, point.position, false, false},
        {"an unarmed charge at the point", charge, false, point.position, false, false},
    };
    // Owns the grenades, while the game's list gets bare pointers to them. Growth of this vector
    // moves only the smart pointers, so those addresses stay valid.
    std::vector<std::unique_ptr<Grenade>> grenades;
    for (const Case& c : cases) {
        grenades.emplace_back(new Grenade());
        Grenade& grenade = *grenades.back();
        grenade.setSpec(c.spec);
        grenade.setup("grenade", &game);
        grenade.addToWorld();
        grenade.setArmed(c.armed);
        grenade.setPosition(c.at);
        if (c.riding)
            grenade.getStuckVehicleSlot() = vehicle;
        GameTestAccess::grenades(game).push_back(&grenade);
    }

    // The vehicle is taken out of play first, so the active flag checked below can only come from
    // the respawn.
    vehicle->removeNow();
    vehicle->setActive(false);
    game.respawnVehicleAt(vehicle, spec->index, point, nullptr, -1, 0);
    EXPECT_TRUE(vehicle->isActive());
    for (size_t i = 0; i < grenades.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(grenades[i]->isExpired(), cases[i].expires);
    }
    // The grenades are destroyed before the kit and its game, so the game's list has to be emptied
    // while its pointers are still good.
    GameTestAccess::grenades(game).clear();
}

TEST(GameVehiclesTest, PointsRespawnTheFirstDefinitionEnabledForTheirBasesOwner) {
    VehicleBattle battle;
    Game& game = battle.game;
    VehicleSpec* truck = battle.define("truck");
    VehicleSpec* jeep = battle.define("jeep");
    // Both points offer the truck first. Faction 0 has only the jeep enabled, so West passes over
    // the truck, while faction 1 has both and East takes the truck.
    battle.enable(0, {jeep});
    battle.enable(1, {truck, jeep});
    battle.addPoint(5, 5, {truck->index, jeep->index});
    battle.addPoint(20, 5, {truck->index, jeep->index});

    game.respawnVehicles();
    ASSERT_EQ(game.getRegistry().getVehicles().size(), 2u);
    EXPECT_EQ(game.getRegistry().getVehicles()[0]->getSpec(), jeep);
    EXPECT_EQ(game.getRegistry().getVehicles()[0]->getOwnerId(), 0);
    EXPECT_EQ(game.getRegistry().getVehicles()[1]->getSpec(), truck);
    EXPECT_EQ(game.getRegistry().getVehicles()[1]->getOwnerId(), 1);
    EXPECT_EQ(game.getRegistry().getVehicleSpawnPoints()[0].boundVehicle, game.getRegistry().getVehicles()[0]);

    // A point whose vehicle stands makes none; one whose vehicle is gone
    // makes the new owner's.
    game.respawnVehicles();
    EXPECT_EQ(game.getRegistry().getVehicles().size(), 2u);
    // This pointer is used until the end of the test. That works because a vehicle out of play
    // stays in the registry, and growth of the list moves pointers, not vehicles.
    Vehicle* first = game.getRegistry().getVehicles()[0];
    first->removeNow();
    first->setActive(false);
    battle.west->setOwnerId(1);
    game.respawnVehicles();
    // The new owner has the jeep enabled too, but the truck comes first for him. So a truck is
    // made as the third vehicle and the jeep stays in the list, inactive.
    ASSERT_EQ(game.getRegistry().getVehicles().size(), 3u);
    EXPECT_EQ(game.getRegistry().getVehicles()[2]->getSpec(), truck);
    EXPECT_EQ(game.getRegistry().getVehicles()[2]->getOwnerId(), 1);
    // The jeep is kept for the point: back to the first owner, it is
    // repaired instead of made again.
    game.getRegistry().getVehicles()[2]->removeNow();
    game.getRegistry().getVehicles()[2]->setActive(false);
    battle.west->setOwnerId(0);
    game.respawnVehicles();
    EXPECT_EQ(game.getRegistry().getVehicles().size(), 3u);
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(first->isBroken());

    // A base without owner respawns nothing.
    first->removeNow();
    first->setActive(false);
    battle.west->setOwnerId(-1);
    game.respawnVehicles();
    EXPECT_EQ(game.getRegistry().getVehicles().size(), 3u);
    EXPECT_FALSE(first->isActive());
}

TEST(GameVehiclesTest, OnePerFactionVehiclesNeverDouble) {
    VehicleBattle battle;
    Game& game = battle.game;
    // An existence of 1 limits the definition to one vehicle per faction, where the default 0
    // allows one per spawn point.
    VehicleSpec* tank = battle.define("tank", 1);
    battle.enable(0, {tank});
    // Two points stand in West, so the second would make another tank if the limit were not kept.
    // East's owner has no tank enabled, so its point makes nothing, and three passes still leave
    // one tank.
    battle.addPoint(5, 5, {tank->index});
    battle.addPoint(5, 5, {tank->index});
    battle.addPoint(20, 5, {tank->index});
    for (int32_t pass = 0; pass < 3; ++pass)
        game.respawnVehicles();
    ASSERT_EQ(battle.countActive(tank), 1);
    EXPECT_EQ(game.getRegistry().getVehicles()[0]->getOwnerId(), 0);
    // Once gone it is reused, not doubled.
    Vehicle* tankVehicle = game.getRegistry().getVehicles()[0];
    tankVehicle->removeNow();
    tankVehicle->setActive(false);
    game.respawnVehicles();
    EXPECT_EQ(game.getRegistry().getVehicles().size(), 1u);
    EXPECT_TRUE(tankVehicle->isActive());
}

TEST(GameVehiclesTest, SoldiersBesideAParkedVehicleDecideWhoHoldsIt) {
    struct Case {
        const char* what;
        // Soldiers beside the vehicle: faction and offset.
        std::vector<std::pair<int32_t, float>> soldiers;
        // Column of the vehicle: 5 stands in the owner's base, 10 outside.
        int32_t column;
        int32_t holderBefore;
        int32_t holderAfter;
    };
    // The offsets put the edge of the square between 9 and 11. In the third case both factions are
    // present, and the holder's soldier decides although the enemy is nearer. The last case starts
    // with the enemy as holder, so a change inside the base is possible, but only in the owner's
    // favour.
    const Case cases[] = {
        {"an enemy outside the owner's base takes it", {{1, 5.0f}}, 10, 0, 1},
        {"an enemy in the owner's base does not", {{1, 5.0f}}, 5, 0, 0},
        {"the holder's soldier keeps it", {{1, 5.0f}, {0, 9.0f}}, 10, 0, 0},
        {"an enemy beyond the square does not", {{1, 11.0f}}, 10, 0, 0},
        {"the owner takes it back inside his base", {{0, 5.0f}}, 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleBattle battle;
        Game& game = battle.game;
        VehicleSpec* jeep = battle.define("jeep");
        Vehicle* vehicle = game.spawnVehicle(jeep->index, centreOf(c.column, 5), -1, 0, true, -1, -1, false);
        ASSERT_NE(vehicle, nullptr);
        vehicle->setHolderId(c.holderBefore, false);
        // The blocks delete the bodies; the persons outlive no one's use.
        std::vector<std::unique_ptr<Person>> persons;
        for (const auto& soldier : c.soldiers) {
            persons.emplace_back(new Person());
            persons.back()->setFactionId(soldier.first);
            VirtualCharacter* body = new VirtualCharacter();
            body->bind(&game.getBlockGrid(), &game);
            body->setPerson(persons.back().get());
            // Even the offset of 11 stays in the vehicle's block, whose edge is about 17 from the
            // centre. So the soldier in that case is ruled out by distance and not by standing in
            // another block.
            const Ogre::Vector3 at = centreOf(c.column, 5) + Ogre::Vector3(soldier.second, 0.0f, 0.0f);
            body->setPosition(at);
            game.getBlockGrid().getBlockAt(at)->addVirtualCharacter(body);
        }
        game.updateVehicleHolders();
        EXPECT_EQ(vehicle->getHolderId(), c.holderAfter);
    }
}

TEST(GameVehiclesTest, BadSpawnRequestsSpawnNothing) {
    VehicleBattle battle;
    Game& game = battle.game;
    // Nothing has been defined yet, so index 7 points to no definition; the request has to return
    // null and log the index.
    EXPECT_EQ(game.spawnVehicle(7, centreOf(3, 3), -1, 0, true, -1, -1, false), nullptr);
    EXPECT_TRUE(battle.capture.contains("ERROR, spawning vehicle, invalid specification index 7"));
    VehicleSpec* gun = battle.define("gun");
    TurretSpec turret;
    turret.weaponIndex = 3;
    gun->turrets.push_back(turret);
    Vehicle* vehicle = game.spawnVehicle(gun->index, centreOf(3, 3), -1, 0, true, -1, -1, false);
    // A bad weapon index does not stop the spawn: the vehicle is made, the fault is logged with
    // its slot, and that turret's weapon stays null. Code that reads a turret's weapon has to
    // expect null.
    ASSERT_NE(vehicle, nullptr);
    EXPECT_TRUE(battle.capture.contains("ERROR, invalid weapon at slot 0 for vehicle gun"));
    EXPECT_EQ(vehicle->getTurretWeapon(0), nullptr);
}
