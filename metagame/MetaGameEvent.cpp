/*
 * Holds the text names of the metagame event switches, in one table.
 */
#include "metagame/MetaGameEvent.h"

// Fewer names than META_EVENT_COUNT would leave null pointers at the end; more would not compile.
const char* const META_EVENT_SWITCH_NAMES[META_EVENT_COUNT] = {
    "match_result",      "faction_lost",      "status_report",   "comms_change",    "vehicle_holder_change",
    "vehicle_destroy",   "vehicle_spawn",     "vehicle_spot",    "base_owner_change", "chat",
    "player_connect",    "player_disconnect", "player_kill",     "player_spawn",    "player_die",
    "player_stun",       "player_wound",      "character_spawn", "character_die",   "character_kill",
    "hitbox",            "item_drop",         "call",            "user_quit",       "soundtrack_stop",
    "attack_change",
};
