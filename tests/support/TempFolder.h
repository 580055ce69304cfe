#pragma once

#include <string>

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away. Optionally made the working folder for the
// object's lifetime (the server resolves its user files against it).
class TempFolder {
public:
    explicit TempFolder(bool enter = false);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return mPath; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes a file below the folder, creating its parent folders.
    void write(const std::string& name, const std::string& content) const;

    // The working folder before this one was entered; empty when not entered.
    const std::string& previousWorkingFolder() const { return mPreviousWorkingFolder; }

private:
    std::string mPath;
    std::string mPreviousWorkingFolder;
};

// A fresh working folder for a test that runs a game: the user files the
// game reads and writes there (settings, summary profile, profiles, saves)
// start empty and leave nothing behind, while "media" links to the content
// of the folder the test was started in.
class GameWorkingFolder : public TempFolder {
public:
    GameWorkingFolder();
};

// The whole content of a file, or the empty text when it cannot be read.
std::string readFileText(const std::string& path);

}  // namespace TestSupport
