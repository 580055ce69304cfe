/*
 * Checks the lists of definitions and the tag table that ContentTables keeps, and the ways to find
 * an entry: by index, item key, slot or instance key. The fixture fills a table before each test,
 * and since every test gets a new fixture, tags and definitions added in one don't reach the next.
 * A failed lookup that returns a pointer gives null, while resolveInstanceKey mostly leaves the
 * caller's index as it was, so the tests check both conventions.
 */
#include "definitions/ContentTables.h"

#include "app/GameMode.h"
#include "config/SquadConfig.h"
#include "config/StaticObjectSpec.h"
#include "config/VisualItemSpec.h"
#include "definitions/BulletSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/DefinitionWords.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CallSpec.h"
#include "items/ItemKey.h"
#include "progression/StatsCounterConfig.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tables built without a game: three weapons (two in slot 0), one grenade, one
// carry item and one call, each with its own encumbrance so that a lookup of
// the wrong list shows.
class ContentTablesTest : public ::testing::Test {
protected:
    // The lists take raw pointers from new. The order of the addWeapon calls matters, because the
    // tests expect rifle, pistol and carbine at 0, 1 and 2.
    ContentTablesTest() {
        addWeapon("rifle", 0, 2.0f);
        addWeapon("pistol", 1, 3.0f);
        addWeapon("carbine", 0, 4.0f);
        GrenadeSpec* grenade = new GrenadeSpec();
        grenade->key = "grenade";
        grenade->projectile.index = 0;
        grenade->slot = 2;
        grenade->encumbrance = 5.0f;
        content.getProjectileSpecs().push_back(grenade);
        CallSpec* call = new CallSpec();
        call->key = "artillery";
        call->encumbrance = 6.0f;
        content.getCallSpecs().push_back(call);
        CarryItemSpec* item = new CarryItemSpec();
        item->key = "medikit";
        item->index = 0;
        item->encumbrance = 7.0f;
        content.getCarryItemSpecs().push_back(item);
    }

    void addWeapon(const std::string& key, int32_t slot, float encumbrance) {
        WeaponSpec* weapon = new WeaponSpec();
        weapon->key = key;
        weapon->slot = slot;
        weapon->encumbrance = encumbrance;
        // Taken before the push_back, so the index equals the position the weapon is about to get:
        // 0 for the first, 2 for the third.
        weapon->index = int32_t(content.getWeaponSpecs().size());
        content.getWeaponSpecs().push_back(weapon);
    }

    ContentTables content;
};

TEST_F(ContentTablesTest, ANewTableKnowsOnlyTheDefaultTagsAndMap) {
    // Const, so the questions below go through const methods and can't rely on adding a missing
    // entry.
    const ContentTables fresh;
    EXPECT_EQ(fresh.getTagTable().size(), 2u);
    EXPECT_TRUE(fresh.hasTag(""));
    EXPECT_TRUE(fresh.hasTag("default"));
    EXPECT_EQ(fresh.getMapResourceLocation(), GameMode::DEFAULT_MAP_FOLDER);
    EXPECT_EQ(fresh.getDeniedInPenaltyTagId(), -1);
    EXPECT_FALSE(fresh.hasCustomMapConfig());
    EXPECT_EQ(fresh.getDefaultStaticObjectSpec(), nullptr);
}

TEST_F(ContentTablesTest, TagIdsCountOnFromTheNamesKnown) {
    EXPECT_EQ(content.getTagId("default"), 0);
    // getTagId adds a name it doesn't know. Two tags exist from the start, so tank gets 2 and boat
    // 3, and asking for tank again returns 2 instead of a new id.
    EXPECT_EQ(content.getTagId("tank"), 2);
    EXPECT_EQ(content.getTagId("boat"), 3);
    EXPECT_EQ(content.getTagId("tank"), 2);
    // Makes sure car is unknown beforehand, so that the last check of this test shows that
    // readTags added it.
    EXPECT_FALSE(content.hasTag("car"));

    std::vector<std::string> names{"earlier"};
    std::vector<int32_t> ids;
    const TestSupport::XmlText xml(R"(<vehicle><tag name="boat"/><tag name=""/><tag name="car"/></vehicle>)");
    // Reading appends to the caller's lists: "earlier" stays in front. The empty name is skipped,
    // boat keeps its id 3, and car, new to the table, gets 4. The two lists differ in length here
    // only because names didn't start empty.
    content.readTags(xml.root(), names, ids);
    EXPECT_EQ(names, (std::vector<std::string>{"earlier", "boat", "car"}));
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 4}));
    EXPECT_TRUE(content.hasTag("car"));
}

TEST_F(ContentTablesTest, LookupsOutsideTheListsFindNothing) {
    // With three weapons the valid indexes are 0 to 2, so 3 is the first one past the end and -1
    // the last one before the start. The other lists hold one entry or none, and 3 is outside them
    // too.
    for (int32_t index : {-1, 3, 1000}) {
        EXPECT_EQ(content.getWeaponSpec(index), nullptr) << index;
        EXPECT_EQ(content.getVehicleSpec(index), nullptr) << index;
        EXPECT_EQ(content.getStaticObjectSpec(index), nullptr) << index;
        EXPECT_EQ(content.getVisualItem(index), nullptr) << index;
        EXPECT_EQ(content.getBulletSpec(index), nullptr) << index;
        EXPECT_EQ(content.getProjectileSpec(index), nullptr) << index;
        EXPECT_EQ(content.getCarryItemSpec(index), nullptr) << index;
        EXPECT_EQ(content.getCallSpec(index), nullptr) << index;
        EXPECT_EQ(content.getSquadConfig(index), nullptr) << index;
    }
    // Index 2 is the last valid one, which guards against a bound that is one too strict.
    EXPECT_EQ(content.getWeaponSpec(2), content.getWeaponSpecs().back());
    EXPECT_EQ(content.getWeaponSpec(0)->key, "rifle");
}

TEST_F(ContentTablesTest, AnItemKeyNamesTheDefinitionOfItsKind) {
    struct Case {
        int32_t kind;
        int32_t index;
        const char* key;
        float encumbrance;
    };
    // Kind 0 selects weapons, 1 grenades, 2 calls and 3 carry items. The null keys cover an index
    // past the end (0, 3), a negative index (3, -1) and kinds outside the range (4 and -1); for
    // these the specification is null and the encumbrance 0.
    const Case cases[] = {{0, 1, "pistol", 3.0f},   {1, 0, "grenade", 5.0f}, {2, 0, "artillery", 6.0f},
                          {3, 0, "medikit", 7.0f},  {0, 3, nullptr, 0.0f},   {3, -1, nullptr, 0.0f},
                          {4, 0, nullptr, 0.0f},    {-1, 0, nullptr, 0.0f}};
    for (const Case& c : cases) {
        const ItemKey key(c.kind, c.index);
        const ItemSpecification* spec = content.getItemSpecification(key);
        if (c.key) {
            // ASSERT leaves the test on a null pointer, which the next line would otherwise
            // dereference.
            ASSERT_NE(spec, nullptr) << c.kind << "/" << c.index;
            EXPECT_EQ(spec->key, c.key);
        } else {
            EXPECT_EQ(spec, nullptr) << c.kind << "/" << c.index;
        }
        EXPECT_EQ(content.getItemEncumbrance(key), c.encumbrance) << c.kind << "/" << c.index;
    }
}

TEST_F(ContentTablesTest, SlotSearchesKeepTheListOrder) {
    const std::vector<WeaponSpec*> primaries = content.findWeaponSpecsBySlot(0);
    // The size has to be certain before the elements are indexed. The pistol, in slot 1, stands
    // between the two matches in the list and must be left out.
    ASSERT_EQ(primaries.size(), 2u);
    EXPECT_EQ(primaries[0]->key, "rifle");
    EXPECT_EQ(primaries[1]->key, "carbine");
    EXPECT_TRUE(content.findWeaponSpecsBySlot(5).empty());
    EXPECT_EQ(content.findProjectileSpecsBySlot(2).size(), 1u);
    // The medikit was added without setting a slot, and a search for -1 must still come back
    // empty.
    EXPECT_TRUE(content.findCarryItemSpecsBySlot(-1).empty());
}

TEST_F(ContentTablesTest, InstanceKeysResolveWithinTheirClassOnly) {
    // Starts at a value that is no valid index, so the first call has to write it. The three calls
    // after that find nothing to resolve and must leave the 1 in place.
    int32_t index = -7;
    content.resolveInstanceKey(INSTANCE_WEAPON, "pistol", index);
    EXPECT_EQ(index, 1);
    content.resolveInstanceKey(INSTANCE_CARRY_ITEM, "pistol", index);
    EXPECT_EQ(index, 1);
    content.resolveInstanceKey(INSTANCE_WEAPON, "", index);
    EXPECT_EQ(index, 1);
    // The weapon list does hold a rifle, at index 0, so a search that ignored the class would turn
    // the 1 into 0.
    content.resolveInstanceKey(INSTANCE_NONE, "rifle", index);
    EXPECT_EQ(index, 1);
    // Soldier groups go by tag: an unknown name is group 0 and stays unknown.
    content.resolveInstanceKey(INSTANCE_SOLDIER, "marines", index);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(content.hasTag("marines"));
    // Only getTagId registers the name; resolving it above did not. From here on the group
    // resolves to its own id instead of 0.
    const int32_t marines = content.getTagId("marines");
    content.resolveInstanceKey(INSTANCE_SOLDIER, "marines", index);
    EXPECT_EQ(index, marines);
}

TEST_F(ContentTablesTest, DeletingTheDefinitionsEmptiesEveryList) {
    // The fixture fills four of the lists. These six get an entry each, so that every list checked
    // below has something to lose.
    content.getStaticObjectSpecs().push_back(new StaticObjectSpec());
    content.getVehicleSpecs().push_back(new VehicleSpec());
    content.getBulletSpecs().push_back(new BulletSpec());
    content.getVisualItems().push_back(new VisualItemSpec());
    content.getSquadConfigs().push_back(new SquadConfig());
    content.getStatsCounterConfigs().push_back(new StatsCounterConfig());
    // A new table has no default static object; a single entry in the list is enough to provide
    // one.
    ASSERT_NE(content.getDefaultStaticObjectSpec(), nullptr);
    ASSERT_NE(content.getSquadConfig(0), nullptr);

    content.deleteDefinitions();
    EXPECT_TRUE(content.getWeaponSpecs().empty());
    EXPECT_TRUE(content.getProjectileSpecs().empty());
    EXPECT_TRUE(content.getCallSpecs().empty());
    EXPECT_TRUE(content.getCarryItemSpecs().empty());
    EXPECT_TRUE(content.getStaticObjectSpecs().empty());
    EXPECT_TRUE(content.getVehicleSpecs().empty());
    EXPECT_EQ(content.getBulletSpecCount(), 0);
    EXPECT_EQ(content.getVisualItemCount(), 0);
    EXPECT_TRUE(content.getSquadConfigs().empty());
    EXPECT_TRUE(content.getStatsCounterConfigs().empty());
    // The same key found the rifle before, so a null here shows that item keys no longer reach the
    // old definition.
    EXPECT_EQ(content.getItemSpecification(ItemKey(0, 0)), nullptr);
}

}  // namespace
