/*
 * Runs the item rules against a small game with one soldier: value modifiers, hit results that use
 * up items, undoing transformations, turret weapons, controlling names and the search for loose
 * items. The fixture puts a recorder in place of the game's interaction, so what the rules consume
 * or transfer can be read back afterwards. Transfers are also carried out, which lets a test look
 * at the soldier's slots for the result. Items come from specs that each test adds to the kit
 * before equipping the soldier or laying weapons on the ground.
 */
#include "items/ItemRules.h"

#include "definitions/CarryItemSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/ControllingPlayerName.h"
#include "items/ItemContainer.h"
#include "items/Weapon.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

namespace {

// Keeps the items the rules consume and applies their transfers as the
// server does: into the target container.
class ConsumeRecorder : public TestSupport::RecordingInteraction {
public:
    explicit ConsumeRecorder(Game* game) : RecordingInteraction(game) {}
    // Notes the item and its container without taking it from the soldier, so the same equipment
    // can serve several cases of one test.
    void consumeItems(Character*, const PickupId& item, bool) override {
        consumed.push_back(ItemKey(item.getKind(), item.getItemIndex()));
        sources.push_back(item.getSourceContainer());
    }
    void transferItems(Character* character, const PickupId& item, int32_t target, int32_t flag,
                       bool replaying) override {
        // The base class records the call first. A target for which no container can be made is
        // then recorded but stores nothing.
        RecordingInteraction::transferItems(character, item, target, flag, replaying);
        if (std::unique_ptr<ItemContainer> into = createItemContainer(target, getGame(), character, ""))
            into->store(item, flag != 0);
    }
    std::vector<ItemKey> consumed;
    std::vector<int32_t> sources;
};

// Holds the game, the recorder and a soldier with his person. The recorder is declared after the
// kit and so is destroyed before it; the destructor therefore gives the game the kit's own
// interaction back while both still exist.
struct ItemRules : ::testing::Test {
    ItemRules() {
        GameTestAccess::interaction(kit.game) = &events;
        soldier = kit.makeSoldier();
        person = soldier->getPerson();
    }
    ~ItemRules() override { GameTestAccess::interaction(kit.game) = kit.interaction.get(); }

    // Puts one piece into slot 4, replacing whatever was there, so a test can call it again to
    // start a new round.
    void carry(const CarryItemSpec* spec) {
        ItemSlot slot;
        slot.setIndex(spec->getIndex());
        slot.amount = 1;
        person->setItemSlot(4, slot);
    }
    // A loose weapon of the game at the position.
    Weapon* lay(const Ogre::Vector3& position) {
        // The rifle spec is added on the first call and shared by later ones. Until then the
        // member is null, so a test that uses it directly must lay a weapon first.
        if (!rifle)
            rifle = kit.addWeapon("rifle");
        Weapon* weapon = kit.makeWeapon(rifle);
        weapon->setPosition(position);
        kit.game.addWeapon(weapon);
        return weapon;
    }

    TestSupport::SoldierKit kit;
    ConsumeRecorder events{&kit.game};
    Fighter* soldier = nullptr;
    Person* person = nullptr;
    WeaponSpec* rifle = nullptr;
};

TEST(ItemRulesTest, XpKeysTruncateTenThousandthsTowardZero) {
    EXPECT_EQ(toXpKey(0.5f), 5000);
    // -0.00015 is -1.5 ten-thousandths, which becomes -1 and not -2.
    EXPECT_EQ(toXpKey(-0.00015f), -1);
    EXPECT_TRUE(isWithinReach(Ogre::Vector3(0, 2, 0), Ogre::Vector3::ZERO, 5.0f, 3.0f));
    // The points are 3.1 apart in height, which is refused although it is below the 5, so the last
    // argument is the one that limits height. The pair above is 2 apart and passes.
    EXPECT_FALSE(isWithinReach(Ogre::Vector3(0, -2.6f, 0), Ogre::Vector3(0, 0.5f, 0), 5.0f, 3.0f));
}

TEST_F(ItemRules, TheCarriedItemAndTheWeaponInHandShiftValues) {
    float value = 1.0f;
    applyItemModifiers(&kit.game.getContent(), soldier, ItemModifiers::SPEED, value);
    // With nothing carried and no weapon in hand the value stays untouched.
    EXPECT_EQ(value, 1.0f);
    CarryItemSpec* vest = kit.addCarryItem("vest");
    vest->modifiers.speed.set(-0.25f);
    carry(vest);
    WeaponSpec* gun = kit.addWeapon("gun");
    gun->modifiers.speed.set(0.5f);
    Weapon* weapon = kit.makeWeapon(gun);
    soldier->setPrimaryWeapon(weapon);
    soldier->setCurrentWeapon(weapon);
    applyItemModifiers(&kit.game.getContent(), soldier, ItemModifiers::SPEED, value);
    // The shifts add up: 1 - 0.25 + 0.5 = 1.25. These values are exact in binary, so plain
    // equality is enough.
    EXPECT_EQ(value, 1.25f);
}

// The weapon counts only for a hit on its shield and goes first; of each
// item's modifiers the first that turns the state ends the walk, consuming
// the item only when it says so.
TEST_F(ItemRules, HitsTurnTheStateAndUseUpTheItemsThatSaySo) {
    const int32_t DEATH = 1, WOUND = 2, STUN = 3;
    WeaponSpec* shield = kit.addWeapon("shield");
    shield->modifiers.projectile_blast_result.resize(1);
    shield->modifiers.projectile_blast_result[0].set(DEATH, WOUND, true);
    CarryItemSpec* vest = kit.addCarryItem("vest");
    vest->modifiers.projectile_blast_result.resize(3);
    vest->modifiers.projectile_blast_result[0].set(DEATH, STUN, false);
    vest->modifiers.projectile_blast_result[1].set(DEATH, WOUND, true);
    vest->modifiers.projectile_blast_result[2].set(WOUND, STUN, true);
    carry(vest);
    Weapon* weapon = kit.makeWeapon(shield);
    soldier->setPrimaryWeapon(weapon);
    soldier->setCurrentWeapon(weapon);
    struct Case {
        int32_t shieldIndex;
        int32_t stateAfter;
        std::vector<ItemKey> consumed;
    };
    // With index -1 the shield is left out: the vest's first entry turns DEATH into STUN, consumes
    // nothing and ends the walk. With index 0 the shield turns DEATH into WOUND and is used up;
    // the vest's two DEATH entries no longer apply, so its third turns WOUND into STUN and uses up
    // the vest.
    const Case cases[] = {
        {-1, STUN, {}},
        {0, STUN, {ItemKey(0, shield->getIndex()), ItemKey(3, vest->getIndex())}},
    };
    for (const Case& c : cases) {
        events.consumed.clear();
        int32_t state = DEATH;
        kit.game.consumeModifierItems(soldier, c.shieldIndex, &ItemModifiers::projectile_blast_result, state);
        EXPECT_EQ(state, c.stateAfter) << c.shieldIndex;
        EXPECT_EQ(events.consumed, c.consumed) << c.shieldIndex;
    }
    // The sources are not cleared between cases, but the first case consumes nothing, so both
    // entries come from the second: shield and vest alike name container 4.
    EXPECT_EQ(events.sources, (std::vector<int32_t>{4, 4}));
}

// C was made from B, B from A: undoing two steps, or more, gives A back.
TEST_F(ItemRules, UntransformingWalksBackToTheEarliestItem) {
    CarryItemSpec* a = kit.addCarryItem("a");
    CarryItemSpec* b = kit.addCarryItem("b");
    CarryItemSpec* c = kit.addCarryItem("c");
    for (CarryItemSpec* spec : {a, b, c})
        spec->slot = 1;
    b->transformedFromIndex = a->getIndex();
    c->transformedFromIndex = b->getIndex();
    // Two steps are exactly C to B to A; five run past the start of the chain and stop at A. The
    // slot is filled with C again each round because the round before left A in it.
    for (int32_t steps : {2, 5}) {
        carry(c);
        ASSERT_TRUE(kit.game.untransformCarryItem(steps, soldier)) << steps;
        EXPECT_EQ(person->getItemSlot(4).index, a->getIndex()) << steps;
        EXPECT_EQ(person->getItemSlot(4).amount, 1) << steps;
    }
    // Zero steps change nothing, and A has no earlier item to go back to, so both calls report
    // false.
    EXPECT_FALSE(kit.game.untransformCarryItem(0, soldier));
    carry(a);
    EXPECT_FALSE(kit.game.untransformCarryItem(3, soldier));
}

TEST_F(ItemRules, AGunnerHoldsHisSeatsFirstTurretWeapon) {
    TestSupport::VehicleKit vehicles;
    VehicleSlot driver;
    VehicleSlot gunner;
    gunner.type = VehicleSlot::GUNNER;
    // The seat names turrets by their index on the vehicle, in its own order: entry 1 comes first,
    // so the second turret added, the machine gun, is expected and not the cannon.
    gunner.turrets = {1, 0};
    Vehicle& vehicle =
        vehicles.spawn(&kit.game, vehicles.defineWithSeats({driver, gunner}), Ogre::Vector3(100, 0, 100));
    WeaponSpec* cannon = kit.addWeapon("cannon");
    WeaponSpec* machineGun = kit.addWeapon("machine gun");
    vehicle.addTurret(kit.makeWeapon(cannon));
    vehicle.addTurret(kit.makeWeapon(machineGun));

    soldier->setVehicle(&vehicle, 0);
    // The driver's seat has no turrets. The call also works without a place to put the weapon.
    EXPECT_FALSE(soldier->getGunnerWeapon());
    soldier->setVehicle(nullptr, 0);
    soldier->setVehicle(&vehicle, 1);
    Weapon* weapon = nullptr;
    ASSERT_TRUE(soldier->getGunnerWeapon(&weapon));
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->getSpecIndex(), machineGun->getIndex());
    // The soldier belongs to the fixture and outlives the local vehicle kit, so he leaves the
    // vehicle before the test ends.
    soldier->setVehicle(nullptr, 1);
}

TEST_F(ItemRules, OnlyAPlayersSoldierHasAControllingName) {
    GameTestAccess::addMachines(kit.game, 3);
    GameTestAccess::userInitData(kit.game)[1].name = "alpha";
    GameTestAccess::userInitData(kit.game)[1].platform_id = 7;
    // This entry gets a name but no platform id, and its name is then not reported.
    GameTestAccess::userInitData(kit.game)[2].name = "nobody";
    struct Case {
        int32_t playerId;
        const char* name;
    };
    // -1 stands for no player and 9 lies beyond the three machines; both give an empty name, as
    // does a null soldier below.
    for (const Case& c : {Case{-1, ""}, Case{1, "alpha"}, Case{2, ""}, Case{9, ""}}) {
        soldier->setPlayerId(c.playerId);
        EXPECT_EQ(getControllingPlayerName(soldier), c.name) << c.playerId;
    }
    EXPECT_EQ(getControllingPlayerName(nullptr), "");
}

// Gathers keep the range strictly (|dx| + |dz|), take a negative range as
// 1.5, allow 0.67 of the height below and less than the height above, and
// skip expired items.
TEST_F(ItemRules, GathersFindLooseItemsWithinTheirReach) {
    const Ogre::Vector3 point(100, 10, 100);
    struct Case {
        Ogre::Vector3 offset;
        float range, height;
        bool gathered;
    };
    // Offsets 1.0 and 1.0 sum to exactly 2 and miss a range of 2, while 1.9 is inside. With height
    // 2 the limit below is 0.67 * 2 = 1.34, so -1.3 passes and -1.4 fails; above, 1.9 passes and
    // 2.0 fails. A height of 0 still finds items level with the point.
    const Case cases[] = {
        {{1.0f, 0, 1.0f}, 2.0f, 0.0f, false},  {{1.0f, 0, 0.9f}, 2.0f, 0.0f, true},
        {{1.4f, 0, 0}, -1.0f, 0.0f, true},     {{0, 0, 1.6f}, -1.0f, 0.0f, false},
        {{0, -1.3f, 0}, 1.0f, 2.0f, true},     {{0, -1.4f, 0}, 1.0f, 2.0f, false},
        {{0, 1.9f, 0}, 1.0f, 2.0f, true},      {{0, 2.0f, 0}, 1.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        Weapon* weapon = lay(point + c.offset);
        // The null entry shows that a gather empties the list before filling it.
        std::vector<Weapon*> found = {nullptr};
        gatherLooseItems(kit.game.getRegistry().getFreeWeapons(), point, found, c.range, c.height);
        EXPECT_EQ(found, c.gathered ? std::vector<Weapon*>{weapon} : std::vector<Weapon*>{}) << c.offset;
        // Expiring the weapon tests the skip and also keeps it out of the following cases, which
        // search around the same point.
        weapon->expireNow();
        gatherLooseItems(kit.game.getRegistry().getFreeWeapons(), point, found, c.range, c.height);
        EXPECT_TRUE(found.empty()) << c.offset;
    }

    // Near a block: three block widths around its centre, at any height.
    WorldBlock* block = kit.game.getBlockGrid().getBlock(5, 5);
    const float width = block->getBox().getSize().x;
    // 2.9 widths away is inside despite the 50 of height. The other weapon is 1.6 + 1.5 = 3.1
    // widths away and falls outside, though neither axis alone exceeds 3.
    Weapon* near = lay(block->getCenter() + Ogre::Vector3(2.9f * width, 50.0f, 0));
    lay(block->getCenter() + Ogre::Vector3(1.6f * width, 0, 1.5f * width));
    std::vector<Weapon*> found;
    kit.game.gatherFreeWeaponsNearBlock(block, found);
    EXPECT_EQ(found, std::vector<Weapon*>{near});
}

// Loose weapons at rest by the soldier: one for an empty slot fits, one
// the full primary slot already holds does not, a moving one is left out.
TEST_F(ItemRules, NearbyItemsAreSortedByWhetherTheyFitTheSlots) {
    WeaponSpec* pistol = kit.addWeapon("pistol");
    pistol->slot = 1;
    const Ogre::Vector3 at = soldier->getPosition();
    Weapon* spare = lay(at + Ogre::Vector3(0.5f, 0, 0));
    // It lies as close as the other two, so its speed is what keeps it out of both lists.
    Weapon* moving = lay(at + Ogre::Vector3(0, 0, 0.5f));
    moving->setVelocity(Ogre::Vector3(0.1f, 0, 0));
    Weapon* sidearm = kit.makeWeapon(pistol);
    sidearm->setPosition(at + Ogre::Vector3(-0.5f, 0, 0));
    kit.game.addWeapon(sidearm);
    // The rifle spec exists by now because the spare was laid above. The soldier gets the weapon
    // and slot 0 gets the matching entry, so another rifle finds its slot taken while the pistol's
    // slot 1 is free.
    soldier->setPrimaryWeapon(kit.makeWeapon(rifle));
    ItemSlot primary;
    primary.setIndex(rifle->getIndex());
    primary.amount = 1;
    person->setItemSlot(0, primary);

    std::vector<PickupId> fitting;
    std::vector<PickupId> others;
    kit.game.collectNearbyItems(soldier, fitting, others);
    ASSERT_EQ(fitting.size(), 1u);
    // Comparing first parts identifies the very weapon, not just its kind.
    EXPECT_TRUE(fitting[0].firstPartEquals(makeWeaponPickupId(&kit.game, sidearm)));
    ASSERT_EQ(others.size(), 1u);
    EXPECT_TRUE(others[0].firstPartEquals(makeWeaponPickupId(&kit.game, spare)));
}

}  // namespace
