/*
 * Moves match settings between a record, XML attributes and readable text. readXml lays an element
 * over an existing record: an absent attribute leaves its field alone, so several elements can be
 * applied in turn and the later one wins. writeXml produces attributes that readXml takes back,
 * and describeMatchSettings turns the record into lines of text. The three lists of names are kept
 * by hand, so a new setting has to be added to each one where it should appear.
 */
#include "app/MatchSettings.h"

#include "core/Log.h"
#include "core/XmlUtil.h"

#include <OgreStringConverter.h>

#include <tinyxml.h>

#include <cstdio>
#include <sstream>

namespace {

// Labels bring their own indentation and trailing space. Bools come out as true or false, and
// reals with the stream's default of six significant digits, so 0.1234567 shows as 0.123457.
template <typename Value>
std::string line(const char* label, const Value& value) {
    std::ostringstream text;
    text << std::boolalpha << label << value;
    return text.str();
}

// A present, non-empty text: a non-zero number stands as it is, else the
// names give their position in the list and any other text 0.
void readNamedNumber(const TiXmlElement& element, const char* name, const std::vector<std::string>& names,
                     int32_t& out) {
    std::string text;
    if (!queryStringAttribute(&element, name, text) || text.empty())
        return;
    // A 0 is not taken as final here, since the text may still be a name. The text "0" matches no
    // name and ends as 0 all the same.
    int32_t number = 0;
    if (readIntAttribute(&element, name, number) && number != 0) {
        out = number;
        return;
    }
    out = 0;
    // Positions are the stored values: for base_capture_system, "none" gives 2 and "any_closest"
    // gives 3. Reordering a list would change the meaning of saved numbers.
    for (size_t i = 0; i < names.size(); ++i)
        if (text == names[i])
            out = static_cast<int32_t>(i);
}

// The ids of the faction's base children; a key names a base of the game
// whatever its letter case.
std::vector<int32_t> readBaseIds(const TiXmlElement& faction, const BaseKeys* baseKeys) {
    std::vector<int32_t> ids;
    for (const TiXmlElement* base = faction.FirstChildElement("base"); base;
         base = base->NextSiblingElement("base")) {
        std::string key = getAttribute(base, "key");
        Ogre::StringUtil::toLowerCase(key);
        // Stays -1 when neither the id attribute nor the key gives an id; the base is then logged
        // and left out. Without baseKeys the id attribute alone counts.
        int32_t id = -1;
        readIntAttribute(base, "id", id);
        if (!key.empty() && baseKeys) {
            baseKeys->findBaseIdByKey(key, id);
        }
        if (id < 0) {
            log("WARNING, base not found with key " + key);
            continue;
        }
        ids.push_back(id);
    }
    return ids;
}

// Overlays one faction element on f, which arrives with the values from the same position in the
// previous list, or with defaults.
void readFaction(const TiXmlElement& element, FactionMatchSettings& f, const BaseKeys* baseKeys) {
    readIntAttribute(&element, "initial_occupied_bases", f.initial_occupied_bases);
    const std::vector<int32_t> bases = readBaseIds(element, baseKeys);
    // Listed bases also set the count, whatever the attribute said: initial_occupied_bases="5"
    // with two usable base children ends as 2. With no usable base, the earlier ids stay.
    if (!bases.empty()) {
        f.initial_bases = bases;
        f.initial_occupied_bases = static_cast<int32_t>(bases.size());
    }
    // Written as a real, so a saved record reads back.
    float overCapacity = static_cast<float>(f.initial_over_capacity);
    // The bounds keep the cast within int32_t, whose largest value is 2147483647; beyond that the
    // conversion is undefined. NaN fails the comparison as well. A value of 12.9 is cut to 12, and
    // a rejected one leaves the field as it was.
    if (readFloatAttribute(&element, "initial_over_capacity", overCapacity) && overCapacity > -2.0e9f &&
        overCapacity < 2.0e9f)
        f.initial_over_capacity = static_cast<int32_t>(overCapacity);
    readFloatAttribute(&element, "capacity_multiplier", f.capacity_multiplier);
    logVerbose("faction capacity multiplier = " + Ogre::StringConverter::toString(f.capacity_multiplier));
    readFloatAttribute(&element, "capacity_offset", f.capacity_offset);
    logVerbose("faction capacity offset = " + Ogre::StringConverter::toString(f.capacity_offset));
    readFloatAttribute(&element, "ai_accuracy", f.ai_accuracy);
    queryBoolAttribute(&element, "lose_without_bases", f.lose_without_bases);
    readIntAttribute(&element, "disable_enemy_spawnpoints_soldier_count_offset",
                     f.disable_enemy_spawnpoints_soldier_count_offset);
    readFloatAttribute(&element, "comms_disabled_capacity_multiplier", f.comms_disabled_capacity_multiplier);
}

// Fixed notation with six decimals: 0.5 is stored as "0.500000", and a size below half a millionth
// as zero. The largest float needs 39 digits before the point, 47 characters in all with a sign,
// so the buffer holds any finite value.
void setReal(TiXmlElement& element, const char* name, float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    element.SetAttribute(name, text);
}

// Passes an int, so the XML holds 1 or 0 rather than a word.
void setFlag(TiXmlElement& element, const char* name, bool value) { element.SetAttribute(name, value ? 1 : 0); }

}  // namespace

// baseKeys may be null; it serves only to resolve the keys of base elements inside the factions.
// The fields of s are changed in place, one after the other, and nothing is returned about
// attributes that were missing.
void MatchSettings::readXml(const TiXmlElement& element, MatchSettings& s, const BaseKeys* baseKeys) {
    readIntAttribute(&element, "max_soldiers", s.max_soldiers);
    readFloatAttribute(&element, "soldier_capacity_variance", s.soldier_capacity_variance);
    std::string text;
    // Any non-empty text but "constant" turns the variable model on, including the "variant" that
    // writeXml stores.
    if (queryStringAttribute(&element, "soldier_capacity_model", text) && !text.empty())
        s.soldier_capacity_model = text != "constant";
    queryBoolAttribute(&element, "vehicles", s.vehicles);
    // player_ai_compensation is read only if player_bot_compensation gives no number, so with both
    // present the first name wins.
    if (!readFloatAttribute(&element, "player_bot_compensation", s.player_ai_compensation))
        readFloatAttribute(&element, "player_ai_compensation", s.player_ai_compensation);
    readFloatAttribute(&element, "player_ai_reduction", s.player_ai_reduction);
    // Both attributes fill the same field and the second read wins: progress_multiplier="2" with
    // xp_multiplier="3" gives 3.
    readFloatAttribute(&element, "progress_multiplier", s.xp_multiplier);
    readFloatAttribute(&element, "xp_multiplier", s.xp_multiplier);
    readFloatAttribute(&element, "rp_multiplier", s.rp_multiplier);
    readFloatAttribute(&element, "max_rp", s.max_rp);
    queryBoolAttribute(&element, "friendly_fire", s.friendly_fire);
    queryBoolAttribute(&element, "randomize_respawn_items", s.randomize_respawn_items);
    queryBoolAttribute(&element, "spawn_players_with_items", s.spawn_players_with_items);
    queryBoolAttribute(&element, "team_kills_as_score", s.team_kills_as_score);
    // Cleared so that the text of soldier_capacity_model cannot be taken for a score mode.
    text.clear();
    // "xp" gives 1 and any other text 0, which covers the "kills_minus_deaths" from writeXml.
    if (queryStringAttribute(&element, "score_mode", text) && !text.empty())
        s.score_mode = text == "xp" ? 1 : 0;
    readFloatAttribute(&element, "initial_xp", s.initial_xp);
    readFloatAttribute(&element, "initial_rp", s.initial_rp);
    readNamedNumber(element, "base_capture_system", {"any", "single", "none", "any_closest"},
                    s.base_capture_system);
    readFloatAttribute(&element, "base_capture_system_margin", s.base_capture_system_margin);
    readFloatAttribute(&element, "defense_win_time", s.defense_win_time);
    readNamedNumber(element, "defense_win_time_mode", {"hold_bases", "custom"}, s.defense_win_time_mode);
    readIntAttribute(&element, "clear_profiles_at_start", s.clear_profiles_at_start);
    queryBoolAttribute(&element, "allow_spawn_point_selection", s.allow_spawn_point_selection);

    // An element without faction children keeps the whole list; a single child is enough to have
    // it rebuilt.
    if (element.FirstChildElement("faction")) {
        std::vector<FactionMatchSettings> previous;
        // The old entries move aside and leave s.factions empty, to be filled with one entry per
        // child.
        previous.swap(s.factions);
        size_t i = 0;
        for (const TiXmlElement* child = element.FirstChildElement("faction"); child;
             child = child->NextSiblingElement("faction"), ++i) {
            // Child i starts from the previous entry i. With three previous factions, two children
            // leave two and drop the third, while a fourth child would begin with defaults.
            FactionMatchSettings f = i < previous.size() ? previous[i] : FactionMatchSettings();
            readFaction(*child, f, baseKeys);
            s.factions.push_back(f);
        }
    }

    queryBoolAttribute(&element, "fov", s.fov);
    queryBoolAttribute(&element, "preserve_items_on_team_kill", s.preserve_items_on_team_kill);
    queryBoolAttribute(&element, "preserve_items_on_disconnect", s.preserve_items_on_disconnect);
    queryBoolAttribute(&element, "lose_last_base_without_spawnpoints", s.lose_last_base_without_spawnpoints);
    readIntAttribute(&element, "randomize_base_owner_faction_index", s.randomize_base_owner_faction_index);
    queryBoolAttribute(&element, "ensure_alive_local_player_for_save", s.ensure_alive_local_player_for_save);
    readFloatAttribute(&element, "player_damage_modifier", s.player_damage_modifier);
}

// Uses attribute names that readXml looks up. clear_profiles_at_start and
// allow_spawn_point_selection are not written, so reading the result over a record leaves these
// two as they are there.
void MatchSettings::writeXml(TiXmlElement& element, const MatchSettings& s) {
    element.SetAttribute("max_soldiers", s.max_soldiers);
    setFlag(element, "vehicles", s.vehicles);
    element.SetAttribute("soldier_capacity_model", s.soldier_capacity_model ? "variant" : "constant");
    setReal(element, "soldier_capacity_variance", s.soldier_capacity_variance);
    setReal(element, "player_ai_compensation", s.player_ai_compensation);
    setReal(element, "player_ai_reduction", s.player_ai_reduction);
    setReal(element, "xp_multiplier", s.xp_multiplier);
    setReal(element, "rp_multiplier", s.rp_multiplier);
    setReal(element, "max_rp", s.max_rp);
    setFlag(element, "friendly_fire", s.friendly_fire);
    setFlag(element, "randomize_respawn_items", s.randomize_respawn_items);
    setFlag(element, "spawn_players_with_items", s.spawn_players_with_items);
    setFlag(element, "team_kills_as_score", s.team_kills_as_score);
    element.SetAttribute("score_mode", s.score_mode == 1 ? "xp" : "kills_minus_deaths");
    setReal(element, "initial_xp", s.initial_xp);
    setReal(element, "initial_rp", s.initial_rp);
    // Written as a number: readNamedNumber takes a non-zero number as it stands, and "0" ends as
    // 0, so the value comes back unchanged.
    element.SetAttribute("base_capture_system", s.base_capture_system);
    setReal(element, "base_capture_system_margin", s.base_capture_system_margin);
    setReal(element, "defense_win_time", s.defense_win_time);
    element.SetAttribute("defense_win_time_mode", s.defense_win_time_mode);
    for (const FactionMatchSettings& f : s.factions) {
        TiXmlElement faction("faction");
        // The number of bases is written, not the ids in initial_bases.
        faction.SetAttribute("initial_occupied_bases", f.initial_occupied_bases);
        // A float holds whole numbers exactly up to 16777216; a larger capacity may be rounded on
        // its way through.
        setReal(faction, "initial_over_capacity", static_cast<float>(f.initial_over_capacity));
        setReal(faction, "capacity_multiplier", f.capacity_multiplier);
        setReal(faction, "capacity_offset", f.capacity_offset);
        setReal(faction, "ai_accuracy", f.ai_accuracy);
        setFlag(faction, "lose_without_bases", f.lose_without_bases);
        faction.SetAttribute("disable_enemy_spawnpoints_soldier_count_offset",
                             f.disable_enemy_spawnpoints_soldier_count_offset);
        setReal(faction, "comms_disabled_capacity_multiplier", f.comms_disabled_capacity_multiplier);
        // TinyXML inserts a copy here, so the local element may go at the end of each round.
        element.InsertEndChild(faction);
    }
    setFlag(element, "fov", s.fov);
    setFlag(element, "preserve_items_on_team_kill", s.preserve_items_on_team_kill);
    setFlag(element, "preserve_items_on_disconnect", s.preserve_items_on_disconnect);
    setFlag(element, "lose_last_base_without_spawnpoints", s.lose_last_base_without_spawnpoints);
    element.SetAttribute("randomize_base_owner_faction_index", s.randomize_base_owner_faction_index);
    setFlag(element, "ensure_alive_local_player_for_save", s.ensure_alive_local_player_for_save);
    setReal(element, "player_damage_modifier", s.player_damage_modifier);
}

// Returns lines without line feeds, the general settings first and then a block for each faction.
// Choices appear as their stored numbers: a base_capture_system read from "single" shows as 1, and
// so does a score_mode read from "xp".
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
    // Factions are numbered from 0 in list order, the same position by which readXml matches a
    // child to its earlier entry.
    for (size_t i = 0; i < s.factions.size(); ++i) {
        const FactionMatchSettings& f = s.factions[i];
        lines.push_back(line("  faction ", i));
        lines.push_back(line("    ai_accuracy ", f.ai_accuracy));
        lines.push_back(line("    initial_over_capacity ", f.initial_over_capacity));
        lines.push_back(line("    initial_occupied_bases ", f.initial_occupied_bases));
        // Adds nothing when initial_bases is empty, even if initial_occupied_bases is above 0.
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
