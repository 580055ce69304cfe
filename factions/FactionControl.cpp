/*
 * Turns a marker into bytes and back. The fields carry no tags, so write and read must keep the
 * same order and types.
 */
#include "factions/FactionControl.h"

#include "core/BinaryStream.h"

#include <istream>
#include <ostream>

void FactionControl::Marker::write(std::ostream& out) const {
    writeVector3(out, mPosition);
    writeColour(out, mColour);
    writeInt32(out, mAtlasIndex);
    writeString(out, mText, true);
    writeFloat(out, mRange);
    writeFloat(out, mSize);
    writeInt32(out, int32_t(mViews.size()));
    for (int32_t view : mViews)
        writeInt32(out, view);
    writeString(out, mTypeKey, true);
}

bool FactionControl::Marker::read(std::istream& in) {
    readVector3(in, mPosition, false);
    readColour(in, mColour, false);
    readInt32(in, mAtlasIndex, false);
    readString(in, mText, false);
    readFloat(in, mRange, false);
    readFloat(in, mSize, false);
    int32_t count = 0;
    readInt32(in, count, false);
    mViews.clear();
    // Each view takes 4 bytes, so 20 bytes left allow at most 5 views. The check keeps a corrupt
    // count from driving a long loop.
    if (!in || count < 0 || count > bytesLeft(in) / 4)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t view = 0;
        readInt32(in, view, false);
        mViews.insert(view);
    }
    readString(in, mTypeKey, false);
    // The single reads are not checked one by one; the stream's state tells whether they failed.
    return bool(in);
}
