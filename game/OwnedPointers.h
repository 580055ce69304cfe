#pragma once

#include <map>
#include <vector>

// The game's teardown deletes what it owns through raw pointers; both leave
// nothing dangling, so a second teardown of the same list is harmless.
template <typename Object>
void deleteAll(std::vector<Object*>& list) {
    for (Object* object : list) {
        delete object;
    }
    list.clear();
}

template <typename Key, typename Object>
void deleteAll(std::map<Key, Object*>& table) {
    for (auto& entry : table) {
        delete entry.second;
    }
    table.clear();
}

template <typename Object>
void deleteAndClear(Object*& object) {
    delete object;
    object = nullptr;
}
