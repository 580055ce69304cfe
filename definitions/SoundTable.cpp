/*
 * Draws one of a key's sounds at random; keys without sounds share one lasting default entry,
 * returned by reference.
 */
#include "definitions/SoundTable.h"

#include "core/RandomGenerator.h"

#include <cstddef>

namespace {
const SoundEntry DEFAULT_SOUND_ENTRY;
}  // namespace

const SoundEntry& SoundTable::pick(int32_t key) const {
    const std::vector<SoundEntry>& entries = find(key);
    if (entries.empty())
        return DEFAULT_SOUND_ENTRY;
    return entries[size_t(randomInt()) % entries.size()];
}
