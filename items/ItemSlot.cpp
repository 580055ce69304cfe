/*
 * Saves and loads a slot; both sides must keep the same field order, since nothing marks the
 * fields.
 */
#include "items/ItemSlot.h"

#include "core/BinaryStream.h"

void ItemSlot::write(std::ostream& out) const {
    writeIndexByte(out, index);
    writeIndexByte(out, lastIndex);
    writeInt32(out, amount);
}

void ItemSlot::read(std::istream& in, bool skip) {
    readIndexByte(in, index, skip);
    readIndexByte(in, lastIndex, skip);
    readInt32(in, amount, skip);
}
