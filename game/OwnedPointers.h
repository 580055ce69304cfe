#pragma once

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

template <typename Object>
void deleteAndClear(Object*& object) {
    delete object;
    object = nullptr;
}
