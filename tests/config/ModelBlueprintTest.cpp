/*
 * Loads character models from XML text into a Game's content and checks the resulting blueprints:
 * bones, sticks, voxel bindings and animations. The two sample documents mix valid entries with
 * missing, malformed and duplicate ones, so the tests pin down defaults as well as normal values.
 * Tests go through the fixture's load, which parses both texts, hands them to the content under a
 * name and returns the blueprint stored there. The remaining tests cover repeated names, deletion
 * and the cases that stop the program.
 */
#include "config/ModelBlueprint.h"

#include "core/Log.h"
#include "core/TextException.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/LogCapture.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

using TestSupport::LogCapture;

namespace {

TiXmlDocument parse(const char* text) {
    TiXmlDocument document;
    document.Parse(text);
    return document;
}

const char* const BLUEPRINT_MODEL = R"(<model>
    <skeleton>
      <particle id="1" name="head" x="32" y="64" z="-32" invMass="0.5" bodyAreaHint="2" />
      <particle id="2" name="midspine" />
      <particle id="3" name="pelvis" y="oops" />
      <stick a="1" b="2" />
      <stick a="2" b="3" />
      <stick a="1" b="9" />
    </skeleton>
    <skeletonVoxelBindings><group constraintIndex="4" /><group /></skeletonVoxelBindings>
  </model>)";

// Two frames share the time 0.25, and "Reload" differs from "reload" only in case. The last
// animation lists its control keys in the order of their kind numbers, starting at 0, with an
// empty key at the end.
const char* const BLUEPRINT_ANIMATIONS = R"(<animations>
    <animation comment="walk" loop="1" end="0.5" speed="2" speed_spread="0.5">
      <frame time="0"><position x="32" y="64" z="-32" /><position /></frame>
      <frame time="0.25"><position x="1" /><control key="Reload" value="3" /></frame>
      <frame time="0.25"><position x="64" /><control key="reload" value="4" /></frame>
    </animation>
    <animation comment="still" />
    <animation comment="controls">
      <frame>
        <control key="weak_hand" /><control key="strong_hand" /><control key="magazine" />
        <control key="cycle" /><control key="cycle_part" /><control key="shoot" /><control key="push" />
        <control key="hit_ground" /><control key="bounce" /><control key="swing" /><control key="action" />
        <control key="reload" /><control key="stop" /><control key="effect" /><control key="" />
      </frame>
    </animation>
  </animations>)";

struct ModelFiles : ::testing::Test {
    // The returned reference points into the content's table and is good only until deleteModels.
    // If the name is already loaded, the new documents have no effect and the earlier blueprint
    // comes back.
    const ModelBlueprint& load(const char* name, const char* model = BLUEPRINT_MODEL, const char* animations = BLUEPRINT_ANIMATIONS) {
        game.getContent().loadModel(name, parse(model), parse(animations));
        return *game.getContent().getModels().at(name);
    }

    LogCapture capture;
    Game game{nullptr};
};

TEST_F(ModelFiles, SkeletonIsReadInWorldUnits) {
    const ModelBlueprint& blueprint = load("soldier");
    const auto& bones = blueprint.skeleton->bones();
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(bones[0]->name, "head");
    EXPECT_EQ(bones[0]->id, 1);
    EXPECT_EQ(bones[0]->bodyAreaHint, 2);
    // File coordinates are divided by 32: 32, 64, -32 become 1, 2, -1.
    EXPECT_EQ(bones[0]->particle->position(), Ogre::Vector3(1.0f, 2.0f, -1.0f));
    EXPECT_FLOAT_EQ(bones[0]->particle->inverseMass(), 0.5f);
    // Defaults: at the origin, inverse mass 1, area 0; a word is no number.
    EXPECT_EQ(bones[1]->particle->position(), Ogre::Vector3::ZERO);
    EXPECT_FLOAT_EQ(bones[1]->particle->inverseMass(), 1.0f);
    EXPECT_EQ(bones[1]->bodyAreaHint, 0);
    EXPECT_EQ(bones[2]->particle->position(), Ogre::Vector3::ZERO);
    // The stick to the unknown bone 9 is left out.
    EXPECT_EQ(blueprint.skeleton->particleSystem().sticks().size(), 2u);
    // A group without an index still takes its place in the list, with 0.
    EXPECT_EQ(blueprint.voxelBindings, (std::vector<int32_t>{4, 0}));
}

TEST_F(ModelFiles, AnimationsAreKeyedByTheirPosition) {
    const ModelBlueprint& blueprint = load("soldier");
    ASSERT_EQ(blueprint.animations.size(), 3u);
    const Animation& walk = blueprint.animations.at(0);
    EXPECT_EQ(walk.comment(), "walk");
    EXPECT_TRUE(walk.isLooping());
    EXPECT_FLOAT_EQ(walk.end(), 0.5f);
    // The range is speed minus and plus the spread: 2 - 0.5 = 1.5 and 2 + 0.5 = 2.5.
    EXPECT_FLOAT_EQ(walk.speedMin(), 1.5f);
    EXPECT_FLOAT_EQ(walk.speedMax(), 2.5f);
    // Three frames but two keyframes, because the frames at 0.25 fall under one key.
    ASSERT_EQ(walk.keyframes().size(), 2u);
    const std::vector<Ogre::Vector3>& first = walk.keyframes().at(0.0f);
    ASSERT_EQ(first.size(), 2u);
    // Animation positions are scaled like the skeleton and then raised by 0.1 in y: 64 / 32 + 0.1
    // = 2.1. An empty position therefore ends at 0.1, not at the origin. The comparison allows a
    // tolerance, as 0.1 has no exact float value.
    EXPECT_TRUE(first[0].positionEquals(Ogre::Vector3(1.0f, 2.1f, -1.0f)));
    EXPECT_TRUE(first[1].positionEquals(Ogre::Vector3(0.0f, 0.1f, 0.0f)));
    // The later frame at one time gives the positions, both give controls.
    const std::vector<Ogre::Vector3>& second = walk.keyframes().at(0.25f);
    ASSERT_EQ(second.size(), 1u);
    // This is 64 / 32 from the later frame; the earlier frame's x of 1 is gone.
    EXPECT_FLOAT_EQ(second[0].x, 2.0f);
    const std::vector<AnimationControl>& controls = walk.controls().at(0.25f);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].key, "Reload");
    // Keys are case sensitive. "Reload" matches no known key and falls back to kind 2, the number
    // "magazine" also has, while "reload" is 11.
    EXPECT_EQ(controls[0].kind, 2);
    EXPECT_EQ(controls[0].value, 3);
    EXPECT_EQ(controls[1].kind, 11);
    EXPECT_EQ(controls[1].value, 4);

    const Animation& still = blueprint.animations.at(1);
    EXPECT_FALSE(still.isLooping());
    // Without attributes the speed is 1 and the spread 0, so both ends of the range meet.
    EXPECT_FLOAT_EQ(still.speedMin(), 1.0f);
    EXPECT_FLOAT_EQ(still.speedMax(), 1.0f);
    EXPECT_TRUE(still.keyframes().empty());

    // A frame without positions still keys its time; the kinds in table order.
    const Animation& kinds = blueprint.animations.at(2);
    ASSERT_EQ(kinds.keyframes().size(), 1u);
    EXPECT_TRUE(kinds.keyframes().at(0.0f).empty());
    const std::vector<AnimationControl>& all = kinds.controls().at(0.0f);
    ASSERT_EQ(all.size(), 15u);
    // Covers the 14 named keys, whose position in the frame equals their kind; the empty key after
    // them is checked apart, as it takes the fallback.
    for (int32_t kind = 0; kind < 14; ++kind)
        EXPECT_EQ(all[size_t(kind)].kind, kind) << all[size_t(kind)].key;
    EXPECT_EQ(all[14].kind, 2);
}

TEST_F(ModelFiles, NameIsLoadedOnce) {
    const ModelBlueprint& first = load("soldier");
    const ModelBlueprint& again = load("soldier", "<nothing />", "<animations />");
    // Comparing addresses shows that the blueprint was kept, not rebuilt with equal content.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(again.animations.size(), 3u);
    // An animations document with another root is accepted and gives no animations, unlike a
    // missing model element, which stops the load.
    load("other", "<model />", "<none />");
    EXPECT_EQ(game.getContent().getModels().size(), 2u);
    EXPECT_TRUE(game.getContent().getModels().at("other")->animations.empty());
    // Leaves first and again dangling, so neither may be used below.
    game.getContent().deleteModels();
    EXPECT_TRUE(game.getContent().getModels().empty());
}

TEST_F(ModelFiles, DocumentWithoutModelStops) {
    EXPECT_THROW(load("soldier", "<skeleton />"), TextException);
    EXPECT_TRUE(capture.contains("CHECK: model not found in file"));
    // The failed load must leave no half-built entry under the name.
    EXPECT_TRUE(game.getContent().getModels().empty());
}

// Creating a character does not load its model: the name has to be in the content beforehand.
TEST_F(ModelFiles, SoldierOfAModelNeverLoadedStops) {
    EXPECT_THROW(game.createCharacter("ghost", 0, 0, Ogre::ColourValue::White), TextException);
    EXPECT_TRUE(capture.contains("CHECK: soldier model not loaded, name=ghost"));
}

}  // namespace
