/*
 * Feeds small XML snippets to the element readers and checks what they write into sounds, flags,
 * models, effect tables, texts, tags and shields. Effect elements go through readTerrainSplat,
 * which asks the counting effect system for an id and files that id in the table under a numeric
 * key and a context. Surface names live in a registry shared between tests, so the tests that use
 * it clear it before and after. Model files must be published in the resource group before they
 * are read, because a missing one throws.
 */
#include "definitions/ElementReaders.h"

#include "app/RenderFlags.h"
#include "app/SplatParameters.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "config/TextTable.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "definitions/ContentTables.h"
#include "definitions/EffectTable.h"
#include "definitions/SoundTable.h"
#include "definitions/TextHelpers.h"
#include "game/Game.h"
#include "items/WeaponShield.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XmlText.h"
#include "world/SurfaceRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using Xml = TestSupport::XmlText;

namespace {

// Counts the effects and splats it is asked to create, giving them ids from 1.
class CountingEffectSystem : public Visual::EffectSystemInterface {
public:
    // The id is the list size after the push, so the first effect gets 1 and references[id - 1] is
    // its name.
    int createEffect(const std::string& reference, const RenderFlags& flags) override {
        references.push_back(reference);
        lastFlags = flags;
        return int(references.size());
    }
    // Splat ids start at 101, which keeps them distinguishable from effect ids in the table.
    int createSplat(const SplatParameters& parameters) override {
        splats.push_back(parameters);
        return 100 + int(splats.size());
    }
    std::vector<std::string> references;
    std::vector<SplatParameters> splats;
    RenderFlags lastFlags;
};

}  // namespace

TEST(ElementReadersTest, SmallAttributeReaders) {
    SoundEntry entry;
    readSoundVariation(Xml("<sound pitch_variety=\"0.3\"/>").root(), &entry);
    EXPECT_FLOAT_EQ(entry.pitchVariety, 0.3f);
    EXPECT_FLOAT_EQ(entry.volume, 1.0f);
    // A null destination has to be accepted, even when the element carries an attribute.
    readSoundVariation(Xml("<sound volume=\"x\"/>").root(), nullptr);

    RenderFlags flags;
    flags.set(false, true, true);
    // Missing attributes give the defaults, lighting on and the other two off, instead of keeping
    // what the flags held before.
    readRenderOptions(Xml("<effect/>").root(), flags);
    EXPECT_TRUE(flags.lighting);
    EXPECT_FALSE(flags.post_processing);
    EXPECT_FALSE(flags.shadow);
    // A number other than 0 counts as on, so 2 enables the shadow; a word does not enable post
    // processing.
    readRenderOptions(Xml("<effect lighting=\"0\" shadow=\"2\" post_processing=\"word\"/>").root(), flags);
    EXPECT_FALSE(flags.lighting);
    EXPECT_TRUE(flags.shadow);
    EXPECT_FALSE(flags.post_processing);

    EXPECT_EQ(readPriority(Xml("<sound priority=\"3\"/>").root(), 0), 3);
    EXPECT_EQ(readPriority(Xml("<sound/>").root(), 7), 7);
}

TEST(ElementReadersTest, KeyIsKeptAndLoggedWithoutAttribute) {
    LogCapture capture;
    // The "key found" lines are expected in verbose mode. The setting outlives the test, so it is
    // turned off again below.
    setVerbose(true);
    std::string key = "unset key";
    // Without the attribute the old key is kept, and that old value is what gets logged.
    readKeyAttribute(Xml("<weapon/>").root(), key);
    EXPECT_EQ(key, "unset key");
    readKeyAttribute(Xml("<weapon key=\"ak\"/>").root(), key);
    EXPECT_EQ(key, "ak");
    setVerbose(false);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"  key found: unset key", "  key found: ak"}));
}

TEST(ElementReadersTest, ModelNamesAndRectangle) {
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    // Empty files are enough here, because the reader is only expected to find the names in the
    // group.
    for (const char* file : {"a.mesh", "b.mesh", "c.mesh", "t.png"})
        package.write(file, "");
    package.publish();
    const std::string group = ContentTables::getSessionResourceGroup();

    struct Case {
        const char* xml;
        const char* mesh;
        const char* texture;
        Ogre::Vector4 rect;
    };
    // Both filename and mesh_fileref win over mesh_file when given together. A missing
    // texture_rect gives 0 0 1 1.
    const Case cases[] = {
        {"<model mesh_file=\"a.mesh\"/>", "a.mesh", "", Ogre::Vector4(0, 0, 1, 1)},
        {"<model filename=\"b.mesh\" mesh_file=\"a.mesh\"/>", "b.mesh", "", Ogre::Vector4(0, 0, 1, 1)},
        {"<model mesh_fileref=\"c.mesh\" mesh_file=\"a.mesh\" texture_file=\"t.png\"/>", "c.mesh", "t.png",
         Ogre::Vector4(0, 0, 1, 1)},
        {"<model filename=\"a.mesh\" texture_rect=\"0.5 0 1 0.5\"/>", "a.mesh", "", Ogre::Vector4(0.5, 0, 1, 0.5)},
    };
    for (const Case& c : cases) {
        // The outputs start with stale values to show that each one is overwritten, including the
        // texture, which becomes empty when the element names none.
        std::string mesh = "old";
        std::string texture = "old";
        Ogre::Vector4 rect(9, 9, 9, 9);
        readModel(Xml(c.xml).root(), mesh, texture, rect, group);
        EXPECT_EQ(mesh, c.mesh) << c.xml;
        EXPECT_EQ(texture, c.texture) << c.xml;
        EXPECT_EQ(rect, c.rect) << c.xml;
    }

    LogCapture capture;
    std::string mesh;
    std::string texture;
    Ogre::Vector4 rect;
    // A missing file is logged first and then reported by an exception; the same holds for a
    // texture when the mesh exists.
    EXPECT_THROW(readModel(Xml("<model filename=\"x.mesh\"/>").root(), mesh, texture, rect, group), TextException);
    EXPECT_TRUE(capture.contains("CHECK, x.mesh not found"));
    EXPECT_THROW(readModel(Xml("<model filename=\"a.mesh\" texture_file=\"no.png\"/>").root(), mesh, texture, rect,
                           group),
                 TextException);
    // An empty name counts as found, which fits models that name no texture.
    EXPECT_TRUE(requireResourceFile("", group));
}

TEST(ElementReadersTest, EffectsTakeTheirKeyAndContext) {
    Game game{nullptr};
    CountingEffectSystem effects;
    EffectTable table;
    // Starts the registry empty so that "mud" is a new surface name.
    clearSurfaceRegistry();

    readTerrainSplat(&game.getContent(), Xml("<effect key=\"vehicle\" ref=\"smoke\"/>").root(), table, &effects);
    readTerrainSplat(&game.getContent(), Xml("<effect key=\"vehicle\" tag=\"tank\" ref=\"fire\" shadow=\"1\"/>").root(),
                     table, &effects);
    readTerrainSplat(&game.getContent(),
                     Xml("<effect key=\"terrain\" tag=\"mud\" ref=\"dirt\" use_surface_color=\"1\"/>").root(), table,
                     &effects);
    // An unknown key word is not rejected: the effect ends up under key 0 next to the terrain
    // ones, as a fallback without surface colour.
    readTerrainSplat(&game.getContent(), Xml("<effect key=\"nonsense\" ref=\"dust\"/>").root(), table, &effects);

    // Key words become numbers, here "vehicle" 2 and "terrain" 0. The effect ids follow the order
    // of creation, so smoke has id 1.
    const std::vector<EffectTableEntry>& vehicle = table.find(2);
    ASSERT_EQ(vehicle.size(), 2u);
    EXPECT_EQ(vehicle[0].contextIndex, -1);
    EXPECT_EQ(vehicle[0].effectId, 1);
    // Tags under "vehicle" use the ids of the game content, while those under "terrain" use the
    // surface registry, so the two kinds of id must not be mixed.
    EXPECT_EQ(vehicle[1].contextIndex, game.getContent().getTagId("tank"));
    // Holds the flags of the last effect created, the dust one, which has no render attributes and
    // so shows the default.
    EXPECT_TRUE(effects.lastFlags.lighting);
    const std::vector<EffectTableEntry>& terrain = table.find(0);
    ASSERT_EQ(terrain.size(), 2u);
    // The surface registry's id of a new surface name.
    EXPECT_EQ(terrain[0].contextIndex, getTagId("mud"));
    EXPECT_TRUE(terrain[0].useColour);
    EXPECT_EQ(terrain[1].contextIndex, -1);
    EXPECT_FALSE(terrain[1].useColour);
    clearSurfaceRegistry();
}

TEST(ElementReadersTest, CopiesTakeASnapshotOfTheSource) {
    Game game{nullptr};
    CountingEffectSystem effects;
    EffectTable table;
    for (int i = 0; i < 3; ++i)
        readTerrainSplat(&game.getContent(), Xml("<effect key=\"character\" ref=\"blood\"/>").root(), table, &effects);
    // With a copy attribute the entries of the source are taken over and ref is ignored: the
    // shield gets 3 entries and still only 3 effects have been created.
    readTerrainSplat(&game.getContent(), Xml("<effect key=\"shield\" copy=\"character\" ref=\"unused\"/>").root(),
                     table, &effects);
    EXPECT_EQ(table.find(4).size(), 3u);
    EXPECT_EQ(effects.references.size(), 3u);

    // Copying a key onto itself doubles its entries from 3 to 6. The source has to be copied
    // before appending, since growing a vector while walking it invalidates the iterators.
    readTerrainSplat(&game.getContent(), Xml("<effect key=\"shield\" copy=\"shield\"/>").root(), table, &effects);
    EXPECT_EQ(table.find(4).size(), 6u);
    // The source has no entries, so nothing is added and key 5 stays unknown.
    readTerrainSplat(&game.getContent(), Xml("<effect key=\"other\" copy=\"static_object\"/>").root(), table, &effects);
    EXPECT_FALSE(table.contains(5));
}

TEST(ElementReadersTest, SplatsGoUnderTerrain) {
    Game game{nullptr};
    CountingEffectSystem effects;
    EffectTable table;
    clearSurfaceRegistry();
    // The splat_map type goes to createSplat instead of createEffect. The element has no key
    // attribute; the entry is filed under 0, with the surface_tag as its context.
    readTerrainSplat(&game.getContent(),
                     Xml("<effect type=\"splat_map\" surface_tag=\"sand\" size=\"2\" atlas_index=\"3\" "
                         "additive=\"0\"/>")
                         .root(),
                     table, &effects);
    ASSERT_EQ(table.find(0).size(), 1u);
    // The first splat gives 100 + 1.
    EXPECT_EQ(table.find(0)[0].effectId, 101);
    EXPECT_EQ(table.find(0)[0].contextIndex, getTagId("sand"));
    ASSERT_EQ(effects.splats.size(), 1u);
    EXPECT_FLOAT_EQ(effects.splats[0].size, 2.0f);
    EXPECT_EQ(effects.splats[0].atlas_index, 3);
    EXPECT_EQ(effects.splats[0].layer, 0);
    EXPECT_FALSE(effects.splats[0].additive);
    clearSurfaceRegistry();
}

TEST(ElementReadersTest, DialoguesNumberTheirLinesPerVariant) {
    // Each non-empty comment gets the dialogue key plus its position: a1 goes to K0, the empty one
    // is skipped without using a number, a2 goes to K1 and a3 to K2. The second dialogue with key
    // K starts at 0 again, so b1 becomes the second variant of K0. A dialogue without a key is
    // dropped; otherwise its line would show up under "0".
    Xml xml("<character>"
            "<dialogue key=\"K\"><comment text=\"a1\"/><comment text=\"\"/><comment text=\"a2\"/>"
            "<comment text=\"a3\"/></dialogue>"
            "<dialogue key=\"K\"><comment text=\"b1\"/></dialogue>"
            "<dialogue><comment text=\"skipped\"/></dialogue>"
            "</character>");
    TextTable table;
    readTextKey(xml.root(), "dialogue", table);
    EXPECT_EQ(table.count("K0"), 2);
    EXPECT_EQ(table.get("K0", 0), "a1");
    EXPECT_EQ(table.get("K0", 1), "b1");
    EXPECT_EQ(table.count("K1"), 1);
    EXPECT_EQ(table.get("K1", 0), "a2");
    EXPECT_EQ(table.count("K2"), 1);
    EXPECT_EQ(table.get("K2", 0), "a3");
    EXPECT_EQ(table.count("0"), 0);
}

TEST(ElementReadersTest, TagsAndTheirIds) {
    Game game{nullptr};
    Xml xml("<weapon><tag name=\"rifle\"/><tag/><tag name=\"assault\"/></weapon>");
    std::vector<std::string> names{"old"};
    // Names are appended behind what the list already holds, and a tag without a name is skipped.
    readTagList(xml.root(), names);
    EXPECT_EQ(names, (std::vector<std::string>{"old", "rifle", "assault"}));

    std::vector<std::string> tagNames;
    std::vector<int32_t> ids;
    // The two lists run in parallel: ids[i] belongs to tagNames[i].
    game.getContent().readTags(xml.root(), tagNames, ids);
    EXPECT_EQ(tagNames, (std::vector<std::string>{"rifle", "assault"}));
    EXPECT_EQ(ids, (std::vector<int32_t>{game.getContent().getTagId("rifle"), game.getContent().getTagId("assault")}));
    EXPECT_TRUE(game.getContent().hasTag("assault"));
}

TEST(ElementReadersTest, ShieldBoxTransformAndHealth) {
    WeaponShield shield;
    // The extent is the full size, so 2 4 6 gives a box from -1 -2 -3 to 1 2 3 around the origin.
    // The offset goes into the transform and does not shift the box.
    readShield(Xml("<shield extent=\"2 4 6\" offset=\"1 2 3\"/>").root(), shield);
    EXPECT_EQ(shield.getBox().getMinimum(), Ogre::Vector3(-1, -2, -3));
    EXPECT_EQ(shield.getBox().getMaximum(), Ogre::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(shield.getHealth(), 1.0f);
    EXPECT_EQ(shield.getTransform().getTrans(), Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(shield.getInverseTransform().getTrans(), Ogre::Vector3(-1, -2, -3));

    LogCapture capture;
    // Negative components are warned about but used by their size: -2 still gives -1 to 1, the
    // same box as before.
    readShield(Xml("<shield extent=\"-2 4 -6\" health=\"3\"/>").root(), shield);
    EXPECT_EQ(shield.getBox().getMinimum(), Ogre::Vector3(-1, -2, -3));
    EXPECT_EQ(shield.getBox().getMaximum(), Ogre::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(shield.getHealth(), 3.0f);
    EXPECT_TRUE(capture.containsText("WARNING, shield extent has a negative component"));
}
