/*
 * Checks how AI soldiers board, man, guard and leave vehicles by stepping one behaviour state and
 * reading what it did to the soldier. A test builds a stage, puts the state under the stage's
 * parent and calls changeSubState; calling it again with the same state runs a further AI_STEP.
 * Results are read from the move target, the jump wish, the decision log, the person's orders and
 * the turret controls. Set-up has to be finished before the step that depends on it, since the
 * first step already makes decisions.
 */
#include "ai/FighterAi.h"
#include "ai/states/DrivingStates.h"
#include "ai/states/Idling.h"
#include "ai/states/ObjectiveStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/steering/MoveTarget.h"
#include "config/CharacterAiSpec.h"
#include "definitions/BulletSpec.h"
#include "definitions/Owner.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;
using TestSupport::VehicleKit;

namespace {

// The x shifts the entry point sideways, so seats made with different x can be told apart by
// position alone. The mounted gun adds its turret list to the seat afterwards.
VehicleSlot seatOfKind(int32_t type, float x) {
    VehicleSlot seat;
    seat.type = type;
    seat.entering.position = Ogre::Vector3(x, 0.0f, 0.0f);
    return seat;
}

// The kit with a squad of faction 0: an AI leader and the members the
// tests add, listed in the game and in the kit's block.
struct BoardingStage {
    // The leader is listed in the game and the block before his squad is created from his
    // character; the AI is then handed that same squad. He stands 20 away on +x, so he is outside
    // the car.
    BoardingStage() {
        leader = kit.makeAiSoldier();
        place(leader->getCharacter(), SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f));
        squad = kit.game.getRegistry().getOrCreateTeamInfo(leader->getCharacter());
        leader->setTeamInfo(squad);
    }
    // Runs while kit, vehicles and parent still exist, as members are destroyed after the body of
    // the destructor.
    ~BoardingStage() { kit.releaseListed(); }
    // The block is (3, 4) whatever the position, so a soldier placed far off is still listed
    // together with those near the car.
    void place(Character* soldier, const Ogre::Vector3& at) {
        kit.listCharacter(soldier, at, kit.game.getBlockGrid().getBlock(3, 4));
    }
    // Members join in the order of the calls, and that is the squad order the seat choice goes by.
    // Both sides have to learn of it: join works on the squad with the character, setTeamInfo on
    // the AI.
    FighterAi* member(const Ogre::Vector3& at) {
        FighterAi* ai = kit.makeAiSoldier();
        place(ai->getCharacter(), at);
        squad->join(ai->getCharacter());
        ai->setTeamInfo(squad);
        return ai;
    }
    // Spawns at SPOT for faction 0. Spawning alone does not put the car on the game's vehicle list
    // in these tests, so its address is added here.
    Vehicle& car(const std::vector<VehicleSlot>& seats) {
        Vehicle& made = vehicles.spawn(&kit.game, vehicles.defineWithSeats(seats), SPOT, 0);
        GameTestAccess::vehicles(kit.game).push_back(&made);
        return made;
    }
    // Matches part of an entry, so text around the line does not matter. The whole log is
    // searched, which means that lines from earlier steps are found too.
    static bool logged(const FighterAi* ai, const std::string& line) {
        const auto& log = ai->getDecisionLog();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& entry) { return entry.find(line) != std::string::npos; });
    }

    // Declared first and so destroyed last: parent is built on kit.game, and the spawned vehicles
    // are attached to it as well.
    AiKit kit;
    VehicleKit vehicles;
    ParentState parent{&kit.game};
    FighterAi* leader = nullptr;
    TeamInfo* squad = nullptr;
};

// Seats lie at x -1, 0 and 1 of the car; each is entered from 1 behind it
// on +z.
TEST(VehicleStates, MembersSpreadOverTheFreeSeatsInSquadOrder) {
    BoardingStage stage;
    Vehicle& car = stage.car({seatOfKind(VehicleSlot::DRIVER, -1.0f), seatOfKind(VehicleSlot::PASSENGER, 0.0f),
                              seatOfKind(VehicleSlot::PASSENGER, 1.0f)});
    // Both members start from the same point, so distance cannot decide between them; what differs
    // is the order of joining.
    FighterAi* first = stage.member(SPOT + Ogre::Vector3(0.0f, 0.0f, 10.0f));
    FighterAi* second = stage.member(SPOT + Ogre::Vector3(0.0f, 0.0f, 10.0f));
    EnteringVehicle* entering = stage.parent.addSubState(std::make_unique<EnteringVehicle>(second));
    entering->setVehicle(&car);
    stage.parent.changeSubState(entering, AI_STEP, false);
    const Ogre::Vector3 behind(0.0f, 0.0f, 1.0f);
    // Nobody is seated yet. Seat 0 is left to the member who joined earlier and the second gets
    // seat 1, his move target being the entry 1 behind it. The leader takes up no seat in this
    // count.
    EXPECT_EQ(second->getMoveTarget()->getTarget(), car.getSlotPosition(1) + behind);
    // The first member sits down in the last seat: the second takes the
    // first free one.
    first->getCharacter()->setVehicle(&car, 2);
    // A further step of the same state has to pick the seat again: a choice kept from the first
    // step would still lead him to seat 1.
    stage.parent.changeSubState(entering, AI_STEP, false);
    EXPECT_EQ(second->getMoveTarget()->getTarget(), car.getSlotPosition(0) + behind);
}

TEST(VehicleStates, ASoldierAvoidsTheVehicleUnlessHeComesFromOutsideAndJumpsInAtOne) {
    // Offsets are measured from the entry, which is 1 beyond the seat on +z. At +2.5 he is outside
    // and within 3, so he need not avoid the vehicle; at +4 he is too far off and does. At -2.5 he
    // is on the inner side, where avoiding stays on. At -0.9 he is on that side too, but within
    // the 1 at which he jumps in.
    struct Case {
        Ogre::Vector3 fromEntry;
        bool avoiding;
        bool jumps;
    } cases[] = {
        // Outside, beyond the entry: he may touch the vehicle within 3.
        {Ogre::Vector3(0.0f, 0.0f, 2.5f), false, false},
        {Ogre::Vector3(0.0f, 0.0f, 4.0f), true, false},
        // Inside the footprint, between seat and entry.
        {Ogre::Vector3(0.0f, 0.0f, -2.5f), true, false},
        {Ogre::Vector3(0.0f, 0.0f, -0.9f), true, true},
    };
    for (const Case& c : cases) {
        // A fresh stage for each case, so that no jump wish, flag or log line from one case
        // reaches the next.
        BoardingStage stage;
        Vehicle& car = stage.car({seatOfKind(VehicleSlot::DRIVER, 0.0f)});
        const Ogre::Vector3 entry = car.getSlotPosition(0) + Ogre::Vector3(0.0f, 0.0f, 1.0f);
        FighterAi* ai = stage.member(entry + c.fromEntry);
        EnteringVehicle* entering = stage.parent.addSubState(std::make_unique<EnteringVehicle>(ai));
        entering->setVehicle(&car);
        stage.parent.changeSubState(entering, AI_STEP, false);
        EXPECT_EQ(ai->getAvoidVehicles(), c.avoiding) << c.fromEntry;
        EXPECT_EQ(ai->getWantsJump(), c.jumps) << c.fromEntry;
        // The log line is tied to the jump in both directions: present when he jumps, absent when
        // he does not.
        EXPECT_EQ(BoardingStage::logged(ai, "entering vehicle, jump in"), c.jumps);
    }
}

TEST(VehicleStates, WithTheSquadDismountedOnlyPassengersJumpOut) {
    // A null line means he stays seated. Seat 0 is the driver's, 1 the passenger's and 2 the
    // gunner's. The leader never sits in this car, so the last case gives the other reason to
    // jump: without the dismounted flag his absence is enough. With the flag set, that absence
    // moves neither driver nor gunner.
    struct Case {
        int32_t seat;
        bool dismounted;
        const char* line;
    } cases[] = {
        {1, true, "squad split and passenger, jump"},
        {0, true, nullptr},
        {2, true, nullptr},
        {1, false, "no squad split and leader no longer in this vehicle, jump"},
    };
    for (const Case& c : cases) {
        BoardingStage stage;
        Vehicle& car = stage.car({seatOfKind(VehicleSlot::DRIVER, -1.0f), seatOfKind(VehicleSlot::PASSENGER, 0.0f),
                                  seatOfKind(VehicleSlot::GUNNER, 1.0f)});
        FighterAi* ai = stage.member(SPOT);
        ai->getCharacter()->setVehicle(&car, c.seat);
        // The flag is set on the leader's character although the member's state is stepped: the
        // member goes by his leader.
        stage.leader->getCharacter()->setSquadDismounted(c.dismounted);
        SupportingInVehicle* supporting = stage.parent.addSubState(std::make_unique<SupportingInVehicle>(ai));
        stage.parent.changeSubState(supporting, AI_STEP, false);
        EXPECT_EQ(ai->getWantsJump(), c.line != nullptr) << c.seat << c.dismounted;
        if (c.line) {
            EXPECT_TRUE(BoardingStage::logged(ai, c.line)) << c.line;
        }
    }
}

// A gun of faction 0 with one turret, its seat working that turret.
struct MountedGunStage : public BoardingStage {
    // With blast, the weapon spec gets a shell whose result is a blast, and it gets it before the
    // turret's weapon is made from that spec. Otherwise the spec's bullet stays as the kit left
    // it.
    explicit MountedGunStage(bool blast = false) {
        weaponSpec = kit.addWeapon("gun");
        if (blast) {
            shell.projectile.resultMode = ProjectileSpec::RESULT_BLAST;
            weaponSpec->bullet = &shell;
        }
        VehicleSlot seat = seatOfKind(VehicleSlot::GUNNER, 0.0f);
        // The 0 is an index into the turret list of the vehicle spec, which gets its one entry
        // just below, and it also picks the weapon that addTurret hands over. Changing one of the
        // three means changing the others.
        seat.turrets = {0};
        spec = &vehicles.defineWithSeats({seat});
        spec->turrets.emplace_back();
        gun.attachToGame(&kit.game);
        gun.setSpec(spec);
        gun.addTurret(kit.makeWeapon(weaponSpec));
        OwnerByFaction* owner = new OwnerByFaction();
        owner->setFaction(0);
        gun.setOwner(owner);
        gun.reset(true);
        gun.moveTo(SPOT);
        gun.resetControls();
        GameTestAccess::vehicles(kit.game).push_back(&gun);
        gunner = member(SPOT);
        gunner->getCharacter()->setVehicle(&gun, 0);
    }
    // The gun is a member of this class and is gone before the base destructor calls
    // releaseListed. So the gunner has to leave his seat and the list has to drop the gun's
    // address here, while the gun still exists; otherwise both would be left pointing at a
    // destroyed vehicle. The whole list is emptied, not just the gun's entry.
    ~MountedGunStage() {
        gunner->getCharacter()->setVehicle(nullptr, -1);
        GameTestAccess::vehicles(kit.game).clear();
    }
    const TurretControl& control() const { return gun.getTurretControls().at(0); }

    // Declared before gun and so destroyed after it; with blast set, the spec of the gun's weapon
    // holds this shell's address.
    BulletSpec shell;
    WeaponSpec* weaponSpec = nullptr;
    // Kept so that a test can still change the turret's settings once the gun is built, as the
    // quiet-gun test does with limited.
    VehicleSpec* spec = nullptr;
    Vehicle gun;
    FighterAi* gunner = nullptr;
};

TEST(VehicleStates, AGunnerFiresAtSoldiersAndVehiclesToBeDestroyedAndOnlyAimsAtOthers) {
    // What the enemy sits in decides. He is fired at on foot, in a vehicle marked for destruction,
    // and in one owned by faction 0, the gunner's own side. In OTHER_OWNER the vehicle belongs to
    // faction 1 and has no mark: the turret follows him but holds its fire.
    enum Kind { ON_FOOT, TO_DESTROY, OWN_FACTION, OTHER_OWNER };
    for (Kind kind : {ON_FOOT, TO_DESTROY, OWN_FACTION, OTHER_OWNER}) {
        MountedGunStage stage;
        Fighter* enemy = stage.kit.makeSoldier();
        enemy->getPerson()->setFactionId(1);
        enemy->setPosition(SPOT + Ogre::Vector3(0.0f, 0.0f, 20.0f));
        Vehicle* ride = nullptr;
        // The owner of the ride is chosen apart from its occupant, who is of faction 1 in all four
        // cases. That is how an enemy comes to sit in a vehicle of the gunner's faction.
        if (kind != ON_FOOT) {
            VehicleSpec& rideSpec = stage.vehicles.define();
            rideSpec.should_be_destroyed = kind == TO_DESTROY;
            ride = &stage.vehicles.spawn(&stage.kit.game, rideSpec, SPOT + Ogre::Vector3(0.0f, 0.0f, 20.0f),
                                         kind == OWN_FACTION ? 0 : 1);
            enemy->setVehicle(ride, 0);
        }
        GunnerWeaponsRoot* root = stage.parent.addSubState(std::make_unique<GunnerWeaponsRoot>(stage.gunner));
        root->setTarget(enemy);
        stage.parent.changeSubState(root, AI_STEP, false);
        EXPECT_EQ(stage.control().aimMode, kind == OTHER_OWNER ? TurretControl::AIM : TurretControl::AIM_AND_FIRE)
            << kind;
        // Taken out before the stage and its vehicles go, so he keeps no pointer to a destroyed
        // ride.
        if (ride)
            enemy->setVehicle(nullptr, -1);
    }
}

TEST(VehicleStates, BlastWeaponsAimAtTheFeetOtherWeaponsAtMidHeight) {
    // For a blast weapon the muzzle height matters: feet 1 below it are aimed at exactly, feet 1
    // above it get 0.3 added. The other weapon goes by the target's height, so a soldier of 1.9
    // would be aimed at 0.95 + 0.1 = 1.05 over his feet.
    struct Case {
        bool blast;
        float aboveMuzzle;
        float raise;  // over the feet; -1 mid-height + 0.1
    } cases[] = {{true, -1.0f, 0.0f}, {true, 1.0f, 0.3f}, {false, 1.0f, -1.0f}};
    for (const Case& c : cases) {
        MountedGunStage stage(c.blast);
        // Read from the finished gun, so the enemy's feet lie 1 above or below the real muzzle
        // wherever the turret's weapon sits.
        const float muzzle = stage.gun.getTurretWeapon(0)->getMuzzlePosition().y;
        Fighter* enemy = stage.kit.makeSoldier();
        enemy->getPerson()->setFactionId(1);
        enemy->setPosition(SPOT + Ogre::Vector3(0.0f, muzzle + c.aboveMuzzle, 20.0f));
        const float feet = enemy->getPosition().y;
        GunnerWeaponsRoot* root = stage.parent.addSubState(std::make_unique<GunnerWeaponsRoot>(stage.gunner));
        root->setTarget(enemy);
        stage.parent.changeSubState(root, AI_STEP, false);
        const float expected = c.raise >= 0.0f ? feet + c.raise : feet + 0.5f * enemy->getCurrentHeight() + 0.1f;
        EXPECT_NEAR(stage.control().target.y, expected, 1e-4f) << c.blast << c.aboveMuzzle;
    }
}

// Rest at once and every 1.0 s after, unless the leader commands the
// gunner; leaving releases the turrets.
TEST(VehicleStates, WithoutATargetTheTurretsRestOrFollowTheLeadersCommand) {
    MountedGunStage stage;
    GunnerWeaponsRoot* root = stage.parent.addSubState(std::make_unique<GunnerWeaponsRoot>(stage.gunner));
    stage.parent.changeSubState(root, AI_STEP, false);
    EXPECT_EQ(stage.control().aimMode, TurretControl::REST);
    const Ogre::Vector3 ordered = SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f);
    // The command comes after the turret has gone to rest, so it is not taken up until the 1.0 s
    // between two looks has passed: eleven more steps still leave the turret resting.
    stage.leader->getCharacter()->squadCommand(true, ordered, 1);
    int steps = 0;
    // The bound of 50 ends the loop if the command is never taken up, and the count then fails the
    // check instead of hanging the test. The expected 12 depends on AI_STEP and has to change with
    // it.
    while (stage.control().aimMode == TurretControl::REST && steps < 50) {
        stage.parent.changeSubState(root, AI_STEP, false);
        ++steps;
    }
    // 1.0 s runs out in the twelfth step.
    EXPECT_EQ(steps, 12);
    EXPECT_EQ(stage.control().aimMode, TurretControl::AIM);
    EXPECT_EQ(stage.control().target, ordered);
    // Changing to null leaves the state without entering another, so the release comes from
    // leaving alone.
    stage.parent.changeSubState(nullptr, AI_STEP, false);
    EXPECT_EQ(stage.control().aimMode, TurretControl::RELEASED);
}

TEST(VehicleStates, AtAQuietGunASoldierStaysWhileTheChoiceStillLikesIt) {
    // With order class 1 the weapon decides: a fixed one keeps him, a limited one does not. With
    // order class 2 he leaves even a fixed one, for the plain reason that the quiet time has run
    // out.
    struct Case {
        int32_t orderClass;
        bool fixedWeapon;
        const char* line;
        bool jumps;
    } cases[] = {
        {1, true, "D, still ok weapon, gonna stay here", false},
        {1, false, "not pointed to a bright direction, leaving", true},
        {2, true, "no enemies timer below 0", true},
    };
    for (const Case& c : cases) {
        MountedGunStage stage;
        // The kit's blocks are inactive: a gun the map placed is judged by
        // its weapon, a fixed one always worth manning.
        if (!c.fixedWeapon)
            stage.spec->turrets.front().limited = true;
        Person* person = stage.gunner->getCharacter()->getPerson();
        person->orderMove(SPOT, c.orderClass);
        FightingInVehicle* fighting = stage.parent.addSubState(std::make_unique<FightingInVehicle>(stage.gunner));
        // This step settles him at the gun and picks the gunner's weapons state; whether to stay
        // is decided in the second step.
        stage.parent.changeSubState(fighting, AI_STEP, false);
        EXPECT_EQ(fighting->getChosen(), fighting->getGunnerWeaponsRoot());
        // Shorter than one AI_STEP and set after the first step, so the next one takes the timer
        // below 0 and forces the decision at once.
        fighting->setNoEnemiesTimer(0.05f);
        stage.parent.changeSubState(fighting, AI_STEP, false);
        EXPECT_TRUE(BoardingStage::logged(stage.gunner, c.line)) << c.line;
        EXPECT_EQ(stage.gunner->getWantsJump(), c.jumps) << c.line;
        if (!c.jumps) {
            // Deciding to stay sets the timer back to 60, so the question does not come up again
            // at the very next step.
            EXPECT_FLOAT_EQ(fighting->getNoEnemiesTimer(), 60.0f);
        }
    }
}

// A leader without an order goes for the gun. One who comes no nearer to it
// (its seat out of his reach) gives it up after 10 s and keeps off vehicles
// for a minute; one who keeps closing in goes on.
TEST(VehicleStates, ALeaderWhoGetsNoNearerToTheGunGivesItUp) {
    // He starts 20 away and covers 0.4 x 20 = 8 in the 20 s of the second case, which leaves him
    // 12 short of the gun. So he goes on because he keeps getting nearer, not because he has
    // arrived.
    struct Case {
        float closingSpeed;
        bool givesUp;
    } cases[] = {{0.0f, true}, {0.4f, false}};
    for (const Case& c : cases) {
        MountedGunStage stage;
        // The stage seats a gunner; he has to get out so that the gun's one seat is free for the
        // leader.
        stage.gunner->getCharacter()->setVehicle(nullptr, -1);
        ExecutingObjective* objective = stage.parent.addSubState(std::make_unique<ExecutingObjective>(stage.leader));
        stage.parent.changeSubState(objective, AI_STEP, false);
        ASSERT_EQ(objective->activeSubState(), objective->getEnteringVehicle());
        Character* soldier = stage.leader->getCharacter();
        // About 20 s of steps: past the 10 s limit, yet well inside the minute off vehicles, so a
        // leader who gave up must still be barred when mayUseVehicles is checked.
        for (int32_t i = 0; i < int32_t(20.0f / AI_STEP); ++i) {
            // The test moves him itself. He stands on the +x side of the gun, so taking from x
            // brings him closer.
            soldier->setPosition(soldier->getPosition() - Ogre::Vector3(c.closingSpeed * AI_STEP, 0.0f, 0.0f));
            stage.parent.changeSubState(objective, AI_STEP, false);
        }
        EXPECT_EQ(objective->activeSubState() == objective->getEnteringVehicle(), !c.givesUp) << c.closingSpeed;
        EXPECT_EQ(BoardingStage::logged(stage.leader, "can't get to the vehicle, give it up"), c.givesUp);
        EXPECT_EQ(stage.leader->mayUseVehicles(), !c.givesUp);
    }
}

TEST(VehicleStates, AProtectorWhoseDestinationFellLeavesForAnotherOwnBase) {
    BoardingStage stage;
    // The base he stands in has gone to faction 1. Two others belong to his own faction 0, so
    // which of them he picks is open and the check below accepts either.
    GovernArea* lost =
        stage.kit.game.createBase(SPOT, Ogre::Vector3(6.0f, 0.0f, 6.0f), "lost", "lost", -1, true);
    lost->setOwnerId(1);
    const Ogre::Vector3 otherCentre(105.0f, 0.0f, 45.0f);
    GovernArea* other =
        stage.kit.game.createBase(otherCentre, Ogre::Vector3(6.0f, 0.0f, 6.0f), "home", "home", -1, true);
    other->setOwnerId(0);
    const Ogre::Vector3 thirdCentre(205.0f, 0.0f, 45.0f);
    stage.kit.game.createBase(thirdCentre, Ogre::Vector3(6.0f, 0.0f, 6.0f), "third", "third", -1, true)
        ->setOwnerId(0);
    // Called once the three bases are in place with their owners, as a base created later would
    // have had no part in it.
    stage.kit.game.assignBlocksToBases();
    VehicleSlot driverSeat = seatOfKind(VehicleSlot::DRIVER, 0.0f);
    Vehicle& car = stage.car({driverSeat});
    car.getSpec()->protectors = 1;
    // The spawn points lie off the base centres, by (2, 0, 1) and (-2, 0, 1), so an order to a
    // mere centre would fail the check below.
    const Ogre::Vector3 spawnPoint = otherCentre + Ogre::Vector3(2.0f, 0.0f, 1.0f);
    const Ogre::Vector3 thirdSpawnPoint = thirdCentre + Ogre::Vector3(-2.0f, 0.0f, 1.0f);
    stage.kit.game.addVehicleSpawnPoint("home garage", spawnPoint, Ogre::Quaternion::IDENTITY, {car.getSpecIndex()});
    stage.kit.game.addVehicleSpawnPoint("third garage", thirdSpawnPoint, Ogre::Quaternion::IDENTITY,
                                        {car.getSpecIndex()});
    FighterAi* ai = stage.member(SPOT);
    Person* person = ai->getCharacter()->getPerson();
    // His guard order still points to the fallen base. The step has to replace the target but keep
    // the order class, which is what marks him as a vehicle's protector.
    person->orderMove(SPOT, Person::VEHICLE_ORDER_CLASS);
    ai->getCharacter()->setVehicle(&car, 0);
    ProtectingVehicle* protecting = stage.parent.addSubState(std::make_unique<ProtectingVehicle>(ai));
    stage.parent.changeSubState(protecting, AI_STEP, false);
    EXPECT_EQ(person->getOrderClass(), Person::VEHICLE_ORDER_CLASS);
    // Either other own base, at its spawn point for the car's kind.
    EXPECT_TRUE(person->getOrderTarget() == spawnPoint || person->getOrderTarget() == thirdSpawnPoint)
        << person->getOrderTarget();
    // The phrase is looked up among the recorded requests wherever it stands, so other requests
    // made in the same step do not disturb the check.
    const auto& requests = stage.kit.requests(ai->getCharacter());
    EXPECT_NE(std::find(requests.begin(), requests.end(), "sayPhrase I'm outta here 1 -1"), requests.end());
    // He already sits in the driver's seat, so the new destination sets him driving within the
    // same step.
    EXPECT_EQ(protecting->activeSubState(), protecting->getDriving());
}

// A protector who comes no nearer to his vehicle's seat gives it up after
// the same 10 s as any boarding soldier, and drops his guard order with it:
// kept off vehicles for a minute, he is nobody's driver any more.
TEST(VehicleStates, AProtectorWhoGetsNoNearerToTheSeatGivesTheVehicleUp) {
    // From 10 away, 0.4 x 20 = 8 leaves him 2 short on x, farther than the 1 at which he would
    // jump in. The second case can therefore run its full 20 s without his boarding.
    struct Case {
        float closingSpeed;
        bool givesUp;
    } cases[] = {{0.0f, true}, {0.4f, false}};
    for (const Case& c : cases) {
        BoardingStage stage;
        // The kit's blocks start inactive; the one the soldier is listed in is switched on before
        // the protector's first step.
        GameTestAccess::activateBlock(*stage.kit.game.getBlockGrid().getBlock(3, 4));
        Vehicle& car = stage.car({seatOfKind(VehicleSlot::DRIVER, 0.0f)});
        car.getSpec()->protectors = 1;
        FighterAi* ai = stage.member(SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f));
        Person* person = ai->getCharacter()->getPerson();
        person->orderMove(SPOT, Person::VEHICLE_ORDER_CLASS);
        ProtectingVehicle* protecting = stage.parent.addSubState(std::make_unique<ProtectingVehicle>(ai));
        stage.parent.changeSubState(protecting, AI_STEP, false);
        ASSERT_EQ(protecting->activeSubState(), protecting->getEnteringVehicle());
        // Stepped until he leaves the vehicle or 20 s have gone.
        Character* soldier = ai->getCharacter();
        float boarding = 0.0f;
        // Ends as soon as he turns to something else, so boarding then holds the time at which he
        // gave up. The step that set him on his way came before and is not counted.
        while (boarding < 20.0f && protecting->activeSubState() == protecting->getEnteringVehicle()) {
            soldier->setPosition(soldier->getPosition() - Ogre::Vector3(c.closingSpeed * AI_STEP, 0.0f, 0.0f));
            stage.parent.changeSubState(protecting, AI_STEP, false);
            boarding += AI_STEP;
        }
        // Checked from both sides: more than 10 s, but less than two steps beyond, which leaves
        // room for the limit falling between steps.
        if (c.givesUp) {
            EXPECT_GT(boarding, 10.0f);
            EXPECT_LT(boarding, 10.0f + 2.0f * AI_STEP);
        }
        EXPECT_EQ(protecting->activeSubState() == protecting->getEnteringVehicle(), !c.givesUp) << c.closingSpeed;
        EXPECT_EQ(BoardingStage::logged(ai, "can't get to the vehicle, give it up"), c.givesUp);
        // If the order were kept, he would still count as a vehicle's protector while being barred
        // from boarding one.
        EXPECT_EQ(person->getOrderClass() == Person::VEHICLE_ORDER_CLASS, !c.givesUp);
        EXPECT_EQ(ai->mayUseVehicles(), !c.givesUp);
    }
}

}  // namespace

namespace {

// On foot a protector boards the vehicle near him that needs protectors;
// seated in one that needs none he jumps out.
TEST(VehicleStates, AProtectorBoardsOnlyAVehicleThatNeedsProtection) {
    for (int32_t protectors : {1, 0}) {
        BoardingStage stage;
        GameTestAccess::activateBlock(*stage.kit.game.getBlockGrid().getBlock(3, 4));
        Vehicle& car = stage.car({seatOfKind(VehicleSlot::DRIVER, 0.0f)});
        // Set before the first step, in which the protector looks for a vehicle. With 0 he passes
        // the car by and idles, although its driver's seat is free and only 5 away.
        car.getSpec()->protectors = protectors;
        FighterAi* ai = stage.member(SPOT + Ogre::Vector3(5.0f, 0.0f, 0.0f));
        ProtectingVehicle* protecting = stage.parent.addSubState(std::make_unique<ProtectingVehicle>(ai));
        stage.parent.changeSubState(protecting, AI_STEP, false);
        if (protectors > 0) {
            EXPECT_EQ(protecting->activeSubState(), protecting->getEnteringVehicle());
            EXPECT_EQ(protecting->getEnteringVehicle()->getVehicle(), &car);
        } else {
            EXPECT_EQ(protecting->activeSubState(), protecting->getIdling());
            // He would not get in by himself, so the test seats him; the next step then finds him
            // in a vehicle with nothing to guard.
            ai->getCharacter()->setVehicle(&car, 0);
            stage.parent.changeSubState(protecting, AI_STEP, false);
            EXPECT_TRUE(BoardingStage::logged(ai, "this vehicle doesn't need protection"));
            EXPECT_TRUE(ai->getWantsJump());
        }
    }
}

}  // namespace
