/*
 * Checks how the game chooses equipment for a faction's soldiers, sells it for job points and
 * hands it to new persons. The fixture sets up one faction with one group, and its add helpers
 * register a definition in both the game's list and the group's list. The index a helper returns
 * is what the tests then compare with the result of a draw, a purchase or an equip call. Items
 * must therefore be defined before anything is drawn or any person is equipped.
 */
#include "config/SoldierGroup.h"
#include "core/RandomGenerator.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests fill this with positional brace lists, so the order of the fields matters: slot,
// weight, respawn permission, capacity, price.
struct ItemDef {
    int32_t slot;
    float weight;
    bool canRespawnWith;
    // The capacity from authority 0 on; 0 or less: none.
    int32_t capacity;
    float price;
};

// Works for all three spec types because it touches only members they share by name. The index is
// left to the callers, since grenades keep theirs in a nested member.
template <typename Spec>
void describe(Spec* spec, const ItemDef& def) {
    spec->slot = def.slot;
    spec->commonness.value = def.weight;
    spec->commonness.can_respawn_with = def.canRespawnWith;
    Capacity capacity;
    capacity.value = def.capacity;
    capacity.source_value = 0.0f;
    spec->capacityLevels.set(capacity);
    spec->buyPrice = def.price;
}

// One faction whose default group may use the items the test defines.
struct GameEquipmentTest : ::testing::Test {
    // The members are already initialized when this body runs, so the game exists here. Faction
    // index 0 and group 0 are the values that newPerson() and the choose calls pass.
    GameEquipmentTest() {
        faction = new Faction();
        faction->setIndex(0);
        group = faction->addSoldierGroup(0, "default");
        game.getRegistry().addFaction(faction);
        // A fixed seed starts every test from the same random state.
        seedRandom(7);
    }
    ~GameEquipmentTest() override {
        // Ends only because each deletion shortens the list that the condition reads again. The
        // game is still alive here, as members are destroyed after this body.
        while (!game.getRegistry().getPersons().empty())
            game.getRegistry().deletePerson(game.getRegistry().getPersons().back());
    }
    int32_t addWeapon(const ItemDef& def) {
        WeaponSpec* spec = new WeaponSpec();
        describe(spec, def);
        // Taken before the push_back, so the index equals the position the spec gets in the list.
        spec->index = int32_t(GameTestAccess::weaponSpecs(game).size());
        GameTestAccess::weaponSpecs(game).push_back(spec);
        // The group's list is copied, extended and set again as a whole, so earlier items stay in
        // it.
        std::vector<WeaponSpec*> list = group->getWeapons();
        list.push_back(spec);
        group->setWeapons(list);
        return spec->index;
    }
    int32_t addGrenade(const ItemDef& def) {
        GrenadeSpec* spec = new GrenadeSpec();
        describe(spec, def);
        spec->projectile.index = int32_t(GameTestAccess::grenadeSpecs(game).size());
        GameTestAccess::grenadeSpecs(game).push_back(spec);
        std::vector<GrenadeSpec*> list = group->getProjectiles();
        list.push_back(spec);
        group->setProjectiles(list);
        return spec->getIndex();
    }
    int32_t addCarryItem(const ItemDef& def) {
        CarryItemSpec* spec = new CarryItemSpec();
        describe(spec, def);
        spec->index = int32_t(GameTestAccess::carryItemSpecs(game).size());
        GameTestAccess::carryItemSpecs(game).push_back(spec);
        std::vector<CarryItemSpec*> list = group->getCarryItems();
        list.push_back(spec);
        group->setCarryItems(list);
        return spec->index;
    }
    // Deletes every item definition and empties the group's lists.
    void clearItems() {
        // The lists hold raw pointers, so the specs are deleted before the lists are cleared. The
        // group's lists held the same pointers and must be emptied too. The next item added of
        // each kind gets index 0 again.
        for (WeaponSpec* spec : GameTestAccess::weaponSpecs(game))
            delete spec;
        for (GrenadeSpec* spec : GameTestAccess::grenadeSpecs(game))
            delete spec;
        for (CarryItemSpec* spec : GameTestAccess::carryItemSpecs(game))
            delete spec;
        GameTestAccess::weaponSpecs(game).clear();
        GameTestAccess::grenadeSpecs(game).clear();
        GameTestAccess::carryItemSpecs(game).clear();
        group->setWeapons({});
        group->setProjectiles({});
        group->setCarryItems({});
    }
    Person* newPerson() {
        Person* person = game.getRegistry().createPerson();
        person->setFactionId(0);
        person->setSoldierGroup(0);
        return person;
    }

    TestSupport::GridGame grid;
    // Must stay declared after grid, because members are initialized in declaration order and this
    // binds to a part of it.
    Game& game = grid.game;
    Faction* faction = nullptr;
    SoldierGroup* group = nullptr;
};

TEST_F(GameEquipmentTest, ItemsAreDrawnInProportionToTheirWeights) {
    const int32_t light = addWeapon({0, 1.0f, true, 1, 1.0f});
    const int32_t heavy = addWeapon({0, 3.0f, true, 1, 1.0f});
    int32_t lightCount = 0;
    for (int32_t i = 0; i < 10000; ++i) {
        const int32_t chosen = game.chooseWeapon(0, 0, 0, 1.0f, true);
        ASSERT_TRUE(chosen == light || chosen == heavy);
        lightCount += chosen == light;
    }
    // The light item's share is 1 / (1 + 3) = 0.25, so about 2300 to 2700 light draws out of 10000
    // pass.
    EXPECT_NEAR(lightCount / 10000.0, 0.25, 0.02);
}

TEST_F(GameEquipmentTest, OnlyEligibleItemsAreChosen) {
    struct Case {
        const char* what;
        ItemDef item;
        bool includeAll;
        bool chosen;
    };
    // Rejected rows mostly set includeAll to true, which shows that the flag lifts only the
    // respawn permission and not the checks on weight, capacity or slot.
    const Case cases[] = {
        {"eligible", {0, 1.0f, true, 1, 1.0f}, false, true},
        {"weight 0", {0, 0.0f, true, 1, 1.0f}, true, false},
        {"negative weight", {0, -2.0f, true, 1, 1.0f}, true, false},
        {"capacity 0 at the authority", {0, 1.0f, true, 0, 1.0f}, true, false},
        {"no respawn permission", {0, 1.0f, false, 1, 1.0f}, false, false},
        {"no respawn permission, all included", {0, 1.0f, false, 1, 1.0f}, true, true},
        {"another slot", {1, 1.0f, true, 1, 1.0f}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearItems();
        const int32_t weapon = addWeapon(c.item);
        const int32_t grenade = addGrenade(c.item);
        const int32_t carryItem = addCarryItem(c.item);
        // The item is the only candidate of its kind, so it must come up on every draw or, if not
        // eligible, give -1 each time.
        for (int32_t draw = 0; draw < 20; ++draw) {
            EXPECT_EQ(game.chooseWeapon(0, 0, 0, 1.0f, c.includeAll), c.chosen ? weapon : -1);
            EXPECT_EQ(game.chooseGrenade(0, 0, 0, 1.0f, c.includeAll), c.chosen ? grenade : -1);
            EXPECT_EQ(game.chooseCarryItem(0, 0, 0, 1.0f, c.includeAll), c.chosen ? carryItem : -1);
        }
    }
}

TEST_F(GameEquipmentTest, AnUnknownFactionGetsNothing) {
    addWeapon({0, 1.0f, true, 1, 1.0f});
    // The weapon itself is eligible, so -1 can only come from faction index 5, which was never
    // added.
    EXPECT_EQ(game.chooseWeapon(5, 0, 0, 1.0f, true), -1);
}

TEST_F(GameEquipmentTest, JobPointsBuyUpToHalfOfEachCapacity) {
    struct Case {
        const char* what;
        int32_t grenadeCapacity;
        float primaryPrice;
        float points;
        int32_t grenades;
        float pointsLeft;
    };
    // Half the capacity is rounded up: 3 gives 2 and 1 gives 1. In the third row the primary costs
    // 50 with 10 points at hand, so nothing is taken for it and two grenades leave 8. In the last
    // row the primary leaves 0.5, less than the price of one grenade.
    const Case cases[] = {
        {"capacity 3 buys 2", 3, 1.0f, 100.0f, 2, 100.0f - 1.0f - 2.0f},
        {"capacity 1 buys 1", 1, 1.0f, 100.0f, 1, 100.0f - 1.0f - 1.0f},
        {"primary too dear: nothing paid for it, grenades still bought", 4, 50.0f, 10.0f, 2, 8.0f},
        {"not enough for a grenade", 4, 1.0f, 1.5f, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearItems();
        const int32_t primary = addWeapon({0, 1.0f, true, 1, c.primaryPrice});
        const int32_t grenade = addGrenade({0, 1.0f, true, c.grenadeCapacity, 1.0f});
        Person* person = newPerson();
        person->setPrimaryWeapon(primary);
        ItemSlot slot;
        slot.setIndex(grenade);
        person->setGrenadeSlot(slot);
        person->setJobPoints(c.points);
        game.buyItemsWithJobPoints(person);
        // The person keeps the primary weapon even when its price could not be paid.
        EXPECT_EQ(person->getPrimaryWeaponIndex(), primary);
        EXPECT_EQ(person->getGrenadeAmount(), c.grenades);
        EXPECT_FLOAT_EQ(person->getJobPoints(), c.pointsLeft);
    }
}

TEST_F(GameEquipmentTest, NewSoldiersGetTheirGroupsItemsWithRolledAmounts) {
    // None of these items has the respawn permission, yet all are expected on the person:
    // equipping a new soldier does not depend on it.
    const int32_t primary = addWeapon({0, 1.0f, false, 3, 1.0f});
    const int32_t secondary = addWeapon({1, 1.0f, false, 2, 1.0f});
    const int32_t grenade = addGrenade({0, 1.0f, false, 4, 1.0f});
    // The slot separates the two carry items: slot 1 is expected in the person's carry slot, slot
    // 0 in the backpack.
    const int32_t carryItem = addCarryItem({1, 1.0f, false, 1, 1.0f});
    const int32_t backpackItem = addCarryItem({0, 1.0f, false, 1, 1.0f});
    // With probability 1 every person must end up with a backpack item, which lets the loop demand
    // exactly one each time.
    group->setBackpackItemProbability(1.0f);
    bool primaryAboveOne = false;
    for (int32_t i = 0; i < 50; ++i) {
        Person* person = newPerson();
        game.equipPerson(person);
        game.addBackpackItem(person);
        EXPECT_EQ(person->getPrimaryWeaponIndex(), primary);
        EXPECT_EQ(person->getSecondaryWeaponIndex(), secondary);
        EXPECT_EQ(person->getGrenadeSlot().index, grenade);
        EXPECT_EQ(person->getCarryItemSlot().index, carryItem);
        // The default chance 1.1 beats every roll: the primary amount is
        // always drawn from 1 to the capacity.
        const int32_t amount = person->getPrimaryWeaponSlot().amount;
        EXPECT_GE(amount, 1);
        EXPECT_LE(amount, 3);
        // A single person may roll 1, so the flag collects over all 50 and is checked after the
        // loop.
        primaryAboveOne |= amount > 1;
        EXPECT_LE(person->getGrenadeAmount(), 4);
        // Stops the test on a wrong size, so that the next line does not read element 0 of an
        // empty list.
        ASSERT_EQ(person->getBackpack().getItems().size(), 1u);
        EXPECT_EQ(person->getBackpack().getItems()[0], ItemKey(3, backpackItem));
    }
    EXPECT_TRUE(primaryAboveOne);
}

}  // namespace
