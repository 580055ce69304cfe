/*
 * Creates a uniquely named folder per object, optionally makes it the process-wide working folder,
 * and undoes both on destruction. Since each entered folder returns to the one before it, nested
 * ones must go away in reverse order.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace TestSupport {

TempFolder::TempFolder(bool enter) {
    std::string pattern = (fs::temp_directory_path() / "zkt_test_XXXXXX").string();
    // mkdtemp replaces the six X in the buffer itself, so the pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
    if (enter) {
        mPreviousWorkingFolder = fs::current_path().string();
        fs::current_path(mPath);
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Leaves the folder before deleting it, so that the process does not stay in a removed
    // directory.
    if (!mPreviousWorkingFolder.empty())
        fs::current_path(mPreviousWorkingFolder, ignored);
    // A symbolic link is removed without being followed, so the content behind "media" survives.
    fs::remove_all(mPath, ignored);
}

GameWorkingFolder::GameWorkingFolder() : TempFolder(true) {
    fs::create_directory_symlink(fs::path(previousWorkingFolder()) / "media", fs::path(path()) / "media");
}

std::string TempFolder::file(const std::string& name) const { return mPath + "/" + name; }

void TempFolder::write(const std::string& name, const std::string& content) const {
    fs::path target = fs::path(mPath) / name;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << content;
}

std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace TestSupport
