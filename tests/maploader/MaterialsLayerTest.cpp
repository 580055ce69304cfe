/*
 * Checks how the rects of a materials layer turn into settings of the game and named templates of
 * the loader. Tests write a small SVG group as text, parse it and pass it to loadMaterials, or
 * give a single rect to one reader such as readMeshTemplate. A desc holds entries separated by
 * semicolons, and in several tests their order decides the result. A recording visual manager logs
 * the requests for textures and meshes, so outcomes are read from the loader's tables, the game,
 * the request log and the captured log lines.
 */
#include "maploader/MaterialsLayer.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/StaticObjectSpec.h"
#include "core/TextException.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

// Lives outside the generators so that a test can read the requests without holding the generator
// that received them.
struct GeneratorCalls {
    std::vector<std::string> calls;
};

// Records the resource requests; like the server's own generator it builds
// nothing and leaves every name it is asked to fill alone.
class MaterialsGenerator : public Visual::GeneratorInterface {
public:
    explicit MaterialsGenerator(GeneratorCalls& log) : mLog(log) {}
    void createGenericMesh(const std::string& meshName, const std::string& texture) override {
        mLog.calls.push_back("mesh " + meshName + " " + texture);
    }
    void createCombinedAtlas(const std::string& atlasName, const std::string& prefix, const std::string& detail,
                             const std::string& cutout, const std::string& atlas) override {
        mLog.calls.push_back("atlas " + atlasName + " " + prefix + " " + detail + " " + cutout + " " + atlas);
    }
    void createWallTextures(const std::string& side, const std::string& cutout, const std::string& top,
                            std::string&, std::string&) override {
        mLog.calls.push_back("wall " + side + " " + cutout + " " + top);
    }
    void createNegativeDepthWallTexture(const std::string& side, bool hack, std::string&) override {
        // The word hack is added only when the flag is set, so the logged text shows both the
        // texture and the flag.
        mLog.calls.push_back("negative " + side + (hack ? " hack" : ""));
    }
    void createSeparatorTextures(const std::string& side, const std::string& top, std::string&,
                                 std::string&) override {
        mLog.calls.push_back("separator " + side + " " + top);
    }

private:
    GeneratorCalls& mLog;
};

class MaterialsManager : public Visual::ManagerInterface {
public:
    explicit MaterialsManager(GeneratorCalls& log) : mLog(log) {}
    // The manager keeps no pointer to the new generator, so whoever asks for it has to delete it.
    // All of them write to the same log.
    Visual::GeneratorInterface* createGenerator() override { return new MaterialsGenerator(mLog); }
    void setGlobalEffect(const std::string& effect) override { globalEffect = effect; }
    std::string globalEffect;

private:
    GeneratorCalls& mLog;
};

// A materials group of rects, each given by its label and desc text.
struct Rect {
    // rectAttributes is pasted into the tag as raw SVG attributes. It is needed only where the
    // place of a rect matters, as for a reload region.
    Rect(const std::string& rectLabel, const std::string& rectDesc, const std::string& rectAttributes = "")
        : label(rectLabel), desc(rectDesc), attributes(rectAttributes) {}
    std::string label;
    std::string desc;
    std::string attributes;
};

class MaterialsLayerTest : public ::testing::Test {
protected:
    MaterialsLayerTest() {
        // The manager and the specs are in place before attach, so the loader never meets a game
        // without them.
        GameTestAccess::visualManager(game) = &manager;
        defaultSpec.id = 0;
        defaultSpec.key = "default";
        woodSpec.id = 1;
        woodSpec.key = "wood";
        GameTestAccess::staticObjectSpecs(game) = {&defaultSpec, &woodSpec};
        loader.attach(&game);
        // Drops whatever attach logged, so tests can compare the whole capture with the lines of
        // their own loads.
        capture.clear();
    }
    // The game holds pointers to fixture members; they are taken back before its own destructor
    // runs.
    ~MaterialsLayerTest() override {
        GameTestAccess::visualManager(game) = nullptr;
        GameTestAccess::staticObjectSpecs(game).clear();
    }

    // The returned element belongs to document. The next call of layer, load or rect replaces that
    // document and frees the element, so a caller must be done with it by then.
    const TiXmlElement* layer(const std::vector<Rect>& rects) {
        std::string text = "<g inkscape:label=\"materials\">";
        for (const Rect& rect : rects) {
            // Label and desc go in unescaped, so a test must not put < or & in them.
            text += "<rect inkscape:label=\"" + rect.label + "\" " + rect.attributes + "><desc>" + rect.desc +
                    "</desc></rect>";
        }
        text += "</g>";
        document.reset(new TiXmlDocument());
        document->Parse(text.c_str());
        return document->RootElement();
    }
    void load(const std::vector<Rect>& rects) { loader.loadMaterials(layer(rects)); }
    // The label is arbitrary, because the readers called with this rect get it directly and no
    // kind has to be chosen.
    const TiXmlElement* rect(const std::string& desc) { return layer({{"x", desc}})->FirstChildElement("rect"); }

    LogCapture capture;
    GeneratorCalls generatorCalls;
    // Keeps a reference to generatorCalls, which is declared above it and therefore outlives it.
    MaterialsManager manager{generatorCalls};
    StaticObjectSpec defaultSpec;
    StaticObjectSpec woodSpec;
    Game game{nullptr};
    WorldLoader loader;
    std::unique_ptr<TiXmlDocument> document;
};

// The least that a building material needs: BrokenMaterialsStopTheLoad shows that leaving out
// either key throws.
const std::string BUILDING = "detail_texture=d.png;1st_floor_1=f.png";

TEST_F(MaterialsLayerTest, RectKindsFollowTheirOrderAndUnknownOnesAreIgnored) {
    // The label "general material" fits two kinds. It has to be read as a material, so m1 exists
    // and the map name stays empty although the desc has a name.
    load({{"general material", "name=m1;" + BUILDING},
          {"misc", "name=nothing"},
          {"mesh_template", "mesh=rock.mesh"},
          {"decal_template", "name=d1;texture=a.png"},
          {"post_template", "name=p1;mesh_template=pole"},
          {"mesh_set_template", "name=set1;mesh=a"},
          {"rock_config", "name=rock2;rock_mesh_set=set1"}});
    EXPECT_EQ(loader.getMaterials().count("m1"), 1u);
    EXPECT_EQ(game.getMapName(), "");
    // Only the decal and the post template report themselves. The misc rect is passed over without
    // a line.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"decal_template d1", "post_template p1"}));
    EXPECT_EQ(loader.findMeshSetTemplate("set1")->meshNames, std::vector<std::string>{"a"});
    EXPECT_EQ(loader.findRockConfig("rock2")->rockMeshSet, "set1");
    EXPECT_EQ(loader.findPostTemplate("p1")->meshTemplate, "pole");
}

TEST_F(MaterialsLayerTest, GeneralSettingsWriteTheGame) {
    // Starting from false shows that "maybe" is not taken for yes.
    game.setRandomizeFactionIndex(false);
    const Ogre::ColourValue dayColour = game.getDayColour();
    // Neither the entry starting with # nor the unknown key leaves a log line here. In a building
    // material an unknown key is reported.
    load({{"general", "#name=skipped;name=Island;flip=yes;randomize_faction_index=maybe;night_color=1 0 0;"
                      "global_object_offset=1 2 3;ambience_day_sound=wind.wav;global_effect=rain;"
                      "day_duration=600;starting_day_phase=0.25;unknown=1"}});
    EXPECT_EQ(game.getMapName(), "Island");
    EXPECT_TRUE(game.isMapFlipped());
    EXPECT_FALSE(game.getRandomizeFactionIndex());
    EXPECT_EQ(game.getDayColour(), dayColour);
    // Three numbers are enough for a colour; alpha is then 1.
    EXPECT_EQ(game.getNightColour(), Ogre::ColourValue(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(loader.getGlobalObjectOffset(), Ogre::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(game.getAmbienceDaySound(), "wind.wav");
    EXPECT_EQ(manager.globalEffect, "rain");
    EXPECT_EQ(game.getDayDuration(), 600.0f);
    EXPECT_EQ(game.getStartingDayPhase(), 0.25f);
    EXPECT_TRUE(capture.lines().empty());

    // The first load left the map flipped, so "maybe" is read as no for flip and does not keep the
    // earlier value.
    load({{"general", "flip=maybe;randomize_faction_index=yes"}});
    EXPECT_FALSE(game.isMapFlipped());
    EXPECT_TRUE(game.getRandomizeFactionIndex());
}

TEST_F(MaterialsLayerTest, AReloadRectSetsTheRegionOnlyInAPartialLoad) {
    // 80 by 40 SVG units around (200, 100): 40 by 20 world units around (100, 50).
    const Rect reload{"reload", "", "x=\"160\" y=\"80\" width=\"80\" height=\"40\""};
    // Outside a partial load the rect sets no region: the origin, which lies well outside the
    // rect, still counts as inside.
    load({reload});
    EXPECT_TRUE(loader.isInPartialLoadRegion(Ogre::Vector3(0.0f, 0.0f, 0.0f)));

    loader.setPartial();
    load({reload});
    // SVG x from 160 to 240 and y from 80 to 120 are halved to world x from 80 to 120 and z from
    // 40 to 60. The height range is a constant -1000 to 1000.
    EXPECT_EQ(loader.getPartialLoadRegion().getMinimum(), Ogre::Vector3(80.0f, -1000.0f, 40.0f));
    EXPECT_EQ(loader.getPartialLoadRegion().getMaximum(), Ogre::Vector3(120.0f, 1000.0f, 60.0f));
    // A height of 5000 is above the box and still inside, so only x and z count. The point is also
    // a corner of the region, which shows that the edges belong to it.
    EXPECT_TRUE(loader.isInPartialLoadRegion(Ogre::Vector3(120.0f, 5000.0f, 40.0f)));
    EXPECT_FALSE(loader.isInPartialLoadRegion(Ogre::Vector3(0.0f, 0.0f, 0.0f)));
}

TEST_F(MaterialsLayerTest, BuildingMaterials) {
    // roof_scale and roof_texture_scale write the same field, so the later 3 3 wins over 2 2.
    // "maybe" leaves create_pipe off.
    load({{"material", BUILDING + ";detail_cutout_texture=c.png;create_pipe=maybe;roof_texture=r.png;"
                                  "roof_scale=2 2;roof_texture_scale=3 3;other_floor_2=o.png;#comment;bogus=1"},
          {"material", "name=named;atlas_texture=a.png;" + BUILDING}});
    // A material without a name key is stored as "Untitled".
    const BuildingMaterial& material = loader.getMaterials().at("Untitled");
    // The atlas name is a constant prefix followed by the detail, cutout and atlas file names. No
    // atlas_texture is given here, so building_atlas.png is filled in; the second material shows
    // cutout.png filled in the same way.
    EXPECT_EQ(material.atlasName, "MultiStoryBuildingCombinedAtlasd.pngc.pngbuilding_atlas.png");
    EXPECT_EQ(material.atlasName2, material.atlasName);
    EXPECT_FALSE(material.createPipe);
    EXPECT_EQ(material.roof.scale, Ogre::Vector2(3.0f, 3.0f));
    EXPECT_EQ(material.roof.texture, "r.png");
    EXPECT_EQ(material.roofCombinedTexture, "");
    // Keys count from 1 and the arrays from 0: 1st_floor_1 lands in slot 0 and other_floor_2 in
    // slot 1.
    EXPECT_EQ(material.firstFloorTextures[0], "f.png");
    EXPECT_EQ(material.otherFloorTextures[1], "o.png");
    EXPECT_EQ(loader.getMaterials().at("named").atlasName,
              "MultiStoryBuildingCombinedAtlasd.pngcutout.pnga.png");
    // The #comment entry is skipped without a word, while bogus=1 is reported and the load goes
    // on.
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"parsing building material in map, unknown keyword at \"bogus=1\""});
    EXPECT_EQ(generatorCalls.calls.front(),
              "atlas MultiStoryBuildingCombinedAtlasd.pngc.pngbuilding_atlas.png MultiStoryBuildingCombinedAtlas "
              "d.png c.png building_atlas.png");
}

TEST_F(MaterialsLayerTest, BrokenMaterialsStopTheLoad) {
    // Each desc lacks one required key. The reason has to be in the log by the time the exception
    // arrives, so it is checked after the throw.
    const std::pair<std::string, std::string> cases[] = {
        {"name=b;1st_floor_1=f.png", "ERROR: building material b load error: detail_texture missing"},
        {"detail_texture=d.png", "creating building material, 1st_floor_1 not defined"},
        {"type=tree;name=oak", "ERROR: tree material load error: detail_texture missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        capture.clear();
        EXPECT_THROW(load({{"material", c.first}}), TextException);
        EXPECT_TRUE(capture.contains(c.second));
    }
    // A type that is neither a building nor a tree throws nothing and stores nothing. The empty
    // table also shows that the failed building materials above were not kept.
    load({{"material", "type=rock;name=odd"}});
    EXPECT_TRUE(loader.getMaterials().empty());
}

TEST_F(MaterialsLayerTest, TreeMaterials) {
    // The load does not throw although no detail_texture is given: the value of
    // detail_texture_scale is used, so "2 2" ends up in the mesh name and in the request.
    load({{"material", "type=tree;name=pine;detail_texture_scale=2 2;foliage_index=3;decal_extents=1 2 3"}});
    const TreeConfig* tree = loader.findTreeConfig("pine");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->meshName, "GenericMesh2 2");
    EXPECT_EQ(tree->foliageIndex, 3);
    EXPECT_EQ(tree->decalExtents, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    // Not given in the desc, so this is the name a tree material gets by itself.
    EXPECT_EQ(tree->groundDecalTemplate, "tree_ground_base1");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"adding tree config: pine"});
    // The line is the mesh name "GenericMesh2 2", a space and the second argument "2 2".
    EXPECT_EQ(generatorCalls.calls, std::vector<std::string>{"mesh GenericMesh2 2 2 2"});
}

TEST_F(MaterialsLayerTest, MeshTemplateKeys) {
    struct Case {
        std::string desc;
        // Passed on to readMeshTemplate. With 0, the name key sets the template's name; with 1, it
        // gives the mesh name and the template's name stays empty.
        int32_t mode;
        std::function<void(const MeshTemplate&)> check;
    };
    // walkable takes 1 but not "true", unlike in a wall template. A size with two of its three
    // numbers reads as the zero vector.
    const Case cases[] = {
        {"walkable=true", 0, [](const MeshTemplate& m) { EXPECT_FALSE(m.walkable); }},
        {"walkable=1", 0, [](const MeshTemplate& m) { EXPECT_TRUE(m.walkable); }},
        {"collision_model_size=1 2", 0,
         [](const MeshTemplate& m) { EXPECT_EQ(m.collisionModelSize, Ogre::Vector3::ZERO); }},
        {"texture5=t.png;alpha_blend2=yes", 0,
         [](const MeshTemplate& m) {
             // The number in the key is the slot: texture5 makes a list of six with empty names
             // before it, and alpha_blend2 a list of three flags.
             EXPECT_EQ(m.textures, (std::vector<std::string>{"", "", "", "", "", "t.png"}));
             EXPECT_EQ(m.alphaBlendFlags, (std::vector<bool>{false, false, true}));
         }},
        {"name=n;mesh_name=x", 0,
         [](const MeshTemplate& m) {
             EXPECT_EQ(m.name, "n");
             EXPECT_EQ(m.meshName, "x");
         }},
        {"name=n", 1,
         [](const MeshTemplate& m) {
             EXPECT_EQ(m.name, "");
             EXPECT_EQ(m.meshName, "n");
         }},
        {"base_template=base;penetrability=0.5", 0,
         [](const MeshTemplate& m) {
             // base_template copies the registered record over the one being read. Keys after it
             // win, while keys before it are lost: the next case sets 0.5 first and ends with the
             // base's 0.0.
             EXPECT_EQ(m.meshName, "base.mesh");
             EXPECT_EQ(m.penetrability, 0.5f);
         }},
        {"penetrability=0.5;base_template=base", 0, [](const MeshTemplate& m) { EXPECT_EQ(m.penetrability, 0.0f); }},
        {"visual_hitbox_offset=1 1 1", 0,
         [&](const MeshTemplate& m) {
             // Giving an offset is enough to turn the visual hitbox on.
             EXPECT_TRUE(m.hasVisualHitbox);
             EXPECT_EQ(m.staticObjectSpec, &defaultSpec);
         }},
        {"static_object_type_key=unknown", 0, [&](const MeshTemplate& m) { EXPECT_EQ(m.staticObjectSpec, &defaultSpec); }},
        {"static_object_type_key=wood", 0, [&](const MeshTemplate& m) { EXPECT_EQ(m.staticObjectSpec, &woodSpec); }},
    };
    MeshTemplate base;
    base.meshName = "base.mesh";
    loader.registerMeshTemplate("base", base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        // A fresh record for each case, so nothing set by an earlier desc can satisfy a later
        // check.
        MeshTemplate record;
        loader.readMeshTemplate(rect(c.desc), record, c.mode);
        c.check(record);
    }
    // Holds for the unknown static_object_type_key too: it falls back to the default spec without
    // a warning.
    EXPECT_TRUE(capture.lines().empty());
    MeshTemplate record;
    // template and offset are accepted in silence, so only colour=red is reported.
    loader.readMeshTemplate(rect("template=t;offset=1 2 3;colour=red"), record, 1);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"not handled: colour=red"});
}

TEST_F(MaterialsLayerTest, WallTemplates) {
    load({{"wall_template", "name=w;height=2.5;separator_over_height=7;separator_height=3;walkable=true;"
                            "side_texture=s.png;top_texture=t.png;separator_top_texture=st.png;"
                            "static_object_type_key=wood;oops"},
          {"wall_template", "name=neg;depth=-1;side_texture=s.png;hack1;separator_height=-2"}});
    const WallConfig* wall = loader.findWallTemplate("w");
    ASSERT_NE(wall, nullptr);
    // separator_height is a total from which the wall's height is taken: 3 - 2.5 = 0.5, which
    // replaces the 7 given just before it.
    EXPECT_FLOAT_EQ(wall->separatorOverHeight, 0.5f);
    EXPECT_TRUE(wall->walkable);
    EXPECT_EQ(wall->staticObjectSpec, &woodSpec);
    // The generator writes no names back, so the fields stay "Undefined" and do not fall back to
    // the source files s.png and t.png.
    EXPECT_EQ(wall->sideTexture, "Undefined");
    EXPECT_EQ(wall->topTexture, "Undefined");
    EXPECT_EQ(wall->separatorSideTexture, "Undefined");
    EXPECT_EQ(wall->separatorTopTexture, "Undefined");
    const WallConfig* negative = loader.findWallTemplate("neg");
    // A separator_height of -2 leaves nothing above the wall, and 0.1 is used in place of a
    // negative value.
    EXPECT_FLOAT_EQ(negative->separatorOverHeight, 0.1f);
    EXPECT_EQ(negative->staticObjectSpec, &defaultSpec);
    // The negative depth sends the second wall to the other texture request. Both walls then ask
    // for separator textures, and an unset side texture shows as two spaces in a row.
    EXPECT_EQ(generatorCalls.calls, (std::vector<std::string>{"wall s.png cutout.png t.png", "separator  st.png",
                                                              "negative s.png hack", "separator  "}));
    // hack1 is a known entry even without a value; oops is not.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"not handled: oops"});
}

TEST_F(MaterialsLayerTest, WallTemplateMeshSets) {
    MeshTemplate piece;
    piece.meshName = "piece.mesh";
    loader.registerMeshTemplate("piece", piece);
    load({{"mesh_set_template", "name=pieces;mesh=piece"},
          {"mesh_set_template", "name=missing;mesh=nowhere"},
          {"wall_template", "name=w;mesh_set_template=pieces"}});
    WallConfig* wall = loader.findWallTemplate("w");
    ASSERT_TRUE(wall->meshConfigProvider);
    // The set holds one name, so the random pick has one outcome. The provider must return the
    // loader's own record and not a copy.
    EXPECT_EQ(wall->meshConfigProvider->getMeshConfig(), loader.findMeshTemplate("piece"));

    // The same name replaces the template, provider included.
    load({{"wall_template", "name=w;mesh_set_template=missing"}});
    // Cleared after the load, so the single warning below comes from getMeshConfig, which looks
    // the mesh up when it is called.
    capture.clear();
    // wall is still the pointer from the first load; the reload changed the record behind it.
    EXPECT_EQ(wall->meshConfigProvider->getMeshConfig(), nullptr);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"WARNING, mesh template not found, template=nowhere"});
    load({{"wall_template", "name=w"}});
    EXPECT_FALSE(wall->meshConfigProvider);

    capture.clear();
    // An unknown mesh in a set only warns, but an unknown set ends the load. Two lines are logged:
    // the lookup's own warning, then the error.
    EXPECT_THROW(load({{"wall_template", "name=x;mesh_set_template=unknown"}}), TextException);
    EXPECT_EQ(capture.lines()[0], "WARNING, mesh set template not found, template=unknown");
    EXPECT_EQ(capture.lines()[1], "ERROR; mesh set template not found: unknown");
}

TEST_F(MaterialsLayerTest, TextureGroupsAndBuildingStyles) {
    load({{"texture_groups", "roof = 1,2 3,4;roof=1,2"},
          {"building_style", "name=a;sequence=x, y;sequence=z;other=1;name=b;sequence=w"}});
    const auto& groups = game.getContent().getTextureGroups();
    // The first number of a pair is divided by 8 and the second by 4: 1,2 becomes (0.125, 0.5) and
    // 3,4 becomes (0.375, 1.0).
    EXPECT_EQ(groups.at("roof"), (std::vector<Ogre::Vector2>{{0.125f, 0.5f}, {0.375f, 1.0f}}));
    EXPECT_EQ(groups.at("roo"), (std::vector<Ogre::Vector2>{{0.125f, 0.5f}}));
    const auto& styles = game.getContent().getTextureSequences();
    // A name entry starts a style and the sequences after it belong to that style, so one rect can
    // define several. Spaces around the commas are dropped.
    EXPECT_EQ(styles.at("a"), (std::vector<std::vector<std::string>>{{"x", "y"}, {"z"}}));
    EXPECT_EQ(styles.at("b"), (std::vector<std::vector<std::string>>{{"w"}}));

    // Three numbers cannot be split into pairs, so the load stops.
    EXPECT_THROW(load({{"texture_groups", "roof = 1,2,3"}}), TextException);
    EXPECT_TRUE(capture.contains("incorrect amount of texture group indices, name=roof string=1,2,3"));
}

TEST_F(MaterialsLayerTest, SmallTemplates) {
    struct PostCase {
        std::string desc;
        std::vector<Ogre::Vector3> offsets;
    };
    // Unset offsets are left out, so cord_offset3 alone gives a list of one. An offset of 1000
    // 1000 1000 counts as unset as well. With none left, the list gets a single zero offset, so a
    // post has at least one.
    const PostCase posts[] = {
        {"name=p;cord_offset3=0 1 0", {{0.0f, 1.0f, 0.0f}}},
        {"name=p", {Ogre::Vector3::ZERO}},
        {"name=p;cord_offset1=1000 1000 1000;cord_offset2=1 2 3", {{1.0f, 2.0f, 3.0f}}},
    };
    for (const PostCase& c : posts) {
        SCOPED_TRACE(c.desc);
        PostTemplate post;
        // This offset must be gone afterwards, which shows that the reader replaces the list and
        // does not add to it.
        post.cordOffsets = {Ogre::Vector3(9.0f, 9.0f, 9.0f)};
        loader.readPostTemplate(rect(c.desc), post, true);
        EXPECT_EQ(post.cordOffsets, c.offsets);
    }

    load({{"decal_template", "name=base;texture1=a.png;texture0_rect=0 0 0.5 0.5"},
          {"decal_template", "base_template=base;name=copy;template=x"},
          {"mesh_set_template", "name=twice;mesh_name=a;mesh=a;template=t;bad"}});
    // Unlike in a mesh template, the number in texture1 does not leave an empty slot before it.
    EXPECT_EQ(loader.findDecalTemplate("base")->textures, std::vector<std::string>{"a.png"});
    EXPECT_EQ(loader.findDecalTemplate("copy")->rect, Ogre::Vector4(0.0f, 0.0f, 0.5f, 0.5f));
    // mesh_name and mesh both add to the list, and a repeated name is kept.
    EXPECT_EQ(loader.findMeshSetTemplate("twice")->meshNames, (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(capture.contains("not handled: bad"));
}

}  // namespace
