/*
 * Holds the capture state of a base and ties it to the blocks it governs. setCaptureZone builds
 * the zones and claims the home block, and addBlock claims further ones; each block records its
 * area, so no block can belong to two. The state travels in two forms: a binary stream with owner,
 * shares, countdown and capturable flag, and XML that leaves out the shares. Both readers check
 * the owner against the registry and refuse values that are not finite.
 */
#include "factions/GovernArea.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/XmlUtil.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace {

// Zones reach this far above and below zero, so ground height does not matter within that range.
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

void GovernArea::setNames(const std::string& first, const std::string& second) {
    name = first;
    secondName = second;
}

// Needs the grid to be set, and the name too if the error logs are to be useful.
void GovernArea::setCaptureZone(const Ogre::Vector3& position, const Ogre::Vector3& size) {
    // Half the size on either side gives the full zone, a quarter gives one half as wide: a size
    // of 100 makes a capture zone 100 across and an inner zone 50 across.
    captureZone = zoneAround(position, size / 2.0f);
    innerZone = zoneAround(position, size / 4.0f);

    const Ogre::Vector3& minimum = captureZone.getMinimum();
    const Ogre::Vector3& maximum = captureZone.getMaximum();
    const char* axisNames[] = {", block X min=", ", block Z min="};
    const int32_t spans[][2] = {
        {grid->getColumnAt(minimum.x), grid->getColumnAt(maximum.x)},
        {grid->getRowAt(minimum.z), grid->getRowAt(maximum.z)}};
    for (int32_t axis = 0; axis < 2; ++axis) {
        // Compares the block indices of the two edges. Columns 10 and 14 differ by 4 and pass; 10
        // and 15 are a fatal error.
        if (std::abs(spans[axis][1] - spans[axis][0]) >= MAX_BLOCK_SPAN) {
            log("ERROR, base = " + name + " capture zone out of bounds: pos min=" + vectorText(minimum) +
                " max=" + vectorText(maximum) + axisNames[axis] + std::to_string(spans[axis][0]) +
                " max=" + std::to_string(spans[axis][1]));
            fatalError();
        }
    }

    worldBlock = grid->getBlockAt(position);
    // The home block is dereferenced below, so the code depends on fatalError not returning.
    if (!worldBlock) {
        log("ERROR, base = " + name + ", position out of bounds, pos = " + vectorText(position));
        fatalError();
    }
    worldBlock->setGovernArea(this);
}

// Null, the home block and blocks already listed are ignored, so repeated calls do no harm. A
// block that another area holds is a fatal error, not a transfer.
void GovernArea::addBlock(WorldBlock* block) {
    if (!block || block == worldBlock || std::find(blocks.begin(), blocks.end(), block) != blocks.end())
        return;
    if (block->getGovernArea() && block->getGovernArea() != this) {
        log("CHECK: adding block to area, area already set in block");
        fatalError();
    }
    blocks.push_back(block);
    block->setGovernArea(this);
}

// False until setCaptureZone has found the home block.
bool GovernArea::isNear(const WorldBlock* block, int32_t steps) const {
    return worldBlock && block && worldBlock->isNear(block, steps);
}

// The height is 0 and not that of the terrain.
Ogre::Vector3 GovernArea::getRandomPointInZone() const {
    const Ogre::Vector3& minimum = captureZone.getMinimum();
    const Ogre::Vector3& maximum = captureZone.getMaximum();
    return Ogre::Vector3(randomRange(minimum.x, maximum.x), 0.0f, randomRange(minimum.z, maximum.z));
}

// A faction without an entry has a share of 0; asking does not create one.
float GovernArea::getShare(int32_t factionId) const {
    auto found = shares.find(factionId);
    return found == shares.end() ? 0.0f : found->second;
}

// Clears ownership and capture progress only. Names, zones, blocks and the capturable flag stay.
void GovernArea::reset() {
    ownerId = -1;
    underAttack = false;
    ownerOutnumbered = false;
    countdown = -1.0f;
    shares.clear();
    heldTime = 0.0f;
}

// -1 stands for no owner. With three factions 0 to 2 are valid and 3 is not; without a registry
// only -1 passes.
bool GovernArea::isValidOwner(int32_t value) const {
    return value == -1 || (value >= 0 && registry && size_t(value) < registry->getFactions().size());
}

// The order and widths must match readState; each share takes eight bytes, an id and a float.
void GovernArea::writeState(std::ostream& out) const {
    writeIndexByte(out, ownerId);
    writeUnsigned(out, uint32_t(shares.size()));
    for (const auto& share : shares) {
        writeUnsigned(out, uint32_t(share.first));
        writeFloat(out, share.second);
    }
    writeFloat(out, countdown);
    writeUInt8(out, capturable ? 1 : 0);
}

void GovernArea::readState(std::istream& in) {
    int32_t owner = -1;
    readIndexByte(in, owner, false);
    // A refused owner is logged and the present one kept, so ownerId stays usable as a faction
    // index or -1.
    if (isValidOwner(owner))
        ownerId = owner;
    else
        log("WARNING, base " + name + " state names no faction as owner, " + std::to_string(owner));
    uint32_t count = 0;
    readUnsigned(in, count, false);
    // An entry takes eight bytes; a count beyond what is left is cut.
    const std::streamsize ENTRY_SIZE = 8;
    // Negative values are raised to 0 before the cast, which would otherwise turn them into a huge
    // count. With 20 bytes left, two entries fit.
    const uint64_t fitting = uint64_t(std::max<std::streamsize>(bytesLeft(in), 0) / ENTRY_SIZE);
    shares.clear();
    for (uint64_t i = 0; i < std::min<uint64_t>(count, fitting); ++i) {
        uint32_t id = 0;
        float share = 0.0f;
        // Both fields are read before the check, so a refused entry does not shift the ones after
        // it.
        readUnsigned(in, id, false);
        readFloat(in, share, false);
        // Only factions of this game can lead a capture.
        if (registry && id < registry->getFactions().size() && std::isfinite(share))
            shares[int32_t(id)] = share;
    }
    // Starts from the present countdown, and a value that is not finite is dropped, so the timer
    // stays a usable number.
    float seconds = countdown;
    readFloat(in, seconds, false);
    if (std::isfinite(seconds))
        countdown = seconds;
    int32_t flag = capturable ? 1 : 0;
    readUInt8(in, flag, false);
    capturable = flag != 0;
}

// Attributes that are missing or refused leave the present value. The id is not read here, so the
// caller has to pick the element that belongs to this base.
void GovernArea::readXml(const TiXmlElement* element) {
    if (!element)
        return;
    int owner = 0;
    if (element->QueryIntAttribute("owner_id", &owner) == TIXML_SUCCESS) {
        if (isValidOwner(owner))
            ownerId = owner;
        else
            log("WARNING, base " + name + " saved with an owner that is no faction, " + std::to_string(owner));
    }
    double seconds = 0.0;
    if (element->QueryDoubleAttribute("countdown_timer", &seconds) == TIXML_SUCCESS && std::isfinite(float(seconds)))
        countdown = float(seconds);
    queryBoolAttribute(element, "capturable", capturable);
}

void GovernArea::writeXml(TiXmlNode* parent) const {
    if (!parent)
        return;
    char seconds[32];
    // Keeps six significant digits, so a countdown of 123.4567 is saved as 123.457.
    std::snprintf(seconds, sizeof(seconds), "%g", double(countdown));
    TiXmlElement element("base");
    element.SetAttribute("id", id);
    element.SetAttribute("owner_id", ownerId);
    element.SetAttribute("countdown_timer", seconds);
    element.SetAttribute("capturable", capturable ? 1 : 0);
    parent->InsertEndChild(element);
}
