/*
 * Follows the Fighting state from entry to exit: the delay before it reacts, the choice and loss
 * of a target, the call for reinforcements, the choice between the default, anti-vehicle and
 * shielding sub-states, and the reload on leaving. FightingScene supplies a squad leader and a
 * parent state; a test arranges soldiers, weapons and reports around him and then calls step,
 * whose first call enters the state and later ones update it. Results are read from the state's
 * getters and from the requests the kit recorded for the soldier. FightingAgainstVehicle is also
 * run alone under the same parent, without Fighting choosing its target.
 */
#include "ai/FighterAi.h"
#include "ai/states/FightingStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/ShieldingStates.h"
#include "ai/states/WeaponStates.h"
#include "ai/steering/MoveTarget.h"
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
#include "tests/support/LogCapture.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <sstream>
#include <stdexcept>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;

namespace {

// An AI leader of faction 0 at the spot, looking along +x in full daylight,
// with his squad, and a Fighting state of his own under a bare parent.
struct FightingScene {
    // The soldier always leads here, and the squad is set before any step because entering the
    // fight without one throws. The parent owns the Fighting state; the pointer kept in the scene
    // does not.
    explicit FightingScene(AiKit& kit) : kit(kit), parent(&kit.game) {
        kit.game.setDayAngle(Ogre::Math::PI);
        ai = kit.makeAiSoldier();
        soldier = ai->getCharacter();
        soldier->setPosition(SPOT);
        soldier->setFacing(Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_X);
        kit.game.getBlockGrid().getBlockAt(SPOT)->addCharacter(soldier);
        squad = kit.game.getRegistry().getOrCreateTeamInfo(soldier);
        ai->setTeamInfo(squad);
        fighting = parent.addSubState(std::make_unique<Fighting>(ai));
    }
    // The position, the person's world block and the block's character list are set from the same
    // point and have to agree. A test that later calls only setPosition moves the soldier but
    // leaves him listed in his old block.
    Fighter* soldierAt(int32_t faction, const Ogre::Vector3& at) {
        Person* person = kit.makePerson();
        person->setFactionId(faction);
        Fighter* other = kit.makeSoldier(person);
        other->setPosition(at);
        person->setWorldBlock(kit.game.getBlockGrid().getBlockAt(at));
        kit.game.getBlockGrid().getBlockAt(at)->addCharacter(other);
        return other;
    }
    // The squad hears combat of the faction.
    void reportCombat(int32_t faction) {
        kit.game.getBlockGrid().addCombatEvent(SPOT, kit.game.getBlockGrid().getBlockAt(SPOT), faction, 0);
        squad->update(0.1f);
        // In a helper, a failed assertion returns only from the helper; the test itself goes on.
        ASSERT_TRUE(squad->getStatusFlag());
    }
    void step() { parent.changeSubState(fighting, AI_STEP, false); }
    // A secondary weapon is also entered on the person, with its index and amount, and is not
    // taken in hand. A primary weapon becomes the current one at once, and amount has no effect on
    // it.
    Weapon* giveWeapon(WeaponSpec* spec, bool secondary, int32_t amount = 1) {
        Weapon* weapon = kit.makeWeapon(spec);
        if (secondary) {
            soldier->setSecondaryWeapon(weapon);
            soldier->getPerson()->setSecondaryWeapon(spec->index);
            soldier->getPerson()->setSecondaryWeaponAmount(amount);
        } else {
            soldier->setPrimaryWeapon(weapon);
            soldier->setCurrentWeapon(weapon);
        }
        return weapon;
    }
    // Compares whole request strings, so the arguments have to be given too, as in "setReload 1".
    bool requested(const std::string& request) const {
        const auto& requests = kit.requests(soldier);
        return std::find(requests.begin(), requests.end(), request) != requests.end();
    }

    AiKit& kit;
    ParentState parent;
    FighterAi* ai = nullptr;
    Character* soldier = nullptr;
    TeamInfo* squad = nullptr;
    Fighting* fighting = nullptr;
};

// The target point of the last call request, with its index.
bool lastCallRequest(const std::vector<std::string>& requests, int32_t& index, Ogre::Vector3& at) {
    // Searches from the end so that the newest call wins. When there is none, index and at keep
    // the values the caller gave them.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        std::istringstream words(*it);
        std::string name;
        int32_t down = 0;
        words >> name;
        if (name != "requestCall")
            continue;
        // The words after the name are a flag, the call's index and the three coordinates; the
        // flag is read only to get past it.
        words >> down >> index >> at.x >> at.y >> at.z;
        return true;
    }
    return false;
}

// Without a report the first update reacts: the aim is spoiled and an enemy
// in sight is chosen at once. A report of another faction at night delays
// it 0.8 to 1.1 s; one of the own faction does not.
TEST(Fighting, ReactionTimeFollowsTheSquadsCombatReport) {
    // The same report costs 0.3 to 0.6 s by day and 0.8 to 1.1 s at night. A maximum of 0 marks
    // the rows in which the very first step must already find the enemy.
    struct Case {
        int32_t reportFaction;  // -1: none
        bool night;
        float minimum;
        float maximum;
    } cases[] = {{-1, true, 0.0f, 0.0f}, {1, true, 0.8f, 1.1f}, {1, false, 0.3f, 0.6f}, {0, true, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        AiKit kit;
        FightingScene scene(kit);
        Fighter* enemy = scene.soldierAt(1, SPOT + Ogre::Vector3(15.0f, 0.0f, 0.0f));
        if (c.reportFaction >= 0)
            scene.reportCombat(c.reportFaction);
        if (c.night)
            kit.game.setDayAngle(0.0f);
        scene.step();
        // The first step has already taken one AI_STEP off the timer; adding it back gives the
        // delay as it was drawn.
        const float delay = scene.fighting->getReactionTimer() + AI_STEP;
        if (c.maximum == 0.0f) {
            EXPECT_EQ(scene.fighting->getTarget(), enemy) << c.reportFaction;
            EXPECT_FLOAT_EQ(scene.ai->getAccuracyPenalty(), 1.0f);
            EXPECT_TRUE(scene.ai->hasAlarmPosition());
            continue;
        }
        EXPECT_GE(delay, c.minimum) << c.reportFaction << c.night;
        EXPECT_LE(delay, c.maximum) << c.reportFaction << c.night;
        int32_t steps = 1;
        // The limit of 20 ends the loop if no target is ever chosen; the step count checked below
        // would then fail.
        while (!scene.fighting->getTarget() && steps < 20) {
            EXPECT_EQ(scene.fighting->activeSubState(), nullptr);
            scene.step();
            ++steps;
        }
        // The target comes with the step that uses up the delay: a delay worth 8.5 steps is over
        // in the ninth, as 8.5 cut to 8 plus 1 gives 9.
        EXPECT_EQ(steps, int32_t(delay / AI_STEP) + 1) << delay;
        EXPECT_EQ(scene.fighting->getTarget(), enemy);
    }
}

// A dead enemy is dropped in the next update and his position forgotten; a
// living one who leaves sight stays the alarm position.
TEST(Fighting, DeadEnemiesAreForgottenAndLivingOnesRemembered) {
    for (bool dies : {true, false}) {
        AiKit kit;
        FightingScene scene(kit);
        Fighter* enemy = scene.soldierAt(1, SPOT + Ogre::Vector3(15.0f, 0.0f, 0.0f));
        scene.step();
        ASSERT_EQ(scene.fighting->getTarget(), enemy);
        // Far behind a soldier who looks along +x, and so out of his sight.
        const Ogre::Vector3 away = SPOT + Ogre::Vector3(-100.0f, 0.0f, 30.0f);
        if (dies) {
            enemy->getPerson()->setDead(true);
            scene.step();
            EXPECT_EQ(scene.fighting->getTarget(), nullptr);
            EXPECT_FALSE(scene.ai->hasAlarmPosition());
            continue;
        }
        enemy->setPosition(away);
        // Losing a living enemy is not checked after a single step, unlike a death; twelve steps
        // give the soldier time to drop him.
        for (int i = 0; i < 12; ++i)
            scene.step();
        EXPECT_EQ(scene.fighting->getTarget(), nullptr);
        EXPECT_EQ(scene.fighting->getLastTarget(), enemy);
        ASSERT_TRUE(scene.ai->hasAlarmPosition());
        // The alarm position is where the enemy is now, not the point 15 ahead where he was first
        // seen.
        EXPECT_EQ(scene.ai->getAlarmPosition(), away);
        // His position outlives the fight while he lives.
        scene.parent.changeSubState(nullptr, AI_STEP, false);
        EXPECT_TRUE(scene.ai->hasAlarmPosition());
    }
}

// Nine rounds or fewer, down to an empty magazine, bring a reload request, and ten do not. A count
// of -1 is below nine as well but must not cause one.
TEST(Fighting, LeavingReloadsAMagazineOfNineOrFewer) {
    struct Case {
        int32_t rounds;
        bool reloads;
    } cases[] = {{9, true}, {10, false}, {0, true}, {-1, false}};
    for (const Case& c : cases) {
        AiKit kit;
        FightingScene scene(kit);
        Weapon* rifle = scene.giveWeapon(kit.addWeapon("rifle"), false);
        // Set after the weapon is handed over and before the fight is entered, so this is the
        // count the soldier leaves with.
        rifle->setMagazineCount(c.rounds);
        scene.step();
        scene.parent.changeSubState(nullptr, AI_STEP, false);
        EXPECT_EQ(scene.requested("setReload 1"), c.reloads) << c.rounds;
    }
}

TEST(Fighting, EnteringWithoutASquadHalts) {
    AiKit kit;
    FightingScene scene(kit);
    scene.ai->setTeamInfo(nullptr);
    // The capture has to exist before the step, since the message is logged while the state is
    // being entered.
    TestSupport::LogCapture log;
    EXPECT_ANY_THROW(scene.step());
    EXPECT_TRUE(log.contains("CHECK: AI fighting, bad teaminfo"));
}

// Outnumbered (enemies x 1.1 rounded above the friends) the soldier calls
// in soldiers, at most 40 away along the line to where they land.
TEST(Fighting, ReinforcementsComeWhenOutnumbered) {
    // The soldier and nine fellows make ten friends. Ten enemies count as 10 x 1.1 = 11, which is
    // more; nine count as 9.9, rounded to 10, which is not. The third row keeps the numbers and
    // only moves the soldier 150 away.
    struct Case {
        int32_t enemies;
        bool calls;
        Ogre::Vector3 offset;  // of the soldier from his block
    } cases[] = {{10, true, Ogre::Vector3::ZERO},
                 {9, false, Ogre::Vector3::ZERO},
                 {10, true, Ogre::Vector3(0.0f, 0.0f, 150.0f)}};
    for (const Case& c : cases) {
        AiKit kit;
        FightingScene scene(kit);
        CharacterAiSpec& spec = kit.aiSpec();
        // Short enough that the first step already makes the check.
        spec.CHECK_REINFORCEMENT_NEED_TIME = 0.01f;
        // Only slot 4 qualifies: the strike in slot 3 is affordable but brings no soldiers, and
        // slot 5 brings soldiers but costs 50 while he has 10 points. The group is given the
        // addresses of these locals, so they must live through the step.
        CallSpec strike;
        strike.slot = 3;
        strike.buyPrice = 5.0f;
        CallSpec reinforcements;
        reinforcements.slot = 4;
        reinforcements.buyPrice = 5.0f;
        reinforcements.reinforcements = true;
        CallSpec tooDear;
        tooDear.slot = 5;
        tooDear.buyPrice = 50.0f;
        tooDear.reinforcements = true;
        kit.game.getRegistry().getFaction(0)->getSoldierGroup(0)->setCalls({&strike, &reinforcements, &tooDear});
        scene.soldier->getPerson()->setJobPoints(10.0f);
        // Lets more than the strike interval pass for the faction before the soldier asks for a
        // call.
        kit.game.getRegistry().getFaction(0)->updateCallRequests(spec.STRIKE_FREQUENCY_TIME + 1.0f);
        // Ten friends with the soldier, the enemies a block away.
        for (int32_t i = 0; i < 9; ++i)
            scene.soldierAt(0, SPOT + Ogre::Vector3(float(i) * 0.5f - 2.0f, 0.0f, 3.0f));
        for (int32_t i = 0; i < c.enemies; ++i)
            scene.soldierAt(1, SPOT + Ogre::Vector3(float(i) * 0.5f - 2.0f, 0.0f, 12.0f));
        const Ogre::Vector3 own = SPOT + c.offset;
        // Only the position changes; he stays listed in the block where he was placed, so the
        // balance of friends and enemies is still that of the crowd.
        scene.soldier->setPosition(own);
        scene.step();
        int32_t index = -1;
        Ogre::Vector3 at;
        ASSERT_EQ(lastCallRequest(kit.requests(scene.soldier), index, at), c.calls) << c.enemies;
        // Checked before the rows without a call are skipped: the timer starts over whether or not
        // one was made.
        EXPECT_FLOAT_EQ(scene.fighting->getReinforcementTimer(), spec.CHECK_REINFORCEMENT_NEED_TIME);
        if (!c.calls)
            continue;
        EXPECT_EQ(index, 4);
        EXPECT_FLOAT_EQ(at.y, own.y);
        const float reach = Ogre::Vector2(at.x - own.x, at.z - own.z).length();
        if (c.offset == Ogre::Vector3::ZERO) {
            EXPECT_LT(reach, 30.0f);
        } else {
            // From 150 away the landing point is cut to the longest distance allowed. Its z being
            // smaller than his own shows that it lies back towards the crowd.
            EXPECT_NEAR(reach, spec.CALL_REINFORCEMENTS_MAX_DISTANCE, 1e-3f);
            EXPECT_LT(at.z, own.z);
        }
    }
}

// An enemy in a halted vehicle to destroy is fought with a blast secondary;
// one moving 0.5 or more per physics step is not.
TEST(Fighting, OnlyAHaltedVehicleIsFoughtWithRockets) {
    struct Case {
        float speed;
        int32_t amount;
        bool shouldBeDestroyed;
        bool againstVehicle;
    } cases[] = {{0.0f, 1, true, true},
                 {0.49f, 1, true, true},
                 {0.5f, 1, true, false},
                 {0.0f, 0, true, false},
                 {0.0f, 1, false, false}};
    for (const Case& c : cases) {
        AiKit kit;
        FightingScene scene(kit);
        GrenadeSpec* rocket = kit.addGrenade("rocket");
        rocket->projectile.resultMode = 0;
        WeaponSpec* launcher = kit.addWeapon("launcher");
        launcher->grenade = rocket;
        // With an amount of 0 the launcher is still his secondary weapon, but the row expects the
        // default fight.
        scene.giveWeapon(launcher, true, c.amount);
        TestSupport::VehicleKit vehicles;
        VehicleSpec& tank = vehicles.define();
        tank.should_be_destroyed = c.shouldBeDestroyed;
        Vehicle& vehicle = vehicles.spawn(&kit.game, tank, SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f), 1);
        for (int32_t i = 0; i < vehicle.getTireCount(); ++i) {
            Verlet::Particle* tire = vehicle.getTire(i).particle;
            // A Verlet particle has no stored speed: its motion per step is its position minus its
            // old one. Moving the old position back by c.speed on every tire makes the whole
            // vehicle move that much along +x.
            tire->setOldPosition(tire->position() - Ogre::Vector3(c.speed, 0.0f, 0.0f));
        }
        Fighter* crew = scene.soldierAt(1, vehicle.getPosition());
        crew->setVehicle(&vehicle, 0);
        scene.step();
        // The first step has entered the fight; the target is then set by hand, so that the second
        // step chooses the sub-state for this crew member.
        scene.fighting->setTarget(crew);
        scene.step();
        // The two sub-states have different types, so one branch is cast to State* to give the
        // conditional a common type.
        const State* expected = c.againstVehicle ? static_cast<State*>(scene.fighting->getFightingAgainstVehicle())
                                                 : scene.fighting->getFightingDefault();
        EXPECT_EQ(scene.fighting->activeSubState(), expected) << c.speed << " " << c.amount;
        // The crew member gets out and the fight is left before vehicles, declared after the
        // scene, is destroyed.
        crew->setVehicle(nullptr, -1);
        scene.parent.changeSubState(nullptr, AI_STEP, false);
    }
}

// A shield carrier shields in a squad of three with nobody shielded;
// otherwise only from five fellows on, while fewer than a fifth of them do.
TEST(Fighting, ShieldsAreTakenUpWhileFewFellowsHoldOne) {
    // With nine fellows, one shield is below a fifth and two are not: 2 of 10 with the soldier is
    // exactly a fifth, 2 of 9 without him is more. Three fellows are too few, even though none of
    // them holds a shield.
    struct Case {
        int32_t members;
        int32_t fellows;   // beside the soldier
        int32_t shielded;  // of the fellows
        bool shields;
    } cases[] = {{3, 0, 0, true}, {2, 0, 0, false}, {0, 3, 0, false}, {0, 9, 1, true}, {0, 9, 2, false}};
    for (const Case& c : cases) {
        AiKit kit;
        FightingScene scene(kit);
        WeaponSpec* shieldSpec = kit.addWeapon("shield");
        // One entry in shields, even with default values, is what marks this weapon as a shield.
        shieldSpec->shields.emplace_back();
        scene.giveWeapon(shieldSpec, true);
        // Members join the squad but stand 30 behind, whereas the fellows below stand 2 behind and
        // do not join, so each row tests one of the two conditions.
        for (int32_t i = 0; i < c.members; ++i)
            scene.squad->join(scene.soldierAt(0, SPOT + Ogre::Vector3(-30.0f, 0.0f, float(i))));
        for (int32_t i = 0; i < c.fellows; ++i) {
            Fighter* fellow = scene.soldierAt(0, SPOT + Ogre::Vector3(-2.0f, 0.0f, float(i) - 4.0f));
            if (i < c.shielded) {
                Weapon* shield = kit.makeWeapon(shieldSpec);
                fellow->setSecondaryWeapon(shield);
                // A shielded fellow has the shield in hand; the soldier himself only carries his
                // as a secondary weapon.
                fellow->setCurrentWeapon(shield);
            }
        }
        Fighter* enemy = scene.soldierAt(1, SPOT + Ogre::Vector3(15.0f, 0.0f, 0.0f));
        scene.step();
        ASSERT_EQ(scene.fighting->getTarget(), enemy);
        const State* expected = c.shields ? static_cast<State*>(scene.fighting->getShielding())
                                          : scene.fighting->getFightingDefault();
        EXPECT_EQ(scene.fighting->activeSubState(), expected) << c.members << " " << c.fellows << " " << c.shielded;
        scene.parent.changeSubState(nullptr, AI_STEP, false);
    }
}

// Against a vehicle the soldier walks to it while it holds his enemy, else
// to where the enemy was last known, with the rocket layer running beside
// the walk; with neither he stays put. Leaving lets go of the button and
// the move target.
TEST(FightingAgainstVehicle, WalksToTheEnemysVehicleOrTheAlarmPosition) {
    struct Case {
        bool target;
        bool seated;
        bool alarm;
    } cases[] = {{true, true, true}, {true, false, true}, {false, false, true}, {false, false, false}};
    const Ogre::Vector3 alarm = SPOT + Ogre::Vector3(0.0f, 0.0f, 25.0f);
    for (const Case& c : cases) {
        AiKit kit;
        FightingScene scene(kit);
        TestSupport::VehicleKit vehicles;
        // The vehicle, the enemy on foot and the alarm position are three different points, so the
        // goal shows which of them was chosen.
        Vehicle& vehicle = vehicles.spawn(&kit.game, vehicles.define(), SPOT + Ogre::Vector3(20.0f, 0.0f, 10.0f), 1);
        Fighter* enemy = scene.soldierAt(1, SPOT + Ogre::Vector3(15.0f, 0.0f, 0.0f));
        if (c.seated)
            enemy->setVehicle(&vehicle, 0);
        if (c.alarm)
            scene.ai->setAlarmPosition(alarm);
        // The state is added straight under the parent and scene.fighting is never entered, so the
        // target has to be set by hand before the first step.
        FightingAgainstVehicle* fight = scene.parent.addSubState(std::make_unique<FightingAgainstVehicle>(scene.ai));
        fight->setTarget(c.target ? enemy : nullptr);
        scene.parent.changeSubState(fight, AI_STEP, false);
        // Checked for all four rows, as the weapon layer runs even when there is nowhere to walk.
        EXPECT_EQ(fight->getWeaponsRoot()->activeSubState(), fight->getWeaponsRoot()->getShootingWithRocket());
        if (!c.alarm) {
            EXPECT_EQ(fight->activeSubState(), nullptr);
        } else {
            ASSERT_EQ(fight->activeSubState(), fight->getMoving()) << c.target << c.seated;
            const Ogre::Vector3 goal = c.seated ? vehicle.getPosition() : alarm;
            EXPECT_EQ(fight->getMoving()->getTarget(), goal) << c.target << c.seated;
            EXPECT_TRUE(scene.ai->getMoveTarget()->isActive());
        }
        const std::vector<std::string>& requests = kit.requests(scene.soldier);
        // The list is held by reference and keeps growing, so its size is noted here; the search
        // below then sees only what was requested on leaving.
        const size_t before = requests.size();
        scene.parent.changeSubState(nullptr, AI_STEP, false);
        EXPECT_NE(std::find(requests.begin() + std::ptrdiff_t(before), requests.end(), "fire 0 0 0 0"), requests.end());
        EXPECT_FALSE(scene.ai->getMoveTarget()->isActive());
        EXPECT_EQ(fight->getTarget(), nullptr);
        // Takes the enemy out of the vehicle while both still exist, since vehicles is destroyed
        // before the scene.
        enemy->setVehicle(nullptr, -1);
    }
}

}  // namespace
