/*
 * Saves a faction's switches, attack blocks, commander settings and soldier group resources as one
 * XML element, and loads them back. readSettings and writeSettings use the same attribute names,
 * so a name changed in one must change in the other. Numbers that are missing or unreadable leave
 * the present setting alone, which lets an older or partial element load over defaults. The
 * soldier groups must exist before loading, because their resources are read into them.
 */
#include "factions/Faction.h"

#include "config/SoldierGroup.h"
#include "core/XmlUtil.h"
#include "game/facets/GameServices.h"
#include "world/BlockCoordinates.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>

// The save game's faction element.

namespace {

// The finite test runs on the narrowed value, so a number that fits a double but overflows a
// float, such as 1e300, is refused along with infinities and NaN.
void readFloat(const TiXmlElement* element, const char* name, float& value) {
    double read = 0.0;
    // A value that is no finite number keeps the setting.
    if (element->QueryDoubleAttribute(name, &read) == TIXML_SUCCESS && std::isfinite(float(read)))
        value = float(read);
}

// A text that begins with an integer gives it ("5.9" gives 5).
void readIntSetting(const TiXmlElement* element, const char* name, int32_t& value) {
    // Read into a local, so a missing attribute or text without a leading integer leaves the
    // setting as it was.
    int read = 0;
    if (element->QueryIntAttribute(name, &read) == TIXML_SUCCESS)
        value = int32_t(read);
}

// Writes six decimals, so 0.25 becomes "0.250000" and anything smaller than half a millionth is
// saved as zero. The largest float needs 39 digits before the point, which the buffer holds with
// room to spare.
std::string fixedFloatText(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", double(value));
    return text;
}

// Both coordinates start at -1, and either one still at -1 after parsing means no block. A missing
// grid gives null too.
WorldBlock* readBlock(const TiXmlElement* element, const char* name, const BlockGrid* grid) {
    int32_t column = -1;
    int32_t row = -1;
    parseBlockCoordinates(getAttribute(element, name), column, row);
    if (column == -1 || row == -1 || !grid)
        return nullptr;
    return grid->getBlock(column, row);
}

}  // namespace

// A null element changes nothing. The attack blocks are overwritten even when the element names
// none, which clears them, while the numeric settings keep their values.
void Faction::readSettings(const TiXmlElement* element) {
    if (!element)
        return;
    CommanderSettings& settings = *mCommanderSettings;
    queryBoolAttribute(element, "comms_enabled", mCommsEnabled);
    // Reset to true before the query, so an element without this attribute turns spawning on and
    // does not keep the previous state.
    mSoldierSpawnability = true;
    queryBoolAttribute(element, "soldier_spawnability", mSoldierSpawnability);
    // Set as they were saved: no announcement, no event.
    mAttackStartBlock = readBlock(element, "attack_start", mGrid);
    mAttackTargetBlock = readBlock(element, "attack_target", mGrid);
    readFloat(element, "base_defense", settings.base_defense);
    readFloat(element, "border_defense", settings.border_defense);
    queryBoolAttribute(element, "ai_active", settings.ai_active);
    queryBoolAttribute(element, "distribute_defense", settings.distribute_defense);
    readIntSetting(element, "attack_start_spread", settings.attack_start_spread);
    readIntSetting(element, "attack_target_spread", settings.attack_target_spread);
    readIntSetting(element, "minimum_squad_size_to_send_to_side_base_attack",
            settings.minimum_squad_size_to_send_to_side_base_attack);
    readFloat(element, "side_base_attack_probability", settings.side_base_attack_probability);
    readFloat(element, "attack_break_time", settings.attack_break_time);
    readFloat(element, "start_attack_break_time", settings.start_attack_break_time);
    readIntSetting(element, "reduce_border_soldier_count_for_attack_boost",
            settings.reduce_border_soldier_count_for_attack_boost);
    readFloat(element, "reduce_defense_for_final_attack", settings.reduce_defense_for_final_attack);
    queryBoolAttribute(element, "active", mActive);
    for (const TiXmlElement* child = element->FirstChildElement("resources"); child;
         child = child->NextSiblingElement("resources")) {
        // Resources are matched to groups by name, not by order. A name without a group id is
        // skipped; an id that is found must be a key of mSoldierGroups, since at() throws
        // otherwise.
        const int32_t id = findSoldierGroupId(getAttribute(child, "name"));
        if (id >= 0)
            mSoldierGroups.at(id)->readResources(child, mGame ? &mGame->getContent() : nullptr);
    }
}

// Appends one faction element to the parent and leaves the faction untouched; a null parent writes
// nothing.
void Faction::writeSettings(TiXmlNode* parent) const {
    if (!parent)
        return;
    const CommanderSettings& settings = *mCommanderSettings;
    TiXmlElement element("faction");
    // Switches are written as 1 or 0, and floats through fixedFloatText, so that the text has a
    // fixed form.
    element.SetAttribute("comms_enabled", mCommsEnabled ? 1 : 0);
    element.SetAttribute("soldier_spawnability", mSoldierSpawnability ? 1 : 0);
    element.SetAttribute("attack_start", formatBlockCoordinates(mAttackStartBlock));
    element.SetAttribute("attack_target", formatBlockCoordinates(mAttackTargetBlock));
    element.SetAttribute("base_defense", fixedFloatText(settings.base_defense));
    element.SetAttribute("border_defense", fixedFloatText(settings.border_defense));
    element.SetAttribute("ai_active", settings.ai_active ? 1 : 0);
    element.SetAttribute("distribute_defense", settings.distribute_defense ? 1 : 0);
    element.SetAttribute("attack_start_spread", settings.attack_start_spread);
    element.SetAttribute("attack_target_spread", settings.attack_target_spread);
    element.SetAttribute("minimum_squad_size_to_send_to_side_base_attack",
                         settings.minimum_squad_size_to_send_to_side_base_attack);
    element.SetAttribute("side_base_attack_probability", fixedFloatText(settings.side_base_attack_probability));
    element.SetAttribute("attack_break_time", fixedFloatText(settings.attack_break_time));
    element.SetAttribute("start_attack_break_time", fixedFloatText(settings.start_attack_break_time));
    element.SetAttribute("reduce_border_soldier_count_for_attack_boost",
                         settings.reduce_border_soldier_count_for_attack_boost);
    element.SetAttribute("reduce_defense_for_final_attack", fixedFloatText(settings.reduce_defense_for_final_attack));
    element.SetAttribute("active", mActive ? 1 : 0);
    // Each group adds its own resources to the element, in ascending order of id.
    for (const auto& group : mSoldierGroups)
        group.second->writeResources(&element);
    // InsertEndChild stores a copy, so the local element may go out of scope.
    parent->InsertEndChild(element);
}
