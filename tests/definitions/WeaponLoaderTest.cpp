/*
 * Feeds small XML texts to the weapon loader and checks the specs that end up in the game's
 * content, along with the log lines and sound loads produced on the way. Elements go in directly
 * through load(), or as package files that a weapon element or the map configuration names.
 * Weapons pile up in one list during a test, so checks address them by load order. The last test
 * also reads a projectile and a vehicle, to hold them to the same rules for bad numbers.
 */
#include "definitions/WeaponLoader.h"

#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/BulletSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/Result.h"
#include "definitions/Results.h"
#include "definitions/Trigger.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "soldiers/Person.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::RecordingAuralManager;
using Xml = TestSupport::XmlText;

namespace {

// A game whose session group is a temporary package; weapons are read from
// elements or from the map configuration.
struct WeaponLoading : ::testing::Test {
    // The package has to be written and published before a test loads anything from it. The game
    // is pointed at the recorder, so sound loads are noted there.
    WeaponLoading() {
        package.write("all_squad_configs.xml", "<squad_configs />");
        package.write("rewards.xml", "<reward_config />");
        package.write("scene.xml", "<scene />");
        package.publish();
        GameTestAccess::auralManager(game) = &aural;
    }
    // Runs before the members are destroyed, so the game never goes down still pointing at the
    // recorder, which belongs to the fixture.
    ~WeaponLoading() override { GameTestAccess::auralManager(game) = nullptr; }

    // Each call uses a new loader, so whatever one load leaves for the next is held by the game.
    void load(const std::string& xml) {
        WeaponLoader loader;
        loader.setGame(&game);
        loadWeaponFile(&loader, Xml(xml).root());
    }
    // Publishes again after each write, so files added in the middle of a test can be found by the
    // next load.
    void write(const std::string& name, const std::string& content) {
        package.write(name, content);
        package.publish();
    }
    const std::vector<WeaponSpec*>& weapons() const { return game.getContent().getWeaponSpecs(); }

    // Members are built in this order and destroyed in reverse. The log is captured before the
    // engine root and the game exist, and the game goes first, while the recorder, package and
    // root it was used with are still there.
    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    RecordingAuralManager aural;
    Game game{nullptr};
};

TEST_F(WeaponLoading, RedefinitionByKeyKeepsTheIndexAndStartsFromDefaults) {
    // The second "a" replaces the first in place. Its index stays 0, but the magazine size of 5,
    // the single burst shot and the tag are all dropped, because the new element does not state
    // them. "b" sits in a nested list and still counts in document order.
    game.setCustomMapConfig(R"(<map_config>
        <weapon key="a"><specification magazine_size="5" burst_shots="1" /><tag name="first" /></weapon>
        <weapons><weapon key="b" /></weapons>
        <weapon key="a"><specification retrigger_time="0.5" /></weapon>
      </map_config>)");
    game.loadMapConfigResources();
    ASSERT_EQ(weapons().size(), 2u);
    // Starting at -1 means a lookup that finds nothing and leaves its output alone cannot pass for
    // index 0.
    int32_t a = -1;
    int32_t b = -1;
    findWeaponSpecIndexByKey("a", weapons(), a);
    findWeaponSpecIndexByKey("b", weapons(), b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    const WeaponSpec& redefined = *weapons()[0];
    EXPECT_EQ(redefined.getIndex(), 0);
    EXPECT_FLOAT_EQ(redefined.retrigger_time, 0.5f);
    EXPECT_EQ(redefined.magazine_size, 30);
    EXPECT_EQ(redefined.burst_shots, 3);
    EXPECT_TRUE(redefined.tagNames.empty());

    // Without a key every element is a weapon of its own.
    load("<weapon />");
    load("<weapon />");
    EXPECT_EQ(weapons().size(), 4u);
    EXPECT_EQ(weapons()[3]->getIndex(), 3);
}

TEST_F(WeaponLoading, KillProbabilityGivesTheBuiltInBullet) {
    // The weapon's kill probability overrides its projectile element, so the time_to_live of 9 is
    // ignored and the built-in 3 seconds hold.
    load(R"(<weapon key="k"><specification kill_probability="0.8" kill_decay_start_time="0.5"
                 kill_decay_end_time="1.5" /><projectile class="bullet" time_to_live="9" /></weapon>)");
    EXPECT_TRUE(capture.contains(
        "WARNING, kill_probability defined in weapon specification, therefore loading default bullet spec"));
    // ASSERT stops the test here, as the lines below dereference the weapon and its bullet.
    ASSERT_EQ(game.getContent().getBulletSpecCount(), 1);
    const WeaponSpec& weapon = *weapons()[0];
    ASSERT_EQ(weapon.bullet, game.getContent().getBulletSpec(0));
    const ProjectileSpec& projectile = weapon.bullet->projectile;
    EXPECT_EQ(projectile.getIndex(), 0);
    EXPECT_FLOAT_EQ(projectile.time_to_live, 3.0f);
    EXPECT_FLOAT_EQ(projectile.trailProbability, 1.0f);
    EXPECT_EQ(projectile.triggerKind, ProjectileSpec::TRIGGER_IMPACT);
    EXPECT_EQ(projectile.resultMode, ProjectileSpec::RESULT_HIT);
    const ImpactTrigger* trigger = dynamic_cast<const ImpactTrigger*>(projectile.getTrigger());
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->terrainCollider && trigger->staticObjectCollider && trigger->vehicleCollider &&
                trigger->characterCollider);
    EXPECT_EQ(trigger->characterFactionCompare, 2);
    EXPECT_EQ(trigger->vehicleFactionCompare, 2);
    EXPECT_NE(dynamic_cast<const HitResult*>(projectile.getResult()), nullptr);
    // The argument is the time left, out of 3 seconds. With 2.6 left, 0.4 has passed, which is
    // before the decay starts at 0.5, so the full 0.8 applies. With 2.0 left, 1.0 has passed,
    // halfway between 0.5 and 1.5, giving 0.4. With 1.4 left, 1.6 has passed and nothing remains.
    EXPECT_FLOAT_EQ(projectile.killProbabilityAt(2.6f), 0.8f);
    EXPECT_FLOAT_EQ(projectile.killProbabilityAt(2.0f), 0.4f);
    EXPECT_FLOAT_EQ(projectile.killProbabilityAt(1.4f), 0.0f);

    // Zero is still a kill probability; a negative one reads the projectile.
    load(R"(<weapon><specification kill_probability="0" /></weapon>)");
    ASSERT_EQ(game.getContent().getBulletSpecCount(), 2);
    EXPECT_FLOAT_EQ(weapons()[1]->bullet->projectile.kill_probability, 0.0f);
    load(R"(<weapon><specification kill_probability="-1" /><projectile class="bullet" time_to_live="9" /></weapon>)");
    ASSERT_EQ(game.getContent().getBulletSpecCount(), 3);
    EXPECT_FLOAT_EQ(weapons()[2]->bullet->projectile.time_to_live, 9.0f);
    // The bullet read from the element has no trigger, as the element names none; the built-in
    // impact trigger belongs to the default bullet alone.
    EXPECT_EQ(weapons()[2]->bullet->projectile.getTrigger(), nullptr);
}

TEST_F(WeaponLoading, SpecificationAttributesShareTheirFields) {
    // Some attributes write to the same field, so stating both shows which one wins. Here
    // damage="-2" beats success_probability="0.8".
    load(R"(<weapon><specification success_probability="0.8" damage="-2" deployment="1" barrel_offset="0.5"
                 character_state="unwound" spawn_instance_class="vehicle" spawn_instance_key="jeep"
                 can_shoot_prone="true" /></weapon>)");
    // The full vector beats the single barrel_offset, and deployment="0" beats
    // cover_deployment="1". The speed modifier has no value, which still enables it, at 0.
    load(R"(<weapon><specification barrel_offset="0.5" barrel_offset_3d="1 2 3" cover_deployment="1"
                 deployment="0" /><modifier class="speed" /><projectiles_per_shot value="4" /></weapon>)");
    const WeaponSpec& first = *weapons()[0];
    EXPECT_FLOAT_EQ(first.success_probability, -2.0f);
    EXPECT_TRUE(first.deployment);
    // A single barrel_offset sets the third component only; 0 and 0.1 are not from the element.
    EXPECT_EQ(first.barrel_offset, Ogre::Vector3(0.0f, 0.1f, 0.5f));
    EXPECT_EQ(first.characterState, 4);
    EXPECT_EQ(first.spawnInstanceClass, 5);
    EXPECT_EQ(first.spawnInstanceKey, "jeep");
    // The word "true" leaves this flag off, while deployment="1" above turns its own on.
    EXPECT_FALSE(first.can_shoot_prone);
    const WeaponSpec& second = *weapons()[1];
    EXPECT_EQ(second.barrel_offset, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(second.deployment);
    EXPECT_TRUE(second.modifiers.speed.isEnabled());
    EXPECT_FLOAT_EQ(second.modifiers.speed.getValue(), 0.0f);
    EXPECT_EQ(second.projectiles_per_shot, 4);
}

TEST_F(WeaponLoading, AnimationsAndTheirDefaults) {
    // The state may be named by key or state_key. A ref is stored as a number and an animation_key
    // as text, in separate maps, and a stance_key moves either into the maps of that stance.
    load(R"(<weapon key="w">
        <animation key="recoil" ref="31" />
        <animation state_key="recoil" ref="32" animation_key="kick" />
        <animation key="walking" animation_key="strolling" />
        <animation key="running" stance_key="prone" ref="35" />
        <animation key="running" stance_key="sideways" animation_key="odd" />
        <animation key="jump" ref="9" />
        <animation ref="9" />
        <animation key="reload" />
      </weapon>)");
    EXPECT_TRUE(capture.contains("WARNING, invalid key = jump, skipped"));
    EXPECT_TRUE(capture.contains("WARNING, invalid key = , skipped"));
    const WeaponSpec& weapon = *weapons()[0];
    using Ids = std::vector<int32_t>;
    // Entries for one state add up in document order instead of replacing each other.
    EXPECT_EQ(weapon.stateAnimationIds.at(WeaponSpec::STATE_RECOIL), (Ids{31, 32}));
    EXPECT_EQ(weapon.stateAnimationKeys.at(WeaponSpec::STATE_WALKING), std::vector<std::string>{"strolling"});
    EXPECT_EQ(weapon.stanceAnimationIds.at(5).at(WeaponSpec::STATE_RUNNING), Ids{35});
    // "sideways" is no known stance and lands in stance 2, the running one.
    EXPECT_EQ(weapon.stanceAnimationKeys.at(2).at(WeaponSpec::STATE_RUNNING), std::vector<std::string>{"odd"});
    // An element with neither ref nor animation_key adds no entry, and reload gets no default here
    // either.
    EXPECT_EQ(weapon.stateAnimationIds.count(WeaponSpec::STATE_RELOAD), 0u);
    // Defaults fill what is missing: a key counts, a stance's own does not.
    EXPECT_EQ(weapon.stateAnimationIds.at(WeaponSpec::STATE_HOLD), Ids{1});
    // Walking was given a text key, so its default number is left out. Running has only stance
    // entries, so the general default of 2 is still filled in below.
    EXPECT_EQ(weapon.stateAnimationIds.count(WeaponSpec::STATE_WALKING), 0u);
    EXPECT_EQ(weapon.stateAnimationIds.at(WeaponSpec::STATE_RUNNING), Ids{2});
    EXPECT_EQ(weapon.stateAnimationIds.at(WeaponSpec::STATE_ENDING_CLIMBING_UP_LADDER), Ids{24});
    EXPECT_EQ(weapon.stateAnimationIds.count(WeaponSpec::STATE_STABBING), 0u);
    // The stance's own animation comes first. Prone (5) has 35, while stance 0 has none for
    // running and falls back to the general 2.
    EXPECT_EQ(weapon.pickStanceAnimation(WeaponSpec::STATE_RUNNING, 5), 35);
    EXPECT_EQ(weapon.pickStanceAnimation(WeaponSpec::STATE_RUNNING, 0), 2);

    load(R"(<weapon key="plain" />)");
    EXPECT_EQ(weapons()[1]->stateAnimationIds.at(WeaponSpec::STATE_WALKING), Ids{0});
    // Default animations go to the keyed weapons above, but a weapon without a key gets none.
    load(R"(<weapon />)");
    EXPECT_TRUE(weapons()[2]->stateAnimationIds.empty());
}

// Standing accuracy also serves for over_wall unless that stance states its own, whichever of the
// two elements comes first. A stance without an accuracy reads as 0.85.
TEST_F(WeaponLoading, StanceAccuracies) {
    struct Case {
        const char* stances;
        float standing;
        float overWall;
    };
    const Case cases[] = {
        {R"(<stance state_key="standing" accuracy="0.9" />)", 0.9f, 0.9f},
        {R"(<stance state_key="over_wall" accuracy="0.8" /><stance state_key="standing" accuracy="0.9" />)", 0.9f,
         0.8f},
        {R"(<stance state_key="standing" accuracy="0.9" /><stance state_key="over_wall" accuracy="0.8" />)", 0.9f,
         0.8f},
        {R"(<stance state_key="standing" />)", 0.85f, 0.85f},
    };
    // The weapons have no key, so each pass appends a new one and back() is the weapon just
    // loaded.
    for (const Case& c : cases) {
        load(std::string("<weapon>") + c.stances + "</weapon>");
        const WeaponSpec& weapon = *weapons().back();
        // Stance 0 is standing and 7 is over_wall. The XML is printed on failure to tell which
        // case broke.
        EXPECT_FLOAT_EQ(weapon.getStanceAccuracy(0), c.standing) << c.stances;
        EXPECT_FLOAT_EQ(weapon.getStanceAccuracy(7), c.overWall) << c.stances;
    }
    // An unknown stance name is running's.
    load(R"(<weapon><stance state_key="floating" accuracy="0.1" /></weapon>)");
    EXPECT_FLOAT_EQ(weapons().back()->getStanceAccuracy(2), 0.1f);
}

TEST_F(WeaponLoading, SoundsAndRicochets) {
    // Keys are mapped loosely: "stab_hit_kill" is filed under the stab hit sound, and "bang",
    // which is not a known key, under fire.
    load(R"(<weapon key="w"><projectile class="bullet" />
        <sound key="magazine_in" filename="in.wav" priority="3" volume="0.5" />
        <sound class="operation" key="stab_hit_kill" filename="kill.wav" />
        <sound key="bang" filename="bang.wav" />
        <sound class="" key="cycle" filename="skipped.wav" />
      </weapon>)");
    const WeaponSpec& weapon = *weapons()[0];
    ASSERT_EQ(weapon.sounds.find(WeaponSpec::SOUND_MAGAZINE_IN).size(), 1u);
    EXPECT_FLOAT_EQ(weapon.sounds.find(WeaponSpec::SOUND_MAGAZINE_IN)[0].volume, 0.5f);
    EXPECT_EQ(weapon.sounds.find(WeaponSpec::SOUND_STAB_HIT).size(), 1u);
    EXPECT_EQ(weapon.sounds.find(WeaponSpec::SOUND_FIRE).size(), 1u);
    EXPECT_FALSE(weapon.sounds.contains(WeaponSpec::SOUND_CYCLE));
    // The bullet gets the built-in ricochets under terrain, static object and
    // vehicle.
    const std::vector<std::string> ricochets = {"ricochet1.wav", "ricochet2.wav", "ricochet3.wav", "ricochet4.wav"};
    // The weapon's own sounds load first, then the four ricochets once for each of the three
    // surfaces: 3 + 3 * 4 = 15 loads, compared in order.
    std::vector<std::string> expected = {"in.wav", "kill.wav", "bang.wav"};
    for (int key = 0; key < 3; ++key) {
        expected.insert(expected.end(), ricochets.begin(), ricochets.end());
        EXPECT_EQ(weapon.bullet->projectile.sounds.find(key).size(), 4u);
    }
    EXPECT_EQ(aural.loaded, expected);
    // The recorder keeps priorities in load order, so entry 0 belongs to in.wav, which asked for
    // 3.
    EXPECT_EQ(aural.priorities[0], 3);

    // Ricochet sounds of the weapon's own replace the built-in ones; without
    // a key there are none.
    aural.loaded.clear();
    // One ricochet of its own is enough to drop the whole built-in set, so terrain and static
    // objects get no sound here. The recorder was cleared first, because it keeps adding to its
    // list.
    load(R"(<weapon key="v"><projectile class="bullet" />
        <sound class="ricochet" key="vehicle" filename="clang.wav" /></weapon>)");
    EXPECT_EQ(aural.loaded, std::vector<std::string>{"clang.wav"});
    // Ricochet key 2 is the vehicle surface.
    EXPECT_EQ(weapons()[1]->bullet->projectile.sounds.find(2).size(), 1u);
    load(R"(<weapon><projectile class="bullet" /></weapon>)");
    EXPECT_TRUE(weapons()[2]->bullet->projectile.sounds.empty());
}

TEST_F(WeaponLoading, SingleWeaponFileIsAmendedByItsElement) {
    write("gun.weapon", R"(<weapon key="gun"><specification magazine_size="10" burst_shots="2" /></weapon>)");
    // The file is read first and the attributes of the naming element are then applied to the same
    // spec. Magazine size goes from 10 to 12, while the file's burst of 2 survives. That differs
    // from redefining a key, which starts again from defaults.
    load(R"(<weapon file="gun.weapon"><specification magazine_size="12" /></weapon>)");
    ASSERT_EQ(weapons().size(), 1u);
    EXPECT_EQ(weapons()[0]->magazine_size, 12);
    EXPECT_EQ(weapons()[0]->burst_shots, 2);
    EXPECT_TRUE(capture.contains("loading weapons in gun.weapon, path=" + package.file("gun.weapon")));

    // A list file is not amended; a single file that defines nothing amends
    // nothing else.
    write("list.xml", R"(<weapons><weapon key="l1" /><weapon key="l2" /></weapons>)");
    write("none.xml", "<weapons />");
    // A file that leads to another file holding no weapons, so there is nothing for the outer
    // element to amend.
    write("empty.weapon", R"(<weapon file="none.xml" />)");
    load(R"(<weapon file="list.xml"><specification magazine_size="1" /></weapon>)");
    load(R"(<weapon file="empty.weapon"><specification magazine_size="2" /></weapon>)");
    ASSERT_EQ(weapons().size(), 3u);
    // This is "l2", the last weapon in the list when the empty file is loaded. It would read 1 if
    // the list had been amended, or 2 if the empty file's element had been applied to the latest
    // weapon.
    EXPECT_EQ(weapons()[2]->magazine_size, 30);
    EXPECT_TRUE(capture.contains("WARNING, weapon file empty.weapon defined no weapon, nothing amended"));
}

TEST_F(WeaponLoading, UnusableFilesStopTheProgram) {
    // These two files name each other, so following them would never end; the loader has to notice
    // that it is back at a file it is still reading.
    write("a.weapon", R"(<weapon file="b.weapon" />)");
    write("b.weapon", R"(<weapon file="a.weapon" />)");
    // Never closed, so it does not parse. It is reported with the same message as a file with the
    // wrong root element.
    write("broken.weapon", R"(<weapon key="x">)");
    write("other.xml", R"(<weaponry />)");
    struct Case {
        const char* element;
        const char* line;
    };
    const Case cases[] = {
        {R"(<weapon file="a.weapon" />)", "CHECK: file include cycle at "},
        {R"(<weapon file="broken.weapon" />)", "CHECK: weapons or weapon element not found"},
        {R"(<weapon file="other.xml" />)", "CHECK: weapons or weapon element not found"},
        {R"(<weapon file="missing.weapon" />)", "path is empty, could not find the file"},
    };
    for (const Case& c : cases) {
        // Clearing the log keeps a line from an earlier case from satisfying this one; the halt
        // message in particular is expected every time.
        capture.clear();
        EXPECT_THROW(load(c.element), TextException) << c.element;
        EXPECT_TRUE(capture.containsText(c.line)) << c.element;
        EXPECT_TRUE(capture.contains("!!!EXECUTION HALTED!!!")) << c.element;
    }
}

TEST_F(WeaponLoading, BallisticsFallWithTheirProjectile) {
    // Verbose logging makes the loader print the values it reads. It is switched off before the
    // checks, since a failing ASSERT would leave the test early with it still on.
    setVerbose(true);
    load(R"(<weapon><ballistics max_speed="30" /><projectile class="grenade" pulldown_in_air="4" /></weapon>)");
    setVerbose(false);
    const WeaponSpec& weapon = *weapons()[0];
    EXPECT_TRUE(weapon.hasBallistics);
    EXPECT_FLOAT_EQ(weapon.ballistics.max_speed, 30.0f);
    // Ballistics gravity is taken from the projectile's pulldown_in_air of 4. The projectile
    // itself stores that with the sign turned, as -4, and the grenade's throw parameters keep a
    // gravity of 10.
    EXPECT_FLOAT_EQ(weapon.ballistics.gravity, 4.0f);
    ASSERT_TRUE(weapon.hasGrenade());
    EXPECT_FLOAT_EQ(weapon.grenade->projectile.pulldown_in_air, -4.0f);
    EXPECT_FLOAT_EQ(weapon.grenade->throwParameters.gravity, 10.0f);
    EXPECT_EQ(weapon.getProjectileSpec(), &weapon.grenade->projectile);
    // The log shows the number as written in the XML, not the negated one that is stored.
    EXPECT_TRUE(capture.contains("  pulldown_in_air: 4"));
    EXPECT_TRUE(capture.contains("loading grenade projectile, associated with weapon: "));
}

// A magazine size of -1 is a weapon without a magazine, read as it is.
TEST_F(WeaponLoading, AMagazineSizeOfMinusOneMeansNoMagazine) {
    write("w.weapon", R"(<weapon key="w"><specification magazine_size="-1" /></weapon>)");
    game.setCustomMapConfig(R"(<map_config><weapon file="w.weapon" /></map_config>)");
    game.loadMapConfigResources();
    ASSERT_EQ(weapons().size(), 1u);
    // Only -1 has this meaning: the next test gives -30, which is read as 0 and brings a warning.
    EXPECT_EQ(weapons()[0]->magazine_size, -1);
    EXPECT_FALSE(capture.containsText("magazine_size below 0"));
}

// Numbers that are not finite keep the defaults, counts below 0 read as 0;
// each is named in a warning with its file, element and attribute.
TEST_F(WeaponLoading, NonFiniteNumbersKeepTheirDefaultsWithAWarning) {
    // The spellings of the bad numbers vary in case and sign across the three files, so that each
    // form is recognised.
    write("w.weapon", R"(<weapon key="w"><specification retrigger_time="nan" sight_range_modifier="inf"
        magazine_size="-30" /><inventory encumbrance="-inf" /></weapon>)");
    write("p.projectile", R"(<projectile class="grenade" key="p" radius="NaN">
        <trigger class="time" time_to_live="-INF" /><capacity value="-30" /></projectile>)");
    write("v.vehicle", R"(<vehicle key="v"><tire_set offset="1 0 1" /><tire_set offset="1 0 -1" />
        <control max_speed="nan" gears="-30" />
        <physics mass="inf" extent="1 nan 2" /></vehicle>)");
    // The files are named from the map configuration, so that the warnings can tell which file a
    // value came from.
    game.setCustomMapConfig(R"(<map_config><weapon file="w.weapon" /><projectile file="p.projectile" />
        <vehicle file="v.vehicle" /></map_config>)");
    game.loadMapConfigResources();

    ASSERT_EQ(weapons().size(), 1u);
    // Comparing with freshly built specs keeps the default numbers out of the test. A NaN that
    // slipped through would fail as well, since NaN equals nothing, not even itself.
    const WeaponSpec defaultWeapon;
    const WeaponSpec& weapon = *weapons()[0];
    EXPECT_EQ(weapon.retrigger_time, defaultWeapon.retrigger_time);
    EXPECT_EQ(weapon.sight_range_modifier, defaultWeapon.sight_range_modifier);
    EXPECT_EQ(weapon.getEncumbrance(), defaultWeapon.getEncumbrance());
    EXPECT_EQ(weapon.magazine_size, 0);

    ASSERT_EQ(game.getContent().getProjectileSpecs().size(), 1u);
    const GrenadeSpec defaultGrenade;
    const GrenadeSpec& grenade = *game.getContent().getProjectileSpecs()[0];
    EXPECT_EQ(grenade.getRadius(), defaultGrenade.getRadius());
    // The trigger's time_to_live belongs to the projectile's field of that name, so a bad value
    // there must leave the projectile's default.
    EXPECT_EQ(grenade.projectile.time_to_live, defaultGrenade.projectile.time_to_live);

    ASSERT_EQ(game.getContent().getVehicleSpecs().size(), 1u);
    const VehicleSpec defaultVehicle;
    const VehicleSpec& vehicle = *game.getContent().getVehicleSpecs()[0];
    EXPECT_EQ(vehicle.max_speed, defaultVehicle.max_speed);
    EXPECT_EQ(vehicle.mass, defaultVehicle.mass);
    // One bad component rejects the whole vector: "1 nan 2" does not leave 1 and 2 in place.
    EXPECT_EQ(vehicle.extent, defaultVehicle.extent);
    EXPECT_EQ(vehicle.gears, 0);

    struct Case {
        const char* file;
        const char* what;
    };
    // Pairs each bad attribute with the file it was written in, so a warning that names the wrong
    // file does not count.
    const Case cases[] = {
        {"w.weapon", "specification retrigger_time not a finite number"},
        {"w.weapon", "specification sight_range_modifier not a finite number"},
        {"w.weapon", "inventory encumbrance not a finite number"},
        {"w.weapon", "specification magazine_size below 0, read as 0"},
        {"p.projectile", "projectile radius not a finite number"},
        {"p.projectile", "trigger time_to_live not a finite number"},
        {"p.projectile", "capacity value below 0, read as 0"},
        {"v.vehicle", "control max_speed not a finite number"},
        {"v.vehicle", "control gears below 0, read as 0"},
        {"v.vehicle", "physics mass not a finite number"},
        {"v.vehicle", "physics extent not a finite number"},
    };
    for (const Case& c : cases) {
        bool found = false;
        // A line matches if it starts with the warning prefix, holds the file name followed by a
        // comma, and ends with the expected text. Whatever stands between these parts, such as a
        // directory before the file name, does not matter.
        for (const std::string& line : capture.lines())
            found = found || (line.rfind("WARNING, ", 0) == 0 && line.find(std::string(c.file) + ", ") != std::string::npos &&
                              line.find(c.what) == line.size() - std::string(c.what).size());
        EXPECT_TRUE(found) << c.file << ": " << c.what;
    }
}

}  // namespace
