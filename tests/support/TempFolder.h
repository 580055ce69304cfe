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

private:
    std::string mPath;
    std::string mPreviousWorkingFolder;
};

// The whole content of a file, or the empty text when it cannot be read.
std::string readFileText(const std::string& path);

}  // namespace TestSupport
