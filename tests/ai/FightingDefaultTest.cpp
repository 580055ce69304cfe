/*
 * Checks what a soldier does in the default part of a fight: what he says first, when he runs from
 * danger, whom he follows or helps, and when he takes cover or boards a vehicle. Every test builds
 * a DefaultFightScene, which hangs a Fighting state under a bare parent and keeps a pointer to its
 * default sub-state. Control runs through step, which hands the parent one AI step at a time;
 * results are read from the active sub-state or from the requests the kit recorded. Some tests
 * skip the states and call the look-ups of FighterAi directly.
 */
#include "ai/FighterAi.h"
#include "ai/states/CoverStates.h"
#include "ai/states/FightingStates.h"
#include "ai/states/MovingStates.h"
#include "ai/states/VehicleStates.h"
#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/TeamInfo.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace FighterAiStates;
using TestSupport::AI_STEP;
using TestSupport::AiKit;
using TestSupport::ParentState;
using TestSupport::SPOT;

namespace {

// An AI soldier of faction 0 at the spot looking along +x in daylight, in
// his own squad or another leader's, fighting under a bare parent.
struct DefaultFightScene {
    // A member's leader stands 3 behind him and the squad is the leader's; otherwise the soldier
    // leads a squad of his own and leader stays null, so only tests that pass true may use that
    // pointer. The team info has to be set before the first step, because Fighting throws on entry
    // without a squad.
    DefaultFightScene(AiKit& kit, bool member) : kit(kit), parent(&kit.game) {
        kit.game.setDayAngle(Ogre::Math::PI);
        ai = kit.makeAiSoldier();
        soldier = ai->getCharacter();
        soldier->setPosition(SPOT);
        soldier->setFacing(Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_X);
        kit.game.getBlockGrid().getBlockAt(SPOT)->addCharacter(soldier);
        if (member) {
            leader = soldierAt(0, SPOT - Ogre::Vector3(3.0f, 0.0f, 0.0f));
            squad = kit.game.getRegistry().getOrCreateTeamInfo(leader);
            squad->join(soldier);
        } else {
            squad = kit.game.getRegistry().getOrCreateTeamInfo(soldier);
        }
        ai->setTeamInfo(squad);
        // The parent takes ownership of the state; fighting and fightingDefault merely point at it
        // and are good only as long as the parent lives.
        fighting = parent.addSubState(std::make_unique<Fighting>(ai));
        fightingDefault = fighting->getFightingDefault();
    }
    // A soldier's place is recorded three times: in his position, in his person's world block and
    // in the block's own list of characters. Keep all three on the same point, or a look through
    // the grid and a look at the soldier would disagree.
    Fighter* soldierAt(int32_t faction, const Ogre::Vector3& at) {
        Person* person = kit.makePerson();
        person->setFactionId(faction);
        Fighter* other = kit.makeSoldier(person);
        other->setPosition(at);
        person->setWorldBlock(kit.game.getBlockGrid().getBlockAt(at));
        kit.game.getBlockGrid().getBlockAt(at)->addCharacter(other);
        return other;
    }
    // The event is laid at the leader's position and in his block, and the squad update right
    // after it lets the squad take it in. Call this before the step that is meant to react to the
    // report.
    void reportCombat(int32_t faction, int32_t weaponIndex) {
        const Ogre::Vector3 at = squad->getLeader()->getPosition();
        kit.game.getBlockGrid().addCombatEvent(at, kit.game.getBlockGrid().getBlockAt(at), faction, weaponIndex);
        squad->update(0.1f);
    }
    // Asking for the same state again is how it runs: the first call enters it, later ones update
    // it by AI_STEP. Passing nullptr to changeSubState instead leaves the state.
    void step(int32_t times = 1) {
        for (int32_t i = 0; i < times; ++i)
            parent.changeSubState(fighting, AI_STEP, false);
    }
    std::vector<std::string> phrases() const {
        std::vector<std::string> said;
        for (const std::string& request : kit.requests(soldier)) {
            // The prefix with its space is 10 characters long and substr drops just as many, so
            // prefix and both numbers must change together. Of "sayPhrase enemy seen 1 -1" the
            // part "enemy seen 1 -1" remains.
            if (request.compare(0, 10, "sayPhrase ") == 0)
                said.push_back(request.substr(10));
        }
        return said;
    }

    // Held by reference, so a test must declare the kit before the scene; the scene is then
    // destroyed first.
    AiKit& kit;
    ParentState parent;
    FighterAi* ai = nullptr;
    Character* soldier = nullptr;
    Fighter* leader = nullptr;
    TeamInfo* squad = nullptr;
    Fighting* fighting = nullptr;
    FightingDefault* fightingDefault = nullptr;
};

// A leader who hears of another faction's fire names the weapon, while a report of his own faction
// keeps him silent. A member says nothing after a report, even with an enemy 15 ahead. Without a
// report both ranks have one phrase for an enemy in range and another for none, and a leader's
// phrase also depends on whether anyone has joined him.
TEST(FightingDefault, TheOpeningPhraseFollowsRankCompanyAndReport) {
    struct Case {
        bool member;
        int32_t members;      // of the soldier's own squad, when leading
        bool enemyInRange;
        int32_t reportFaction;  // -1: none
        const char* said;       // empty: nothing
    } cases[] = {
        {false, 0, true, -1, "Lone leader, open fire 1 -1"},
        {false, 1, true, -1, "Open fire 1 -1"},
        {false, 1, false, -1, "leader, enemy not seen, taking suppressed fire 1 -1"},
        {false, 0, false, -1, "Lone leader, enemy not seen, taking suppressed fire 1 -1"},
        {false, 1, false, 1, "fire opened, weapon tag = assault 0 -1"},
        {false, 1, false, 0, ""},
        {true, 0, true, 1, ""},
        {true, 0, true, -1, "enemy seen 1 -1"},
        {true, 0, false, -1, "enemy not seen, taking suppressed fire 1 -1"},
    };
    for (const Case& c : cases) {
        AiKit kit;
        DefaultFightScene scene(kit, c.member);
        // These fellows join the squad but stand 30 behind, 1 apart, so the leader has company
        // without anyone beside him.
        for (int32_t i = 0; i < c.members; ++i)
            scene.squad->join(scene.soldierAt(0, SPOT + Ogre::Vector3(-30.0f, 0.0f, float(i))));
        WeaponSpec* rifle = kit.addWeapon("rifle");
        // Only the assault tag gets a text below, and the expected phrase uses that tag although
        // sniper comes first in the list.
        rifle->tagNames = {"sniper", "assault"};
        kit.spec->texts.merge("fire opened, weapon tag = assault", "Contact, rifles!");
        if (c.enemyInRange)
            scene.soldierAt(1, SPOT + Ogre::Vector3(15.0f, 0.0f, 0.0f));
        if (c.reportFaction >= 0)
            scene.reportCombat(c.reportFaction, rifle->index);
        // Twenty steps leave room for a second phrase. As the whole list is compared below, the
        // opening has to be said exactly once.
        scene.step(20);
        ASSERT_EQ(scene.fighting->activeSubState(), scene.fightingDefault);
        const std::vector<std::string> said = scene.phrases();
        if (std::string(c.said).empty()) {
            // The streamed front() is evaluated only when the expectation fails, and then the list
            // has at least one element.
            EXPECT_TRUE(said.empty()) << said.front();
        } else {
            EXPECT_EQ(said, std::vector<std::string>{c.said}) << c.said;
        }
    }
}

// Fire coming in sends a soldier with a rifle running, not one with a blade;
// a grenade sends both.
TEST(FightingDefault, MeleeFightersRunFromGrenadesOnly) {
    struct Case {
        bool melee;
        bool grenade;
        bool runs;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, true}};
    for (const Case& c : cases) {
        AiKit kit;
        DefaultFightScene scene(kit, false);
        WeaponSpec* weapon = kit.addWeapon(c.melee ? "knife" : "rifle");
        weapon->stab_enabled = c.melee;
        Weapon* held = kit.makeWeapon(weapon);
        scene.soldier->setPrimaryWeapon(held);
        scene.soldier->setCurrentWeapon(held);
        // The fight is entered before there is any danger, so the second step shows how a soldier
        // already in the default state reacts.
        scene.step();
        ASSERT_EQ(scene.fighting->activeSubState(), scene.fightingDefault);
        if (c.grenade) {
            GrenadeSpec* spec = kit.addGrenade("grenade");
            ASSERT_NE(kit.game.spawnGrenade(spec->getIndex(), SPOT + Ogre::Vector3(5.0f, 0.0f, 0.0f),
                                            Ogre::Vector3::ZERO, true, nullptr, "", -1),
                      nullptr);
        } else {
            // Raises by hand the flag that a heard combat report would raise, so no event has to
            // be laid in the grid.
            scene.squad->setStatusFlag(true);
            // The shooter stands 15 behind a soldier looking along +x. The point given to
            // noteFired is 1 off on both axes, about 1.4 from the soldier.
            Fighter* shooter = scene.soldierAt(1, SPOT + Ogre::Vector3(-15.0f, 0.0f, 0.0f));
            shooter->setAnimationTable(&TestSupport::getFullAnimationTable());
            shooter->noteFired(SPOT + Ogre::Vector3(1.0f, 0.0f, 1.0f));
            shooter->update(1.0f / 60.0f);
        }
        scene.step();
        // Fire and grenade lead to the same state, so one comparison serves all four rows.
        EXPECT_EQ(scene.fightingDefault->activeSubState() == scene.fightingDefault->getTakingCoverFromExplosion(),
                  c.runs)
            << c.melee << c.grenade;
        // Leaves the fight while the kit, the squad and the weapon still exist.
        scene.parent.changeSubState(nullptr, AI_STEP, false);
    }
}

// Grenades count by |dx| + |dz| below the range; only armed, visible ones
// of a fuse or impact trigger; the mean position and the shortest fuse.
TEST(FightingDefault, GrenadeThreatsCountWithinTheManhattanRange) {
    AiKit kit;
    DefaultFightScene scene(kit, false);
    GrenadeSpec* timed = kit.addGrenade("timed");
    GrenadeSpec* remote = kit.addGrenade("remote");
    remote->projectile.triggerKind = ProjectileSpec::TRIGGER_REMOTE;
    auto spawn = [&](GrenadeSpec* spec, const Ogre::Vector3& offset, bool armed) {
        return kit.game.spawnGrenade(spec->getIndex(), SPOT + offset, Ogre::Vector3::ZERO, armed, nullptr, "", -1);
    };
    Ogre::Vector3 position;
    float fuse = 0.0f;
    // None of these three may count. The first is at 14 + 2 = 16, beyond 15, although its straight
    // distance is only about 14.1; the second is not armed; the third has a remote trigger.
    spawn(timed, Ogre::Vector3(14.0f, 0.0f, 2.0f), true);
    spawn(timed, Ogre::Vector3(0.0f, 0.0f, 4.0f), false);
    spawn(remote, Ogre::Vector3(2.0f, 0.0f, 0.0f), true);
    EXPECT_FALSE(scene.ai->findGrenadeThreat(15.0f, position, fuse));
    Grenade* nearer = spawn(timed, Ogre::Vector3(4.0f, 0.0f, 0.0f), true);
    nearer->setLifetime(true, 1.5f);
    // At 12 + 2 = 14 this one is in range, so two grenades count: the mean is (4 + 12) / 2 = 8
    // along x and (0 + 2) / 2 = 1 along z, and the fuse is the 1.5 set on the nearer one. The
    // three earlier grenades are still there and must not shift the mean.
    spawn(timed, Ogre::Vector3(12.0f, 0.0f, 2.0f), true);
    ASSERT_TRUE(scene.ai->findGrenadeThreat(15.0f, position, fuse));
    EXPECT_FLOAT_EQ(position.x, SPOT.x + 8.0f);
    EXPECT_FLOAT_EQ(position.z, SPOT.z + 1.0f);
    EXPECT_FLOAT_EQ(fuse, 1.5f);
}

// A hurried member runs to the leader's new target only when it moved 1 or
// more from the last one he followed.
TEST(FightingDefault, AHurriedMemberFollowsOnlyAMovedTarget) {
    AiKit kit;
    DefaultFightScene scene(kit, true);
    // Empty hands would make him a close fighter, who runs at the enemy.
    Weapon* rifle = kit.makeWeapon(kit.addWeapon("rifle"));
    scene.soldier->setPrimaryWeapon(rifle);
    scene.soldier->setCurrentWeapon(rifle);
    const Ogre::Vector3 first = SPOT + Ogre::Vector3(0.0f, 0.0f, 20.0f);
    // The same order is given twice in a row; the assertion below makes sure that the squad order
    // is then cooling down, which the rest of the test relies on.
    scene.leader->squadCommand(true, first, 0);
    scene.leader->squadCommand(true, first, 0);
    ASSERT_TRUE(scene.leader->isSquadOrderCoolingDown());
    scene.step();
    // The entry forgot any alarm; from now on the enemy is known.
    scene.ai->setAlarmPosition(SPOT + Ogre::Vector3(30.0f, 0.0f, 0.0f));
    ASSERT_EQ(scene.fighting->activeSubState(), scene.fightingDefault);
    EXPECT_EQ(scene.fightingDefault->getLastHurryTarget(), first);
    EXPECT_EQ(scene.fightingDefault->activeSubState(), scene.fightingDefault->getMoving());
    EXPECT_EQ(scene.fightingDefault->getMoving()->getTarget(), first);
    // Both shifts are measured from first. The 0.9 is ignored and leaves the last target as it
    // was, so the next order counts as a move of 1.0 and not of 0.1 from the order before it.
    for (float shift : {0.9f, 1.0f}) {
        const Ogre::Vector3 moved = first + Ogre::Vector3(shift, 0.0f, 0.0f);
        scene.leader->squadCommand(true, moved, 0);
        scene.step();
        EXPECT_EQ(scene.fightingDefault->getLastHurryTarget(), shift < 1.0f ? first : moved) << shift;
    }
}

// Without a blade he takes cover for the cover time, leaves it, and takes it
// again.
TEST(FightingDefault, WithoutABladeHeCyclesCover) {
    AiKit kit;
    DefaultFightScene scene(kit, false);
    // Equal bounds fix the cover time at 1, which leaves nothing to chance.
    kit.aiSpec().USING_COVER_MIN_TIME = 1.0f;
    kit.aiSpec().USING_COVER_MAX_TIME = 1.0f;
    Weapon* rifle = kit.makeWeapon(kit.addWeapon("rifle"));
    scene.soldier->setPrimaryWeapon(rifle);
    scene.soldier->setCurrentWeapon(rifle);
    // The squad's slot list supplies the cover: a slot at the soldier's own position, with its
    // reference point 30 ahead on the line where the enemy stands at 18.
    PositionSlot slot;
    slot.position = SPOT;
    slot.reference = SPOT + Ogre::Vector3(30.0f, 0.0f, 0.0f);
    scene.squad->getPositionSlots().push_back(slot);
    scene.soldierAt(1, SPOT + Ogre::Vector3(18.0f, 0.0f, 0.0f));
    std::vector<const State*> seen;
    for (int i = 0; i < 100; ++i) {
        scene.step();
        const State* active = scene.fightingDefault->activeSubState();
        // Only changes are noted and steps without a sub-state are skipped, so a gap between two
        // spells of the same state adds no entry.
        if (active && (seen.empty() || seen.back() != active))
            seen.push_back(active);
    }
    // An assertion rather than an expectation, because the next lines index the first three
    // entries.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], scene.fightingDefault->getTakingCover());
    EXPECT_EQ(seen[1], scene.fightingDefault->getLeavingCover());
    EXPECT_EQ(seen[2], scene.fightingDefault->getTakingCover());
}

// A leader sent to attack spreads his way to a crowded fight: by 30 x
// (soldiers near it / 12) at most, sideways only.
TEST(FightingDefault, AnAttackerSpreadsOnlyWhenTheFightIsCrowded) {
    for (int32_t crowd : {11, 24}) {
        // The shift varies from run to run, so the widest of six is kept; a single run could end
        // near 0 even with a crowd.
        float widest = 0.0f;
        for (int32_t run = 0; run < 6; ++run) {
            AiKit kit;
            DefaultFightScene scene(kit, false);
            scene.soldier->getPerson()->orderMove(SPOT, Person::ATTACK_ORDER_CLASS);
            // Above the water, which lies at 2 over the flat ground.
            const Ogre::Vector3 fight = SPOT + Ogre::Vector3(0.0f, 5.0f, 30.0f);
            kit.game.getBlockGrid().addCombatEvent(fight, kit.game.getBlockGrid().getBlockAt(fight), 1, 0);
            // The soldier himself is 30 from the fight: he does not count.
            for (int32_t i = 0; i < crowd; ++i)
                scene.soldierAt(0, fight + Ogre::Vector3(float(i % 6), 0.0f, float(i / 6)));
            scene.step();
            scene.fightingDefault->setFavorHelping(true);
            scene.step(12);
            ASSERT_EQ(scene.fightingDefault->activeSubState(), scene.fightingDefault->getMoving()) << crowd;
            const Ogre::Vector3 goal = scene.fightingDefault->getMoving()->getTarget();
            // The way from the spot to the fight runs along z, so a sideways shift may change x
            // only.
            EXPECT_FLOAT_EQ(goal.z, fight.z);
            const float side = std::fabs(goal.x - fight.x);
            // The division is in whole numbers: 11 / 12 gives 0 and allows no shift at all, 24 /
            // 12 gives 2 and allows up to 60.
            EXPECT_LE(side, crowd / 12 * 30.0f);
            widest = std::max(widest, side);
        }
        if (crowd < 12) {
            EXPECT_EQ(widest, 0.0f);
        } else {
            EXPECT_GT(widest, 5.0f);
        }
    }
}

// The fellow to help is the nearest of those who fired lately, own side and
// within 40 (|dx| + |dz|), farther than 5.
TEST(FellowToHelp, IsTheNearestFiringFellowFartherThanFive) {
    struct Fellow {
        int32_t faction;
        Ogre::Vector3 offset;
        bool fired;
    };
    // In the first row the fellow at (3, -3) wins: 3 + 3 = 6 is more than 5, though the straight
    // distance is only about 4.2. The one at 4 is too near, the one at 10 is farther off, and the
    // one at 5.5 has not fired. Exactly 5 is still too near; 20 + 21 = 41 is out of reach and 20 +
    // 19 = 39 is within it.
    struct Case {
        std::vector<Fellow> fellows;
        int32_t expected;  // index into fellows, -1 for none
    } cases[] = {
        {{{0, Ogre::Vector3(4.0f, 0.0f, 0.0f), true},
          {0, Ogre::Vector3(10.0f, 0.0f, 0.0f), true},
          {0, Ogre::Vector3(3.0f, 0.0f, -3.0f), true},
          {0, Ogre::Vector3(-5.5f, 0.0f, 0.0f), false}},
         2},
        {{{0, Ogre::Vector3(5.0f, 0.0f, 0.0f), true}}, -1},
        {{{1, Ogre::Vector3(8.0f, 0.0f, 0.0f), true}}, -1},
        {{{0, Ogre::Vector3(20.0f, 0.0f, 21.0f), true}}, -1},
        {{{0, Ogre::Vector3(20.0f, 0.0f, 19.0f), true}}, 0},
    };
    for (const Case& c : cases) {
        AiKit kit;
        DefaultFightScene scene(kit, false);
        // The soldier has fired as well, so the rows expecting nobody also show that he is not
        // picked as his own fellow.
        scene.soldier->noteFired(SPOT + Ogre::Vector3(20.0f, 0.0f, 0.0f));
        std::vector<Fighter*> fellows;
        for (const Fellow& f : c.fellows) {
            fellows.push_back(scene.soldierAt(f.faction, SPOT + f.offset));
            if (f.fired)
                fellows.back()->noteFired(SPOT + Ogre::Vector3(40.0f, 0.0f, 0.0f));
        }
        Character* expected = c.expected >= 0 ? fellows[size_t(c.expected)] : nullptr;
        EXPECT_EQ(scene.ai->findFellowToHelp(), expected) << c.fellows.front().offset;
    }
}

// The look for a vehicle waits out its timer and, finding none, waits the
// whole interval again; under a player's lead the vehicle he assigned is
// taken at once and the timer is left alone.
TEST(VehicleToEnter, TheTimerPacesTheLookUnlessAPlayerLeads) {
    // There is no vehicle in this scene, so the answers and the timer must come out the same
    // whether or not the spec uses vehicles.
    for (bool usesVehicles : {true, false}) {
        AiKit kit;
        DefaultFightScene scene(kit, false);
        kit.aiSpec().USES_VEHICLES = usesVehicles;
        EnteringVehicle* entering = scene.fightingDefault->getEnteringVehicle();
        float timer = 0.2f;
        EXPECT_FALSE(scene.ai->checkVehicleToEnter(AI_STEP, timer, *entering));
        EXPECT_FALSE(scene.ai->checkVehicleToEnter(AI_STEP, timer, *entering));
        EXPECT_NEAR(timer, 0.2f - 2.0f * AI_STEP, 1e-5f);
        // The first two calls only took AI_STEP each off the 0.2; this third one uses up the rest,
        // looks, and starts the full interval.
        EXPECT_FALSE(scene.ai->checkVehicleToEnter(AI_STEP, timer, *entering));
        EXPECT_FLOAT_EQ(timer, kit.aiSpec().CHECK_VEHICLES_WHILE_FIRE_OPEN_INTERVAL) << usesVehicles;
        EXPECT_EQ(entering->getVehicle(), nullptr);
    }
    for (bool assigned : {true, false}) {
        AiKit kit;
        DefaultFightScene scene(kit, true);
        scene.leader->setPlayerId(0);
        TestSupport::VehicleKit vehicles;
        Vehicle& vehicle = vehicles.spawn(&kit.game, vehicles.define(), SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f), 0);
        if (assigned)
            scene.leader->getVehicleRequests()[&vehicle] = scene.soldier->acquireHandle();
        EnteringVehicle* entering = scene.fightingDefault->getEnteringVehicle();
        // The timer has already run out, so a look of his own would be due. That it stays at -1,
        // and that the vehicle 10 ahead is ignored unless assigned, shows that the player's choice
        // replaces the look.
        float timer = -1.0f;
        EXPECT_EQ(scene.ai->checkVehicleToEnter(AI_STEP, timer, *entering), assigned);
        EXPECT_EQ(entering->getVehicle(), assigned ? &vehicle : nullptr);
        EXPECT_FLOAT_EQ(timer, -1.0f);
        // The map is keyed by the vehicle's address, and vehicles is destroyed before the scene
        // and the kit, so the entry is removed while the vehicle still exists.
        scene.leader->getVehicleRequests().clear();
    }
}

}  // namespace
