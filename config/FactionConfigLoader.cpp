#include "config/FactionConfigLoader.h"

void FactionConfigLoader::loadFactionFile(const std::string&, int32_t) {}
void FactionConfigLoader::createFaction(const TiXmlElement*, int32_t) {}
void FactionConfigLoader::loadFactionResources(const std::string&, int32_t) {}
void FactionConfigLoader::loadFactionResourcesElement(const TiXmlElement*, int32_t) {}
void FactionConfigLoader::loadFactionSoldiers(const std::string&, int32_t, int32_t&) {}
void FactionConfigLoader::readSoldierGroups(const TiXmlElement*, int32_t, int32_t&) {}
