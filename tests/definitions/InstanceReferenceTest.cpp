/*
 * Checks how an instance class and a key are turned into an index into the game's definition
 * lists, and how small list helpers behave at their edges. The fixture fills six lists with two
 * definitions each, keeps ownership itself and lends the game raw pointers. Lookups then go
 * through the game content, either directly or from the attributes of an XML element. Soldiers are
 * the exception: their key resolves to a tag id and not to a list position.
 */
#include "config/VisualItemSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "items/CallSpec.h"
#include "tests/support/GameTestAccess.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

namespace {

// One definition of each class with a key of its class name, at index 1 of
// its list (index 0 holds "first").
class InstanceReference : public ::testing::Test {
protected:
    InstanceReference() {
        // Grenades keep their index inside the projectile part and calls keep it in slot, so these
        // two need a setter of their own.
        fill(GameTestAccess::grenadeSpecs(game), grenades, "grenade",
             [](GrenadeSpec& spec, int32_t index) { spec.projectile.index = index; });
        fill(GameTestAccess::weaponSpecs(game), weapons, "weapon");
        fill(GameTestAccess::carryItemSpecs(game), carryItems, "carry");
        fill(GameTestAccess::vehicleSpecs(game), vehicles, "vehicle");
        fill(GameTestAccess::visualItemSpecs(game), visualItems, "visual");
        fill(GameTestAccess::callSpecs(game), calls, "call", [](CallSpec& spec, int32_t index) { spec.slot = index; });
    }
    // The lists hold pointers to definitions owned by the fixture. The game is declared first and
    // so destroyed last, so the lists are emptied before the owners go away.
    ~InstanceReference() override {
        GameTestAccess::grenadeSpecs(game).clear();
        GameTestAccess::weaponSpecs(game).clear();
        GameTestAccess::carryItemSpecs(game).clear();
        GameTestAccess::vehicleSpecs(game).clear();
        GameTestAccess::visualItemSpecs(game).clear();
        GameTestAccess::callSpecs(game).clear();
    }

    template <class Spec>
    static void setIndex(Spec& spec, int32_t index) {
        spec.index = index;
    }
    // Adds "first" and then the given key. The index is taken from the list size before the push,
    // so it equals the position, 0 and then 1. The definitions live on the heap, so the raw
    // pointers stay valid when the owning vector grows.
    template <class Spec, class SetIndex = void (*)(Spec&, int32_t)>
    void fill(std::vector<Spec*>& list, std::vector<std::unique_ptr<Spec>>& owned, const std::string& key,
              SetIndex setter = &InstanceReference::setIndex<Spec>) {
        for (const std::string& name : {std::string("first"), key}) {
            owned.emplace_back(new Spec());
            owned.back()->key = name;
            setter(*owned.back(), int32_t(list.size()));
            list.push_back(owned.back().get());
        }
    }

    Game game{nullptr};
    std::vector<std::unique_ptr<GrenadeSpec>> grenades;
    std::vector<std::unique_ptr<WeaponSpec>> weapons;
    std::vector<std::unique_ptr<CarryItemSpec>> carryItems;
    std::vector<std::unique_ptr<VehicleSpec>> vehicles;
    std::vector<std::unique_ptr<VisualItemSpec>> visualItems;
    std::vector<std::unique_ptr<CallSpec>> calls;
};

TEST_F(InstanceReference, KeysResolveWithinTheirClass) {
    struct Case {
        int32_t instanceClass;
        const char* key;
        int32_t expected;
    };
    // The failing rows show that a key is looked up only in the list of its own class, that case
    // matters and that an empty key finds nothing. Class 2 yields -1 even for "first", a key
    // present in all six lists.
    const Case cases[] = {
        {INSTANCE_PROJECTILE, "grenade", 1}, {INSTANCE_WEAPON, "weapon", 1},   {INSTANCE_CARRY_ITEM, "carry", 1},
        {INSTANCE_VEHICLE, "vehicle", 1},    {INSTANCE_VISUAL_ITEM, "visual", 1}, {INSTANCE_CALL, "call", 1},
        {INSTANCE_WEAPON, "grenade", -1},    {INSTANCE_WEAPON, "Weapon", -1},  {INSTANCE_WEAPON, "", -1},
        {INSTANCE_NONE, "weapon", -1},       {2, "first", -1},
    };
    for (const Case& c : cases) {
        // Starting from -1 lets a miss read as -1 whether the call writes the value or leaves it
        // alone.
        int32_t index = -1;
        game.getContent().resolveInstanceKey(c.instanceClass, c.key, index);
        EXPECT_EQ(index, c.expected) << c.instanceClass << " " << c.key;
    }
}

TEST_F(InstanceReference, SoldiersAreKnownByTagId) {
    const int32_t rebels = game.getContent().getTagId("rebels");
    int32_t index = -1;
    game.getContent().resolveInstanceKey(INSTANCE_SOLDIER, "rebels", index);
    EXPECT_EQ(index, rebels);
    index = -1;
    game.getContent().resolveInstanceKey(INSTANCE_SOLDIER, "nobody", index);
    // An unknown tag overwrites the -1 with 0, unlike the definition lists, where a miss reads as
    // -1. The lookup must not register the tag either.
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(game.getContent().hasTag("nobody"));
}

TEST_F(InstanceReference, ReadInstanceSpecReadsAndResolves) {
    TiXmlDocument document;
    document.Parse("<result instance_class=\"vehicle\" instance_key=\"vehicle\"/>");
    // The three outputs start with values that differ from the expected ones, so each has to be
    // written by the call.
    int32_t instanceClass = INSTANCE_CARRY_ITEM;
    int32_t index = -1;
    std::string key = "old";
    game.getContent().readInstanceSpec(document.RootElement(), "instance_class", "instance_key", instanceClass, index,
                                       &key);
    EXPECT_EQ(instanceClass, INSTANCE_VEHICLE);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(key, "vehicle");
}

TEST(LoaderHelpersTest, ListHelpers) {
    struct Keyed {
        std::string key;
    };
    const std::vector<Keyed> events{{"create"}, {"destroy"}, {"destroy"}};
    // With duplicate keys the first match counts, position 1 and not 2.
    EXPECT_EQ(findByKey(events, "destroy"), 1);
    EXPECT_EQ(findByKey(events, "spot"), -1);
    EXPECT_EQ(findByKey(events, ""), -1);

    std::vector<int> list{7};
    // The list grows from 1 to 4 elements, the gap is filled with zeros, and the returned
    // reference points at the new slot 3.
    elementAtGrowing(3, list) = 9;
    EXPECT_EQ(list, (std::vector<int>{7, 0, 0, 9}));

    int a = 0, b = 0, c = 0;
    const std::vector<int*> definitions{&a, &b};
    // An item not in the list gets the last element as its predecessor. Items are matched by
    // address: all three ints are 0, so a match by value would stop at a and give null for b.
    EXPECT_EQ(previousDefinitionItem(definitions, static_cast<const int*>(&c)), &b);
    EXPECT_EQ(previousDefinitionItem(definitions, static_cast<const int*>(&b)), &a);
    EXPECT_EQ(previousDefinitionItem(std::vector<int*>{&a}, static_cast<const int*>(&a)), nullptr);
}

}  // namespace
