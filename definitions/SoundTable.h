#pragma once

#include "definitions/KeyedEntries.h"

#include <cstdint>

// One sound of a definition.
struct SoundEntry {
    int32_t key = -1;
    // -1 for none.
    int32_t soundId = -1;
    // -1.0 when the definition gave none.
    float pitchVariety = -1.0f;
    float volume = 1.0f;
};

// Sounds of a definition by key; one entry of a key is picked at random.
class SoundTable : public KeyedEntries<SoundEntry> {
public:
    // A random entry of the key (one draw of the global generator), or the
    // shared default entry, without a draw, when the key has none.
    const SoundEntry& pick(int32_t key) const;
    int32_t pickSound(int32_t key) const { return pick(key).soundId; }
};
