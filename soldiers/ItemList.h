#pragma once

#include "items/ItemKey.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class ContentTables;

// A person's backpack or stash: item keys in the order they came in, and
// their summed encumbrance.
class ItemList {
public:
    ItemList() = default;
    virtual ~ItemList() = default;
    ItemList(const ItemList&) = default;
    ItemList& operator=(const ItemList&) = default;

    // False when the list already holds its capacity.
    bool add(const ItemKey& key);
    // Removes the first equal entry; false when there is none.
    bool remove(const ItemKey& key);
    void clear();
    // Takes the entries as they are, beyond the capacity too.
    void setItems(const std::vector<ItemKey>& items);
    int32_t count(const ItemKey& key) const;
    const std::vector<ItemKey>& getItems() const { return mItems; }
    float getLoad() const { return mLoad; }
    void recomputeLoad();
    void setContent(const ContentTables* content) { mContent = content; }
    int32_t getCapacity() const { return mCapacity; }
    void setCapacity(int32_t capacity) { mCapacity = capacity; }

    // A count, then each key.
    void write(std::ostream& out) const;
    // A count above 255 or above what the stream still holds fails the
    // stream and leaves the list as it was.
    void read(std::istream& in, bool skip);

    // The most entries a stream may carry.
    static const uint32_t MAX_STREAM_ENTRIES = 255;

private:
    int32_t mCapacity = 30;
    const ContentTables* mContent = nullptr;
    std::vector<ItemKey> mItems;
    float mLoad = 0.0f;
};
