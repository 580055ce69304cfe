/*
 * Writes a faction's state to a binary stream and reads it back on the client. The stream carries
 * no field names, so writeState and readState must handle the same fields in the same order and
 * widths. Lists start with a count, which readStateCount checks against the bytes left; the
 * soldier counts per block have none and depend on both sides having the same grid. A failed read
 * returns false but does not restore what was already overwritten.
 */
#include "factions/Faction.h"

#include "core/BinaryStream.h"
#include "factions/CallRequest.h"
#include "game/facets/GameServices.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <istream>
#include <ostream>

// The faction state clients mirror from the server.

namespace {

// The bytes of one entry of each list: counts beyond the bytes left are
// refused before anything is made for them.
const std::streamsize STATE_CONTACT_BYTES = 8;
// One flag byte and a four-byte index. This must change together with the entry's fields in
// writeState and readState.
const std::streamsize STATE_SPAWN_POINT_BYTES = 5;
// One flag byte, twelve for the position and four for the vehicle id.
const std::streamsize STATE_MOBILE_SPAWN_POINT_BYTES = 17;
// Twelve bytes for the position, four for the vehicle id and one for the spec index.
const std::streamsize STATE_SIGHTING_BYTES = 17;

// No block is written as -1, -1, which readStateBlock turns back into null.
void writeStateBlock(std::ostream& out, const WorldBlock* block) {
    int32_t column = -1;
    int32_t row = -1;
    if (block)
        block->getGridIndex(column, row);
    writeInt32(out, column);
    writeInt32(out, row);
}

// Both numbers are consumed even when there is no grid, so the fields that follow stay aligned.
WorldBlock* readStateBlock(std::istream& in, const BlockGrid* grid) {
    int32_t column = -1;
    int32_t row = -1;
    readInt32(in, column, false);
    readInt32(in, row, false);
    return column != -1 && row != -1 && grid ? grid->getBlock(column, row) : nullptr;
}

void writeSightings(std::ostream& out, const std::map<int32_t, VehicleSighting>& sightings) {
    writeInt32(out, int32_t(sightings.size()));
    for (const auto& entry : sightings) {
        writeVector3(out, entry.second.position);
        writeInt32(out, entry.second.vehicleId);
        writeIndexByte(out, entry.second.specIndex);
    }
}

// Divides the bytes left and does not multiply the count, so a huge count cannot overflow. With 40
// bytes left and entries of 17, a count of 2 passes and 3 is refused, as is a negative one.
bool readStateCount(std::istream& in, std::streamsize entryBytes, int32_t& count) {
    count = 0;
    readInt32(in, count, false);
    return in && count >= 0 && count <= bytesLeft(in) / entryBytes;
}

// Clears the map first, so a refused count leaves it empty. The key comes from each sighting's own
// vehicle id, as that is not sent separately.
bool readSightings(std::istream& in, std::map<int32_t, VehicleSighting>& sightings) {
    sightings.clear();
    int32_t count = 0;
    if (!readStateCount(in, STATE_SIGHTING_BYTES, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        VehicleSighting sighting;
        readVector3(in, sighting.position, false);
        readInt32(in, sighting.vehicleId, false);
        readIndexByte(in, sighting.specIndex, false);
        // A repeated id keeps the later sighting.
        sightings[sighting.vehicleId] = sighting;
    }
    return true;
}

}  // namespace

void Faction::writeState(std::ostream& out) const {
    writeBool(out, mCommsEnabled);
    writeBool(out, mSoldierSpawnability);
    writeStateBlock(out, mAttackStartBlock);
    writeStateBlock(out, mAttackTargetBlock);
    // Sent without a count, one number for each block.
    for (int32_t count : mKnownSoldierCounts)
        writeInt32(out, count);
    writeInt32(out, int32_t(mEnemyContactCounts.size()));
    for (const auto& entry : mEnemyContactCounts) {
        writeInt32(out, entry.first);
        writeInt32(out, entry.second);
    }
    writeInt32(out, int32_t(mCallRequests.size()));
    for (const auto& request : mCallRequests)
        request->write(out);
    writeFloat(out, mCallIdleTime);
    writeInt32(out, int32_t(mUsableSpawnPoints.size()));
    for (const SpawnPointEntry& entry : mUsableSpawnPoints) {
        writeBool(out, entry.flag);
        writeInt32(out, entry.index);
    }
    writeInt32(out, int32_t(mUsableMobileSpawnPoints.size()));
    for (const MobileSpawnPointEntry& entry : mUsableMobileSpawnPoints) {
        writeBool(out, entry.flag);
        writeVector3(out, entry.position);
        writeInt32(out, entry.vehicleId);
    }
    writeSightings(out, mFriendlyVehicles);
    writeSightings(out, mSpottedEnemyVehicles);
    writeBool(out, mCapacityFlag);
    writeBool(out, mActive);
}

// On false the faction may be half updated: fields before the failure hold new values and later
// ones still hold old values.
bool Faction::readState(std::istream& in) {
    readBool(in, mCommsEnabled, false);
    readBool(in, mSoldierSpawnability, false);
    // Stored directly: the server has announced these orders already.
    mAttackStartBlock = readStateBlock(in, mGrid);
    mAttackTargetBlock = readStateBlock(in, mGrid);

    // As many counts as this grid has blocks: the server's grid is the same.
    if (bytesLeft(in) < std::streamsize(mKnownSoldierCounts.size()) * 4)
        return false;
    for (int32_t& count : mKnownSoldierCounts)
        readInt32(in, count, false);

    mEnemyContactCounts.clear();
    int32_t count = 0;
    if (!readStateCount(in, STATE_CONTACT_BYTES, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t blockIndex = -1;
        int32_t contacts = 0;
        readInt32(in, blockIndex, false);
        readInt32(in, contacts, false);
        // Goes through the setter, which ignores a block index outside the grid's range.
        setEnemyContactCount(blockIndex, contacts);
    }

    // Old requests are removed before the count is checked, so a refused count leaves none.
    clearCallRequests();
    if (!readStateCount(in, CallRequest::STREAM_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CallRequest> request(mGame ? new CallRequest(mGame->getRegistry().getIds().callRequests)
                                                   : new CallRequest());
        request->start(mGame, this, Ogre::Vector3::ZERO, nullptr, nullptr);
        // Read before the request is judged, so one that is then dropped has still taken its bytes
        // and the next starts at the right place.
        request->read(in);
        // A request of no known call could neither advance nor end.
        if (request->getCallSpec())
            mCallRequests.push_back(std::move(request));
    }
    readFloat(in, mCallIdleTime, false);

    mUsableSpawnPoints.clear();
    if (!readStateCount(in, STATE_SPAWN_POINT_BYTES, count))
        return false;
    // Sized only after the count has been checked, so a corrupt count cannot ask for a huge
    // allocation.
    mUsableSpawnPoints.resize(size_t(count));
    for (SpawnPointEntry& entry : mUsableSpawnPoints) {
        readBool(in, entry.flag, false);
        readInt32(in, entry.index, false);
    }
    mUsableMobileSpawnPoints.clear();
    if (!readStateCount(in, STATE_MOBILE_SPAWN_POINT_BYTES, count))
        return false;
    mUsableMobileSpawnPoints.resize(size_t(count));
    for (MobileSpawnPointEntry& entry : mUsableMobileSpawnPoints) {
        readBool(in, entry.flag, false);
        readVector3(in, entry.position, false);
        readInt32(in, entry.vehicleId, false);
    }
    if (!readSightings(in, mFriendlyVehicles) || !readSightings(in, mSpottedEnemyVehicles))
        return false;
    readBool(in, mCapacityFlag, false);
    readBool(in, mActive, false);
    // Single reads above are not checked one by one; a stream that failed in any of them shows
    // here.
    return bool(in);
}
