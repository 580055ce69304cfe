#include "soldiers/FighterStatesVehicle.h"

#include "definitions/ContentTables.h"
#include "definitions/VehicleSlot.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/TeamInfo.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "progression/Journal.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStatesActions.h"
#include "soldiers/FighterStatesRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/Steps.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using TestSupport::SoldierKit;
using TestSupport::expectNear;

namespace FighterStates {
namespace {

using TestSupport::STEP;
// Three different ids, one for each phase of a ride, so the animation player shows which phase is
// running. addVehicle() puts them on every seat it makes.
const int32_t ENTERING_ANIMATION = 20;
const int32_t SEATED_ANIMATION = 21;
const int32_t LEAVING_ANIMATION = 22;

// Counts the engine starts the seat states ask for.
class RecordingVehicle : public Vehicle {
public:
    void playIgnitionSound() override { ++ignitions; }
    int32_t ignitions = 0;
};

// Whether the display shows the soldier.
class ShownVisual : public Visual::Object {
public:
    void show() override { shown = true; }
    void hide() override { shown = false; }
    // Starts as shown, so a false value can come only from hide().
    bool shown = true;
};

// Keeps the vehicles in the order they were reported, which lets a test count the reports as well
// as identify them.
class RecordingJournal : public Journal {
public:
    void onInspectVehicle(const Vehicle* vehicle) override { inspected.push_back(vehicle); }
    std::vector<const Vehicle*> inspected;
};

// A soldier with every animation the states play, each one second long and
// not looping, beside a vehicle whose seats the tests lay out.
class FighterVehicleStates : public ::testing::Test {
protected:
    // vehicleSpec is a template: addVehicle() copies these two values into the spec of each
    // vehicle it builds. The soldier is made in the body, when all members exist, because he is
    // given the address of animations.
    FighterVehicleStates() : animations(TestSupport::makeFullAnimationTable()) {
        vehicleSpec.hasDriverSlot = true;
        vehicleSpec.ai_pick_prevention_time = 30.0f;
        soldier = addSoldier();
        root = static_cast<Root*>(soldier->getStateTree());
    }
    // A destructor's body runs before the members are destroyed, so the game drops its pointers
    // while the vehicles are still there.
    ~FighterVehicleStates() override { GameTestAccess::vehicles(kit.game).clear(); }

    // Stands 10 to the -x side of the place where addVehicle() puts its vehicles, so a soldier
    // about to board has to turn to +x.
    Fighter* addSoldier() {
        Fighter* fighter = kit.makeSoldier();
        fighter->setAnimationTable(&animations);
        fighter->setPosition(Ogre::Vector3(10, 0, 10));
        return fighter;
    }

    // Seats of the types, all at the vehicle's place facing +z.
    RecordingVehicle* addVehicle(const std::vector<int32_t>& seatTypes) {
        // Every vehicle gets a spec of its own, kept by the fixture, so a test can alter one
        // vehicle's seats without touching another.
        specs.emplace_back(new VehicleSpec());
        VehicleSpec& spec = *specs.back();
        TestSupport::VehicleKit::shape(spec);
        spec.ai_pick_prevention_time = vehicleSpec.ai_pick_prevention_time;
        std::vector<VehicleSlot> slots(seatTypes.size());
        for (size_t i = 0; i < slots.size(); ++i) {
            slots[i].type = seatTypes[i];
            slots[i].entering.animationId = ENTERING_ANIMATION;
            slots[i].seated.animationId = SEATED_ANIMATION;
            slots[i].seated.position = Ogre::Vector3(0, 1, 0);
            slots[i].leaving.animationId = LEAVING_ANIMATION;
        }
        for (const VehicleSlot& seat : slots)
            spec.addSlot(seat);
        // Written after the seats were added, so the template's value is the one that stands
        // whatever the seats are.
        spec.hasDriverSlot = vehicleSpec.hasDriverSlot;
        vehicles.emplace_back(new RecordingVehicle());
        RecordingVehicle* vehicle = vehicles.back().get();
        TestSupport::VehicleKit::build(*vehicle, &kit.game, spec, Ogre::Vector3(20, -spec.tireRadius, 10));
        GameTestAccess::vehicles(kit.game).push_back(vehicle);
        return vehicle;
    }

    // The vehicle hands out its seats as const; the cast lets a test adjust one after the vehicle
    // is built. The index must be that of an existing seat, as it is not checked.
    VehicleSlot& slot(Vehicle* vehicle, int32_t seat) {
        return const_cast<VehicleSlot&>(vehicle->getSlots()[size_t(seat)]);
    }

    // The magazine is filled to its size of 10, so shooting does not depend on a reload first. The
    // current weapon is cleared while the primary one is exchanged.
    Weapon* arm() {
        WeaponSpec* spec = kit.addWeapon("rifle" + std::to_string(kit.game.getContent().getWeaponSpecs().size()));
        spec->magazine_size = 10;
        Weapon* weapon = kit.makeWeapon(spec);
        weapon->setMagazineCount(10);
        soldier->setCurrentWeapon(nullptr);
        soldier->setPrimaryWeapon(weapon);
        soldier->setCurrentWeapon(weapon);
        return weapon;
    }

    // One step of a root child, as the tree runs it after the layers advanced.
    void step(State* state, float dt = STEP) {
        // Layer 0 advances first because the states judge their progress by its time. The state is
        // then handed to the root directly, past the root's own choice. With a dt of 0 the
        // animation stays where the test has set it.
        soldier->getAnimationPlayer(0).update(dt);
        root->changeSubState(state, dt, false);
    }

    // The animations last one second, so 0.3 left means a time of 0.7.
    void setTimeLeft(float seconds) { soldier->getAnimationPlayer(0).setTime(1.0f - seconds); }

    SoldierKit kit;
    std::map<int32_t, Animation> animations;
    VehicleSpec vehicleSpec;
    std::vector<std::unique_ptr<VehicleSpec>> specs;
    std::vector<std::unique_ptr<RecordingVehicle>> vehicles;
    Fighter* soldier = nullptr;
    Root* root = nullptr;
};

TEST_F(FighterVehicleStates, EnteringReservesTheSeatPullsTheBodyInAndSeatsHim) {
    RecordingVehicle* truck = addVehicle({VehicleSlot::DRIVER});
    // Vehicle and seat are the state's input and have to be set before it is entered.
    root->enteringVehicle->vehicle = truck;
    root->enteringVehicle->seatIndex = 0;
    soldier->setJump(true);
    soldier->setSquadDismounted(true);
    step(root->enteringVehicle);
    // The seat is his from the first step, although he does not count as being in the vehicle
    // until the animation ends. This keeps the seat from being given to another while he climbs
    // in.
    EXPECT_EQ(truck->getSlotCharacter(0), soldier);
    EXPECT_FALSE(soldier->isInVehicle());
    EXPECT_EQ(soldier->getAnimationPlayer(0).animation(), ENTERING_ANIMATION);
    EXPECT_NEAR(soldier->getForward().dotProduct(Ogre::Vector3::UNIT_X), 1.0f, 1e-5f);

    // With 0.1 s or less left the body closes 5 x dt of the gap per step.
    for (float left : {0.0625f, 0.03125f}) {
        // Both values are powers of two, so 1 - left is exact in a float and the time left is
        // precisely the one named.
        setTimeLeft(left);
        const Ogre::Vector3 before = soldier->getPosition();
        const Ogre::Vector3 gap = truck->getSlotPosition(0) - before;
        // Calling the update directly leaves the animation time alone. With 60 steps a second, 5 x
        // dt closes a twelfth of the gap, and the gap is measured anew for each round.
        root->enteringVehicle->callUpdate(STEP);
        expectNear(soldier->getPosition(), before + gap * (5.0f * STEP), 1e-4f);
        EXPECT_EQ(root->enteringVehicle->status(), State::RUNNING) << left;
    }

    setTimeLeft(0.0f);
    // The animation is at its end, so this step finishes the state. He becomes the occupant, the
    // engine starts once for the driver's seat, and the jump and dismount flags set before
    // boarding are cleared so that they do not act on him once seated.
    step(root->enteringVehicle, 0.0f);
    EXPECT_EQ(root->activeSubState(), nullptr);
    EXPECT_EQ(soldier->getVehicle(), truck);
    EXPECT_EQ(truck->getSlotCharacter(0), soldier);
    EXPECT_EQ(truck->ignitions, 1);
    EXPECT_FALSE(soldier->isJumpPressed());
    EXPECT_FALSE(soldier->isSquadDismounted());
}

TEST_F(FighterVehicleStates, EnteringExitedBeforeSeatedOrWithoutASeatLeavesNoReservation) {
    struct Case {
        int32_t seat;
        bool reserved;
    };
    // Two seats make 0 and 1 valid. Seat 2 lies just past the end and -1 before the start, and for
    // both the state ends at its first update without reserving anything.
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{-1, false}}) {
        RecordingVehicle* truck = addVehicle({VehicleSlot::DRIVER, VehicleSlot::PASSENGER});
        root->enteringVehicle->vehicle = truck;
        root->enteringVehicle->seatIndex = c.seat;
        root->enteringVehicle->callEnter();
        EXPECT_EQ(truck->getSlotCharacter(1) == soldier, c.reserved) << c.seat;
        root->enteringVehicle->callUpdate(STEP);
        EXPECT_EQ(root->enteringVehicle->status(), c.reserved ? State::RUNNING : State::ENDED) << c.seat;
        // Leaves the state before the animation is over, as an interruption would. The reservation
        // made on entering has to be given back here, or the seat would stay blocked by a soldier
        // who is not in it.
        root->enteringVehicle->callExit();
        EXPECT_EQ(truck->getSlotCharacter(0), nullptr) << c.seat;
        EXPECT_EQ(truck->getSlotCharacter(1), nullptr) << c.seat;
        EXPECT_FALSE(soldier->isInVehicle()) << c.seat;
        EXPECT_EQ(truck->ignitions, 0) << c.seat;
    }
}

TEST_F(FighterVehicleStates, EachSeatTypeRunsItsStateAtTheSeat) {
    struct Case {
        int32_t type;
        bool hiding;
        const char* path;
    };
    // The passenger type appears twice because the seat's hiding flag, not the type alone, decides
    // between root/14/1 and root/14/2.
    for (const Case& c : {Case{VehicleSlot::DRIVER, false, "root/14/0"}, Case{VehicleSlot::PASSENGER, false, "root/14/1"},
                          Case{VehicleSlot::PASSENGER, true, "root/14/2"}, Case{VehicleSlot::GUNNER, false, "root/14/3"}}) {
        Fighter* rider = addSoldier();
        RecordingVehicle* truck = addVehicle({c.type});
        slot(truck, 0).hiding = c.hiding;
        // A quarter turn about z carries +y to -x. The rider's up direction is compared with that,
        // which shows that he takes over the vehicle's tilt and not just its position.
        TestSupport::VehicleKit::turn(*truck, Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Z));
        ShownVisual* display = new ShownVisual();
        rider->setVisual(display);
        rider->setVehicle(truck, 0);
        rider->update(STEP);
        const State* inVehicle = rider->getStateTree()->activeSubState();
        ASSERT_NE(inVehicle, nullptr);
        ASSERT_NE(inVehicle->activeSubState(), nullptr) << c.path;
        EXPECT_EQ(inVehicle->activeSubState()->name(), c.path);
        expectNear(rider->getPosition(), truck->getSeatPosition(0), 1e-5f);
        expectNear(rider->getUpDirection(), Ogre::Vector3::NEGATIVE_UNIT_X, 1e-5f);
        EXPECT_EQ(display->shown, !c.hiding) << c.path;

        // Out again, a hidden rider is shown.
        rider->setJump(true);
        // One step with the jump pressed is enough to reach root/16, free the seat and show the
        // rider again.
        rider->update(STEP);
        EXPECT_EQ(rider->getStateTree()->activeSubState()->name(), "root/16") << c.path;
        EXPECT_TRUE(display->shown) << c.path;
        EXPECT_EQ(truck->getSlotCharacter(0), nullptr) << c.path;
    }
}

TEST_F(FighterVehicleStates, PassengerHidesHisWeaponUnlessTheSeatAllowsIt) {
    Weapon* rifle = arm();
    RecordingVehicle* truck = addVehicle({VehicleSlot::PASSENGER});
    // Set on the seat before he boards, so the first step in it already sees the restriction.
    slot(truck, 0).allow_weapon = false;
    soldier->setVehicle(truck, 0);
    soldier->update(STEP);
    TravellingInVehicle* travelling = root->inVehicle->travellingInVehicle;
    // The two action states exclude each other: with the weapon disallowed the hidden-weapon state
    // runs, and the rifle is taken out of the world. Jumping out brings it back.
    EXPECT_EQ(travelling->noActionHiddenWeapon->status(), State::RUNNING);
    EXPECT_NE(travelling->passengerActions->status(), State::RUNNING);
    EXPECT_FALSE(rifle->isInWorld());
    soldier->setJump(true);
    soldier->update(STEP);
    EXPECT_TRUE(rifle->isInWorld());
}

TEST_F(FighterVehicleStates, PassengerWithAWeaponShootsButNeverStabs) {
    arm();
    RecordingVehicle* truck = addVehicle({VehicleSlot::PASSENGER});
    soldier->setVehicle(truck, 0);
    soldier->update(STEP);
    PassengerActionsRoot* actions = root->inVehicle->travellingInVehicle->passengerActions;
    ASSERT_EQ(actions->status(), State::RUNNING);
    EXPECT_EQ(actions->activeSubState(), actions->noAction);

    // The request is cleared by the step and not merely ignored, so it cannot turn into a stab
    // later, for example after he leaves.
    soldier->setStab(true);
    soldier->update(STEP);
    EXPECT_EQ(actions->activeSubState(), actions->noAction);
    EXPECT_FALSE(soldier->isStabbing());

    soldier->fire(true, soldier->getPosition() + Ogre::Vector3(0, 0, 20));
    soldier->update(STEP);
    EXPECT_EQ(actions->activeSubState(), actions->shooting);
}

TEST_F(FighterVehicleStates, FireOutsideTheSeatsRangeLeavesFacingAndAim) {
    arm();
    RecordingVehicle* truck = addVehicle({VehicleSlot::PASSENGER});
    // 90 degrees each side of the seat's +z.
    slot(truck, 0).rotationRange = 0.0f;
    soldier->setVehicle(truck, 0);
    soldier->update(STEP);
    // A unit vector 0.5 radians, about 29 degrees, from +z and so well inside the seat's range. It
    // differs from the facing, so the checks can tell a kept aim from one reset to straight ahead.
    const Ogre::Vector3 side(std::sin(0.5f), 0.0f, std::cos(0.5f));
    soldier->aim(true, soldier->getPosition() + side * 20.0f);
    soldier->update(STEP);
    EXPECT_NEAR(soldier->getForward().dotProduct(Ogre::Vector3::UNIT_Z), 1.0f, 1e-5f);
    EXPECT_NEAR(soldier->getTargetAimDirection().dotProduct(side), 1.0f, 1e-5f);

    // The first direction is straight behind at 180 degrees, the second about 96 degrees from +z
    // and just past the limit. For both, the facing stays on +z and the aim stays where the
    // accepted target put it.
    for (const Ogre::Vector3& behind : {Ogre::Vector3(0, 0, -1), Ogre::Vector3(-1, 0, -0.1f).normalisedCopy()}) {
        soldier->fire(true, soldier->getPosition() + behind * 20.0f);
        soldier->update(STEP);
        EXPECT_NEAR(soldier->getForward().dotProduct(Ogre::Vector3::UNIT_Z), 1.0f, 1e-5f);
        EXPECT_NEAR(soldier->getTargetAimDirection().dotProduct(side), 1.0f, 1e-5f);
    }
}

TEST_F(FighterVehicleStates, LeavingRaisesTheContactOverTheLastFifthOfASecond) {
    RecordingVehicle* truck = addVehicle({VehicleSlot::PASSENGER});
    TestSupport::VehicleKit::setVelocity(*truck, Ogre::Vector3(0.5f, 0, 0));
    soldier->setVehicle(truck, 0);
    soldier->fire(true, Ogre::Vector3(1, 2, 3));
    step(root->leavingVehicle);
    // He is out of the vehicle and the seat is free from the first step, while the leaving state
    // goes on until its animation ends.
    EXPECT_FALSE(soldier->isInVehicle());
    EXPECT_EQ(truck->getSlotCharacter(0), nullptr);
    EXPECT_EQ(soldier->getAnimationPlayer(0).animation(), LEAVING_ANIMATION);
    EXPECT_FLOAT_EQ(soldier->getVehicleContactFactor(), 0.0f);
    EXPECT_TRUE(truck->isAiPickAllowed());

    struct Case {
        float timeLeft;
        float factor;
    };
    // The factor is (0.2 - time left) / 0.2, held at 0 before that span begins. At 0.15 left it is
    // 0.05 / 0.2 = 0.25, at 0.05 left 0.15 / 0.2 = 0.75, and at 0.3 left still 0.
    for (const Case& c : {Case{0.3f, 0.0f}, Case{0.15f, 0.25f}, Case{0.05f, 0.75f}}) {
        setTimeLeft(c.timeLeft);
        root->leavingVehicle->callUpdate(STEP);
        EXPECT_NEAR(soldier->getVehicleContactFactor(), c.factor, 1e-4f) << c.timeLeft;
    }
    setTimeLeft(0.0f);
    step(root->leavingVehicle, 0.0f);
    EXPECT_EQ(root->activeSubState(), nullptr);
    EXPECT_FLOAT_EQ(soldier->getVehicleContactFactor(), 1.0f);
    // The fire order was given before leaving, so the state has cleared it by the time it ends.
    EXPECT_FALSE(soldier->isFirePressed());
}

TEST_F(FighterVehicleStates, AUserLeavingAVehicleNoSquadNeedsKeepsTheAiOffIt) {
    struct Case {
        const char* name;
        bool user;
        bool driver;
        bool driverLeadsSquad;
        bool prevented;
    };
    // Player id 0 makes the rider a user and -1 an ai soldier. The vehicle is held back from the
    // ai when a user leaves it, unless its driver has a squad with him; an ai soldier leaving has
    // no such effect.
    for (const Case& c : {Case{"user, no driver", true, false, false, true},
                          Case{"user, driver without squad", true, true, false, true},
                          Case{"user, driver leads a squad", true, true, true, false},
                          Case{"ai soldier", false, false, false, false}}) {
        Fighter* rider = addSoldier();
        rider->setPlayerId(c.user ? 0 : -1);
        RecordingVehicle* truck = addVehicle({VehicleSlot::DRIVER, VehicleSlot::PASSENGER});
        if (c.driver) {
            Fighter* driver = addSoldier();
            driver->setVehicle(truck, 0);
            // A driver alone does not count as leading a squad, so another soldier is added to his
            // team for this case.
            if (c.driverLeadsSquad)
                kit.game.getRegistry().getOrCreateTeamInfo(driver)->join(addSoldier());
        }
        rider->setVehicle(truck, 1);
        // The decision falls on entering the leaving state, so no update is needed before the
        // check.
        static_cast<Root*>(rider->getStateTree())->leavingVehicle->callEnter();
        EXPECT_EQ(truck->isAiPickAllowed(), !c.prevented) << c.name;
    }
}

TEST_F(FighterVehicleStates, ThePlayerEnteringAVehicleInspectsIt) {
    // A reference to the game's own pointer, so assigning to it below installs the recorder in the
    // game in place of the journal deleted here.
    Journal*& journal = GameTestAccess::journal(kit.game);
    delete journal;
    RecordingJournal* recording = new RecordingJournal();
    journal = recording;
    RecordingVehicle* truck = addVehicle({VehicleSlot::DRIVER, VehicleSlot::PASSENGER});
    Fighter* other = addSoldier();
    kit.setPlayer(soldier);
    // Both board the same truck, the other soldier first. A single report therefore means that his
    // boarding was left out and the player's was recorded.
    for (Fighter* who : {other, soldier}) {
        EnteringVehicle* entering = static_cast<Root*>(who->getStateTree())->enteringVehicle;
        entering->vehicle = truck;
        entering->seatIndex = who == soldier ? 0 : 1;
        entering->callEnter();
    }
    ASSERT_EQ(recording->inspected.size(), 1u);
    EXPECT_EQ(recording->inspected[0], truck);
}

}  // namespace
}  // namespace FighterStates
