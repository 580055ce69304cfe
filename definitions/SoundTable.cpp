#include "definitions/SoundTable.h"

#include "core/RandomGenerator.h"

namespace {
const SoundEntry DEFAULT_SOUND_ENTRY;
const std::vector<SoundEntry> NO_ENTRIES;
}  // namespace

void SoundTable::add(const SoundEntry& entry) {
    mEntries[entry.key].push_back(entry);
}

const std::vector<SoundEntry>& SoundTable::find(int32_t key) const {
    auto found = mEntries.find(key);
    return found == mEntries.end() ? NO_ENTRIES : found->second;
}

const SoundEntry& SoundTable::pick(int32_t key) const {
    auto found = mEntries.find(key);
    if (found == mEntries.end() || found->second.empty())
        return DEFAULT_SOUND_ENTRY;
    const std::vector<SoundEntry>& entries = found->second;
    return entries[size_t(randomInt()) % entries.size()];
}
