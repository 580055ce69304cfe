#pragma once

#include <map>
#include <vector>

// The game's teardown deletes what it owns through raw pointers; both leave
// nothing dangling, so a second teardown of the same list is harmless. The
// type must be complete where it is deleted: deleting a merely declared one
// would skip its destructor and leak what it holds.
template <typename Object>
void deleteAll(std::vector<Object*>& list) {
    static_assert(sizeof(Object) > 0, "deleted type must be complete");
    for (Object* object : list) {
        delete object;
    }
    list.clear();
}

template <typename Key, typename Object>
void deleteAll(std::map<Key, Object*>& table) {
    static_assert(sizeof(Object) > 0, "deleted type must be complete");
    for (auto& entry : table) {
        delete entry.second;
    }
    table.clear();
}

template <typename Object>
void deleteAndClear(Object*& object) {
    static_assert(sizeof(Object) > 0, "deleted type must be complete");
    delete object;
    object = nullptr;
}
