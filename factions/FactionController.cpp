/*
 * Passes each order on in up to two ways, set by two flags: written to a stream as a record, and
 * applied to the faction. replay reads such records and sends them through the same setters, so
 * the layout written here and the one read there must change together.
 */
#include "factions/FactionController.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "factions/Faction.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <istream>

void FactionController::recordBlock(int32_t orderId, const WorldBlock* block) {
    // A null block is recorded as -1, -1, which replay turns back into null, so clearing an order
    // is recorded too.
    int32_t column = -1;
    int32_t row = -1;
    if (block)
        block->getGridIndex(column, row);
    writeInt32(mStream, orderId);
    writeInt32(mStream, column);
    writeInt32(mStream, row);
}

void FactionController::setAttackTarget(WorldBlock* block) {
    if (mRecording)
        recordBlock(SET_ATTACK_TARGET, block);
    if (mApplying && mFaction)
        mFaction->setAttackTarget(block);
}

void FactionController::setAttackStart(WorldBlock* block) {
    if (mRecording)
        recordBlock(SET_ATTACK_START, block);
    if (mApplying && mFaction)
        mFaction->setAttackStart(block);
}

void FactionController::setMarker(uint32_t id, const Marker& marker) {
    if (mRecording) {
        writeInt32(mStream, SET_MARKER);
        writeUInt32(mStream, id);
        marker.write(mStream);
    }
    if (mApplying && mFaction)
        mFaction->setMarker(id, marker);
}

void FactionController::removeMarker(uint32_t id) {
    if (mRecording) {
        writeInt32(mStream, REMOVE_MARKER);
        writeUInt32(mStream, id);
    }
    if (mApplying && mFaction)
        mFaction->removeMarker(id);
}

void FactionController::replay(std::istream& in) {
    // Recording must be off during the replay, or every order read would be written to mStream
    // again. Failures leave the loop by break, not return, so that both flags are restored below.
    const bool applying = mApplying;
    const bool recording = mRecording;
    mApplying = true;
    mRecording = false;
    // A record cut short at the end of the stream is dropped.
    const std::streamsize INT_SIZE = 4;
    while (bytesLeft(in) >= INT_SIZE) {
        int32_t id = -1;
        readInt32(in, id, false);
        if (id == SET_ATTACK_TARGET || id == SET_ATTACK_START) {
            if (bytesLeft(in) < 2 * INT_SIZE)
                break;
            int32_t column = -1;
            int32_t row = -1;
            readInt32(in, column, false);
            readInt32(in, row, false);
            // Negative indexes or a missing grid give null, which clears the order.
            WorldBlock* block = column >= 0 && row >= 0 && mGrid ? mGrid->getBlock(column, row) : nullptr;
            if (id == SET_ATTACK_TARGET)
                setAttackTarget(block);
            else
                setAttackStart(block);
        } else if (id == SET_MARKER || id == REMOVE_MARKER) {
            if (bytesLeft(in) < INT_SIZE)
                break;
            uint32_t markerId = 0;
            readUInt32(in, markerId, false);
            if (id == REMOVE_MARKER) {
                removeMarker(markerId);
                continue;
            }
            Marker marker;
            // A marker read only in part is dropped here, before it can replace the one stored
            // under its id.
            if (!marker.read(in))
                break;
            setMarker(markerId, marker);
        } else if (id != -1) {
            // The length of an unknown record is not known, so the next one cannot be found and
            // the rest is given up. An id of -1 is merely skipped, and reading goes on with the
            // next four bytes.
            log("faction control unknown input request id, " + std::to_string(id));
            break;
        }
    }
    mApplying = applying;
    mRecording = recording;
}
