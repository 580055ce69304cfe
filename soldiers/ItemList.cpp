/*
 * Holds item keys together with their summed encumbrance. The methods that change the entries end
 * by summing the load again from zero, so rounding errors do not pile up. The stream form is read
 * into a separate vector and swapped in only once it has been read in full.
 */
#include "soldiers/ItemList.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "definitions/ContentTables.h"

#include <algorithm>

bool ItemList::add(const ItemKey& key) {
    if (int32_t(mItems.size()) >= mCapacity)
        return false;
    mItems.push_back(key);
    recomputeLoad();
    return true;
}

bool ItemList::remove(const ItemKey& key) {
    auto found = std::find(mItems.begin(), mItems.end(), key);
    if (found == mItems.end())
        return false;
    mItems.erase(found);
    recomputeLoad();
    return true;
}

void ItemList::clear() {
    mItems.clear();
    recomputeLoad();
}

void ItemList::setItems(const std::vector<ItemKey>& items) {
    mItems = items;
    recomputeLoad();
}

int32_t ItemList::count(const ItemKey& key) const {
    return int32_t(std::count(mItems.begin(), mItems.end(), key));
}

void ItemList::recomputeLoad() {
    mLoad = 0.0f;
    // The load stays 0 without content tables, and setContent does not sum again: entries added
    // before it weigh nothing until the next recompute.
    if (!mContent)
        return;
    for (const ItemKey& key : mItems)
        mLoad += mContent->getItemEncumbrance(key);
}

void ItemList::write(std::ostream& out) const {
    writeUInt32(out, uint32_t(mItems.size()));
    for (const ItemKey& key : mItems)
        key.write(out);
}

void ItemList::read(std::istream& in, bool skip) {
    uint32_t count = 0;
    readUInt32(in, count, false);
    if (!in)
        return;
    // Checked before the vector is sized, so a corrupt count cannot ask for memory. With 10 bytes
    // left, a count of 6 fails because 6 * 2 > 10.
    if (count > MAX_STREAM_ENTRIES || std::streamsize(count) * 2 > bytesLeft(in)) {
        log("CHECK: item list of " + std::to_string(count) + " entries, only " + std::to_string(bytesLeft(in)) +
            " bytes left");
        in.setstate(std::ios::failbit);
        return;
    }
    std::vector<ItemKey> items(count);
    for (ItemKey& key : items)
        key.read(in, false);
    if (!in)
        return;
    if (!skip)
        mItems.swap(items);
    recomputeLoad();
}
