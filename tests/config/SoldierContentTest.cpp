// The soldier model, animation set, character and AI files we ship.

#include "app/Packages.h"
#include "config/CharacterAiConfigLoader.h"
#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "config/CharacterSpecLoader.h"
#include "config/ModelBlueprint.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "game/Game.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;

namespace {

const char* const PACKAGE = "media/packages/vanilla";

TiXmlDocument loadFile(const std::string& name) {
    TiXmlDocument document;
    EXPECT_TRUE(loadDocument(document, findResourcePath(name, Game::getSessionResourceGroup()))) << name;
    return document;
}

}  // namespace

TEST(SoldierContent, PackageFilesLoadCleanly) {
    LogCapture capture;
    EngineRoot root;
    ResourceGroup resources(Game::getSessionResourceGroup(),
                            {std::string(PACKAGE) + "/models", std::string(PACKAGE) + "/factions"});
    Game game(nullptr);

    game.loadModel("soldier", loadFile("soldier.xml"), loadFile("soldier_animations.xml"));
    const ModelBlueprint& blueprint = *game.getModels().at("soldier");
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
    characterLoader.setGame(&game);
    CharacterSpec::load(characterLoader, characterDocument.RootElement());
    std::unique_ptr<CharacterSpec> character(characterLoader.getSpec());
    ASSERT_TRUE(character);
    EXPECT_NE(character->celebratingAnimationId, -1);
    EXPECT_EQ(character->weaponlessWalkingAnimationId, 0);
    EXPECT_EQ(character->weaponlessEndingClimbingUpLadderAnimationId, 24);
    EXPECT_NE(character->leavingWoundedAnimationId, -1);
    EXPECT_EQ(character->animationBindings[size_t(character->celebratingAnimationId)].size(), 2u);

    TiXmlDocument aiDocument;
    aiDocument.Parse("<ai file=\"soldier_ai.xml\" />");
    CharacterAiConfigLoader aiLoader;
    aiLoader.setGame(&game);
    CharacterAiSpec::load(aiLoader, aiDocument.RootElement());
    std::unique_ptr<CharacterAiSpec> ai(aiLoader.getTarget());
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->GUARD_STEPS, 3);

    for (const std::string& line : capture.lines()) {
        for (const char* severity : {"CHECK", "ERROR", "WARNING"})
            EXPECT_EQ(line.find(severity), std::string::npos) << line;
    }
}
