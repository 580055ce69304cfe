#pragma once

#include "core/RandomGenerator.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Texts under string keys, several variants per key: the translations of the
// game's text keys and the things soldiers say. Each table draws its random
// choices from its own generator; a copy continues the same sequence.
class TextTable {
public:
    TextTable();
    virtual ~TextTable() = default;
    TextTable(const TextTable&) = default;
    TextTable& operator=(const TextTable&) = default;

    void clear() { mEntries.clear(); }
    // Appends the text to the key's variants.
    void merge(const std::string& key, const std::string& text);
    // Appends the text as variant number variantIndex, padding with empty
    // texts when the key has fewer variants; a negative index or a key that
    // already has that many simply appends.
    void add(const std::string& key, const std::string& text, int32_t variantIndex);
    // A random variant, or the empty text (without a draw) for an unknown key.
    const std::string& getRandom(const std::string& key);
    const std::string& get(const std::string& key, int32_t variantIndex) const;
    int32_t count(const std::string& key) const;

private:
    std::map<std::string, std::vector<std::string>> mEntries;
    RandomGenerator mGenerator;
};
