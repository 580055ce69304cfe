#include "game/Game.h"

#include "app/Application.h"
#include "config/SoldierGroup.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "items/Placement.h"
#include "items/Vehicle.h"
#include "soldiers/Person.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"
#include "world/MobileSpawnPoint.h"
#include "world/ObjectRegistry.h"
#include "world/StaticSpawnPoint.h"
#include "world/RoadNetwork.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;

namespace {

// The demo map started as the server starts it: the match start divides
// the bases between the two factions.
struct CrossingSpawn : ::testing::Test {
    ~CrossingSpawn() override {
        if (game.getBlockGrid().getWorld())
            game.uninit();
    }

    void start() {
        game.setMapResourceLocation("media/packages/vanilla/maps/crossing");
        game.preInit();
        app.prepareModeChange(&game, nullptr);
        for (WorldBlock* block : game.getBlockGrid().getWorldBlocks())
            ASSERT_NE(block->getGovernArea(), nullptr);
    }

    const VehicleSpawnRecord& vehiclePoint(const std::string& name) const {
        for (const VehicleSpawnRecord& point : game.getRegistry().getVehicleSpawnPoints())
            if (point.name == name)
                return point;
        ADD_FAILURE() << "no vehicle spawn " << name;
        return game.getRegistry().getVehicleSpawnPoints().front();
    }

    LogCapture capture;
    // A journal entry a spawn completes stays out of the tree's summary
    // profile.
    TestSupport::GameWorkingFolder workingFolder;
    EngineRoot root{true};
    ResourceGroup general{"General", {"media"}};
    Application app;
    Game game{&app};
};

TEST_F(CrossingSpawn, TheFirstUpdateFieldsEachOwnedBasesVehicles) {
    start();
    ASSERT_EQ(game.getRegistry().getVehicleSpawnPoints().size(), 6u);
    game.update(1.0f / 60.0f);

    // Both sides field every vehicle of the map: a point gets its vehicle
    // exactly when its base has an owner (the boat's point lies in the
    // unowned Bridge and waits).
    size_t bound = 0;
    for (const VehicleSpawnRecord& point : game.getRegistry().getVehicleSpawnPoints()) {
        SCOPED_TRACE(point.name);
        const GovernArea* base = game.getBlockGrid().getBlockAt(point.position)->getGovernArea();
        ASSERT_NE(base, nullptr);
        const Vehicle* vehicle = point.boundVehicle;
        if (base->getOwnerId() < 0) {
            EXPECT_EQ(vehicle, nullptr);
            continue;
        }
        ASSERT_NE(vehicle, nullptr);
        ++bound;
        ASSERT_EQ(point.ids.size(), 1u);
        EXPECT_EQ(vehicle->getSpecIndex(), point.ids[0]);
        EXPECT_TRUE(vehicle->isActive());
        EXPECT_EQ(vehicle->getOwnerId(), base->getOwnerId());
        EXPECT_LT(std::fabs(vehicle->getPosition().x - point.position.x), 0.5f);
        EXPECT_LT(std::fabs(vehicle->getPosition().z - point.position.z), 0.5f);
    }
    EXPECT_EQ(game.getRegistry().getVehicles().size(), bound);

    // A pickup at each of the two pickup spawns, one per side, owned by its
    // base's faction, carrying a mobile spawn point for players only.
    ASSERT_EQ(game.getRegistry().getMobileSpawnPoints().size(), 2u);
    std::set<int32_t> owners;
    for (const char* name : {"spawn_vehicle_north", "spawn_vehicle_south"}) {
        SCOPED_TRACE(name);
        const VehicleSpawnRecord& point = vehiclePoint(name);
        const Vehicle* pickup = point.boundVehicle;
        ASSERT_NE(pickup, nullptr);
        EXPECT_EQ(pickup->getSpec()->key, "pickup");
        EXPECT_EQ(pickup->getOwnerId(), game.getBlockGrid().getBlockAt(point.position)->getGovernArea()->getOwnerId());
        owners.insert(pickup->getOwnerId());
        const MobileSpawnPoint* carried = nullptr;
        for (const MobileSpawnPoint& mobile : game.getRegistry().getMobileSpawnPoints())
            if (mobile.getVehicle() == pickup)
                carried = &mobile;
        ASSERT_NE(carried, nullptr);
        EXPECT_FALSE(carried->isEnabled());
    }
    EXPECT_EQ(owners, (std::set<int32_t>{0, 1}));
}

TEST_F(CrossingSpawn, AReinforcementIsARiflemanAtAnOwnPoint) {
    start();
    game.update(1.0f / 60.0f);
    const size_t persons = game.getRegistry().getPersons().size();
    game.spawnReinforcement(0);
    ASSERT_EQ(game.getRegistry().getPersons().size(), persons + 1);
    const Person* rifleman = game.getRegistry().getPersons().back();
    EXPECT_EQ(rifleman->getFactionId(), 0);
    ASSERT_NE(rifleman->getSoldierGroup(), nullptr);
    // The command's group has no spawn score; shieldmen are riflemen too.
    const std::string group = rifleman->getSoldierGroup()->getName();
    EXPECT_TRUE(group == "rifleman" || group == "shieldman") << group;
    const WeaponSpec* weapon = game.getContent().getWeaponSpec(rifleman->getPrimaryWeaponIndex());
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->key, "rifle.weapon");

    // Virtual: nobody plays, so no block is active to make him a soldier.
    const VirtualCharacter* body = nullptr;
    for (const VirtualCharacter* each : rifleman->getWorldBlock()->getVirtualCharacters())
        if (each->getPerson() == rifleman)
            body = each;
    ASSERT_NE(body, nullptr);
    bool nearOwnPoint = false;
    for (const StaticSpawnPoint& point : game.getRegistry().getStaticSpawnPoints()) {
        const Ogre::Vector3 offset = body->getPosition() - point.getPosition();
        const bool own = game.getBlockGrid().getBlockAt(point.getPosition())->getGovernArea()->getOwnerId() == 0;
        nearOwnPoint |= own && std::fabs(offset.x) <= 2.0f && std::fabs(offset.z) <= 2.0f;
    }
    EXPECT_TRUE(nearOwnPoint);
}

// Each side fields what its soldiers and players use: in its own base a
// pickup with a turreted gun whose yard joins the road over the bridge to the
// other base, a weapon rack and a stash; every group may call both calls.
TEST_F(CrossingSpawn, EachBaseHasATurretedPickupOnTheRoadARackAndAStash) {
    start();
    const RoadNetwork* road = game.getBlockGrid().getRoadNetwork();
    ASSERT_NE(road, nullptr);
    auto inZone = [](const GovernArea* base, const Ogre::Vector3& at) {
        const Ogre::AxisAlignedBox& zone = base->getCaptureZone();
        return at.x >= zone.getMinimum().x && at.x <= zone.getMaximum().x && at.z >= zone.getMinimum().z &&
               at.z <= zone.getMaximum().z;
    };
    std::vector<int32_t> yardNodes;
    for (const char* name : {"North", "South"}) {
        SCOPED_TRACE(name);
        const GovernArea* base = nullptr;
        for (const GovernArea* each : game.getRegistry().getGovernAreas())
            if (each->getName() == name)
                base = each;
        ASSERT_NE(base, nullptr);

        const VehicleSpawnRecord* pickup = nullptr;
        for (const VehicleSpawnRecord& point : game.getRegistry().getVehicleSpawnPoints())
            for (int32_t id : point.ids)
                if (inZone(base, point.position) && !game.getContent().getVehicleSpec(id)->turrets.empty() &&
                    game.getContent().getVehicleSpec(id)->hasDriverSlot)
                    pickup = &point;
        ASSERT_NE(pickup, nullptr);
        float distance = -1.0f;
        const int32_t node = road->findNearestNode(pickup->position, &distance);
        ASSERT_GE(node, 0);
        EXPECT_LT(distance, 1.0f);
        yardNodes.push_back(node);

        std::set<int32_t> kinds;
        for (int32_t row = 0; row < BlockGrid::BLOCK_GRID_SIZE; ++row)
            for (int32_t column = 0; column < BlockGrid::BLOCK_GRID_SIZE; ++column)
                for (const Placement& point : game.getBlockGrid().getBlock(column, row)->getItemSupplyPoints())
                    if (inZone(base, point.position))
                        kinds.insert(point.kind);
        EXPECT_EQ(kinds, (std::set<int32_t>{1, 3}));
    }
    RoadNetwork::DistanceTable distances;
    RoadNetwork::PredecessorTable predecessors;
    road->findRoute(yardNodes[0], yardNodes[1], distances, predecessors, false, Ogre::Vector3::ZERO);
    EXPECT_EQ(RoadNetwork::extractRoute(yardNodes[1], predecessors).front(), yardNodes[0]);

    ASSERT_EQ(game.getContent().getCallSpecs().size(), 2u);
    for (const auto& faction : game.getRegistry().getFactions())
        for (const auto& group : faction.second->getSoldierGroups())
            EXPECT_EQ(group.second->getCalls(), game.getContent().getCallSpecs())
                << faction.first << " " << group.second->getName();
}

// A soldier boards a seat from its seat position one step along its exit
// direction: that point lies outside the vehicle's body, or he never gets
// there. The turreted pickup needs no protector, so squads may take it.
TEST_F(CrossingSpawn, EverySeatIsBoardedFromOutsideTheVehiclesBody) {
    start();
    std::set<std::string> keys;
    for (const VehicleSpec* spec : game.getContent().getVehicleSpecs()) {
        const Ogre::AxisAlignedBox body = spec->computeBounds();
        for (size_t seat = 0; seat < spec->slots.size(); ++seat) {
            const VehicleSlot& slot = spec->slots[seat];
            Ogre::Vector3 exit = slot.leaving.rotation * Ogre::Vector3::UNIT_Z;
            exit.y = 0.0f;
            exit.normalise();
            const Ogre::Vector3 entry = slot.entering.position + exit;
            const bool inside = entry.x > body.getMinimum().x && entry.x < body.getMaximum().x &&
                                entry.z > body.getMinimum().z && entry.z < body.getMaximum().z;
            EXPECT_FALSE(inside) << spec->key << " seat " << seat;
        }
        keys.insert(spec->key);
        if (spec->key == "pickup") {
            EXPECT_FALSE(spec->needsProtection());
        }
    }
    EXPECT_EQ(keys, (std::set<std::string>{"boat", "carrier", "pickup", "stationary_gun"}));
}

}  // namespace
