/*
 * Applies small XML elements to a soldier group with applyResourceChanges and checks which
 * weapons, grenades, vehicles, carry items and calls the group holds afterwards. The fixture fills
 * a game's tables and gives the group part of them, so that a key can name something held,
 * something known but not held, or nothing at all. Results are compared as short strings, one of
 * weapon keys in order and one of list sizes. A second test watches the log for newly enabled
 * entries.
 */
#include "config/ResourceChanges.h"

#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "items/CallSpec.h"
#include "tests/support/DefinitionStock.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::XmlText;

namespace {

// Weapons a, b, c, a grenade g, a vehicle v and a call r in a game, and a
// group holding a and b, g, v and r.
struct ResourceChanges : ::testing::Test {
    ResourceChanges() {
        TestSupport::addWeapons(game, {"a", "b", "c"});
        TestSupport::addGrenade(game, "g");
        VehicleSpec* vehicle = new VehicleSpec();
        vehicle->key = "v";
        GameTestAccess::vehicleSpecs(game).push_back(vehicle);
        call.key = "r";
        call.slot = 0;
        GameTestAccess::callSpecs(game).push_back(&call);
        group.setWeapons({weapon(0), weapon(1)});
        group.setProjectiles(GameTestAccess::grenadeSpecs(game));
        group.setVehicles(GameTestAccess::vehicleSpecs(game));
        group.setCalls({&call});
    }
    // The game's table points at the call member, which was not made with new, so the pointer is
    // taken out before the members are destroyed.
    ~ResourceChanges() override { GameTestAccess::callSpecs(game).clear(); }

    WeaponSpec* weapon(size_t index) { return GameTestAccess::weaponSpecs(game)[index]; }
    std::string weaponKeys() const {
        std::string keys;
        for (const WeaponSpec* held : group.getWeapons())
            keys += held->key;
        return keys;
    }
    // One digit per list, in the order weapons, projectiles, carry items, vehicles, calls: the
    // untouched group gives "21011".
    std::string counts() const {
        return std::to_string(group.getWeapons().size()) + std::to_string(group.getProjectiles().size()) +
               std::to_string(group.getCarryItems().size()) + std::to_string(group.getVehicles().size()) +
               std::to_string(group.getCalls().size());
    }

    // Declared before game and group because both hold its address: members are destroyed in
    // reverse order, so the call outlives them.
    CallSpec call;
    Game game{nullptr};
    SoldierGroup group{0, "default"};
};

TEST_F(ResourceChanges, ElementsChangeTheGroupsLists) {
    struct Case {
        const char* element;
        const char* weapons;
        const char* counts;
    };
    // A clear attribute works for a nonzero number such as "2" but not for "x", and
    // clear_projectiles clears nothing. Clearing comes before the element's own entries, so c, a,
    // b end up as "cab". Keys match by exact case and within their own kind, and disabling an
    // entry that is not held has no effect.
    const Case cases[] = {
        {"<c />", "ab", "21011"},
        {"<c clear_weapons=\"1\"><weapon key=\"c\" /><weapon key=\"a\" /><weapon key=\"b\" /></c>", "cab", "31011"},
        {"<c clear_grenades=\"1\" />", "ab", "20011"},
        {"<c clear_projectiles=\"1\" clear_calls=\"x\" />", "ab", "21011"},
        {"<c clear_calls=\"2\" clear_vehicles=\"1\" clear_carry_items=\"1\" />", "ab", "21000"},
        {"<c><weapon key=\"a\" enabled=\"0\" /><weapon key=\"c\" enabled=\"0\" /></c>", "b", "11011"},
        {"<c><weapon key=\"A\" /><weapon key=\"v\" /><weapon /><vehicle key=\"a\" /></c>", "ab", "21011"},
        {"<c><weapon key=\"a\" enabled=\"true\" /><weapon key=\"c\" enabled=\"false\" /></c>", "b", "11011"},
        {"<c><call key=\"r\" enabled=\"0\" /><projectile key=\"g\" enabled=\"0\" /><carry_item key=\"x\" /></c>",
         "ab", "20010"},
    };
    for (const Case& c : cases) {
        // Changes stay in the group, so each case starts from full lists again. Carry items need
        // no reset, as no case manages to add one.
        group.setWeapons({weapon(0), weapon(1)});
        group.setProjectiles(GameTestAccess::grenadeSpecs(game));
        group.setCalls({&call});
        group.setVehicles(GameTestAccess::vehicleSpecs(game));
        XmlText xml(c.element);
        applyResourceChanges(game.getContent(), &group, xml.root());
        EXPECT_EQ(weaponKeys(), c.weapons) << c.element;
        EXPECT_EQ(counts(), c.counts) << c.element;
    }
}

TEST_F(ResourceChanges, OnlyNewEntriesAreLogged) {
    LogCapture capture;
    setVerbose(true);
    XmlText xml("<c><weapon key=\"a\" /><weapon key=\"c\" /></c>");
    applyResourceChanges(game.getContent(), &group, xml.root());
    setVerbose(false);
    EXPECT_EQ(weaponKeys(), "abc");
    EXPECT_TRUE(capture.contains("enabling c"));
    EXPECT_FALSE(capture.contains("enabling a"));
}

}  // namespace
