/*
 * Exercises the presentation side of a build that draws and plays nothing. Factories return sound,
 * visual, HUD, input and intro objects behind their interfaces, and the tests check that each
 * query gives a fixed neutral answer, so game code can call them without testing for their
 * absence. The input handler differs from the rest in that it keeps state: its game and its aim
 * point.
 */
#include "app/Application.h"
#include "app/HeadlessIntro.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/GameInputHandler.h"
#include "app/headless/PresentationFactories.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "game/Game.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Presentation, QueriesAnswerTheirNeutralValues) {
    // The factories return raw pointers that the caller must delete, so each result goes straight
    // into a unique_ptr.
    std::unique_ptr<Aural::ManagerInterface> aural(createAuralManager());
    EXPECT_EQ(aural->soundIndex("explosion.wav", 100), -1);
    EXPECT_EQ(aural->soundIndex("", 0), -1);

    std::unique_ptr<Visual::ManagerInterface> visual(createVisualManager());
    EXPECT_EQ(visual->particleEffectIndex("smoke"), -1);
    EXPECT_TRUE(visual->updatesSkeletons());
    EXPECT_EQ(visual->shadows(), 0);
    EXPECT_FALSE(visual->postProcessing());
    EXPECT_FLOAT_EQ(visual->cameraSmoothFactor(), 1.0f);
    EXPECT_EQ(visual->fovVisualizationMode(), 0);
    EXPECT_EQ(visual->cameraController(), nullptr);
    Ogre::Ray ray = visual->cursorRay();
    EXPECT_EQ(ray.getOrigin(), Ogre::Vector3::ZERO);
    // The direction is a unit vector pointing straight down rather than zero, so code that
    // normalises it or meets it with the ground still has a direction to work with.
    EXPECT_EQ(ray.getDirection(), Ogre::Vector3(0, -1, 0));

    std::unique_ptr<Visual::EffectSystemInterface> effects(visual->createEffectSystem());
    // Registering an effect gives 0, unlike the lookups by name above, which give -1 for not
    // found.
    EXPECT_EQ(effects->registerEffect("smoke", nullptr), 0);

    std::unique_ptr<Visual::GeneratorInterface> generator(visual->createGenerator());
    EXPECT_EQ(generator->combineTextures("a.png", "b.png"), "");
    EXPECT_TRUE(generator->getMeshParts(nullptr).empty());
    // All three start at 1 so that the zero sum proves the call wrote to them; left alone they
    // would add up to 3.
    float length = 1.0f, height = 1.0f, depth = 1.0f;
    generator->wallLineMetrics(nullptr, length, height, depth);
    EXPECT_EQ(length + height + depth, 0.0f);

    std::unique_ptr<Visual::Object> object(visual->createStaticObjectVisual("box.mesh", Ogre::Vector3::ZERO,
                                                                            Ogre::Quaternion::IDENTITY));
    EXPECT_FALSE(object->isVisible());
}

TEST(Presentation, TheHudShowsNothingAndTakesNoInput) {
    std::unique_ptr<Visual::HudInterface> hud(createHud());
    // A commander message is not shown, so it plays no sound.
    EXPECT_FALSE(hud->addMessage("Attack", -1.0f));
    hud->showMessage("Base captured", Ogre::Vector3(10.0f, 0.0f, 20.0f), 1, -1);
    EXPECT_FALSE(hud->isDialogOpen());
    EXPECT_FALSE(hud->isChatOpen());
    EXPECT_FALSE(hud->isMapOpen());
    // The HUD returns false for the same events to which the input handler returns true in the
    // next test.
    EXPECT_FALSE(hud->keyPressed(KeyEvent()));
    EXPECT_FALSE(hud->keyReleased(KeyEvent()));
    EXPECT_FALSE(hud->mousePressed(MouseEvent()));
    EXPECT_FALSE(hud->mouseReleased(MouseEvent()));
}

TEST(Presentation, TheInputHandlerTakesEveryEvent) {
    // The game is built on the application and the handler on the game, so they are declared in
    // this order and destroyed in reverse.
    Application app;
    Game game(&app);
    std::unique_ptr<GameInputHandler> handler(createGameInputHandler(&game));
    EXPECT_EQ(handler->game(), &game);
    EXPECT_TRUE(handler->keyPressed(KeyEvent()));
    EXPECT_TRUE(handler->keyReleased(KeyEvent()));
    EXPECT_TRUE(handler->mousePressed(MouseEvent()));
    EXPECT_TRUE(handler->mouseReleased(MouseEvent()));
    EXPECT_EQ(handler->controlled(), nullptr);
    EXPECT_EQ(handler->aimPoint(), Ogre::Vector3::ZERO);
    handler->setAimPoint(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(handler->aimPoint(), Ogre::Vector3(1.0f, 2.0f, 3.0f));
}

TEST(Presentation, TheIntroFactoryMakesTheHeadlessIntro) {
    Application app;
    std::unique_ptr<ApplicationMode> intro(createHeadlessIntro(&app));
    // The factory returns the base type, so the cast is what proves which mode was made.
    EXPECT_NE(dynamic_cast<HeadlessIntro*>(intro.get()), nullptr);
    EXPECT_EQ(intro->application(), &app);
}

}  // namespace
