/*
 * Tests what a faction knows of soldiers and vehicles and whom it tells. Knowledge comes in two
 * ways: updateKnowledge looks over the world and rebuilds the counts and vehicle sets, while
 * reportEnemyVehicle enters a single sighting at once and may announce it. An enemy vehicle moves
 * from the spotted to the lost set when an update finds nobody to see it, and back when it is
 * reported again. The stage collects HUD messages, game events, sent metagame events and journal
 * entries. takeSent hands over what was sent since its last call, so the order of the checks
 * matters.
 */
#include "definitions/VehicleSpec.h"
#include "items/Vehicle.h"
#include "tests/factions/FactionStage.h"
#include "tests/support/VehicleKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using TestSupport::FactionStage;

TEST(FactionKnowledge, CommsSwitchTellsPlayersMetagameAndJournal) {
    FactionStage stage;
    stage.addText("comms have been destroyed", "radio down");
    stage.addText("comms have been restored", "radio up");
    stage.addText("enemy comms have been destroyed, by us", "%enemy_name radio down");
    Faction& own = *stage.factions[0];
    // The repeated call changes nothing, so the player sees one message, yet the metagame and the
    // journal are told both times.
    own.updateComms(false, true);
    own.updateComms(false, true);
    EXPECT_EQ(stage.hud.messages, std::vector<std::string>{"radio down | -1.000000"});
    EXPECT_EQ(stage.takeSent(), std::vector<std::string>(2, "<comms_change_event faction_id=\"0\" state=\"0\" />"));
    EXPECT_EQ(stage.journal->commsChanges, 2);
    EXPECT_FALSE(own.isCommsEnabled());

    // The second argument is false here, and the restored text stays off the HUD although the
    // state does change. The metagame event goes out all the same.
    own.updateComms(true, false);
    EXPECT_TRUE(own.isCommsEnabled());
    EXPECT_EQ(stage.hud.messages.size(), 1u);
    EXPECT_EQ(stage.takeSent(), std::vector<std::string>{"<comms_change_event faction_id=\"0\" state=\"1\" />"});

    // The player's faction is 0, so a loss by faction 1 uses the enemy text, with that faction's
    // name filled in.
    stage.factions[1]->updateComms(false, true);
    EXPECT_EQ(stage.hud.messages.back(), "Blue radio down | -1.000000");
}

namespace {

// A jeep of the owner with a driver of the driver's faction, in the game's
// vehicle list.
struct Jeep {
    // The game's list and the vehicle's seat hold the addresses of this object's members, so a
    // jeep must not be copied or moved. Declare it after its stage: the destructor still uses the
    // game.
    Jeep(FactionStage& stage, int32_t owner, int32_t driverFaction, const Ogre::Vector3& position) : game(stage.game) {
        VehicleSpec* spec = new VehicleSpec();
        spec->name = "jeep";
        spec->nameKey = "jeep_key";
        spec->key = "jeep.vehicle";
        TestSupport::VehicleKit::shape(*spec);
        VehicleSlot seat;
        seat.type = VehicleSlot::DRIVER;
        // The seat goes into the spec before the vehicle is built from it and becomes slot 0,
        // which the driver takes below.
        spec->addSlot(seat);
        GameTestAccess::vehicleSpecs(stage.game).push_back(spec);
        TestSupport::VehicleKit::build(vehicle, &stage.game, *spec, position, owner);
        driverPerson.setFactionId(driverFaction);
        driver.setPerson(&driverPerson);
        vehicle.setSlotCharacter(0, &driver);
        GameTestAccess::vehicles(stage.game).push_back(&vehicle);
    }
    // The game deletes the vehicles it lists; this one is the jeep's.
    ~Jeep() {
        // Removal goes by address, so other jeeps on the same stage stay listed whatever the order
        // in which they go.
        std::vector<Vehicle*>& listed = GameTestAccess::vehicles(game);
        listed.erase(std::remove(listed.begin(), listed.end(), &vehicle), listed.end());
    }
    Game& game;
    // Members are destroyed in reverse order: the vehicle goes before the driver in its seat, and
    // the driver before his person.
    Person driverPerson;
    Character driver;
    Vehicle vehicle;
};

}  // namespace

TEST(FactionKnowledge, WithoutCommsTheFactionKnowsNothingButWhatItLost) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    const Ogre::Vector3 place = stage.block(10, 10)->getCenter();
    stage.addSoldiers(0, place, 3);
    Jeep enemy(stage, 1, 1, place);
    Jeep own(stage, 0, 0, place);
    // One update covers all three kinds of knowledge, as the three soldiers and both jeeps stand
    // in the same block.
    faction.updateKnowledge();
    EXPECT_EQ(faction.getKnownSoldierCount(stage.game.getBlockGrid().getBlockIndex(stage.block(10, 10))), 3);
    EXPECT_EQ(faction.getSpottedEnemyVehicles().count(enemy.vehicle.getId()), 1u);
    EXPECT_EQ(faction.getFriendlyVehicles().count(own.vehicle.getId()), 1u);

    // Driven away from anyone who could see it: lost there.
    enemy.vehicle.moveTo(stage.block(25, 25)->getCenter());
    faction.updateKnowledge();
    EXPECT_EQ(faction.getLostEnemyVehicles().count(enemy.vehicle.getId()), 1u);

    // Losing the comms does not empty the sets itself as far as this test asks; the checks follow
    // the next update. The own jeep still stands among its soldiers, so it is the missing comms
    // that hide it.
    faction.updateComms(false, false);
    faction.updateKnowledge();
    for (int32_t count : faction.getKnownSoldierCounts())
        EXPECT_EQ(count, 0);
    EXPECT_TRUE(faction.getUsableSpawnPoints().empty());
    EXPECT_TRUE(faction.getUsableMobileSpawnPoints().empty());
    EXPECT_TRUE(faction.getFriendlyVehicles().empty());
    EXPECT_TRUE(faction.getSpottedEnemyVehicles().empty());
    // The jeep lost before the comms went is still remembered.
    EXPECT_EQ(faction.getLostEnemyVehicles().size(), 1u);
}

TEST(FactionKnowledge, EnemyVehicleSeenAgainNearWhereItWasLostIsSilent) {
    FactionStage stage;
    stage.addText("enemy vehicle spotted, not near base", "%enemy_name %vehicle_name seen");
    Faction& faction = *stage.factions[0];
    // The only base is far from the jeep's block, which selects the text for a sighting not near a
    // base.
    stage.addBase(20, 20, 1);
    const Ogre::Vector3 lostAt = stage.block(5, 5)->getCenter();
    Jeep enemy(stage, 1, 1, lostAt);
    // No observer is given, and the event reports that as character_id -1.
    faction.reportEnemyVehicle(&enemy.vehicle, nullptr);
    ASSERT_EQ(stage.events.calls.size(), 1u);
    EXPECT_EQ(stage.events.calls[0],
              "message translated enemy vehicle spotted, not near base 0 (-1,0,0) 0.75 %enemy_name=Blue "
              "%vehicle_name=jeep_key");
    EXPECT_EQ(stage.takeSent(), std::vector<std::string>{"<vehicle_spot_event vehicle_id=\"" +
                                                         std::to_string(enemy.vehicle.getId()) +
                                                         "\" vehicle_key=\"jeep.vehicle\" owner_id=\"1\" "
                                                         "character_id=\"-1\" faction_id=\"0\" />"});

    // Nobody of ours around: lost where it stands.
    faction.updateKnowledge();
    ASSERT_EQ(faction.getLostEnemyVehicles().count(enemy.vehicle.getId()), 1u);

    // At 100 from where it was lost the jeep returns to the spotted set without message or event.
    // The limit lies above this 100 and no higher than the 200 tried below.
    enemy.vehicle.moveTo(lostAt + Ogre::Vector3(100.0f, 0.0f, 0.0f));
    faction.reportEnemyVehicle(&enemy.vehicle, nullptr);
    EXPECT_EQ(faction.getSpottedEnemyVehicles().count(enemy.vehicle.getId()), 1u);
    EXPECT_EQ(stage.events.calls.size(), 1u);
    EXPECT_TRUE(stage.takeSent().empty());

    // Lost again where it was seen last; 200 from there it is news.
    faction.updateKnowledge();
    // The distance counts from the latest place of loss, not the first: the jeep was lost again at
    // +100, so +300 is 200 away.
    enemy.vehicle.moveTo(lostAt + Ogre::Vector3(300.0f, 0.0f, 0.0f));
    faction.reportEnemyVehicle(&enemy.vehicle, nullptr);
    EXPECT_EQ(stage.events.calls.size(), 2u);
    EXPECT_EQ(stage.takeSent().size(), 1u);
}

TEST(FactionKnowledge, VehicleDetectionCases) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    // Our own jeep driven by the enemy, next to our soldier: watched,
    // not announced.
    const Ogre::Vector3 inactive = stage.block(4, 4)->getCenter();
    stage.addSoldier(0, inactive);
    // The driver's faction decides, not the owner: this jeep belongs to faction 0 but counts as an
    // enemy.
    Jeep captured(stage, 0, 1, inactive);
    // An enemy jeep in an active block beside our soldier.
    WorldBlock* active = stage.block(15, 15);
    GameTestAccess::activateBlock(*active);
    stage.addSoldier(0, active->getCenter());
    Jeep enemy(stage, 1, 1, active->getCenter());
    // The update spots vehicles in inactive blocks only. The enemy in the active block stays
    // unknown, even beside a soldier, until it is reported below.
    faction.updateKnowledge();
    EXPECT_EQ(faction.getSpottedEnemyVehicles().count(captured.vehicle.getId()), 1u);
    EXPECT_EQ(faction.getSpottedEnemyVehicles().count(enemy.vehicle.getId()), 0u);
    EXPECT_TRUE(stage.events.calls.empty());
    EXPECT_TRUE(stage.takeSent().empty());
    faction.reportEnemyVehicle(&enemy.vehicle, nullptr);
    EXPECT_EQ(faction.getSpottedEnemyVehicles().count(enemy.vehicle.getId()), 1u);
}

TEST(FactionKnowledge, CountsAndCapacityFlag) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    faction.updateKnowledge();
    // No capacity yet: the faction fields all it may.
    EXPECT_TRUE(faction.getCapacityFlag());
    stage.addBase(3, 3, 0);
    faction.updateKnowledge();
    EXPECT_TRUE(faction.getCapacityFlag());
    // Indices outside the grid are ignored when set and read as 0, so callers need no range check
    // of their own.
    faction.setKnownSoldierCount(-1, 5);
    faction.setKnownSoldierCount(900, 5);
    EXPECT_EQ(faction.getKnownSoldierCount(-1), 0);
    EXPECT_EQ(faction.getKnownSoldierCount(900), 0);
    faction.setEnemyContactCount(900, 5);
    faction.setEnemyContactCount(12, 5);
    EXPECT_EQ(faction.getEnemyContactCount(900), 0);
    EXPECT_EQ(faction.getEnemyContactCount(12), 5);
    // Contact counts last until the next update, which sets them back to 0. The 5 entered above is
    // gone after it.
    faction.updateKnowledge();
    EXPECT_EQ(faction.getEnemyContactCount(12), 0);
}
