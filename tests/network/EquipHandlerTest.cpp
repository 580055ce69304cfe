#include "network/EquipHandler.h"

#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/ItemContainer.h"
#include "items/ItemSlot.h"
#include "items/Weapon.h"
#include "network/ItemGroupConsume.h"
#include "network/ItemGroupTransfer.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/ApplyingInteraction.h"
#include "tests/support/ArmedSoldierStage.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

void setEquipTestCapacity(ItemSpecification& spec, int32_t value) {
    Capacity capacity;
    capacity.source_value = -1000.0f;
    capacity.value = value;
    spec.capacityLevels.set(capacity);
}

// A soldier of faction 0 facing along x and aiming slightly aside, with a
// game that applies the item events the handlers cause.
struct EquipHandlerFixture : ::testing::Test, TestSupport::ArmedSoldierStage<TestSupport::ApplyingInteraction> {
    // The primary weapon leaves the soldier for the game's loose weapons.
    void disarmPrimary() {
        Weapon* weapon = soldier->getPrimaryWeapon();
        soldier->setCurrentWeapon(nullptr);
        soldier->setPrimaryWeapon(nullptr);
        setSlot(0, -1, 0);
        if (weapon && !kit.game.hasWeapon(weapon))
            kit.game.addWeapon(weapon);
    }
    Weapon* lyingWeapon(WeaponSpec* spec) {
        return kit.game.spawnWeapon(spec->getIndex(), Ogre::Vector3(1.0f, 0.0f, 1.0f), Ogre::Vector3::ZERO, "", -1);
    }
    bool equip(PickupId id, int32_t kind, int32_t syncId = -1) {
        EquipHandler handler(&kit.game, soldier, kind, syncId);
        return id.pickup(handler);
    }
};

// The old rifle in hand goes to the policy of the handler's container: the
// world drops it at the character, the backpack stores it, and the
// equipment, which has no policy, leaves it lying loose. The new rifle is
// in hand either way, with the swap's two sounds.
TEST_F(EquipHandlerFixture, APrimarySwapHandsTheOldRifleToThePolicy) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    for (int32_t kind : {0, 2, 4}) {
        SCOPED_TRACE(kind);
        person->getBackpack().clear();
        kit.sounds.played.clear();
        disarmPrimary();
        Weapon* old = arm(rifle, 0, 1, true);
        Weapon* fresh = lyingWeapon(rifle);

        ASSERT_TRUE(equip(makeWeaponPickupId(&kit.game, fresh), kind));
        EXPECT_EQ(soldier->getPrimaryWeapon(), fresh);
        EXPECT_EQ(soldier->getCurrentWeapon(), fresh);
        EXPECT_FALSE(kit.game.hasWeapon(fresh));
        EXPECT_EQ(person->getItemSlot(0).index, rifle->getIndex());
        EXPECT_TRUE(kit.game.hasWeapon(old));
        if (kind == 2) {
            EXPECT_EQ(person->getBackpack().getItems(), std::vector<ItemKey>{ItemKey(0, rifle->getIndex())});
            EXPECT_TRUE(old->isExpired());
        } else {
            EXPECT_TRUE(person->getBackpack().getItems().empty());
            EXPECT_FALSE(old->isExpired());
        }
        if (kind == 0) {
            EXPECT_TRUE(old->getPosition().positionEquals(dropPoint(), 1e-4f));
        }
        ASSERT_EQ(kit.sounds.played.size(), 2u);
        EXPECT_EQ(kit.sounds.played[0].soundId, 34);
        EXPECT_FLOAT_EQ(kit.sounds.played[0].volume, 0.15f);
        EXPECT_EQ(kit.sounds.played[1].soundId, 12);
        EXPECT_FLOAT_EQ(kit.sounds.played[1].volume, 0.5f);
    }
}

// A backpack too full for the old rifle: it is not lost but left loose.
TEST_F(EquipHandlerFixture, AnOldRifleTheFullBackpackRefusesStaysInTheWorld) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    person->getBackpack().setCapacity(0);
    Weapon* old = arm(rifle, 0, 1, true);
    Weapon* fresh = lyingWeapon(rifle);
    ASSERT_TRUE(equip(makeWeaponPickupId(&kit.game, fresh), 2));
    EXPECT_TRUE(kit.game.hasWeapon(old));
    EXPECT_FALSE(old->isExpired());
    EXPECT_EQ(soldier->getCurrentWeapon(), fresh);
}

TEST_F(EquipHandlerFixture, ASecondSingleUseLauncherStacksOnlyWithRoom) {
    WeaponSpec* launcher = kit.addWeapon("launcher");
    launcher->slot = 1;
    launcher->weaponClass = 3;
    setEquipTestCapacity(*launcher, 2);
    Weapon* held = arm(launcher, 1, 1, true);

    Weapon* second = lyingWeapon(launcher);
    ASSERT_TRUE(equip(makeWeaponPickupId(&kit.game, second), 0));
    EXPECT_EQ(person->getItemSlot(1).amount, 2);
    EXPECT_EQ(soldier->getSecondaryWeapon(), held);
    EXPECT_TRUE(second->isExpired());

    Weapon* third = lyingWeapon(launcher);
    EXPECT_FALSE(equip(makeWeaponPickupId(&kit.game, third), 0));
    EXPECT_EQ(person->getItemSlot(1).amount, 2);
    EXPECT_FALSE(third->isExpired());
    EXPECT_TRUE(kit.game.hasWeapon(third));
}

// Three carried items of the old kind are offered to the world's policy one
// by one (each appears at the character), then the slot holds the new kind.
TEST_F(EquipHandlerFixture, ACarryItemOfAnotherKindGivesUpTheOldOnes) {
    CarryItemSpec* vest = kit.addCarryItem("vest");
    CarryItemSpec* kit2 = kit.addCarryItem("kit");
    for (CarryItemSpec* spec : {vest, kit2}) {
        spec->slot = 1;
        setEquipTestCapacity(*spec, 3);
    }
    setSlot(4, vest->getIndex(), 3);
    CarryItem* item = kit.game.spawnCarryItem(kit2->getIndex(), Ogre::Vector3(1.0f, 0.0f, 1.0f),
                                              Ogre::Vector3::ZERO, "", -1);
    ASSERT_NE(item, nullptr);

    ASSERT_TRUE(equip(makeCarryItemPickupId(&kit.game, item), 0));
    EXPECT_EQ(events.count("spawnCarryItem"), 3);
    EXPECT_EQ(person->getItemSlot(4).index, kit2->getIndex());
    EXPECT_EQ(person->getItemSlot(4).amount, 1);
}

TEST_F(EquipHandlerFixture, AnArmedGrenadeIsRefused) {
    GrenadeSpec* grenade = kit.addGrenade("grenade");
    setEquipTestCapacity(*grenade, 3);
    Grenade* armed = kit.game.spawnGrenade(grenade->getIndex(), Ogre::Vector3(1.0f, 0.0f, 1.0f), Ogre::Vector3::ZERO,
                                           true, nullptr, "", -1);
    ASSERT_NE(armed, nullptr);
    EXPECT_FALSE(equip(makeGrenadePickupId(&kit.game, armed), 0));
    EXPECT_EQ(person->getItemSlot(2).amount, 0);
}

// Only a weapon that must be reloaded comes out of the backpack empty.
TEST_F(EquipHandlerFixture, AStoredWeaponFromTheBackpackArrivesUnloaded) {
    WeaponSpec* rifle = kit.addWeapon("rifle");
    WeaponSpec* launcher = kit.addWeapon("launcher");
    launcher->weaponClass = 3;
    for (WeaponSpec* spec : {rifle, launcher}) {
        SCOPED_TRACE(spec->key);
        disarmPrimary();
        soldier->setReload(false);
        person->getBackpack().add(ItemKey(0, spec->getIndex()));

        ASSERT_TRUE(equip(stored(0, spec->getIndex(), 2), 2, 77 + spec->getIndex()));
        EXPECT_TRUE(person->getBackpack().getItems().empty());
        Weapon* weapon = soldier->getPrimaryWeapon();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(soldier->getCurrentWeapon(), weapon);
        EXPECT_EQ(weapon->getId(), 77 + spec->getIndex());
        EXPECT_EQ(person->getItemSlot(0).index, spec->getIndex());
        const bool emptied = spec == rifle;
        EXPECT_EQ(weapon->getMagazineCount() == 0, emptied && spec->magazine_size > 0);
        EXPECT_EQ(soldier->isReloadPressed(), emptied);
    }
}

TEST_F(EquipHandlerFixture, StoredKeysWithoutDefinitionsWarn) {
    struct Case {
        int32_t kind;
        bool answer;
        const char* line;
    };
    const Case cases[] = {
        {0, false, "WARNING, weapon specification not found for 7"},
        {1, true, "WARNING, grenade specification not found for 7"},
        {3, false, "WARNING, item specification not found for 7"},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture capture;
        EXPECT_EQ(equip(stored(c.kind, 7, 2), 0), c.answer) << c.kind;
        EXPECT_TRUE(capture.contains(c.line)) << c.kind;
    }
}

// Two grenades move from the equipment into a backpack with room for one:
// the first arrives, the second is dropped at the character, and the
// transfer fails; none is lost.
TEST_F(EquipHandlerFixture, APartTheFullBackpackRefusesIsDroppedAndFailsTheTransfer) {
    GrenadeSpec* grenade = kit.addGrenade("grenade");
    setEquipTestCapacity(*grenade, 3);
    setSlot(2, grenade->getIndex(), 2);
    person->getBackpack().setCapacity(1);
    PickupId both = stored(1, grenade->getIndex(), 4);
    both.appendClones(stored(1, grenade->getIndex(), 4).getParts());

    ItemGroupTransfer transfer(&kit.game, soldier, 2, false);
    EXPECT_FALSE(both.extract(transfer));
    EXPECT_EQ(transfer.getMovedCount(), 1);
    EXPECT_EQ(person->getBackpack().getItems(), std::vector<ItemKey>{ItemKey(1, grenade->getIndex())});
    EXPECT_EQ(person->getItemSlot(2).amount, 0);
    EXPECT_EQ(events.count("spawnGrenade"), 1);
}

// What the target does not accept, or the source does not hold, stays
// where it is.
TEST_F(EquipHandlerFixture, ARefusedPartLeavesEverythingAsItWas) {
    GrenadeSpec* grenade = kit.addGrenade("grenade");
    setSlot(2, grenade->getIndex(), 1);
    struct Case {
        PickupId part;
        int32_t target;
    };
    const Case cases[] = {
        {stored(2, 0, 4), 2},                     // a radio call into the backpack
        {stored(1, grenade->getIndex(), 3), 2},   // the stash holds none
        {stored(1, grenade->getIndex(), 9), 2},   // a source that names no container
    };
    for (const Case& c : cases) {
        PickupId part = c.part;
        ItemGroupTransfer transfer(&kit.game, soldier, c.target, false);
        EXPECT_FALSE(part.extract(transfer));
        EXPECT_EQ(transfer.getMovedCount(), 0);
        EXPECT_TRUE(person->getBackpack().getItems().empty());
        EXPECT_EQ(person->getItemSlot(2).amount, 1);
        EXPECT_TRUE(events.events.empty());
    }
}

// The server's own part from no container (an undone transform) goes into
// the equipment; a client's request naming the same part is refused before
// it reaches the soldier.
TEST_F(EquipHandlerFixture, PartsFromNoContainerComeOnlyFromTheServer) {
    CarryItemSpec* vest = kit.addCarryItem("vest");
    vest->slot = 1;
    const PickupId part = stored(3, vest->getIndex(), 5);
    // A client's transfer request of the part into the equipment.
    auto sendRequest = [&](const PickupId& id) {
        std::ostringstream request;
        request.put(char(20));
        id.serialize(request);
        request.put(char(4));
        std::istringstream in(request.str());
        return soldier->getController()->decode(in);
    };
    TestSupport::LogCapture capture;
    EXPECT_TRUE(sendRequest(part));
    EXPECT_FALSE(soldier->getTransferRequest().hasParts());
    EXPECT_TRUE(capture.contains("WARNING, item request naming no source container refused"));
    EXPECT_TRUE(sendRequest(stored(3, vest->getIndex(), 2)));
    EXPECT_TRUE(soldier->getTransferRequest().hasParts());

    PickupId own = part;
    ItemGroupTransfer transfer(&kit.game, soldier, 4, true);
    EXPECT_TRUE(own.extract(transfer));
    EXPECT_EQ(person->getItemSlot(4).index, vest->getIndex());
    EXPECT_EQ(person->getItemSlot(4).amount, 1);
}

// Using up the last weapon of a slot expires its object; one that turns
// into another kind is replaced by a weapon of that kind with its sync id.
TEST_F(EquipHandlerFixture, ConsumingEquipmentWeapons) {
    WeaponSpec* pistol = kit.addWeapon("pistol");
    pistol->slot = 1;
    WeaponSpec* rifle = kit.addWeapon("rifle");
    WeaponSpec* rifleSpent = kit.addWeapon("rifle spent");
    rifle->transformTargetIndex = rifleSpent->getIndex();

    Weapon* last = arm(pistol, 1, 1, true);
    PickupId pistolPart = stored(0, pistol->getIndex(), 4);
    ItemGroupConsume consume(&kit.game, soldier);
    EXPECT_TRUE(pistolPart.extract(consume));
    EXPECT_EQ(person->getItemSlot(1).amount, 0);
    EXPECT_EQ(soldier->getSecondaryWeapon(), nullptr);
    EXPECT_EQ(soldier->getCurrentWeapon(), nullptr);
    EXPECT_TRUE(last->isExpired());

    Weapon* old = arm(rifle, 0, 1, true, 42);
    PickupId riflePart = stored(0, rifle->getIndex(), 4);
    EXPECT_TRUE(riflePart.extract(consume));
    Weapon* successor = soldier->getPrimaryWeapon();
    ASSERT_NE(successor, nullptr);
    EXPECT_NE(successor, old);
    EXPECT_EQ(successor->getId(), 42);
    EXPECT_EQ(successor->getSpecIndex(), rifleSpent->getIndex());
    EXPECT_EQ(soldier->getCurrentWeapon(), successor);

    // Nothing of the kind left, and no container: refused.
    EXPECT_FALSE(riflePart.extract(consume));
    PickupId nowhere = stored(0, rifleSpent->getIndex(), 5);
    EXPECT_FALSE(nowhere.extract(consume));
    EXPECT_EQ(person->getItemSlot(0).amount, 1);
}

// The item events carry their handlers out: a transfer into the backpack, a
// transfer to a container kind that does not exist (nothing moves), and a
// consumption.
TEST_F(EquipHandlerFixture, TheItemEventsMoveAndUseUpItems) {
    GrenadeSpec* grenade = kit.addGrenade("grenade");
    setEquipTestCapacity(*grenade, 3);
    setSlot(2, grenade->getIndex(), 3);
    const PickupId fromEquipment = stored(1, grenade->getIndex(), EQUIP_ITEM_CONTAINER);

    TestSupport::LogCapture capture;
    events.transferItems(soldier, fromEquipment, 7, 0, false);
    EXPECT_EQ(person->getItemSlot(2).amount, 3);
    EXPECT_TRUE(capture.contains("WARNING, item transfer to unknown container 7"));

    events.transferItems(soldier, fromEquipment, BACKPACK_ITEM_CONTAINER, 0, false);
    EXPECT_EQ(person->getItemSlot(2).amount, 2);
    EXPECT_EQ(person->getBackpack().getItems(), std::vector<ItemKey>{ItemKey(1, grenade->getIndex())});

    events.consumeItems(soldier, fromEquipment, false);
    EXPECT_EQ(person->getItemSlot(2).amount, 1);
}

}  // namespace
