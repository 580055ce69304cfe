#pragma once

#include <cstdint>
#include <string>

// A decorative item of the map's visual items: a model that lies around for
// a while.
class VisualItemSpec {
public:
    int32_t getIndex() const { return index; }

    // Position in the game's visual item list.
    int32_t index = -1;
    std::string key;
};
