#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct dirent;

// The absolute canonical path, or the empty text when it does not resolve.
std::string resolvedPath(const std::string& path);
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// Whether a listing entry of the folder is a folder, asking the file system
// when the listing gives no type.
bool isDirectoryEntry(const dirent& entry, const std::string& folder);

// Makes the folder with mode 0700; true when it exists afterwards.
bool createFolder(const std::string& path);

// Files are removed only strictly beneath the removal root. The root is
// resolved when it is set; while none is set every removal is refused.
void setRemovalRoot(const std::string& path);
// 0 when the file was removed, -1 when it was not (refused, unresolvable or
// failed).
int32_t removeFile(const std::string& path);
// Removes the folder's files (and, when recursive, its sub-folders) and then
// the folder itself when it is empty. False when the folder cannot be listed
// or a file in it could not be removed.
bool removeDirectory(const std::string& path, bool recursive);

void copyFile(const std::string& from, const std::string& to);
// Both folders end with "/".
void copyFolder(const std::string& from, const std::string& to);

// Appends the file's lines, trimmed of blanks, tabs and carriage returns. A
// file ending with a line feed (or an empty file) gives a last empty line.
void readLines(const std::string& path, std::vector<std::string>& out, bool warn);
