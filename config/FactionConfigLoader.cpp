#include "config/FactionConfigLoader.h"

void FactionConfigLoader::loadFactionFile(const std::string&, int32_t) {}
void FactionConfigLoader::createFaction(const TiXmlElement*, int32_t) {}
