#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A package's campaign description, read from its "package_config.xml". The
// server itself never offers campaigns; a campaign menu reads these.

struct CampaignPreset {
    std::string text;
    std::string help;
    std::string id;
    float friendly_capacity = 1.0f;
    float enemy_capacity = 1.0f;
    float friendly_accuracy = 0.94f;
    float enemy_accuracy = 0.94f;
    float xp_multiplier = 1.0f;
    float rp_multiplier = 1.0f;
    float player_damage_modifier = 0.0f;
};

struct CampaignChoiceEntry {
    std::string text;
    std::string help;
};

struct CampaignChoice {
    std::string id;
    std::string text;
    std::string help;
    std::vector<CampaignChoiceEntry> entries;
    int32_t default_entry = 0;
};

struct CampaignOptions {
    bool faction = true;
    bool presets = true;
    bool friendly_capacity = true;
    bool enemy_capacity = true;
    bool friendly_accuracy = true;
    bool enemy_accuracy = true;
    bool xp_multiplier = true;
    bool rp_multiplier = true;
    bool player_damage_modifier = true;
    bool allow_activate_server = true;
    int32_t fixed_max_players = -1;
    bool show_host_menu_at_start = false;
    std::vector<CampaignPreset> preset_list;
    std::vector<CampaignChoice> choices;
};

struct CampaignEntry {
    std::string name;
    std::string description;
    std::string image;
    std::string package_folder;
    // Package folders this package needs, in order.
    std::vector<std::string> overlays;
    std::vector<uint64_t> workshop_items;
    std::string entry_script;
    CampaignOptions options;
};

// True when the package offers a campaign; the entry is filled only then.
bool readCampaignEntry(const std::string& configPath, const std::string& packageFolder,
                       uint64_t itemId, CampaignEntry& entry);
// Appends the overlays the file names, and the ones they name in turn; the
// list is the visited set, so packages naming each other end the walk.
void collectOverlays(const std::string& configPath, std::vector<std::string>& overlays,
                     std::vector<uint64_t>& items);
