/*
 * Loads projectile definitions from XML text and files and checks the records that end up in the
 * game's content tables. The fixture joins a game, a content package for files on disk and a
 * visual manager with known trail ids; load hands one element to a fresh loader, optionally on
 * behalf of a weapon. Bullets and grenades land in separate tables, which the tests read back by
 * index. What carries over from one load to the next within a test lives in the game or in the
 * weapon passed in, not in the loader.
 */
#include "definitions/ProjectileLoader.h"

#include "app/headless/VisualManagerInterface.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/BulletSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/Results.h"
#include "definitions/Trigger.h"
#include "definitions/WeaponLoader.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <string>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using Xml = TestSupport::XmlText;

namespace {

class TrailVisuals : public Visual::ManagerInterface {
public:
    // Two different answers let a test tell a lookup of the default key (7) from a lookup of
    // another key (9).
    int particleEffectIndex(const std::string& key) override { return key == "default" ? 7 : 9; }
};

struct ProjectileLoading : ::testing::Test {
    ProjectileLoading() {
        package.write("all_squad_configs.xml", "<squad_configs />");
        package.write("rewards.xml", "<reward_config />");
        package.write("scene.xml", "<scene />");
        package.publish();
        GameTestAccess::visualManager(game) = &visuals;
    }
    // The game merely borrows visuals, a member of the fixture, so the pointer is taken back
    // before the game is torn down.
    ~ProjectileLoading() override { GameTestAccess::visualManager(game) = nullptr; }

    // With a weapon the grenade read is also attached to it as weapon.grenade; the default null
    // loads a projectile that stands alone.
    void load(const std::string& xml, WeaponSpec* weapon = nullptr) {
        ProjectileLoader loader;
        loader.setGame(&game);
        loadProjectileFile(&loader, Xml(xml).root(), weapon);
    }
    void write(const std::string& name, const std::string& content) {
        package.write(name, content);
        package.publish();
    }
    const std::vector<GrenadeSpec*>& grenades() const { return game.getContent().getProjectileSpecs(); }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    TrailVisuals visuals;
    Game game{nullptr};
};

TEST_F(ProjectileLoading, ClassChoosesTheKind) {
    struct Case {
        const char* element;
        bool bullet;
    };
    const Case cases[] = {{R"(<projectile class="line" />)", true},   {R"(<projectile class="0" />)", true},
                          {R"(<projectile class="bullet" />)", true}, {R"(<projectile class="sphere" />)", false},
                          {R"(<projectile class="1" />)", false},     {R"(<projectile />)", false}};
    for (const Case& c : cases) {
        // Both counts are taken before each load, so a case proves that one table grew by one and
        // that the other did not grow.
        const int32_t bullets = game.getContent().getBulletSpecCount();
        const size_t before = grenades().size();
        load(c.element);
        EXPECT_EQ(game.getContent().getBulletSpecCount(), bullets + (c.bullet ? 1 : 0)) << c.element;
        EXPECT_EQ(grenades().size(), before + (c.bullet ? 0 : 1)) << c.element;
    }
    // The cases hold three of each kind, mixed, so index 2 on both sides shows that bullets and
    // grenades are numbered separately.
    EXPECT_EQ(game.getContent().getBulletSpec(2)->getIndex(), 2);
    EXPECT_EQ(grenades()[2]->getIndex(), 2);

    capture.clear();
    EXPECT_THROW(load(R"(<projectile class="banana" />)"), TextException);
    EXPECT_TRUE(capture.contains("ERROR, unknown projectile class banana"));
}

TEST_F(ProjectileLoading, ListFileGivesOneRecordPerEntryUnlessAWeaponReadsIt) {
    write("pair.xml", R"(<projectiles>
        <projectile key="first" slot="0" time_to_live="4"><commonness value="2" /></projectile>
        <projectile key="second" slot="0" pulldown_in_air="3"><commonness value="3" /></projectile>
      </projectiles>)");
    game.setCustomMapConfig(R"(<map_config><projectiles><projectile file="pair.xml" /></projectiles></map_config>)");
    game.loadMapConfigResources();
    ASSERT_EQ(grenades().size(), 2u);
    EXPECT_EQ(grenades()[0]->key, "first");
    EXPECT_EQ(grenades()[1]->key, "second");
    // The index is the position among the grenades, while the level below is a running sum: 2 from
    // the first entry plus 3 from the second gives 5, as both share slot 0.
    EXPECT_EQ(grenades()[1]->getIndex(), 1);
    // Commonness levels run on within the slot.
    EXPECT_FLOAT_EQ(grenades()[1]->commonness.checkLevel, 5.0f);

    WeaponSpec weapon;
    // For a weapon both entries are read into one record, so the count goes from 2 to 3. The
    // second entry replaces the key and adds its pulldown, the first entry's time to live of 4
    // survives, and the 8 on the referring element is not used.
    load(R"(<projectile file="pair.xml" time_to_live="8" />)", &weapon);
    ASSERT_EQ(grenades().size(), 3u);
    EXPECT_EQ(weapon.grenade, grenades()[2]);
    EXPECT_EQ(weapon.grenade->key, "second");
    EXPECT_FLOAT_EQ(weapon.grenade->projectile.time_to_live, 4.0f);
    // The pulldown is stored with its sign turned: 3 in the XML becomes -3.
    EXPECT_FLOAT_EQ(weapon.grenade->projectile.pulldown_in_air, -3.0f);
}

// Attributes beside file override those of a .projectile file: 2 becomes 6, and the name, not
// given again, stays Shell. An .xml file keeps its own value of 2, also when its name is in
// capitals.
TEST_F(ProjectileLoading, SingleFileIsAmendedByItsElement) {
    write("shell.projectile", R"(<projectile class="bullet" name="Shell" time_to_live="2" />)");
    write("SHELL.XML", R"(<projectile class="bullet" time_to_live="2" />)");
    load(R"(<projectile file="shell.projectile" time_to_live="6" />)");
    load(R"(<projectile file="SHELL.XML" time_to_live="6" />)");
    ASSERT_EQ(game.getContent().getBulletSpecCount(), 2);
    EXPECT_FLOAT_EQ(game.getContent().getBulletSpec(0)->projectile.time_to_live, 6.0f);
    EXPECT_EQ(game.getContent().getBulletSpec(0)->name, "Shell");
    EXPECT_FLOAT_EQ(game.getContent().getBulletSpec(1)->projectile.time_to_live, 2.0f);
    EXPECT_TRUE(capture.contains("loading projectile in shell.projectile, path=" + package.file("shell.projectile")));

    capture.clear();
    // A file that can't be found leaves no element to read, which is logged and then thrown as a
    // TextException.
    EXPECT_THROW(load(R"(<projectile file="missing.projectile" />)"), TextException);
    EXPECT_TRUE(capture.contains("CHECK: projectile element not found"));
}

TEST_F(ProjectileLoading, TriggersCollidersAndTrail) {
    load(R"(<projectile class="bullet"><trigger class="impact">
        <collider class="terrain" enabled="0" /><collider class="character" enabled="true" />
        <collider class="vehicle" faction_compare="equal" /><collider class="water" enabled="0" />
      </trigger><trail probability="0.5" /></projectile>)");
    const ProjectileSpec& impact = game.getContent().getBulletSpec(0)->projectile;
    EXPECT_EQ(impact.triggerKind, ProjectileSpec::TRIGGER_IMPACT);
    const ImpactTrigger* trigger = dynamic_cast<const ImpactTrigger*>(impact.getTrigger());
    ASSERT_NE(trigger, nullptr);
    // Terrain is off by its 0, and character is off too because the word true does not count as
    // enabled. The static object collider has no element and stays on, as does vehicle, whose
    // element gives no enabled attribute.
    EXPECT_FALSE(trigger->terrainCollider);
    EXPECT_FALSE(trigger->characterCollider);
    EXPECT_TRUE(trigger->staticObjectCollider);
    EXPECT_TRUE(trigger->vehicleCollider);
    // The word equal is stored as 0; a collider without faction_compare gets 2.
    EXPECT_EQ(trigger->vehicleFactionCompare, 0);
    EXPECT_EQ(trigger->characterFactionCompare, 2);
    EXPECT_FLOAT_EQ(impact.trailProbability, 0.5f);
    // The trail element has no key, so the visuals were asked for the default one.
    EXPECT_EQ(impact.trailId, 7);

    load(R"(<projectile><trigger class="time" time_to_live="5" /><trail key="" /><result class="blast" />
        <rotation class="random" /><collision class="sticky" /></projectile>)");
    const ProjectileSpec& timed = grenades()[0]->projectile;
    EXPECT_NE(dynamic_cast<const TimeTrigger*>(timed.getTrigger()), nullptr);
    // The trigger's time to live is written to the projectile itself, not just to the trigger.
    EXPECT_FLOAT_EQ(timed.time_to_live, 5.0f);
    EXPECT_EQ(timed.trailId, -1);
    EXPECT_NE(dynamic_cast<const BlastResult*>(timed.getResult()), nullptr);
    EXPECT_EQ(timed.rotation, 1);
    EXPECT_EQ(timed.collision, 1);

    // Without a trigger element: time, and no trigger object; an unknown
    // class removes the trigger and keeps the kind.
    load(R"(<projectile class="bullet"><result class="reward" /></projectile>)");
    const ProjectileSpec& plain = game.getContent().getBulletSpec(1)->projectile;
    EXPECT_EQ(plain.triggerKind, ProjectileSpec::TRIGGER_TIME);
    EXPECT_EQ(plain.getTrigger(), nullptr);
    EXPECT_NE(dynamic_cast<const RewardResult*>(plain.getResult()), nullptr);
    EXPECT_FLOAT_EQ(plain.trailProbability, -1.0f);

    WeaponSpec weapon;
    load(R"(<projectile><trigger class="remote_detonate" /></projectile>)", &weapon);
    // The second load works on the grenade the weapon already has. A fresh record would start as
    // TRIGGER_TIME, but the kind is still TRIGGER_REMOTE from the first load.
    load(R"(<projectile><trigger class="laser" /></projectile>)", &weapon);
    EXPECT_EQ(weapon.grenade->projectile.triggerKind, ProjectileSpec::TRIGGER_REMOTE);
    EXPECT_EQ(weapon.grenade->projectile.getTrigger(), nullptr);
}

TEST_F(ProjectileLoading, GrenadeItemPart) {
    setVerbose(true);
    load(R"(<projectile key="nade" name="Grenade" slot="2" can_be_disarmed="1" can_be_detected_by_driver="0"
                 pulldown_in_air="4"><tag name="boom" /><throwable max_speed="14" /></projectile>)");
    setVerbose(false);
    const GrenadeSpec& grenade = *grenades()[0];
    EXPECT_EQ(grenade.key, "nade");
    EXPECT_EQ(grenade.name, "Grenade");
    // Without a separate key for the name, the name itself serves as one.
    EXPECT_EQ(grenade.nameKey, "Grenade");
    EXPECT_EQ(grenade.slot, 2);
    EXPECT_TRUE(grenade.can_be_disarmed);
    // The two detection flags are independent: the driver's is switched off by the XML, the
    // footmen's keeps its default of true.
    EXPECT_FALSE(grenade.can_be_detected_by_driver);
    EXPECT_TRUE(grenade.can_be_detected_by_footmen);
    EXPECT_EQ(grenade.tags, std::vector<std::string>{"boom"});
    EXPECT_FLOAT_EQ(grenade.throwParameters.max_speed, 14.0f);
    // Gravity is not in the throwable element and keeps its default beside the given max_speed.
    EXPECT_FLOAT_EQ(grenade.throwParameters.gravity, 10.0f);
    EXPECT_FLOAT_EQ(grenade.projectile.pulldown_in_air, -4.0f);
    EXPECT_FLOAT_EQ(grenade.getRadius(), 0.15f);
    // The log shows the value as written, 4, while the record holds -4.
    EXPECT_TRUE(capture.contains("  pulldown_in_air: 4"));
    EXPECT_TRUE(capture.contains("loading grenade projectile, associated with weapon: n/a"));
    EXPECT_EQ(game.getContent().findProjectileSpecsBySlot(2), std::vector<GrenadeSpec*>{grenades()[0]});
    EXPECT_TRUE(game.getContent().findProjectileSpecsBySlot(1).empty());
}

}  // namespace
