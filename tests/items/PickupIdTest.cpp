/*
 * Tests the pickup id, a named list of parts that refer either to a live item in the game or to an
 * item stored in a container under a key. Helper functions build ids with one part, which the
 * tests join into longer ones. The walks over the parts hand each one to a callback and end at the
 * first refusal or dead item; recording callbacks show how far a walk came. Other tests cover the
 * byte form, damaged input, comparison, removal from the world and spawning. Ids do not keep their
 * items alive, so several tests destroy an item while an id still refers to it.
 */
#include "items/PickupId.h"

#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Weapon.h"
#include "tests/support/Fuzz.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::SoldierKit;

namespace {

// Records each collect call and answers as told.
class RecordingCollect : public PickupId::CollectInterface {
public:
    // The call is noted before the answer is given, so a refused part counts as well. The text
    // holds slot, kind and spec index in that order.
    bool collect(PickupId&, int32_t slotType, int32_t kind, int32_t specIndex) override {
        calls.push_back(std::to_string(slotType) + " " + std::to_string(kind) + " " + std::to_string(specIndex));
        return answer;
    }
    std::vector<std::string> calls;
    bool answer = true;
};

std::string bytesOf(const PickupId& id) {
    std::ostringstream out;
    id.serialize(out);
    return out.str();
}

TEST(PickupIdTest, EmptyIdAnswersForNothing) {
    SoldierKit kit;
    // The id starts with a part and a name so that clearing has something to remove.
    PickupId id = makeStoredItemPickupId(&kit.game, ItemKey(0, 0), 2, "rack", Ogre::Vector3::ZERO);
    id.clear();
    RecordingCollect handler;
    EXPECT_FALSE(id.collect(handler));
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(id.getKind(), 4);
    EXPECT_EQ(id.getEquipSlot(), -1);
    EXPECT_EQ(id.getItemIndex(), -1);
    EXPECT_EQ(id.getSourceContainer(), 5);
    EXPECT_EQ(id.getName(), "");
}

TEST(PickupIdTest, PartsOfEachKind) {
    SoldierKit kit;
    // Specs are numbered in the order they are added, per item type: the rifle is weapon 0, the
    // pistol weapon 1 and the vest carry item 0.
    kit.addWeapon("rifle")->slot = 0;
    kit.addWeapon("pistol")->slot = 1;
    kit.addCarryItem("vest")->slot = 1;
    std::unique_ptr<Weapon> pistol(new Weapon());
    pistol->setSpec(kit.game.getContent().getWeaponSpec(1));

    struct Case {
        PickupId id;
        int32_t kind, slot, index, container;
    };
    // A weapon's slot comes straight from its spec, grenades give 2, and a carry item whose spec
    // says 1 gives 4. Kind 2, and carry index 9 for which no spec was added, give 5. The loose
    // weapon reports container 0 here, whereas visiting its key reports 5.
    const Case cases[] = {
        {makeWeaponPickupId(&kit.game, pistol.get()), 0, 1, 1, 0},
        {makeStoredItemPickupId(&kit.game, ItemKey(0, 0), 3, "", Ogre::Vector3::ZERO), 0, 0, 0, 3},
        {makeStoredItemPickupId(&kit.game, ItemKey(3, 0), 2, "", Ogre::Vector3::ZERO), 3, 4, 0, 2},
        {makeStoredItemPickupId(&kit.game, ItemKey(3, 9), 2, "", Ogre::Vector3::ZERO), 3, 5, 9, 2},
        {makeStoredItemPickupId(&kit.game, ItemKey(1, 0), 2, "", Ogre::Vector3::ZERO), 1, 2, 0, 2},
        {makeStoredItemPickupId(&kit.game, ItemKey(2, 0), 2, "", Ogre::Vector3::ZERO), 2, 5, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.id.getKind(), c.kind);
        EXPECT_EQ(c.id.getEquipSlot(), c.slot) << c.kind << " " << c.index;
        EXPECT_EQ(c.id.getItemIndex(), c.index);
        EXPECT_EQ(c.id.getSourceContainer(), c.container);
    }
    EXPECT_EQ(cases[0].id.getSpecification(), kit.game.getContent().getWeaponSpec(1));

    // A copy holds its own parts; the item's death empties both.
    PickupId copy = cases[0].id;
    RecordingCollect handler;
    EXPECT_TRUE(copy.collect(handler));
    // The copy refers to the same weapon as the original, so destroying the weapon affects it too.
    // The second collect warns and never reaches the handler, which leaves the single call from
    // before.
    pistol.reset();
    LogCapture capture;
    EXPECT_FALSE(copy.collect(handler));
    EXPECT_TRUE(capture.contains("WARNING, invalid weapon, case 1"));
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"1 0 1"}));
}

TEST(PickupIdTest, CollectStopsAtTheFirstRefusal) {
    SoldierKit kit;
    // An empty name (length 0), a count of 2, then two stored parts. Each begins with the tag 2,
    // followed by kind, index and container: weapon 4 and grenade 5, both in container 2.
    std::istringstream in(std::string("\x00\x00\x00\x00\x02\x00\x00\x00"
                                      "\x02\x00\x04\x02"
                                      "\x02\x01\x05\x02",
                                      16));
    PickupId id(&kit.game);
    id.unserialize(in, &kit.game, false);
    ASSERT_EQ(id.getPartCount(), 2);
    RecordingCollect handler;
    handler.answer = false;
    EXPECT_FALSE(id.collect(handler));
    // The refusal keeps the second part from being offered. The accepted walk then starts from the
    // first part again and adds two calls, which makes three.
    EXPECT_EQ(handler.calls.size(), 1u);
    handler.answer = true;
    EXPECT_TRUE(id.collect(handler));
    EXPECT_EQ(handler.calls.size(), 3u);
}

TEST(PickupIdTest, BinaryForm) {
    SoldierKit kit;
    // The eighth grenade has id 7, a value that is easy to find again in the bytes.
    Grenade grenades[8];
    grenades[7].addToWorld();
    PickupId id = makeGrenadePickupId(&kit.game, &grenades[7]);
    id.setName("ab");
    ASSERT_EQ(grenades[7].getId(), 7);
    // Four bytes of name length, the two letters, four bytes of part count, the tag 1 for a
    // grenade and its four-byte id make 15. The numbers are stored low byte first.
    EXPECT_EQ(bytesOf(id), std::string("\x02\x00\x00\x00\x61\x62\x01\x00\x00\x00\x01\x07\x00\x00\x00", 15));

    PickupId stored = makeStoredItemPickupId(&kit.game, ItemKey(3, -1), 4, "", Ogre::Vector3(1.0f, 2.0f, 3.0f));
    // The position given above is not part of the 12 bytes. After reading, the id therefore
    // answers with whatever fallback the caller passes in.
    EXPECT_EQ(bytesOf(stored), std::string("\x00\x00\x00\x00\x01\x00\x00\x00\x02\x03\xFF\x04", 12));
    std::istringstream in(bytesOf(stored));
    PickupId read(&kit.game);
    read.unserialize(in, &kit.game, false);
    EXPECT_EQ(read.getKind(), 3);
    EXPECT_EQ(read.getItemIndex(), -1);
    EXPECT_EQ(read.getSourceContainer(), 4);
    EXPECT_EQ(read.getPosition(Ogre::Vector3::UNIT_Y), Ogre::Vector3::UNIT_Y);

    // Skipping consumes exactly and keeps the id; a count beyond the bytes
    // is refused.
    std::istringstream skipped(bytesOf(stored) + "z");
    id.unserialize(skipped, &kit.game, true);
    EXPECT_EQ(skipped.get(), 'z');
    EXPECT_EQ(id.getName(), "ab");
    // The count claims 65535 parts with a single byte left. The stream is set to failed, and since
    // the name in these bytes is empty, the surviving "ab" shows that the old id was not
    // overwritten.
    std::istringstream tooMany(std::string("\x00\x00\x00\x00\xFF\xFF\x00\x00\x02", 9));
    LogCapture capture;
    id.unserialize(tooMany, &kit.game, false);
    EXPECT_FALSE(tooMany);
    EXPECT_EQ(id.getName(), "ab");
}

TEST(PickupIdTest, FuzzedIdsNeverStopTheReader) {
    SoldierKit kit;
    Weapon weapon;
    PickupId weaponId = makeWeaponPickupId(&kit.game, &weapon);
    weaponId.setName("rack");
    PickupId stored = makeStoredItemPickupId(&kit.game, ItemKey(0, 3), 1, "r", Ogre::Vector3::ZERO);
    LogCapture capture;
    // One target takes all inputs in turn, so a read also has to cope with what an earlier one
    // left behind. Nothing is asserted about the result; the test passes if the reader always
    // returns.
    PickupId target(&kit.game);
    TestSupport::fuzzBytes({bytesOf(weaponId), bytesOf(stored)}, 131, 3000, [&](const std::string& bytes) {
        // Both modes need a fresh stream, because the first pass may use up the bytes.
        for (bool skip : {false, true}) {
            std::istringstream in(bytes);
            target.unserialize(in, &kit.game, skip);
        }
    });
}

// Records what the parts call back, and answers as told.
class RecordingVisitor : public PickupId::PickupInterface,
                         public PickupId::ExtractInterface,
                         public PickupId::KeyInterface {
public:
    bool pickUpWeapon(PickupId&, Weapon* weapon) override { return note("weapon " + std::to_string(weapon->getId())); }
    bool pickUpGrenade(PickupId&, Grenade*) override { return note("grenade"); }
    bool pickUpCarryItem(PickupId&, CarryItem* item) override { return note("carry " + std::to_string(item->getId())); }
    bool pickUpStored(PickupId&, const ItemKey& key, int32_t container) override {
        return note("stored " + std::to_string(key.kind) + " " + std::to_string(key.index) + " " +
                    std::to_string(container));
    }
    // The part is copied into the list so the test can examine it after the walk has ended.
    bool extract(PickupId&, const PickupId& part) override {
        extracted.push_back(part);
        return note("extract");
    }
    bool visitKey(PickupId&, const ItemKey& key, int32_t container) override {
        return note("key " + std::to_string(key.kind) + " " + std::to_string(key.index) + " " +
                    std::to_string(container));
    }
    // The shared answer lets one flag turn every callback into a refusal; the call is still
    // recorded.
    bool note(const std::string& call) {
        calls.push_back(call);
        return answer;
    }
    std::vector<std::string> calls;
    std::vector<PickupId> extracted;
    bool answer = true;
};

// An id of the parts of both ids, in order.
PickupId joined(const PickupId& first, const PickupId& second) {
    // Works on a copy, so neither argument changes. The second id contributes its parts but not
    // its name.
    PickupId id(first);
    id.appendClones(second.getParts());
    return id;
}

TEST(PickupIdTest, CallbacksByPartKind) {
    SoldierKit kit;
    WeaponSpec* rifle = kit.addWeapon("rifle");
    CarryItemSpec* vest = kit.addCarryItem("vest");
    Weapon* weapon = kit.makeWeapon(rifle);
    // The id does not own the weapon, so the test takes over freeing it.
    std::unique_ptr<Weapon> owned(weapon);
    weapon->setPosition(Ogre::Vector3(5.0f, 6.0f, 7.0f));
    CarryItem item;
    item.setSpec(vest);
    // A carry item gets its handle by entering the world; without one its part could not find it
    // again.
    item.addToWorld();

    PickupId id = joined(joined(makeWeaponPickupId(&kit.game, weapon), makeCarryItemPickupId(&kit.game, &item)),
                         makeStoredItemPickupId(&kit.game, ItemKey(1, 0), 3, "alpha", Ogre::Vector3::ZERO));
    id.setName("alpha");
    RecordingVisitor visitor;
    EXPECT_TRUE(id.pickup(visitor));
    EXPECT_TRUE(id.visitKeys(visitor));
    // Both walks write to the same list: three pickups in part order, then three keys. The loose
    // weapon and carry item report container 5 with their keys, the stored grenade its real
    // container 3.
    const std::vector<std::string> expected = {"weapon " + std::to_string(weapon->getId()),
                                               "carry " + std::to_string(item.getId()),
                                               "stored 1 0 3",
                                               "key 0 0 5",
                                               "key 3 0 5",
                                               "key 1 0 3"};
    EXPECT_EQ(visitor.calls, expected);
    // The first part is a live weapon, so its position is used and not the fallback.
    EXPECT_EQ(id.getPosition(Ogre::Vector3::ZERO), Ogre::Vector3(5.0f, 6.0f, 7.0f));

    // Each part alone: instanced ones without a name, stored ones with the
    // id's name and no position.
    EXPECT_TRUE(id.extract(visitor));
    ASSERT_EQ(visitor.extracted.size(), 3u);
    EXPECT_EQ(visitor.extracted[0].getPartCount(), 1);
    EXPECT_TRUE(visitor.extracted[0].firstPartEquals(id));
    EXPECT_EQ(visitor.extracted[0].getName(), "");
    EXPECT_EQ(visitor.extracted[1].getKind(), 3);
    EXPECT_EQ(visitor.extracted[2].getName(), "alpha");
    EXPECT_EQ(visitor.extracted[2].getPosition(Ogre::Vector3::UNIT_X), Ogre::Vector3::UNIT_X);
    // The last part comes out as an id of its own that, like the extracted stored part, keeps the
    // name.
    EXPECT_EQ(id.lastPart().getName(), "alpha");
    EXPECT_EQ(id.lastPart().getKind(), 1);
    EXPECT_TRUE(id.lastPart().hasSameFirstKey(visitor.extracted[2]));

    // The first refusal ends the walk.
    visitor.calls.clear();
    visitor.answer = false;
    EXPECT_FALSE(id.pickup(visitor));
    EXPECT_FALSE(id.visitKeys(visitor));
    // One call from each of the two walks; neither went on to its second part.
    EXPECT_EQ(visitor.calls.size(), 2u);

    PickupId empty(&kit.game);
    EXPECT_FALSE(empty.pickup(visitor));
    EXPECT_FALSE(empty.extract(visitor));
    EXPECT_FALSE(empty.visitKeys(visitor));
    EXPECT_EQ(visitor.calls.size(), 2u);
    // Starts as true so that the check proves the call writes false even when there is nothing to
    // remove.
    bool removed = true;
    EXPECT_FALSE(empty.removeFromWorld(&removed));
    EXPECT_FALSE(removed);
}

TEST(PickupIdTest, DeadPartsWarnAndStopTheWalk) {
    SoldierKit kit;
    std::unique_ptr<Weapon> weapon(new Weapon());
    PickupId id = joined(makeWeaponPickupId(&kit.game, weapon.get()),
                         makeStoredItemPickupId(&kit.game, ItemKey(0, 0), 2, "", Ogre::Vector3::ZERO));
    // The weapon dies after the id was built. As it is the first part, the walks stop there and
    // the stored part behind it is not visited, so the visitor records nothing.
    weapon.reset();
    CarryItem loose;
    PickupId carried = makeCarryItemPickupId(&kit.game, &loose);
    RecordingVisitor visitor;
    LogCapture capture;
    EXPECT_FALSE(id.pickup(visitor));
    EXPECT_FALSE(id.extract(visitor));
    EXPECT_FALSE(id.visitKeys(visitor));
    EXPECT_FALSE(carried.pickup(visitor)) << "a carry item out of the world has no handle";
    EXPECT_TRUE(visitor.calls.empty());
    EXPECT_TRUE(capture.contains("WARNING, invalid weapon, case 0"));
    EXPECT_TRUE(capture.contains("WARNING, invalid weapon, case 2"));
    EXPECT_TRUE(capture.contains("WARNING, invalid carriable, case 0"));
    // A dead weapon has no position to offer, so the fallback is returned.
    EXPECT_EQ(id.getPosition(Ogre::Vector3::UNIT_Z), Ogre::Vector3::UNIT_Z);
}

TEST(PickupIdTest, RemovingFromTheWorldExpiresLooseItemsOnce) {
    SoldierKit kit;
    std::unique_ptr<Weapon> weapon(kit.makeWeapon(kit.addWeapon("rifle")));
    weapon->setLifetime(true, 40.0f);
    PickupId id = joined(makeStoredItemPickupId(&kit.game, ItemKey(0, 0), 2, "", Ogre::Vector3::ZERO),
                         makeWeaponPickupId(&kit.game, weapon.get()));
    bool removed = true;
    // Removal does not stop at the part that fails: the stored part comes first and makes the
    // result false, yet the weapon behind it is expired all the same. The flag reports the
    // combined result too.
    EXPECT_FALSE(id.removeFromWorld(&removed)) << "the stored part removes nothing";
    EXPECT_FALSE(removed);
    EXPECT_TRUE(weapon->isExpired());
    PickupId again = makeWeaponPickupId(&kit.game, weapon.get());
    EXPECT_FALSE(again.removeFromWorld()) << "already leaving";

    std::unique_ptr<Weapon> other(kit.makeWeapon(kit.game.getContent().getWeaponSpec(0)));
    other->setLifetime(true, 40.0f);
    // A fresh weapon on its own is removed, so here the result is true.
    EXPECT_TRUE(makeWeaponPickupId(&kit.game, other.get()).removeFromWorld());
}

TEST(PickupIdTest, EqualityByKindAndItem) {
    SoldierKit kit;
    WeaponSpec* rifle = kit.addWeapon("rifle");
    kit.addCarryItem("vest");
    std::unique_ptr<Weapon> weapon(kit.makeWeapon(rifle));
    std::unique_ptr<Weapon> second(kit.makeWeapon(rifle));
    CarryItem item;
    item.addToWorld();
    const PickupId weaponId = makeWeaponPickupId(&kit.game, weapon.get());
    const PickupId carryId = makeCarryItemPickupId(&kit.game, &item);
    struct Case {
        PickupId a, b;
        bool equal;
    };
    // Two weapons of the same spec are different items, and a loose weapon differs from a stored
    // one with the same key. Stored parts compare by key alone: containers 2 and 4 and different
    // positions still count as equal. An id without parts does not match the weapon.
    const Case cases[] = {
        {weaponId, makeWeaponPickupId(&kit.game, weapon.get()), true},
        {weaponId, makeWeaponPickupId(&kit.game, second.get()), false},
        {weaponId, makeStoredItemPickupId(&kit.game, ItemKey(0, rifle->getIndex()), 2, "", Ogre::Vector3::ZERO),
         false},
        {carryId, makeCarryItemPickupId(&kit.game, &item), true},
        {makeStoredItemPickupId(&kit.game, ItemKey(3, 0), 2, "", Ogre::Vector3::ZERO),
         makeStoredItemPickupId(&kit.game, ItemKey(3, 0), 4, "", Ogre::Vector3::UNIT_X), true},
        {weaponId, PickupId(&kit.game), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.firstPartEquals(c.b), c.equal) << c.a.getKind() << " " << c.b.getKind();
        // Swapping the sides must not change the answer.
        EXPECT_EQ(c.b.firstPartEquals(c.a), c.equal);
    }
    // This pair, loose and stored rifle, is unequal as items but shares the key, which is what
    // this looser comparison looks at.
    EXPECT_TRUE(cases[2].a.hasSameFirstKey(cases[2].b));
}

TEST(PickupIdTest, StoredPartsSpawnTheirItems) {
    SoldierKit kit;
    PickupId id(&kit.game);
    // One stored part of each kind, all with index 4, collected in a single id.
    for (int32_t kind : {0, 1, 2, 3})
        id.appendClones(makeStoredItemPickupId(&kit.game, ItemKey(kind, 4), 2, "", Ogre::Vector3::ZERO).getParts());
    Weapon weapon;
    id.appendClones(makeWeaponPickupId(&kit.game, &weapon).getParts());
    const Ogre::Vector3 at(1.0f, 2.0f, 3.0f);
    id.spawnInWorld(at, Ogre::Vector3::ZERO, "bravo");
    // Kind 0 gives the weapon, kind 1 the grenade and kind 3 the carry item. Each list has one
    // entry, so neither the kind 2 part nor the loose weapon, which exists already, adds to them.
    ASSERT_EQ(kit.interaction->weapons.size(), 1u);
    EXPECT_EQ(kit.interaction->weapons[0].index, 4);
    EXPECT_EQ(kit.interaction->weapons[0].position, at);
    // The reservation is the name passed to the spawn call, not the id's own name, which was never
    // set.
    EXPECT_EQ(kit.interaction->weapons[0].reservedFor, "bravo");
    EXPECT_EQ(kit.interaction->grenades.size(), 1u);
    EXPECT_EQ(kit.interaction->carryItems.size(), 1u);
}

}  // namespace
