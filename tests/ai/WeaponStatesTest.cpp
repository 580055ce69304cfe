/*
 * Checks how an AI soldier aims, shoots, strikes, throws grenades and calls strikes, by stepping
 * one weapon state and reading the recorded button requests. A test creates an AiKit and builds a
 * WeaponScene on it, then sets up weapons, enemies and timers, steps the state and compares
 * requests and timers. The kit comes first because the scene only refers to it and must not
 * outlive it. The aim tests need no state and call computeAimPoint directly. Positions in the
 * expected requests follow from SPOT, which lies at (35, 0, 45).
 */
#include "ai/FighterAi.h"
#include "ai/states/WeaponStates.h"
#include "config/CharacterAiSpec.h"
#include "config/SoldierGroup.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "items/CallSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/VehicleKit.h"
#include "tests/support/WallPiece.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;

namespace {

// An AI soldier of faction 0 at the spot, looking along +x, leading his
// own squad.
struct WeaponScene {
    // He looks along +x, so a target with a positive x offset is in front of him. The block he is
    // added to is looked up from SPOT, the place he has just been set to; the two have to agree.
    explicit WeaponScene(AiKit& kit) : kit(kit), parent(&kit.game) {
        ai = kit.makeAiSoldier();
        soldier = ai->getCharacter();
        soldier->setPosition(SPOT);
        soldier->setFacing(Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_X);
        kit.game.getBlockGrid().getBlockAt(SPOT)->addCharacter(soldier);
        squad = kit.game.getRegistry().getOrCreateTeamInfo(soldier);
        ai->setTeamInfo(squad);
    }
    // The person gets faction 1 before the soldier is made from him. The block is set on the
    // person and the soldier is added to the block's own list, both from the same position, so
    // that the two agree.
    Fighter* enemyAt(const Ogre::Vector3& at) {
        Person* person = kit.makePerson();
        person->setFactionId(1);
        Fighter* enemy = kit.makeSoldier(person);
        enemy->setPosition(at);
        person->setWorldBlock(kit.game.getBlockGrid().getBlockAt(at));
        kit.game.getBlockGrid().getBlockAt(at)->addCharacter(enemy);
        return enemy;
    }
    // A secondary weapon is also noted in the person's record, by spec index and with an amount of
    // 1. Called for a primary and then for a secondary, it leaves the second in hand and the first
    // in its slot, which the melee test uses to have a knife behind a launcher.
    Weapon* holdWeapon(WeaponSpec* spec, bool secondary = false) {
        Weapon* weapon = kit.makeWeapon(spec);
        if (secondary) {
            soldier->setSecondaryWeapon(weapon);
            soldier->getPerson()->setSecondaryWeapon(spec->index);
            soldier->getPerson()->setSecondaryWeaponAmount(1);
        } else {
            soldier->setPrimaryWeapon(weapon);
        }
        // The hands are emptied first, so that taking up the weapon is a change whatever was held
        // before.
        soldier->setCurrentWeapon(nullptr);
        soldier->setCurrentWeapon(weapon);
        return weapon;
    }
    // Aiming without error: accuracy 1 and no penalty.
    void aimPerfectly() {
        // By the formula tested below, the miss is then at most pi/2 x (1 - (1 - 0)) = 0, so the
        // aim point no longer varies.
        kit.game.getRegistry().getFaction(0)->setAiAccuracy(1.0f);
        kit.aiSpec().ACCURACY_OFFSET = 0.0f;
    }
    // The parent takes over the state; the pointer handed back is for use while the parent lives.
    template <class T>
    T* state() {
        return parent.addSubState(std::make_unique<T>(ai));
    }
    const std::vector<std::string>& requests() { return kit.requests(soldier); }
    // Counts over the requests recorded so far, so later checks in a test see the running sum. The
    // prefix "fire 1" catches presses at whatever point and leaves out the releases, which begin
    // with "fire 0".
    int32_t count(const std::string& prefix) {
        const auto& all = requests();
        return int32_t(std::count_if(all.begin(), all.end(),
                                     [&](const std::string& r) { return r.compare(0, prefix.size(), prefix) == 0; }));
    }

    AiKit& kit;
    ParentState parent;
    FighterAi* ai = nullptr;
    Character* soldier = nullptr;
    TeamInfo* squad = nullptr;
};

// The horizontal miss never exceeds pi/2 x (1 - (accuracy - penalty x
// 0.07)) and reaches it in some direction; the height is the target's feet
// plus half his height plus 0.1.
TEST(AimPoint, TheMissAngleAndHeightFollowAccuracyAndStance) {
    // The angles follow from an accuracy of 0.94: 1 - 0.94 = 0.06 without a penalty, 1 - (0.94 -
    // 0.07) = 0.13 with a penalty of 1. The heights give 0.5 x 1.9 + 0.1 = 1.05, and for the low
    // stance 0.5 x 0.57 + 0.1 = 0.385.
    struct Case {
        float penalty;
        float height;
        float angle;
        float aimY;
    } cases[] = {{0.0f, 1.9f, Ogre::Math::HALF_PI * 0.06f, 1.05f},
                 {1.0f, 1.9f * 0.3f, Ogre::Math::HALF_PI * 0.13f, 0.385f}};
    for (const Case& c : cases) {
        AiKit kit;
        WeaponScene scene(kit);
        kit.aiSpec().ACCURACY_OFFSET = 0.0f;
        scene.ai->addAccuracyPenalty(c.penalty);
        const Ogre::Vector3 target = SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f);
        float widest = 0.0f;
        // One point says little about a miss that varies, so 400 are taken. None may go over the
        // limit, and the widest has to come within 2% of it, which shows that the limit is not
        // simply set too wide.
        for (int i = 0; i < 400; ++i) {
            const Ogre::Vector3 point = scene.ai->computeAimPoint(target, c.height, Ogre::Vector3::ZERO);
            const Ogre::Vector3 offset = point - SPOT;
            // The miss turns the aim point around the shooter without moving it nearer or farther,
            // so the horizontal distance stays 20.
            EXPECT_NEAR(Ogre::Vector2(offset.x, offset.z).length(), 20.0f, 1e-3f);
            EXPECT_NEAR(point.y, c.aimY, 1e-5f);
            // The target lies on +x, so this is the angle off the straight line; fabs treats
            // misses to either side alike.
            const float angle = std::atan2(std::fabs(offset.z), offset.x);
            EXPECT_LE(angle, c.angle + 1e-4f);
            widest = std::max(widest, angle);
        }
        EXPECT_GT(widest, c.angle * 0.98f) << c.penalty;
    }
}

// Only a target moving more than 0.1 per physics step (|dx| + |dz|) is led,
// by the bullet's flight time; a speed of 0 does not put infinity into it.
TEST(AimPoint, MovingTargetsAreLedByTheFlightTime) {
    // Velocities are per physics step. In the first case 20 / 100 = 0.2 s of flight is 12 steps at
    // 60 a second, and 12 x 0.2 = 2.4. In the second, 0.05 + 0.05 = 0.1 is not more than 0.1, so
    // there is no lead. In the third, a speed of 0 counts as 0.1: 200 s, 12000 steps, a lead of
    // 2400.
    struct Case {
        Ogre::Vector3 velocity;
        float projectileSpeed;
        Ogre::Vector3 expected;  // from the shooter
    } cases[] = {{Ogre::Vector3(0.0f, 0.0f, 0.2f), 100.0f, Ogre::Vector3(20.0f, 1.05f, 2.4f)},
                 {Ogre::Vector3(0.05f, 0.0f, 0.05f), 100.0f, Ogre::Vector3(20.0f, 1.05f, 0.0f)},
                 {Ogre::Vector3(0.0f, 0.0f, 0.2f), 0.0f, Ogre::Vector3(20.0f, 1.05f, 2400.0f)}};
    for (const Case& c : cases) {
        AiKit kit;
        WeaponScene scene(kit);
        // With the miss gone, what is left of the offset on z is the lead alone.
        scene.aimPerfectly();
        WeaponSpec* rifle = kit.addWeapon("rifle");
        rifle->projectile_speed = c.projectileSpeed;
        scene.holdWeapon(rifle);
        const Ogre::Vector3 point =
            scene.ai->computeAimPoint(SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f), 1.9f, c.velocity);
        const Ogre::Vector3 offset = point - SPOT;
        EXPECT_NEAR(offset.x, c.expected.x, 1e-2f) << c.projectileSpeed;
        EXPECT_NEAR(offset.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(offset.z, c.expected.z, 1e-2f);
    }
}

// An empty magazine is reloaded and the next try waits; a burst ends as soon
// as the magazine runs dry.
TEST(Shooting, ReloadsWhenEmptyAndStopsTheBurstWhenItRunsDry) {
    AiKit kit;
    WeaponScene scene(kit);
    Weapon* rifle = scene.holdWeapon(kit.addWeapon("rifle"));
    rifle->setMagazineCount(0);
    Fighter* enemy = scene.enemyAt(SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f));
    Shooting* shooting = scene.state<Shooting>();
    shooting->setTarget(enemy);
    scene.parent.changeSubState(shooting, AI_STEP, false);
    EXPECT_EQ(scene.count("setReload 1"), 1);
    EXPECT_EQ(scene.count("fire 1"), 0);
    // The reload starts the wait as well, so the state does not ask again at the next step.
    EXPECT_FLOAT_EQ(shooting->getWaitTimer(), kit.aiSpec().WAIT_TIME);

    // The test fills the magazine itself and steps until the wait has run out. The division is cut
    // to a whole number and the 1 added covers the rest, so the shot falls in the last step of the
    // loop: one press so far, not two.
    rifle->setMagazineCount(5);
    const int32_t waits = int32_t(kit.aiSpec().WAIT_TIME / AI_STEP) + 1;
    for (int i = 0; i < waits; ++i)
        scene.parent.changeSubState(shooting, AI_STEP, false);
    ASSERT_EQ(scene.count("fire 1"), 1);
    EXPECT_GE(shooting->getBurstTimer(), 0.1f);
    // During a burst the press is requested again at the next step, hence the second one.
    scene.parent.changeSubState(shooting, AI_STEP, false);
    EXPECT_EQ(scene.count("fire 1"), 2);
    rifle->setMagazineCount(0);
    scene.parent.changeSubState(shooting, AI_STEP, false);
    EXPECT_EQ(scene.requests().back(), "fire 0 0 0 0");
    // The pause after a burst is at least 0.6, of which this step may already have used up one
    // AI_STEP.
    EXPECT_GE(shooting->getWaitTimer(), 0.6f - AI_STEP);
}

// A melee attacker strikes what stands within 3.5 (|dx| + |dz|), less than
// 2 above or below and in front of him; a crewman hidden in his seat is
// jumped at; a blast secondary in hand is put away first; during a weapon
// change he waits. Each try is followed by a pause.
TEST(MeleeAttacking, StrikesOnlyWhatIsInReachInFront) {
    // From SPOT, an offset of (2, 0, 0) makes the request end in 37 0 45. The reach is a sum, not
    // a straight line: 1 + 2.4 = 3.4 is still inside. The limits themselves are out, so 3.5 on x
    // and a height difference of exactly 2 bring no strike. The enemy at -2 is near enough, but
    // behind him.
    struct Case {
        Ogre::Vector3 offset;  // of the enemy
        const char* situation;  // "", "hidden", "blast" or "changing"
        const char* pressed;    // the request of the try, "" for none
        bool strikes;           // the short pause of a strike follows
    } cases[] = {
        {Ogre::Vector3(2.0f, 0.0f, 0.0f), "", "fire 1 37 0 45", true},
        {Ogre::Vector3(1.0f, 0.0f, 2.4f), "", "fire 1 36 0 47.4", true},
        {Ogre::Vector3(3.5f, 0.0f, 0.0f), "", "", false},
        {Ogre::Vector3(-2.0f, 0.0f, 0.0f), "", "", false},
        {Ogre::Vector3(2.0f, 2.0f, 0.0f), "", "", false},
        {Ogre::Vector3(2.0f, 0.0f, 0.0f), "hidden", "setJump 1", false},
        {Ogre::Vector3(2.0f, 0.0f, 0.0f), "blast", "selectPrimaryWeapon 1", false},
        {Ogre::Vector3(2.0f, 0.0f, 0.0f), "changing", "", false},
    };
    for (const Case& c : cases) {
        AiKit kit;
        WeaponScene scene(kit);
        WeaponSpec* knife = kit.addWeapon("knife");
        knife->stab_enabled = true;
        scene.holdWeapon(knife);
        const std::string situation = c.situation;
        if (situation == "blast") {
            GrenadeSpec* rocket = kit.addGrenade("rocket");
            rocket->projectile.resultMode = 0;
            WeaponSpec* launcher = kit.addWeapon("launcher");
            launcher->grenade = rocket;
            // The launcher goes into his hands while the knife stays his primary, so asking for
            // the primary weapon gets him back to one he can strike with.
            scene.holdWeapon(launcher, true);
        } else if (situation == "changing") {
            scene.soldier->setStateFlag(9, true);
        }
        Fighter* enemy = scene.enemyAt(SPOT + c.offset);
        // Declared after the kit, so these vehicles go first when the case ends; the enemy is
        // taken out of his seat before that.
        TestSupport::VehicleKit vehicles;
        if (situation == "hidden") {
            VehicleSlot seat;
            seat.type = VehicleSlot::PASSENGER;
            seat.hiding = true;
            Vehicle& vehicle = vehicles.spawn(&kit.game, vehicles.defineWithSeats({seat}), SPOT + c.offset, 1);
            enemy->setVehicle(&vehicle, 0);
            // Set again after he has taken the seat, so the distance is the one the case names,
            // wherever the seat lies.
            enemy->setPosition(SPOT + c.offset);
        }
        MeleeAttacking* melee = scene.state<MeleeAttacking>();
        melee->setTarget(enemy);
        scene.parent.changeSubState(melee, AI_STEP, false);
        const std::string pressed = c.pressed;
        // Each of the three requests must occur once if the expected one begins with it, and
        // otherwise not at all. For "fire 1 37 0 45" that means one press and neither a jump nor a
        // weapon change; an empty expectation matches none of them.
        for (const char* request : {"fire 1", "setJump 1", "selectPrimaryWeapon"})
            EXPECT_EQ(scene.count(request), pressed.compare(0, std::strlen(request), request) == 0 ? 1 : 0)
                << c.offset << situation << " " << request;
        if (!pressed.empty()) {
            EXPECT_EQ(scene.requests().back(), pressed) << c.offset << situation;
        }
        // Jumping at a crewman and changing weapons are followed by the same WAIT_TIME as a try
        // that does nothing; MELEE_ATTACK_WAIT_TIME belongs to strikes.
        EXPECT_FLOAT_EQ(melee->getAttackTimer(),
                        c.strikes ? kit.aiSpec().MELEE_ATTACK_WAIT_TIME : kit.aiSpec().WAIT_TIME)
            << c.offset << situation;
        enemy->setVehicle(nullptr, -1);
    }
}

// A strike holds the button until the next try finds the enemy out of reach.
TEST(MeleeAttacking, LetsGoOfTheButtonOnceTheEnemyIsOutOfReach) {
    AiKit kit;
    WeaponScene scene(kit);
    Fighter* enemy = scene.enemyAt(SPOT + Ogre::Vector3(2.0f, 0.0f, 0.0f));
    MeleeAttacking* melee = scene.state<MeleeAttacking>();
    melee->setTarget(enemy);
    scene.parent.changeSubState(melee, AI_STEP, false);
    ASSERT_EQ(scene.count("fire 1"), 1);
    ASSERT_TRUE(scene.soldier->isFirePressed());
    enemy->setPosition(SPOT + Ogre::Vector3(6.0f, 0.0f, 0.0f));
    // The number of steps in which the pause after the strike runs out. Up to the last of them the
    // button stays down although the enemy has already gone, since the distance is looked at again
    // only with the next try.
    const int32_t pause = int32_t(kit.aiSpec().MELEE_ATTACK_WAIT_TIME / AI_STEP) + 1;
    for (int32_t i = 0; i < pause - 1; ++i)
        scene.parent.changeSubState(melee, AI_STEP, false);
    EXPECT_TRUE(scene.soldier->isFirePressed());
    scene.parent.changeSubState(melee, AI_STEP, false);
    EXPECT_EQ(scene.requests().back(), "fire 0 0 0 0");
    EXPECT_EQ(scene.count("fire 1"), 1);
    // Letting go is not a strike, so the ordinary wait follows.
    EXPECT_FLOAT_EQ(melee->getAttackTimer(), kit.aiSpec().WAIT_TIME);
}

// The enemy shot at now and those within 15 of him (n) decide: nothing at
// the window's ends or alone, a held grenade for 2 or 3, a strike call from
// 4 on when the faction has been quiet long enough and one is affordable.
TEST(WeaponsRoot, GrenadesAndStrikesFollowDistanceAndGroupSize) {
    // 13 and 25 are the window's ends and already outside it. The last two cases differ only in
    // the faction's quiet time: four enemies bring a call once it has passed, and get the grenade
    // while it has not.
    struct Case {
        float distance;
        int32_t group;  // enemies, the target among them
        bool quietFaction;
        const char* expected;  // "throw", "call" or "none"
    } cases[] = {{13.0f, 2, true, "none"},  {25.0f, 2, true, "none"},  {20.0f, 1, true, "none"},
                 {20.0f, 2, true, "throw"}, {20.0f, 3, true, "throw"}, {20.0f, 4, true, "call"},
                 {20.0f, 4, false, "throw"}};
    for (const Case& c : cases) {
        AiKit kit;
        WeaponScene scene(kit);
        kit.giveGrenades(scene.soldier, 2, 4);
        // The slot 7 reappears in the expected request. The price of 1 is covered by the 10 job
        // points given below, so a missing call is never a matter of cost.
        CallSpec strike;
        strike.slot = 7;
        strike.buyPrice = 1.0f;
        strike.rounds.emplace_back();
        kit.game.getRegistry().getFaction(0)->getSoldierGroup(0)->setCalls({&strike});
        scene.soldier->getPerson()->setJobPoints(10.0f);
        // Puts the faction's clock one second past STRIKE_FREQUENCY_TIME; without this no quiet
        // time has built up and the call is held back.
        if (c.quietFaction)
            kit.game.getRegistry().getFaction(0)->updateCallRequests(kit.aiSpec().STRIKE_FREQUENCY_TIME + 1.0f);
        const Ogre::Vector3 at = SPOT + Ogre::Vector3(c.distance, 0.0f, 0.0f);
        Fighter* enemy = scene.enemyAt(at);
        // The others stand 2, 4 and 6 along z from the target, well within 15 of him.
        for (int32_t i = 1; i < c.group; ++i)
            scene.enemyAt(at + Ogre::Vector3(0.0f, 0.0f, 2.0f * float(i)));
        WeaponsRoot* weapons = scene.state<WeaponsRoot>();
        // Enter, update and exit are called directly, as the target and the grenade timer are set
        // between entering and the first update. A timer of -1 makes the try due at once.
        weapons->callEnter();
        weapons->setTarget(enemy);
        weapons->setGrenadeTimer(-1.0f);
        weapons->callUpdate(AI_STEP);
        // Requests are recorded as text, so the expected point is written out the same way: a
        // distance of 20 gives 55 0 45.
        std::ostringstream point;
        point << at.x << " " << at.y << " " << at.z;
        const std::string expected = c.expected;
        EXPECT_EQ(scene.count("throwGrenade 1 " + point.str()), expected == "throw" ? 1 : 0) << c.distance << c.group;
        EXPECT_EQ(scene.count("requestCall 1 7 " + point.str()), expected == "call" ? 1 : 0) << c.distance << c.group;
        if (expected == "throw") {
            // The hold begins and is counted down within the same update, hence one AI_STEP less.
            EXPECT_FLOAT_EQ(weapons->getHoldTimer(), kit.aiSpec().GRENADE_THROW_HOLD_TIME - AI_STEP);
        }
        if (expected == "none") {
            // With nothing thrown or called the timer is not set anew and stays below 0, so the
            // next update may try again.
            EXPECT_LT(weapons->getGrenadeTimer(), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(weapons->getGrenadeTimer(), kit.aiSpec().THROW_GRENADE_TIME_INTERVAL_MAX);
        }
        weapons->callExit();
    }
}

// A wall 10 along a 20 line blocks the rocket; one 17 along does not, the
// last 4 before the aim point not counting.
TEST(ShootingWithRocket, OnlyAWallWellBeforeTheTargetBlocksTheShot) {
    for (float wallAt : {10.0f, 17.0f}) {
        AiKit kit;
        WeaponScene scene(kit);
        // Keeps the line of fire straight along +x, so the place where the wall crosses it does
        // not vary.
        scene.aimPerfectly();
        GrenadeSpec* rocket = kit.addGrenade("rocket");
        rocket->projectile.resultMode = 0;
        WeaponSpec* launcher = kit.addWeapon("launcher");
        launcher->grenade = rocket;
        scene.holdWeapon(launcher, true)->setMagazineCount(1);
        Fighter* enemy = scene.enemyAt(SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f));
        // The wall reaches 3 to either side of the line of fire, its middle 0.25 beyond wallAt.
        // With the last 4 of 20 left out, the line counts up to 16: a wall at 10.25 is on that
        // part, one at 17.25 is past it.
        const Ogre::Vector3 middle = SPOT + Ogre::Vector3(wallAt + 0.25f, 0.0f, 0.0f);
        std::unique_ptr<StaticObject> wall = TestSupport::makeWallPiece(
            &kit.game, middle - Ogre::Vector3(0.0f, 0.0f, 3.0f), middle + Ogre::Vector3(0.0f, 0.0f, 3.0f), 5.0f);
        kit.game.getBlockGrid().getBlockAt(middle)->addStaticObject(wall.get());
        ShootingWithRocket* shooting = scene.state<ShootingWithRocket>();
        shooting->setTarget(enemy);
        scene.parent.changeSubState(shooting, AI_STEP, false);
        const bool fires = wallAt > 15.0f;
        EXPECT_EQ(scene.count("fire 1"), fires ? 1 : 0) << wallAt;
        if (fires) {
            EXPECT_FLOAT_EQ(shooting->getHoldTimer(), kit.aiSpec().SHOOTING_AGAINST_VEHICLE_BURST_TIME);
        } else {
            // A blocked shot is put off, not given up: the state waits out WAIT_TIME before it
            // tries again.
            EXPECT_FLOAT_EQ(shooting->getWaitTimer(), kit.aiSpec().WAIT_TIME);
        }
        // The block was given the wall's bare address and has to forget it here: the wall is
        // destroyed at the end of this pass, before the kit with its grid.
        kit.game.getBlockGrid().getBlockAt(middle)->clearStaticContent();
    }
}

}  // namespace
