#include "factions/GovernArea.h"

#include "core/Log.h"
#include "game/Game.h"
#include "world/WorldBlock.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace {

const float ZONE_HEIGHT = 1000.0f;
// A zone may span at most this many block borders along an axis.
const int32_t MAX_BLOCK_SPAN = 5;

std::string vectorText(const Ogre::Vector3& v) {
    std::ostringstream text;
    text << std::setprecision(8) << "Vector3(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

Ogre::AxisAlignedBox zoneAround(const Ogre::Vector3& position, const Ogre::Vector3& halfSize) {
    return Ogre::AxisAlignedBox(position.x - halfSize.x, -ZONE_HEIGHT, position.z - halfSize.z,
                                position.x + halfSize.x, ZONE_HEIGHT, position.z + halfSize.z);
}

}  // namespace

void GovernArea::init(Game* owner, int32_t value) {
    game = owner;
    id = value;
}

void GovernArea::setNames(const std::string& first, const std::string& second) {
    name = first;
    secondName = second;
}

void GovernArea::setCaptureZone(const Ogre::Vector3& position, const Ogre::Vector3& size) {
    captureZone = zoneAround(position, size / 2.0f);
    innerZone = zoneAround(position, size / 4.0f);

    const Ogre::Vector3& minimum = captureZone.getMinimum();
    const Ogre::Vector3& maximum = captureZone.getMaximum();
    const char* axisNames[] = {", block X min=", ", block Z min="};
    const int32_t spans[][2] = {{game->getColumnAt(minimum.x), game->getColumnAt(maximum.x)},
                                {game->getRowAt(minimum.z), game->getRowAt(maximum.z)}};
    for (int32_t axis = 0; axis < 2; ++axis) {
        if (std::abs(spans[axis][1] - spans[axis][0]) >= MAX_BLOCK_SPAN) {
            log("ERROR, base = " + name + " capture zone out of bounds: pos min=" + vectorText(minimum) +
                " max=" + vectorText(maximum) + axisNames[axis] + std::to_string(spans[axis][0]) +
                " max=" + std::to_string(spans[axis][1]));
            fatalError();
        }
    }

    worldBlock = game->getBlockAt(position);
    if (!worldBlock) {
        log("ERROR, base = " + name + ", position out of bounds, pos = " + vectorText(position));
        fatalError();
    }
    worldBlock->setGovernArea(this);
}
