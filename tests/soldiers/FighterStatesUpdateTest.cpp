/*
 * Drives one soldier through single update steps and checks which state of his tree runs, then
 * what that step did to his orders, speech, motion and animation. The fixture builds a soldier on
 * flat ground, and each test gives him input through his setters, calls run() and reads the
 * running state back as a path such as root/0/7. Paths come from walking the active sub-states
 * down from the root, so a test can check the action alone or the deepest state. Helpers add
 * boxes, squad members, vehicles and grenades around him, which the fixture keeps alive while the
 * game refers to them.
 */
#include "soldiers/FighterStatesRoot.h"

#include "config/SoldierGroup.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "items/CallSpec.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStatesActions.h"
#include "soldiers/FighterStatesStanding.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/Steps.h"
#include "tests/support/VectorExpect.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::SeenVisual;
using TestSupport::SoldierKit;
using TestSupport::expectNear;

namespace {

using TestSupport::STEP;
// SetUp binds slot 60 to this id and the other 69 slots to 0, so the id that the animation player
// reports tells running from walking.
const int32_t RUN_ANIMATION = 2;

using TestSupport::placedAt;

// Rounding can lift the dot product of two unit vectors slightly above 1, where acos gives NaN,
// hence the min. Perpendicular vectors have a dot product of 0 and come out as 90.
float degreesBetween(const Ogre::Vector3& a, const Ogre::Vector3& b) {
    return std::acos(std::min(1.0f, a.normalisedCopy().dotProduct(b.normalisedCopy()))) * 180.0f / float(M_PI);
}

// A seen soldier standing on flat ground in the middle of his block; every
// animation the states ask for exists.
class FighterStatesUpdateTest : public ::testing::Test {
protected:
    // Some tests call this again inside a loop to start each case with a new soldier. That
    // replaces soldier, block, centre and root, but kit is the same object throughout, so values
    // written to its spec or counters carry over unless a test sets them again.
    void SetUp() override {
        kit.spec->animationBindings.assign(70, {0});
        kit.spec->animationBindings[60] = {RUN_ANIMATION};
        soldier = kit.makeSoldier();
        block = soldier->getWorldBlock();
        centre = block->getCenter();
        // Above the water level.
        centre.y = 5.0f;
        stand(soldier, centre);
        soldier->setRun(false);
        soldier->setVisual(new SeenVisual());
        soldier->makeVisible();
        // The cast is unchecked: it relies on the soldier's state tree being a
        // FighterStates::Root.
        root = static_cast<FighterStates::Root*>(soldier->getStateTree());
    }

    // The game's lists hold plain pointers to vehicles and grenades that belong to members of this
    // fixture. Those members are destroyed before kit, so the lists are emptied while the objects
    // still exist.
    void TearDown() override {
        GameTestAccess::vehicles(kit.game).clear();
        GameTestAccess::grenades(kit.game).clear();
    }

    // Position and contact point are set together so that they agree, with an upward normal for
    // level ground. A test that moves him elsewhere goes through here again.
    void stand(Fighter* who, const Ogre::Vector3& place) {
        who->setPosition(place);
        who->setGroundContact(true, place, Ogre::Vector3::UNIT_Y, nullptr);
    }

    // Moving at the velocity per step.
    void setVelocity(const Ogre::Vector3& velocity) {
        // Stepping back first and then moving by the same amount leaves him where he was, with the
        // velocity as his last movement. At x = 10 with 0.05 he is put at 9.95 and moved to 10
        // again.
        soldier->setPosition(soldier->getPosition() - velocity);
        soldier->moveBody(velocity);
    }

    void run(int32_t updates = 1) {
        for (int32_t i = 0; i < updates; ++i)
            soldier->update(STEP);
    }

    // The path of the deepest running state.
    std::string activePath() const {
        // Follows the active sub-states until one has none of its own. If the root runs nothing,
        // the result is the root's own name, whereas rootChild() reports "none" for that case.
        const State* state = root;
        while (state->activeSubState())
            state = state->activeSubState();
        return state->name();
    }

    std::string rootChild() const {
        return root->activeSubState() ? root->activeSubState()->name() : std::string("none");
    }

    // The number of weapon specs so far goes into the name, so repeated calls make distinct specs.
    // The current weapon is cleared before the primary one is replaced and set afterwards, so he
    // is not left holding the former primary during the swap.
    Weapon* arm(bool standing, bool crouching, bool prone) {
        WeaponSpec* spec =
            kit.addWeapon("w" + std::to_string(kit.game.getContent().getWeaponSpecs().size()) + ".weapon");
        spec->can_shoot_standing = standing;
        spec->can_shoot_crouching = crouching;
        spec->can_shoot_prone = prone;
        Weapon* weapon = kit.makeWeapon(spec);
        soldier->setCurrentWeapon(nullptr);
        soldier->setPrimaryWeapon(weapon);
        soldier->setCurrentWeapon(weapon);
        return weapon;
    }

    // The box stands on the given place: it reaches half.x and half.z to each side and from 0 up
    // to height. half.y is not used, which is why callers pass 0 for it.
    StaticObject* addBox(const Ogre::Vector3& place, const Ogre::Vector3& half, float height) {
        objects.emplace_back(new StaticObject(&kit.game));
        StaticObject* object = objects.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(Ogre::AxisAlignedBox(-half.x, 0.0f, -half.z, half.x, height, half.z));
        object->setTransform(placedAt(place), true);
        block->addStaticObject(object);
        return object;
    }

    // The member joins the soldier's own team, and the soldier's member count is then read back
    // from that team's list. Without the last step the count he carries could differ from the
    // team.
    Fighter* addMember(const Ogre::Vector3& offset) {
        Fighter* member = kit.makeSoldier();
        stand(member, centre + offset);
        kit.game.getRegistry().getOrCreateTeamInfo(soldier)->join(member);
        soldier->setSquadMemberCount(int32_t(kit.game.getRegistry().getOrCreateTeamInfo(soldier)->getMembers().size()));
        return member;
    }

    // Gives each seat the same type. The vehicle is lowered by its tire radius from the height of
    // the centre and placed 30 along +z, away from the soldier.
    Vehicle* addVehicle(int32_t seats, int32_t seatType) {
        VehicleSlot seat;
        seat.type = seatType;
        VehicleSpec& spec = vehicles.defineWithSeats(std::vector<VehicleSlot>(size_t(seats), seat));
        Vehicle* vehicle = &vehicles.spawn(&kit.game, spec,
                                           centre + Ogre::Vector3(0.0f, -spec.tireRadius, 30.0f));
        GameTestAccess::vehicles(kit.game).push_back(vehicle);
        return vehicle;
    }

    // The fixture owns the grenade while the game's list gets a plain pointer to it. The thrower
    // is what separates the soldier's own grenades from enemy ones in the warning test.
    Grenade* addGrenade(GrenadeSpec* spec, Person* thrower, const Ogre::Vector3& offset,
                        const Ogre::Vector3& velocity) {
        grenades.emplace_back(new Grenade());
        Grenade* grenade = grenades.back().get();
        grenade->setSpec(spec);
        grenade->setup("grenade", &kit.game);
        grenade->addToWorld();
        grenade->setThrower(thrower);
        grenade->setPosition(centre + offset);
        grenade->setVelocity(velocity);
        GameTestAccess::grenades(kit.game).push_back(grenade);
        return grenade;
    }

    // Declared first and therefore destroyed last, after the objects, vehicles and grenades that
    // were built with its game.
    SoldierKit kit;
    Fighter* soldier = nullptr;
    FighterStates::Root* root = nullptr;
    WorldBlock* block = nullptr;
    Ogre::Vector3 centre;
    std::vector<std::unique_ptr<StaticObject>> objects;
    TestSupport::VehicleKit vehicles;
    std::vector<std::unique_ptr<Grenade>> grenades;
};

// Root.

TEST_F(FighterStatesUpdateTest, DeadSoldierOnlyLiesDead) {
    // The move order points at the spot where he stands, which would end it for a living soldier,
    // and the squad command has a text ready. That the order survives and nothing is said shows
    // that neither was handled once he was dead.
    addMember(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    kit.spec->texts.add("Squad, move over there", "over there", 0);
    soldier->getPerson()->orderMove(centre, 0);
    soldier->squadCommand(true, centre + Ogre::Vector3(20.0f, 0.0f, 0.0f), 0);
    soldier->getPerson()->setDead(true);
    run();
    EXPECT_EQ(rootChild(), "root/5");
    EXPECT_TRUE(soldier->getPerson()->hasMoveOrder());
    EXPECT_TRUE(kit.hud.speech.empty());
}

TEST_F(FighterStatesUpdateTest, ARecordsOrientationGivesWayToTheDirectionsAtTheNextStep) {
    // Tilted up and not stepped since: the record's orientation is the
    // identity, which the directions do not give.
    soldier->setUpDirection(Ogre::Vector3(0.3f, 1.0f, 0.0f).normalisedCopy());
    std::ostringstream out;
    soldier->writeState(out);
    const std::string record = out.str();
    // Each call reads from a stream of its own, since reading uses the stream up. ASSERT_FALSE
    // returns from the function it stands in, so the lambda has to return void.
    const auto readRecord = [&]() {
        std::istringstream in(record);
        soldier->readState(in, false);
        ASSERT_FALSE(in.fail());
    };
    readRecord();
    ASSERT_EQ(soldier->getOrientation(), Ogre::Quaternion::IDENTITY);
    run();
    // The first result is kept to compare with the second round. Because the comparison is exact,
    // the step must work from the record alone and take nothing from the orientation he had before
    // reading it.
    const Ogre::Quaternion stepped = soldier->getOrientation();
    ASSERT_NE(stepped, Ogre::Quaternion::IDENTITY);

    // The same record and step again make the same orientation.
    readRecord();
    ASSERT_EQ(soldier->getOrientation(), Ogre::Quaternion::IDENTITY);
    run();
    EXPECT_EQ(soldier->getOrientation(), stepped);
}

TEST_F(FighterStatesUpdateTest, MoveOrderEndsOnArrival) {
    struct Case {
        float away;
        bool kept;
    };
    // The two distances lie on either side of the arrival radius: at 9.9 a single step drops the
    // order, at 10.1 it stays. He has no move input, so the distance is the one given here.
    for (const Case& c : {Case{9.9f, false}, Case{10.1f, true}}) {
        soldier->getPerson()->orderMove(centre + Ogre::Vector3(c.away, 0.0f, 0.0f), 0);
        run();
        EXPECT_EQ(soldier->getPerson()->hasMoveOrder(), c.kept) << c.away;
    }
}

// Being wounded in water state 1 is enough: one step sends the shot through the interaction
// interface and leaves the root without a running action.
TEST_F(FighterStatesUpdateTest, HelplessSwimmerDrowns) {
    soldier->setWaterState(1);
    soldier->setWounded(true, Ogre::Vector3::ZERO);
    run();
    ASSERT_FALSE(kit.interaction->calls.empty());
    EXPECT_EQ(kit.interaction->calls.back(), "shootCharacter 0 zero none -1 1");
    EXPECT_EQ(rootChild(), "none");
}

// The soldier himself gets no input; the inactive faction alone brings him into root/8 within one
// step.
TEST_F(FighterStatesUpdateTest, LostFactionSurrenders) {
    kit.game.getRegistry().getFaction(0)->setActive(false);
    run();
    EXPECT_EQ(rootChild(), "root/8");
}

TEST_F(FighterStatesUpdateTest, CallsThatMayAndMayNotBeMade) {
    soldier->requestCall(true, -1, centre);
    run();
    EXPECT_EQ(rootChild(), "root/13");

    // SetUp prepared the fixture's own kit, so the soldier of this second one gets his animation
    // table and ground contact here.
    SoldierKit other;
    CallSpec call;
    call.slot = 2;
    call.buyPrice = 10.0f;
    // The call is looked up by index 2, so the table needs three entries. All three point to the
    // same local spec.
    GameTestAccess::callSpecs(other.game).assign(3, &call);
    other.game.getRegistry().getFaction(0)->getSoldierGroup(0)->setCalls({&call});
    Fighter* caller = other.makeSoldier();
    caller->setAnimationTable(&TestSupport::getFullAnimationTable());
    stand(caller, caller->getWorldBlock()->getCenter());
    // The price is 10. Before he is given points the answer is no, with exactly 10 it is yes, and
    // blocking his actions turns it into no again although he can still pay.
    EXPECT_FALSE(FighterStates::mayRequestCall(&other.game.getContent(), caller, 2));
    caller->getPerson()->setJobPoints(10.0f);
    EXPECT_TRUE(FighterStates::mayRequestCall(&other.game.getContent(), caller, 2));
    caller->setActionsBlocked(true);
    EXPECT_FALSE(FighterStates::mayRequestCall(&other.game.getContent(), caller, 2));
    caller->setActionsBlocked(false);

    // With the points gone, the pressed request does not start a call: the step runs root/0 and
    // clears the request, so it does not stay pending until he can afford it.
    caller->getPerson()->setJobPoints(0.0f);
    caller->requestCall(true, 2, Ogre::Vector3::ZERO);
    caller->update(STEP);
    EXPECT_EQ(caller->getStateTree()->activeSubState()->name(), "root/0");
    EXPECT_FALSE(caller->isCallPressed());
    // call was declared after other and is destroyed before it, so the pointers to it leave the
    // game's table while both exist.
    GameTestAccess::callSpecs(other.game).clear();
}

TEST_F(FighterStatesUpdateTest, ProneOnlyWeaponGoesProneUnlessReloading) {
    arm(false, false, true);
    soldier->fire(true, centre + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    // While flag 8 is set, the same fire order leaves him in root/0. Clearing the flag lets the
    // next step start root/10, although the fire order is not given again.
    soldier->setStateFlag(8, true);
    run();
    EXPECT_EQ(rootChild(), "root/0");
    soldier->setStateFlag(8, false);
    run();
    EXPECT_EQ(rootChild(), "root/10");
    // The dive is not interrupted by a jump.
    soldier->setJump(true);
    run();
    EXPECT_EQ(rootChild(), "root/10");
    // The jump is still pressed, so the running state neither acted on it nor cleared it.
    EXPECT_TRUE(soldier->isJumpPressed());
}

TEST_F(FighterStatesUpdateTest, FiringStillBehindALowWallShootsOverIt) {
    // With its middle 1.5 ahead and half a unit of depth to each side, the near face lies 1.0 in
    // front of him, on the line towards the target at 10.
    addBox(centre + Ogre::Vector3(1.5f, 0.0f, 0.0f), Ogre::Vector3(0.5f, 0.0f, 0.5f), 0.25f);
    soldier->fire(true, centre + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    // A requested reload holds the wall state back even though wall and target are in place. Only
    // when it is withdrawn does the next step start root/12, which takes 0.25 from the box as its
    // wall height.
    soldier->setReload(true);
    run();
    EXPECT_EQ(rootChild(), "root/0");
    soldier->setReload(false);
    run();
    EXPECT_EQ(rootChild(), "root/12");
    EXPECT_FLOAT_EQ(root->shootingOverWall->wallHeight, 0.25f);
}

TEST_F(FighterStatesUpdateTest, SquadLeaderSpeaksHisMoveOrders) {
    addMember(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    // Each key serves as its own text, so the spoken line tells which key was chosen.
    for (const char* key : {"Squad, move over there", "Squad, change position", "Squad, follow me"})
        kit.spec->texts.add(key, key, 0);
    struct Step {
        bool down;
        float x;
        const char* said;
    };
    // The steps depend on one another. 13 lies 3 from the spoken place 10 and stays silent, while
    // 16 lies 6 from it and is spoken, though again just 3 from the step before: distance counts
    // from the last spoken place. Releasing the command forgets that place, so 16 is then
    // announced as a new order. At 3 he calls the squad to himself.
    const Step steps[] = {
        {true, 10.0f, "Squad, move over there"},
        {true, 13.0f, nullptr},
        {true, 16.0f, "Squad, change position"},
        {false, 16.0f, nullptr},
        {true, 16.0f, "Squad, move over there"},
        {true, 3.0f, "Squad, follow me"},
    };
    for (const Step& step : steps) {
        kit.hud.speech.clear();
        soldier->squadCommand(step.down, centre + Ogre::Vector3(step.x, 0.0f, 0.0f), 0);
        run();
        if (step.said) {
            ASSERT_EQ(kit.hud.speech.size(), 1u) << step.x;
            EXPECT_EQ(kit.hud.speech[0], step.said);
        } else {
            EXPECT_TRUE(kit.hud.speech.empty()) << step.x;
        }
    }
    // The last command was pressed and not released by the test, so it was the call to follow that
    // ended it.
    EXPECT_FALSE(soldier->isSquadCommandPressed(0));
}

TEST_F(FighterStatesUpdateTest, OrdersFromAVehicle) {
    Fighter* member = addMember(Ogre::Vector3(1.0f, 0.0f, 0.0f));
    Vehicle* truck = addVehicle(2, VehicleSlot::PASSENGER);
    soldier->setVehicle(truck, 0);
    soldier->setSquadDismounted(true);
    run();
    EXPECT_EQ(rootChild(), "root/14");
    // In a vehicle the near limit is 8.
    struct Case {
        float away;
        bool released;
    };
    // 6 is inside the limit and the command is released by the step, while 10 is outside and it
    // stays pressed. Measuring from his position matters here, as the seat has moved him away from
    // centre.
    for (const Case& c : {Case{6.0f, true}, Case{10.0f, false}}) {
        soldier->squadCommand(true, soldier->getPosition() + Ogre::Vector3(c.away, 0.0f, 0.0f), 0);
        run();
        EXPECT_EQ(soldier->isSquadCommandPressed(0), !c.released) << c.away;
        soldier->squadCommand(false, Ogre::Vector3::ZERO, 0);
    }
    // Dismounting with a passenger aboard is announced to every machine.
    soldier->setSquadDismounted(false);
    // This step runs with the flag down, so raising it later is a change. The member boards after
    // it, and the recorded calls are cleared so that the count of 1 below covers the announcement
    // alone.
    run();
    member->setVehicle(truck, 1);
    kit.interaction->calls.clear();
    soldier->setSquadDismounted(true);
    run();
    ASSERT_EQ(kit.interaction->calls.size(), 1u);
    EXPECT_EQ(kit.interaction->calls[0], "characterSay Squad, out");
    // The truck is destroyed before kit, so both riders let go of it while it still exists.
    member->setVehicle(nullptr, -1);
    soldier->setVehicle(nullptr, -1);
}

// On the ground.

TEST_F(FighterStatesUpdateTest, StandingAtAWallFace) {
    // A thin wall whose face lies 0.3 ahead of the soldier.
    StaticObject* wall = addBox(centre + Ogre::Vector3(0.55f, 0.0f, 0.0f), Ogre::Vector3(0.25f, 0.0f, 2.0f), 2.0f);
    soldier->setCoverObject(wall);
    run();
    EXPECT_EQ(activePath(), "root/0/3");
    expectNear(soldier->getWallDirection(), Ogre::Vector3::NEGATIVE_UNIT_X);

    struct Case {
        Ogre::Vector3 input;
        Ogre::Vector3 applied;
    };
    // The wall direction points away from the wall, along -x. Input with a part into the wall
    // loses that part, so (1, 0, 0.5) becomes (0, 0, 0.5) and he slides along the face. Input
    // leading away passes unchanged.
    const Case cases[] = {
        {Ogre::Vector3(1.0f, 0.0f, 0.5f), Ogre::Vector3(0.0f, 0.0f, 0.5f)},
        {Ogre::Vector3(-1.0f, 0.0f, 0.5f), Ogre::Vector3(-1.0f, 0.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        // The step before may have moved him, so place and contact are restored for each case.
        stand(soldier, centre);
        soldier->setCoverObject(wall);
        soldier->setMoveDirection(c.input);
        run();
        expectNear(soldier->getAppliedMoveDirection(), c.applied);
    }

    // In the wall's corner the contact is dropped.
    soldier->setMoveDirection(Ogre::Vector3::ZERO);
    // The wall reaches 2.0 along z, so at 2.2 he stands 0.2 past its end while the cover object is
    // still set. The step has to clear it and fall back to root/0/2.
    stand(soldier, centre + Ogre::Vector3(0.0f, 0.0f, 2.2f));
    soldier->setCoverObject(wall);
    run();
    EXPECT_EQ(activePath(), "root/0/2");
    EXPECT_EQ(soldier->getCoverObject(), nullptr);
}

TEST_F(FighterStatesUpdateTest, ReversingWhileRunningStopsFirst) {
    const float threshold = kit.spec->STOPPING_VELOCITY_THRESHOLD;
    setVelocity(Ogre::Vector3(0.05f, 0.0f, 0.0f));
    soldier->setMoveDirection(Ogre::Vector3::NEGATIVE_UNIT_X);
    run();
    EXPECT_EQ(activePath(), "root/0/7");
    // Each update that still stops began above the threshold.
    int32_t updates = 0;
    // The limit of 100 keeps a state that never ends from hanging the test.
    while (activePath() == "root/0/7" && updates < 100) {
        // The velocity is read before the step because the state decides on the value it starts
        // with. Only x and z count, so vertical motion does not prolong the stop.
        const Ogre::Vector3 before = soldier->getVelocity();
        run();
        ++updates;
        const bool stopping = activePath() == "root/0/7";
        EXPECT_EQ(stopping, Ogre::Vector2(before.x, before.z).length() > threshold) << updates;
    }
    EXPECT_EQ(activePath(), "root/0/0/0");
}

TEST_F(FighterStatesUpdateTest, StoppingBrakesAndKeepsTheFacing) {
    // He faces +z while sliding along +x, so a stop that turned him into his movement would show.
    // One step is expected to take the share STOPPING_OPPOSITESTEER_AMOUNT * STEP off the speed: a
    // share of 0.1 would leave 0.045 of 0.05.
    soldier->faceDirection(Ogre::Vector3::UNIT_Z);
    setVelocity(Ogre::Vector3(0.05f, 0.0f, 0.0f));
    run();
    EXPECT_EQ(activePath(), "root/0/7");
    // Positions far from the origin leave about 1e-5 of precision.
    EXPECT_NEAR(soldier->getVelocity().x, 0.05f * (1.0f - kit.spec->STOPPING_OPPOSITESTEER_AMOUNT * STEP), 5e-5f);
    expectNear(soldier->getForward(), Ogre::Vector3::UNIT_Z);
}

TEST_F(FighterStatesUpdateTest, CrouchOnlyWeaponStopsAWalkerWhenFiring) {
    // This weapon can also be fired crouching, so firing leads to root/0/4 below the ordinary
    // ground state and not to root/10, where a weapon limited to prone fire sends him. He stops
    // although his move input is still held.
    arm(false, true, true);
    setVelocity(Ogre::Vector3(0.05f, 0.0f, 0.0f));
    soldier->setMoveDirection(Ogre::Vector3::UNIT_X);
    soldier->fire(true, centre + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    run();
    EXPECT_EQ(activePath(), "root/0/4");
}

TEST_F(FighterStatesUpdateTest, EnemyGrenadesAreWarnedAboutOnce) {
    GrenadeSpec* frag = kit.addGrenade("frag.projectile");
    frag->tags = {"frag"};
    GrenadeSpec* smoke = kit.addGrenade("smoke.projectile");
    smoke->tags = {"smoke"};
    kit.spec->texts.add("grenade alert, grenade tag = frag", "grenade!", 0);
    Person* enemy = kit.makePerson();
    // The grenades start on the +x side, so this velocity points at the soldier. run() updates him
    // alone, which keeps their distances as they are during the test.
    const Ogre::Vector3 rolling(-0.2f, 0.0f, 0.0f);
    Grenade* own = addGrenade(frag, soldier->getPerson(), Ogre::Vector3(10.0f, 0.0f, 0.0f), rolling);
    Grenade* silent = addGrenade(smoke, enemy, Ogre::Vector3(10.0f, 0.0f, 0.0f), rolling);
    Grenade* first = addGrenade(frag, enemy, Ogre::Vector3(10.0f, 0.0f, 0.0f), rolling);
    Grenade* second = addGrenade(frag, enemy, Ogre::Vector3(8.0f, 0.0f, 0.0f), rolling);

    // Two steps give one warning. His own grenade is passed over, and so is the smoke grenade, for
    // whose tag no text was added. The first enemy grenade is taken although the second is nearer,
    // at 8 against 10, so distance does not decide.
    run(2);
    EXPECT_EQ(kit.hud.speech, std::vector<std::string>{"grenade!"});
    EXPECT_FALSE(own->isAlerted());
    EXPECT_FALSE(silent->isAlerted());
    EXPECT_TRUE(first->isAlerted());
    EXPECT_FALSE(GameTestAccess::combatEvents(kit.game).empty());
    // Within the warning time the second one is not mentioned.
    run(int32_t(kit.spec->WARN_ABOUT_GRENADES_TIME * 60.0f) - 1);
    EXPECT_FALSE(second->isAlerted());
    // Three more steps carry the total past the warning time counted at 60 steps a second, and the
    // second grenade gets its turn. The other two remain unmarked, so it is not the wait that kept
    // them out.
    run(3);
    EXPECT_TRUE(second->isAlerted());
    EXPECT_FALSE(silent->isAlerted());
    EXPECT_FALSE(own->isAlerted());
}

TEST_F(FighterStatesUpdateTest, LegsFollowTheIntendedFacing) {
    struct Case {
        bool armed;
        bool crouch;
        std::string path;
    };
    const Case cases[] = {
        {true, false, "root/0/0/1"},
        {false, false, "root/0/0/0"},
        {false, true, "root/0/6/1"},
    };
    for (const Case& c : cases) {
        // Each case needs a soldier without a weapon or earlier aim, since the legs depend on both
        // the weapon and the state already running.
        SetUp();
        if (c.armed)
            arm(true, true, true);
        setVelocity(Ogre::Vector3(0.05f, 0.0f, 0.0f));
        soldier->setMoveDirection(Ogre::Vector3::UNIT_X);
        soldier->setCrouch(c.crouch);
        // The aim is opposite to the movement. With a weapon he keeps facing the target and walks
        // backwards in root/0/0/1; without one he stays in root/0/0/0, and crouching has its own
        // backward state.
        soldier->aim(true, centre + Ogre::Vector3(-10.0f, 0.0f, 0.0f));
        run();
        EXPECT_EQ(activePath(), c.path) << c.armed << c.crouch;
        // Sideways keeps the current legs.
        soldier->aim(true, soldier->getPosition() + Ogre::Vector3(0.0f, 0.0f, 10.0f));
        run();
        EXPECT_EQ(activePath(), c.path) << c.armed << c.crouch;
    }
}

TEST_F(FighterStatesUpdateTest, AimStaysWithinTheConeWhileMoving) {
    struct Case {
        bool crouch;
        float degrees;
    };
    // The limits have cosines of 0.5 and 0.8, so crouching narrows the cone. The target is 90
    // degrees off the movement and lies outside both, so the aim has to settle on the edge.
    for (const Case& c : {Case{false, 60.0f}, Case{true, 36.87f}}) {
        SetUp();
        setVelocity(Ogre::Vector3(0.05f, 0.0f, 0.0f));
        soldier->setMoveDirection(Ogre::Vector3::UNIT_X);
        soldier->setCrouch(c.crouch);
        // Repeated steps give the aim time to turn as far as it may. The target is placed anew
        // from his current position, otherwise walking on would change its angle.
        for (int32_t i = 0; i < 20; ++i) {
            soldier->aim(true, soldier->getPosition() + Ogre::Vector3(0.0f, 0.0f, 10.0f));
            run();
        }
        EXPECT_NEAR(degreesBetween(soldier->getAimDirection(), soldier->getForward()), c.degrees, 0.05f) << c.crouch;
    }
}

TEST_F(FighterStatesUpdateTest, SlowRunnerUsesTheWalkingAnimationAndSteps) {
    struct Case {
        float speed;
        int32_t animation;
        int footsteps;
    };
    // Footsteps at 0, 0.45 and 0.9 s walking; every 0.3 s running.
    for (const Case& c : {Case{0.3f, 0, 3}, Case{1.0f, RUN_ANIMATION, 4}}) {
        SetUp();
        // The spec belongs to kit and outlives SetUp, so the speed is set in each case and the
        // footstep counter cleared. Both cases stay in root/0/1; the speed changes the animation
        // and the interval of the steps.
        kit.spec->SPEED = c.speed;
        kit.effects.footsteps = 0;
        soldier->setRun(true);
        soldier->setMoveDirection(Ogre::Vector3::UNIT_X);
        setVelocity(Ogre::Vector3(0.05f, 0.0f, 0.0f));
        run(60);
        EXPECT_EQ(activePath(), "root/0/1");
        EXPECT_EQ(soldier->getAnimationPlayer(0).animation(), c.animation) << c.speed;
        EXPECT_EQ(kit.effects.footsteps, c.footsteps) << c.speed;
    }
}

TEST_F(FighterStatesUpdateTest, RunningUphillHalvesTheStep) {
    float moved[2] = {0.0f, 0.0f};
    for (int32_t i = 0; i < 2; ++i) {
        SetUp();
        soldier->setRun(true);
        soldier->setMoveDirection(Ogre::Vector3::UNIT_X);
        // The second round rises 0.1 for every 0.05 forward, a steep climb, while the horizontal
        // part is the same in both rounds.
        setVelocity(Ogre::Vector3(0.05f, i == 0 ? 0.0f : 0.1f, 0.0f));
        // Read after setVelocity, so the difference covers just the movement made by the update.
        const float before = soldier->getPosition().x;
        run();
        EXPECT_EQ(activePath(), "root/0/1");
        moved[i] = soldier->getPosition().x - before;
    }
    EXPECT_NEAR(moved[1], moved[0] / 2.0f, 1e-6f);
}

}  // namespace
