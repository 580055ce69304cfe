#pragma once

// How often an item is chosen, and whether it is available.
struct Commonness {
    // The item's weight when a soldier's item of its slot is picked at random.
    float value = 1.0f;
    // The running sum of the values of the slot's definitions up to this one.
    float checkLevel = 1.0f;
    bool in_stock = true;
    bool can_respawn_with = true;
};
