/*
 * Checks the loading of visual items and item meshes through a Game whose visual manager and
 * effect system are replaced by recorders. Tests write XML files into a content package, call
 * loadVisualItems or loadItemMeshes, and compare the resulting items, the recorded calls and the
 * log. Files may include each other, so the order of items and the amending of included ones are
 * covered too. Unusable files must raise a TextException and log a CHECK line.
 */
#include "config/VisualItemConfigLoader.h"

#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/VisualItemSpec.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/BulletSpec.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/Game.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

namespace {

// Notes the item meshes it is handed: name, material and the document's
// root element ("" for an empty document).
class MeshRecorder : public Visual::ManagerInterface {
public:
    // A null document is accepted like an empty one; both leave the last part blank, so the entry
    // ends in a space.
    void createItemMesh(const std::string& name, const TiXmlDocument* document,
                        const std::string& material) override {
        const TiXmlElement* root = document ? document->RootElement() : nullptr;
        meshes.push_back(name + " " + material + " " + (root ? root->Value() : ""));
    }
    std::vector<std::string> meshes;
};

class EffectCounter : public Visual::EffectSystemInterface {
public:
    // Ids start at 1 and follow the order of calls, so the second reference created in a test gets
    // id 2.
    int createEffect(const std::string& reference, const RenderFlags&) override {
        references.push_back(reference);
        return int(references.size());
    }
    std::vector<std::string> references;
};

const char* const EMPTY_MODEL = "<model />";

struct VisualItems : ::testing::Test {
    VisualItems() {
        GameTestAccess::visualManager(game) = &visuals;
        GameTestAccess::effectSystem(game) = &effects;
    }
    // The recorders are detached before the members are destroyed. The carry item table is emptied
    // because a test puts the address of a local variable in it, and that variable is gone by now.
    ~VisualItems() override {
        GameTestAccess::visualManager(game) = nullptr;
        GameTestAccess::effectSystem(game) = nullptr;
        GameTestAccess::carryItemSpecs(game).clear();
    }
    // Publishes after every write, so a file can be replaced in the middle of a test and loaded
    // again.
    void write(const std::string& name, const std::string& content) {
        package.write(name, content);
        package.publish();
    }
    const std::vector<VisualItemSpec*>& items() const { return game.getContent().getVisualItems(); }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    MeshRecorder visuals;
    EffectCounter effects;
    Game game{nullptr};
};

TEST_F(VisualItems, TimesToLive) {
    struct Case {
        const char* attributes;
        float minimum;
        float maximum;
    };
    // The default is 2 for both ends. time_to_live sets both, then the min and max attributes each
    // replace their own end, so 5 with a minimum of 1 gives 1 to 5. The ends are not put in order,
    // as 3 to 2 shows, and text that is no number leaves the default.
    const Case cases[] = {{"", 2.0f, 2.0f},
                          {R"(time_to_live="5" min_time_to_live="1")", 1.0f, 5.0f},
                          {R"(min_time_to_live="3")", 3.0f, 2.0f},
                          {R"(max_time_to_live="9")", 2.0f, 9.0f},
                          {R"(time_to_live="soon")", 2.0f, 2.0f}};
    std::string list = "<visual_items>";
    for (const Case& c : cases)
        list += std::string("<visual_item ") + c.attributes + " />";
    write("all_visual_items.xml", list + "</visual_items>");
    game.loadVisualItems();
    // Stops here on a wrong count, since the loop uses the item index to read the cases.
    ASSERT_EQ(items().size(), sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < items().size(); ++i) {
        EXPECT_FLOAT_EQ(items()[i]->minTimeToLive, cases[i].minimum) << cases[i].attributes;
        EXPECT_FLOAT_EQ(items()[i]->maxTimeToLive, cases[i].maximum) << cases[i].attributes;
    }
}

TEST_F(VisualItems, FilesLoadDepthFirstAndTheirLastItemIsAmended) {
    write("inner.xml", R"(<visual_items><visual_item key="b" /><visual_item key="c" /></visual_items>)");
    write("single.xml", R"(<visual_item key="d" time_to_live="7"><effect ref="smoke" /></visual_item>)");
    write("none.xml", "<visual_items />");
    write("plank.xml", EMPTY_MODEL);
    // The third reference amends d, the only item of single.xml. The fourth has no item to amend,
    // and e follows directly after d.
    write("all_visual_items.xml", R"(<visual_items>
        <visual_item key="a" />
        <visual_item file="inner.xml" />
        <visual_item file="single.xml" max_time_to_live="9"><effect ref="dust" lighting="0" /></visual_item>
        <visual_item file="none.xml" time_to_live="1" />
        <visual_item key="e"><model filename="plank.xml" /></visual_item>
      </visual_items>)");
    game.loadVisualItems();
    const std::vector<std::string> keys = {"a", "b", "c", "d", "e"};
    ASSERT_EQ(items().size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(items()[i]->key, keys[i]);
        EXPECT_EQ(items()[i]->getIndex(), int32_t(i));
    }
    // The amending element without time_to_live takes the file's minimum for
    // both, then its own maximum; its effects join the file's.
    EXPECT_FLOAT_EQ(items()[3]->minTimeToLive, 7.0f);
    EXPECT_FLOAT_EQ(items()[3]->maxTimeToLive, 9.0f);
    // The file's own effect comes first and the amending one second, hence smoke has id 1 and dust
    // id 2.
    ASSERT_EQ(items()[3]->effects.find(0).size(), 2u);
    EXPECT_EQ(items()[3]->effects.find(0)[1].effectId, 2);
    EXPECT_EQ(effects.references, (std::vector<std::string>{"smoke", "dust"}));
    // c keeps its default maximum; neither the 9 meant for d nor the 1 on the none.xml element
    // reaches it.
    EXPECT_FLOAT_EQ(items()[2]->maxTimeToLive, 2.0f);
    EXPECT_TRUE(capture.contains("WARNING, visual item file none.xml added no visual item, nothing amended"));
    EXPECT_TRUE(capture.contains("loading visual items in " + package.file("all_visual_items.xml")));
    EXPECT_EQ(visuals.meshes, std::vector<std::string>{"plank.xml Weapon3dPixel model"});
}

TEST_F(VisualItems, UnusableFilesStopTheProgram) {
    struct Case {
        const char* content;
        const char* line;
    };
    const Case cases[] = {
        {"<items />", "CHECK: visual_items or visual_item element not found"},
        {"<visual_items>", "CHECK: visual_items or visual_item element not found"},
        {R"(<visual_item file="all_visual_items.xml" />)", "CHECK: file include cycle at "},
        {R"(<visual_item key="k"><model filename="bad.xml" /></visual_item>)", "CHECK: bad.xml loading failed, key=k"},
    };
    // The model element is never closed, so parsing fails while the item itself is well formed.
    write("bad.xml", "<model>");
    for (const Case& c : cases) {
        // A new Game for each case keeps a failed load from affecting the next one.
        Game other(nullptr);
        write("all_visual_items.xml", c.content);
        capture.clear();
        EXPECT_THROW(other.loadVisualItems(), TextException) << c.content;
        EXPECT_TRUE(capture.containsText(c.line)) << c.content;
    }
}

TEST_F(VisualItems, ItemMeshesOfEveryDefinitionThenTheFixedOnes) {
    write("gun.xml", EMPTY_MODEL);
    // This name does not end in .xml. The content would fail to parse if it were read as a model,
    // so the absence of any CHECK line shows that the file is passed over.
    write("Gun.MESH", "not xml");
    write("nade.xml", EMPTY_MODEL);
    write("crate.xml", EMPTY_MODEL);
    write("knife.xml", "<knife />");
    write("backpack.xml", "<pack />");
    auto addWeapon = [this](const std::string& key, const std::string& mesh) {
        WeaponSpec* weapon = new WeaponSpec();
        weapon->key = key;
        weapon->meshName = mesh;
        game.getContent().getWeaponSpecs().push_back(weapon);
    };
    addWeapon("g", "gun.xml");
    addWeapon("m", "Gun.MESH");
    // A weapon without a mesh name is skipped without an error.
    addWeapon("none", "");
    GrenadeSpec* grenade = new GrenadeSpec();
    grenade->projectile.meshName = "nade.xml";
    game.getContent().getProjectileSpecs().push_back(grenade);
    CarryItemSpec carried;
    carried.model = "crate.xml";
    GameTestAccess::carryItemSpecs(game).push_back(&carried);
    BulletSpec* bullet = new BulletSpec();
    bullet->projectile.meshName = "gun.xml";
    game.getContent().getBulletSpecs().push_back(bullet);

    game.loadItemMeshes();
    // The order is weapons, projectiles, carry items, bullets, then the fixed names. gun.xml
    // appears twice because the weapon and the bullet both use it and repeats are not merged. No
    // backpack_small.xml was written, so that entry has no root element.
    EXPECT_EQ(visuals.meshes,
              (std::vector<std::string>{"gun.xml Weapon3dPixel model", "nade.xml Weapon3dPixel model",
                                        "crate.xml Weapon3dPixel model", "gun.xml Weapon3dPixel model",
                                        "knife Weapon3dPixel knife", "backpack Weapon3dPixel pack",
                                        "backpack_small Weapon3dPixel "}));
    EXPECT_FALSE(capture.containsText("CHECK"));

    // A model that does not parse stops the program, naming the definition.
    write("gun.xml", "<model>");
    capture.clear();
    EXPECT_THROW(game.loadItemMeshes(), TextException);
    EXPECT_TRUE(capture.contains("CHECK: gun.xml loading failed, key=g"));
    // With the weapon out of the way, loading gets as far as the bullet that uses the same file.
    // The message then gives name= instead of key=, and it is empty because the bullet was given
    // no name.
    game.getContent().getWeaponSpecs()[0]->meshName = "";
    capture.clear();
    EXPECT_THROW(game.loadItemMeshes(), TextException);
    EXPECT_TRUE(capture.contains("CHECK: gun.xml loading failed, name="));
}

}  // namespace
