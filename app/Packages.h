#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Content comes in package folders below "media/packages/" ("vanilla" is the
// base). A battle's resource group holds the base package, the map's package,
// the map and the battle's packages, in that order; a name found in several
// locations stands for the one added last.

extern const char* const PACKAGES_FOLDER;
extern const char* const BASE_PACKAGE_FOLDER;
extern const char* const WORKSHOP_ITEMS_FILE;

// The full path of the last match of the name (or pattern) in the group's
// locations; empty when nothing matches or the group does not exist, and
// (with a warning) for a name that climbs out of the locations.
std::string findResourcePath(const std::string& name, const std::string& group);
// A readable file or an openable folder.
bool pathExists(const std::string& path);
// The path itself when it exists; else the path inside an installed platform
// item of the list that holds it; else the path unchanged.
std::string resolveContentPath(const std::string& path,
                               const std::vector<uint64_t>& items = std::vector<uint64_t>());
// As resolveContentPath over all subscribed platform items, adding the item in
// which the path was found to the list; an empty list then takes the ids of
// "steam_workshop_items.txt".
std::string resolvePackagePath(const std::string& path, std::vector<uint64_t>& items);
// Collects the item ids of every path; the resolved paths are not kept.
void resolvePackagePaths(const std::vector<std::string>& paths, std::vector<uint64_t>& items);
// The ids of "steam_workshop_items.txt" in the working folder, in file order.
std::vector<uint64_t> readWorkshopItems();

// Adds the package folder (ending in "/") and its content folders to the group.
void addPackageResourceLocations(const std::string& folder, const std::vector<uint64_t>& items,
                                 const std::string& group, const std::string& language);

struct MapFolder {
    std::string folder;
    std::string mapName;
    // Empty when the folder is not below "media/packages/".
    std::string packageName;
};
MapFolder splitMapFolder(const std::string& mapFolder);

// Creates the battle's resource group, adds its locations in override order
// and initialises it, parsing each script only from its last location.
void setUpSessionResources(const std::string& group, const std::string& mapFolder,
                           const std::vector<std::string>& packages,
                           const std::vector<uint64_t>& items, const std::string& language);

int32_t countResourceName(const std::vector<std::string>& names, const std::string& name);
