#include "game/Game.h"

#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "ai/steering/MoveTarget.h"
#include "app/Application.h"
#include "app/commands/CommandParser.h"
#include "config/SoldierGroup.h"
#include "core/physics/Skeleton.h"
#include "factions/CommanderSettings.h"
#include "factions/Faction.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"
#include "soldiers/CharacterState.h"
#include "soldiers/Person.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VectorExpect.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;

namespace {

constexpr float STEP = 1.0f / 60.0f;

// Spots of the demo map (its generator keeps them where they are).
const Ogre::Vector3 DRY_GROUND(530.0f, 5.0f, 280.0f);
const Ogre::Vector3 RIVER(300.0f, 0.196f, 512.0f);
const float RIVER_SURFACE = 2.0f;
const Ogre::Vector3 BANK(300.0f, 5.0f, 474.0f);
// In front of the ladder on the wall's north face.
const Ogre::Vector3 BEFORE_LADDER(480.0f, 5.0f, 268.8f);
const float LADDER_FOOT_Z = 269.6f;
const float WALL_FAR_Z = 270.3f;

// One soldier of the North faction on the demo map, run by the game's own
// updates and driven only through his controller.
struct CrossingSoldier : ::testing::Test {
    ~CrossingSoldier() override {
        if (game.getBlockGrid().getWorld())
            game.uninit();
    }

    void start() {
        game.setMapResourceLocation("media/packages/vanilla/maps/crossing");
        game.preInit();
        app.prepareModeChange(&game, nullptr);

        Faction* faction = game.getRegistry().getFaction(0);
        ASSERT_NE(faction, nullptr);
        const SoldierGroup* found = nullptr;
        for (const auto& entry : faction->getSoldierGroups())
            if (!found && !entry.second->getModels().empty())
                found = entry.second.get();
        ASSERT_NE(found, nullptr);
        const SoldierGroup& group = *found;
        soldier = game.createCharacter(group.getModels()[0].name, 0, group.getId(), faction->getColour());
        person = game.getRegistry().createPerson();
        person->setFactionId(0);
        person->setSoldierGroup(group.getId());
        soldier->setPerson(person);
        // Listed, the game deletes him with itself.
        GameTestAccess::characters(game).push_back(soldier);
    }

    // Into the (active) block of the spot, and there.
    void place(const Ogre::Vector3& position) {
        WorldBlock* block = game.getBlockGrid().getBlockAt(position);
        ASSERT_NE(block, nullptr);
        if (WorldBlock* old = soldier->getWorldBlock())
            old->removeCharacter(soldier);
        block->addCharacter(soldier);
        person->setWorldBlock(block);
        GameTestAccess::activateBlock(*block);
        soldier->setPosition(position);
        // The user's soldier keeps the blocks around him active as he moves.
        if (game.getUserCharacters().empty())
            GameTestAccess::addMachines(game, 1);
        game.setUserCharacter(0, soldier);
        game.activateBlocksAround(nullptr, nullptr);
    }

    // The names of the states active from the root down.
    std::vector<std::string> activeStates() const {
        std::vector<std::string> names;
        for (const State* state = soldier->getStateTree(); state; state = state->activeSubState())
            names.push_back(state->name());
        return names;
    }

    bool inState(const std::string& name) const {
        for (const std::string& active : activeStates())
            if (active == name)
                return true;
        return false;
    }

    // Updates until the condition holds; false after the limit.
    bool runUntil(float seconds, const std::function<bool()>& condition) {
        for (int32_t i = 0; i < int32_t(seconds / STEP); ++i) {
            game.update(STEP);
            if (condition())
                return true;
        }
        return false;
    }

    void run(float seconds) {
        runUntil(seconds, [] { return false; });
    }

    float groundHeight() const {
        return game.getBlockGrid().getGroundHeightWithObject(soldier->getPosition(), nullptr, nullptr);
    }

    std::string describe() const {
        std::string text;
        for (const std::string& name : activeStates())
            text += name + " ";
        const Ogre::Vector3 p = soldier->getPosition();
        return text + "at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
    }

    LogCapture capture;
    // The game's user files go to a folder of their own.
    TestSupport::GameWorkingFolder workingFolder;
    EngineRoot root{true};
    ResourceGroup general{"General", {"media"}};
    Application app;
    Game game{&app};
    Character* soldier = nullptr;
    Person* person = nullptr;
};

TEST_F(CrossingSoldier, StandsWalksSwimsClimbsAndDiesOnTheDemoMap) {
    start();
    ASSERT_NE(soldier, nullptr);
    CharacterController& controller = *soldier->getController();

    // Dry ground, no input: he stands still on it.
    place(DRY_GROUND);
    run(1.0f);
    EXPECT_TRUE(inState("root/0/2")) << describe();
    EXPECT_NEAR(soldier->getPosition().y, DRY_GROUND.y, 0.05f) << describe();
    EXPECT_TRUE(soldier->isOnGround());

    // Walking east.
    controller.setRun(false);
    controller.setMoveDirection(Ogre::Vector3::UNIT_X);
    EXPECT_TRUE(runUntil(1.0f, [&] { return inState("root/0/0/0"); })) << describe();
    const float walkStart = soldier->getPosition().x;
    run(1.0f);
    EXPECT_TRUE(inState("root/0/0/0")) << describe();
    EXPECT_GT(soldier->getPosition().x, walkStart + 0.5f) << describe();
    EXPECT_NEAR(soldier->getPosition().z, DRY_GROUND.z, 0.1f) << describe();
    EXPECT_NEAR(soldier->getPosition().y, DRY_GROUND.y, 0.05f) << describe();

    // From the bank down into the river: he swims once 1.0 below its
    // surface.
    controller.setMoveDirection(Ogre::Vector3::ZERO);
    place(BANK);
    run(0.5f);
    controller.setMoveDirection(Ogre::Vector3::UNIT_Z);
    EXPECT_TRUE(runUntil(20.0f, [&] { return inState("root/1/0"); })) << describe();
    EXPECT_LT(soldier->getPosition().y, RIVER_SURFACE - 1.0f) << describe();
    EXPECT_TRUE(soldier->isSwimming());
    EXPECT_GT(soldier->getPosition().z, BANK.z) << describe();
    EXPECT_LT(soldier->getPosition().z, RIVER.z) << describe();

    // Back up the bank he walks on the ground again.
    controller.setMoveDirection(Ogre::Vector3::NEGATIVE_UNIT_Z);
    EXPECT_TRUE(runUntil(20.0f, [&] { return inState("root/0/0/0") && soldier->getPosition().y > BANK.y - 0.05f; }))
        << describe();
    EXPECT_TRUE(soldier->isOnGround());
    EXPECT_FALSE(soldier->isSwimming());
    EXPECT_NEAR(soldier->getPosition().y, groundHeight(), 0.05f) << describe();

    // At the ladder's foot: to the wall, jump, up and over.
    controller.setMoveDirection(Ogre::Vector3::ZERO);
    place(BEFORE_LADDER);
    run(0.5f);
    controller.setMoveDirection(Ogre::Vector3::UNIT_Z);
    EXPECT_TRUE(runUntil(3.0f, [&] { return soldier->getPosition().z > LADDER_FOOT_Z - 0.3f; })) << describe();
    run(0.25f);
    controller.setJump(true);
    EXPECT_TRUE(runUntil(3.0f, [&] { return inState("root/4/3"); })) << describe();
    controller.setJump(false);
    EXPECT_TRUE(runUntil(15.0f, [&] { return inState("root/4/1") || inState("root/4/0"); })) << describe();
    EXPECT_TRUE(runUntil(5.0f, [&] { return !inState("root/4") && soldier->isOnGround(); })) << describe();
    controller.setMoveDirection(Ogre::Vector3::ZERO);
    run(0.5f);
    // Thrown over to the wall's far side.
    EXPECT_GT(soldier->getPosition().z, WALL_FAR_Z) << describe();
    EXPECT_NEAR(soldier->getPosition().y, groundHeight(), 0.1f) << describe();

    // Dead: the body lies on the ground, no bone in it.
    soldier->die(false);
    EXPECT_TRUE(runUntil(1.0f, [&] { return inState("root/5"); })) << describe();
    run(3.0f);
    EXPECT_TRUE(inState("root/5")) << describe();
    EXPECT_GE(soldier->getSkeleton()->lowestBoneHeight(), groundHeight()) << describe();
    EXPECT_LT(soldier->getSkeleton()->highestBoneHeight(), groundHeight() + 1.0f) << describe();

    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

// Beside the low wall west of the South base (outside every network
// resolver), and the ends of the bridge (inside its resolver).
const Ogre::Vector3 EAST_OF_LOW_WALL(438.0f, 0.0f, 712.0f);
const Ogre::Vector3 WEST_OF_LOW_WALL(420.0f, 0.0f, 712.0f);
const Ogre::Vector3 BRIDGE_NORTH_END(512.0f, 0.0f, 462.0f);
const Ogre::Vector3 BRIDGE_SOUTH_END(512.0f, 0.0f, 562.0f);

using TestSupport::distanceXZ;

TEST_F(CrossingSoldier, AiSoldiersFindTheirWayOverWallsAndBridges) {
    // Without the armies: where the commanders send them decides who
    // stands on the bridge, not the soldier's way.
    app.arguments().push_back("no_ai");
    start();
    ASSERT_NE(soldier, nullptr);
    AiSystem* ai = game.getRegistry().getAiSystem();
    ASSERT_NE(ai, nullptr);
    // Left to the faction's commander, the lone squad would be sent where
    // the defense or the attack needs it instead.
    game.getRegistry().getFaction(0)->getCommanderSettings().ai_active = false;

    struct Trip {
        Ogre::Vector3 from;
        Ogre::Vector3 to;
        const char* what;
    } trips[] = {{EAST_OF_LOW_WALL, WEST_OF_LOW_WALL, "over the low wall"},
                 {BRIDGE_NORTH_END, BRIDGE_SOUTH_END, "over the bridge"}};
    for (const Trip& trip : trips) {
        SCOPED_TRACE(trip.what);
        ai->removeFighterAi(soldier);
        Ogre::Vector3 from = trip.from;
        from.y = game.getBlockGrid().getGroundHeightWithObject(from, nullptr, nullptr);
        place(from);
        run(0.5f);
        ai->addFighterAi(soldier->getController(), soldier);
        FighterAi* fighter = ai->findFighterAi(soldier);
        ASSERT_NE(fighter, nullptr);
        // One step settles the soldier's behaviour tree (a leader alone
        // guards), which then leaves a goal it did not set alone.
        fighter->update(0.09f);
        Ogre::Vector3 to = trip.to;
        to.y = game.getBlockGrid().getGroundHeightWithObject(to, nullptr, nullptr);
        fighter->getMoveTarget()->setArrivalDistance(2.0f);
        fighter->getMoveTarget()->arriveAt(to);
        // The frame loop's order: the 30 Hz step (where the AI runs) before
        // every second update.
        bool swam = false;
        bool arrived = false;
        for (int32_t i = 0; i < int32_t(60.0f / STEP) && !arrived; ++i) {
            if (i % 2 == 0)
                game.tick(2.0f * STEP);
            game.update(STEP);
            swam = swam || soldier->isSwimming();
            arrived = distanceXZ(soldier->getPosition(), to) < 2.0f;
        }
        EXPECT_TRUE(arrived) << describe();
        EXPECT_FALSE(swam) << describe();
    }
    ai->removeFighterAi(soldier);

    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("CHECK"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

// The demo map's content holds the weapons and the grenade the console's
// go_stealth names, so the player's soldier gets the whole kit beside him.
TEST_F(CrossingSoldier, GoStealthDropsTheWholeKitBesideThePlayer) {
    start();
    ASSERT_NE(soldier, nullptr);
    place(DRY_GROUND);
    TestSupport::RecordingInteraction drops(&game);
    Interaction* own = game.getRegistry().getInteraction();
    GameTestAccess::interaction(game) = &drops;
    CommandParser parser;
    parser.registerCommands(&game);
    parser.execute("go_stealth");
    GameTestAccess::interaction(game) = own;

    const Ogre::Vector3 dropPoint = soldier->getPosition() + Ogre::Vector3(2.0f, 1.0f, 0.0f);
    std::vector<int32_t> weapons;
    for (const auto& drop : drops.weapons) {
        weapons.push_back(drop.index);
        EXPECT_EQ(drop.position, dropPoint);
    }
    EXPECT_EQ(weapons, (std::vector<int32_t>{7, 4, 4}));
    ASSERT_EQ(drops.grenades.size(), 4u);
    for (const auto& drop : drops.grenades) {
        EXPECT_EQ(drop.index, 1);
        EXPECT_EQ(drop.position, dropPoint);
    }
    EXPECT_FALSE(capture.containsText("go_stealth"));
}

}  // namespace
