#include "game/Game.h"

namespace {
// Decks laid on the ground float this far above it.
const float DECK_CLEARANCE = 0.1f;
}  // namespace

void Game::setPlatformPointHeights(Ogre::Vector3& start, Ogre::Vector3& end, bool followGround, bool perPoint,
                                   float& height) const {
    if (!followGround) {
        start.y = height;
        end.y = height;
        return;
    }
    start.y = getGroundHeightWithObject(start, nullptr, nullptr) + DECK_CLEARANCE;
    height = start.y;
    if (perPoint) {
        end.y = getGroundHeightWithObject(end, nullptr, nullptr) + DECK_CLEARANCE;
        height = end.y;
    } else {
        end.y = height;
    }
}
