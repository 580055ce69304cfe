#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Knows where the server keeps what it reads and writes per user: every path
// is the base folder followed by a name. The folder getters create their
// folder (mode 0700) on every call and return it followed by "/".
class AppData {
public:
    AppData();
    virtual ~AppData();
    AppData(const AppData&) = delete;
    AppData& operator=(const AppData&) = delete;

    virtual const std::string& emptyText() const;
    // Empty, or a folder ending in "/".
    virtual const std::string& baseFolder() const = 0;
    virtual std::string savegamesFolder() const = 0;
    virtual std::string remoteProfilesFolder() const = 0;
    virtual std::string profilesFolder() const = 0;
    virtual void makeSavegameFolder(const std::string& name) const = 0;
    virtual void makeRemoteProfileFolder(const std::string& name) const = 0;

    std::string path(const std::string& name) const;
    std::string settingsPath() const;
    // The first stem + number + ".save" without a readable "game.xml" ("battle"
    // when the stem is empty); empty, with an error logged, when all are taken.
    std::string nextSaveName(const std::string& stem) const;
    // The first base + prefix + number + "." + extension that is not a readable
    // file; empty when none of the numbers is free.
    std::string uniqueFilePath(const std::string& prefix, const std::string& extension) const;
    // The saved-game folders, in save order: by stem, the highest number
    // first, then by name.
    void listSaves(std::vector<std::string>& names) const;
    void setProfilesFolderName(const std::string& name);
    // Files may be removed only below the base folder (the working folder
    // when the base is empty).
    void registerBaseFolder() const;

    // Files of the server's own in the base folder and a save's folder.
    static constexpr const char* SETTINGS_FILE = "settings.xml";
    static constexpr const char* CONFIG_FILE = "config.xml";
    static constexpr const char* SAVE_GAME_FILE = "game.xml";
    static constexpr int32_t MAX_SAVE_NUMBER = 999;
    static constexpr int32_t MAX_UNIQUE_FILE_NUMBER = 254;

protected:
    const std::string& profilesFolderName() const { return mProfilesFolderName; }

private:
    std::string mProfilesFolderName;
};

class AppDataLinux : public AppData {
public:
    AppDataLinux();

    const std::string& baseFolder() const override { return mBaseFolder; }
    std::string savegamesFolder() const override;
    std::string remoteProfilesFolder() const override;
    std::string profilesFolder() const override;
    void makeSavegameFolder(const std::string& name) const override;
    void makeRemoteProfileFolder(const std::string& name) const override;

private:
    std::string mBaseFolder;
};

// The platform's user data folders, owned by the caller.
std::unique_ptr<AppData> createAppData();
