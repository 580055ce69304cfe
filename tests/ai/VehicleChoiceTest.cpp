/*
 * Checks which vehicle the game gives a squad for a trip, whether a soldier should man a gun, and
 * the base, spawn point and block lookups that go with it. ChoiceStage sets up trips: it places
 * vehicles of chosen kinds, lists them in the game and asks for a choice. GunStage builds on the
 * commander stage and puts one gun beside one soldier. Both hand the game raw pointers to objects
 * they own, and tests that swap in a network or scheduler of their own put the pointer back before
 * that object dies.
 */
#include "ai/AiSystem.h"
#include "ai/VehicleTask.h"
#include "core/RandomGenerator.h"
#include "definitions/Owner.h"
#include "definitions/VehicleSpec.h"
#include "factions/CommanderAi.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "soldiers/Person.h"
#include "tests/factions/CommanderStage.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/VehicleKit.h"
#include "world/RoadNetwork.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <vector>

using TestSupport::AiKit;
using TestSupport::SPOT;
using TestSupport::VehicleKit;

namespace {

enum ChoiceKind { TRANSPORT, ARMED, GUN, BOAT, FOUR_SEATS };

VehicleSlot seatOf(int32_t type) {
    VehicleSlot seat;
    seat.type = type;
    return seat;
}

// The kit's flat battle with a road, the vehicle kinds the choice tells
// apart and the vehicles placed near the kit's block, listed in the game.
struct ChoiceStage {
    // The network gets one node so that it is not empty before the game is pointed at it.
    ChoiceStage() {
        roads.addNode(RoadNetworkNode());
        GameTestAccess::roadNetwork(kit.game) = &roads;
    }
    // The vehicles and the road network are declared after the kit and so are destroyed before it.
    // The game's pointers to them are dropped here first.
    ~ChoiceStage() {
        GameTestAccess::vehicles(kit.game).clear();
        GameTestAccess::roadNetwork(kit.game) = nullptr;
    }

    // Vehicles are listed in the order of the calls, which lets a test show whether a choice
    // depends on that order.
    Vehicle& add(ChoiceKind kind, const Ogre::Vector3& at = SPOT) {
        VehicleSpec* spec = nullptr;
        switch (kind) {
        case TRANSPORT:
            spec = &vehicles.defineWithSeats({seatOf(VehicleSlot::DRIVER), seatOf(VehicleSlot::PASSENGER)});
            break;
        case ARMED:
            spec = &vehicles.defineWithSeats({seatOf(VehicleSlot::DRIVER), seatOf(VehicleSlot::GUNNER)});
            break;
        case GUN:
            spec = &vehicles.defineWithSeats({seatOf(VehicleSlot::GUNNER)});
            break;
        case BOAT:
            spec = &vehicles.defineWithSeats({seatOf(VehicleSlot::DRIVER), seatOf(VehicleSlot::PASSENGER)});
            // Set on the spec before the spawn: the boat has the same two seats as the transport
            // and differs from it in these two flags.
            spec->can_steer_on_ground = false;
            spec->can_steer_in_water = true;
            break;
        case FOUR_SEATS:
            spec = &vehicles.defineWithSeats({seatOf(VehicleSlot::DRIVER), seatOf(VehicleSlot::PASSENGER),
                                              seatOf(VehicleSlot::PASSENGER), seatOf(VehicleSlot::PASSENGER)});
            // Half of four seats, so two soldiers are enough and one is not.
            spec->minimum_fill_requirement = 0.5f;
            break;
        }
        Vehicle& vehicle = vehicles.spawn(&kit.game, *spec, at, 0);
        GameTestAccess::vehicles(kit.game).push_back(&vehicle);
        return vehicle;
    }
    // The trip runs along +x from SPOT, which lies in block (3, 4), so a test controls its length
    // with one number.
    Vehicle* choose(float tripLength, int32_t squadSize = 2) {
        return kit.game.chooseVehicleFor(0, kit.game.getBlockGrid().getBlock(3, 4), squadSize, SPOT,
                                         SPOT + Ogre::Vector3(tripLength, 0.0f, 0.0f), false, false, -1, false);
    }

    AiKit kit;
    VehicleKit vehicles;
    RoadNetwork roads;
};

// An armed vehicle is taken from 20 on, a transport from 80 on. At 50 just the armed one
// qualifies; at 100 both do, and the armed one wins whether it was listed first or second.
TEST(VehicleChoice, TripLengthDecidesBetweenWalkingGunsAndTransports) {
    struct Case {
        std::vector<ChoiceKind> kinds;
        float trip;
        int32_t chosen;  // index into kinds, -1 none
    } cases[] = {
        {{ARMED}, 19.9f, -1},          {{ARMED}, 20.0f, 0},         {{TRANSPORT}, 79.9f, -1},
        {{TRANSPORT}, 80.0f, 0},       {{TRANSPORT, ARMED}, 50.0f, 1}, {{TRANSPORT, ARMED}, 100.0f, 1},
        {{ARMED, TRANSPORT}, 100.0f, 0},
    };
    for (const Case& c : cases) {
        ChoiceStage stage;
        // Filled in the order of kinds, so that the chosen index of a case points at the right
        // vehicle.
        std::vector<Vehicle*> placed;
        for (ChoiceKind kind : c.kinds)
            placed.push_back(&stage.add(kind));
        EXPECT_EQ(stage.choose(c.trip), c.chosen < 0 ? nullptr : placed[size_t(c.chosen)])
            << c.kinds.size() << " " << c.trip;
    }
}

// The trip of 100 is long enough for either kind, so the squad size alone decides. The two-seater
// keeps its default fill requirement and needs both seats taken.
TEST(VehicleChoice, SquadSizeMustFillTheVehicle) {
    struct Case {
        ChoiceKind kind;
        int32_t squadSize;
        bool chosen;
    } cases[] = {
        {ARMED, 1, false}, {ARMED, 0, false},     {ARMED, 2, true},
        {FOUR_SEATS, 1, false}, {FOUR_SEATS, 2, true},
    };
    for (const Case& c : cases) {
        ChoiceStage stage;
        Vehicle& vehicle = stage.add(c.kind);
        EXPECT_EQ(stage.choose(100.0f, c.squadSize), c.chosen ? &vehicle : nullptr) << c.kind << " " << c.squadSize;
    }
}

// A boat only for a trip over water and only when no ground vehicle will do.
TEST(VehicleChoice, WaterVehiclesOnlyOverWaterAndAfterGroundVehicles) {
    struct Case {
        bool water;
        bool car;
        bool boatChosen;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        ChoiceStage stage;
        // Declared after the stage and so destroyed before it, which is why the game's pointer is
        // reset at the end of each pass.
        RoadNetwork waterways;
        waterways.addNode(RoadNetworkNode());
        GameTestAccess::waterNetwork(stage.kit.game) = &waterways;
        // Blocks are 10 wide here, so this one spans x from 80 to 90 in the row the trip runs
        // along, well inside its length of 100.
        if (c.water)
            stage.kit.game.getBlockGrid().getBlock(8, 4)->setWaterFlags(true, true);
        // The boat is listed before the car, so when the car wins it is not because it came first.
        Vehicle& boat = stage.add(BOAT);
        // Stays null when the case has no car, which is also the expected answer when the boat is
        // refused as well.
        Vehicle* car = c.car ? &stage.add(TRANSPORT) : nullptr;
        EXPECT_EQ(stage.choose(100.0f), c.boatChosen ? &boat : car) << c.water << c.car;
        GameTestAccess::waterNetwork(stage.kit.game) = nullptr;
    }
}

// A gun of faction 0 standing where no base is: a fixed weapon is worth
// manning; without its weapon a map gun in an inactive block is not.
struct GunStage : public TestSupport::CommanderStage {
    GunStage() {
        GunStage::person = kit.makePerson(3, 4);
        person->setFactionId(0);
        VehicleSlot seat;
        seat.type = VehicleSlot::GUNNER;
        spec = &vehicles.defineWithSeats({seat});
        gun = &vehicles.spawn(&kit.game, *spec, SPOT, 0);
        GameTestAccess::vehicles(kit.game).push_back(gun);
        // Turrets belong to the spec, so a test can take them away from a gun that has already
        // been spawned.
        spec->turrets.emplace_back();
    }
    bool evaluate() { return kit.game.evaluateGunnerVehicle(person, SPOT, block(3, 4), gun, false, nullptr); }

    VehicleKit vehicles;
    VehicleSpec* spec = nullptr;
    Vehicle* gun = nullptr;
    Person* person = nullptr;
};

// The first call finds the gun worth manning. Once the turrets are gone, a commander still answers
// yes from the decision it stored, while without one the gun is judged afresh and refused.
TEST(VehicleChoice, InAnInactiveBlockTheCommandersCacheAnswersAgain) {
    for (bool withCommander : {true, false}) {
        GunStage stage;
        // A scheduler without commanders.
        AiSystem bare;
        if (!withCommander)
            GameTestAccess::aiSystem(stage.kit.game) = &bare;
        EXPECT_TRUE(stage.evaluate());
        stage.spec->turrets.clear();
        EXPECT_EQ(stage.evaluate(), withCommander) << withCommander;
        // Two evaluations leave one stored decision: the second reads it and adds none.
        EXPECT_EQ(stage.commander().getVehicleDecisionCount(), withCommander ? 1u : 0u);
        EXPECT_EQ(stage.kit.game.findVehicleForPerson(stage.person, SPOT, stage.block(3, 4), true, false, nullptr),
                  withCommander ? stage.gun : nullptr);
        // The bare scheduler is declared after the stage and dies before it, so the kit's own one
        // has to be back in place by then.
        GameTestAccess::aiSystem(stage.kit.game) = &stage.kit.aiSystem;
    }
}

// One obstacle at a time, with NONE as the control. A stunned enemy beside the gun does not keep
// the soldier away, while one still on his feet does.
TEST(VehicleChoice, GunsOfOthersLockedOrGuardedByEnemiesAreNotManned) {
    enum Obstacle { NONE, FOREIGN_MAP_GUN, LOCKED, ENEMY_NEAR, ENEMY_STUNNED };
    for (Obstacle obstacle : {NONE, FOREIGN_MAP_GUN, LOCKED, ENEMY_NEAR, ENEMY_STUNNED}) {
        GunStage stage;
        if (obstacle == FOREIGN_MAP_GUN) {
            OwnerByFaction* owner = new OwnerByFaction();
            owner->setFaction(1);
            stage.gun->setOwner(owner);
        }
        stage.gun->setLocked(obstacle == LOCKED);
        if (obstacle == ENEMY_NEAR || obstacle == ENEMY_STUNNED) {
            Fighter* enemy = stage.soldierAt(3, 4, 1);
            // Three from the gun, inside the radius of 8.
            enemy->setPosition(SPOT + Ogre::Vector3(3.0f, 0.0f, 0.0f));
            if (obstacle == ENEMY_STUNNED)
                enemy->setStunned(true, Ogre::Vector3::UNIT_X);
        }
        // The soldier stands 8 from the gun: enemies within 8 of it count.
        const bool expected = obstacle == NONE || obstacle == ENEMY_STUNNED;
        EXPECT_EQ(stage.kit.game.evaluateGunnerVehicle(stage.person, SPOT + Ogre::Vector3(0.0f, 0.0f, 8.0f),
                                                       stage.block(3, 4), stage.gun, true, nullptr),
                  expected)
            << obstacle;
    }
}

TEST(VehicleChoice, AnotherOwnBaseAndItsSpawnPointForTheVehicleKind) {
    TestSupport::CommanderStage stage;
    GovernArea* home = stage.base(2, 2, 0);
    // Asked while home is the faction's sole base, so there is no other to pick and the answer is
    // null.
    EXPECT_EQ(stage.kit.game.pickOtherOwnBaseBlock(0, home), nullptr);
    GovernArea* other = stage.base(8, 2, 0);
    stage.base(14, 2, 1);
    stage.divide();
    seedRandom(3);
    // The pick is random, hence the repeats: neither home nor the base of faction 1 may turn up in
    // any of them.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(stage.kit.game.pickOtherOwnBaseBlock(0, home), other->getWorldBlock());

    const Ogre::Vector3 fallback(1.0f, 2.0f, 3.0f);
    const Ogre::Vector3 inOther = stage.middle(8, 2) + Ogre::Vector3(1.0f, 0.0f, 0.0f);
    // Each of the first two points fails one condition: this one allows kind 4 but lies in the
    // home base, the next lies in the right base but allows kind 5 alone. The third meets both,
    // with kind 4 second in its list.
    stage.kit.game.addVehicleSpawnPoint("home", stage.middle(2, 2), Ogre::Quaternion::IDENTITY, {4});
    stage.kit.game.addVehicleSpawnPoint("wrong kind", stage.middle(8, 2), Ogre::Quaternion::IDENTITY, {5});
    stage.kit.game.addVehicleSpawnPoint("right", inOther, Ogre::Quaternion::IDENTITY, {5, 4});
    EXPECT_EQ(stage.kit.game.getVehicleSpawnPosition(other, 4, fallback), inOther);
    // No point allows kind 7, so the caller's fallback comes back unchanged.
    EXPECT_EQ(stage.kit.game.getVehicleSpawnPosition(other, 7, fallback), fallback);
}

// Block (3, 4) covers x 30 to 40 and z 40 to 50. The point (31, 45) is 1 from one edge and gets
// one neighbour; (39, 49) is 1 from two edges and gets both neighbours and the block across the
// corner. The comparison also fixes their order: x neighbour, z neighbour, diagonal.
TEST(VehicleChoice, BlocksAcrossNearEdgesIncludeTheDiagonal) {
    AiKit kit;
    WorldBlock* block = kit.game.getBlockGrid().getBlock(3, 4);
    struct Case {
        Ogre::Vector3 position;
        std::vector<WorldBlock*> expected;
    } cases[] = {
        {SPOT, {}},
        {Ogre::Vector3(31.0f, 0.0f, 45.0f), {kit.game.getBlockGrid().getBlock(2, 4)}},
        {Ogre::Vector3(39.0f, 0.0f, 49.0f),
         {kit.game.getBlockGrid().getBlock(4, 4), kit.game.getBlockGrid().getBlock(3, 5),
          kit.game.getBlockGrid().getBlock(4, 5)}},
    };
    for (const Case& c : cases) {
        std::vector<WorldBlock*> found;
        kit.game.getBlockGrid().addBlocksNearEdges(c.position, block, found);
        EXPECT_EQ(found, c.expected) << c.position;
    }
    std::vector<WorldBlock*> corner;
    // This point is 1 from two outer edges of the grid. No blocks lie beyond them, so nothing is
    // added, not even a null entry.
    kit.game.getBlockGrid().addBlocksNearEdges(Ogre::Vector3(1.0f, 0.0f, 1.0f), kit.game.getBlockGrid().getBlock(0, 0),
                                               corner);
    EXPECT_TRUE(corner.empty());
}

}  // namespace
