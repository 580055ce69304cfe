/*
 * Finds content on disk and builds a session's Ogre resource group from it. A path is tried as
 * given first and then inside installed workshop items. Setting up a session splits the map folder
 * into package and map name, adds locations from the base package up to the session's own
 * packages, and initialises the group last, when its scripts are parsed. The order of the added
 * locations decides which of several files with the same name is used, so moving a call changes
 * the content.
 */
#include "app/Packages.h"

#include "app/ScriptSkipper.h"
#include "app/commands/Command.h"
#include "app/headless/PlatformService.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/TextConverter.h"

#include <OgreArchive.h>
#include <OgreException.h>
#include <OgreResourceGroupManager.h>

#include <algorithm>

const char* const PACKAGES_FOLDER = "media/packages/";
const char* const BASE_PACKAGE_FOLDER = "media/packages/vanilla/";
const char* const WORKSHOP_ITEMS_FILE = "steam_workshop_items.txt";

namespace {

const char* const LOCATION_TYPE = "FileSystem";

// The content folders of a package, after the package folder itself; the
// language's own folder follows them.
const char* const PACKAGE_SUBFOLDERS[] = {
    "factions", "fonts",          "models",      "names",     "sounds",
    "textures", "weapons",        "vehicles",    "items",     "calls",
    "grenades", "projectiles",    "static_objects", "scripts", "scripts.legacy",
    "custom_matches", "languages",
};

// The false turns off recursion: files in subfolders are not found through their parent, which is
// why each content folder is added as a location of its own.
void addLocation(const std::string& location, const std::string& group) {
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(location, LOCATION_TYPE, group,
                                                                   false);
}

// Removes the listener however the group's initialisation ends.
class ListenerRegistration {
public:
    explicit ListenerRegistration(Ogre::ResourceGroupListener& listener) : mListener(listener) {
        Ogre::ResourceGroupManager::getSingleton().addResourceGroupListener(&mListener);
    }
    ~ListenerRegistration() {
        Ogre::ResourceGroupManager::getSingleton().removeResourceGroupListener(&mListener);
    }
    // A copy would remove the same listener a second time when destroyed.
    ListenerRegistration(const ListenerRegistration&) = delete;
    ListenerRegistration& operator=(const ListenerRegistration&) = delete;

private:
    Ogre::ResourceGroupListener& mListener;
};

}  // namespace

std::string findResourcePath(const std::string& name, const std::string& group) {
    // The pointer form gives null while the engine has no resource manager, so an early lookup
    // returns an empty path.
    Ogre::ResourceGroupManager* manager = Ogre::ResourceGroupManager::getSingletonPtr();
    // Group names come from content and the metagame: an unknown one finds
    // nothing instead of raising the engine's exception.
    if (!manager || !manager->resourceGroupExists(group))
        return std::string();
    // The engine would search a folder the name climbs to.
    if (!isContainedPath(name)) {
        log("WARNING, file reference outside the content folders skipped, " + name);
        return std::string();
    }
    Ogre::FileInfoListPtr matches = manager->findResourceFileInfo(group, name, false);
    std::string result;
    // There is no early exit: each match overwrites the one before, so a file in the base package
    // gives way to its namesake in a package added later.
    for (const Ogre::FileInfo& match : *matches) {
        std::string path = match.archive ? match.archive->getName() : std::string();
        // Package folders are added with a trailing slash and their subfolders without one; this
        // yields exactly one separator for both.
        if (!path.empty() && path.back() != '/')
            path += "/";
        path += match.filename;
        logVerbose("path: " + path);
        result = path;
    }
    return result;
}

bool pathExists(const std::string& path) { return fileExists(path) || directoryExists(path); }

std::string resolveContentPath(const std::string& path, const std::vector<uint64_t>& items) {
    if (pathExists(path))
        return path;
    // The order of the list decides between items that hold the same path: the first hit returns.
    // Ids that are not subscribed or not installed here are passed over, so a list may name items
    // this machine lacks.
    if (platformAvailable()) {
        PlatformService platform;
        const std::vector<uint64_t>& subscribed = platform.subscribedItems();
        for (uint64_t item : items) {
            if (std::find(subscribed.begin(), subscribed.end(), item) == subscribed.end() ||
                !platform.isItemInstalled(item))
                continue;
            std::string candidate = platform.itemFolder(item) + "/" + path;
            if (pathExists(candidate))
                return candidate;
        }
    }
    // A path found nowhere looks the same as one found as given, so a caller that cares must test
    // for existence itself, as the session set-up does for its packages.
    return path;
}

std::string resolvePackagePath(const std::string& path, std::vector<uint64_t>& items) {
    std::string result = path;
    if (!pathExists(path)) {
        logVerbose("path " + path + " doesn't exist");
        if (platformAvailable()) {
            PlatformService platform;
            const std::vector<uint64_t>& subscribed = platform.subscribedItems();
            logVerbose(std::to_string(subscribed.size()) + " workshop items subscribed");
            for (uint64_t item : subscribed) {
                if (!platform.isItemInstalled(item))
                    continue;
                std::string candidate = platform.itemFolder(item) + "/" + path;
                logVerbose("trying " + candidate);
                if (pathExists(candidate)) {
                    logVerbose("  is ok");
                    result = candidate;
                    // Several paths may resolve into one item; the check keeps its id in the list
                    // once.
                    if (std::find(items.begin(), items.end(), item) == items.end())
                        items.push_back(item);
                    break;
                }
                logVerbose("  not found");
            }
        } else {
            log("Steam not ok");
        }
    }
    // This runs even when the path was found as given. Over several paths starting with an empty
    // list, the order matters: if the first exists as given, the file's ids are loaded and later
    // finds are appended; if the first is found in an item, the list is no longer empty and the
    // file is not read.
    if (items.empty())
        items = readWorkshopItems();
    return result;
}

void resolvePackagePaths(const std::vector<std::string>& paths, std::vector<uint64_t>& items) {
    for (const std::string& path : paths)
        resolvePackagePath(path, items);
}

std::vector<uint64_t> readWorkshopItems() {
    std::vector<std::string> lines;
    readLines(WORKSHOP_ITEMS_FILE, lines, false);
    std::vector<uint64_t> items;
    for (const std::string& line : lines) {
        uint64_t item = 0;
        // Lines that do not parse as a number, and the id 0, are skipped without a message.
        if (TextConverter::tryParseUInt64(line, item) && item != 0)
            items.push_back(item);
    }
    return items;
}

void addPackageResourceLocations(const std::string& folder, const std::vector<uint64_t>& items,
                                 const std::string& group, const std::string& language) {
    log("adding package resource location " + folder);
    // The folder is resolved once and the subfolder names are appended to the result, so a package
    // comes wholly from one place: a subfolder missing there is not looked for in another item.
    std::string root = resolveContentPath(folder, items);
    addLocation(root, group);
    for (const char* subfolder : PACKAGE_SUBFOLDERS)
        addLocation(root + subfolder, group);
    // Added last so that a translated file replaces its namesake in the package's other folders.
    addLocation(root + "languages/" + language, group);
}

// For example, "media/packages/vanilla/maps/map1" gives the map name "map1" and the package name
// "vanilla". A trailing slash would leave the map name empty.
MapFolder splitMapFolder(const std::string& mapFolder) {
    MapFolder result;
    result.folder = mapFolder;
    size_t lastSlash = mapFolder.rfind('/');
    result.mapName = lastSlash == std::string::npos ? mapFolder : mapFolder.substr(lastSlash + 1);
    const std::string prefix = PACKAGES_FOLDER;
    // A folder elsewhere, or an empty one, still returns its map name but no package name, which
    // makes the session set-up leave out the layers that depend on the map's package.
    if (mapFolder.compare(0, prefix.size(), prefix) != 0) {
        log("WARNING, map folder " + mapFolder + " is not in " + prefix);
        return result;
    }
    // Without a further slash the rest of the text is the package name: "media/packages/foo" gives
    // "foo" for both package and map.
    size_t end = mapFolder.find('/', prefix.size());
    result.packageName = mapFolder.substr(prefix.size(), end == std::string::npos
                                                             ? std::string::npos
                                                             : end - prefix.size());
    return result;
}

void setUpSessionResources(const std::string& group, const std::string& mapFolder,
                           const std::vector<std::string>& packages,
                           const std::vector<uint64_t>& items, const std::string& language) {
    Ogre::ResourceGroupManager& manager = Ogre::ResourceGroupManager::getSingleton();
    // A session that was not torn down leaves its group behind; its locations
    // must not mix with this session's.
    if (manager.resourceGroupExists(group))
        manager.destroyResourceGroup(group);
    manager.createResourceGroup(group, true);

    MapFolder map = splitMapFolder(mapFolder);
    const std::string& package = map.packageName;
    addPackageResourceLocations(BASE_PACKAGE_FOLDER, items, group, language);
    if (!package.empty()) {
        std::string packageFolder = PACKAGES_FOLDER + package + "/";
        // A map of the base package would otherwise add the same locations twice.
        if (packageFolder != BASE_PACKAGE_FOLDER)
            addPackageResourceLocations(packageFolder, items, group, language);
        // The translated map files go in before the map folder, so the map folder wins where both
        // hold a name.
        addLocation(resolveContentPath(packageFolder + "languages/" + language + "/maps/" +
                                           map.mapName,
                                       items),
                    group);
    }
    if (!mapFolder.empty())
        addLocation(resolveContentPath(mapFolder, items), group);

    for (const std::string& entry : packages) {
        // Entries carry no trailing slash; one whose folder is found neither as given nor in an
        // item is dropped without a message.
        if (!directoryExists(resolveContentPath(entry, items)))
            continue;
        addPackageResourceLocations(entry + "/", items, group, language);
        if (package.empty())
            continue;
        // A package can carry changes meant for one other package: with the entry
        // "media/packages/mod" and a map from "vanilla", this is
        // "media/packages/mod/packages/vanilla/". Coming after the entry's general folders, these
        // files take precedence over them.
        std::string overrides = entry + "/packages/" + package + "/";
        addPackageResourceLocations(overrides, items, group, language);
        if (!map.mapName.empty())
            addLocation(resolveContentPath(overrides + "maps/" + map.mapName, items), group);
    }

    ScriptSkipper skipper(group);
    // Must be in place before the group is initialised, when the engine reports scripts to its
    // listeners. Declared after the skipper, it is destroyed first, so the engine drops the
    // listener while it still exists.
    ListenerRegistration registration(skipper);
    // Scripts come from content: one that the engine rejects (a name defined
    // twice, for one) is reported and the session goes on without the rest.
    try {
        // Only the initialisation is guarded: an engine exception raised while adding the
        // locations above reaches the caller.
        manager.initialiseResourceGroup(group);
    } catch (const Ogre::Exception& e) {
        log("ERROR, resource group " + group + " initialisation failed: " + e.getDescription());
    }
}

int32_t countResourceName(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int32_t>(std::count(names.begin(), names.end(), name));
}
