/*
 * Answers line and ray questions about the static world: the nearest static object on a ray, the
 * blocks under a line, and whether a line meets water or trench lines. Each query walks the block
 * grid with a BlockLineWalker and tests only what the visited blocks hold. The object and trench
 * line queries gather candidates in scratch vectors of Game, which these const methods overwrite
 * on each call, so two such queries must not overlap.
 */
#include "game/Game.h"

#include "ai/BlockLineWalker.h"
#include "core/geometry/Intersections.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <algorithm>

namespace {

// How far the ray query looks into the neighbouring blocks.
const float RAY_BLOCK_REACH = 70.0f;

}  // namespace

// The caller's block is gathered first and passed on as the one to skip, so its objects are not
// tested twice. Without a block nothing is searched and the result is a miss.
bool Game::findFirstStaticHitByRay(const Ogre::Ray& ray, WorldBlock* block, StaticObject** object, float* distance,
                                   bool walkableOnly) const {
    StaticObject* found = nullptr;
    float nearest = -1.0f;
    if (block) {
        rayStaticsScratch.clear();
        rayStaticsScratch.insert(rayStaticsScratch.end(), block->getStaticObjects().begin(),
                                 block->getStaticObjects().end());
        collectStaticsAlongRay(ray.getOrigin(), ray.getDirection(), block, rayStaticsScratch);
        for (StaticObject* candidate : rayStaticsScratch) {
            // Transparency alone does not let the ray through; the object must be see-through as
            // well.
            if (!candidate->isIntact() || !candidate->collides() ||
                (candidate->isTransparent() && candidate->isSeeThrough()) ||
                (walkableOnly && !candidate->isWalkable()))
                continue;
            float t = -1.0f;
            bool hit = false;
            if (candidate->getShapeType() == StaticObject::SHAPE_CYLINDER)
                hit = rayHitsSphereInHeightBand(ray, candidate->getPosition(), candidate->getRadius(),
                                                candidate->getHeight(), t);
            else if (candidate->getShapeType() == StaticObject::SHAPE_BOX)
                hit = rayHitsOrientedBox(ray, candidate->getLocalBox(), candidate->getInverseTransform(), t);
            // The strict comparison keeps the earlier candidate on a tie, so the caller's block
            // wins over its neighbours.
            if (hit && t >= 0.0f && (!found || t < nearest)) {
                found = candidate;
                nearest = t;
            }
        }
    }
    // Both outputs are written on a miss too, as null and -1, so a caller may pass uninitialised
    // variables.
    if (object)
        *object = found;
    if (distance)
        *distance = nearest;
    return found != nullptr;
}

void Game::collectStaticsAlongRay(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                  const WorldBlock* skip, std::vector<StaticObject*>& out) const {
    const Ogre::Vector3 from(origin.x, 0.0f, origin.z);
    Ogre::Vector3 along(direction.x, 0.0f, direction.z);
    // A vertical ray has no ground direction; the walk then stays practically at its origin.
    if (along.length() > 1e-8f)
        along.normalise();
    BlockLineWalker walker;
    walker.start(this, from, from + RAY_BLOCK_REACH * along, true);
    while (!walker.isDone()) {
        const WorldBlock* block = walker.next();
        if (block && block != skip)
            out.insert(out.end(), block->getStaticObjects().begin(), block->getStaticObjects().end());
    }
}

void Game::getBlocksAlongLine(const Ogre::Vector3& from, const Ogre::Vector3& to,
                              std::vector<WorldBlock*>& out) const {
    // The result is replaced, not extended, and may hold null entries, which callers have to test.
    out.clear();
    BlockLineWalker walker;
    walker.start(this, from, to, true);
    while (!walker.isDone())
        out.push_back(walker.next());
}

bool Game::lineCrossesWater(const Ogre::Vector3& from, const Ogre::Vector3& to, bool allowBridges) const {
    BlockLineWalker walker;
    walker.start(this, from, to, true);
    while (!walker.isDone()) {
        const WorldBlock* block = walker.next();
        // With bridges allowed, a water block counts as crossed only if it has no platforms at
        // all.
        if (block && block->hasWater() && (!allowBridges || block->getPlatforms().empty()))
            return true;
    }
    return false;
}

bool Game::lineCrossesWalls(const Ogre::Vector3& from, const Ogre::Vector3& to) const {
    getBlocksAlongLine(from, to, lineBlocksScratch);
    lineWallsScratch.clear();
    for (const WorldBlock* block : lineBlocksScratch) {
        if (!block)
            continue;
        for (TrenchLine* line : block->getTrenchLines()) {
            // Several blocks may list the same trench line, so each is kept once before the
            // crossing test.
            if (std::find(lineWallsScratch.begin(), lineWallsScratch.end(), line) == lineWallsScratch.end())
                lineWallsScratch.push_back(line);
        }
    }
    return segmentCrossesTrenchLines(lineWallsScratch, from, to);
}
