/*
 * Checks which bases a faction may capture under each capture system, and the searches by owner
 * and distance that go with it. Each test places bases on a block grid, where ids follow the order
 * of adding, and compares the lists that come back. Ties are settled by order, so the order of
 * adding and of the candidates is part of each expectation.
 */
#include "ai/BaseProximity.h"
#include "items/Item.h"
#include "tests/factions/FactionStage.h"
#include "world/ObjectRegistry.h"

#include <gtest/gtest.h>

using TestSupport::FactionStage;

namespace {

// Keeps the order of the bases, so comparing the ids checks the order of a result as well as its
// members.
std::vector<int32_t> idsOf(const std::vector<GovernArea*>& bases) {
    std::vector<int32_t> ids;
    for (const GovernArea* base : bases)
        ids.push_back(base->getId());
    return ids;
}

}  // namespace

TEST(CaptureTargets, BySystem) {
    struct Case {
        const char* name;
        int32_t system;
        float margin;
        bool withTarget;
        bool zeroCapacity;
        std::vector<int32_t> expected;
    };
    // Faction 0 holds bases 0 (2, 2) and 1 (20, 20); base 2 (4, 2) is
    // neutral, 3 (7, 2) and 4 (22, 20) are the enemy's, 5 (5, 2) the
    // enemy's and not capturable.
    const Case cases[] = {
        {"any", BASE_CAPTURE_ANY, 0.0f, false, false, {2, 3, 4}},
        {"single without target", BASE_CAPTURE_SINGLE, 0.0f, false, false, {}},
        {"single", BASE_CAPTURE_SINGLE, 0.0f, true, false, {3}},
        {"none", BASE_CAPTURE_NONE, 0.0f, true, false, {}},
        {"closest", BASE_CAPTURE_ANY_CLOSEST, 0.0f, false, false, {2, 4}},
        {"closest with margin", BASE_CAPTURE_ANY_CLOSEST, 120.0f, false, false, {2, 4, 3}},
        {"unknown", 7, 0.0f, true, false, {}},
        {"no capacity", BASE_CAPTURE_ANY, 0.0f, true, true, {}},
    };
    for (const Case& c : cases) {
        FactionStage stage;
        stage.addBase(2, 2, 0);
        stage.addBase(20, 20, 0);
        stage.addBase(4, 2, -1);
        stage.addBase(7, 2, 1);
        stage.addBase(22, 20, 1);
        stage.addBase(5, 2, 1)->setCapturable(false);
        // Under the closest system each own base brings its nearest candidate: base 0 brings base
        // 2 and base 1 brings base 4, both two blocks away. Base 3 lies five blocks from base 0,
        // so it needs the margin to get in, and it comes last in the list.
        stage.game.setBaseCaptureSystem(c.system);
        stage.game.getMatchSettings().base_capture_system_margin = c.margin;
        // With multiplier and offset both 0 the faction has no capacity, which empties the list
        // even under the system that otherwise takes every capturable foreign base.
        if (c.zeroCapacity) {
            stage.game.getMatchSettings().factions[0].capacity_multiplier = 0.0f;
            stage.game.getMatchSettings().factions[0].capacity_offset = 0.0f;
        }
        Faction& faction = *stage.factions[0];
        // The target must be in place before the update, which is where the single system turns it
        // into the one list entry.
        if (c.withTarget)
            faction.setAttackTarget(stage.block(7, 2));
        faction.updateCapturableBases();
        EXPECT_EQ(idsOf(faction.getCapturableBases()), c.expected) << c.name;
        for (int32_t id : c.expected)
            EXPECT_TRUE(faction.isCaptureTarget(stage.game.getRegistry().findGovernArea(id))) << c.name;
    }
}

TEST(CaptureTargets, BaseQueries) {
    FactionStage stage;
    GovernArea* home = stage.addBase(2, 2, 0);
    GovernArea* neutral = stage.addBase(6, 2, -1);
    GovernArea* enemy = stage.addBase(2, 6, 1);
    GovernArea* far = stage.addBase(20, 20, 1);
    neutral->setMapFactionIndex(0);
    home->setMapFactionIndex(1);
    const Game& game = stage.game;
    EXPECT_EQ(idsOf(game.getBasesOwnedBy(0)), std::vector<int32_t>{0});
    // A neutral base, owner -1, counts as another faction's.
    EXPECT_EQ(idsOf(game.getBasesByRelation(OTHER_FACTION, 0)), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(idsOf(game.getBasesByRelation(ANY_FACTION, 0)), (std::vector<int32_t>{0, 1, 2, 3}));
    // The present owner decides, not the map faction index: base 0 has index 1 but is listed for
    // its owner 0. Bases 2 and 3 belong to faction 1 but were given no index, so its list is
    // empty.
    EXPECT_EQ(idsOf(game.getMapBasesOwnedBy(0)), std::vector<int32_t>{0});
    EXPECT_TRUE(game.getMapBasesOwnedBy(1).empty());
    // Bases 1 and 2 lie equally far from (4, 4): the earlier wins.
    EXPECT_EQ(game.findNearestForeignBase(stage.block(4, 4), 0), neutral);
    EXPECT_EQ(game.findNearestBaseOwnedBy(stage.block(4, 4), 1), enemy);
    EXPECT_EQ(game.findNearestBaseOwnedBy(stage.block(19, 19), -1), neutral);
    EXPECT_EQ(game.findNearestForeignBase(stage.block(19, 19), 1), neutral);
    Ogre::Vector3 position;
    EXPECT_TRUE(game.findNearestForeignBasePosition(stage.block(20, 19), 0, position));
    EXPECT_EQ(position, far->getWorldBlock()->getCenter());

    // Filled in beforehand, so that the null below shows the search resets its result when there
    // are no bases; the distance then stays at 1000000.
    WorldBlock* nearest = stage.block(0, 0);
    float distance = 0.0f;
    findNearestBaseBlock(stage.block(2, 2), {}, nearest, distance, false);
    EXPECT_EQ(nearest, nullptr);
    EXPECT_EQ(distance, 1000000.0f);
    // The base in the block itself is never the answer.
    findNearestBaseBlock(stage.block(2, 2), game.getRegistry().getGovernAreas(), nearest, distance, false);
    // Bases 1 and 2 are both four blocks away and the earlier wins. With the last argument true, a
    // base that cannot be captured is passed over, which leaves base 2.
    EXPECT_EQ(nearest, neutral->getWorldBlock());
    neutral->setCapturable(false);
    findNearestBaseBlock(stage.block(2, 2), game.getRegistry().getGovernAreas(), nearest, distance, true);
    EXPECT_EQ(nearest, enemy->getWorldBlock());
}

TEST(CaptureTargets, FrontBasesOfTwoSourcesShareOneEntry) {
    FactionStage stage;
    GovernArea* left = stage.addBase(2, 5, 0);
    GovernArea* right = stage.addBase(8, 5, 0);
    GovernArea* middle = stage.addBase(5, 6, 1);
    GovernArea* beyond = stage.addBase(5, 9, 1);
    std::vector<GovernArea*> out;
    // The middle base is nearest to both sources, being three columns and one row from each, yet
    // it may be listed once. The base beyond is three columns and four rows away.
    selectFrontBases({middle, beyond}, {left, right}, out, 0.0f);
    EXPECT_EQ(out, std::vector<GovernArea*>{middle});
    // A margin that reaches the base beyond from the source kept.
    selectFrontBases({middle, beyond}, {left, right}, out, 100.0f);
    EXPECT_EQ(out, (std::vector<GovernArea*>{middle, beyond}));
}

TEST(CaptureTargets, WithoutMarginOnlyStrictlyNearerBasesJoinTheFront) {
    FactionStage stage;
    GovernArea* source = stage.addBase(5, 5, 0);
    GovernArea* ahead = stage.addBase(5, 8, 1);
    // As far from the source as the base ahead, on the ground.
    GovernArea* aside = stage.addBase(8, 5, 1);
    std::vector<GovernArea*> out;
    // Both candidates are three blocks from the source. The first one met stands, and an equal
    // distance does not let the second in until a margin above 0 does.
    selectFrontBases({ahead, aside}, {source}, out, 0.0f);
    EXPECT_EQ(out, std::vector<GovernArea*>{ahead});
    selectFrontBases({ahead, aside}, {source}, out, 0.5f);
    EXPECT_EQ(out, (std::vector<GovernArea*>{ahead, aside}));
}
