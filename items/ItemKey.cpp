/*
 * Stores an item key as kind, then index, an order reading must share, and maps slot types to
 * kinds: 4 gives 3.
 */
#include "items/ItemKey.h"

#include "core/BinaryStream.h"

void ItemKey::write(std::ostream& out) const {
    writeUInt8(out, kind);
    writeIndexByte(out, index);
}

void ItemKey::read(std::istream& in, bool skip) {
    readInt8(in, kind, skip);
    readIndexByte(in, index, skip);
}

int32_t getItemKindOfSlot(int32_t slotType) {
    switch (slotType) {
    case 0:
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 3;
    default:
        return 4;
    }
}
