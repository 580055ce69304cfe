/*
 * Checks weapons from firing to being streamed, picked up and numbered. The WeaponStage fixture
 * puts a recorder in place of the game's interaction, so shots and pickups end up in lists the
 * tests can read. Tests get a weapon from make, or from ready when it has to fire at once, and
 * change the shared definition between weapons to reach the next rule. ShieldedWeapon adds two
 * shields to that definition for the ray, wear and stream tests. The last tests cover the global
 * id counters, which are reset around their use because they outlive a single test.
 */
#include "items/Weapon.h"

#include "core/BinaryStream.h"
#include "core/RandomGenerator.h"
#include "core/TextException.h"
#include "definitions/BulletSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/PickupId.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/ThrowParameters.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VectorExpect.h"
#include "world/CombatEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

const float WEAPON_STEP = 1.0f / 60.0f;

// Records the shots and pickups a weapon asks for.
class ShotRecorder : public TestSupport::RecordingInteraction {
public:
    explicit ShotRecorder(Game* game) : RecordingInteraction(game) {}
    struct Shot {
        std::string kind;
        Ogre::Vector3 position;
        Ogre::Vector3 velocity;
        int32_t weaponIndex;
    };
    void fireBullet(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character*, int32_t weaponIndex,
                    bool) override {
        shots.push_back({"bullet", position, velocity, weaponIndex});
    }
    void launchProjectile(const Ogre::Vector3& position, const Ogre::Vector3& velocity, Character*,
                          int32_t weaponIndex, int32_t, bool) override {
        shots.push_back({"projectile", position, velocity, weaponIndex});
    }
    // Only notes the request as kind, item index, slot and sync id. Nothing changes hands, so one
    // weapon can be touched again and again.
    void equipItem(Character*, const PickupId& item, int32_t slot, int32_t syncId, bool) override {
        equips.push_back({item.getKind(), item.getItemIndex(), slot, syncId});
    }
    std::vector<Shot> shots;
    std::vector<std::vector<int32_t>> equips;
};

// The kit with a shot recorder and one weapon definition, a bullet gun by
// default, in the open at a known spot facing -X.
struct WeaponStage : ::testing::Test {
    WeaponStage() : recorder(new ShotRecorder(&kit.game)) {
        // The game holds a plain pointer to the recorder, which is why the destructor has to put
        // the kit's interaction back before the recorder is freed.
        GameTestAccess::interaction(kit.game) = recorder.get();
        spec = kit.addWeapon("rifle");
        spec->bullet = &bullet;
    }
    ~WeaponStage() override {
        // Weapons are destroyed while the game still has an interaction installed and the
        // definitions they point to still exist.
        weapons.clear();
        GameTestAccess::interaction(kit.game) = kit.interaction.get();
    }

    // As the game makes one, in the world at the spot.
    Weapon& make(WeaponSpec* definition = nullptr) {
        weapons.emplace_back(new Weapon());
        Weapon& weapon = *weapons.back();
        weapon.setup("weapon", &kit.game);
        weapon.setSpec(definition ? definition : spec);
        // The definition has to be set first: reload throws a TextException without one.
        weapon.reload();
        weapon.addToWorld();
        weapon.setPosition(SPOT);
        // The vector holds pointers, so this reference stays valid when later calls add more
        // weapons.
        return weapon;
    }
    // Made and updated once, so the fresh timer has run out.
    Weapon& ready(WeaponSpec* definition = nullptr) {
        Weapon& weapon = make(definition);
        // The step takes the timer from 0 to below 0, which firing requires.
        weapon.update(WEAPON_STEP);
        return weapon;
    }
    Ogre::Vector3 muzzle() const { return SPOT + Ogre::Vector3(-0.3f, 0.1f, 0.0f); }
    size_t combatEvents() { return GameTestAccess::combatEvents(kit.game).size(); }

    const Ogre::Vector3 SPOT = Ogre::Vector3(52.0f, 3.0f, 61.0f);
    SoldierKit kit;
    std::unique_ptr<ShotRecorder> recorder;
    BulletSpec bullet;
    WeaponSpec* spec = nullptr;
    std::vector<std::unique_ptr<Weapon>> weapons;
};

TEST_F(WeaponStage, FiresOneBulletFromTheMuzzle) {
    Weapon& fresh = make();
    const Ogre::Vector3 ahead = muzzle() + Ogre::Vector3(-10.0f, 0.0f, 0.0f);
    // The target lies straight ahead and the magazine is full, so only the timer can be the reason
    // for this refusal.
    EXPECT_FALSE(fresh.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false)) << "a timer of exactly 0 refuses";

    Weapon& weapon = ready();
    const size_t eventsBefore = combatEvents();
    ASSERT_TRUE(weapon.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    ASSERT_EQ(recorder->shots.size(), 1u);
    EXPECT_EQ(recorder->shots[0].kind, "bullet");
    TestSupport::expectNear(recorder->shots[0].position, muzzle());
    // Velocity is per step, not per second: a speed of 100 times a step of 1/60 gives 1.67 towards
    // -X.
    TestSupport::expectNear(recorder->shots[0].velocity, Ogre::Vector3(-100.0f / 60.0f, 0.0f, 0.0f));
    EXPECT_EQ(recorder->shots[0].weaponIndex, spec->getIndex());
    EXPECT_EQ(weapon.getMagazineCount(), 29);
    EXPECT_FLOAT_EQ(weapon.getRetriggerTimer(), 0.1f);
    EXPECT_FLOAT_EQ(weapon.getSpread(), 0.1f);
    ASSERT_EQ(combatEvents(), eventsBefore + 1);
    EXPECT_EQ(GameTestAccess::combatEvents(kit.game).back().value, spec->getIndex());
    // The first shot has just set the timer to 0.1 and no update has run it down.
    EXPECT_FALSE(weapon.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false)) << "in the same update";

    // 30 degrees off the forward axis is outside the default cone (0.9).
    Weapon& other = ready();
    const float angle = Ogre::Math::PI / 6.0f;
    // The forward axis is -X, and the cosine of 30 degrees is 0.866, which is below 0.9. The
    // refused shot must cost nothing: no round, no wait and no spread.
    const Ogre::Vector3 off = muzzle() + Ogre::Vector3(-std::cos(angle), 0.0f, std::sin(angle)) * 10.0f;
    EXPECT_FALSE(other.fire(off, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    EXPECT_EQ(other.getMagazineCount(), 30);
    EXPECT_LT(other.getRetriggerTimer(), 0.0f);
    EXPECT_EQ(other.getSpread(), 0.0f);
    EXPECT_EQ(recorder->shots.size(), 1u);

    spec->suppressed = true;
    const size_t eventsAfter = combatEvents();
    // No update is needed before this shot, since the refusal left the timer below 0. Being
    // suppressed removes the combat event but not the shot.
    EXPECT_TRUE(other.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    EXPECT_EQ(combatEvents(), eventsAfter);
    EXPECT_TRUE(other.isSuppressed());
}

TEST_F(WeaponStage, LobsProjectilesAlongTheBallisticArc) {
    GrenadeSpec shell;
    WeaponSpec* launcher = kit.addWeapon("launcher");
    launcher->grenade = &shell;
    launcher->hasBallistics = true;
    // Without randomness the arc is repeatable and can be compared with a second call to
    // computeLaunchVelocity.
    launcher->ballistics.randomness = 0.0f;
    Weapon& weapon = ready(launcher);
    const Ogre::Vector3 target = muzzle() + Ogre::Vector3(-20.0f, 0.0f, 1.0f);
    ASSERT_TRUE(weapon.fire(target, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    ASSERT_EQ(recorder->shots.size(), 1u);
    EXPECT_EQ(recorder->shots[0].kind, "projectile");
    TestSupport::expectNear(recorder->shots[0].velocity,
                            computeLaunchVelocity(launcher->ballistics, muzzle(), target));

    // Every pellet of a shot, none without a projectile.
    spec->projectiles_per_shot = 4;
    recorder->shots.clear();
    EXPECT_TRUE(ready().fire(target, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    EXPECT_EQ(recorder->shots.size(), 4u);
    spec->bullet = nullptr;
    // With neither a bullet nor a grenade the shot still counts as fired, but the recorder gets
    // nothing and its count stays at 4.
    EXPECT_TRUE(ready().fire(target, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    EXPECT_EQ(recorder->shots.size(), 4u);
}

TEST_F(WeaponStage, SpreadAccuracyAndRetrigger) {
    Weapon& weapon = ready();
    weapon.setSpread(0.4f);
    // A spread of 0.4 takes 0.2 off the accuracy asked for: 0.5 becomes 0.3, while 0.1 would drop
    // to -0.1 and is held at 0.
    EXPECT_FLOAT_EQ(weapon.getAccuracy(0.5f), 0.3f);
    EXPECT_FLOAT_EQ(weapon.getAccuracy(0.1f), 0.0f);

    const Ogre::Vector3 ahead = muzzle() + Ogre::Vector3(-10.0f, 0.0f, 0.0f);
    spec->last_burst_retrigger_time = 0.5f;
    // The last argument marks the end of a burst and selects last_burst_retrigger_time in place of
    // the usual wait.
    ASSERT_TRUE(weapon.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, true));
    EXPECT_FLOAT_EQ(weapon.getRetriggerTimer(), 0.5f);

    // With no wait between shots, ten shots take the spread to its top.
    spec->retrigger_time = -1.0f;
    Weapon& sustained = ready();
    // Each shot adds 0.1, so ten reach 1.0 and the eleventh shows that the spread stops there.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(sustained.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false)) << i;
    EXPECT_FLOAT_EQ(sustained.getSpread(), 1.0f);
    sustained.update(5.0f);
    EXPECT_FLOAT_EQ(sustained.getSpread(), 0.5f);

    // This class has to be cycled between shots. The wait is still negative, so the refusal below
    // comes from the missing setCycled alone.
    spec->weaponClass = 1;
    Weapon& bolt = ready();
    EXPECT_TRUE(bolt.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    EXPECT_FALSE(bolt.canFire());
    EXPECT_FALSE(bolt.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    bolt.setCycled();
    EXPECT_TRUE(bolt.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));

    // Out of rounds until reloaded; no magazine never runs out.
    bolt.setCycled();
    bolt.emptyMagazine();
    EXPECT_FALSE(bolt.canFire());
    spec->magazine_size = -1;
    bolt.reload();
    EXPECT_TRUE(bolt.fire(ahead, 1.0f, WEAPON_STEP, nullptr, 1.0f, false));
    EXPECT_EQ(bolt.getMagazineCount(), -1);
}

// Two shields in a row along the weapon's x axis, 4 apart.
struct ShieldedWeapon : WeaponStage {
    // The base fixture has already created spec when this runs. Weapons copy nothing from here
    // until make is called, so the shields must be in the definition by then.
    ShieldedWeapon() {
        for (float x : {2.0f, -2.0f}) {
            WeaponShield shield;
            shield.setBox(Ogre::AxisAlignedBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
            Ogre::Matrix4 offset = Ogre::Matrix4::IDENTITY;
            offset.setTrans(Ogre::Vector3(x, 0.0f, 0.0f));
            shield.setTransform(offset);
            spec->shields.push_back(shield);
        }
    }
};

TEST_F(ShieldedWeapon, ShieldsStopRaysUntilBroken) {
    Weapon& weapon = ready();
    ASSERT_TRUE(weapon.hasShields());
    ASSERT_NE(weapon.getShieldObject(0), nullptr);
    // The argument does not number the shields: there are two of them, yet only object 0 exists.
    EXPECT_EQ(weapon.getShieldObject(1), nullptr);
    const Ogre::Ray ray(SPOT + Ogre::Vector3(10.0f, 0.0f, 0.0f), Ogre::Vector3(-1.0f, 0.0f, 0.0f));
    // Starts at a value the call does not report, so a result of 0 or -1 is known to have been
    // written.
    int32_t index = -2;
    float distance = 0.0f;
    EXPECT_TRUE(weapon.intersectShields(ray, index, distance));
    EXPECT_EQ(index, 0);
    // The ray starts at x = 10 and the nearer box ends at 2 + 0.5, so it travels 7.5. With that
    // shield broken it goes on to -2 + 0.5 = -1.5, a distance of 11.5.
    EXPECT_NEAR(distance, 7.5f, 1e-4f);
    weapon.breakShield(0);
    EXPECT_TRUE(weapon.intersectShields(ray, index, distance));
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(distance, 11.5f, 1e-4f);
    weapon.breakShield(1);
    EXPECT_FALSE(weapon.intersectShields(ray, index, distance));
    // A miss overwrites both results with -1, so a caller cannot mistake an earlier hit for a new
    // one.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(distance, -1.0f);

    // Shields follow the weapon.
    weapon.resetShields();
    weapon.setPosition(SPOT + Ogre::Vector3(0.0f, 0.0f, 5.0f));
    weapon.update(WEAPON_STEP);
    // Both shields are whole again, so the miss comes from the move: the ray runs 5 to the side of
    // boxes that reach only 0.5.
    EXPECT_FALSE(weapon.intersectShields(ray, index, distance));

    spec->shields[0].setHealth(3.0f);
    weapon.resetShields();
    weapon.breakShield(0);
    // Breaking does not subtract from the health: 3 goes straight to -1, the mark of a broken
    // shield.
    EXPECT_EQ(weapon.getShieldHealth(0), -1.0f);
    // An index without a shield has to be accepted quietly.
    weapon.breakShield(7);
}

TEST_F(ShieldedWeapon, ShieldOnlyWeaponIsUsedUpByBrokenShields) {
    spec->weaponClass = 3;
    spec->magazine_size = 0;
    Weapon& weapon = ready();
    EXPECT_FALSE(weapon.isUsedUp());
    weapon.breakShield(0);
    // A whole shield counts 1 and a broken one -1, so one of each sums to 0 and the weapon is used
    // up although a shield still stands.
    EXPECT_TRUE(weapon.isUsedUp()) << "health sum 0";
    weapon.breakShield(1);
    EXPECT_TRUE(weapon.isUsedUp());

    // With a magazine the rounds decide instead: this weapon is used up at 0 rounds with both
    // shields whole.
    spec->magazine_size = 1;
    Weapon& rocket = ready();
    EXPECT_FALSE(rocket.isUsedUp());
    rocket.setMagazineCount(0);
    EXPECT_TRUE(rocket.isUsedUp());
}

TEST_F(ShieldedWeapon, StreamFormCarriesMagazineSpreadAndShields) {
    Weapon& weapon = ready();
    weapon.setMagazineCount(17);
    weapon.setSpread(0.25f);
    weapon.breakShield(1);
    std::ostringstream itemOnly;
    weapon.FreeItem::write(itemOnly);
    std::ostringstream out;
    weapon.write(out);
    // Subtracting the FreeItem part leaves the 25 bytes that Weapon adds with two shields. A
    // change of layout shows here even if read and write still agree with each other.
    EXPECT_EQ(out.str().size(), itemOnly.str().size() + 17 + 8);

    Weapon& copy = make();
    const int32_t counter = peekWeaponId();
    std::istringstream in(out.str());
    copy.read(in, false);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(copy.getId(), weapon.getId());
    // The id that was read is older than the copy's own, so taking it over must not move the
    // counter.
    EXPECT_EQ(peekWeaponId(), counter);
    EXPECT_EQ(copy.getMagazineCount(), 17);
    EXPECT_FLOAT_EQ(copy.getSpread(), 0.25f);
    EXPECT_EQ(copy.getShieldHealth(0), 1.0f);
    EXPECT_EQ(copy.getShieldHealth(1), -1.0f);

    // Skipping reads the same bytes and keeps the weapon.
    Weapon& untouched = make();
    std::istringstream skipped(out.str());
    untouched.read(skipped, true);
    // The read must end exactly at the end of the data, or whatever follows a skipped weapon in a
    // longer stream would be misread.
    EXPECT_EQ(skipped.tellg(), std::streampos(out.str().size()));
    EXPECT_EQ(untouched.getMagazineCount(), 30);
    EXPECT_EQ(untouched.getShieldHealth(1), 1.0f);
}

TEST_F(WeaponStage, IdsAndReloadWithoutDefinition) {
    Weapon weapon;
    weapon.setId(-3);
    // A negative id is ignored and the weapon keeps the one it was given.
    EXPECT_NE(weapon.getId(), -3);
    weapon.setId(peekWeaponId() + 5);
    // Taking an id ahead of the counter moves the counter just past it, so the next weapon cannot
    // receive the same number.
    EXPECT_EQ(peekWeaponId(), weapon.getId() + 1);

    LogCapture capture;
    EXPECT_THROW(weapon.reload(), TextException);
    EXPECT_TRUE(capture.contains("reloading weapon, specification not set yet"));
}

TEST(WeaponSpecTools, HealingAndRepairTools) {
    struct Case {
        int32_t weaponClass, characterState;
        bool vehicles;
        float damage;
        bool healing, repair;
    };
    // Healing needs class 5 with character state 4; repair needs class 5, an effect on vehicles
    // and a negative value. The other rows each spoil one of these conditions.
    const Case cases[] = {
        {5, 4, false, 1.0f, true, false},  {0, 4, false, 1.0f, false, false}, {5, 3, false, 1.0f, false, false},
        {5, 0, true, -2.0f, false, true},  {5, 0, false, -2.0f, false, false}, {5, 0, true, 0.8f, false, false},
        {1, 0, true, -2.0f, false, false},
    };
    for (const Case& c : cases) {
        WeaponSpec spec;
        spec.weaponClass = c.weaponClass;
        spec.characterState = c.characterState;
        spec.affect_vehicles = c.vehicles;
        spec.success_probability = c.damage;
        EXPECT_EQ(spec.isHealingTool(), c.healing) << c.weaponClass << " " << c.characterState;
        EXPECT_EQ(spec.isRepairTool(), c.repair) << c.weaponClass << " " << c.damage;
    }
}

TEST_F(WeaponStage, TouchedBySoldierWhoCanTakeIt) {
    spec->slot = 1;
    Fighter* soldier = kit.makeSoldier();
    Person* person = soldier->getPerson();
    person->setSecondaryWeapon(spec->getIndex());
    // The soldier already has this weapon as secondary but none left of it, so there is room to
    // take one.
    person->setSecondaryWeaponAmount(0);
    Weapon& weapon = make();

    struct Case {
        const char* what;
        float speed;
        bool inventory;
        int32_t secondary;
        bool taken;
    };
    const Case cases[] = {
        {"still", 0.04f, true, spec->getIndex(), true},
        {"too fast", 0.05f, true, spec->getIndex(), false},
        {"no inventory", 0.0f, false, spec->getIndex(), false},
        {"other secondary", 0.0f, true, spec->getIndex() + 1, false},
    };
    for (const Case& c : cases) {
        recorder->equips.clear();
        kit.spec->CAN_USE_INVENTORY = c.inventory;
        person->setSecondaryWeapon(c.secondary);
        weapon.onCharacterContact(soldier, Ogre::Vector3(0.01f, 0.0f, 0.0f), c.speed);
        if (c.taken) {
            ASSERT_EQ(recorder->equips.size(), 1u) << c.what;
            // The second 0 is the slot passed to equipItem, which is not the slot 1 of the
            // definition; -1 is the sync id.
            EXPECT_EQ(recorder->equips[0], (std::vector<int32_t>{0, spec->getIndex(), 0, -1}));
        } else {
            EXPECT_TRUE(recorder->equips.empty()) << c.what;
        }
    }
    kit.spec->CAN_USE_INVENTORY = true;
    person->setSecondaryWeapon(spec->getIndex());
    EXPECT_TRUE(weapon.canBePickedUpBy(person));
    spec->slot = 0;
    // Person and secondary are unchanged here, so the definition's slot alone turns the answer
    // around.
    EXPECT_FALSE(weapon.canBePickedUpBy(person));
}

// Bytes from a peer never stop the reader nor leave a particle or a shield
// health that is not finite.
TEST_F(ShieldedWeapon, FuzzedStreamsKeepTheWeaponFinite) {
    Weapon& source = ready();
    source.breakShield(0);
    std::ostringstream inWorld;
    source.write(inWorld);
    Weapon held;
    held.setup("held", &kit.game);
    held.setSpec(spec);
    std::ostringstream outOfWorld;
    // This weapon was never added to the world, so the fuzzer also gets to start from the
    // out-of-world form of the stream.
    held.write(outOfWorld);

    Weapon& target = make();
    // One target takes all the inputs, so damage left by one read would carry into the next. A
    // failed ASSERT leaves only this lambda, not the whole test.
    TestSupport::fuzzBytes({inWorld.str(), outOfWorld.str()}, 23, 3000, [&](const std::string& bytes) {
        for (bool skip : {false, true}) {
            std::istringstream in(bytes);
            target.read(in, skip);
            // Stepping after the read shows values that look harmless when read but stop being
            // finite once they are used.
            target.update(WEAPON_STEP);
            if (target.isInWorld()) {
                const Ogre::Vector3 position = target.getPosition();
                ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
            }
            ASSERT_TRUE(std::isfinite(target.getSpread()) && std::isfinite(target.getRetriggerTimer()));
            for (int32_t i = 0; i < 2; ++i)
                ASSERT_TRUE(std::isfinite(target.getShieldHealth(i)));
        }
    });
}

}  // namespace

namespace {

// Ids as a peer, a snapshot or a save may carry them: the largest one taken,
// the ends of the range and the negatives that mean none.
struct SyncIdCase {
    int32_t id;
    bool taken;
};
const SyncIdCase SYNC_ID_CASES[] = {
    {0, true},
    {LARGEST_SYNC_ID, true},
    {LARGEST_SYNC_ID + 1, false},
    {INT32_MAX - 1, false},
    {INT32_MAX, false},
    {-1, false},
    {INT32_MIN, false},
};

}  // namespace

TEST(SyncId, OutsideIdsNeverCarryTheCountersPastTheirRange) {
    for (const SyncIdCase& c : SYNC_ID_CASES) {
        SCOPED_TRACE(c.id);
        // With the counters reset, the weapon and the vehicle below both get id 0 and leave their
        // counters at 1, which is what the refused rows expect to find.
        resetWeaponIds();
        resetVehicleIdCounter();
        Weapon weapon;
        Vehicle vehicle;
        const int32_t weaponNumber = weapon.getId();
        const int32_t vehicleNumber = vehicle.getId();
        weapon.setId(c.id);
        vehicle.setId(c.id);
        EXPECT_EQ(weapon.getId(), c.taken ? c.id : weaponNumber);
        EXPECT_EQ(vehicle.getId(), c.taken ? c.id : vehicleNumber);
        // A taken id above 0 moves the counter to one past it. Id 0 is taken as well, but the
        // counter already stands at 1 and stays there.
        EXPECT_EQ(peekWeaponId(), c.taken && c.id > 0 ? c.id + 1 : 1);
        EXPECT_EQ(getVehicleIdCounter(), c.taken && c.id > 0 ? c.id + 1 : 1);
        // The next ones are numbered on without overflow.
        Weapon next;
        Vehicle nextVehicle;
        EXPECT_EQ(next.getId(), peekWeaponId() - 1);
        EXPECT_EQ(nextVehicle.getId(), getVehicleIdCounter() - 1);
    }
    // The counters are global, so tests that run later in the same process must not inherit the
    // high values.
    resetWeaponIds();
    resetVehicleIdCounter();
}

TEST(SyncId, IdsLaidOutAfterAFirstStopAtTheEndOfTheRange) {
    struct Case {
        int32_t first, offset, expected;
    };
    // A negative first id means none and stays -1 whatever the offset. Sums past INT32_MAX are
    // held there, as INT32_MAX - 1 with offset 5 shows, while a result just above LARGEST_SYNC_ID
    // is passed on unchanged.
    const Case cases[] = {
        {0, 1, 1},
        {900, 2, 902},
        {LARGEST_SYNC_ID, 1, LARGEST_SYNC_ID + 1},
        {INT32_MAX - 1, 1, INT32_MAX},
        {INT32_MAX - 1, 5, INT32_MAX},
        {INT32_MAX, 1, INT32_MAX},
        {-1, 1, -1},
        {INT32_MIN, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.offset));
        EXPECT_EQ(syncIdAfter(c.first, c.offset), c.expected);
    }
}
