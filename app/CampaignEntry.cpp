/*
 * Turns a package's XML config into a campaign menu entry, or refuses it when the package offers
 * no campaign. The reader settles that question first, then fills in texts, options and presets,
 * and last passes the entry's overlay and item lists to the overlay walk, which follows names from
 * package to package. The lists are appended to and not reset, so an entry should arrive fresh:
 * overlays left from an earlier read would stay and would not be walked again.
 */
#include "app/CampaignEntry.h"

#include "app/Packages.h"
#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

const char* const PACKAGE_CONFIG_FILE = "package_config.xml";
const char* const DEFAULT_ENTRY_SCRIPT = "start_campaign.as";

// The values follow the order of the assignments below, from friendly capacity to player damage. A
// list longer than seven does not compile, but a shorter one does and leaves zeros at the end, so
// a new field needs a value in every supplied preset.
CampaignPreset preset(const char* text, const char* help, const char* id,
                      const float (&values)[7]) {
    CampaignPreset result;
    result.text = text;
    result.help = help;
    result.id = id;
    result.friendly_capacity = values[0];
    result.enemy_capacity = values[1];
    result.friendly_accuracy = values[2];
    result.enemy_accuracy = values[3];
    result.xp_multiplier = values[4];
    result.rp_multiplier = values[5];
    result.player_damage_modifier = values[6];
    return result;
}

// Stand in when a package ends up with no presets of its own. "Let's play" differs from "Easy" in
// its texts, its id and a friendly capacity of 1.18 against 1.16; "Presets:Custom" starts from the
// same numbers as "Hard".
std::vector<CampaignPreset> suppliedPresets() {
    return {
        preset("Let's play", "Help:Let's play", "headstart", {1.18f, 0.94f, 0.94f, 0.86f, 0.72f, 1.1f, 0.0f}),
        preset("Easy", "Help:Easy", "", {1.16f, 0.94f, 0.94f, 0.86f, 0.72f, 1.1f, 0.0f}),
        preset("Hard", "Help:Hard", "", {1.2f, 1.0f, 0.94f, 0.94f, 0.3f, 1.0f, 0.0f}),
        preset("Presets:Custom", "Help:Presets:Custom", "", {1.2f, 1.0f, 0.94f, 0.94f, 0.3f, 1.0f, 0.0f}),
    };
}

// Choices and presets are appended in document order, so their position in the file is their index
// in the lists.
void readOptions(const TiXmlElement* element, CampaignOptions& options) {
    queryBoolAttribute(element, "faction", options.faction);
    queryBoolAttribute(element, "presets", options.presets);
    queryBoolAttribute(element, "friendly_capacity", options.friendly_capacity);
    queryBoolAttribute(element, "enemy_capacity", options.enemy_capacity);
    queryBoolAttribute(element, "friendly_accuracy", options.friendly_accuracy);
    queryBoolAttribute(element, "enemy_accuracy", options.enemy_accuracy);
    queryBoolAttribute(element, "xp_multiplier", options.xp_multiplier);
    queryBoolAttribute(element, "rp_multiplier", options.rp_multiplier);
    queryBoolAttribute(element, "player_damage_modifier", options.player_damage_modifier);
    queryBoolAttribute(element, "allow_activate_server", options.allow_activate_server);
    readIntAttribute(element, "fixed_max_players", options.fixed_max_players);
    queryBoolAttribute(element, "show_host_menu_at_start", options.show_host_menu_at_start);

    for (const TiXmlElement* choiceElement = element->FirstChildElement("choice"); choiceElement;
         choiceElement = choiceElement->NextSiblingElement("choice")) {
        CampaignChoice choice;
        queryStringAttribute(choiceElement, "id", choice.id);
        queryStringAttribute(choiceElement, "text", choice.text);
        queryStringAttribute(choiceElement, "help", choice.help);
        readIntAttribute(choiceElement, "default", choice.default_entry);
        for (const TiXmlElement* entryElement = choiceElement->FirstChildElement("entry");
             entryElement; entryElement = entryElement->NextSiblingElement("entry")) {
            CampaignChoiceEntry entry;
            queryStringAttribute(entryElement, "text", entry.text);
            queryStringAttribute(entryElement, "help", entry.help);
            choice.entries.push_back(entry);
        }
        options.choices.push_back(choice);
    }

    // The choices above are read whether or not presets are on. With presets off the package's own
    // preset elements are ignored and the list stays as it was, so for a fresh entry the caller
    // puts the supplied ones in.
    if (!options.presets)
        return;
    for (const TiXmlElement* presetElement = element->FirstChildElement("preset"); presetElement;
         presetElement = presetElement->NextSiblingElement("preset")) {
        CampaignPreset preset;
        queryStringAttribute(presetElement, "id", preset.id);
        queryStringAttribute(presetElement, "text", preset.text);
        queryStringAttribute(presetElement, "help", preset.help);
        readFloatAttribute(presetElement, "friendly_capacity", preset.friendly_capacity);
        readFloatAttribute(presetElement, "enemy_capacity", preset.enemy_capacity);
        readFloatAttribute(presetElement, "friendly_accuracy", preset.friendly_accuracy);
        readFloatAttribute(presetElement, "enemy_accuracy", preset.enemy_accuracy);
        readFloatAttribute(presetElement, "xp_multiplier", preset.xp_multiplier);
        readFloatAttribute(presetElement, "rp_multiplier", preset.rp_multiplier);
        readFloatAttribute(presetElement, "player_damage_modifier", preset.player_damage_modifier);
        options.preset_list.push_back(preset);
    }
}

}  // namespace

// Each false return comes before the first write to the entry, so a refused package leaves it
// untouched.
bool readCampaignEntry(const std::string& configPath, const std::string& packageFolder,
                       uint64_t itemId, CampaignEntry& entry) {
    TiXmlDocument document;
    if (!loadDocument(document, configPath))
        return false;
    const TiXmlElement* package = document.FirstChildElement("package");
    if (!package)
        return false;
    bool shown = false;
    std::string script;
    queryBoolAttribute(package, "show_in_campaign_menu", shown);
    queryStringAttribute(package, "campaign_entry_script", script);
    // Naming a script is enough to be offered, even with show_in_campaign_menu set to false. The
    // flag matters only without a script: true then leads to start_campaign.as, false to a
    // refusal.
    if (!script.empty())
        shown = true;
    if (!shown)
        return false;
    if (script.empty())
        script = DEFAULT_ENTRY_SCRIPT;

    queryStringAttribute(package, "name", entry.name);
    entry.package_folder = packageFolder;
    entry.entry_script = script;
    queryStringAttribute(package, "image", entry.image);
    queryStringAttribute(package, "description", entry.description);
    if (const TiXmlElement* options = package->FirstChildElement("campaign_options"))
        readOptions(options, entry.options);
    // Runs after the options are read, so a single preset from the package keeps all four supplied
    // ones out.
    if (entry.options.preset_list.empty())
        entry.options.preset_list = suppliedPresets();
    // An id of 0 adds no item. The id goes in before the overlay walk because that walk resolves
    // paths with this list.
    if (itemId != 0)
        entry.workshop_items.push_back(itemId);
    // Opens the same config a second time, now for its overlay elements.
    collectOverlays(configPath, entry.overlays, entry.workshop_items);
    return true;
}

// Walks depth first: a name is listed before the names found in its own config. If A names B and
// C, and B names C, the walk from A gives B, C, and A's own mention of C is then skipped.
void collectOverlays(const std::string& configPath, std::vector<std::string>& overlays,
                     std::vector<uint64_t>& items) {
    if (configPath.empty())
        return;
    TiXmlDocument document;
    // The result is not checked here; a document left without a package element is reported below.
    loadDocument(document, configPath);
    const TiXmlElement* package = document.FirstChildElement("package");
    // Content names the overlays: a broken one is reported and skipped.
    if (!package) {
        log("CHECK: package element not found");
        return;
    }
    for (const TiXmlElement* overlay = package->FirstChildElement("overlay"); overlay;
         overlay = overlay->NextSiblingElement("overlay")) {
        std::string path = getAttribute(overlay, "path");
        if (path.empty() || std::find(overlays.begin(), overlays.end(), path) != overlays.end())
            continue;
        // Listed before the recursion, which is what ends a cycle. If A and B name each other, the
        // walk from A adds B, then A, then finds B present and returns.
        overlays.push_back(path);
        std::string resolved = resolvePackagePath(path, items);
        log("overlay: " + path + " found at " + resolved);
        // A path that resolves to nothing stays in the list, but there is no config to follow.
        if (!resolved.empty())
            collectOverlays(resolved + "/" + PACKAGE_CONFIG_FILE, overlays, items);
    }
}
