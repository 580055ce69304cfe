#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small list helpers of the definition loaders.

// Writes the index (getIndex) of the first definition whose key equals the
// key; an empty key or no match leaves the index as it was.
template <class Spec>
void findSpecIndexByKey(const std::string& key, const std::vector<Spec*>& specs, int32_t& index) {
    if (key.empty())
        return;
    for (const Spec* spec : specs) {
        if (spec && spec->key == key) {
            index = spec->getIndex();
            return;
        }
    }
}

// The position of the first entry whose key equals the name; -1 for an empty
// name or no match.
template <class Entry>
int32_t findByKey(const std::vector<Entry>& list, const std::string& name) {
    if (name.empty())
        return -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].key == name)
            return int32_t(i);
    }
    return -1;
}

// The element at the index, growing the list with default elements first
// when it is shorter. The index must not be negative.
template <class Element>
Element& elementAtGrowing(size_t index, std::vector<Element>& list) {
    if (list.size() <= index)
        list.resize(index + 1);
    return list[index];
}

// The definition read before this one: the list's last, or the one before it
// when the last is this definition; null when there is no other.
template <class Spec>
const Spec* previousDefinitionItem(const std::vector<Spec*>& list, const Spec* definition) {
    if (list.empty())
        return nullptr;
    if (list.back() != definition)
        return list.back();
    return list.size() >= 2 ? list[list.size() - 2] : nullptr;
}
