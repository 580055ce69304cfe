/*
 * Checks what a static object sets off when it is destroyed. The fixture gives its spec three
 * events whose results only record the context they receive, and the tests count and inspect those
 * records. setDestroyed() runs the results of destroy triggers when an intact object breaks, with
 * the faction taken from the base of the block it stands on, while reading a saved state changes
 * the object silently.
 */
#include "world/StaticObject.h"

#include "config/StaticObjectSpec.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingResult.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::RecordingResult;

namespace {

class StaticObjectDestructionTest : public ::testing::Test {
protected:
    StaticObjectDestructionTest() {
        GameTestAccess::buildGrid(game);
        addEvent(new DestroyTrigger());
        // A plain trigger between two destroy triggers: two records show that it is skipped and
        // that the events after it are still reached.
        addEvent(new Trigger());
        addEvent(new DestroyTrigger());
        base.setOwnerId(3);
    }

    // Takes ownership of the trigger. All results write to the same applied list, in the order
    // they run.
    void addEvent(Trigger* trigger) {
        VehicleEvent event;
        event.trigger.reset(trigger);
        event.result.reset(new RecordingResult(applied));
        spec.events.push_back(std::move(event));
    }

    std::unique_ptr<StaticObject> makeObject(const Ogre::Vector3& position) {
        std::unique_ptr<StaticObject> object(new StaticObject(&game));
        object->setSpecification(&spec);
        object->setDestructible(true);
        object->setPosition(position);
        object->setHeight(2.0f);
        // Comes last, so that it works from the position and height just set.
        object->updateCylinder();
        return object;
    }

    LogCapture capture;
    Game game{nullptr};
    StaticObjectSpec spec;
    GovernArea base;
    std::vector<ResultContext> applied;
};

TEST_F(StaticObjectDestructionTest, DestroyTriggersRunOnceForTheBaseOwner) {
    const Ogre::Vector3 position(100, 1, 200);
    // The base is bound to the block under the object, and its owner is where faction 3 in the
    // contexts comes from.
    game.getBlockGrid().getBlockAt(position)->setGovernArea(&base);
    std::unique_ptr<StaticObject> object = makeObject(position);

    object->setDestroyed(true, 2.5f, Ogre::Vector3::UNIT_X, true);
    EXPECT_FALSE(object->isIntact());
    ASSERT_EQ(applied.size(), 2u);
    for (const ResultContext& context : applied) {
        EXPECT_EQ(context.game, &game);
        EXPECT_EQ(context.factionId, 3);
        EXPECT_EQ(context.position, position);
        EXPECT_EQ(context.direction, Ogre::Vector3::UNIT_X);
        EXPECT_EQ(context.normal, Ogre::Vector3::UNIT_Y);
        EXPECT_EQ(context.person, nullptr);
        EXPECT_FLOAT_EQ(context.speed, 2.5f);
    }

    // The object is already destroyed, so nothing runs again; restoring it below doesn't add
    // records either.
    object->setDestroyed(true, 2.5f, Ogre::Vector3::UNIT_X, true);
    EXPECT_EQ(applied.size(), 2u);
    object->setDestroyed(false, 0.0f, Ogre::Vector3::UNIT_X, true);
    EXPECT_TRUE(object->isIntact());
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(StaticObjectDestructionTest, FactionIsNoneWithoutBlockOrBase) {
    // The first position lies off the grid and has no block, the second has a block without a
    // base. Both must give faction -1 and still run the events.
    for (const Ogre::Vector3& position : {Ogre::Vector3(-5, 0, 10), Ogre::Vector3(300, 0, 300)}) {
        // The list belongs to the fixture, so records of the previous position have to go before
        // counting.
        applied.clear();
        std::unique_ptr<StaticObject> object = makeObject(position);
        object->setDestroyed(true, 1.0f, Ogre::Vector3::UNIT_Z, true);
        ASSERT_EQ(applied.size(), 2u);
        EXPECT_EQ(applied[0].factionId, -1);
    }
}

TEST_F(StaticObjectDestructionTest, ReadingNotIntactDestroysWithoutEvents) {
    std::unique_ptr<StaticObject> object = makeObject(Ogre::Vector3(100, 1, 200));
    // One zero byte stands for not intact. The length is given explicitly because a plain literal
    // would end at the zero and leave the stream empty.
    std::istringstream stream(std::string(1, '\0'));
    object->readIntact(stream);
    EXPECT_FALSE(object->isIntact());
    EXPECT_TRUE(applied.empty());
}

}  // namespace
