#include "game/Game.h"

#include "factions/GovernArea.h"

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
