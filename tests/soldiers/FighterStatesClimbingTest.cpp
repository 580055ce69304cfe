/*
 * Drives a soldier's state tree by hand through falls, wall climbs and ladders, and checks the
 * children it passes through and the resulting height, facing, collisions, sounds and camera cues.
 * The fixture stands him on flat ground; a test then sets his position, his input or the state's
 * own fields, asks for a state and repeats the request step by step. Time moves only as a test
 * moves it: animation players go first, then the tree. Ladders hang on static objects the fixture
 * owns, while wall climbs get just a height, a normal and a kind.
 */
#include "soldiers/FighterStatesClimbing.h"

#include "app/headless/VisualManagerInterface.h"
#include "config/CharacterSpec.h"
#include "core/physics/ParticleSystem.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStatesActions.h"
#include "soldiers/FighterStatesFalling.h"
#include "soldiers/FighterStatesMelee.h"
#include "soldiers/FighterStatesRoot.h"
#include "soldiers/FighterStatesStanding.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/Steps.h"
#include "tests/support/VectorExpect.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using TestSupport::SoldierKit;
using TestSupport::expectNear;

namespace FighterStates {
namespace {

using TestSupport::STEP;
// The animation numbers are keys of the animation table and the event numbers are ids attached to
// an animation, so 7 and 8 can stand in both pairs without clashing.
const int32_t LANDING_ANIMATION = 7;
const int32_t JUMPING_ANIMATION = 8;
const int32_t EVENT_HIT_GROUND = 7;
const int32_t EVENT_BOUNCE = 8;

// Notes the view cues the player's camera is given.
class RecordingCues : public Visual::ManagerInterface {
public:
    void requestVisualCue(const Ogre::Vector3& direction, float strength) override {
        cues.push_back(direction * strength);
    }
    std::vector<Ogre::Vector3> cues;
};

// A soldier of the kit in the middle of his block, on flat ground at height 0,
// whose tree children are run the way the root runs them.
class FighterStatesClimbingTest : public ::testing::Test {
protected:
    FighterStatesClimbingTest() : animations(TestSupport::makeFullAnimationTable()) {
        // The landing asks the terrain for its normal.
        GameTestAccess::buildFlatGrid(kit.game, 300.0f, 0.0f);
        soldier = kit.makeSoldier();
        soldier->setAnimationTable(&animations);
        root = static_cast<Root*>(soldier->getStateTree());
        block = soldier->getWorldBlock();
        ground = block->getCenter();
        ground.y = kit.game.getBlockGrid().getGroundHeightWithObject(ground, block, nullptr);
        soldier->setPosition(ground);
        GameTestAccess::visualManager(kit.game) = &cues;
    }
    // The cues are declared after the kit and so are destroyed before it; clearing the pointer
    // first keeps the game from holding a manager that is gone.
    ~FighterStatesClimbingTest() override { GameTestAccess::visualManager(kit.game) = nullptr; }

    // The root's child runs one step after the animations have moved on.
    void step(State* child) {
        soldier->getAnimationPlayer(0).update(STEP);
        soldier->getAnimationPlayer(1).update(STEP);
        // Asking for a child that is not active enters it, and asking again runs it on. One step
        // too many would enter an ended child afresh, so loops that wait for an end test the
        // active child first.
        root->changeSubState(child, STEP, false);
    }

    std::string childOf(const State* state) const {
        return state->activeSubState() ? state->activeSubState()->name() : std::string("none");
    }

    void runUntilLeft(State* state) {
        for (int32_t i = 0; i < 1000 && root->activeSubState() == state; ++i)
            step(state);
    }

    // A box wall of the height at the offset from the soldier, with a
    // ladder against its +x face.
    StaticObject* addLadderWall(float height, const Ogre::Vector3& foot) {
        objects.emplace_back(new StaticObject(&kit.game));
        StaticObject* wall = objects.back().get();
        wall->setShapeType(StaticObject::SHAPE_BOX);
        wall->setLocalBox(Ogre::AxisAlignedBox(-0.5f, -0.5f * height, -2.0f, 0.5f, 0.5f * height, 2.0f));
        Ogre::Matrix4 transform;
        // The box is centred on its origin, so the centre goes half a thickness behind the foot
        // and half the height above it. With height 4 the wall then spans foot.x - 1 to foot.x and
        // foot.y to foot.y + 4, its +x face right at the ladder.
        transform.makeTransform(foot + Ogre::Vector3(-0.5f, 0.5f * height, 0.0f), Ogre::Vector3::UNIT_SCALE,
                                Ogre::Quaternion::IDENTITY);
        wall->setTransform(transform, true);
        StaticObject::Ladder ladder;
        ladder.foot = foot;
        ladder.normal = Ogre::Vector3::UNIT_X;
        wall->addLadder(ladder);
        return wall;
    }

    // On the ladder of a 4 high wall at the given height, facing it.
    void mountLadder(float height) {
        const Ogre::Vector3 foot = ground + Ogre::Vector3(2.0f, 0.0f, 0.0f);
        StaticObject* wall = addLadderWall(4.0f, foot);
        root->climbingLadder->setLadder(wall, wall->getLadders().front());
        // With the flag down he starts on the ladder's front; raised, entering the state starts
        // the swing round from the back instead.
        root->climbingLadder->ladderFlag = false;
        // One radius out from the wall's face, so that he is not placed inside it. The state is
        // not entered here, which leaves the caller time to set the input. Each call adds another
        // wall at the same foot; the newest is objects.back().
        soldier->setPosition(foot + Ogre::Vector3(soldier->getRadius(), height, 0.0f));
    }

    // Declared first and so destroyed last: the walls in objects are built on this kit's game and
    // must go before it.
    SoldierKit kit;
    RecordingCues cues;
    std::map<int32_t, Animation> animations;
    Fighter* soldier = nullptr;
    Root* root = nullptr;
    WorldBlock* block = nullptr;
    Ogre::Vector3 ground;
    std::vector<std::unique_ptr<StaticObject>> objects;
};

// Falling.

TEST_F(FighterStatesClimbingTest, AHighFallSkyDivesALowerOneFallsAndBothLandAtTheGround) {
    struct Case {
        float height;
        const char* inTheAir;
    };
    for (const Case& c : {Case{25.0f, "root/2/1"}, Case{5.0f, "root/2/0"}}) {
        soldier->setPosition(ground + Ogre::Vector3(0.0f, c.height, 0.0f));
        std::vector<std::string> children;
        float heightAtLanding = -1.0f;
        // The first pass has to run while no child is active, since it is the one that enters the
        // fall; later passes need the root to be still falling.
        for (int32_t i = 0; i < 2000 && (i == 0 || root->activeSubState() == root->fallingDown); ++i) {
            kit.game.getBodyParticleSystem()->update(STEP);
            soldier->getAnimationPlayer(0).update(STEP);
            // Read after the physics and before the tree, so this is the height he has when the
            // state chooses between staying in the air and landing.
            const float height = soldier->getHeightAboveGround();
            root->changeSubState(root->fallingDown, STEP, false);
            const std::string child = childOf(root->fallingDown);
            // -1 marks a landing not seen yet, so only the height at the first landing step is
            // kept and later steps do not overwrite it.
            if (child == "root/2/2" && heightAtLanding < 0.0f)
                heightAtLanding = height;
            if (child != "none" && (children.empty() || children.back() != child))
                children.push_back(child);
        }
        EXPECT_EQ(children, (std::vector<std::string>{c.inTheAir, "root/2/2"})) << c.height;
        EXPECT_LE(heightAtLanding, 0.4f) << c.height;
        // The landing has ended and so has the fall.
        EXPECT_EQ(root->activeSubState(), nullptr) << c.height;
    }
}

TEST_F(FighterStatesClimbingTest, TheLandingsGroundHitShakesOnlyThePlayersView) {
    TestSupport::addAnimationEvent(animations, LANDING_ANIMATION, 0.5f, EVENT_HIT_GROUND);
    for (bool player : {false, true}) {
        kit.setPlayer(player ? soldier : nullptr);
        kit.effects.footsteps = 0;
        cues.cues.clear();
        // The landing is started on the falling state directly, past the root and with no time
        // spent, so no fall is needed and only the landing's own effects are counted.
        root->fallingDown->changeSubState(root->fallingDown->arrivingGround, 0.0f, false);
        for (int32_t i = 0; i < 90 && root->fallingDown->activeSubState(); ++i) {
            soldier->getAnimationPlayer(0).update(STEP);
            root->fallingDown->changeSubState(root->fallingDown->arrivingGround, STEP, false);
        }
        EXPECT_EQ(root->fallingDown->activeSubState(), nullptr) << player;
        // One on touching the ground, one at the hit.
        EXPECT_EQ(kit.effects.footsteps, 2) << player;
        ASSERT_EQ(cues.cues.size(), player ? 1u : 0u);
        if (player)
            expectNear(cues.cues.front(), Ogre::Vector3(0.0f, 0.5f, 0.0f));
    }
    kit.setPlayer(nullptr);
}

TEST_F(FighterStatesClimbingTest, AKnifeIsSwungInTheFallAndTheGrenadeLetGo) {
    Falling* falling = root->fallingDown->falling;
    soldier->setPosition(ground + Ogre::Vector3(0.0f, 5.0f, 0.0f));
    soldier->setStab(true);
    soldier->throwGrenade(true, ground);
    step(root->fallingDown);
    ASSERT_EQ(childOf(root->fallingDown), falling->name());
    EXPECT_EQ(childOf(falling->actions), falling->actions->swingingKnife->name());
    // The physics is not run here, so he is set on the ground by hand and the next step finds him
    // low enough to land.
    soldier->setPosition(ground);
    step(root->fallingDown);
    EXPECT_EQ(childOf(root->fallingDown), root->fallingDown->arrivingGround->name());
    EXPECT_FALSE(soldier->isGrenadePressed());
}

// Over walls.

TEST_F(FighterStatesClimbingTest, WallsAreVaultedLiftedOntoOrJumpedByTheirHeight) {
    kit.spec->JUMPING_UP_BOUNCE = 0.25f;
    kit.spec->LIFTING_UP_INITIAL_BOUNCE = 0.5f;
    TestSupport::addAnimationEvent(animations, JUMPING_ANIMATION, 0.5f, EVENT_BOUNCE);
    struct Case {
        float height;
        int32_t wallKind;
        std::vector<std::string> stages;
        size_t sounds;
    };
    const std::string vault = root->climbing->throwingSelfOver->name();
    const std::string jump = root->climbing->jumping->name();
    const std::string lift = root->climbing->liftingUp->name();
    // Each taller wall puts a stage in front of the shorter one's: 1.4 is vaulted at once, 2.0
    // needs a lift first and 2.5 a jump before the lift. Only the wall of kind 1 expects a sound.
    const std::vector<Case> cases = {{1.4f, 0, {vault}, 0}, {2.0f, 1, {lift, vault}, 1}, {2.5f, 0, {jump, lift, vault}, 0}};
    for (const Case& c : cases) {
        soldier->setPosition(ground);
        kit.sounds.played.clear();
        // No wall is built: these three fields are all the climb is told. They are set again for
        // each case because the climb puts height and normal back when it ends.
        root->climbing->height = c.height;
        root->climbing->wallNormal = Ogre::Vector3::UNIT_Z;
        root->climbing->wallKind = c.wallKind;
        root->changeSubState(root->climbing, STEP, false);
        // He faces the wall.
        expectNear(soldier->getForward(), Ogre::Vector3::NEGATIVE_UNIT_Z);
        std::vector<std::string> stages = {childOf(root->climbing)};
        float liftedBy = -1.0f;
        for (int32_t i = 0; i < 1000 && root->activeSubState() == root->climbing; ++i) {
            step(root->climbing);
            const std::string stage = childOf(root->climbing);
            // Kept from the first step that ends in the lift. For the 2.5 wall the jump's bounce
            // of 0.25 and the lift's of 0.5 have both been added by then, giving 0.75.
            if (stage == lift && liftedBy < 0.0f)
                liftedBy = soldier->getPosition().y - ground.y;
            if (stage != "none" && stages.back() != stage)
                stages.push_back(stage);
        }
        EXPECT_EQ(stages, c.stages) << c.height;
        if (c.height > 2.2f) {
            EXPECT_NEAR(liftedBy, 0.75f, 1e-4f) << "the jump's bounce, then the lift's";
        }
        ASSERT_EQ(kit.sounds.played.size(), c.sounds) << c.height;
        if (c.sounds) {
            EXPECT_TRUE(kit.sounds.played[0].soundId == 58 || kit.sounds.played[0].soundId == 59);
        }
        // Ready for a climb the root has not measured yet.
        EXPECT_EQ(root->climbing->height, 1.0f);
        expectNear(root->climbing->wallNormal, Ogre::Vector3::UNIT_X);
        EXPECT_FALSE(soldier->isJumpPressed());
        EXPECT_TRUE(soldier->collidesWithStaticObjects());
    }
}

// On ladders.

TEST_F(FighterStatesClimbingTest, OnALadderInputAgainstItsFacingClimbsAwayDescendsAndLittleHolds) {
    struct Case {
        Ogre::Vector3 input;
        const char* child;
        int32_t rise;  // sign of the height change
    };
    for (const Case& c : {Case{Ogre::Vector3(-1, 0, 0), "root/4/3", 1}, Case{Ogre::Vector3(1, 0, 0), "root/4/4", -1},
                          Case{Ogre::Vector3(-0.1f, 0, 0), "root/4/5", 0}, Case{Ogre::Vector3::ZERO, "root/4/5", 0}}) {
        mountLadder(1.0f);
        // The ladder faces +x, so input along -x pushes into the wall and climbs, +x pulls away
        // and goes down, and 0.1 is too little to do either.
        soldier->setAppliedMoveDirection(c.input);
        root->changeSubState(root->climbingLadder, STEP, false);
        // He faces the wall the ladder stands against.
        expectNear(soldier->getForward(), Ogre::Vector3::NEGATIVE_UNIT_X);
        for (int32_t i = 0; i < 10; ++i)
            step(root->climbingLadder);
        EXPECT_EQ(childOf(root->climbingLadder), c.child) << c.input;
        const float rise = soldier->getPosition().y - (ground.y + 1.0f);
        EXPECT_EQ(rise > 1e-4f ? 1 : rise < -1e-4f ? -1 : 0, c.rise) << c.input;
        root->changeSubState(nullptr, STEP, false);
    }
}

TEST_F(FighterStatesClimbingTest, AtTheLadderEndsHeLeavesIt) {
    struct Case {
        const char* what;
        bool up;
        bool wallCollides;
        bool knownLadder;
        std::string after;  // the ladder child once the end is reached
    };
    const std::string vault = root->climbingLadder->throwingSelfOver->name();
    const std::string onto = root->climbingLadder->endingClimbingUpLadder->name();
    const std::vector<Case> cases = {{"top of a wall", true, true, true, vault},
                                     {"top of a roof", true, false, true, onto},
                                     {"top, ladder unknown", true, true, false, onto},
                                     {"foot", false, true, true, "none"}};
    for (const Case& c : cases) {
        mountLadder(0.0f);
        objects.back()->setCollides(c.wallCollides);
        // The ladder was first set while mounting, before the wall's collision was chosen. Setting
        // it again works out the top with the new flag: 4 - 1.3 = 2.7 above the ground for a wall
        // that collides, 4 - 0.8 = 3.2 for one that does not. The object is cleared only
        // afterwards, so the unknown ladder keeps the 2.7.
        root->climbingLadder->setLadder(objects.back().get(), objects.back()->getLadders().front());
        if (!c.knownLadder)
            root->climbingLadder->ladderObject = nullptr;
        // Just short of the end he climbs towards.
        const float top = root->climbingLadder->climbingUpLadder->topHeight;
        EXPECT_NEAR(top, ground.y + (c.wallCollides ? 2.7f : 3.2f), 1e-4f) << c.what;
        Ogre::Vector3 place = soldier->getPosition();
        place.y = c.up ? top - 0.01f : ground.y + 0.01f;
        soldier->setPosition(place);
        soldier->setAppliedMoveDirection(Ogre::Vector3(c.up ? -1.0f : 1.0f, 0.0f, 0.0f));
        root->changeSubState(root->climbingLadder, STEP, false);
        const std::string up = root->climbingLadder->climbingUpLadder->name();
        const std::string down = root->climbingLadder->climbingDownLadder->name();
        // Runs only while he is still climbing up or down, so the loop stops on the very step that
        // reaches the end, with the ending child just begun or the ladder left.
        for (int32_t i = 0; i < 60 && (childOf(root->climbingLadder) == up || childOf(root->climbingLadder) == down);
             ++i)
            step(root->climbingLadder);
        EXPECT_EQ(childOf(root->climbingLadder), c.after) << c.what;
        if (c.after == "none") {
            EXPECT_EQ(root->activeSubState(), nullptr) << c.what;
            continue;
        }
        EXPECT_FALSE(soldier->collidesWithStaticObjects()) << c.what;
        runUntilLeft(root->climbingLadder);
        EXPECT_EQ(root->activeSubState(), nullptr) << c.what;
        EXPECT_TRUE(soldier->collidesWithStaticObjects()) << c.what;
    }
}

TEST_F(FighterStatesClimbingTest, AWoundedOrStunnedSoldierDropsOffTheLadder) {
    for (bool wounded : {true, false}) {
        mountLadder(1.0f);
        soldier->setAppliedMoveDirection(Ogre::Vector3(-1, 0, 0));
        root->changeSubState(root->climbingLadder, STEP, false);
        step(root->climbingLadder);
        ASSERT_EQ(root->activeSubState(), root->climbingLadder);
        if (wounded)
            soldier->setWounded(true, Ogre::Vector3::UNIT_X);
        else
            soldier->setStunned(true, Ogre::Vector3::UNIT_X);
        step(root->climbingLadder);
        EXPECT_EQ(root->activeSubState(), nullptr) << wounded;
        // Both are cleared whichever was set, so that the stun is tried on an unwounded soldier.
        soldier->setWounded(false, Ogre::Vector3::ZERO);
        soldier->setStunned(false, Ogre::Vector3::ZERO);
    }
}

TEST_F(FighterStatesClimbingTest, FromTheLaddersBackHeSwingsRoundToItsFront) {
    mountLadder(1.0f);
    ClimbingLadder* ladder = root->climbingLadder;
    ladder->ladderFlag = true;
    // The ladder faces +x, so 1.3 along -x is its back. The flag must be raised before entering,
    // as entering reads it and puts it down.
    soldier->setPosition(ladder->ladderPosition + Ogre::Vector3(-1.3f, 1.0f, 0.0f));
    root->changeSubState(ladder, STEP, false);
    EXPECT_EQ(childOf(ladder), ladder->climbingSwitch->name());
    EXPECT_FALSE(ladder->ladderFlag);
    // Behind the ladder he faced the way it faces.
    expectNear(soldier->getForward(), Ogre::Vector3::UNIT_X);
    EXPECT_FALSE(soldier->collidesWithStaticObjects());
    const float startX = soldier->getPosition().x;
    for (int32_t i = 0; i < 60 && childOf(ladder) == ladder->climbingSwitch->name(); ++i)
        step(ladder);
    EXPECT_NE(childOf(ladder), ladder->climbingSwitch->name());
    EXPECT_GT(soldier->getPosition().x, startX);
    expectNear(soldier->getForward(), Ogre::Vector3::NEGATIVE_UNIT_X);
    EXPECT_TRUE(soldier->collidesWithStaticObjects());
    root->changeSubState(nullptr, STEP, false);

    // An animation with no time left moves him nowhere.
    ladder->ladderFlag = true;
    // Entering with a zero step begins the swing without moving time on. He is placed after that,
    // so the check covers only the step made with the stopped animation.
    root->changeSubState(ladder, 0.0f, false);
    soldier->getAnimationPlayer(0).setSpeed(0.0f);
    soldier->setPosition(ladder->ladderPosition + Ogre::Vector3(-1.3f, 1.0f, 0.0f));
    root->changeSubState(ladder, STEP, false);
    expectNear(soldier->getPosition(), ladder->ladderPosition + Ogre::Vector3(-1.3f, 1.0f, 0.0f));
}

}  // namespace
}  // namespace FighterStates
