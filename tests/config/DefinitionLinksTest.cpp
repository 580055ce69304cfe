/*
 * Checks how text keys stored in definitions turn into list indexes and animation ids. The fixture
 * owns the definitions and registers plain pointers to them in the game's lists, where the
 * functions under test look them up. A test fills in key fields, runs one or two resolve functions
 * over the game's content, then reads the index fields and the captured log. An index is the
 * definition's position in its own list, so the order of the add calls decides the expected
 * numbers.
 */
#include "config/DefinitionLinks.h"

#include "config/ModelBlueprint.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/DefinitionWords.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "items/CallSpec.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

// A game whose lists hold the definitions the test makes, and one soldier
// model with the animations a0 to a3.
struct DefinitionLinks : ::testing::Test {
    DefinitionLinks() {
        for (int32_t id = 0; id < 4; ++id)
            blueprint.animations[id].setComment("a" + std::to_string(id));
        GameTestAccess::models(game)["soldier"] = &blueprint;
    }
    // The body runs before any member is destroyed, and the members then go in reverse order, so
    // the definitions and the blueprint die before the game. Emptying the lists here keeps the
    // game from holding pointers to destroyed objects.
    ~DefinitionLinks() override {
        GameTestAccess::models(game).clear();
        GameTestAccess::weaponSpecs(game).clear();
        GameTestAccess::carryItemSpecs(game).clear();
        GameTestAccess::vehicleSpecs(game).clear();
        GameTestAccess::callSpecs(game).clear();
    }

    template <typename Spec>
    Spec& add(std::vector<std::unique_ptr<Spec>>& owned, std::vector<Spec*>& list, const std::string& key) {
        owned.emplace_back(new Spec());
        owned.back()->key = key;
        // The index is taken before the push, so it equals the position the definition is about to
        // get: the first one added gets 0.
        owned.back()->index = int32_t(list.size());
        list.push_back(owned.back().get());
        return *owned.back();
    }
    WeaponSpec& addWeapon(const std::string& key) { return add(weapons, GameTestAccess::weaponSpecs(game), key); }
    CarryItemSpec& addCarryItem(const std::string& key) {
        return add(carryItems, GameTestAccess::carryItemSpecs(game), key);
    }
    VehicleSpec& addVehicle(const std::string& key, const std::vector<std::string>& tags) {
        vehicles.emplace_back(new VehicleSpec());
        vehicles.back()->key = key;
        vehicles.back()->index = int32_t(GameTestAccess::vehicleSpecs(game).size());
        vehicles.back()->tagNames = tags;
        GameTestAccess::vehicleSpecs(game).push_back(vehicles.back().get());
        // The reference stays valid when more vehicles are added, because the vector moves only
        // the owning pointers and not the objects.
        return *vehicles.back();
    }

    LogCapture capture;
    Game game{nullptr};
    ModelBlueprint blueprint;
    std::vector<std::unique_ptr<WeaponSpec>> weapons;
    std::vector<std::unique_ptr<CarryItemSpec>> carryItems;
    std::vector<std::unique_ptr<VehicleSpec>> vehicles;
    std::vector<std::unique_ptr<CallSpec>> calls;
};

TEST_F(DefinitionLinks, AnimationKeysBecomeIdsOfTheFirstModel) {
    WeaponSpec& weapon = addWeapon("w");
    // The unknown key is dropped without leaving a gap and the repeated one is kept, so three keys
    // become the two ids 3 and 3.
    weapon.stateAnimationKeys[1] = {"a3", "missing", "a3"};
    weapon.stanceAnimationKeys[2][5] = {"a1"};
    VehicleSpec& vehicle = addVehicle("v", {});
    VehicleSlot slot;
    slot.entering.animationKey = "a2";
    slot.leaving.animationKey = "nope";
    // A key that is not found must leave the id alone, so 7 has to survive. The seated part has no
    // key at all and keeps its 9.
    slot.leaving.animationId = 7;
    slot.seated.animationId = 9;
    vehicle.slots.push_back(slot);

    bindVehicleSlotAnimations(game.getContent());
    bindWeaponAnimations(game.getContent());

    EXPECT_EQ(weapon.stateAnimationIds[1], (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(weapon.stanceAnimationIds[2][5], (std::vector<int32_t>{1}));
    EXPECT_EQ(vehicle.slots[0].entering.animationId, 2);
    EXPECT_EQ(vehicle.slots[0].leaving.animationId, 7);
    EXPECT_EQ(vehicle.slots[0].seated.animationId, 9);
    EXPECT_TRUE(capture.contains("WARNING, animation key missing not found"));
    EXPECT_TRUE(capture.contains("WARNING, animation key nope not found"));

    // Without any model every key counts as not found.
    GameTestAccess::models(game).clear();
    capture.clear();
    int32_t id = 5;
    resolveAnimationKey(&game.getContent(), "a1", id);
    EXPECT_EQ(id, 5);
    EXPECT_TRUE(capture.contains("WARNING, animation key a1 not found"));
}

TEST_F(DefinitionLinks, TransformsLinkBothWaysWithinEachList) {
    WeaponSpec& self = addWeapon("self");
    // A definition may name itself; it then becomes both its own target and its own source.
    self.transform_on_consume = "self";

    CarryItemSpec& a = addCarryItem("a");
    a.transform_on_consume = "b";
    CarryItemSpec& b = addCarryItem("b");
    b.transform_on_consume = "a";
    // An empty key is skipped whatever its target says.
    CarryItemSpec& skipped = addCarryItem("c");
    // Index 3 is item d. That d ends with no source (-1) shows that this stored target is not
    // followed.
    skipped.transformTargetIndex = 3;
    // A later item aiming at a claimed one leaves its source alone; an
    // unknown key keeps the target it had.
    CarryItemSpec& late = addCarryItem("d");
    late.transform_on_consume = "a";
    CarryItemSpec& unknown = addCarryItem("e");
    unknown.transform_on_consume = "weapon self";
    // This item is at index 4 and its kept target 2 is item c. The back link is still made from
    // the kept value, which is why c ends with source 4.
    unknown.transformTargetIndex = 2;

    resolveTransformLinks(game.getContent());

    EXPECT_EQ(self.transformTargetIndex, 0);
    EXPECT_EQ(self.transformedFromIndex, 0);
    EXPECT_EQ(a.transformTargetIndex, 1);
    EXPECT_EQ(b.transformTargetIndex, 0);
    // Items b (1) and d (3) both aim at a; the first in list order claims it, so the source is 1.
    EXPECT_EQ(a.transformedFromIndex, 1);
    EXPECT_EQ(b.transformedFromIndex, 0);
    EXPECT_EQ(late.transformTargetIndex, 0);
    EXPECT_EQ(skipped.transformedFromIndex, 4);
    EXPECT_EQ(late.transformedFromIndex, -1);
}

TEST_F(DefinitionLinks, SpawnAndCallInstancesResolveByKeyElseByTag) {
    addVehicle("jeep", {"car"});
    addVehicle("truck", {"car", "big"});
    addWeapon("rifle").tagNames = {"gun"};
    WeaponSpec& spawner = addWeapon("flare");
    spawner.spawnInstanceClass = INSTANCE_VEHICLE;
    spawner.spawnInstanceKey = "truck";
    WeaponSpec& unresolved = addWeapon("smoke");
    unresolved.spawnInstanceClass = INSTANCE_VEHICLE;
    unresolved.spawnInstanceKey = "boat";

    calls.emplace_back(new CallSpec());
    CallSpec& call = *calls.back();
    GameTestAccess::callSpecs(game).push_back(&call);
    struct Case {
        int32_t instanceClass;
        const char* key;
        const char* tag;
        std::vector<int32_t> indexes;
    };
    // Jeep is vehicle 0 and truck is vehicle 1. A key wins over a tag: jeep with tag big gives 0,
    // although only truck carries that tag. An unknown key gives a single -1, while a tag gives
    // every match in list order. The soldier and none classes give an empty list, even with a tag
    // or key that a vehicle has.
    const std::vector<Case> cases = {
        {INSTANCE_VEHICLE, "jeep", "big", {0}},
        {INSTANCE_VEHICLE, "boat", "", {-1}},
        {INSTANCE_VEHICLE, "", "car", {0, 1}},
        {INSTANCE_WEAPON, "", "gun", {0}},
        {INSTANCE_SOLDIER, "", "car", {}},
        {INSTANCE_NONE, "jeep", "", {}},
    };
    for (const Case& c : cases) {
        CallRound round;
        round.instanceClass = c.instanceClass;
        round.key = c.key;
        round.tag = c.tag;
        // Rounds are added in the order of the cases, so the same i addresses both in the final
        // loop.
        call.rounds.push_back(round);
    }

    resolveWeaponSpawnInstances(game.getContent());
    resolveCallInstances(game.getContent());

    EXPECT_EQ(spawner.spawnInstanceIndex, 1);
    EXPECT_EQ(unresolved.spawnInstanceIndex, -1);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(call.rounds[i].indexes, cases[i].indexes) << i;
}

}  // namespace
