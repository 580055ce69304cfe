#pragma once

#include "config/ContentFiles.h"

#include <cstdint>
#include <string>
#include <vector>

class ContentTables;
class TiXmlElement;

// The weapon tags one member of a squad should carry; -1 accepts any weapon.
struct SquadSlot {
    int32_t weapon1TagId = -1;
    int32_t weapon2TagId = -1;
};

// A named list of soldier slots; its index is its position in the game's
// list.
class SquadConfig {
public:
    SquadConfig() = default;
    SquadConfig(const SquadConfig&) = delete;
    SquadConfig& operator=(const SquadConfig&) = delete;

    int32_t getIndex() const { return index; }

    int32_t index = 0;
    std::string name = "untitled";
    std::vector<SquadSlot> slots;
};

// Reads squad configuration files into the game's list.
class SquadConfigLoader {
public:
    explicit SquadConfigLoader(ContentTables& content) : mContent(content) {}
    ~SquadConfigLoader() = default;
    SquadConfigLoader(const SquadConfigLoader&) = delete;
    SquadConfigLoader& operator=(const SquadConfigLoader&) = delete;

    ContentTables& getContent() const { return mContent; }
    LastTouchedRecord<SquadConfig>& lastTouched() { return mLastTouched; }

private:
    ContentTables& mContent;
    LastTouchedRecord<SquadConfig> mLastTouched;
};

// A file without squad_configs or squad_config stops the program.
void loadSquadConfigs(SquadConfigLoader* loader, const std::string& path);
// A new configuration, or with a file the amendment of the last one it touched.
void loadSquadConfigList(SquadConfigLoader* loader, const TiXmlElement* element);
// Name and slots; tag names are looked up, never registered.
void readSquadConfig(SquadConfigLoader* loader, const TiXmlElement* element, SquadConfig& config);
