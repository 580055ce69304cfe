/*
 * Builds the paths of a user's files, makes their folders, finds free names and lists saved games
 * in order. AppData does the naming and searching and gets its folders from virtual getters, which
 * AppDataLinux answers with subfolders of its base folder. Constructing an AppDataLinux also
 * registers that base as the removal root. The name searches reserve nothing, so the same name
 * comes back until its file exists.
 */
#include "app/AppData.h"

#include "core/FileUtil.h"
#include "core/Log.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <tuple>

namespace {

const char* const SAVEGAMES_FOLDER = "savegames";
const char* const REMOTE_PROFILES_FOLDER = "remote_profiles";
const char* const DEFAULT_PROFILES_FOLDER = "profiles";
const char* const DEFAULT_SAVE_STEM = "battle";
const char* const DEFAULT_SAVE_FOLDER = "_default.save";
const char* const SAVE_EXTENSION = "save";

// One lasting object, so emptyText can return a reference to it.
const std::string EMPTY_TEXT;

// The outcome is not looked at: a later file operation fails in its own way.
std::string makeFolder(const std::string& path) {
    // mkdir makes one level only, so the parent has to exist; a folder already there is left as it
    // is.
    mkdir(path.c_str(), 0700);
    return path + "/";
}

// Sort key of a saved-game folder name: the base's stem, its trailing number
// and the whole name. "battle12.save" has the stem "battle" and the number 12.
struct SaveKey {
    std::string stem;
    unsigned long long number = 0;
    std::string name;
};

SaveKey saveKey(const std::string& name) {
    SaveKey key;
    key.name = name;
    // Without a dot rfind gives npos, and the whole name becomes the base.
    std::string base = name.substr(0, name.rfind('.'));
    size_t digits = base.size();
    while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9')
        --digits;
    // A base of digits alone gives an empty stem; without trailing digits the number stays 0.
    key.stem = base.substr(0, digits);
    for (size_t i = digits; i < base.size(); ++i) {
        unsigned long long digit = static_cast<unsigned long long>(base[i] - '0');
        // A run too long for the number sorts as the largest one.
        if (key.number > (ULLONG_MAX - digit) / 10) {
            key.number = ULLONG_MAX;
            break;
        }
        key.number = key.number * 10 + digit;
    }
    return key;
}

// A strict weak ordering: stems byte-wise, then the higher number first, then
// the whole names byte-wise.
bool saveOrder(const SaveKey& a, const SaveKey& b) {
    int stems = a.stem.compare(b.stem);
    if (stems != 0)
        return stems < 0;
    // Puts battle12.save before battle3.save, which a byte-wise order would not guarantee for
    // other numbers.
    if (a.number != b.number)
        return a.number > b.number;
    // Equal numbers can be written differently: battle07.save and battle7.save tie until here, and
    // battle07.save comes first.
    return a.name < b.name;
}

}  // namespace

AppData::AppData() : mProfilesFolderName(DEFAULT_PROFILES_FOLDER) {}

AppData::~AppData() = default;

const std::string& AppData::emptyText() const { return EMPTY_TEXT; }

std::string AppData::path(const std::string& name) const { return baseFolder() + name; }

std::string AppData::settingsPath() const { return path(SETTINGS_FILE); }

std::string AppData::nextSaveName(const std::string& stem) const {
    std::string prefix = stem.empty() ? DEFAULT_SAVE_STEM : stem;
    std::string folder = savegamesFolder();
    for (int32_t number = 0; number <= MAX_SAVE_NUMBER; ++number) {
        std::string candidate = prefix + std::to_string(number) + "." + SAVE_EXTENSION;
        // The folder itself may exist: without its game file the name is still handed out.
        if (!fileExists(folder + candidate + "/" + SAVE_GAME_FILE))
            return candidate;
    }
    log("ERROR, savegame folder full - remove some existing games");
    return std::string();
}

std::string AppData::uniqueFilePath(const std::string& prefix, const std::string& extension) const {
    for (int32_t number = 0; number <= MAX_UNIQUE_FILE_NUMBER; ++number) {
        std::string candidate = path(prefix + std::to_string(number) + "." + extension);
        if (!fileExists(candidate))
            return candidate;
    }
    return std::string();
}

void AppData::listSaves(std::vector<std::string>& names) const {
    // Cleared first, so a folder that cannot be opened gives an empty list.
    names.clear();
    std::string folder = savegamesFolder();
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    std::vector<SaveKey> keys;
    while (const dirent* entry = readdir(directory)) {
        if (!isDirectoryEntry(*entry, folder))
            continue;
        std::string name = entry->d_name;
        if (name == DEFAULT_SAVE_FOLDER)
            continue;
        size_t dot = name.rfind('.');
        // The text after the last dot must match exactly, so battle1.save.old is skipped.
        if (dot == std::string::npos || name.compare(dot + 1, std::string::npos, SAVE_EXTENSION) != 0)
            continue;
        // The name is split once here rather than in each comparison of the sort.
        keys.push_back(saveKey(name));
    }
    closedir(directory);
    std::sort(keys.begin(), keys.end(), saveOrder);
    for (const SaveKey& key : keys)
        names.push_back(key.name);
}

void AppData::setProfilesFolderName(const std::string& name) {
    log("profile folder = " + name);
    // Takes effect at the next profilesFolder call; a folder under the former name is not moved.
    mProfilesFolderName = name;
}

void AppData::registerBaseFolder() const {
    // The file helpers resolve the folder; the empty base is the working folder.
    const std::string& base = baseFolder();
    setRemovalRoot(base.empty() ? "." : base);
}

// Called here and not in AppData's constructor, where baseFolder is still pure virtual and
// mBaseFolder does not exist yet.
AppDataLinux::AppDataLinux() { registerBaseFolder(); }

std::string AppDataLinux::savegamesFolder() const { return makeFolder(path(SAVEGAMES_FOLDER)); }

std::string AppDataLinux::remoteProfilesFolder() const {
    return makeFolder(path(REMOTE_PROFILES_FOLDER));
}

std::string AppDataLinux::profilesFolder() const { return makeFolder(path(profilesFolderName())); }

void AppDataLinux::makeSavegameFolder(const std::string& name) const {
    // savegamesFolder creates the parent first, which the one-level mkdir needs.
    makeFolder(savegamesFolder() + name);
}

void AppDataLinux::makeRemoteProfileFolder(const std::string& name) const {
    makeFolder(remoteProfilesFolder() + name);
}

std::unique_ptr<AppData> createAppData() { return std::make_unique<AppDataLinux>(); }
