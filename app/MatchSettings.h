#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TiXmlElement;

// The values of base_capture_system: which bases a faction may capture.
enum BaseCaptureSystem : int32_t {
    BASE_CAPTURE_ANY = 0,
    BASE_CAPTURE_SINGLE = 1,
    BASE_CAPTURE_NONE = 2,
    BASE_CAPTURE_ANY_CLOSEST = 3
};

// The match rules of one faction.
// The battle's bases as match settings name them: by key, whatever the
// letter case.
class BaseKeys {
public:
    // The id of the base with the key; false, and id untouched, when none
    // has it.
    virtual bool findBaseIdByKey(const std::string& key, int32_t& id) const = 0;

protected:
    ~BaseKeys() = default;
};

struct FactionMatchSettings {
    int32_t initial_over_capacity = 0;
    float ai_accuracy = 0.94f;
    float capacity_multiplier = 1.0f;
    float capacity_offset = 0.0f;
    int32_t initial_occupied_bases = 0;
    std::vector<int32_t> initial_bases;
    bool lose_without_bases = true;
    int32_t disable_enemy_spawnpoints_soldier_count_offset = 0;
    float comms_disabled_capacity_multiplier = 0.75f;
};

// The rules of one match; one faction entry per faction, in faction order.
struct MatchSettings {
    // The largest soldier budget the server takes from its operator: far
    // above the default of 13 per base on any map the server is built for,
    // and far below where the capacity arithmetic would leave the int range.
    static constexpr int32_t MAX_SOLDIERS_LIMIT = 10000;

    int32_t max_soldiers = 400;
    // true: the capacity model "variant"; false: "constant".
    bool soldier_capacity_model = true;
    float soldier_capacity_variance = 0.25f;
    bool vehicles = true;
    float player_ai_compensation = 4.0f;
    float player_ai_reduction = 0.0f;
    float xp_multiplier = 1.0f;
    float rp_multiplier = 1.0f;
    // Negative: no limit.
    float max_rp = -1.0f;
    float initial_xp = 1.0f;
    float initial_rp = 0.0f;
    std::vector<FactionMatchSettings> factions;
    // 0 "any", 1 "single", 2 "none", 3 "any_closest".
    int32_t base_capture_system = 0;
    float base_capture_system_margin = 80.0f;
    // Negative: none.
    float defense_win_time = -1.0f;
    // 0 "hold_bases", 1 "custom".
    int32_t defense_win_time_mode = 0;
    bool friendly_fire = false;
    bool randomize_respawn_items = false;
    bool spawn_players_with_items = true;
    bool team_kills_as_score = false;
    // 0 "kills_minus_deaths", 1 "xp".
    int32_t score_mode = 0;
    // -1 follows the server's persistency, 0 keeps the profiles, else clears them.
    int32_t clear_profiles_at_start = -1;
    bool allow_spawn_point_selection = true;
    bool fov = false;
    bool preserve_items_on_team_kill = true;
    bool preserve_items_on_disconnect = true;
    bool lose_last_base_without_spawnpoints = true;
    // -1: no randomisation.
    int32_t randomize_base_owner_faction_index = -1;
    bool ensure_alive_local_player_for_save = true;
    float player_damage_modifier = 0.0f;

    // Applies every attribute and faction child the element has; what it
    // leaves out keeps the record's value. Base keys are looked up among the
    // battle's bases (none without them).
    static void readXml(const TiXmlElement& element, MatchSettings& settings, const BaseKeys* baseKeys);
    // Base lists, clear_profiles_at_start and allow_spawn_point_selection
    // are not written.
    static void writeXml(TiXmlElement& element, const MatchSettings& settings);
};

// The settings as log lines, a label and a value each.
std::vector<std::string> describeMatchSettings(const MatchSettings& settings);
