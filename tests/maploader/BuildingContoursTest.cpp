/*
 * Checks how building outlines become trench lines: overlapping boxes merge into one closed outer
 * line, with an inner line where their tops differ enough, and avoid regions from a drawing become
 * closed lines too. The fixture keeps one game with one loader attached; box() hands each object
 * to both, and lines() shows what the loader made of them. Boxes have to be added before
 * postProcessObjects(), which does the merging. The later tests go without boxes and call the
 * polygon functions, createContourPiece() or a whole load() directly.
 */
#include "maploader/BuildingContours.h"

#include "app/Application.h"
#include "app/headless/VisualObject.h"
#include "config/StaticObjectSpec.h"
#include "core/TextException.h"
#include "game/Game.h"
#include "maploader/WorldLoader.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "world/StaticObject.h"
#include "world/TrenchLine.h"

#include <OgreMatrix4.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using TestSupport::LogCapture;

namespace {

// A game on flat ground 300 wide whose box objects stand where the test
// puts them; the game owns them.
class BuildingContoursTest : public ::testing::Test {
protected:
    BuildingContoursTest() { build(0.0f); }
    // The spec list holds the address of the fixture's own defaultSpec, which is no heap object,
    // so it is emptied while the game still exists.
    ~BuildingContoursTest() override { GameTestAccess::staticObjectSpecs(*game).clear(); }

    void build(float ground) {
        if (game)
            GameTestAccess::staticObjectSpecs(*game).clear();
        // The old loader goes before the old game it was attached to, so it is not left pointing
        // at a destroyed one.
        loader.reset(new WorldLoader());
        game.reset(new Game(&application));
        defaultSpec.id = 0;
        GameTestAccess::staticObjectSpecs(*game).push_back(&defaultSpec);
        GameTestAccess::buildFlatGrid(*game, 300.0f, ground);
        loader->attach(game.get());
    }
    // A box from (x0, z0) to (x1, z1) standing on the ground up to the top.
    StaticObject* box(float x0, float z0, float x1, float z1, float top, bool walkable = false) {
        StaticObject* object = new StaticObject(game.get());
        GameTestAccess::staticObjects(*game).push_back(object);
        object->setName("Building");
        object->setShapeType(StaticObject::SHAPE_BOX);
        // The box is centred on its own origin and the transform moves it into place: x0 = 100 and
        // x1 = 110 give -5 to 5 around x = 105.
        object->setLocalBox(Ogre::AxisAlignedBox((x0 - x1) / 2, 0, (z0 - z1) / 2, (x1 - x0) / 2, top, (z1 - z0) / 2));
        Ogre::Matrix4 transform;
        transform.makeTransform(Ogre::Vector3((x0 + x1) / 2, 0, (z0 + z1) / 2), Ogre::Vector3::UNIT_SCALE,
                                Ogre::Quaternion::IDENTITY);
        object->setTransform(transform, true);
        object->setHeight(top);
        object->setWalkable(walkable);
        loader->addStaticObject(object);
        return object;
    }
    // The reference belongs to the current loader, so it has to be fetched again after build().
    const std::vector<TrenchLine*>& lines() const { return loader->getTrenchLines(); }

    LogCapture capture;
    StaticObjectSpec defaultSpec;
    Application application;
    std::unique_ptr<Game> game;
    std::unique_ptr<WorldLoader> loader;
};

void expectContourPieces(const TrenchLine* line, bool cover) {
    for (int32_t i = 0; i < line->getSegmentCount(); ++i) {
        const StaticObject* piece = line->getSegmentObject(i);
        EXPECT_EQ(piece->getName(), "Contour");
        EXPECT_FALSE(piece->collides());
        EXPECT_EQ(piece->isUsableForCover(), cover);
        EXPECT_EQ(piece->getTrenchLine(), line);
    }
}

TEST_F(BuildingContoursTest, OverlappingBuildingsShareOneOutline) {
    struct Case {
        float secondTop;
        size_t innerPieces;
    };
    // Tops within 0.5 of each other make no inner line.
    const Case cases[] = {{10.0f, 0}, {10.4f, 0}, {12.0f, 2}};
    for (const Case& c : cases) {
        // A new world for each case, or the lines and pieces of the previous case would add to the
        // counts.
        build(0.0f);
        StaticObject* a = box(100, 100, 110, 110, 10.0f, true);
        StaticObject* b = box(105, 105, 115, 115, c.secondTop);
        loader->postProcessObjects();
        ASSERT_EQ(lines().size(), c.innerPieces ? 2u : 1u) << c.secondTop;
        const TrenchLine* outer = lines()[0];
        // Two squares have 8 corners; the two lying inside the other square drop out and two
        // crossings come in, which leaves 8 edges.
        EXPECT_EQ(outer->getSegmentCount(), 8);
        EXPECT_TRUE(outer->isClosed());
        // One walkable building, here a, is enough to make the shared line climbable.
        EXPECT_TRUE(outer->isClimbable());
        expectContourPieces(outer, true);
        EXPECT_FLOAT_EQ(outer->getSegmentObject(0)->getTopHeight(), 10.0f);
        // Cover passes from the buildings to the pieces of their outline.
        EXPECT_FALSE(a->isUsableForCover());
        EXPECT_FALSE(b->isUsableForCover());
        if (c.innerPieces) {
            const TrenchLine* inner = lines()[1];
            EXPECT_EQ(inner->getSegmentCount(), int32_t(c.innerPieces));
            EXPECT_FALSE(inner->isClosed());
            EXPECT_TRUE(inner->isClimbable());
            EXPECT_FALSE(inner->canGoAroundStart());
            EXPECT_FALSE(inner->canGoAroundEnd());
            expectContourPieces(inner, true);
            // Along the taller building's edges inside the lower one.
            EXPECT_NEAR(inner->getSegmentObject(0)->getPosition().x, 107.5f, 1e-4f);
            // Segment 0 lies between (110, 105) and (105, 105), so its middle is at x = 107.5;
            // segment 1 lies between (105, 105) and (105, 110), so its middle is at z = 107.5.
            EXPECT_NEAR(inner->getSegmentObject(1)->getPosition().z, 107.5f, 1e-4f);
            EXPECT_FLOAT_EQ(inner->getSegmentObject(0)->getTopHeight(), 12.0f);
        }
        // The pieces are the layer's and the game's.
        EXPECT_EQ(loader->getStaticObjects().size(), 2u + 8u + c.innerPieces);
        EXPECT_EQ(game->getBlockGrid().getTrenchLines().size(), lines().size());
    }
}

TEST_F(BuildingContoursTest, GroupsFollowOverlapsAndSkipWhatCannotJoin) {
    // A chain: a touches b, b touches c, a and c are apart.
    box(100, 100, 110, 110, 10.0f);
    box(105, 105, 115, 115, 10.0f);
    box(112, 112, 122, 122, 10.0f);
    // Alone: walkable gets its four sides, the other nothing.
    box(200, 200, 210, 210, 5.0f, true);
    box(200, 250, 210, 260, 5.0f);
    // Overlapping the first building but never joining: a wall piece and an
    // object with a visual.
    StaticObject* wallPiece = box(101, 101, 103, 103, 3.0f);
    TrenchLine wall;
    wallPiece->setTrenchLine(&wall);
    StaticObject* mesh = box(101, 104, 103, 106, 3.0f);
    Visual::Object visual;
    mesh->setVisualObject(&visual);

    loader->postProcessObjects();
    ASSERT_EQ(lines().size(), 2u);
    // Each overlap adds four corners: 4 for the first box, 8 with the second, 12 with the third.
    EXPECT_EQ(lines()[0]->getSegmentCount(), 12);
    EXPECT_FALSE(lines()[0]->isClimbable());
    EXPECT_EQ(lines()[1]->getSegmentCount(), 4);
    EXPECT_TRUE(lines()[1]->isClimbable());
    EXPECT_TRUE(wallPiece->isUsableForCover());
    EXPECT_TRUE(mesh->isUsableForCover());
}

TEST_F(BuildingContoursTest, ContourUnionWalksRoundBothOutlines) {
    // Points are x, top height, z. The heights 10 and 12 differ so that each result point shows
    // which outline it came from.
    const ContourPolygon a = {{100, 10, 110}, {110, 10, 110}, {110, 10, 100}, {100, 10, 100}};
    const ContourPolygon b = {{105, 12, 115}, {115, 12, 115}, {115, 12, 105}, {105, 12, 105}};
    ContourPolygon outline;
    std::vector<ContourPolygon> inner;
    createContourUnion(a, b, outline, {}, inner, "a, b");
    // A crossing takes the height of the outline the walk turns onto: (105, 110) gets 12 on the
    // way from a to b, (110, 105) gets 10 on the way back.
    const ContourPolygon expected = {{100, 10, 110}, {105, 12, 110}, {105, 12, 115}, {115, 12, 115},
                                     {115, 12, 105}, {110, 10, 105}, {110, 10, 100}, {100, 10, 100}};
    EXPECT_EQ(outline, expected);
    ASSERT_EQ(inner.size(), 1u);
    const ContourPolygon expectedInner = {{110, 12, 105}, {105, 12, 105}, {105, 10, 110}};
    EXPECT_EQ(inner[0], expectedInner);

    // An earlier inner line crossed other than at its first edge stops the load.
    const std::vector<ContourPolygon> earlier = {{{0, 0, 0}, {1, 0, 0}, {107, 0, 100}, {107, 0, 120}}};
    // The first edge, from (0, 0) to (1, 0), is far from both buildings; the last one, along x =
    // 107, cuts through them.
    EXPECT_THROW(createContourUnion(a, b, outline, earlier, inner, "a, b"), TextException);
    EXPECT_TRUE(capture.contains("ERROR, handling contours, wall intersections within the outer contour not "
                                 "supported (yet): tracking name=a, b"));

    // The open walk ends at a's last point; without a crossing it is empty.
    createContourUnionBridgeCase(a, b, outline, "bridge");
    EXPECT_EQ(outline.size(), 8u);
    const ContourPolygon apart = {{200, 0, 200}, {201, 0, 200}, {201, 0, 201}};
    // The outline still holds the eight points of the previous walk, so an empty result also shows
    // that old contents are dropped.
    createContourUnionBridgeCase(a, apart, outline, "bridge");
    EXPECT_TRUE(outline.empty());
}

TEST_F(BuildingContoursTest, PiecesBelowTheGroundAreKeptThin) {
    // Ground at 3 lies above the edge's height of 2, so the piece would get a height of 2 - 3 =
    // -1.
    build(3.0f);
    const ContourPolygon edge = {{100, 2, 100}, {110, 2, 100}};
    // The caller owns the returned piece. Index 0 picks the edge from the first point to the
    // second.
    std::unique_ptr<StaticObject> piece(loader->createContourPiece(edge, 0));
    EXPECT_TRUE(capture.contains("WARNING, negative contour piece height, modifying"));
    EXPECT_FLOAT_EQ(piece->getHeight(), 0.01f);
    EXPECT_FLOAT_EQ(piece->getLocalBox().getMaximum().y, 0.01f);
    EXPECT_NEAR(piece->getPosition().y, 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(piece->getLocalBox().getSize().x, 10.0f);
}

TEST_F(BuildingContoursTest, AvoidRegionsBecomeClosedContourLinesEvenOnFastLoad) {
    // With this argument the load leaves out the post processing of objects, yet avoid regions
    // must still give lines.
    application.arguments().push_back("fastload");
    TestSupport::TempFolder folder;
    folder.write("objects.svg",
                 "<svg xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"><g inkscape:label=\"layer1\">"
                 "<g inkscape:label=\"objects\"><path id=\"avoid1\" d=\"M 200,200 L 220,200 220,220 200,220\"/>"
                 "</g></g></svg>");
    loader->load(folder.file("objects.svg"), false);
    EXPECT_FALSE(capture.contains("post process objects"));
    ASSERT_EQ(game->getBlockGrid().getTrenchLines().size(), 1u);
    const TrenchLine* line = game->getBlockGrid().getTrenchLines()[0];
    // The path has four points and no closing command; the fourth piece joins the last point to
    // the first.
    EXPECT_EQ(line->getSegmentCount(), 4);
    EXPECT_TRUE(line->isClosed());
    EXPECT_TRUE(line->isContour());
    EXPECT_FALSE(line->isClimbable());
    expectContourPieces(line, false);
    EXPECT_FLOAT_EQ(line->getSegmentObject(0)->getTopHeight(), 10.0f);
}

}  // namespace
