#include "items/ItemContainer.h"

#include "app/Application.h"
#include "config/SoldierGroup.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "items/CallSpec.h"
#include "items/Weapon.h"
#include "items/WeaponRack.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/ArmedSoldierStage.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedMetaGame.h"
#include "tests/support/SoldierKit.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Keeps the target of every item drop the metagame is told of.
class DropRecorder : public TestSupport::ScriptedMetaGame {
public:
    void sendItemDropEvent(const Character*, const PickupId&, int32_t targetContainer) override {
        drops.push_back(targetContainer);
    }
    std::vector<int32_t> drops;
};

// Applies the RP changes and transfers the containers ask for, as the
// server's event handling does: job points stay within 0 and the match's
// maximum; a transfer stores into the target, or into the world when the
// target refuses.
class ApplyingInteraction : public TestSupport::RecordingInteraction {
public:
    explicit ApplyingInteraction(Game* game) : RecordingInteraction(game) {}
    void awardRp(Character* character, float amount, bool) override {
        Person* person = character ? character->getPerson() : nullptr;
        if (!person || std::fabs(amount) < 0.000001f)
            return;
        float points = std::max(0.0f, person->getJobPoints() + amount);
        const float most = getGame()->getMatchSettings().max_rp;
        if (most >= 0.0f)
            points = std::min(points, most);
        person->setJobPoints(points);
    }
    void transferItems(Character* character, const PickupId& item, int32_t target, int32_t flag,
                       bool replaying) override {
        RecordingInteraction::transferItems(character, item, target, flag, replaying);
        std::unique_ptr<ItemContainer> into = createItemContainer(target, getGame(), character, "");
        if (into && into->store(item, flag != 0))
            return;
        createItemContainer(0, getGame(), character, "")->store(item, true);
    }
};

// The application whose metagame link records the drops, made before the
// soldier's kit.
struct ContainersLink {
    ContainersLink() {
        auto link = std::make_unique<DropRecorder>();
        metaGame = link.get();
        app.setMetaGameInterface(std::move(link));
    }
    Application app;
    DropRecorder* metaGame = nullptr;
};

struct Containers : ::testing::Test, ContainersLink, TestSupport::ArmedSoldierStage<ApplyingInteraction> {
    Containers() : TestSupport::ArmedSoldierStage<ApplyingInteraction>(&app) {}

    std::unique_ptr<ItemContainer> container(int32_t kind, const std::string& name = "") {
        return createItemContainer(kind, &kit.game, soldier, name);
    }
    // Moves the items out of their container into the target, as a transfer
    // does.
    bool transfer(const PickupId& id, int32_t target) {
        if (!container(id.getSourceContainer())->takeOut(id, false))
            return false;
        if (container(target)->store(id, false))
            return true;
        return container(0)->store(id, true);
    }
    SoldierGroup& group() { return *kit.game.getRegistry().getFaction(0)->getSoldierGroup(0); }
};

TEST(ItemContainer, KindsWithoutContainerWarn) {
    struct Case {
        int32_t kind;
        const char* warning;
    };
    const Case cases[] = {
        {5, "WARNING, invalid old equipment drop target 5"},
        {7, "WARNING, unhandled old equipment drop target 7"},
        {-1, "WARNING, unhandled old equipment drop target -1"},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture capture;
        EXPECT_EQ(nullptr, createItemContainer(c.kind, nullptr, nullptr, ""));
        EXPECT_TRUE(capture.contains(c.warning)) << c.kind;
    }
}

// The equipped primary leaves the hands for the backpack (expired there) or
// for the world (lying at the drop point with its magazine); either way the
// slot empties and the metagame hears of one drop with the target.
TEST_F(Containers, ThePrimaryMovesFromTheHandsToTheBackpackOrTheWorld) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    for (int32_t target : {2, 0}) {
        SCOPED_TRACE(target);
        person->getBackpack().clear();
        metaGame->drops.clear();
        events.weapons.clear();
        Weapon* weapon = arm(rifle, 0, 1, true);
        weapon->setMagazineCount(7);
        const Ogre::Vector3 expected = dropPoint();

        ASSERT_TRUE(transfer(stored(0, rifle->getIndex(), 4), target));
        EXPECT_EQ(person->getItemSlot(0).amount, 0);
        EXPECT_EQ(soldier->getPrimaryWeapon(), nullptr);
        EXPECT_EQ(soldier->getCurrentWeapon(), nullptr);
        EXPECT_EQ(kit.game.getRegistry().getFreeWeapons().back(), weapon);
        EXPECT_EQ(metaGame->drops, std::vector<int32_t>{target});
        if (target == 2) {
            EXPECT_EQ(person->getBackpack().getItems(), std::vector<ItemKey>{ItemKey(0, rifle->getIndex())});
            EXPECT_TRUE(weapon->isExpired());
            continue;
        }
        EXPECT_TRUE(person->getBackpack().getItems().empty());
        EXPECT_FALSE(weapon->isExpired());
        EXPECT_TRUE(weapon->getPosition().positionEquals(expected, 1e-4f));
        EXPECT_TRUE(weapon->getVelocity().positionEquals(soldier->getAimDirection() * 0.005f, 1e-5f));
        EXPECT_EQ(weapon->getMagazineCount(), 7);
        EXPECT_TRUE(events.weapons.empty());
    }
}

TEST_F(Containers, ASecondarySlotOfTwoKeepsItsWeaponObject) {
    WeaponSpec* pistol = kit.addWeapon("pistol");
    pistol->slot = 1;
    Weapon* weapon = arm(pistol, 1, 2, false);
    const PickupId id = stored(0, pistol->getIndex(), 4);
    ASSERT_TRUE(container(4)->takeOut(id, false));
    EXPECT_EQ(person->getItemSlot(1).amount, 1);
    EXPECT_FALSE(id.releaseEquippedWeapon(soldier, &kit.game, false, false));
    EXPECT_EQ(soldier->getSecondaryWeapon(), weapon);
}

// Consuming a weapon that transforms: the slot keeps its amount under the
// new index, the old object is placed and expired, and a weapon of the new
// index with the old sync id is in hand.
TEST_F(Containers, ConsumingATransformingWeaponPutsTheNewOneInHand) {
    for (int32_t i = 0; i < 10; ++i)
        kit.addWeapon("weapon" + std::to_string(i));
    kit.game.getContent().getWeaponSpec(0)->transformTargetIndex = 9;
    Weapon* old = arm(kit.game.getContent().getWeaponSpec(0), 0, 1, true, 42);
    const PickupId id = stored(0, 0, 4);

    ASSERT_TRUE(container(4)->takeOut(id, true));
    EXPECT_EQ(person->getItemSlot(0).index, 9);
    EXPECT_EQ(person->getItemSlot(0).amount, 1);
    ASSERT_TRUE(id.releaseEquippedWeapon(soldier, &kit.game, false, true));
    EXPECT_TRUE(old->isExpired());
    EXPECT_TRUE(old->getPosition().positionEquals(dropPoint(), 1e-4f));
    Weapon* replacement = soldier->getPrimaryWeapon();
    ASSERT_NE(replacement, nullptr);
    EXPECT_NE(replacement, old);
    EXPECT_EQ(replacement->getSpecIndex(), 9);
    EXPECT_EQ(replacement->getId(), 42);
    EXPECT_EQ(soldier->getCurrentWeapon(), replacement);
}

// The equipment stores one unit into the slot the item fits, and says when
// it stored nothing so that nothing is lost.
TEST_F(Containers, TheEquipmentStoresOnlyWhatTheSlotTakes) {
    CarryItemSpec* vest = kit.addCarryItem("vest");
    vest->slot = 1;
    CarryItemSpec* documents = kit.addCarryItem("documents");
    documents->slot = 0;
    GrenadeSpec* smoke = kit.addGrenade("smoke");
    GrenadeSpec* frag = kit.addGrenade("frag");
    Capacity none;
    none.value = 0;
    frag->capacityLevels.set(none);
    struct Case {
        const char* name;
        PickupId id;
        int32_t slotType;
        int32_t index, amount;
        bool stored;
        int32_t indexAfter, amountAfter;
    };
    const Case cases[] = {
        {"vest into an empty carry slot", stored(3, vest->getIndex(), 0), 4, -1, 0, true, vest->getIndex(), 1},
        {"vest at capacity", stored(3, vest->getIndex(), 0), 4, vest->getIndex(), 1, false, vest->getIndex(), 1},
        {"documents take no slot", stored(3, documents->getIndex(), 0), 4, vest->getIndex(), 0, false,
         vest->getIndex(), 0},
        {"another grenade replaces the kind", stored(1, smoke->getIndex(), 0), 2, frag->getIndex(), 0, true,
         smoke->getIndex(), 1},
        {"a grenade the authority bars", stored(1, frag->getIndex(), 0), 2, smoke->getIndex(), 1, false,
         smoke->getIndex(), 1},
        {"a radio call", stored(2, 0, 0), 4, -1, 0, false, -1, 0},
    };
    for (const Case& c : cases) {
        setSlot(c.slotType, c.index, c.amount);
        EXPECT_EQ(container(4)->store(c.id, false), c.stored) << c.name;
        EXPECT_EQ(person->getItemSlot(c.slotType).index, c.indexAfter) << c.name;
        EXPECT_EQ(person->getItemSlot(c.slotType).amount, c.amountAfter) << c.name;
    }
    setSlot(4, documents->getIndex(), 1);
    EXPECT_FALSE(container(4)->takeOut(stored(3, documents->getIndex(), 4), false));
    EXPECT_EQ(person->getItemSlot(4).amount, 1);
}

TEST_F(Containers, TheBackpackGivesUpAndListsOnlyWhatItHolds) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    WeaponSpec* carbine = kit.addWeapon("carbine");
    setSlot(0, rifle->getIndex(), 1);
    person->getBackpack().add(ItemKey(0, rifle->getIndex()));
    person->getBackpack().add(ItemKey(1, 0));

    container(2)->takeIntoEquipment(ItemKey(0, carbine->getIndex()));
    EXPECT_EQ(person->getItemSlot(0).amount, 1);
    EXPECT_EQ(person->getBackpack().getItems().size(), 2u);
    container(2)->takeIntoEquipment(ItemKey(0, rifle->getIndex()));
    EXPECT_EQ(person->getItemSlot(0).amount, 2);

    std::vector<ItemKey> keys = {ItemKey(3, 5)};
    container(2)->listKeys(keys);
    EXPECT_EQ(keys, (std::vector<ItemKey>{ItemKey(1, 0), ItemKey(3, 5)}));
    EXPECT_FALSE(container(2)->accepts(stored(2, 0, 0)));
}

// The after-equip policies: a full backpack keeps the replaced weapon whole,
// one with room takes it and expires the object; the world's policy puts
// stored items down in front of the soldier and a radio call nowhere.
TEST_F(Containers, AfterEquipPoliciesPutTheOldEquipmentAway) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    std::unique_ptr<ItemContainer> backpack = container(2);
    PickupId owner = stored(0, rifle->getIndex(), 4);
    Weapon* weapon = kit.makeWeapon(rifle);
    person->getBackpack().setCapacity(0);
    EXPECT_FALSE(backpack->getAfterEquipPolicy()->pickUpWeapon(owner, weapon));
    EXPECT_FALSE(weapon->isExpired());
    person->getBackpack().setCapacity(1);
    EXPECT_TRUE(backpack->getAfterEquipPolicy()->pickUpWeapon(owner, weapon));
    EXPECT_TRUE(weapon->isExpired());
    EXPECT_EQ(person->getBackpack().getItems(), std::vector<ItemKey>{ItemKey(0, rifle->getIndex())});
    delete weapon;

    std::unique_ptr<ItemContainer> world = container(0);
    PickupId::PickupInterface* drop = world->getAfterEquipPolicy();
    EXPECT_TRUE(drop->pickUpStored(owner, ItemKey(2, 0), 4));
    EXPECT_TRUE(events.weapons.empty() && events.grenades.empty() && events.carryItems.empty());
    EXPECT_TRUE(drop->pickUpStored(owner, ItemKey(0, rifle->getIndex()), 4));
    ASSERT_EQ(events.weapons.size(), 1u);
    // Spawned there, before any step of its velocity.
    EXPECT_TRUE(events.weapons[0].position.positionEquals(dropPoint() - soldier->getAimDirection() * 0.005f, 1e-4f));
}

// The rack's offer: primaries cheapest first, then secondaries, slot-0
// grenades, slot-1 carry items and slot-0 carry items; of equal prices the
// unsuppressed weapon and the one a soldier may respawn with first; out of
// stock and other slots not at all.
TEST_F(Containers, TheRackOffersItsGroupsInOrder) {
    WeaponSpec* suppressed = kit.addWeapon("suppressed");
    suppressed->buyPrice = 50.0f;
    suppressed->suppressed = true;
    WeaponSpec* plain = kit.addWeapon("plain");
    plain->buyPrice = 50.0f;
    WeaponSpec* cheap = kit.addWeapon("cheap");
    cheap->buyPrice = 20.0f;
    WeaponSpec* pistol = kit.addWeapon("pistol");
    pistol->buyPrice = 1.0f;
    pistol->slot = 1;
    WeaponSpec* gone = kit.addWeapon("gone");
    gone->commonness.in_stock = false;
    GrenadeSpec* frag = kit.addGrenade("frag");
    frag->buyPrice = 3.0f;
    frag->slot = 0;
    GrenadeSpec* mine = kit.addGrenade("mine");
    mine->slot = 1;
    CarryItemSpec* documents = kit.addCarryItem("documents");
    documents->slot = 0;
    documents->buyPrice = 1.0f;
    CarryItemSpec* vest = kit.addCarryItem("vest");
    vest->slot = 1;
    vest->buyPrice = 10.0f;
    vest->commonness.can_respawn_with = false;
    CarryItemSpec* helmet = kit.addCarryItem("helmet");
    helmet->slot = 1;
    helmet->buyPrice = 10.0f;
    group().setWeapons({suppressed, plain, cheap, pistol, gone});
    group().setProjectiles({frag, mine});
    group().setCarryItems({documents, vest, helmet});
    const std::vector<ItemKey> expected = {
        ItemKey(0, cheap->getIndex()),   ItemKey(0, plain->getIndex()), ItemKey(0, suppressed->getIndex()),
        ItemKey(0, pistol->getIndex()),  ItemKey(1, frag->getIndex()),  ItemKey(3, helmet->getIndex()),
        ItemKey(3, vest->getIndex()),    ItemKey(3, documents->getIndex())};
    // A group the soldier's faction lacks shows his own group's offer.
    for (const char* name : {"", "no such group"}) {
        std::vector<ItemKey> keys;
        container(1, name)->listKeys(keys);
        EXPECT_EQ(keys, expected) << name;
    }
    SoldierGroup* medics = kit.game.getRegistry().getFaction(0)->addSoldierGroup(7, "medics");
    medics->setWeapons({pistol});
    medics->setProjectiles({});
    medics->setCarryItems({});
    std::vector<ItemKey> keys;
    container(1, "medics")->listKeys(keys);
    EXPECT_EQ(keys, std::vector<ItemKey>{ItemKey(0, pistol->getIndex())});
    EXPECT_FALSE(static_cast<WeaponRack*>(container(1, "medics").get())->isAvailable(0, cheap->getIndex()));
}

// Purchases: one the soldier cannot afford changes nothing; a trade-in at
// the rack pays the price less the old primary's worth at once and the sale
// of the old weapon pays nothing more.
TEST_F(Containers, TheRackSellsForRpAndCountsATradeInOnce) {
    WeaponSpec* old = kit.addWeapon("old");
    old->buyPrice = 80.0f;
    WeaponSpec* fine = kit.addWeapon("fine");
    fine->buyPrice = 150.0f;
    group().setWeapons({old, fine});

    person->setJobPoints(100.0f);
    EXPECT_FALSE(container(1)->takeOut(stored(0, fine->getIndex(), 1), false));
    EXPECT_EQ(person->getJobPoints(), 100.0f);
    EXPECT_TRUE(container(1)->takeOut(stored(0, old->getIndex(), 1), false));
    EXPECT_EQ(person->getJobPoints(), 20.0f);

    person->setJobPoints(100.0f);
    Weapon* weapon = arm(old, 0, 1, false);
    EXPECT_FALSE(container(1)->removeForEquip(ItemKey(0, fine->getIndex()), 0));
    EXPECT_EQ(person->getJobPoints(), 100.0f);
    std::unique_ptr<ItemContainer> rack = container(1);
    ASSERT_TRUE(rack->removeForEquip(ItemKey(0, fine->getIndex()), 1));
    EXPECT_EQ(person->getJobPoints(), 30.0f);
    soldier->setPrimaryWeapon(nullptr);
    PickupId owner = makeWeaponPickupId(&kit.game, weapon);
    EXPECT_TRUE(rack->getAfterEquipPolicy()->pickUpWeapon(owner, weapon));
    EXPECT_TRUE(weapon->isExpired());
    EXPECT_EQ(person->getJobPoints(), 30.0f);
    delete weapon;
}

// A carry item without an equipment slot costs and sells for its price
// times the RP multiplier; a slotted one and a radio call for their price.
TEST_F(Containers, TheRackPricesByTheRpMultiplier) {
    CarryItemSpec* documents = kit.addCarryItem("documents");
    documents->slot = 0;
    documents->buyPrice = 10.0f;
    CarryItemSpec* vest = kit.addCarryItem("vest");
    vest->slot = 1;
    vest->buyPrice = 10.0f;
    CallSpec* strike = new CallSpec();
    strike->buyPrice = 30.0f;
    GameTestAccess::callSpecs(kit.game).push_back(strike);
    group().setCarryItems({documents, vest});
    kit.game.getMatchSettings().rp_multiplier = 2.0f;
    struct Case {
        PickupId id;
        float price;
    };
    const Case cases[] = {{stored(3, documents->getIndex(), 1), 20.0f}, {stored(3, vest->getIndex(), 1), 10.0f}};
    for (const Case& c : cases) {
        person->setJobPoints(100.0f);
        ASSERT_TRUE(container(1)->takeOut(c.id, false)) << c.price;
        EXPECT_EQ(person->getJobPoints(), 100.0f - c.price);
        ASSERT_TRUE(container(1)->store(c.id, false));
        EXPECT_EQ(person->getJobPoints(), 100.0f);
    }
    metaGame->drops.clear();
    EXPECT_TRUE(container(1)->accepts(stored(2, 0, 0)));
    EXPECT_TRUE(container(1)->store(stored(2, 0, 0), false));
    EXPECT_EQ(person->getJobPoints(), 130.0f);
    EXPECT_EQ(metaGame->drops, std::vector<int32_t>{1});
}

}  // namespace
