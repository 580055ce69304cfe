#pragma once

#include <cstdint>
#include <map>
#include <vector>

// Entries of a definition's table by their key, each key's in the order
// added. A key is present once it has an entry.
template <class Entry>
class KeyedEntries {
public:
    void add(const Entry& entry) { mEntries[entry.key].push_back(entry); }
    // The shared empty list for a missing key.
    const std::vector<Entry>& find(int32_t key) const {
        auto found = mEntries.find(key);
        return found == mEntries.end() ? NO_ENTRIES : found->second;
    }
    bool contains(int32_t key) const { return mEntries.count(key) != 0; }
    bool empty() const { return mEntries.empty(); }

private:
    static const std::vector<Entry> NO_ENTRIES;
    std::map<int32_t, std::vector<Entry>> mEntries;
};

template <class Entry>
const std::vector<Entry> KeyedEntries<Entry>::NO_ENTRIES;
