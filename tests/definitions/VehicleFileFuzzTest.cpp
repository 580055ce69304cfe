// Vehicle and static object files come from content packages: whatever they
// hold, reading them logs and skips, or stops through the fatal error, and
// never crashes or leaks. ZKT_FUZZ_RUNS asks for a longer run.

#include "config/StaticObjectConfigLoader.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleLoaderContext.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// Seed text for the mutations, meant to reach many branches of the vehicle reader at once: both
// ways to name a weapon, turret and seat links, visuals, sounds, events, effects and a reference
// to another file. The files it names have to exist in the package, or the unmutated text would
// already stop the load.
const char* const VEHICLE = R"(<vehicles><vehicle key="jeep" name="Jeep" respawn_time="30" existence="one_per_faction"
    needs_protection="1" character_leave_request_mode="friendly">
  <tire_set offset="1 0 2" radius="0.4" /><tire_set offset="1 0 -2" />
  <control max_speed="12" gears="3" /><physics collision_model_pos="0 1 0" collision_model_extent="2 2 4" />
  <weapon index="0" turret_index="0" /><weapon key="gun" />
  <turret weapon_index="1" rotation_range="1.5" rotation="0.2" parent_turret_index="0" />
  <character_slot type="driver" position="1 1 0" /><character_slot type="gunner" attached_on_turret="1">
    <turret index="1" /><state class="leaving" rotation="1" /></character_slot>
  <visual class="chassis" filename="m.mesh" /><visual class="front_tire" filename="m.mesh" />
  <visual class="rear_tire" filename="m.mesh" /><visual class="tire" index="2" filename="m.mesh" />
  <visual class="turret" turret_index="1" filename="m.mesh" /><visual class="track"><part /></visual>
  <rev_sound filename="e.wav" /><sound key="turret_rotation" filename="t.wav" /><sound key="hit" filename="h.wav" />
  <spawn_point offset="0 0 -5" /><item_container class="armory" />
  <event key="k"><trigger class="destroy" /><result class="reward" xp="1" /></event>
  <tag name="car" /><effect event_key="health" value="0.5" ref="smoke" /><effect event_key="destroyed" bind="0" />
  <modifier class="blast_range" value="1" />
</vehicle><vehicle file="jeep.vehicle" respawn_time="5" /></vehicles>)";

// The same for static objects. The second element pulls in more.xml and adds an attribute of its
// own, so mutations also hit the path that amends an included definition.
const char* const STATIC_OBJECTS = R"(<static_objects>
  <static_object key="crate" destroy_on_blast="1" blast_damage_threshold="0.5">
    <destroy_on_drive_over_tags><tag name="tank" /></destroy_on_drive_over_tags>
    <sound key="destroy" filename="b.wav" /><effect event_key="destroy" key="other" ref="dust" />
    <event><trigger class="destroy" /><result class="map_enable" /></event>
  </static_object>
  <static_object file="more.xml" destroy_on_stab="1" />
</static_objects>)";

}  // namespace

TEST(VehicleFileFuzzTest, MutatedVehicleAndStaticObjectFiles) {
    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    package.write("m.mesh", "");
    package.write("jeep.vehicle", R"(<vehicle key="jeep" />)");
    package.write("more.xml", R"(<static_object key="more" />)");
    package.write("vehicles.xml", "");
    package.write("objects.xml", "");
    package.publish();
    // This setting is not tied to any object here, so it is switched back at the end for the tests
    // that follow.
    setVerbose(true);

    int32_t halted = 0;
    int32_t runs = 0;
    // Takes a plain function pointer, so the readers passed in must be lambdas without captures;
    // they get the game and the path as arguments.
    auto run = [&](const std::string& file, const std::string& text, void (*read)(Game&, const std::string&)) {
        package.write(file, text);
        // The seed names a weapon both by the key gun and by index 0, and this one record serves
        // both. It lives on the stack and is declared before the game, so it outlives it; its
        // pointer is taken out of the list again before the game is destroyed.
        WeaponSpec gun;
        gun.key = "gun";
        gun.slot = 2;
        Game game(nullptr);
        GameTestAccess::weaponSpecs(game).push_back(&gun);
        ++runs;
        try {
            // Only TextException counts as an orderly stop. Any other exception leaves the lambda
            // and fails the test.
            read(game, package.file(file));
        } catch (const TextException&) {
            ++halted;
        }
        GameTestAccess::weaponSpecs(game).clear();
        // Drops the lines of this run so that the log does not grow over the whole series.
        capture.clear();
    };
    TestSupport::fuzzBytes({VEHICLE}, 2801u, 500, [&](const std::string& text) {
        run("vehicles.xml", text, [](Game& game, const std::string& path) {
            VehicleLoaderContext context;
            context.setGame(&game);
            loadVehiclesElement(&context, path);
        });
    });
    TestSupport::fuzzBytes({STATIC_OBJECTS}, 2802u, 500, [&](const std::string& text) {
        run("objects.xml", text, [](Game& game, const std::string& path) {
            StaticObjectConfigLoader loader(game.getContent(), game);
            loadStaticObjects(&loader, path);
        });
    });
    setVerbose(false);
    // Guards the test itself. If no run halted, the mutations would be too mild to reach the fatal
    // checks; if each one halted, the readers would never get through a file and the later code
    // would go untested.
    EXPECT_GT(halted, 0);
    EXPECT_LT(halted, runs);
}
