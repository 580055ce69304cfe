/*
 * Loads small vehicle elements and compares the resulting definitions, the logged lines and the
 * fatal stops with what is expected. The fixture's load() parses one element and hands it to the
 * loader with a fresh context, while the definitions gather in one Game, so a later load can add
 * to or redefine earlier ones. Many tests reuse the key v for that reason: each load starts that
 * definition over. Weapons have to be registered before a vehicle names them, and mesh files
 * written and published before a visual does. Sounds go to a recorder that the fixture lends to
 * the game.
 */
#include "definitions/VehicleLoaderContext.h"

#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "items/Placement.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::RecordingAuralManager;
using Xml = TestSupport::XmlText;

namespace {

struct VehicleFiles : ::testing::Test {
    VehicleFiles() {
        setVerbose(true);
        context.setGame(&game);
        GameTestAccess::auralManager(game) = &aural;
    }
    ~VehicleFiles() override {
        // The recorder and the weapon records belong to the fixture, and the game holds only plain
        // pointers to them. Both are taken out before the game member is destroyed.
        GameTestAccess::auralManager(game) = nullptr;
        GameTestAccess::weaponSpecs(game).clear();
        setVerbose(false);
    }

    // Each element as one element of the map configuration.
    void load(const std::string& xml) {
        Xml element(xml);
        // A new context for each call, so nothing that an earlier load left in its context, even
        // one that ended in an exception, reaches the next.
        VehicleLoaderContext fresh;
        fresh.setGame(&game);
        loadVehicleFile(&fresh, element.root());
    }
    const std::vector<VehicleSpec*>& specs() { return game.getContent().getVehicleSpecs(); }
    VehicleSpec& only() {
        // A failed check here is only recorded and the function goes on, because the ASSERT macros
        // cannot be used in a function that returns a value. Call it after a load that defined
        // something, since back() needs an element.
        EXPECT_EQ(specs().size(), 1u);
        return *specs().back();
    }
    void addWeapon(const std::string& key, int32_t slot) {
        std::vector<WeaponSpec*>& weapons = GameTestAccess::weaponSpecs(game);
        weaponRecords.emplace_back(new WeaponSpec());
        WeaponSpec* weapon = weaponRecords.back().get();
        weapon->key = key;
        weapon->slot = slot;
        // The index is the record's position in the game's list, taken before it is appended.
        // Tests rely on the order of the addWeapon calls for the numbers they expect.
        weapon->index = int32_t(weapons.size());
        weapons.push_back(weapon);
    }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    RecordingAuralManager aural;
    std::vector<std::unique_ptr<WeaponSpec>> weaponRecords;
    Game game{nullptr};
    VehicleLoaderContext context;
};

TEST_F(VehicleFiles, ARepeatedKeyRedefinesInPlaceFromTheDefaults) {
    load(R"(<vehicle key="jeep" respawn_time="10"><tire_set offset="1 0 1" />
              <event key="k"><trigger class="spawn" /><result class="reward" xp="1" /></event></vehicle>)");
    load(R"(<vehicle key="truck" />)");
    load(R"(<vehicle key="jeep" name="Jeep Two" />)");
    load(R"(<vehicle />)");
    load(R"(<vehicle key="" />)");
    // The second jeep takes the place of the first, but the element without a key and the one with
    // an empty key each make a definition of their own: jeep, truck and two keyless ones give
    // four.
    ASSERT_EQ(specs().size(), 4u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(specs()[size_t(i)]->getIndex(), i);
    const VehicleSpec& jeep = *specs()[0];
    EXPECT_EQ(jeep.key, "jeep");
    EXPECT_EQ(jeep.name, "Jeep Two");
    // The new jeep gives no respawn time, and the 10 of the first one is not carried over: the
    // default of 45 is back, and the tires and events are gone too.
    EXPECT_FLOAT_EQ(jeep.respawn_time, 45.0f);
    EXPECT_EQ(jeep.getTireCount(), 0);
    EXPECT_TRUE(jeep.events.empty());
    EXPECT_EQ(specs()[1]->key, "truck");
    EXPECT_TRUE(capture.contains("  vehicle index: 0"));
}

TEST_F(VehicleFiles, AFileReferenceAmendsOnlyWhatThatFileRead) {
    package.write("list.XML", R"(<vehicles><vehicle key="a" /><vehicle key="b" /></vehicles>)");
    package.write("single.vehicle", R"(<vehicle key="a" respawn_time="20" />)");
    package.write("empty.vehicle", R"(<vehicles />)");
    package.write("outer.vehicle", R"(<vehicles><vehicle key="c" /><vehicle file="empty.vehicle" /></vehicles>)");
    package.publish();

    // A list file: nothing of the element applies.
    load(R"(<vehicle file="list.XML" respawn_time="7"><tire_set /></vehicle>)");
    ASSERT_EQ(specs().size(), 2u);
    // The reference asked for 7 and a tire set, but b keeps the default 45 and has no tires.
    EXPECT_FLOAT_EQ(specs()[1]->respawn_time, 45.0f);
    EXPECT_EQ(specs()[1]->getTireCount(), 0);
    EXPECT_TRUE(capture.contains("loading vehicle in list.XML"));

    // A single file that redefines the first: the element amends that one,
    // not the last of the list.
    load(R"(<vehicle fileref="single.vehicle" hint_text="h"><tire_set /></vehicle>)");
    // The file redefines a in place, so the count stays at two. The 20 seconds come from the file,
    // the hint and the pair of tires from the referring element.
    ASSERT_EQ(specs().size(), 2u);
    EXPECT_FLOAT_EQ(specs()[0]->respawn_time, 20.0f);
    EXPECT_EQ(specs()[0]->hint_text, "h");
    EXPECT_EQ(specs()[0]->getTireCount(), 2);
    EXPECT_EQ(specs()[1]->getTireCount(), 0);

    load(R"(<vehicle file="empty.vehicle" respawn_time="3" />)");
    EXPECT_TRUE(capture.contains("WARNING, vehicle file empty.vehicle defined no vehicle"));
    // With no definition to amend, the 3 must not fall through to b, the last one in the list.
    EXPECT_FLOAT_EQ(specs()[1]->respawn_time, 45.0f);

    // A file it names that defines nothing leaves what the outer file read.
    load(R"(<vehicle file="outer.vehicle" respawn_time="5" />)");
    // The outer file defines c and then includes a file that defines nothing. The 5 still lands on
    // c, so the empty inner file must not wipe the record of what the outer one read. A vehicles
    // root alone does not make a file a list that cannot be amended, as this one shows.
    ASSERT_EQ(specs().size(), 3u);
    EXPECT_FLOAT_EQ(specs()[2]->respawn_time, 5.0f);
}

TEST_F(VehicleFiles, FilesWithoutVehiclesStopTheLoad) {
    package.write("wrong_root.xml", R"(<vehicle_list><vehicle key="a" /></vehicle_list>)");
    package.write("broken.xml", R"(<vehicles><vehicle key="a" /><vehicle )");
    package.write("loop.vehicle", R"(<vehicle file="loop.vehicle" />)");
    package.publish();
    for (const char* file : {"wrong_root.xml", "broken.xml", "missing.xml"}) {
        capture.clear();
        EXPECT_THROW(load("<vehicle file=\"" + std::string(file) + "\" />"), TextException) << file;
        // A missing file has no path to report, so the message ends with an empty one.
        const std::string path = std::string(file) == "missing.xml" ? "" : package.file(file);
        EXPECT_TRUE(capture.contains("CHECK: vehicles or vehicle element not found in " + path)) << file;
    }
    // A broken file is not half-read.
    EXPECT_TRUE(specs().empty());
    // The file names itself. The cycle has to be noticed and stopped, or the include would recurse
    // without end.
    EXPECT_THROW(load(R"(<vehicle file="loop.vehicle" />)"), TextException);
    EXPECT_TRUE(capture.containsText("CHECK: file include cycle at "));
}

TEST_F(VehicleFiles, RootAttributes) {
    struct Case {
        const char* attributes;
        int32_t protectors;
        int32_t existence;
        int32_t owner;
        bool reserves;
        int32_t leaveMode;
    };
    // needs_protection="1" alone gives 5 protectors and an explicit count replaces that, while
    // "yes" is not read as true. With one_per_faction the owner stays 0 and the reservation holds;
    // with one_per_spawn_point the owner becomes 1 and the reservation is dropped. For leaving, 2
    // is the default, the older yes/no attribute set to 0 gives 0, a named mode wins over it, and
    // an unknown mode gives 0.
    const Case cases[] = {
        {R"(needs_protection="1")", 5, 0, 0, false, 2},
        {R"(needs_protection="1" protectors="2")", 2, 0, 0, false, 2},
        {R"(needs_protection="yes")", 0, 0, 0, false, 2},
        {R"(existence="one_per_faction" owner="faction" reserves_spawn_point="1")", 0, 1, 0, true, 2},
        {R"(existence="one_per_spawn_point" owner="faction" reserves_spawn_point="1")", 0, 0, 1, false, 2},
        {R"(existence="some" owner="base")", 0, 0, 0, false, 2},
        {R"(allow_character_leave_request="0")", 0, 0, 0, false, 0},
        {R"(allow_character_leave_request="0" character_leave_request_mode="friendly")", 0, 0, 0, false, 1},
        {R"(character_leave_request_mode="nobody")", 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        // Each case redefines v from the defaults, so no attribute leaks from one case into the
        // next and only() still finds a single definition.
        load("<vehicle key=\"v\" " + std::string(c.attributes) + " />");
        const VehicleSpec& spec = only();
        EXPECT_EQ(spec.protectors, c.protectors) << c.attributes;
        EXPECT_EQ(spec.needsProtection(), c.protectors > 0) << c.attributes;
        EXPECT_EQ(spec.existence, c.existence) << c.attributes;
        EXPECT_EQ(spec.owner, c.owner) << c.attributes;
        EXPECT_EQ(spec.reserves_spawn_point, c.reserves) << c.attributes;
        EXPECT_EQ(spec.characterLeaveRequestMode, c.leaveMode) << c.attributes;
    }
    load(R"(<vehicle key="v" respawn_time="12.5" time_to_live="3" spottable="no" name="Jeep" />)");
    EXPECT_FLOAT_EQ(only().respawn_time, 12.5f);
    EXPECT_FALSE(only().spottable);
    EXPECT_EQ(only().nameKey, "Jeep");
    EXPECT_TRUE(capture.contains("  time to live: 3"));
    EXPECT_TRUE(capture.contains("  protectors = 0"));
}

TEST_F(VehicleFiles, TireSetsControlPhysicsAndContainer) {
    load(R"(<vehicle key="v">
              <tire_set offset="1 0 2" radius="0.4" /><tire_set offset="1 0 0" /><tire_set offset="1 0 -2" />
              <control max_speed="12" gears="3" tracked="1" /><control max_speed="99" />
              <physics collision_model_pos="0 1 0" collision_model_extent="2 -2 4" mass="3" />
              <spawn_point offset="0 0 -4" player_only="0" />
              <item_container class_id="1" class="stash" offset="1 2 3" />
              <tag name="car" /><tag name="" />
              <modifier class="blast_range" /><modifier class="blast_damage" value="2.5" /><modifier class="x" />
            </vehicle>)");
    const VehicleSpec& spec = only();
    // A set makes two tires by mirroring its offset in x, the negative side first: "1 0 2" gives
    // (-1, 0, 2) and then (1, 0, 2). Three sets give indexes 0 to 5 in document order.
    const Ogre::Vector3 tires[] = {{-1, 0, 2}, {1, 0, 2}, {-1, 0, 0}, {1, 0, 0}, {-1, 0, -2}, {1, 0, -2}};
    ASSERT_EQ(spec.getTireCount(), 6);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(spec.tirePositions[i], tires[i]) << i;
    // Only the first set gives a radius; the later ones must not put the default back.
    EXPECT_FLOAT_EQ(spec.tireRadius, 0.4f);
    EXPECT_TRUE(capture.contains("  tire 5, position = Vector3(1, 0, -2)"));
    // The second control element asks for 99 and is ignored: the first one counts.
    EXPECT_FLOAT_EQ(spec.max_speed, 12.0f);
    EXPECT_EQ(spec.gears, 3);
    EXPECT_TRUE(spec.tracked);
    EXPECT_FLOAT_EQ(spec.mass, 3.0f);
    // The box reaches half the extent to each side of the position, and a negative component
    // counts by its size after a warning. In y the centre is 1 and the extent -2, so the box runs
    // from 0 to 2; in z the extent 4 gives -2 to 2.
    EXPECT_EQ(spec.collisionBox.getMinimum(), Ogre::Vector3(-1, 0, -2));
    EXPECT_EQ(spec.collisionBox.getMaximum(), Ogre::Vector3(1, 2, 2));
    EXPECT_TRUE(capture.containsText("WARNING, collision_model_extent has a negative component"));
    EXPECT_TRUE(spec.hasSpawnPoint);
    EXPECT_EQ(spec.spawnPointOffset, Ogre::Vector3(0, 0, -4));
    EXPECT_FALSE(spec.player_only);
    ASSERT_TRUE(spec.itemContainer);
    // The class name decides here, not the class_id of 1 beside it.
    EXPECT_EQ(spec.itemContainer->kind, 3);
    EXPECT_EQ(spec.itemContainer->position, Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(spec.itemContainer->soldierGroup, "");
    ASSERT_EQ(spec.tagNames.size(), 1u);
    EXPECT_TRUE(spec.hasTag(game.getContent().getTagId("car")));
    // A modifier without a value is still switched on, with 0. Modifiers add to the number they
    // are applied to, so a damage of 1 with 2.5 becomes 3.5.
    EXPECT_TRUE(spec.modifiers.blast_range.isEnabled());
    EXPECT_FLOAT_EQ(spec.modifiers.blast_range.getValue(), 0.0f);
    float damage = 1.0f;
    spec.applyModifier(VehicleModifiers::BLAST_DAMAGE, damage);
    EXPECT_FLOAT_EQ(damage, 3.5f);

    load(R"(<vehicle key="v"><physics /></vehicle>)");
    // Without position and extent the box shrinks to a point at the origin, and the box of the
    // earlier definition does not survive.
    EXPECT_EQ(only().collisionBox.getMinimum(), Ogre::Vector3::ZERO);
    EXPECT_EQ(only().collisionBox.getMaximum(), Ogre::Vector3::ZERO);
}

TEST_F(VehicleFiles, WeaponsThenTurretsWithTheirIndexes) {
    addWeapon("rifle", 0);
    addWeapon("gun_a", 2);
    addWeapon("gun_b", 2);
    load(R"(<vehicle key="v">
              <turret weapon_index="1" rotation_range="3.14159" rotation="1.0" parent_turret_index="0" />
              <turret weapon_key="gun_b" weapon_index="0" rotation_range="-2" />
              <weapon index="1" turret_index="4" offset="0 1 0" />
              <weapon key="rifle" />
            </vehicle>)");
    const VehicleSpec& spec = only();
    // Weapon elements fill the list first even though the turret elements come before them in the
    // text, so entries 0 and 1 are weapons, and 2 and 3 are turrets. There is one rotation sound
    // place for each entry, empty until a sound is assigned.
    ASSERT_EQ(spec.turrets.size(), 4u);
    EXPECT_EQ(spec.turretRotationSounds, std::vector<std::string>(4));
    const TurretSpec& first = spec.turrets[0];
    // The index of a weapon element counts only the guns of slot 2: gun_a is 0 and gun_b is 1.
    // Index 1 therefore means gun_b, which is record 2 in the game's list. A key reaches any
    // weapon, even the rifle of slot 0.
    EXPECT_EQ(first.weaponIndex, 2);
    EXPECT_EQ(first.turretIndex, 4);
    EXPECT_FLOAT_EQ(first.weapon_recoil, 0.1f);
    EXPECT_EQ(first.weaponOffset, Ogre::Vector3(0, 1, 0));
    EXPECT_EQ(spec.turrets[1].weaponIndex, 0);
    EXPECT_EQ(spec.turrets[1].turretIndex, -1);

    const TurretSpec& limited = spec.turrets[2];
    // Turret elements are numbered among themselves, so this is turret 0 although it is entry 2 of
    // the list. Its weapon_index counts all weapons, unlike that of a weapon element: 1 is gun_a,
    // the second record.
    EXPECT_EQ(limited.turretIndex, 0);
    EXPECT_EQ(limited.weaponIndex, 1);
    EXPECT_TRUE(limited.limited);
    // A limited range is stored as the cosine of half the angle: 3.14159 halved is 1.570795, whose
    // cosine is almost 0. That is why the expected number looks nothing like the attribute.
    EXPECT_NEAR(limited.rotationRange, std::cos(1.570795), 1e-6);
    Ogre::Radian angle;
    Ogre::Vector3 axis;
    limited.midRotation.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle.valueRadians(), 1.0f, 1e-5);
    EXPECT_EQ(limited.parent_turret_index, 0);
    EXPECT_FLOAT_EQ(limited.weapon_recoil, 0.0f);
    const TurretSpec& unlimited = spec.turrets[3];
    EXPECT_EQ(unlimited.turretIndex, 1);
    // The key wins over the weapon_index of 0 beside it.
    EXPECT_EQ(unlimited.weaponIndex, 2);
    EXPECT_FALSE(unlimited.limited);
    // A negative range means no limit, and the number is then kept as given, without taking a
    // cosine.
    EXPECT_FLOAT_EQ(unlimited.rotationRange, -2.0f);
}

TEST_F(VehicleFiles, TurretAndSeatLinksOutsideTheirListsAreDropped) {
    addWeapon("gun", 2);
    load(R"(<vehicle key="v">
              <weapon key="unknown" />
              <turret weapon_index="5" parent_turret_index="2" />
              <character_slot type="gunner" attached_on_turret="3"><turret index="1" /><turret index="7" />
                <turret /></character_slot>
            </vehicle>)");
    const VehicleSpec& spec = only();
    // An unknown weapon key does not remove the entry. It stays with weapon -1, so the entries
    // after it keep their positions and the links by index still fit.
    ASSERT_EQ(spec.turrets.size(), 2u);
    EXPECT_EQ(spec.turrets[0].weaponIndex, -1);
    EXPECT_EQ(spec.turrets[1].weaponIndex, -1);
    // The count in these messages covers weapon and turret entries together: one of each makes 2,
    // so valid links are 0 and 1, and 2 is already outside.
    EXPECT_EQ(spec.turrets[1].parent_turret_index, -1);
    ASSERT_EQ(spec.slots.size(), 1u);
    EXPECT_EQ(spec.slots[0].attached_on_turret, -1);
    // Index 7 is dropped and the turret child without an index adds nothing, which leaves the one
    // good link.
    EXPECT_EQ(spec.slots[0].turrets, std::vector<int32_t>{1});
    for (const char* line : {"WARNING, turret weapon_index=5 out of bounds, count=1, key=v",
                             "WARNING, parent_turret_index=2 out of bounds, count=2, key=v",
                             "WARNING, attached_on_turret=3 out of bounds, count=2, key=v",
                             "WARNING, gunner turret index=7 out of bounds, count=2, key=v"}) {
        EXPECT_TRUE(capture.contains(line)) << line;
    }

    capture.clear();
    // A bad index on a weapon element is fatal, where a turret element only gets a warning and
    // loses its weapon. One gun is registered, so 0 is the only index allowed.
    EXPECT_THROW(load(R"(<vehicle key="w"><weapon index="1" /></vehicle>)"), TextException);
    EXPECT_TRUE(capture.contains("CHECK, vehicle weapon index=1 out of bounds, turret weapon count=1, key=w"));
}

TEST_F(VehicleFiles, Seats) {
    load(R"(<vehicle key="v">
              <turret /><turret />
              <character_slot type="driver" position="1 2 3" rotation="1.5" rotation_range="2.0944" />
              <character_slot position="1 2 3" seat_position="0 1 0" exit_rotation="0.5" animation_id="7"
                              animation_key="sit"><state class="leaving" animation_key="out" /></character_slot>
              <character_slot type="gunner" hiding="1" />
              <character_slot type="gunner"><turret index="1" /></character_slot>
            </vehicle>)");
    const VehicleSpec& spec = only();
    ASSERT_EQ(spec.slots.size(), 4u);
    EXPECT_TRUE(spec.hasDriverAndGunner());

    const VehicleSlot& driver = spec.slots[0];
    EXPECT_EQ(driver.type, int32_t(VehicleSlot::DRIVER));
    // One position serves all three poses unless a more specific attribute replaces it.
    for (const SlotPose* pose : {&driver.entering, &driver.seated, &driver.leaving})
        EXPECT_EQ(pose->position, Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(driver.entering.animationId, 5);
    EXPECT_EQ(driver.seated.animationId, 0);
    EXPECT_EQ(driver.leaving.animationId, 5);
    // The same storage as for turrets: half of 2.0944 is 1.0472, and its cosine is 0.5.
    EXPECT_NEAR(driver.rotationRange, 0.5f, 1e-4);
    Ogre::Radian angle;
    Ogre::Vector3 axis;
    driver.seated.rotation.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle.valueRadians(), 1.5f, 1e-5);
    // The rotation applies to entering and sitting but not to leaving, which keeps the identity.
    EXPECT_EQ(driver.entering.rotation, driver.seated.rotation);
    EXPECT_EQ(driver.leaving.rotation, Ogre::Quaternion::IDENTITY);

    const VehicleSlot& passenger = spec.slots[1];
    EXPECT_EQ(passenger.type, int32_t(VehicleSlot::PASSENGER));
    EXPECT_EQ(passenger.entering.position, Ogre::Vector3(1, 2, 3));
    // seat_position replaces the place of sitting and of leaving, while entering still uses
    // position.
    EXPECT_EQ(passenger.seated.position, Ogre::Vector3(0, 1, 0));
    EXPECT_EQ(passenger.leaving.position, Ogre::Vector3(0, 1, 0));
    EXPECT_EQ(passenger.seated.animationId, 7);
    EXPECT_EQ(passenger.seated.animationKey, "sit");
    EXPECT_EQ(passenger.leaving.animationKey, "out");
    // The state gives no rotation, so the exit rotation is gone.
    EXPECT_EQ(passenger.leaving.rotation, Ogre::Quaternion::IDENTITY);
    EXPECT_TRUE(passenger.turrets.empty());

    EXPECT_TRUE(spec.slots[2].hiding);
    // A gunner seat without a turret child is bound to turret 0. The next seat names its turret,
    // so the default must not be added to it.
    EXPECT_EQ(spec.slots[2].turrets, std::vector<int32_t>{0});
    EXPECT_TRUE(capture.contains("no turret association defined, binding turret 0 with slot 2"));
    EXPECT_EQ(spec.slots[3].turrets, std::vector<int32_t>{1});
    EXPECT_TRUE(capture.contains("turret 1 to be associated with slot 3"));
}

TEST_F(VehicleFiles, TireModels) {
    for (const char* mesh : {"f.mesh", "r.mesh", "x.mesh"})
        package.write(mesh, "");
    package.publish();
    const std::string sixTires = R"(<tire_set offset="1 0 2" /><tire_set offset="1 0 0" /><tire_set offset="1 0 -2" />)";
    load("<vehicle key=\"v\">" + sixTires + R"(
              <visual class="front_tire" filename="f.mesh" /><visual class="rear_tire" filename="r.mesh" />
              <visual class="tire" index="3" filename="x.mesh" /></vehicle>)");
    std::vector<std::string> meshes;
    for (const VisualModel& model : only().visual.tires)
        meshes.push_back(model.meshName);
    // front_tire fills the first two tires and rear_tire the four after them. The indexed visual
    // comes last and replaces only tire 3, so the order of the elements matters.
    EXPECT_EQ(meshes, (std::vector<std::string>{"f.mesh", "f.mesh", "r.mesh", "x.mesh", "r.mesh", "r.mesh"}));

    struct Case {
        const char* visuals;
        const char* error;
    };
    // Six tires allow indexes 0 to 5. Mixing tire with front_tire, or giving rear_tire first,
    // stops the load, and so does a turret_index below 0 or as high as 256. A mesh that cannot be
    // found is fatal too.
    const Case cases[] = {
        {R"(<visual class="tire" filename="f.mesh" /><visual class="tire" index="6" filename="x.mesh" />)",
         "ERROR, tire index=6 out of bounds, tire count=6, key=v"},
        {R"(<visual class="tire" index="1" filename="x.mesh" /><visual class="front_tire" filename="f.mesh" />)",
         "ERROR, define tire or front_tire, not both, key=v"},
        {R"(<visual class="rear_tire" filename="r.mesh" />)", "ERROR, define tire or front_tire before rear_tire, key=v"},
        {R"(<visual class="turret" turret_index="-1" />)", "CHECK, turret visual turret_index=-1 out of bounds, key=v"},
        {R"(<visual class="turret" key="broken" turret_index="256" />)",
         "CHECK, turret visual turret_index=256 out of bounds, key=v"},
        {R"(<visual class="chassis" filename="none.mesh" />)", "CHECK, none.mesh not found"},
    };
    for (const Case& c : cases) {
        // Clears the log so that a message from an earlier case cannot satisfy this one.
        capture.clear();
        EXPECT_THROW(load("<vehicle key=\"v\">" + sixTires + c.visuals + "</vehicle>"), TextException) << c.error;
        EXPECT_TRUE(capture.contains(c.error)) << c.error;
    }
}

TEST_F(VehicleFiles, OtherVisualsSoundsAndEffects) {
    package.write("body.mesh", "");
    package.publish();
    load(R"(<vehicle key="v"><turret /><turret />
              <visual class="chassis" filename="body.mesh" max_tilt="0.1" />
              <visual class="chassis" key="broken" filename="body.mesh" />
              <visual class="turret" turret_index="2" offset="0 1 0" filename="body.mesh" />
              <visual class="turret" key="broken" turret_index="0" filename="body.mesh" />
              <visual class="track" mesh_filename="t.mesh"><part texture_filename="a.png" tire_binding="1" /></visual>
              <rev_sound filename="engine.wav" high_rev="1" /><rev_sound />
              <sound key="turret_rotation" filename="a.wav" /><sound key="turret_rotation" filename="b.wav" />
              <sound key="turret_rotation" filename="c.wav" />
              <sound key="hit" filename="hit.wav" /><sound key="destroy" filename="boom.wav" priority="3" volume="0.5" />
              <sound key="ignition" filename="start.wav" /><sound key="horn" filename="horn.wav" />
              <effect event_key="destroy" ref="fire" key="other" /><effect event_key="destroyed" ref="smoke" />
              <effect event_key="health" value="0.5" ref="smoke" /><effect event_key="unknown" ref="x" />
            </vehicle>)");
    const VehicleSpec& spec = only();
    EXPECT_EQ(spec.visual.chassis.meshName, "body.mesh");
    EXPECT_FLOAT_EQ(spec.chassisMaxTilt, 0.1f);
    EXPECT_TRUE(spec.hasBrokenChassisVisual);
    // The list grows to the highest turret_index used, not to the number of turrets: index 2 makes
    // three entries for two turrets. The one in between stays an empty model, and a visual with
    // the key broken fills the second model of its entry.
    ASSERT_EQ(spec.visual.turrets.size(), 3u);
    EXPECT_EQ(spec.visual.turrets[0].brokenModel.meshName, "body.mesh");
    EXPECT_EQ(spec.visual.turrets[1].model.meshName, "");
    EXPECT_EQ(spec.visual.turrets[2].offset, Ogre::Vector3(0, 1, 0));
    ASSERT_EQ(spec.visual.tracks.size(), 1u);
    ASSERT_EQ(spec.visual.tracks[0].parts.size(), 1u);
    EXPECT_EQ(spec.visual.tracks[0].parts[0].tire_binding, 1);

    ASSERT_EQ(spec.engineSounds.size(), 2u);
    EXPECT_EQ(spec.engineSounds[0].soundId, 0);
    // A rev_sound without a file still takes a place in the list, with -1 as its sound, so code
    // that plays these has to expect that value.
    EXPECT_EQ(spec.engineSounds[1].soundId, -1);
    EXPECT_EQ(aural.priorities[0], 100);
    // Each turret_rotation sound goes to the next turret in turn. With two turrets the third sound
    // finds no place at index 2 and is dropped with a warning.
    EXPECT_EQ(spec.turretRotationSounds, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_TRUE(capture.contains("WARNING, trying to assign sound turret_rotation, c.wav to invalid index 2"));
    ASSERT_EQ(spec.sounds.find(VehicleSpec::HIT_SOUND_KEY).size(), 1u);
    const SoundEntry& destroy = spec.sounds.find(VehicleSpec::DESTROY_SOUND_KEY).at(0);
    // The sound ids are positions in the recorder's lists, so an id leads back to the file and the
    // priority it was loaded with.
    EXPECT_EQ(aural.loaded.at(size_t(destroy.soundId)), "boom.wav");
    EXPECT_EQ(aural.priorities.at(size_t(destroy.soundId)), 3);
    EXPECT_FLOAT_EQ(destroy.volume, 0.5f);
    EXPECT_FLOAT_EQ(destroy.pitchVariety, -1.0f);
    EXPECT_EQ(aural.loaded.at(size_t(spec.ignitionSound)), "start.wav");
    EXPECT_EQ(spec.hornSound, "horn.wav");

    // destroy and destroyed are separate events with separate lists. An effect for destroy is
    // filed under its key, one for health under its value; 0.5 has an exact float form, which
    // makes the lookup by equality reliable.
    EXPECT_EQ(spec.destroyEffects.find(HIT_OTHER).size(), 1u);
    EXPECT_EQ(spec.destroyedEffects.size(), 1u);
    ASSERT_EQ(spec.healthEffects.count(0.5f), 1u);
    EXPECT_TRUE(capture.contains("destroy event_key found"));
}

TEST_F(VehicleFiles, Events) {
    load(R"(<vehicle key="v">
              <event key="k"><trigger class="spawn" /><result class="reward" xp="1" /></event>
              <event><trigger class="spot" /><result class="map_enable" /></event>
              <event key="k"><trigger class="destroy" /><result class="map_disable" /></event>
              <event><trigger class="destroy" /><result class="blast" /></event>
              <event><trigger class="impact" /><result class="reward" /></event>
              <event><trigger class="hit" /><result class="hit" /></event>
              <event><result class="reward" /></event>
            </vehicle>)");
    const VehicleSpec& spec = only();
    // The second event with key k takes the place of the first and keeps position 0, ahead of the
    // spot event. The others are dropped for an unknown trigger or result.
    ASSERT_EQ(spec.events.size(), 2u);
    EXPECT_EQ(spec.events[0].key, "k");
    EXPECT_TRUE(spec.events[0].trigger->isDestroy());
    EXPECT_TRUE(spec.events[1].trigger->isSpot());
    EXPECT_TRUE(capture.contains("  replacing earlier event found with key k"));
    const std::vector<std::string> warnings = {"WARNING: invalid result blast", "WARNING: invalid trigger impact",
                                               "WARNING: invalid result hit", "WARNING: invalid trigger hit"};
    // Comparing the whole list also proves the order and that nothing more is warned about: for
    // the hit event the result is reported before the trigger, and the event without a trigger
    // goes without a warning.
    std::vector<std::string> logged;
    for (const std::string& line : capture.lines()) {
        if (line.rfind("WARNING", 0) == 0)
            logged.push_back(line);
    }
    EXPECT_EQ(logged, warnings);

    load(R"(<vehicle key="v"><event><trigger class="spawn" /><result class="reward" /></event></vehicle>)");
    ASSERT_EQ(only().events.size(), 1u);
    EXPECT_TRUE(only().events[0].trigger->isCreate());
}

TEST_F(VehicleFiles, LoadingWithAGivenDefinitionAddsToItsLists) {
    load(R"(<vehicle key="v"><tire_set /><turret /></vehicle>)");
    Xml more(R"(<vehicle><tire_set /><turret /><sound key="turret_rotation" filename="a.wav" /></vehicle>)");
    // Calls the loader directly with an existing definition, so nothing is reset: the two tires of
    // the new set join the earlier two. The element has no key, and the old one stays.
    loadVehicle(&context, more.root(), specs()[0]);
    EXPECT_EQ(only().key, "v");
    EXPECT_EQ(only().getTireCount(), 4);
    ASSERT_EQ(only().turrets.size(), 2u);
    // The turret counter starts again for each element.
    EXPECT_EQ(only().turrets[1].turretIndex, 0);
    // The count for rotation sounds starts again as well, so this sound goes to the turret of the
    // first load.
    EXPECT_EQ(only().turretRotationSounds[0], "a.wav");
}

TEST_F(VehicleFiles, FinishedDefinitionsNeedFourOrSixTiresOfARealRadius) {
    struct Case {
        const char* tires;
        const char* error;
    };
    // Two or three sets give the four or six tires that pass, and a null error marks those cases.
    // The last case has a valid count of four, so it is the radius of 0 that must be refused.
    const Case cases[] = {
        {R"(<tire_set offset="1 0 1" /><tire_set offset="1 0 -1" />)", nullptr},
        {R"(<tire_set offset="1 0 1" /><tire_set /><tire_set offset="1 0 -1" />)", nullptr},
        {"", "ERROR, unsupported tire count 0, key=v"},
        {R"(<tire_set offset="1 0 1" />)", "ERROR, unsupported tire count 2, key=v"},
        {R"(<tire_set radius="0" /><tire_set />)", "ERROR, tire radius must be a number above 0, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tires);
        // The same key redefines the one definition from the defaults.
        load("<vehicle key=\"v\">" + std::string(c.tires) + "</vehicle>");
        if (!c.error) {
            EXPECT_NO_THROW(checkVehicleTires(only()));
            continue;
        }
        // Loading itself accepts a wrong tire count; only this separate check stops on it, since
        // an element may still be adding tires to an included definition.
        EXPECT_THROW(checkVehicleTires(only()), TextException);
        EXPECT_TRUE(capture.containsText(c.error));
        EXPECT_TRUE(capture.containsText("key=v"));
    }
}

}  // namespace
