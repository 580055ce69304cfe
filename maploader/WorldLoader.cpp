#include "maploader/WorldLoader.h"

// The SVG reading comes with the map loader; until then every map uses the
// built-in terrain layers.
void WorldLoader::loadTerrainLayers(const std::string&) {}
