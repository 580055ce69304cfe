/*
 * Updates a soldier in fixed steps and checks how his aim, accuracy, timers, taxi requests and
 * squad orders change with time. The fixture puts him in the air in the middle of a block; a test
 * gives him an order or a value, and run() passes the time, 60 updates making a second in the
 * expected numbers. Vehicles reach him through the game's own list, which addVehicle() fills with
 * raw pointers and TearDown() empties again. Many limits are pinned by one value on either side.
 */
#include "soldiers/Character.h"

#include "core/TextException.h"
#include "definitions/VehicleSlot.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/Steps.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SeenVisual;
using TestSupport::SoldierKit;
using TestSupport::expectNear;

namespace {

using TestSupport::STEP;

// Angle in the ground plane: UNIT_X gives 0, UNIT_Z gives 90, and height does not count.
float headingDegrees(const Ogre::Vector3& v) {
    return std::atan2(v.z, v.x) * 180.0f / float(M_PI);
}

// A soldier in the middle of his block, in the air, so that the state tree
// leaves his facing and stance alone; he can play the falling animations.
class CharacterUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        soldier = kit.makeSoldier();
        soldier->setAnimationTable(&TestSupport::getFullAnimationTable());
        centre = soldier->getWorldBlock()->getCenter();
        // Above the water level.
        centre.y = 5.0f;
        soldier->setPosition(centre);
        soldier->setVisual(new SeenVisual());
        soldier->makeVisible();
    }

    // The game's list holds raw pointers to vehicles owned by the fixture. The members die after
    // this call, vehicles before kit, so a list left filled would point to dead vehicles while the
    // game is torn down.
    void TearDown() override {
        GameTestAccess::vehicles(kit.game).clear();
    }

    void run(int32_t updates, Character* who = nullptr) {
        for (int32_t i = 0; i < updates; ++i)
            (who ? who : soldier)->update(STEP);
    }

    // A soldier of the same faction at the offset from the first.
    Fighter* makeNeighbour(const Ogre::Vector3& offset) {
        Fighter* other = kit.makeSoldier(kit.makePerson());
        other->setPosition(centre + offset);
        return other;
    }

    // A gun: gunner seats on its one turret, which carries a weapon.
    Vehicle* addVehicle(const Ogre::Vector3& offset, bool driverSlot, int32_t seats) {
        specs.emplace_back(new VehicleSpec());
        VehicleSpec* spec = specs.back().get();
        spec->name = "gun";
        TestSupport::VehicleKit::shape(*spec);
        VehicleSlot gunner;
        gunner.type = VehicleSlot::GUNNER;
        gunner.turrets = {0};
        for (int32_t i = 0; i < seats; ++i)
            spec->addSlot(gunner);
        spec->hasGunnerSlot = true;
        // Without a driver slot the vehicle counts as an emplacement for the move orders below;
        // the truck and the cars have one.
        spec->hasDriverSlot = driverSlot;
        spec->turrets.resize(1);
        vehicles.emplace_back(new Vehicle());
        Vehicle* vehicle = vehicles.back().get();
        TestSupport::VehicleKit::build(*vehicle, &kit.game, *spec,
                                       centre + offset - Ogre::Vector3(0.0f, spec->tireRadius, 0.0f));
        vehicle->addTurret(new Weapon());
        GameTestAccess::vehicles(kit.game).push_back(vehicle);
        return vehicle;
    }

    SoldierKit kit;
    Fighter* soldier = nullptr;
    Ogre::Vector3 centre;
    // Declared before vehicles so that the specs outlive them: members are destroyed in reverse
    // order, and kit, declared first, goes last.
    std::vector<std::unique_ptr<VehicleSpec>> specs;
    std::vector<std::unique_ptr<Vehicle>> vehicles;
};

TEST_F(CharacterUpdateTest, AimTurnsAtALimitedRateAndRestsOnTheTarget) {
    soldier->setFacing(Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_Z);
    const float step = std::acos(0.95f) * 180.0f / float(M_PI);
    for (int32_t update = 1; update <= 4; ++update) {
        run(1);
        EXPECT_NEAR(headingDegrees(soldier->getAimDirection()), update * step, 1e-3f) << update;
    }
    run(1);
    expectNear(soldier->getAimDirection(), Ogre::Vector3::UNIT_Z);
    const Ogre::Vector3 settled = soldier->getAimDirection();
    run(1);
    EXPECT_EQ(soldier->getAimDirection(), settled);
    expectNear(soldier->getForward(), Ogre::Vector3::UNIT_X);

    // Within the still-aim threshold the aim does not even snap.
    SoldierKit other;
    Fighter* still = other.makeSoldier();
    still->setAnimationTable(&TestSupport::getFullAnimationTable());
    still->setPosition(centre);
    const float angle = 0.002f;
    still->setFacing(Ogre::Vector3::UNIT_X, Ogre::Vector3(std::cos(angle), 0.0f, std::sin(angle)));
    still->update(STEP);
    EXPECT_EQ(still->getAimDirection(), Ogre::Vector3::UNIT_X);
}

// Accuracy falls to the value of the stance in one update but climbs at a limited rate. With the
// rifle in hand that is eight times its sustained_fire_diminish_rate per second: 8 * 0.3 / 60 =
// 0.04 an update, so crouching first leads from 0.5 to 0.54.
TEST_F(CharacterUpdateTest, AccuracyDropsAtOnceAndRecoversAtItsRate) {
    WeaponSpec* rifle = kit.addWeapon("rifle.weapon");
    rifle->stanceAccuracies = {{0, 0.5f}, {3, 0.9f}};
    rifle->sustained_fire_diminish_rate = 0.3f;
    Weapon* weapon = kit.makeWeapon(rifle);
    soldier->setPrimaryWeapon(weapon);
    soldier->setCurrentWeapon(weapon);

    run(1);
    EXPECT_FLOAT_EQ(soldier->getAccuracy(), 0.5f);
    soldier->setCrouching(true);
    run(1);
    EXPECT_NEAR(soldier->getAccuracy(), 0.5f + 8.0f * 0.3f / 60.0f, 1e-5f);
    // The remaining 0.36 needs nine updates of 0.04; the other eleven show that the climb stops at
    // 0.9.
    run(20);
    EXPECT_FLOAT_EQ(soldier->getAccuracy(), 0.9f);

    soldier->setCurrentWeapon(nullptr);
    // Empty-handed he recovers towards 1.0 at 0.1 per second, so one second just covers the way
    // from 0.9.
    run(60);
    EXPECT_NEAR(soldier->getAccuracy(), 1.0f, 1e-4f);
    soldier->setCurrentWeapon(weapon);
    soldier->setCrouching(false);
    run(1);
    soldier->setCurrentWeapon(nullptr);
    run(30);
    EXPECT_NEAR(soldier->getAccuracy(), 0.55f, 1e-4f);
}

// An offset 3.2 long is dropped to zero in one update, while one 1.73 long shrinks to nine tenths
// of itself.
TEST_F(CharacterUpdateTest, SmoothingOffsetDecaysOrDrops) {
    struct Case {
        Ogre::Vector3 offset;
        Ogre::Vector3 after;
    };
    const Case cases[] = {
        {Ogre::Vector3(3.0f, 1.0f, 0.5f), Ogre::Vector3::ZERO},
        {Ogre::Vector3(1.0f, 1.0f, 1.0f), Ogre::Vector3(0.9f, 0.9f, 0.9f)},
    };
    for (const Case& c : cases) {
        soldier->setSmoothingOffset(c.offset);
        run(1);
        expectNear(soldier->getSmoothingOffset(), c.after);
    }
}

// Body removal takes two seconds: after 119 updates it still counts, after 121 the body is ready.
// The margin of one update on either side allows for rounding in the summed steps.
TEST_F(CharacterUpdateTest, TimersAndBodyRemovalCountDown) {
    soldier->startBodyRemoval();
    run(119);
    EXPECT_TRUE(soldier->isBodyRemovalCounting());
    run(2);
    EXPECT_TRUE(soldier->isReadyForRemoval());

    soldier->noteFired(Ogre::Vector3::ZERO);
    run(30);
    EXPECT_TRUE(soldier->hasFiredRecently());
    EXPECT_NEAR(soldier->getFiringTime(), 0.5f, 1e-4f);
    run(61);
    EXPECT_FALSE(soldier->hasFiredRecently());
}

TEST_F(CharacterUpdateTest, UpdateWithoutPersonHalts) {
    Fighter* unbound = kit.makeUnboundSoldier();
    LogCapture capture;
    EXPECT_THROW(unbound->update(STEP), TextException);
    // The address is taken from a Character pointer, since a base part need not share the address
    // of the whole Fighter. The capture is made before the update so that the line lands in it.
    EXPECT_TRUE(capture.contains("CHECK, invalid character update, this=" +
                                 std::to_string(reinterpret_cast<uintptr_t>(static_cast<Character*>(unbound)))));
}

TEST_F(CharacterUpdateTest, TaxiRequestsEndTogetherAndRenew) {
    Fighter* first = makeNeighbour(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    Fighter* second = makeNeighbour(Ogre::Vector3(2.0f, 0.0f, 0.0f));
    soldier->addTaxiRequest(first);
    soldier->addTaxiRequest(second);
    EXPECT_TRUE(soldier->hasTaxiRequests());
    run(1);
    EXPECT_FALSE(soldier->hasTaxiRequests());

    // A requester in a vehicle keeps his request for 10 s after asking.
    Vehicle* truck = addVehicle(Ogre::Vector3(5.0f, 0.0f, 0.0f), true, 2);
    first->setVehicle(truck, 0);
    soldier->addTaxiRequest(first);
    run(9 * 60);
    // Asking again restarts the 10 s. Five seconds later 14 s have passed since the first request
    // but 5 s since this one, so it stands. The last run ends two updates past 10 s from the
    // renewal.
    soldier->addTaxiRequest(first);
    run(5 * 60);
    EXPECT_TRUE(soldier->hasTaxiRequests());
    run(5 * 60 + 2);
    EXPECT_FALSE(soldier->hasTaxiRequests());
    first->setVehicle(nullptr, -1);

    // Asking makes the requester speak.
    first->requestFollow(soldier);
    EXPECT_TRUE(soldier->hasTaxiRequests());
}

// A second move order close to the first is taken as a call to hurry: 1.5 apart gives one line of
// speech and a cooldown, 3.0 apart gives neither. The cooldown lasts 10 s, so it holds after 599
// updates and is over after 601.
TEST_F(CharacterUpdateTest, RepeatedMoveOrderHurriesTheSquad) {
    soldier->setSquadMemberCount(1);
    kit.spec->texts.add("Quickly!", "move it", 0);
    struct Case {
        float apart;
        float cooldown;
        size_t lines;
    };
    // No update runs between the two cases, so the cooldown left by the first must be ended by the
    // new orders or the release, not by time.
    for (const Case& c : {Case{1.5f, 10.0f, 1}, Case{3.0f, 0.0f, 0}}) {
        kit.hud.speech.clear();
        soldier->squadCommand(true, centre + Ogre::Vector3(20.0f, 0.0f, 0.0f), 0);
        soldier->squadCommand(true, centre + Ogre::Vector3(20.0f + c.apart, 0.0f, 0.0f), 0);
        EXPECT_EQ(soldier->isSquadOrderCoolingDown(), c.cooldown > 0.0f) << c.apart;
        EXPECT_EQ(kit.hud.speech.size(), c.lines) << c.apart;
        soldier->squadCommand(false, Ogre::Vector3::ZERO, 0);
    }
    soldier->squadCommand(true, centre, 0);
    soldier->squadCommand(true, centre, 0);
    run(599);
    EXPECT_TRUE(soldier->isSquadOrderCoolingDown());
    run(2);
    EXPECT_FALSE(soldier->isSquadOrderCoolingDown());
}

// A move order near a gun becomes an order to man it, given to the nearest unwounded member. The
// wounded man stands right at the first gun and joins first, while the healthy one near it joins
// last, so neither distance alone nor join order gives the expected answer.
TEST_F(CharacterUpdateTest, MoveOrderOnAnEmplacementSendsTheNearestHealthyMember) {
    TeamInfo* team = kit.game.getRegistry().getOrCreateTeamInfo(soldier);
    Fighter* near = makeNeighbour(Ogre::Vector3(8.0f, 0.0f, 0.0f));
    Fighter* far = makeNeighbour(Ogre::Vector3(-8.0f, 0.0f, 0.0f));
    Fighter* wounded = makeNeighbour(Ogre::Vector3(10.0f, 0.0f, 0.0f));
    wounded->setWounded(true, Ogre::Vector3::ZERO);
    for (Character* member : {static_cast<Character*>(wounded), static_cast<Character*>(far),
                              static_cast<Character*>(near)})
        team->join(member);
    soldier->setSquadMemberCount(2);
    Vehicle* gun = addVehicle(Ogre::Vector3(10.0f, 0.0f, 0.0f), false, 1);
    Vehicle* gun2 = addVehicle(Ogre::Vector3(-10.0f, 0.0f, 0.0f), false, 1);
    Vehicle* gun3 = addVehicle(Ogre::Vector3(0.0f, 0.0f, 10.0f), false, 1);

    soldier->squadCommand(true, gun->getPosition() + Ogre::Vector3(2.1f, 0.0f, 0.0f), 0);
    EXPECT_TRUE(soldier->getVehicleRequests().empty());
    EXPECT_TRUE(soldier->isSquadCommandPressed(0));
    soldier->squadCommand(false, Ogre::Vector3::ZERO, 0);

    // At 2.1 from the gun the order was a plain move and stayed pressed. At 1.9 it goes to the gun
    // and the press is used up.
    soldier->squadCommand(true, gun->getPosition() + Ogre::Vector3(1.9f, 0.0f, 0.0f), 0);
    EXPECT_FALSE(soldier->isSquadCommandPressed(0));
    ASSERT_EQ(soldier->getVehicleRequests().size(), 1u);
    EXPECT_EQ(soldier->getVehicleRequests()[gun].get(), near);
    ASSERT_FALSE(kit.interaction->calls.empty());
    EXPECT_EQ(kit.interaction->calls.back(), "characterSay Occupy that vehicle! %vehicle_name=gun");

    // Two members: two orders at most.
    soldier->squadCommand(true, gun2->getPosition(), 0);
    soldier->squadCommand(true, gun3->getPosition(), 0);
    EXPECT_EQ(soldier->getVehicleRequests().size(), 2u);
    EXPECT_EQ(soldier->getVehicleRequests()[gun2].get(), far);
    EXPECT_EQ(soldier->getVehicleRequests().count(gun3), 0u);

    // The order holds while the member is fit; a wound ends it.
    run(1);
    EXPECT_EQ(soldier->getVehicleRequests().size(), 2u);
    far->setWounded(true, Ogre::Vector3::ZERO);
    run(1);
    EXPECT_EQ(soldier->getVehicleRequests().size(), 1u);

    // A manned emplacement: the member is told to leave.
    near->setVehicle(gun, 0);
    // The same order now means the opposite, and the open request for this gun is taken back too,
    // which leaves the list empty.
    soldier->squadCommand(true, gun->getPosition(), 0);
    EXPECT_EQ(kit.interaction->calls.back(), "characterSay Leave the vehicle! %vehicle_name=gun");
    EXPECT_TRUE(soldier->getVehicleRequests().empty());
    near->setVehicle(nullptr, -1);
}

// The distance counts from the reach point, not from the soldier. Both cars stand at the same x as
// that point, so they are 1.7 and 1.5 away along z, the first too far and the second found.
TEST_F(CharacterUpdateTest, SeatWithinReachOfTheFacing) {
    kit.spec->texts.add("Buzz off", "find your own", 0);
    struct Case {
        float distance;
        bool found;
    };
    // The found case has to come last: its car is left in the list and serves the takeover checks
    // below.
    for (const Case& c : {Case{1.7f, false}, Case{1.5f, true}}) {
        GameTestAccess::vehicles(kit.game).clear();
        // The reach point lies 0.2 ahead of the soldier, along +x.
        Vehicle* car = addVehicle(Ogre::Vector3(0.2f, 0.0f, c.distance), true, 1);
        Vehicle* seatVehicle = nullptr;
        int32_t seat = -1;
        EXPECT_EQ(soldier->findVehicleSeat(seatVehicle, seat, true), c.found) << c.distance;
        EXPECT_EQ(seatVehicle, c.found ? car : nullptr);
        EXPECT_EQ(seat, c.found ? 0 : -1);
    }

    // An occupant in reach of lower authority gives his seat up; one of
    // higher authority refuses.
    Fighter* occupant = makeNeighbour(Ogre::Vector3(3.0f, 0.0f, 0.0f));
    occupant->setVisual(new SeenVisual());
    occupant->makeVisible();
    Vehicle* car = GameTestAccess::vehicles(kit.game).back();
    occupant->setVehicle(car, 0);
    Vehicle* seatVehicle = nullptr;
    int32_t seat = -1;
    soldier->getPerson()->setAuthority(2.0f);
    // The search fails even when the occupant gives way: the takeover is asked of the interaction,
    // and no seat is handed out in this call.
    EXPECT_FALSE(soldier->findVehicleSeat(seatVehicle, seat, true));
    EXPECT_EQ(kit.interaction->calls.back(), "takeOverVehicle friendly");
    occupant->getPerson()->setAuthority(5.0f);
    EXPECT_FALSE(soldier->findVehicleSeat(seatVehicle, seat, true));
    ASSERT_FALSE(kit.hud.speech.empty());
    EXPECT_EQ(kit.hud.speech.back(), "find your own");
    occupant->setVehicle(nullptr, -1);
}

}  // namespace
