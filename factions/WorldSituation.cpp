/*
 * Writes the record of factions, regions and layers to a binary stream and reads it back. In
 * memory regions point at factions, on the wire they name them by id, so the factions travel first
 * and the reader can look up each id as it meets it. Writer and reader must agree field by field,
 * and the byte minimums below follow the same layout, so a new field means a change in all three.
 * Reading fills local maps and touches the record only after the whole stream has proved readable.
 */
#include "factions/WorldSituation.h"

#include "core/BinaryStream.h"

#include <istream>
#include <ostream>

namespace {

// The fewest bytes each entry takes in a stream: counts beyond the bytes
// left are refused before anything is made for them.
const std::streamsize SITUATION_SHAPE_BYTES = 13 * 4;
// Id, the least a name takes, and four colour floats: 24 bytes.
const std::streamsize SITUATION_FACTION_BYTES = 4 + 4 + 16;
// Id, shape, the least a name takes, owner id and occupant count: 4 + 52 + 12 = 68 bytes.
const std::streamsize SITUATION_REGION_BYTES = 4 + SITUATION_SHAPE_BYTES + 4 + 4 + 4;
const std::streamsize SITUATION_OCCUPANT_BYTES = 8;
// Layer id and visual count; an empty layer takes no more.
const std::streamsize SITUATION_LAYER_BYTES = 8;
const std::streamsize SITUATION_VISUAL_BYTES = 4 + SITUATION_SHAPE_BYTES;

void writeSituationShape(std::ostream& out, const WorldSituationShape& shape) {
    writeVector2(out, shape.position);
    writeVector2(out, shape.size);
    writeFloat4(out, shape.textureRect);
    // The rotation goes before the colour on the wire.
    writeFloat(out, shape.rotation);
    writeColour(out, shape.colour);
}

// Must read in the order writeSituationShape writes: position, size, texture rectangle, rotation,
// colour.
void readSituationShape(std::istream& in, WorldSituationShape& shape) {
    readVector2(in, shape.position, false);
    readVector2(in, shape.size, false);
    readFloat4(in, shape.textureRect, false);
    // Qualified: a file-local reader of the same name may share the unit.
    ::readFloat(in, shape.rotation, false);
    readColour(in, shape.colour, false);
}

// A count of entries of at least entryBytes each that the stream can hold.
bool readSituationCount(std::istream& in, std::streamsize entryBytes, int32_t& count) {
    count = 0;
    readInt32(in, count, false);
    // With 100 bytes left and 24 per entry at least 4 entries fit, so a count of 5 is refused.
    // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
    // overflowing. Longer names can still run past the end; the stream's state shows that later.
    return in && count >= 0 && count <= bytesLeft(in) / entryBytes;
}

WorldSituationFaction* findSituationFaction(std::map<int32_t, WorldSituationFaction>& factions, int32_t id) {
    auto found = factions.find(id);
    return found == factions.end() ? nullptr : &found->second;
}

}  // namespace

int32_t WorldSituation::findFactionId(const WorldSituationFaction* faction) const {
    if (!faction)
        return -1;
    for (const auto& entry : mFactions) {
        // Compares addresses, not contents, so an equal faction of another record is not found.
        // The -1 it then gets reads back as null as long as no faction uses -1 as its id.
        if (&entry.second == faction)
            return entry.first;
    }
    return -1;
}

void WorldSituation::write(std::ostream& out) const {
    writeInt32(out, int32_t(mFactions.size()));
    for (const auto& entry : mFactions) {
        writeInt32(out, entry.first);
        writeString(out, entry.second.name, true);
        writeColour(out, entry.second.colour);
    }
    writeInt32(out, int32_t(mRegions.size()));
    for (const auto& entry : mRegions) {
        const WorldSituationRegion& region = entry.second;
        writeInt32(out, entry.first);
        // Passes the region as its base, so just the shared rectangle goes out here; the region's
        // own fields follow.
        writeSituationShape(out, region);
        writeString(out, region.name, true);
        writeInt32(out, findFactionId(region.owner));
        writeInt32(out, int32_t(region.occupants.size()));
        for (const WorldSituationOccupant& occupant : region.occupants) {
            writeInt32(out, findFactionId(occupant.faction));
            writeFloat(out, occupant.value);
        }
    }
    writeInt32(out, int32_t(mLayers.size()));
    for (const auto& layer : mLayers) {
        writeInt32(out, layer.first);
        writeInt32(out, int32_t(layer.second.size()));
        for (const auto& visual : layer.second) {
            writeInt32(out, visual.first);
            writeSituationShape(out, visual.second);
        }
    }
}

bool WorldSituation::read(std::istream& in) {
    // Read aside and swapped in whole: a stream cut short changes nothing.
    // Swapping the maps keeps the regions' pointers into the factions valid.
    std::map<int32_t, WorldSituationFaction> factions;
    std::map<int32_t, WorldSituationRegion> regions;
    std::map<int32_t, Layer> layers;

    int32_t count = 0;
    if (!readSituationCount(in, SITUATION_FACTION_BYTES, count))
        return false;
    // The loop does not test the stream itself: after a failed read the next count is refused,
    // which ends the whole read.
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        WorldSituationFaction faction;
        readInt32(in, id, false);
        readString(in, faction.name, false);
        readColour(in, faction.colour, false);
        // A repeated id overwrites the earlier entry. Regions take pointers into this map only
        // after the loop, when no more entries are added.
        factions[id] = faction;
    }

    if (!readSituationCount(in, SITUATION_REGION_BYTES, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        WorldSituationRegion region;
        readInt32(in, id, false);
        readSituationShape(in, region);
        readString(in, region.name, false);
        int32_t owner = -1;
        readInt32(in, owner, false);
        // An id without a faction gives null, which is a valid region without owner and not an
        // error.
        region.owner = findSituationFaction(factions, owner);
        int32_t occupants = 0;
        if (!readSituationCount(in, SITUATION_OCCUPANT_BYTES, occupants))
            return false;
        // The count has been checked against the bytes left, so the reservation stays in
        // proportion to the stream.
        region.occupants.reserve(size_t(occupants));
        for (int32_t k = 0; k < occupants; ++k) {
            int32_t factionId = -1;
            WorldSituationOccupant occupant;
            readInt32(in, factionId, false);
            readFloat(in, occupant.value, false);
            occupant.faction = findSituationFaction(factions, factionId);
            region.occupants.push_back(occupant);
        }
        regions[id] = std::move(region);
    }

    if (!readSituationCount(in, SITUATION_LAYER_BYTES, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t layerId = 0;
        readInt32(in, layerId, false);
        Layer& layer = layers[layerId];
        // A layer id met twice keeps only its later visuals instead of mixing both sets.
        layer.clear();
        int32_t visuals = 0;
        if (!readSituationCount(in, SITUATION_VISUAL_BYTES, visuals))
            return false;
        for (int32_t k = 0; k < visuals; ++k) {
            int32_t id = 0;
            WorldSituationVisual visual;
            readInt32(in, id, false);
            readSituationShape(in, visual);
            layer[id] = visual;
        }
    }
    // No count follows the last visual, so a stream that ends inside it is caught here, before the
    // swap.
    if (!in)
        return false;
    // The old content moves into the locals and dies on return, so pointers taken into the former
    // factions or regions are no longer valid after a successful read.
    mFactions.swap(factions);
    mRegions.swap(regions);
    mLayers.swap(layers);
    return true;
}
