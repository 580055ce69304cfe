#pragma once

#include "definitions/SoundTable.h"

#include <OgreVector.h>

// How an item lies in the world and when it goes away.
struct ItemDropParameters {
    // Whether a lying item turns on_ground_up to the ground's normal.
    bool groundAlign = true;
    Ogre::Vector3 on_ground_up = Ogre::Vector3(0.0f, 1.0f, 0.0f);
    float radius = 0.2f;
    float visible_height = 0.2f;
    float drop_count_factor_on_death = 0.5f;
    float drop_count_factor_on_player_death = 0.5f;
    float time_to_live_out_in_the_open = 45.0f;
    SoundTable impactSounds;
    // Negative: a dead player's items are not kept for their owner.
    float player_death_drop_owner_lock_time = -1.0f;
};
