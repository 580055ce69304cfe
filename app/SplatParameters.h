#pragma once

#include <cstdint>

// The layout of one terrain splat; the splat reader overwrites the attributes
// it finds.
struct SplatParameters {
    float size = 1.0f;
    int32_t atlas_index = 0;
    int32_t layer = 0;
    bool additive = true;
};
