// The soldier model, animation set, character and AI files we ship.

#include "app/Packages.h"
#include "config/CharacterAiConfigLoader.h"
#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "config/CharacterSpecLoader.h"
#include "config/ModelBlueprint.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;

namespace {

const char* const VANILLA = "media/packages/vanilla";

TiXmlDocument loadFile(const std::string& name) {
    TiXmlDocument document;
    EXPECT_TRUE(loadDocument(document, findResourcePath(name, ContentTables::getSessionResourceGroup()))) << name;
    return document;
}

}  // namespace

TEST(SoldierContent, PackageFilesLoadCleanly) {
    LogCapture capture;
    EngineRoot root;
    ResourceGroup resources(ContentTables::getSessionResourceGroup(),
                            {std::string(VANILLA) + "/models", std::string(VANILLA) + "/factions"});
    Game game(nullptr);

    game.getContent().loadModel("soldier", loadFile("soldier.xml"), loadFile("soldier_animations.xml"));
    const ModelBlueprint& blueprint = *game.getContent().getModels().at("soldier");
    EXPECT_GE(blueprint.animations.size(), 57u);
    EXPECT_GE(blueprint.skeleton->bones().size(), 13u);
    for (const char* bone : {"righthand", "lefthand", "rightelbow", "midspine"})
        EXPECT_NE(blueprint.skeleton->findBone(bone), nullptr) << bone;
    // Every pose moves every bone.
    for (const auto& entry : blueprint.animations) {
        EXPECT_FALSE(entry.second.comment().empty()) << entry.first;
        for (const auto& frame : entry.second.keyframes())
            EXPECT_EQ(frame.second.size(), blueprint.skeleton->bones().size()) << entry.second.comment();
    }

    TiXmlDocument characterDocument;
    characterDocument.Parse("<character file=\"soldier_character.xml\" />");
    CharacterSpecLoader characterLoader;
    characterLoader.setContent(&game.getContent());
    characterLoader.setPresentation(&game);
    CharacterSpec::load(characterLoader, characterDocument.RootElement());
    std::unique_ptr<CharacterSpec> character(characterLoader.getSpec());
    ASSERT_TRUE(character);
    EXPECT_NE(character->celebratingAnimationId, -1);
    EXPECT_EQ(character->weaponlessWalkingAnimationId, 0);
    EXPECT_EQ(character->weaponlessEndingClimbingUpLadderAnimationId, 24);
    EXPECT_NE(character->leavingWoundedAnimationId, -1);
    EXPECT_EQ(character->animationBindings[size_t(character->celebratingAnimationId)].size(), 2u);
    // What AI leaders, medics, guards and winners say.
    for (const char* key : {"Good job, soldiers", "Waiting for reinforcements", "celebrating", "Move out", "Hold on!",
                            "All quiet here"})
        EXPECT_EQ(character->texts.count(key), 2) << key;
    // What AI soldiers shout when a fight opens (the rifle's tag is
    // "assault") and when a shield goes up.
    for (const char* key : {"Open fire", "Lone leader, open fire", "fire opened, weapon tag = assault",
                            "enemy not seen, area alerted", "Lone leader, enemy not seen, area alerted",
                            "leader, enemy not seen, taking suppressed fire",
                            "Lone leader, enemy not seen, taking suppressed fire", "enemy seen",
                            "enemy not seen, taking suppressed fire", "Shield up"})
        EXPECT_FALSE(character->texts.getRandom(key).empty()) << key;
    // What squads chat about: every variant of each two-man dialogue has
    // three lines or more.
    for (const char* key : {"defense dialogue 2 men", "wander dialogue 2 men", "peace dialogue 2 men",
                            "vehicle dialogue 2 men"}) {
        const int32_t variants = character->texts.count(std::string(key) + "0");
        EXPECT_GE(variants, 1) << key;
        for (int32_t variant = 0; variant < variants; ++variant)
            EXPECT_FALSE(character->texts.get(std::string(key) + "2", variant).empty()) << key << variant;
    }

    TiXmlDocument aiDocument;
    aiDocument.Parse("<ai file=\"soldier_ai.xml\" />");
    CharacterAiConfigLoader aiLoader;
    CharacterAiSpec::load(aiLoader, aiDocument.RootElement());
    std::unique_ptr<CharacterAiSpec> ai(aiLoader.getTarget());
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->GUARD_STEPS, 3);
    EXPECT_FLOAT_EQ(ai->FIRE_OPEN_MIN_TIME, 10.0f);

    for (const std::string& line : capture.lines()) {
        for (const char* severity : {"CHECK", "ERROR", "WARNING"})
            EXPECT_EQ(line.find(severity), std::string::npos) << line;
    }
}

// The soldier states play fixed animation ids: each must be there, looping
// where the state plays on, not looping where it waits for the end, and
// carrying the events the state acts on.
TEST(SoldierContent, AnimationsFitTheSoldierStates) {
    LogCapture capture;
    EngineRoot root;
    ResourceGroup resources(ContentTables::getSessionResourceGroup(), {std::string(VANILLA) + "/models"});
    Game game(nullptr);
    game.getContent().loadModel("soldier", loadFile("soldier.xml"), loadFile("soldier_animations.xml"));
    const std::map<int32_t, Animation>& animations = game.getContent().getModels().at("soldier")->animations;
    // The states' largest id is 67; a table without it stops the server.
    EXPECT_EQ(animations.size(), 68u);

    const int32_t PUSH = 6, HIT_GROUND = 7, BOUNCE = 8, SWING = 9, ACTION = 10;
    struct Case {
        int32_t id;
        bool loops;
        std::vector<int32_t> events;
        // What the state reads of the animation's time (0 when only its end).
        float timeReached;
    };
    const Case cases[] = {
        {0, true, {}, 0.0f},                  // walking
        {4, true, {}, 0.0f},                  // walking backwards
        {5, false, {}, 0.25f},                // throwing self over, ladder switch
        {6, true, {}, 0.0f},                  // falling
        {7, false, {HIT_GROUND}, 0.0f},       // arriving on the ground
        {8, false, {BOUNCE}, 0.0f},           // jumping
        {9, false, {}, 0.0f},                 // lifting up
        {10, false, {ACTION}, 0.0f},          // throwing a grenade
        {16, false, {SWING, ACTION}, 0.0f},   // swinging the knife
        {17, false, {}, 0.0f},                // going prone on the spot
        {19, false, {}, 0.0f},                // leaving prone
        {21, true, {}, 0.0f},                 // crouching backwards
        {22, true, {}, 0.0f},                 // climbing a ladder
        {23, true, {}, 0.0f},                 // holding on a ladder
        {24, false, {}, 0.0f},                // off the ladder's top
        {25, true, {}, 0.0f},                 // swimming still
        {26, true, {PUSH}, 0.0f},             // swimming strokes
        {34, true, {PUSH}, 0.0f},             // crawling
        {41, false, {}, 0.0f},                // weapon away
        {43, true, {}, 0.0f},                 // holding still
        {46, false, {}, 0.7f},                // diving prone
        {49, false, {}, 0.0f},                // stunned
        {56, false, {}, 0.0f},                // weapon out
        {60, true, {}, 0.0f},                 // running
        {61, true, {}, 0.0f},                 // crouch moving
        {62, true, {}, 0.0f},                 // crouching
        {63, true, {}, 0.0f},                 // prone still
        {65, true, {}, 0.0f},                 // sky diving
        {66, true, {}, 0.0f},                 // wounded still
        {67, true, {PUSH}, 0.0f},             // wounded crawling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto found = animations.find(c.id);
        ASSERT_NE(found, animations.end());
        const Animation& animation = found->second;
        EXPECT_EQ(animation.isLooping(), c.loops) << animation.comment();
        EXPECT_GT(animation.end(), c.timeReached) << animation.comment();
        for (int32_t kind : c.events) {
            bool carried = false;
            for (const auto& entry : animation.controls()) {
                for (const AnimationControl& control : entry.second)
                    carried = carried || (control.kind == kind && entry.first <= animation.end());
            }
            EXPECT_TRUE(carried) << animation.comment() << " event " << kind;
        }
    }
    for (const std::string& line : capture.lines())
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
}
