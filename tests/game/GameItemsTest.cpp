/*
 * Checks how a Game numbers, names and loads the weapons it creates, using one spec pushed
 * straight into its content tables instead of a loaded map.
 */
#include "game/Game.h"

#include "core/TextException.h"
#include "definitions/WeaponSpec.h"
#include "items/Weapon.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using TestSupport::LogCapture;

namespace {

// Weapon12 gives 12. The expectation does not stop the helper, so a name without digits after its
// sixth letter makes stoi throw.
int32_t nameNumber(const Weapon& weapon) {
    const std::string& name = weapon.getName();
    EXPECT_EQ(name.rfind("Weapon", 0), 0u) << name;
    return std::stoi(name.substr(6));
}

TEST(GameItemsTest, CreatedWeaponsAreNamedNumberedAndLoaded) {
    Game game(nullptr);
    WeaponSpec spec;
    spec.magazine_size = 12;
    GameTestAccess::weaponSpecs(game).push_back(&spec);

    std::unique_ptr<Weapon> first(game.createWeapon(0, -1));
    std::unique_ptr<Weapon> second(game.createWeapon(0, -1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(nameNumber(*second), nameNumber(*first) + 1);
    EXPECT_EQ(first->getId(), 0);
    EXPECT_EQ(second->getId(), 1);
    EXPECT_EQ(first->getSpec(), &spec);
    EXPECT_EQ(first->getMagazineCount(), 12);
    EXPECT_EQ(first->getGame(), &game);

    // An id given by the caller moves the game's own counter past it: after 57 the next free id is
    // at least 58.
    std::unique_ptr<Weapon> synced(game.createWeapon(0, 57));
    EXPECT_EQ(synced->getId(), 57);
    std::unique_ptr<Weapon> next(game.createWeapon(0, -1));
    EXPECT_GE(next->getId(), 58);

    LogCapture capture;
    EXPECT_EQ(game.createWeapon(3, -1), nullptr);
    EXPECT_TRUE(capture.containsText("ERROR: creating weapon of index 3"));

    GameTestAccess::slaveMode(game) = true;
    std::unique_ptr<Weapon> mirrored(game.createWeapon(0, 9));
    EXPECT_EQ(mirrored->getId(), 9);
    // In slave mode the caller must bring the id; -1 is logged and then thrown.
    EXPECT_THROW(game.createWeapon(0, -1), TextException);
    EXPECT_TRUE(capture.contains("ERROR: creating weapon in slavemode, not giving syncuid"));
    GameTestAccess::slaveMode(game) = false;
    // The spec dies before the game does, so the table must let go of it.
    GameTestAccess::weaponSpecs(game).clear();
}

}  // namespace
