#include "game/Game.h"

#include "factions/GovernArea.h"
#include "items/Item.h"
#include "world/WorldBlock.h"

GovernArea* Game::createBase(const Ogre::Vector3& centre, const Ogre::Vector3& size, const std::string& name,
                             const std::string& key, int32_t mapFactionIndex, bool capturable) {
    GovernArea* base = new GovernArea();
    base->init(this, int32_t(governAreas.size()));
    base->setKey(key);
    base->setNames(name, name);
    try {
        base->setCaptureZone(centre, size);
    } catch (...) {
        delete base;
        throw;
    }
    base->setMapFactionIndex(mapFactionIndex);
    base->setCapturable(capturable);
    governAreas.push_back(base);
    return base;
}

namespace {

const float NO_DISTANCE = 1000000.0f;

}  // namespace

std::vector<GovernArea*> Game::getBasesByRelation(int32_t relationMode, int32_t factionId) const {
    std::vector<GovernArea*> bases;
    for (GovernArea* base : governAreas) {
        if (matchesFactionRelation(relationMode, base->getOwnerId(), factionId))
            bases.push_back(base);
    }
    return bases;
}

std::vector<GovernArea*> Game::getBasesOwnedBy(int32_t factionId) const {
    return getBasesByRelation(SAME_FACTION, factionId);
}

std::vector<GovernArea*> Game::getMapBasesOwnedBy(int32_t factionId) const {
    std::vector<GovernArea*> bases;
    for (GovernArea* base : governAreas) {
        if (base->getOwnerId() == factionId && base->getMapFactionIndex() >= 0)
            bases.push_back(base);
    }
    return bases;
}

namespace {

// The base whose own block lies nearest to the block among those the test
// lets through; the base the winning block belongs to is the answer.
template <typename Test>
GovernArea* findNearestBase(const std::vector<GovernArea*>& bases, const WorldBlock* block, Test test) {
    if (!block)
        return nullptr;
    const Ogre::Vector3 centre = block->getCenter();
    const WorldBlock* best = nullptr;
    float bestDistance = NO_DISTANCE;
    for (const GovernArea* base : bases) {
        if (!test(base) || !base->getWorldBlock())
            continue;
        const float distance = centre.distance(base->getWorldBlock()->getCenter());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = base->getWorldBlock();
        }
    }
    return best ? best->getGovernArea() : nullptr;
}

}  // namespace

GovernArea* Game::findNearestForeignBase(const WorldBlock* block, int32_t factionId) const {
    return findNearestBase(governAreas, block,
                           [factionId](const GovernArea* base) { return base->getOwnerId() != factionId; });
}

GovernArea* Game::findNearestBaseOwnedBy(const WorldBlock* block, int32_t ownerId) const {
    return findNearestBase(governAreas, block,
                           [ownerId](const GovernArea* base) { return base->getOwnerId() == ownerId; });
}

bool Game::findNearestForeignBasePosition(const WorldBlock* block, int32_t factionId, Ogre::Vector3& position) const {
    const GovernArea* base = findNearestForeignBase(block, factionId);
    if (!base || !base->getWorldBlock())
        return false;
    position = base->getWorldBlock()->getCenter();
    return true;
}
