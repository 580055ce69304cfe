/*
 * Keeps lists of text variants by key and returns one at random or by index. Lookups use find
 * rather than the map's operator[], so asking for an unknown key adds no entry.
 */
#include "config/TextTable.h"

#include <ctime>

namespace {
// Tables made within the same second still get different seeds.
uint32_t constructionCount = 0;
const std::string EMPTY_TEXT;
}  // namespace

TextTable::TextTable() {
    mGenerator.seed(uint32_t(std::time(nullptr)) + constructionCount);
    ++constructionCount;
}

void TextTable::merge(const std::string& key, const std::string& text) {
    mEntries[key].push_back(text);
}

void TextTable::add(const std::string& key, const std::string& text, int32_t variantIndex) {
    std::vector<std::string>& texts = mEntries[key];
    // With 1 text and variantIndex 3 the list grows to 3, and the push puts the text at index 3.
    if (variantIndex >= 0 && texts.size() < size_t(variantIndex))
        texts.resize(size_t(variantIndex));
    texts.push_back(text);
}

const std::string& TextTable::getRandom(const std::string& key) {
    auto found = mEntries.find(key);
    if (found == mEntries.end() || found->second.empty())
        return EMPTY_TEXT;
    const int32_t r = mGenerator.randomInt();
    // Made unsigned before the remainder, so that even a negative draw gives a valid position.
    return found->second[size_t(r) % found->second.size()];
}

const std::string& TextTable::get(const std::string& key, int32_t variantIndex) const {
    auto found = mEntries.find(key);
    if (found == mEntries.end())
        return EMPTY_TEXT;
    // A negative index wraps to a huge unsigned number, -1 to 4294967295, so one comparison
    // rejects both ends.
    const uint32_t index = uint32_t(variantIndex);
    return index < found->second.size() ? found->second[index] : EMPTY_TEXT;
}

int32_t TextTable::count(const std::string& key) const {
    auto found = mEntries.find(key);
    return found == mEntries.end() ? 0 : int32_t(found->second.size());
}
