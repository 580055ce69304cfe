/*
 * Wraps POSIX and stream calls that test, list, copy, remove and read files and folders. Removal
 * is held to one process-wide root: paths are resolved first and then compared with it, so
 * setRemovalRoot must run before anything can be removed. The folder walks share DirectoryListing
 * and sort each entry into folder, file or neither; entries that are neither, such as links the
 * listing reports as links, are passed over.
 */
#include "core/FileUtil.h"

#include "core/Log.h"
#include "core/StringUtil.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::string removalRoot;

// Strictly beneath the root, on a path-component boundary: with the root
// /data, /data/x qualifies but /data and /database do not.
bool isBeneathRemovalRoot(const std::string& resolved) {
    if (removalRoot.empty() || resolved.size() <= removalRoot.size())
        return false;
    if (resolved.compare(0, removalRoot.size(), removalRoot) != 0)
        return false;
    // A root of "/" already ends on the boundary. For /data the character at index 5 must be a
    // slash; the size test above keeps that index in range.
    return removalRoot.back() == '/' || resolved[removalRoot.size()] == '/';
}

// Owns the open directory and closes it on every way out of a scope. Copying is barred because two
// owners would close it twice. An entry from next() holds only until the following call, and
// next() needs an open listing.
class DirectoryListing {
public:
    explicit DirectoryListing(const std::string& path) : mDir(opendir(path.c_str())) {}
    ~DirectoryListing() {
        if (mDir)
            closedir(mDir);
    }
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    bool isOpen() const { return mDir != nullptr; }
    const dirent* next() { return readdir(mDir); }

private:
    DIR* mDir;
};

bool isDotEntry(const std::string& name) { return name == "." || name == ".."; }

// An unknown type counts as a file here, so callers must ask isDirectoryEntry first, which settles
// that case with stat.
bool isFileEntry(const dirent& entry) { return entry.d_type == DT_REG || entry.d_type == DT_UNKNOWN; }

}  // namespace

std::string resolvedPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result(resolved);
    // With a null buffer realpath allocates the result with malloc, hence free and not delete.
    std::free(resolved);
    return result;
}

bool fileExists(const std::string& path) {
    std::ifstream file(path);
    return file.is_open();
}

bool directoryExists(const std::string& path) { return DirectoryListing(path).isOpen(); }

bool isDirectoryEntry(const dirent& entry, const std::string& folder) {
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    std::string full = folder;
    if (full.empty() || full.back() != '/')
        full += '/';
    full += entry.d_name;
    struct stat status;
    return stat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool createFolder(const std::string& path) {
    log("creating folder " + path);
    int result = mkdir(path.c_str(), 0700);
    // A folder that is already there is success, which lets copyFolder merge into an existing one.
    if (result == 0 || errno == EEXIST)
        return true;
    log("- failed, error " + std::to_string(result));
    return false;
}

void setRemovalRoot(const std::string& path) {
    if (path.empty()) {
        removalRoot.clear();
        return;
    }
    std::string resolved = resolvedPath(path);
    // A root that does not resolve yet is kept as given; it is compared as plain text and not
    // resolved again later.
    removalRoot = resolved.empty() ? path : resolved;
}

int32_t removeFile(const std::string& path) {
    std::string resolved = resolvedPath(path);
    if (resolved.empty() || !isBeneathRemovalRoot(resolved))
        return -1;
    return std::remove(resolved.c_str()) == 0 ? 0 : -1;
}

bool removeDirectory(const std::string& path, bool recursive) {
    log("remove directory " + path);
    {
        // This block closes the listing before the folder itself is removed.
        DirectoryListing listing(path);
        if (!listing.isOpen())
            return false;
        while (const dirent* entry = listing.next()) {
            std::string name = entry->d_name;
            // Without this the walk would recurse into the folder itself and its parent.
            if (isDotEntry(name))
                continue;
            std::string full = path + "/" + name;
            if (isDirectoryEntry(*entry, path)) {
                if (recursive)
                    removeDirectory(full, true);
            } else if (isFileEntry(*entry)) {
                // The first file that cannot be removed ends the walk; what was removed before it
                // stays removed.
                if (removeFile(full) < 0)
                    return false;
            }
        }
    }
    // The folder itself falls under the same guard as its files.
    std::string resolved = resolvedPath(path);
    // The removal root is not beneath itself, so it stays even when its files go. rmdir takes only
    // an empty folder, so one still holding sub-folders stays too, and the result is true all the
    // same.
    if (!resolved.empty() && isBeneathRemovalRoot(resolved))
        rmdir(resolved.c_str());
    return true;
}

void copyFile(const std::string& from, const std::string& to) {
    std::ifstream source(from, std::ios::binary);
    if (!source.is_open())
        return;
    // Opened only after the source, so a missing source does not truncate an existing destination.
    std::ofstream destination(to, std::ios::binary | std::ios::trunc);
    if (!destination.is_open())
        return;
    destination << source.rdbuf();
}

void copyFolder(const std::string& from, const std::string& to) {
    if (!createFolder(to))
        return;
    DirectoryListing listing(from);
    if (!listing.isOpen())
        return;
    while (const dirent* entry = listing.next()) {
        std::string name = entry->d_name;
        if (isDirectoryEntry(*entry, from)) {
            // The added slash keeps the rule that both folders end with one, on which the plain
            // joining of names relies.
            if (!isDotEntry(name))
                copyFolder(from + name + "/", to + name + "/");
        } else if (isFileEntry(*entry)) {
            copyFile(from + name, to + name);
        }
    }
}

void readLines(const std::string& path, std::vector<std::string>& out, bool warn) {
    std::ifstream file(path);
    if (!file.is_open()) {
        if (warn)
            log("WARNING, file " + path + " not found");
        return;
    }
    std::string line;
    // The state is tested before each read, so "a" and a line feed gives two lines, "a" and an
    // empty one: the first read stops at the line feed, and only the second meets the end.
    while (file.good()) {
        std::getline(file, line);
        out.push_back(trimBlanks(line));
    }
}
