#include "items/PickupId.h"

#include "definitions/CarryItemSpec.h"
#include "definitions/WeaponSpec.h"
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
    kit.addWeapon("rifle")->slot = 0;
    kit.addWeapon("pistol")->slot = 1;
    kit.addCarryItem("vest")->slot = 1;
    std::unique_ptr<Weapon> pistol(new Weapon());
    pistol->setSpec(kit.game.getWeaponSpec(1));

    struct Case {
        PickupId id;
        int32_t kind, slot, index, container;
    };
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
    EXPECT_EQ(cases[0].id.getSpecification(), kit.game.getWeaponSpec(1));

    // A copy holds its own parts; the item's death empties both.
    PickupId copy = cases[0].id;
    RecordingCollect handler;
    EXPECT_TRUE(copy.collect(handler));
    pistol.reset();
    LogCapture capture;
    EXPECT_FALSE(copy.collect(handler));
    EXPECT_TRUE(capture.contains("WARNING, invalid weapon, case 1"));
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"1 0 1"}));
}

TEST(PickupIdTest, CollectStopsAtTheFirstRefusal) {
    SoldierKit kit;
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
    EXPECT_EQ(handler.calls.size(), 1u);
    handler.answer = true;
    EXPECT_TRUE(id.collect(handler));
    EXPECT_EQ(handler.calls.size(), 3u);
}

TEST(PickupIdTest, BinaryForm) {
    SoldierKit kit;
    Grenade grenades[8];
    PickupId id = makeGrenadePickupId(&kit.game, &grenades[7]);
    id.setName("ab");
    ASSERT_EQ(grenades[7].getId(), 7);
    EXPECT_EQ(bytesOf(id), std::string("\x02\x00\x00\x00\x61\x62\x01\x00\x00\x00\x01\x07\x00\x00\x00", 15));

    PickupId stored = makeStoredItemPickupId(&kit.game, ItemKey(3, -1), 4, "", Ogre::Vector3(1.0f, 2.0f, 3.0f));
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
    PickupId target(&kit.game);
    TestSupport::fuzzBytes({bytesOf(weaponId), bytesOf(stored)}, 131, 3000, [&](const std::string& bytes) {
        for (bool skip : {false, true}) {
            std::istringstream in(bytes);
            target.unserialize(in, &kit.game, skip);
        }
    });
}

}  // namespace
