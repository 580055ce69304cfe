/*
 * Exercises the combat side of the game through its public calls: bullet sweeps, explosions,
 * stabs, spawning and expiry of items, launches, vehicle impacts and the bookkeeping of deaths.
 * The shared fixture builds an application, a flat world and the lists the game reads, and its
 * helpers put soldiers, shields, walls and crates at exact points. A test then makes one call and
 * looks for its effect in the objects, in the recorded metagame lines, in the counted interaction
 * events or in the captured log. Much of the checking is geometric, with distances chosen just
 * inside and just outside a limit, so moving an object by a few hundredths can change what a case
 * proves. The fixture's members depend on the order they are declared in, both while it is built
 * and while it is taken down.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "config/CharacterSpec.h"
#include "config/StaticObjectSpec.h"
#include "core/RandomGenerator.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/Skeleton.h"
#include "definitions/BulletSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/Trigger.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/Modifiers.h"
#include "definitions/WeaponSpec.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/ItemSlot.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Bullet.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/ApplyingInteraction.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedMetaGame.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::ApplyingInteraction;
using TestSupport::LogCapture;

namespace {

// One step is about 0.0167 s, which turns the loops below into times: 6 steps are 0.1 s and 13
// steps about 0.217 s.
const float BATTLE_STEP = 1.0f / 60.0f;
// On the flat 600 world the blocks are 20 wide: this is the middle of
// block (3, 4).
const Ogre::Vector3 BATTLE_SPOT(70.0f, 0.0f, 90.0f);

// Keeps the metagame's kill and death events as lines.
class DeathEventRecorder : public TestSupport::ScriptedMetaGame {
public:
    // A null killer is written as "none", so a death without a cause can be told from a credited
    // one. A rifle kill by shooting reads "character_kill killer rifle 1".
    void sendCharacterKillEvent(const Person* killer, const Person*, const std::string& key,
                                int32_t method) override {
        lines.push_back("character_kill " + std::string(killer ? "killer " : "none ") + key + " " +
                        std::to_string(method));
    }
    void sendCharacterDieEvent(const Person*) override { lines.push_back("character_die"); }
    void sendPlayerKillEvent(int32_t killer, int32_t target, const std::string&, int32_t method) override {
        lines.push_back("player_kill " + std::to_string(killer) + " " + std::to_string(target) + " " +
                        std::to_string(method));
    }
    void sendPlayerDieEvent(int32_t machineId, int32_t flag) override {
        lines.push_back("player_die " + std::to_string(machineId) + " " + std::to_string(flag));
    }
    // Matches at the start of a line only, because rfind with position 0 cannot look further in. A
    // prefix that ends in a number also matches longer numbers: "player_kill 0 1 2" would count
    // "player_kill 0 1 20" as well.
    int count(const std::string& prefix) const {
        int found = 0;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                ++found;
        return found;
    }
    // Lines stand in the order of the calls, and some tests compare the whole list, so an extra or
    // swapped event fails them. Tests with several phases clear it in between.
    std::vector<std::string> lines;
};

// Notes the impacts a sweep hands over instead of acting on them.
class ImpactProbe : public Bullet {
public:
    // Since the overrides only take notes, nothing is damaged or used up by a hit, and one probe
    // can be swept through the same scene again and again.
    void onTerrainHit(const Ogre::Vector3& position, const Ogre::Vector3&) override { note("ground", position); }
    void onVehicleHit(Vehicle*, const Ogre::Vector3& point, const Ogre::Vector3&) override { note("vehicle", point); }
    void onVehicleShieldHit(Vehicle*, const Ogre::Vector3& point, const Ogre::Vector3&, int32_t) override {
        note("vehicle shield", point);
    }
    // The flag tells a stop from a passage: false means the shot met the object but went through
    // it, which is noted under a kind of its own.
    void onStaticObjectHit(StaticObject*, const Ogre::Vector3& point, const Ogre::Vector3&, bool hit) override {
        note(hit ? "static" : "static passed", point);
    }
    // Keeps the soldier too, so a test can tell which of two bodies was hit. This list grows on
    // body hits alone, so its indices do not run along with those of kinds and points.
    void onCharacterHit(Character* character, const Ogre::Vector3& point, const Ogre::Vector3&, int32_t) override {
        note("body", point);
        hitCharacters.push_back(character);
    }
    void onCharacterShieldHit(Character*, const Ogre::Vector3& point, const Ogre::Vector3&, int32_t) override {
        note("shield", point);
    }
    // The one place that appends to kinds and points, which keeps the two lists the same length:
    // entry i of both belongs to the same impact.
    void note(const std::string& kind, const Ogre::Vector3& point) {
        kinds.push_back(kind);
        points.push_back(point);
    }
    std::vector<std::string> kinds;
    std::vector<Ogre::Vector3> points;
    std::vector<Character*> hitCharacters;
};

// Soldiers, items and walls on flat ground at height 0, with the events
// applied on the game side and the metagame's kill events recorded.
struct BattleStage : ::testing::Test {
    // The body runs once the members below exist, so the game can be pointed at the fixture's own
    // interaction and item particles here.
    BattleStage() {
        GameTestAccess::interaction(kit.game) = &events;
        GameTestAccess::itemParticles(kit.game) = &items;
    }
    // Runs before any member is destroyed. Shields leave their holders' hands while soldiers,
    // weapons and particles all still exist, then the kit lets go of what it listed.
    ~BattleStage() override {
        for (Fighter* holder : shieldHolders)
            holder->setCurrentWeapon(nullptr);
        kit.releaseListed();
        // The events member is declared after the kit and is therefore destroyed first. Without
        // giving the kit's own interaction back, the game would hold a pointer to a dead object
        // while it is being torn down.
        GameTestAccess::interaction(kit.game) = kit.interaction.get();
    }

    // Adds the faction on first use only, so tests may ask for soldiers of one side repeatedly or
    // add the faction themselves beforehand.
    Fighter* soldierAt(const Ogre::Vector3& position, int32_t faction = 0) {
        if (!kit.game.getRegistry().getFaction(faction))
            kit.addFaction(faction);
        return kit.placeSoldier(position, faction);
    }
    // A soldier bullets can hit: the kit's skeleton has bones but no hit
    // volumes, so this one gets a spine from the pelvis to the head (0.15
    // around the bones, 0.75 to 1.95 above his feet).
    Fighter* targetAt(const Ogre::Vector3& position, int32_t faction = 1) {
        Fighter* soldier = soldierAt(position, faction);
        soldier->getSkeleton()->addStick(TestSupport::SoldierModel::ANCHOR_BONE, 0);
        return soldier;
    }
    // A weapon in the world at the point whose one shield is a cube of half
    // size 1 around it.
    Weapon* shieldAt(const Ogre::Vector3& centre) {
        // Made at the first request and then shared by later shields. Tests without shields thus
        // keep the weapon list to themselves, which matters where they count on their own weapon
        // having index 0.
        if (!shieldSpec) {
            shieldSpec = kit.addWeapon("shield");
            shieldSpec->shields.emplace_back();
            shieldSpec->shields.back().setBox(Ogre::AxisAlignedBox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f));
        }
        Weapon* weapon = kit.makeWeapon(shieldSpec);
        weapon->setPosition(centre);
        // The shield's place in the world follows from the weapon's position, so the update has to
        // come after setPosition; otherwise the cube would stay where it was before.
        weapon->updateShieldTransforms();
        return weapon;
    }
    // A soldier holding a shield at the point: shown, so that his pose and
    // the shield stay where they are put.
    Fighter* shieldHolderAt(const Ogre::Vector3& position, const Ogre::Vector3& shield, int32_t faction) {
        Fighter* soldier = targetAt(position, faction);
        // The fixture owns the held weapon through this list; the soldier gets the plain pointer,
        // which the destructor takes from him again.
        heldShields.emplace_back(shieldAt(shield));
        Weapon* weapon = heldShields.back().get();
        soldier->setCurrentWeapon(weapon);
        shieldHolders.push_back(soldier);
        soldier->makeVisible();
        // Placed a second time on purpose: whatever taking the weapon in hand and showing the
        // soldier did to its position, the shield ends exactly at the requested point.
        weapon->setPosition(shield);
        weapon->updateShieldTransforms();
        return soldier;
    }
    // A user's soldier on the machine, named after it.
    void makeUser(int32_t machineId, Character* soldier) {
        // Machine ids count from 0, so machine 1 needs two entries. The entries must exist before
        // the name is written into the list by index.
        GameTestAccess::addMachines(kit.game, machineId + 1);
        GameTestAccess::userInitData(kit.game)[size_t(machineId)].name = "player" + std::to_string(machineId);
        kit.game.setUserCharacter(machineId, soldier);
    }
    // A box wall with its centre at the point, entered into its block.
    StaticObject* wallAt(const Ogre::Vector3& centre, const Ogre::Vector3& half, float transparency = 0.0f) {
        // The fixture owns the wall and the block receives a bare pointer. Because the list holds
        // pointers to separate objects, earlier walls keep their address when it grows.
        statics.emplace_back(new StaticObject(&kit.game));
        StaticObject* object = statics.back().get();
        object->setShapeType(StaticObject::SHAPE_BOX);
        // The second argument is half the size: a wall centred 5 ahead with 0.1 along x has its
        // near face at 4.9. Tests that need an exact hit distance shift the centre by this half.
        object->setLocalBox(Ogre::AxisAlignedBox(-half, half));
        Ogre::Matrix4 transform = Ogre::Matrix4::IDENTITY;
        transform.makeTrans(centre);
        object->setPlacement(transform, transform.inverse(), Ogre::Quaternion::IDENTITY, centre);
        object->setCollides(true);
        object->setTransparency(transparency);
        // Entered only in the block that holds its centre, even if the box reaches over the edge
        // into the next one.
        kit.game.getBlockGrid().getBlockAt(centre)->addStaticObject(object);
        return object;
    }
    // A destructible crate of the specification's flags.
    StaticObject* crateAt(const Ogre::Vector3& centre, bool onBlast, bool onStab) {
        // The specification is kept beside the crate because the crate is given a pointer to it.
        // The crate itself is a cube with a half size of 0.3, measured from its centre.
        objectSpecs.emplace_back(new StaticObjectSpec());
        objectSpecs.back()->destroy_on_blast = onBlast;
        objectSpecs.back()->destroy_on_stab = onStab;
        StaticObject* crate = wallAt(centre, Ogre::Vector3(0.3f));
        crate->setSpecification(objectSpecs.back().get());
        crate->setDestructible(true);
        return crate;
    }
    // A grenade whose blast has the state and damage.
    GrenadeSpec* blast(int32_t state, float damage = 1.0f, float radius = 5.0f) {
        // The running number gives every blast of a test its own key, so several can be defined
        // side by side.
        GrenadeSpec* spec = kit.addGrenade("blast" + std::to_string(++blasts));
        // Takes the last place of the projectile list, so it has to follow addGrenade directly:
        // with three entries listed, the new blast is number 2. Explosions are looked up by this
        // index.
        spec->projectile.index = int32_t(kit.game.getContent().getProjectileSpecs().size()) - 1;
        // In the tests below state 1 kills a soldier, 2 breaks a crate and 4 leaves it whole.
        spec->projectile.characterState = state;
        spec->projectile.blastDamage = damage;
        spec->projectile.blastRadius = radius;
        return spec;
    }

    // Declared first, so it is built before the other members and destroyed after them, and log
    // lines written in between are captured.
    LogCapture capture;
    Application application;
    // A plain pointer kept for reading: the application owns the recorder from the next member on,
    // so the fixture must not delete it.
    DeathEventRecorder* recorder = new DeathEventRecorder();
    // The value is of no interest. The comma expression makes the hand-over run during member
    // initialisation, so the metagame is in place before the kit is built on the application.
    bool linked = (application.setMetaGameInterface(std::unique_ptr<MetaGameInterface>(recorder)), true);
    TestSupport::SoldierKit kit{600.0f, &application};
    // Needs the kit's game and so must stay below the kit.
    ApplyingInteraction events{&kit.game};
    Verlet::ParticleSystem items{1, 1.0f};
    TestSupport::VehicleKit vehicleKit;
    std::vector<std::unique_ptr<StaticObject>> statics;
    std::vector<std::unique_ptr<StaticObjectSpec>> objectSpecs;
    int blasts = 0;
    WeaponSpec* shieldSpec = nullptr;
    // Put down before the item particles go.
    std::vector<Fighter*> shieldHolders;
    // Declared after the item particles, so these weapons are destroyed before that system is.
    std::vector<std::unique_ptr<Weapon>> heldShields;
};

TEST(GameBattleNamesTest, FirstGrenadeAndCarryItemOfAProgramAreNumberOne) {
    // A fresh process: the counters start there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process and has to end it, so the comparison is turned into an
    // exit status: 0 when both names are right, 1 otherwise. In the threadsafe style the child
    // starts the test program anew, so items made by earlier tests cannot have advanced the
    // numbering.
    EXPECT_EXIT(
        {
            Game game(nullptr);
            GrenadeSpec grenade;
            CarryItemSpec item;
            std::unique_ptr<Grenade> first(game.createGrenade(&grenade));
            std::unique_ptr<CarryItem> carried(game.createCarryItem(&item));
            std::exit(first->getName() == "Grenade1" && carried->getName() == "CarryItem1" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BattleStage, SpawnedGrenadesKeepTheirIdsAndHoldersGetThemUnarmed) {
    GrenadeSpec* spec = kit.addGrenade("grenade");
    spec->projectile.index = 0;
    // The last argument is the wanted id, and -1 asks for the next free one. The two grenades made
    // this way get consecutive ids.
    Grenade* running = kit.game.spawnGrenade(0, BATTLE_SPOT, Ogre::Vector3::ZERO, true, nullptr, "", -1);
    ASSERT_NE(running, nullptr);
    Grenade* next = kit.game.spawnGrenade(0, BATTLE_SPOT, Ogre::Vector3::ZERO, true, nullptr, "", -1);
    EXPECT_EQ(next->getId(), running->getId() + 1);
    // An id of 0 is a real id and is kept as given, not taken as a request for a new one.
    EXPECT_EQ(kit.game.spawnGrenade(0, BATTLE_SPOT, Ogre::Vector3::ZERO, true, nullptr, "", 0)->getId(), 0);
    EXPECT_TRUE(running->isArmed());
    EXPECT_FLOAT_EQ(running->getLifetime(), spec->projectile.time_to_live);

    Fighter* holder = soldierAt(BATTLE_SPOT);
    // The same arguments as for the first grenade, armed flag included; the holder alone makes the
    // difference between lying armed and resting unarmed in a hand.
    Grenade* held = kit.game.spawnGrenade(0, BATTLE_SPOT, Ogre::Vector3::ZERO, true, holder, "", -1);
    EXPECT_EQ(holder->getGrenadeInHand(), held);
    EXPECT_FALSE(held->isArmed());
    // The four are the two numbered by the game, the one with id 0 and the one in the hand, which
    // is listed like the others.
    EXPECT_EQ(kit.game.getRegistry().getGrenades().size(), 4u);

    // Content may name a grenade that does not exist: nothing is made.
    EXPECT_EQ(kit.game.spawnGrenade(7, BATTLE_SPOT, Ogre::Vector3::ZERO, true, nullptr, "", -1), nullptr);
    // The log line shows that the call gave up because of the specification, which the null result
    // alone would not tell.
    EXPECT_TRUE(capture.contains("ERROR, invalid grenade specification"));
    EXPECT_EQ(kit.game.spawnCarryItem(7, BATTLE_SPOT, Ogre::Vector3::ZERO, "", -1), nullptr);
    EXPECT_TRUE(capture.contains("ERROR, invalid item specification"));
}

TEST_F(BattleStage, ExpiredItemsLeaveInTheirUpdate) {
    kit.addGrenade("grenade")->projectile.index = 0;
    Grenade* first = kit.game.spawnGrenade(0, BATTLE_SPOT, Ogre::Vector3::ZERO, false, nullptr, "", -1);
    Grenade* second = kit.game.spawnGrenade(0, BATTLE_SPOT, Ogre::Vector3::ZERO, false, nullptr, "", -1);
    // 0.001 is shorter than one step of about 0.0167, so a single update ends the first grenade,
    // while 5.0 keeps the second far from its end.
    first->setLifetime(true, 0.001f);
    second->setLifetime(true, 5.0f);
    kit.game.updateItems(BATTLE_STEP);
    ASSERT_EQ(kit.game.getRegistry().getGrenades().size(), 1u);
    EXPECT_EQ(kit.game.getRegistry().getGrenades()[0], second);
    EXPECT_LT(second->getLifetime(), 5.0f);

    // A carry item out of every block expires in its collision pass and is
    // gone after the next update.
    kit.addCarryItem("crate");
    CarryItem* lost = kit.game.spawnCarryItem(0, Ogre::Vector3(-50.0f, 1.0f, -50.0f), Ogre::Vector3::ZERO, "", -1);
    ASSERT_NE(lost, nullptr);
    // The id is remembered now because the item is gone after the second update, when the pointer
    // may no longer be followed; the registry is asked by id instead.
    const int32_t lostId = lost->getId();
    kit.game.updateItems(BATTLE_STEP);
    // Expiry and removal are two steps: after the first update the item is marked but still
    // exists, so reading it here is allowed.
    EXPECT_TRUE(lost->isExpired());
    kit.game.updateItems(BATTLE_STEP);
    EXPECT_EQ(kit.game.getRegistry().findCarryItem(lostId), nullptr);
}

TEST_F(BattleStage, LooseWeaponsExpireAfterTheirTimeInTheOpen) {
    WeaponSpec* spec = kit.addWeapon("rifle");
    // 0.05 s is three steps, and the loop below runs six, so the weapon's time is well over by
    // then without the test hanging on the exact step.
    spec->dropParameters.time_to_live_out_in_the_open = 0.05f;
    Weapon* weapon = kit.game.spawnWeapon(0, BATTLE_SPOT, Ogre::Vector3::ZERO, "", 33);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->getId(), 33);
    EXPECT_TRUE(weapon->isDropped());
    EXPECT_TRUE(kit.game.hasWeapon(weapon));
    std::vector<Weapon*> near;
    kit.game.gatherFreeWeaponsNearBlock(kit.game.getBlockGrid().getBlockAt(BATTLE_SPOT), near);
    EXPECT_EQ(near.size(), 1u);
    for (int i = 0; i < 6; ++i)
        kit.game.updateItems(BATTLE_STEP);
    EXPECT_FALSE(kit.game.hasWeapon(weapon));
    // The vector still holds the pointer from the first search. That it comes back empty also
    // shows that the search clears its result list before filling it.
    kit.game.gatherFreeWeaponsNearBlock(kit.game.getBlockGrid().getBlockAt(BATTLE_SPOT), near);
    EXPECT_TRUE(near.empty());
}

TEST_F(BattleStage, SweepTakesTheNearestHitAndTheGroundBeforeFartherWalls) {
    kit.addWeapon("rifle");
    ImpactProbe probe;
    probe.attach(&kit.game);
    // The step ends under the ground: the ground is hit at 0.9 of it even
    // with a wall at 0.95.
    const Ogre::Vector3 from = BATTLE_SPOT + Ogre::Vector3(0.0f, 1.0f, 0.0f);
    const Ogre::Vector3 to = BATTLE_SPOT + Ogre::Vector3(10.0f, -0.5f, 0.0f);
    // The shot falls 1.5 over 10 along x, from height 1 to -0.5, and so crosses height 0 at two
    // thirds of the step. The hit is nevertheless expected at the fixed share of 0.9, about 9.1 of
    // the 10.11 length, where the line is already 0.35 under the ground.
    const Ogre::Vector3 direction = (to - from).normalisedCopy();
    const float length = (to - from).length();
    // The added 0.05 equals the wall's half thickness and brings its near face, not its centre, to
    // 0.95 of the way.
    wallAt(from + direction * (0.95f * length) + Ogre::Vector3(0.05f, 0.0f, 0.0f), Ogre::Vector3(0.05f, 2.0f, 2.0f));
    kit.game.sweepBullet(&probe, from, to);
    ASSERT_EQ(probe.kinds.size(), 1u);
    EXPECT_EQ(probe.kinds[0], "ground");
    EXPECT_NEAR(probe.points[0].distance(from), 0.9f * length, 1e-3f);

    // A wall nearer than that is hit.
    wallAt(from + direction * (0.5f * length) + Ogre::Vector3(0.05f, 0.0f, 0.0f), Ogre::Vector3(0.05f, 2.0f, 2.0f));
    // The first wall and the ground are still in the way, so this sweep has three candidates, at
    // 0.5, 0.9 and 0.95, and the wall at 0.5 must win.
    kit.game.sweepBullet(&probe, from, to);
    EXPECT_EQ(probe.kinds.back(), "static");
}

TEST_F(BattleStage, TransparentWallsLetTheirShareThrough) {
    ImpactProbe probe;
    probe.attach(&kit.game);
    // A transparency of 0.3 is the share of shots let through. The shots run level at height 1, so
    // the ground never takes part.
    wallAt(BATTLE_SPOT + Ogre::Vector3(5.0f, 1.0f, 0.0f), Ogre::Vector3(0.1f, 2.0f, 2.0f), 0.3f);
    // A fixed seed makes the run repeat the same draws, so the count cannot fail now and then by
    // chance.
    seedRandom(7);
    const Ogre::Vector3 from = BATTLE_SPOT + Ogre::Vector3(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 1000; ++i)
        kit.game.sweepBullet(&probe, from, from + Ogre::Vector3(10.0f, 0.0f, 0.0f));
    int passed = 0;
    for (const std::string& kind : probe.kinds)
        passed += kind == "static passed" ? 1 : 0;
    // One note per shot, stopped or passed: a passage is reported too, and no shot reports the
    // wall twice.
    EXPECT_EQ(probe.kinds.size(), 1000u);
    // 1000 shots at 0.3 give 300 on average with a spread of about 14.5, so 50 leaves more than
    // three times the spread as room.
    EXPECT_NEAR(passed, 300, 50);
}

TEST_F(BattleStage, EqualDistancesGoToBodyStaticGroundVehicleShieldVehicleShieldInTurn) {
    // One bit for each kind of candidate, so a case is a set of them. From the second case to the
    // sixth the previous winner is left out, which makes the next in rank come forward; the last
    // sets a body against a shield alone.
    enum { BODY = 1, STATIC = 2, GROUND = 4, VEHICLE = 8, SHIELD = 16, VEHICLE_SHIELD = 32 };
    struct Case {
        int kinds;
        const char* winner;
    };
    // Every candidate of a case starts 9 along a shot 10 long: the ground
    // (0.9 of the step) when the shot runs under it, a body, a wall, a
    // vehicle, a soldier's shield and a vehicle's turret shield.
    const Case cases[] = {
        {BODY | STATIC | GROUND | VEHICLE | SHIELD | VEHICLE_SHIELD, "body"},
        {STATIC | GROUND | VEHICLE | SHIELD | VEHICLE_SHIELD, "static"},
        {GROUND | VEHICLE | SHIELD | VEHICLE_SHIELD, "ground"},
        {VEHICLE | SHIELD | VEHICLE_SHIELD, "vehicle"},
        {SHIELD | VEHICLE_SHIELD, "shield"},
        {VEHICLE_SHIELD, "vehicle shield"},
        {BODY | SHIELD, "body"},
    };
    kit.addFaction(1);
    // Its bounds, 0.1 wider than the collision box, start 1 before it.
    VehicleSpec& vehicleSpec = vehicleKit.define();
    // With the 0.1 of the bounds added, the front face lies at -1.0 along x, so a vehicle placed
    // at 72 is met at 71, the common face.
    vehicleSpec.collisionBox.setMinimum(-0.9f, 0.0f, -1.4f);
    ImpactProbe probe;
    probe.attach(&kit.game);
    float lane = 70.0f;
    for (const Case& c : cases) {
        // Each case gets a lane of its own, 6 apart, because the objects of earlier cases stay in
        // the world and must not reach the next shot.
        lane += 6.0f;
        // A shot at -0.5 is under the ground along its whole length, which brings the ground in as
        // a candidate at 0.9 of 10, again 9. At height 1 it stays out of the tie.
        const float height = (c.kinds & GROUND) ? -0.5f : 1.0f;
        const Ogre::Vector3 from(62.0f, height, lane);
        const Ogre::Vector3 face(71.0f, height, lane);
        if (c.kinds & BODY)
            targetAt(face + Ogre::Vector3(0.15f, -1.2f, 0.0f));
        if (c.kinds & STATIC)
            wallAt(face + Ogre::Vector3(0.5f, 0.0f, 0.0f), Ogre::Vector3(0.5f, 1.0f, 1.0f));
        if (c.kinds & SHIELD)
            shieldHolderAt(Ogre::Vector3(50.0f, height - 1.2f, lane), face + Ogre::Vector3(1.0f, 0.0f, 0.0f), 1);
        if (c.kinds & (VEHICLE | VEHICLE_SHIELD)) {
            // Only its turret's shield lies on the shot when the body is
            // behind it.
            const float x = (c.kinds & VEHICLE) ? 72.0f : 50.0f;
            Vehicle& vehicle = vehicleKit.spawn(&kit.game, vehicleSpec, Ogre::Vector3(x, height - 0.75f, lane));
            // The vehicle has to be in the game's list to count among the candidates of the sweep.
            // Tests that hand a vehicle straight to the call they check do without this entry.
            GameTestAccess::vehicles(kit.game).push_back(&vehicle);
            if (c.kinds & VEHICLE_SHIELD)
                vehicle.addTurret(shieldAt(face + Ogre::Vector3(1.0f, 0.0f, 0.0f)));
        }
        // The probe collects over all cases, so a case looks at the growth by one and at the last
        // entry.
        const size_t before = probe.kinds.size();
        kit.game.sweepBullet(&probe, from, from + Ogre::Vector3(10.0f, 0.0f, 0.0f));
        ASSERT_EQ(probe.kinds.size(), before + 1) << c.winner;
        EXPECT_EQ(probe.kinds.back(), c.winner) << c.kinds;
        // Exactly 9 along: the tie is a real one.
        EXPECT_EQ(probe.points.back().x, face.x) << c.kinds;
    }
}

TEST_F(BattleStage, FriendsBoxesAreNarrowerWithoutFriendlyFire) {
    struct Case {
        int32_t faction;
        bool friendlyFire;
        float offset;
        bool enemyHit;
    };
    // A shot along x passes a soldier 5 ahead at the offset, beside his
    // spine, and meets an enemy 10 ahead in the middle: the enemy is hit
    // only when the nearer soldier's box is missed, 0.6 wide for an enemy
    // and 0.45 for a friend of the shooter while friendly fire is off.
    const Case cases[] = {
        {0, false, 0.44f, false}, {0, false, 0.46f, true},  {0, true, 0.46f, false},
        {0, true, 0.61f, true},   {1, false, 0.59f, false}, {1, false, 0.61f, true},
    };
    kit.addFaction(1);
    Person* shooter = kit.makePerson();
    shooter->setFactionId(0);
    ImpactProbe probe;
    probe.attach(&kit.game);
    // Friend or enemy is judged from the bullet's owner, so the probe needs a shooter with a
    // faction before the first sweep.
    probe.setOwner(shooter);
    float lane = 70.0f;
    for (const Case& c : cases) {
        lane += 5.0f;
        kit.game.getMatchSettings().friendly_fire = c.friendlyFire;
        // Every offset is larger than the spine's 0.15, so the nearer soldier himself is never
        // struck; just his box can get in the way.
        targetAt(Ogre::Vector3(67.0f, 0.0f, lane + c.offset), c.faction);
        Fighter* enemy = targetAt(Ogre::Vector3(72.0f, 0.0f, lane), 1);
        const Ogre::Vector3 from(62.0f, 1.2f, lane);
        const size_t before = probe.kinds.size();
        kit.game.sweepBullet(&probe, from, from + Ogre::Vector3(20.0f, 0.0f, 0.0f));
        // When the shot enters the nearer soldier's box but misses his spine, no impact is noted
        // at all: he was chosen as the target, and the enemy behind him is not tried instead. So
        // 0.44 for a friend ends with no new entry, and 0.46 lets the shot reach the enemy.
        if (!c.enemyHit) {
            EXPECT_EQ(probe.kinds.size(), before) << c.faction << " " << c.offset;
            continue;
        }
        ASSERT_EQ(probe.kinds.size(), before + 1) << c.faction << " " << c.offset;
        EXPECT_EQ(probe.kinds.back(), "body");
        EXPECT_EQ(probe.hitCharacters.back(), enemy);
    }
}

TEST_F(BattleStage, ShieldsBeforeTheBodyAreHitAndFriendsOnlyWhenTeamKillsCount) {
    struct Case {
        int32_t faction;
        bool teamKills;
        float shieldAhead;
        const char* hit;
    };
    // The holder stands 10 along the shot with a shield cube (half size 1)
    // centred that far before him: 1.5 covers him, -1.5 stands behind him.
    const Case cases[] = {
        {1, false, 1.5f, "shield"},
        {1, false, -1.5f, "body"},
        {0, false, 1.5f, "body"},
        {0, true, 1.5f, "shield"},
    };
    kit.addFaction(1);
    Person* shooter = kit.makePerson();
    shooter->setFactionId(0);
    ImpactProbe probe;
    probe.attach(&kit.game);
    probe.setOwner(shooter);
    float lane = 70.0f;
    for (const Case& c : cases) {
        lane += 5.0f;
        // The rule for friends' shields hangs on this setting. Friendly fire, which decides the
        // width of the boxes in the test above, is left as it is here.
        kit.game.getMatchSettings().team_kills_as_score = c.teamKills;
        const Ogre::Vector3 feet(72.0f, 0.0f, lane);
        // Shield ahead is measured towards the shooter. At 1.5 the cube spans 69.5 to 71.5 and is
        // met 7.5 along, before the spine at about 9.85; at -1.5 it begins at 72.5, behind the
        // body. In the third case the cube is in front, yet the friend's shield is ignored and the
        // shot goes on to his body.
        shieldHolderAt(feet, feet + Ogre::Vector3(-c.shieldAhead, 1.2f, 0.0f), c.faction);
        const Ogre::Vector3 from(62.0f, 1.2f, lane);
        const size_t before = probe.kinds.size();
        kit.game.sweepBullet(&probe, from, from + Ogre::Vector3(20.0f, 0.0f, 0.0f));
        ASSERT_EQ(probe.kinds.size(), before + 1) << c.faction << " " << c.shieldAhead;
        EXPECT_EQ(probe.kinds.back(), c.hit) << c.faction << " " << c.shieldAhead;
    }
}

TEST_F(BattleStage, BlastsRespectCoverAndFactions) {
    GrenadeSpec* spec = blast(1);
    const Ogre::Vector3 behind = BATTLE_SPOT + Ogre::Vector3(3.0f, 0.0f, 0.0f);
    // Wall halves between the blast and the soldiers, one per case.
    struct Case {
        float transparency;
        bool reached;
    };
    // The pair closes in on the limit: at half transparency a wall still covers the soldier, at
    // 0.6 it no longer does.
    const Case cases[] = {{0.5f, false}, {0.6f, true}};
    for (const Case& c : cases) {
        Fighter* soldier = soldierAt(behind);
        StaticObject* wall = wallAt(BATTLE_SPOT + Ogre::Vector3(1.5f, 1.0f, 0.0f), Ogre::Vector3(0.1f, 3.0f, 3.0f),
                                    c.transparency);
        kit.game.createExplosion(1, spec->getIndex(), BATTLE_SPOT + Ogre::Vector3(0.0f, 1.0f, 0.0f), nullptr);
        EXPECT_EQ(soldier->isDead(), c.reached) << c.transparency;
        // Clears the scene for what follows: a broken wall gives no cover, and 50 away the soldier
        // is far outside the radius of 5.
        wall->setIntact(false);
        soldier->setPosition(BATTLE_SPOT + Ogre::Vector3(0.0f, 0.0f, 50.0f));
    }

    // Different factions only: the cause's own side is spared.
    spec->projectile.blastFactionCompare = 1;
    // The cause stands within the radius too, at 4. Friend and enemy are both 2 from the centre,
    // on opposite sides, so only their faction can explain a different outcome.
    Fighter* cause = soldierAt(BATTLE_SPOT + Ogre::Vector3(0.0f, 0.0f, 4.0f), 0);
    Fighter* friendSoldier = soldierAt(BATTLE_SPOT + Ogre::Vector3(0.0f, 0.0f, -2.0f), 0);
    Fighter* enemy = soldierAt(BATTLE_SPOT + Ogre::Vector3(0.0f, 0.0f, 2.0f), 1);
    kit.game.createExplosion(1, spec->getIndex(), BATTLE_SPOT, cause->getPerson());
    EXPECT_FALSE(friendSoldier->isDead());
    EXPECT_TRUE(enemy->isDead());
    // Without a cause every soldier in range is reached.
    kit.game.createExplosion(1, spec->getIndex(), BATTLE_SPOT, nullptr);
    EXPECT_TRUE(friendSoldier->isDead());
}

TEST_F(BattleStage, ExperiencedSoldiersTakeEveryPartOfABlast) {
    GrenadeSpec* spec = blast(1, 2.5f);
    kit.spec->EXPERIENCE_BLASTS_MULTIPLIED = true;
    // His carried item turns death into a wound, and stays.
    CarryItemSpec* vest = kit.addCarryItem("vest");
    // Changes result state 1 into 3. Because the soldier survives each part, the number of wounds
    // shows how many parts arrived; a first deadly one would have ended the count.
    CharacterStateModifier modifier;
    modifier.set(1, 3, false);
    vest->modifiers.projectile_blast_result.push_back(modifier);
    Fighter* soldier = soldierAt(BATTLE_SPOT + Ogre::Vector3(2.0f, 0.0f, 0.0f));
    ItemSlot slot;
    // Index 0 is the vest, the first carry item this test adds, and the amount of 1 makes it a
    // worn one.
    slot.index = 0;
    slot.amount = 1;
    soldier->getPerson()->setItemSlot(4, slot);
    kit.game.createExplosion(1, spec->getIndex(), BATTLE_SPOT, nullptr);
    // A damage of 2.5 comes out as three wounds: two whole parts and the remaining 0.5, which
    // counts like a full one.
    EXPECT_EQ(events.count("woundCharacter", soldier), 3);
    EXPECT_FALSE(soldier->isDead());
    EXPECT_EQ(events.count("blastCharacter"), 0);
}

TEST_F(BattleStage, BlastsBreakObjectsUnlessTheyHeal) {
    StaticObject* crate = crateAt(BATTLE_SPOT + Ogre::Vector3(2.0f, 0.3f, 0.0f), true, false);
    // The healing blast has to come first. After the breaking one the crate would be gone, and
    // there would be nothing left to show that healing spares it.
    kit.game.createExplosion(1, blast(4)->getIndex(), BATTLE_SPOT, nullptr);
    EXPECT_TRUE(crate->isIntact());
    kit.game.createExplosion(1, blast(2)->getIndex(), BATTLE_SPOT, nullptr);
    EXPECT_FALSE(crate->isIntact());

    // The explosion sits just above the ground it was set off near.
    kit.game.createExplosion(1, blast(0)->getIndex(), BATTLE_SPOT + Ogre::Vector3(0.0f, -0.2f, 0.0f), nullptr);
    // The first two arguments together pick the specification. Without a match the call logs the
    // pair and gives up.
    kit.game.createExplosion(7, 0, BATTLE_SPOT, nullptr);
    EXPECT_TRUE(capture.contains("create explosion, no specification found for 7 and 0, cancelling"));
}

TEST_F(BattleStage, StabsReachBreakAndDisarm) {
    Fighter* attacker = soldierAt(BATTLE_SPOT);
    kit.addFaction(1);
    Fighter* near = soldierAt(BATTLE_SPOT + Ogre::Vector3(1.7f, 0.0f, 0.0f), 1);
    Fighter* far = soldierAt(BATTLE_SPOT + Ogre::Vector3(1.9f, 0.0f, 0.0f), 1);
    // Within 1.5 of the point lowered by 0.5, and just beyond.
    const Ogre::Vector3 point = BATTLE_SPOT + Ogre::Vector3(0.0f, 0.5f, 0.0f);
    // Lowered by 0.5 the point falls on the battle spot itself, so the crates are 1.4 and 1.6
    // away. The farther one has its near face at 1.3 and still stays whole: the reach is measured
    // to the centre.
    StaticObject* close = crateAt(BATTLE_SPOT + Ogre::Vector3(-1.4f, 0.0f, 0.0f), false, true);
    StaticObject* beyond = crateAt(BATTLE_SPOT + Ogre::Vector3(0.0f, 0.0f, -1.6f), false, true);
    GrenadeSpec* mine = kit.addGrenade("mine");
    mine->projectile.index = 0;
    mine->projectile.triggerKind = ProjectileSpec::TRIGGER_REMOTE;
    mine->can_be_disarmed = true;
    Grenade* grenade = kit.game.spawnGrenade(0, point + Ogre::Vector3(0.0f, 0.0f, 1.0f), Ogre::Vector3::ZERO, true,
                                             nullptr, "", -1);
    // The victim, the crate and the grenade lie on different sides of the attacker, so the stab
    // reaches all round and not just forward. For soldiers the limit lies between 1.7 and 1.9.
    kit.game.stab(attacker, point, -1);
    EXPECT_TRUE(near->isDead());
    EXPECT_FALSE(far->isDead());
    EXPECT_FALSE(close->isIntact());
    EXPECT_TRUE(beyond->isIntact());
    EXPECT_FALSE(grenade->isArmed());
}

TEST_F(BattleStage, TeamKillsAndSuicidesPayTheirPairs) {
    RewardConfig& rewards = kit.game.getContent().getRewardConfig();
    // The amounts are different powers of ten, so a sum tells which rewards were paid and how
    // often: 12 is two fellow kills and one suicide, and neither 100 nor 1000 is in it.
    rewards.getReward(RewardConfig::FELLOW_KILLED_IN_EXPLOSION).rp.setAmount(1.0f);
    rewards.getReward(RewardConfig::SELF_SUICIDE).rp.setAmount(10.0f);
    rewards.getReward(RewardConfig::SELF_KILLED).rp.setAmount(100.0f);
    rewards.getReward(RewardConfig::ENEMY_KILLED_IN_EXPLOSION).rp.setAmount(1000.0f);
    GrenadeSpec* spec = blast(1);
    Fighter* thrower = soldierAt(BATTLE_SPOT);
    Fighter* mate = soldierAt(BATTLE_SPOT + Ogre::Vector3(30.0f, 0.0f, 0.0f));
    makeUser(0, thrower);
    makeUser(1, mate);

    // The mate first: a team kill.
    kit.game.blastKillCharacter(mate, Ogre::Vector3::UNIT_X, 1.0f, 3.0f, thrower->getPerson(), 1, spec->getIndex());
    EXPECT_FLOAT_EQ(thrower->getPerson()->getJobPoints(), 1.0f);
    EXPECT_EQ(kit.game.getUserStats()[0].getTeamkills(), 1);
    // The victim is a user as well and receives the reward for having been killed, 100, while the
    // thrower gets the 1 for a fellow.
    EXPECT_FLOAT_EQ(mate->getPerson()->getJobPoints(), 100.0f);
    EXPECT_EQ(recorder->count("player_kill 0 1 2"), 1);
    // Remembered so that the suicide can be shown to add nothing to the feed.
    const size_t feedLines = kit.hud.messages.size();
    EXPECT_GE(feedLines, 1u);

    // Then himself: equal ids, no feed line, a team kill and a suicide.
    recorder->lines.clear();
    kit.game.blastKillCharacter(thrower, Ogre::Vector3::UNIT_X, 1.0f, 3.0f, thrower->getPerson(), 1,
                                spec->getIndex());
    EXPECT_EQ(recorder->count("player_kill 0 0 2"), 1);
    EXPECT_EQ(kit.hud.messages.size(), feedLines);
    // The second kill pays the fellow reward again and the suicide on top: 1 from before, then 1
    // and 10. The 100 for being killed is not paid to someone who killed himself.
    EXPECT_FLOAT_EQ(thrower->getPerson()->getJobPoints(), 1.0f + 1.0f + 10.0f);
    EXPECT_EQ(kit.game.getUserStats()[0].getTeamkills(), 2);
    EXPECT_EQ(recorder->count("character_die"), 1);
    EXPECT_EQ(recorder->count("player_die 0 0"), 1);
}

TEST_F(BattleStage, DeathsTellTheMetagameWhatHappened) {
    kit.addFaction(1);
    Fighter* player = soldierAt(BATTLE_SPOT);
    makeUser(0, player);
    Fighter* ai = soldierAt(BATTLE_SPOT + Ogre::Vector3(5.0f, 0.0f, 0.0f), 1);
    // The shown name differs from the key by its capital letter, so the recorded "rifle" proves
    // that the key is sent to the metagame.
    kit.addWeapon("rifle")->name = "Rifle";
    kit.game.shootKillCharacter(ai, 0, Ogre::Vector3::UNIT_X, player->getPerson(), 0, 0);
    EXPECT_TRUE(ai->isDead());
    // The whole list is compared: the kill comes before the death, and since the victim is no user
    // there is no player line.
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"character_kill killer rifle 1", "character_die"}));

    // A driverless vehicle: nobody is paid or told, the victim still dies
    // with the drive-over sound.
    recorder->lines.clear();
    Fighter* walker = soldierAt(BATTLE_SPOT + Ogre::Vector3(0.0f, 0.0f, 5.0f), 1);
    // The test gives the soldier's specification a drive-over sound, so that there is an entry to
    // play when he dies.
    SoundEntry driveOver;
    driveOver.key = CHARACTER_SOUND_DEATH_BY_DRIVE_OVER;
    ASSERT_NE(walker->getCharacterSpec(), nullptr);
    walker->getCharacterSpec()->sounds.add(driveOver);
    kit.game.runOverCharacter(walker, Ogre::Vector3::UNIT_X, nullptr);
    EXPECT_TRUE(walker->isDead());
    EXPECT_EQ(recorder->lines, std::vector<std::string>{"character_die"});
    ASSERT_FALSE(kit.sounds.playedKeys().empty());
    EXPECT_EQ(kit.sounds.playedKeys().back(), CHARACTER_SOUND_DEATH_BY_DRIVE_OVER);

    // A forced death: player_die with flag 1 and nothing else.
    recorder->lines.clear();
    kit.game.killCharacterForced(player, 1);
    EXPECT_TRUE(player->isDead());
    // The flag is passed through unchanged; the suicide in the test above reported 0 in the same
    // place.
    EXPECT_EQ(recorder->lines, std::vector<std::string>{"player_die 0 1"});
}

TEST_F(BattleStage, LaunchesFromInsideAVehicleIgnoreItForAMoment) {
    GrenadeSpec* shell = kit.addGrenade("shell");
    // An impact trigger makes the grenade react to what it touches, so a launch from within the
    // vehicle's box depends on that vehicle being left out at first.
    shell->projectile.triggerKind = ProjectileSpec::TRIGGER_IMPACT;
    WeaponSpec* launcher = kit.addWeapon("launcher");
    launcher->grenade = shell;
    Vehicle& vehicle = vehicleKit.spawn(&kit.game, vehicleKit.define(), BATTLE_SPOT);
    GameTestAccess::vehicles(kit.game).push_back(&vehicle);
    Fighter* gunner = soldierAt(BATTLE_SPOT);
    gunner->setVehicle(&vehicle, 0);

    const Ogre::Vector3 inside = vehicle.getPosition() + Ogre::Vector3(0.0f, 0.8f, 0.0f);
    kit.game.launchProjectile(inside, Ogre::Vector3(0.0f, 0.0f, 0.3f), gunner, launcher->getIndex(), -1);
    ASSERT_EQ(kit.game.getRegistry().getGrenades().size(), 1u);
    Grenade* grenade = kit.game.getRegistry().getGrenades()[0];
    EXPECT_EQ(grenade->getIgnoredVehicle(), &vehicle);
    EXPECT_EQ(grenade->getThrower(), gunner->getPerson());
    EXPECT_EQ(grenade->getSourceWeaponIndex(), launcher->getIndex());
    // 13 steps are about 0.217 s. The ignored vehicle must be forgotten by then, or the grenade
    // could never hit it on a later contact.
    for (int i = 0; i < 13; ++i)
        grenade->update(BATTLE_STEP);
    EXPECT_EQ(grenade->getIgnoredVehicle(), nullptr);

    // From outside the box it meets the vehicle at once.
    kit.game.launchProjectile(inside + Ogre::Vector3(0.0f, 0.0f, 5.0f), Ogre::Vector3::ZERO, gunner,
                              launcher->getIndex(), -1);
    EXPECT_EQ(kit.game.getRegistry().getGrenades().back()->getIgnoredVehicle(), nullptr);
    // He leaves the seat while both he and the vehicle still exist, so neither keeps a pointer to
    // the other into the teardown.
    gunner->setVehicle(nullptr, -1);

    // A weapon that fires no grenade launches nothing.
    kit.game.launchProjectile(inside, Ogre::Vector3::ZERO, nullptr, kit.addWeapon("rifle")->getIndex(), -1);
    // Still the two from before, so the third call added none; the log gives the reason.
    EXPECT_EQ(kit.game.getRegistry().getGrenades().size(), 2u);
    EXPECT_TRUE(capture.containsText("it fires no projectile"));
}

TEST_F(BattleStage, VehicleImpactsPushLightVehiclesAlikeAndHurtNearOnes) {
    std::vector<Ogre::Vector3> moves;
    for (float mass : {1.0f, 2.0f, 4.0f}) {
        VehicleSpec& spec = vehicleKit.define();
        spec.mass = mass;
        // The number of results so far serves as the loop index and puts the vehicles 0, 20 and 40
        // along x, each with an impact of its own.
        const Ogre::Vector3 at = BATTLE_SPOT + Ogre::Vector3(20.0f * float(moves.size()), 0.0f, 0.0f);
        Vehicle& vehicle = vehicleKit.spawn(&kit.game, spec, at);
        const Ogre::Vector3 before = vehicle.getSupportPoint(0);
        kit.game.handleVehicleImpact(&vehicle, at + Ogre::Vector3(-2.0f, 0.5f, 0.0f), 6.0f, 2.0f, 0.0f, 1.0f,
                                     nullptr, false);
        moves.push_back(vehicle.getSupportPoint(0) - before);
    }
    EXPECT_GT(moves[0].length(), 0.0f);
    // Masses 1 and 2 move the same way and 4 moves less, so below a certain mass, at least 2 and
    // under 4, being lighter brings no stronger push.
    EXPECT_NEAR(moves[0].distance(moves[1]), 0.0f, 1e-5f);
    EXPECT_LT(moves[2].length(), moves[0].length());

    // 3 from the blast it is hurt though no support point is in reach.
    Vehicle& near = vehicleKit.spawn(&kit.game, vehicleKit.define(), BATTLE_SPOT + Ogre::Vector3(0.0f, 0.0f, 40.0f));
    const float health = near.getHealth();
    // The offset along x and the fourth argument change together. At 3.6 the health stays as it
    // was and at 3.0 it drops, so the limit for damage lies between the two.
    kit.game.handleVehicleImpact(&near, near.getPosition() + Ogre::Vector3(3.6f, 0.0f, 0.0f), 0.1f, 3.6f, 0.2f, 1.0f,
                                 nullptr, false);
    EXPECT_FLOAT_EQ(near.getHealth(), health);
    kit.game.handleVehicleImpact(&near, near.getPosition() + Ogre::Vector3(3.0f, 0.0f, 0.0f), 0.1f, 3.0f, 0.2f, 1.0f,
                                 nullptr, false);
    EXPECT_LT(near.getHealth(), health);
    // A null vehicle is accepted: the call logs a warning and returns.
    kit.game.handleVehicleImpact(nullptr, BATTLE_SPOT, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, false);
    EXPECT_TRUE(capture.contains("WARNING, handling vehicle impact, invalid vehicle"));
}

TEST_F(BattleStage, SeatsHideTheirCrewAndWrecksGiveNoCover) {
    GrenadeSpec* spec = blast(1);
    VehicleSlot hiding;
    hiding.hiding = true;
    VehicleSlot open;
    open.type = VehicleSlot::PASSENGER;
    // Seat numbers follow the order of this list, so 0 is the hiding seat and 1 the open one.
    Vehicle& vehicle = vehicleKit.spawn(&kit.game, vehicleKit.defineWithSeats({hiding, open}), BATTLE_SPOT);
    Fighter* hidden = soldierAt(BATTLE_SPOT + Ogre::Vector3(2.0f, 0.0f, 0.0f));
    hidden->setVehicle(&vehicle, 0);
    std::vector<Character*> crew = {hidden};
    const std::vector<StaticObject*> none;
    // Called directly with its own lists of soldiers and walls, so cover is exactly what the test
    // passes in. With no walls given and the blast 2 away, only the seat can have saved him.
    kit.game.blastCharacters(BATTLE_SPOT, crew, 5.0f, none, spec->projectile, 1, spec->getIndex(), nullptr);
    EXPECT_FALSE(hidden->isDead());

    // Broken, the vehicle lets the blast reach its passenger through a wall.
    Fighter* passenger = soldierAt(BATTLE_SPOT + Ogre::Vector3(3.0f, 0.0f, 0.0f));
    passenger->setVehicle(&vehicle, 1);
    StaticObject* wall = wallAt(BATTLE_SPOT + Ogre::Vector3(1.5f, 1.0f, 0.0f), Ogre::Vector3(0.1f, 3.0f, 3.0f));
    const std::vector<StaticObject*> walls = {wall};
    crew = {passenger};
    kit.game.blastCharacters(BATTLE_SPOT, crew, 5.0f, walls, spec->projectile, 1, spec->getIndex(), nullptr);
    EXPECT_FALSE(passenger->isDead());
    // Below zero the vehicle counts as broken. The next blast repeats the one before it argument
    // for argument, so the wreck alone explains why the passenger now dies behind the same wall.
    vehicle.setHealth(-1.0f, nullptr);
    ASSERT_TRUE(vehicle.isBroken());
    kit.game.blastCharacters(BATTLE_SPOT, crew, 5.0f, walls, spec->projectile, 1, spec->getIndex(), nullptr);
    EXPECT_TRUE(passenger->isDead());
    // Both leave their seats before the teardown, as soldiers and vehicle belong to different
    // owners.
    hidden->setVehicle(nullptr, -1);
    passenger->setVehicle(nullptr, -1);
}

TEST_F(BattleStage, PointBlankHitsNeverListTheBullet) {
    BulletSpec bullet;
    ImpactTrigger* trigger = new ImpactTrigger();
    trigger->staticObjectCollider = true;
    bullet.projectile.setTrigger(trigger);
    // The bullet's specification lives on the test's stack while the weapon stays in the game's
    // content, so this pointer has to be taken back before the test ends.
    kit.addWeapon("rifle")->bullet = &bullet;
    const Ogre::Vector3 muzzle = BATTLE_SPOT + Ogre::Vector3(0.0f, 1.0f, 0.0f);
    // The wall's face is 0.9 ahead and the shot is 2.0 long, so it is struck within the firing
    // call itself, before the bullet would be listed.
    wallAt(muzzle + Ogre::Vector3(1.0f, 0.0f, 0.0f), Ogre::Vector3(0.1f, 1.0f, 1.0f));
    kit.game.fireBullet(muzzle, Ogre::Vector3(2.0f, 0.0f, 0.0f), nullptr, 0);
    EXPECT_TRUE(kit.game.getRegistry().getBullets().empty());
    // Into the open it flies on, fired as weapon 0 for an unknown index.
    kit.game.fireBullet(muzzle, Ogre::Vector3(0.0f, 0.0f, 2.0f), nullptr, 9);
    ASSERT_EQ(kit.game.getRegistry().getBullets().size(), 1u);
    EXPECT_EQ(kit.game.getRegistry().getBullets()[0]->getSpec(), &bullet);
    // The unknown index is kept on the bullet as it was given; only the specification is borrowed
    // from weapon 0.
    EXPECT_EQ(kit.game.getRegistry().getBullets()[0]->getWeaponIndex(), 9);
    kit.game.updateBullets(BATTLE_STEP);
    EXPECT_EQ(kit.game.getRegistry().getBullets().size(), 1u);
    // Undoes the link made above. The flying bullet also points to the local specification, so the
    // loop then removes what is left, always the first entry until the list is empty.
    GameTestAccess::weaponSpecs(kit.game)[0]->bullet = nullptr;
    while (!kit.game.getRegistry().getBullets().empty())
        kit.game.getRegistry().removeBulletAt(kit.game.getRegistry().getBullets()[0], 0);
}

TEST_F(BattleStage, ExplosionsSitJustAboveTheGround) {
    struct Case {
        float height;
        float expected;
    };
    // The combat event marks where the explosion went off.
    const Case cases[] = {{0.3f, 0.35f}, {-0.2f, 0.05f}, {0.6f, 0.6f}};
    for (const Case& c : cases) {
        // Emptied for every case, so the last event can only come from the explosion about to be
        // made.
        GameTestAccess::combatEvents(kit.game).clear();
        kit.game.createExplosion(1, blast(0)->getIndex(), BATTLE_SPOT + Ogre::Vector3(0.0f, c.height, 0.0f),
                                 nullptr);
        ASSERT_FALSE(GameTestAccess::combatEvents(kit.game).empty());
        EXPECT_NEAR(GameTestAccess::combatEvents(kit.game).back().position.y, c.expected, 1e-4f) << c.height;
    }
}

TEST_F(BattleStage, ItemsLyingStillMeetNeitherWallsNorTheGround) {
    kit.addCarryItem("crate");
    wallAt(BATTLE_SPOT + Ogre::Vector3(0.0f, 1.0f, 0.0f), Ogre::Vector3(0.5f, 0.5f, 0.5f));
    struct Case {
        Ogre::Vector3 at;
        bool forced;
        bool moved;
    };
    // Inside the wall, then under the ground; forced, both are met.
    const Case cases[] = {{BATTLE_SPOT + Ogre::Vector3(0.2f, 1.0f, 0.0f), false, false},
                          {BATTLE_SPOT + Ogre::Vector3(5.0f, -0.5f, 0.0f), false, false},
                          {BATTLE_SPOT + Ogre::Vector3(0.2f, 1.0f, 0.0f), true, true},
                          {BATTLE_SPOT + Ogre::Vector3(5.0f, -0.5f, 0.0f), true, true}};
    for (const Case& c : cases) {
        // Spawned with no velocity, which is what makes the item count as lying still. A fresh one
        // is made for each case, because a forced pass moves it away from its point.
        CarryItem* item = kit.game.spawnCarryItem(0, c.at, Ogre::Vector3::ZERO, "", -1);
        ASSERT_NE(item, nullptr);
        kit.game.collideItem(item, false, c.forced, nullptr);
        // Compared with a small tolerance, so rounding in the stored position is not taken for a
        // push.
        EXPECT_EQ(item->getPosition().distance(c.at) > 1e-4f, c.moved) << c.at << (c.forced ? " forced" : "");
    }
}

TEST_F(BattleStage, ReceivedBulletsFlyOnAndCutRecordsMakeNone) {
    Bullet sent;
    sent.attach(&kit.game);
    sent.setPosition(BATTLE_SPOT + Ogre::Vector3(0.0f, 1.0f, 0.0f));
    sent.displace(Ogre::Vector3(0.5f, 0.0f, 0.0f));
    std::ostringstream out;
    sent.write(out);
    // The first 20 characters end in the middle of the record. Reading must notice this and list
    // no half-filled bullet.
    std::istringstream cut(out.str().substr(0, 20));
    kit.game.readBullet(cut);
    EXPECT_TRUE(kit.game.getRegistry().getBullets().empty());
    std::istringstream whole(out.str());
    kit.game.readBullet(whole);
    ASSERT_EQ(kit.game.getRegistry().getBullets().size(), 1u);
    const Bullet& received = *kit.game.getRegistry().getBullets()[0];
    // The received bullet is one step further on: its previous position is where the sent one was,
    // and its position lies another 0.5 along x, the displacement carried in the record.
    EXPECT_NEAR(received.getPreviousPosition().distance(sent.getPosition()), 0.0f, 1e-5f);
    EXPECT_NEAR(received.getPosition().distance(sent.getPosition() + Ogre::Vector3(0.5f, 0.0f, 0.0f)), 0.0f, 1e-5f);
    // Taken off the list by the test itself, so no bullet is left flying when the fixture goes.
    kit.game.getRegistry().removeBulletAt(kit.game.getRegistry().getBullets()[0], 0);
}

}  // namespace
