#include "app/MatchSettings.h"

#include <sstream>

namespace {

template <typename Value>
std::string line(const char* label, const Value& value) {
    std::ostringstream text;
    text << std::boolalpha << label << value;
    return text.str();
}

}  // namespace

std::vector<std::string> describeMatchSettings(const MatchSettings& s) {
    std::vector<std::string> lines = {
        line("  max_soldier ", s.max_soldiers),
        line("  variable capacity ", s.soldier_capacity_model),
        line("  soldier_capacity_variance ", s.soldier_capacity_variance),
        line("  vehicles ", s.vehicles),
        line("  player_ai_compensation ", s.player_ai_compensation),
        line("  player_ai_reduction ", s.player_ai_reduction),
        line("  xp_multiplier ", s.xp_multiplier),
        line("  rp_multiplier ", s.rp_multiplier),
        line("  initial_xp ", s.initial_xp),
        line("  initial_rp ", s.initial_rp),
        line("  base_capture_system ", s.base_capture_system),
        line("  friendly_fire ", s.friendly_fire),
        line("  randomize_respawn_items ", s.randomize_respawn_items),
        line("  spawn_players_with_items ", s.spawn_players_with_items),
        line("  defense_win_time ", s.defense_win_time),
        line("  defense_win_time_mode ", s.defense_win_time_mode),
        line("  team_kills_as_score ", s.team_kills_as_score),
        line("  score_mode ", s.score_mode),
        line("  clear_profiles_at_start ", s.clear_profiles_at_start),
        line("  allow_spawn_point_selection ", s.allow_spawn_point_selection),
        line("  fov ", s.fov),
        line("  preserve_items_on_team_kill ", s.preserve_items_on_team_kill),
        line("  preserve_items_on_disconnect ", s.preserve_items_on_disconnect),
        line("  lose_last_base_without_spawnpoints ", s.lose_last_base_without_spawnpoints),
        line("  randomize_base_owner_faction_index ", s.randomize_base_owner_faction_index),
        line("  ensure_alive_local_player_for_save ", s.ensure_alive_local_player_for_save),
        line("  player_damage_modifier ", s.player_damage_modifier),
    };
    for (size_t i = 0; i < s.factions.size(); ++i) {
        const FactionMatchSettings& f = s.factions[i];
        lines.push_back(line("  faction ", i));
        lines.push_back(line("    ai_accuracy ", f.ai_accuracy));
        lines.push_back(line("    initial_over_capacity ", f.initial_over_capacity));
        lines.push_back(line("    initial_occupied_bases ", f.initial_occupied_bases));
        for (int32_t base : f.initial_bases)
            lines.push_back(line("      base: ", base));
        lines.push_back(line("    capacity_multiplier ", f.capacity_multiplier));
        lines.push_back(line("    capacity_offset ", f.capacity_offset));
        lines.push_back(line("    lose_without_bases ", f.lose_without_bases));
        lines.push_back(line("    disable_enemy_spawnpoints_soldier_count_offset ",
                             f.disable_enemy_spawnpoints_soldier_count_offset));
        lines.push_back(line("    comms_disabled_capacity_multiplier  ",
                             f.comms_disabled_capacity_multiplier));
    }
    return lines;
}
