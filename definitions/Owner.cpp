/*
 * Stores an owner as a single int32, a faction or a base id, and resolves it through the registry
 * on reading, so no pointer enters the stream.
 */
#include "definitions/Owner.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "factions/GovernArea.h"
#include "world/ObjectRegistry.h"

#include <string>

void OwnerByFaction::write(std::ostream& out) const {
    writeInt32(out, mFaction);
}

void OwnerByFaction::read(std::istream& in, const ObjectRegistry* registry, bool skip) {
    int32_t faction = 0;
    readInt32(in, faction, skip);
    // A failed read keeps the earlier faction, and a skipped one has still consumed its four
    // bytes' worth of stream.
    if (skip || !in)
        return;
    // Saves and peers are not trusted to name a faction that exists.
    if (faction < 0 || (registry && !registry->getFaction(faction))) {
        log("WARNING, vehicle owner names no faction, " + std::to_string(faction));
        faction = 0;
    }
    mFaction = faction;
}

int32_t OwnerByGovernArea::getFaction() const {
    return mGovernArea ? mGovernArea->getOwnerId() : 0;
}

void OwnerByGovernArea::write(std::ostream& out) const {
    writeInt32(out, mGovernArea ? mGovernArea->getId() : -1);
}

void OwnerByGovernArea::read(std::istream& in, const ObjectRegistry* registry, bool skip) {
    int32_t id = -1;
    readInt32(in, id, skip);
    if (skip)
        return;
    // Unlike the faction form, a failed read here clears the owner's base.
    if (!in)
        id = -1;
    // The -1 that write gives for no base ends as null without the warning below.
    mGovernArea = id >= 0 && registry ? registry->findGovernArea(id) : nullptr;
    if (id >= 0 && !mGovernArea)
        log("WARNING, vehicle owner names no base, " + std::to_string(id));
}
