#include "config/StaticObjectConfigLoader.h"

#include "core/Log.h"

void loadStaticObjects(StaticObjectConfigLoader* loader, const std::string& path) {
    loadStaticObjectsFile(loader, path);
}

void loadStaticObjectsFile(StaticObjectConfigLoader*, const std::string& path) {
    log("loading static objects in " + path);
    // Until content configuration is built the file adds no specifications:
    // the game keeps only its default one.
}
