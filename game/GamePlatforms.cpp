/*
 * Builds a platform from pairs of start and end points. The heights are settled pair by pair, the
 * pairs become a strip of triangles, and the same points go to the visual generator when a top
 * material is given. One height variable is carried through the pairs, so their order matters. The
 * finished platform is listed in the block grid and returned.
 */
#include "game/Game.h"

#include "app/headless/VisualGeneratorInterface.h"
#include "core/Log.h"
#include "world/Platform.h"
#include "world/BlockGrid.h"

namespace {
// Decks laid on the ground float this far above it.
const float DECK_CLEARANCE = 0.1f;
// The top material of a deck whose top is the terrain itself.
const char* const TERRAIN_TOP_MATERIAL = "Terrain";
}  // namespace

void Game::setPlatformPointHeights(Ogre::Vector3& start, Ogre::Vector3& end, bool followGround, bool perPoint,
                                   float& height) const {
    if (!followGround) {
        start.y = height;
        end.y = height;
        return;
    }
    start.y = blockGrid->getGroundHeightWithObject(start, nullptr, nullptr) + DECK_CLEARANCE;
    height = start.y;
    if (perPoint) {
        end.y = blockGrid->getGroundHeightWithObject(end, nullptr, nullptr) + DECK_CLEARANCE;
        height = end.y;
    } else {
        end.y = height;
    }
}

Platform* Game::createPlatform(const std::vector<Ogre::Vector3>& starts, const std::vector<Ogre::Vector3>& ends,
                               bool bridge, const std::string& topMaterial, const std::string& id, float height,
                               const std::string& endMaterial, bool noCollisionSide1, bool noCollisionSide2,
                               bool noCollisionStart, bool noCollisionEnd, const WallConfig* wallTemplate,
                               bool aiSeparation) {
    Platform* platform = new Platform();
    // A deck of its own height is flat over the ground under its first
    // start point; without one it follows the ground.
    float deckHeight = 0.0f;
    // Written as a negation so that zero, negative values and NaN all mean following the ground.
    const bool followGround = !(height > 0.0f);
    // Measured once, at the first start point: ground at 10 and a height of 3 put the whole deck
    // at 13.
    if (!followGround && !starts.empty())
        deckHeight = blockGrid->getGroundHeightWithObject(starts.front(), nullptr, nullptr) + height;
    // Points are paired by index, so both lists must have the same length.
    if (starts.size() != ends.size()) {
        delete platform;
        log("WARNING, creating platform, start size " + std::to_string(starts.size()) + " != end size " +
            std::to_string(ends.size()) + ", tracking=" + id);
        fatalError();
    }
    // The heights are overwritten below, so the work is done on copies.
    std::vector<Ogre::Vector3> deckStarts = starts;
    std::vector<Ogre::Vector3> deckEnds = ends;
    for (size_t i = 0; i < deckStarts.size(); ++i) {
        setPlatformPointHeights(deckStarts[i], deckEnds[i], followGround, bridge, deckHeight);
        // Start before end, so pair i owns vertices 2i and 2i + 1; the triangle indices rely on
        // this.
        platform->addVertex(deckStarts[i]);
        platform->addVertex(deckEnds[i]);
    }
    // A strip of triangles over the pairs: (0, 1, 2), (2, 1, 3), (2, 3, 4), ...
    const int32_t vertexCount = int32_t(2 * deckStarts.size());
    // Even steps swap the first two indices to keep the winding the same. Three pairs give 6
    // vertices and the 4 triangles (0, 1, 2), (2, 1, 3), (2, 3, 4), (4, 3, 5). The count is
    // signed, so with no pairs the limit is -2 and the loop does not run.
    for (int32_t j = 1; j <= vertexCount - 2; ++j) {
        if (j % 2 == 1)
            platform->addTriangle(j - 1, j, j + 1);
        else
            platform->addTriangle(j, j - 1, j + 1);
    }
    platform->finalize();
    // Without a top material nothing is generated to look at, but the platform is still listed.
    // When following the ground, deckHeight now holds the height of the last pair.
    if (!topMaterial.empty())
        getVisualGenerator()->generatePlatform(deckStarts, deckEnds, deckHeight, topMaterial, endMaterial, id,
                                               height, noCollisionSide1, noCollisionSide2, noCollisionStart,
                                               noCollisionEnd, wallTemplate);
    if (topMaterial == TERRAIN_TOP_MATERIAL)
        platform->setTerrainTop(true);
    platform->setAiSeparation(aiSeparation);
    // Listed last, once the geometry and the flags are complete.
    blockGrid->listPlatform(platform);
    return platform;
}
