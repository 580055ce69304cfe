/*
 * Turns squad_config elements into SquadConfig objects on the game's list. An element is either
 * read into a new configuration or names another file, which is loaded first through the same
 * functions and whose last touched configuration the element then amends. Tag names become ids
 * while the slots are read, so the tag table must be filled beforehand.
 */
#include "config/SquadConfig.h"

#include "app/Packages.h"
#include "config/ContentFiles.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"

#include <tinyxml.h>

void loadSquadConfigs(SquadConfigLoader* loader, const std::string& path) {
    log("loading squad configs in " + path);
    readContentFile(path, "squad_configs", "squad_config", "CHECK: squad_configs or squad_config element not found",
                    [loader](const TiXmlElement* element) { loadSquadConfigList(loader, element); });
}

void loadSquadConfigList(SquadConfigLoader* loader, const TiXmlElement* element) {
    std::vector<SquadConfig*>& configs = loader->getContent().getSquadConfigs();
    const std::string file = getAttribute(element, "file");
    if (!file.empty()) {
        SquadConfig* touched = loader->lastTouched().readFile(
            [&] { loadSquadConfigs(loader, findResourcePath(file, ContentTables::getSessionResourceGroup())); });
        // Renaming a configuration from before the file would change an
        // unrelated one.
        if (!touched) {
            log("WARNING, squad config file " + file + " added no configuration");
            return;
        }
        // Slots are appended, not replaced: a file's configuration with 4 slots, amended by an
        // element with 1 soldier, ends with 5.
        readSquadConfig(loader, element, *touched);
        return;
    }
    SquadConfig* config = new SquadConfig();
    readSquadConfig(loader, element, *config);
    // Taken before the push, so the first configuration gets 0 and the index matches the position.
    config->index = int32_t(configs.size());
    configs.push_back(config);
    loader->lastTouched().touch(config);
}

void readSquadConfig(SquadConfigLoader* loader, const TiXmlElement* element, SquadConfig& config) {
    if (queryStringAttribute(element, "name", config.name))
        logVerbose("  name: " + config.name);
    const std::map<std::string, int32_t>& tags = loader->getContent().getTagTable();
    for (const TiXmlElement* soldier = element->FirstChildElement("soldier"); soldier;
         soldier = soldier->NextSiblingElement("soldier")) {
        SquadSlot slot;
        auto lookUp = [&](const char* attribute, int32_t& id) {
            auto found = tags.find(getAttribute(soldier, attribute));
            // An unknown tag or an empty name leaves the slot's -1, so a misspelt tag accepts any
            // weapon.
            if (found != tags.end() && !found->first.empty())
                id = found->second;
        };
        lookUp("weapon1_tag", slot.weapon1TagId);
        lookUp("weapon2_tag", slot.weapon2TagId);
        logVerbose("  adding slot: " + std::to_string(slot.weapon1TagId) + " " + std::to_string(slot.weapon2TagId));
        config.slots.push_back(slot);
    }
}
