/*
 * Checks the questions the game answers about its world: combat events by distance, static objects
 * around a block, which machine controls a character, whose statistics apply, daylight and
 * platform heights. The fixture builds a block grid in a game that has no application, and tests
 * place events, objects, vehicles and characters in it directly. The game then holds plain
 * pointers to things owned by the fixture or by a single test, so these are taken out again before
 * their owners are destroyed.
 */
#include "game/Game.h"

#include "app/MatchSettings.h"
#include "app/Settings.h"
#include "app/headless/VisualHudInterface.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "factions/GovernArea.h"
#include "items/Vehicle.h"
#include "tests/support/VehicleKit.h"
#include "items/Weapon.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::VehicleKit;

namespace {

// Keeps the floating texts the game asks for.
class FloatingTextHud : public Visual::HudInterface {
public:
    void showFloatingText(const std::string& text, const Ogre::Vector3& position, float duration) override {
        texts.push_back(text);
        positions.push_back(position);
        durations.push_back(duration);
    }
    // The three lists run in parallel: the same index in each belongs to the same call.
    std::vector<std::string> texts;
    std::vector<Ogre::Vector3> positions;
    std::vector<float> durations;
};

class GameQueriesTest : public ::testing::Test {
protected:
    GameQueriesTest() {
        GameTestAccess::buildGrid(game);
        GameTestAccess::hud(game) = &hud;
    }
    // hud, objects and vehicles are declared after game and so are destroyed before it. The
    // display pointer, the vehicle list and the blocks' static content are emptied here so that
    // the game does not meet dangling pointers when its own turn comes.
    ~GameQueriesTest() override {
        GameTestAccess::hud(game) = nullptr;
        GameTestAccess::vehicles(game).clear();
        for (WorldBlock* block : game.getBlockGrid().getWorldBlocks())
            block->clearStaticContent();
    }

    // The events lie too far apart to merge.
    void addCombatEvent(const Ogre::Vector3& position, int32_t faction, int32_t value) {
        game.getBlockGrid().addCombatEvent(position, game.getBlockGrid().getBlockAt(position), faction, value);
    }

    // One static object in the middle of the block at (column, row).
    StaticObject* addObjectIn(int32_t column, int32_t row) {
        WorldBlock* block = game.getBlockGrid().getBlock(column, row);
        // The fixture owns the object through this list, while the block and the caller get a
        // plain pointer. The object is positioned before the block receives it.
        objects.emplace_back(new StaticObject(&game));
        objects.back()->setPosition(block->getCenter());
        block->addStaticObject(objects.back().get());
        return objects.back().get();
    }

    // The first call defines a vehicle specification and later calls share it. The vehicle is
    // entered in the game's list by hand, which is why the fixture's destructor has to clear that
    // list.
    Vehicle* addVehicle(const Ogre::Vector3& position, const Ogre::Vector3& velocity) {
        if (vehicles.specs.empty())
            vehicles.define();
        Vehicle* vehicle = &vehicles.spawn(&game, *vehicles.specs[0], position);
        VehicleKit::setVelocity(*vehicle, velocity);
        GameTestAccess::vehicles(game).push_back(vehicle);
        return vehicle;
    }

    bool contains(const std::vector<StaticObject*>& list, const StaticObject* object) {
        return std::find(list.begin(), list.end(), object) != list.end();
    }

    LogCapture capture;
    Game game{nullptr};
    FloatingTextHud hud;
    std::vector<std::unique_ptr<StaticObject>> objects;
    VehicleKit vehicles;
};

TEST_F(GameQueriesTest, CombatEventsNearAndInARing) {
    const Ogre::Vector3 origin(400, 0, 400);
    addCombatEvent(origin + Ogre::Vector3(60, 0, 49.9f), 1, 5);
    addCombatEvent(origin + Ogre::Vector3(-30, 0, 20), 2, 7);
    addCombatEvent(origin + Ogre::Vector3(0, 0, -110), 1, 9);

    // Both start at -5, a value no event carries, so an output that was not written would show.
    int32_t faction = -5, value = -5;
    // This search does not pick the nearest event. The three lie about 78, 36 and 110 from the
    // origin, and the one at 78, which was added first, is reported.
    EXPECT_TRUE(game.getBlockGrid().findCombatEventNear(origin, &faction, &value));
    EXPECT_EQ(faction, 1);
    EXPECT_EQ(value, 5);
    // The point is (400, 0, 150) and the closest event is at (400, 0, 290), 140 away, which is too
    // far. The two outputs are optional.
    EXPECT_FALSE(game.getBlockGrid().findCombatEventNear(origin + Ogre::Vector3(0, 0, -250)));
    EXPECT_EQ(game.getBlockGrid().getBlockAt(origin + Ogre::Vector3(-30, 0, 20))->getCombatEventCount(), 1);

    // Relation 0 accepts events of the given faction and relation 1 those of other factions. With
    // relation 2 and faction 0, events of both factions 1 and 2 are found.
    struct Case {
        float minimum;
        int32_t relation;
        int32_t faction;
        float maximum;
        bool found;
        Ogre::Vector3 position;
    };
    // Among the events that qualify the nearest wins: the first row gives the one at about 36
    // although it was added second. The lower bound is exclusive as well: a minimum of 110 misses
    // the event at exactly 110, while 109.95 finds it.
    const Case cases[] = {
        // Maximum 0 searches strictly below 110: the event at 110 is out.
        {0.0f, 2, 0, 0.0f, true, origin + Ogre::Vector3(-30, 0, 20)},
        {60.0f, 2, 0, 0.0f, true, origin + Ogre::Vector3(60, 0, 49.9f)},
        {0.0f, 0, 1, 0.0f, true, origin + Ogre::Vector3(60, 0, 49.9f)},
        {0.0f, 1, 2, 0.0f, true, origin + Ogre::Vector3(60, 0, 49.9f)},
        {0.0f, 0, 1, 120.0f, true, origin + Ogre::Vector3(60, 0, 49.9f)},
        {110.0f, 0, 1, 120.0f, false, Ogre::Vector3::ZERO},
        {109.95f, 0, 1, 120.0f, true, origin + Ogre::Vector3(0, 0, -110)},
        {0.0f, 0, 3, 0.0f, false, Ogre::Vector3::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        // Reset for each row, because a search without a match must leave the position as it was;
        // those rows expect zero.
        Ogre::Vector3 found = Ogre::Vector3::ZERO;
        EXPECT_EQ(game.getBlockGrid().findCombatEventInRing(origin, found, c.minimum, c.relation, c.faction, c.maximum),
                  c.found);
        EXPECT_EQ(found, c.position);
    }

    game.getBlockGrid().clearCombatEvents();
    EXPECT_EQ(game.getBlockGrid().getBlockAt(origin + Ogre::Vector3(-30, 0, 20))->getCombatEventCount(), 0);
}

TEST_F(GameQueriesTest, FloatingNumbersOnlyWithScoreNotification) {
    const Ogre::Vector3 position(10, 2, 10);
    // Amounts are rounded to whole numbers, so 2.6 becomes +3. The third call shows nothing
    // because 0.4 rounds to zero, and the fourth because of its position, although its amount of 5
    // would be shown elsewhere.
    game.showFloatingNumber(position, " RP", 2.6f);
    game.showFloatingNumber(position, " RP", -2.0f);
    game.showFloatingNumber(position, " RP", 0.4f);
    game.showFloatingNumber(Ogre::Vector3(-1, 0, 0), " RP", 5.0f);
    ASSERT_EQ(hud.texts, (std::vector<std::string>{"+3 RP", "-2 RP"}));
    // The square root of 3 is the diagonal of a cube with side 1, so the text may be shifted by up
    // to 1 along each axis.
    EXPECT_LE(hud.positions[0].distance(position), std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(hud.durations[0], -1.0f);

    // The calls above ran with the setting at its default, which lets the texts through.
    game.getSettings()->setScoreNotification(false);
    game.showFloatingNumber(position, " RP", 3.0f);
    EXPECT_EQ(hud.texts.size(), 2u);
}

TEST_F(GameQueriesTest, StaticObjectsNearABlockCoverItsNeighbourhood) {
    for (int32_t row = 3; row <= 7; ++row)
        for (int32_t column = 3; column <= 7; ++column)
            addObjectIn(column, row);
    WorldBlock* centre = game.getBlockGrid().getBlock(5, 5);

    std::vector<StaticObject*> near;
    // The four flags ask, in this order, for vehicles, for shields of characters, for the narrow
    // range, and for moving vehicles too. The narrow range reaches one block each way, giving 3 x
    // 3 = 9 objects; the wide one reaches two, giving 5 x 5 = 25.
    game.getBlockGrid().getStaticObjectsNearBlock(centre, near, false, false, true, false);
    ASSERT_EQ(near.size(), 9u);
    // Rows ascending, columns ascending within a row.
    EXPECT_EQ(near.front(), game.getBlockGrid().getBlock(4, 4)->getStaticObjects().front());
    EXPECT_EQ(near.back(), game.getBlockGrid().getBlock(6, 6)->getStaticObjects().front());
    // The list still holds the 9 objects of the first call. A size of 25 and not 34 shows that the
    // query replaces the content instead of adding to it.
    game.getBlockGrid().getStaticObjectsNearBlock(centre, near, false, false, false, false);
    EXPECT_EQ(near.size(), 25u);
    // Without a block the result is empty, and the list is cleared of the earlier 25 objects.
    game.getBlockGrid().getStaticObjectsNearBlock(nullptr, near, true, true, false, false);
    EXPECT_TRUE(near.empty());

    // The corner block's range is clamped to the grid.
    addObjectIn(0, 0);
    // Around (0, 0) only columns and rows 0 and 1 remain, and the one object there is the one just
    // added.
    game.getBlockGrid().getStaticObjectsNearBlock(game.getBlockGrid().getBlock(0, 0), near, false, false, true, false);
    EXPECT_EQ(near.size(), 1u);
}

TEST_F(GameQueriesTest, VehiclesCountWhenNearlyStillUnlessMovingOnesAreAsked) {
    WorldBlock* block = game.getBlockGrid().getBlock(5, 5);
    const Ogre::Vector3 centre = block->getCenter();
    // Only horizontal movement counts: the vertical speed of 3 does not matter, and 0.1 and 0.05
    // along x and z still pass as standing. The next vehicle, with 0.15 and 0.1, is already
    // moving.
    Vehicle* still = addVehicle(centre + Ogre::Vector3(5, 0, 0), Ogre::Vector3(0.1f, 3.0f, 0.05f));
    Vehicle* moving = addVehicle(centre, Ogre::Vector3(0.15f, 0, 0.1f));
    // A broken vehicle is listed whatever its speed, here 5, since it is an obstacle like any
    // standing one.
    Vehicle* wreck = addVehicle(centre, Ogre::Vector3(5, 0, 0));
    wreck->setBroken(true);
    // Standing still in the middle of the block is not enough: an inactive vehicle is left out.
    Vehicle* inactive = addVehicle(centre, Ogre::Vector3::ZERO);
    inactive->setActive(false);
    // Block width 1024 / 30; range 2 gives 3 widths by the larger of |dx| and |dz|.
    Vehicle* far = addVehicle(centre + Ogre::Vector3(3.01f * 1024.0f / 30.0f, 0, 0), Ogre::Vector3::ZERO);

    std::vector<StaticObject*> near;
    game.getBlockGrid().getStaticObjectsNearBlock(block, near, true, false, true, false);
    // The list holds static objects, so a vehicle appears in it as its collision object.
    EXPECT_TRUE(contains(near, still->getCollisionObject()));
    EXPECT_FALSE(contains(near, moving->getCollisionObject()));
    EXPECT_TRUE(contains(near, wreck->getCollisionObject()));
    EXPECT_FALSE(contains(near, inactive->getCollisionObject()));
    // 3.01 block widths are about 102.74, just past three widths, 102.4, so this vehicle is out of
    // range although it is active and still.
    EXPECT_FALSE(contains(near, far->getCollisionObject()));

    // The last flag widens the vehicle search but does not start one: the call after this drops
    // the first flag, keeps the last, and finds nothing.
    game.getBlockGrid().getStaticObjectsNearBlock(block, near, true, false, true, true);
    EXPECT_TRUE(contains(near, moving->getCollisionObject()));
    game.getBlockGrid().getStaticObjectsNearBlock(block, near, false, false, true, true);
    EXPECT_TRUE(near.empty());
}

TEST_F(GameQueriesTest, ShieldsOfLivingCharactersWithWeaponsInTheWorld) {
    WorldBlock* block = game.getBlockGrid().getBlock(5, 5);
    Person person;
    Character character;
    character.setPerson(&person);
    person.setWorldBlock(block);
    block->addCharacter(&character);
    Verlet::ParticleSystem items(1, 1.0f);
    GameTestAccess::itemParticles(game) = &items;
    WeaponSpec shielded;
    shielded.shields.resize(1);
    Weapon weapon;
    weapon.setup("weapon", &game);
    weapon.setSpec(&shielded);
    StaticObject* shield = weapon.getShieldObject(0);
    ASSERT_NE(shield, nullptr);
    character.setCurrentWeapon(&weapon);

    std::vector<StaticObject*> near;
    // The weapon is in the character's hands but has not been added to the world, so its shield is
    // not listed yet.
    game.getBlockGrid().getStaticObjectsNearBlock(block, near, false, true, true, false);
    EXPECT_TRUE(near.empty());
    weapon.addToWorld();
    game.getBlockGrid().getStaticObjectsNearBlock(block, near, false, true, true, false);
    EXPECT_EQ(near, (std::vector<StaticObject*>{shield}));
    // Same scene without the shield flag: the shield disappears from the result.
    game.getBlockGrid().getStaticObjectsNearBlock(block, near, false, false, true, false);
    EXPECT_TRUE(near.empty());
    // The weapon stays in the world and in the character's hands; the death of the person alone
    // removes the shield.
    person.setDead(true);
    game.getBlockGrid().getStaticObjectsNearBlock(block, near, false, true, true, false);
    EXPECT_TRUE(near.empty());
    // The character and the particle system are local to this test while the game lives on in the
    // fixture, so both are detached before they go out of scope.
    block->removeCharacter(&character);
    GameTestAccess::itemParticles(game) = nullptr;
}

TEST_F(GameQueriesTest, UserCharactersAndMachineIds) {
    // With three machines the valid ids are 0 to 2, so 7, 99 and -3 below lie outside.
    GameTestAccess::addMachines(game, 3);
    Person person;
    Character first;
    Character second;
    first.setPerson(&person);
    game.setUserCharacter(1, &first);
    EXPECT_EQ(first.getPlayerId(), 1);
    // A machine controls one character at a time: handing machine 1 to second resets the player id
    // of first to -1.
    game.setUserCharacter(1, &second);
    EXPECT_EQ(first.getPlayerId(), -1);
    EXPECT_EQ(second.getPlayerId(), 1);
    // Machine 7 does not exist, so first stays without a player id.
    game.setUserCharacter(7, &first);
    EXPECT_EQ(first.getPlayerId(), -1);

    // Starts at 5 to show that a failed lookup writes -1 and does not leave the old value.
    int32_t machineId = 5;
    EXPECT_FALSE(game.getMachineIdOfPerson(&person, &machineId));
    EXPECT_EQ(machineId, -1);
    game.setUserCharacter(2, &first);
    EXPECT_TRUE(game.getMachineIdOfPerson(&person, &machineId));
    EXPECT_EQ(machineId, 2);
    EXPECT_TRUE(game.getCharacterMachineId(&first, &machineId));
    EXPECT_EQ(machineId, 2);
    EXPECT_FALSE(game.isLocalUserCharacter(&first));
    game.setUserCharacter(0, &first);
    EXPECT_TRUE(game.isLocalUserCharacter(&first));

    // Machine ids from outside are checked, not trusted.
    game.applyUserFlag(2, true);
    // The flag came in under machine 2, which was given first before machine 0 was.
    EXPECT_FALSE(first.mayAct());
    game.applyUserFlag(99, true);
    EXPECT_TRUE(capture.containsText("CHECK: "));
    // Emptied so that the next message has to come from the faction query and not from the flag
    // call above.
    capture.clear();
    EXPECT_TRUE(game.getBlockGrid().getFactionBorderBlocks(4).empty());
    EXPECT_TRUE(capture.containsText("CHECK: faction border blocks out of range"));
    // A failed copy is reported by the return value. After the successful one the owner id shows
    // that the statistics of machine 1 were taken.
    UserStats copy(-1, false, &game);
    EXPECT_FALSE(game.copyUserStats(-3, copy));
    EXPECT_TRUE(game.copyUserStats(1, copy));
    EXPECT_EQ(copy.getOwnerId(), 1);
}

TEST_F(GameQueriesTest, UserStatsOfACharacter) {
    GameTestAccess::addMachines(game, 2);
    UserStats summary(-1, false, &game);
    GameTestAccess::summaryStats(game) = &summary;
    // The list is indexed by faction id, so two entries are needed for faction 1 to have one.
    GameTestAccess::factionStats(game).assign(2, UserStats(-1, false, &game));
    Person person;
    person.setFactionId(1);
    Character character;
    character.setPerson(&person);

    // Left uninitialised, so the call has to write nullptr where it has no answer: user in the
    // first call, faction in the second.
    UserStats *user, *summaryOut, *faction, *match;
    // The character has no player id yet, so there are no user statistics. The last argument asks
    // for those of its faction, which do not depend on a player.
    game.getUserStatsOfCharacter(&character, &user, &summaryOut, &faction, &match, true);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(faction, &GameTestAccess::factionStats(game)[1]);

    character.setPlayerId(0);
    GameTestAccess::serverSettings(game).persistency = 2;
    game.getUserStatsOfCharacter(&character, &user, &summaryOut, &faction, &match, false);
    EXPECT_EQ(user, &game.getUserStats()[0]);
    EXPECT_EQ(summaryOut, &summary);
    EXPECT_EQ(faction, nullptr);
    EXPECT_EQ(match, &game.getUserMatchStats()[0]);
    // summary is local to this test and must not stay reachable from the game.
    GameTestAccess::summaryStats(game) = nullptr;
}

TEST_F(GameQueriesTest, ScoringHostilityFollowsTeamKillsAsScore) {
    Person own, mate, enemy;
    own.setFactionId(0);
    mate.setFactionId(0);
    enemy.setFactionId(1);
    Character character;
    character.setPerson(&own);
    EXPECT_FALSE(game.isHostileForScore(&mate, &character));
    EXPECT_TRUE(game.isHostileForScore(&enemy, &character));
    EXPECT_FALSE(game.isHostileForScore(&own, &character));
    // The setting makes members of the same faction count as targets, but the character's own
    // person still does not.
    game.getMatchSettings().team_kills_as_score = true;
    EXPECT_TRUE(game.isHostileForScore(&mate, &character));
    EXPECT_FALSE(game.isHostileForScore(&own, &character));
}

TEST_F(GameQueriesTest, LookupsByIdAndSmallHelpers) {
    StaticObject* object = addObjectIn(1, 1);
    // The id lookup searches the game's own list, not the blocks, so the object is entered there
    // by hand and taken out again before its owner is destroyed.
    GameTestAccess::staticObjects(game).push_back(object);
    EXPECT_EQ(game.getRegistry().findStaticObject(object->getId()), object);
    EXPECT_EQ(game.getRegistry().findStaticObject(object->getId() + 1000), nullptr);
    GameTestAccess::staticObjects(game).clear();

    GovernArea base;
    base.setId(4);
    GameTestAccess::governAreas(game).push_back(&base);
    EXPECT_EQ(game.getRegistry().findGovernArea(4), &base);
    EXPECT_FALSE(game.hasMapFactionBase());
    // Faction index 0 is a valid one, and the area counts as a faction base only once it has an
    // index.
    base.setMapFactionIndex(0);
    EXPECT_TRUE(game.hasMapFactionBase());
    GameTestAccess::governAreas(game).clear();

    EXPECT_EQ(game.getContent().getWeaponSpec(-1), nullptr);
    EXPECT_EQ(game.getContent().getStaticObjectSpec(0), nullptr);
    // The box is centred on x and z and stands on y = 0: width 2 gives -1 to 1, height 3 gives 0
    // to 3 and depth 4 gives -2 to 2.
    const Ogre::AxisAlignedBox box = makeFootprintBox(2, 3, 4);
    EXPECT_EQ(box.getMinimum(), Ogre::Vector3(-1, 0, -2));
    EXPECT_EQ(box.getMaximum(), Ogre::Vector3(1, 3, 2));
    // Index 1 is past the end of a list with one element; (-1, -1, -1) is returned in place of a
    // position.
    EXPECT_EQ(Game::getVectorAt({Ogre::Vector3::UNIT_X}, 1), Ogre::Vector3(-1, -1, -1));

    // The offsets are added to the base id 10, giving 10, 12, 13 and 15. 12 has an empty list and
    // 15 has none, so 13 is the last with content.
    std::map<int32_t, std::vector<int32_t>> lists{{10, {1}}, {12, {}}, {13, {2}}};
    int32_t id = -1;
    Game::findLastListedVariant(lists, 10, {0, 2, 3, 5}, id);
    EXPECT_EQ(id, 13);
}

TEST_F(GameQueriesTest, DaylightFollowsTheDayAngle) {
    // Angle 0 lies in the night and half a turn later it is day. The night factor is reduced but
    // not zero.
    game.setDayAngle(0.0f);
    EXPECT_TRUE(game.isNight());
    EXPECT_FLOAT_EQ(game.getDaylightFactor(), 0.75f);
    game.setDayAngle(Ogre::Math::PI);
    EXPECT_FALSE(game.isNight());
    EXPECT_FLOAT_EQ(game.getDaylightFactor(), 1.0f);
}

TEST_F(GameQueriesTest, PlatformCrossSectionsFollowTheGroundOrAHeight) {
    // Two walkable tops stand in for the ground under the two ends.
    StaticObject* low = addObjectIn(2, 2);
    StaticObject* high = addObjectIn(3, 2);
    for (StaticObject* object : {low, high}) {
        object->setRadius(10.0f);
        object->setHeight(object == low ? 4.0f : 6.0f);
        object->updateCylinder();
        object->setWalkable(true);
    }
    const Ogre::Vector3 lowPoint = low->getPosition();
    const Ogre::Vector3 highPoint = high->getPosition();
    struct Case {
        bool followGround;
        bool perPoint;
        float startY;
        float endY;
        float height;
    };
    // Without following the ground both ends take the given height. Following it puts them 0.1
    // above the top beneath them: with one shared height the start decides, 4 + 0.1, and with a
    // height per point each end has its own, the returned height being that of the end, 6 + 0.1.
    const Case cases[] = {
        {false, false, 7.5f, 7.5f, 7.5f},
        {true, false, 4.1f, 4.1f, 4.1f},
        {true, true, 4.1f, 6.1f, 6.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perPoint);
        // The call changes both points and the height, so every case starts from fresh copies.
        Ogre::Vector3 start = lowPoint;
        Ogre::Vector3 end = highPoint;
        float height = 7.5f;
        game.setPlatformPointHeights(start, end, c.followGround, c.perPoint, height);
        EXPECT_FLOAT_EQ(start.y, c.startY);
        EXPECT_FLOAT_EQ(end.y, c.endY);
        EXPECT_FLOAT_EQ(height, c.height);
    }
}

}  // namespace
