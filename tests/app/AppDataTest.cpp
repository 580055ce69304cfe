/*
 * Runs the data folder code inside a temporary working folder and checks both the returned strings
 * and what is on disk afterwards. Each test makes its folder before anything else touches a
 * relative path, since names such as "profiles/" resolve against the working folder. Save and file
 * numbers are driven to their upper limits, where an empty string is the answer.
 */
#include "app/AppData.h"

#include "core/FileUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Masks off the file type bits so the result compares directly with an octal mode. A path that
// can't be read gives 0, which fails any comparison with 0700.
mode_t permissions(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 0777;
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

TEST(AppData, PathsAreRelativeToTheWorkingFolderAndFoldersAreMadeOnDemand) {
    TestSupport::TempFolder folder(true);
    TestSupport::LogCapture capture;
    std::unique_ptr<AppData> data = createAppData();
    EXPECT_EQ("", data->baseFolder());
    EXPECT_EQ("settings.xml", data->settingsPath());
    EXPECT_EQ("config.xml", data->path("config.xml"));
    EXPECT_EQ("", data->emptyText());
    // Must come before profilesFolder(), because asking for the path is what creates the folder.
    EXPECT_FALSE(isFolder("profiles"));
    EXPECT_EQ("profiles/", data->profilesFolder());
    EXPECT_TRUE(isFolder("profiles"));
    EXPECT_EQ(0700u, permissions("profiles"));
    EXPECT_EQ("remote_profiles/", data->remoteProfilesFolder());
    EXPECT_EQ(0700u, permissions("remote_profiles"));

    data->setProfilesFolderName("other");
    EXPECT_TRUE(capture.contains("profile folder = other"));
    EXPECT_EQ("other/", data->profilesFolder());

    // Nothing has made "savegames" yet in this test, so the call has to create the parent as well,
    // with the same owner-only mode.
    data->makeSavegameFolder("battle3.save");
    EXPECT_EQ(0700u, permissions("savegames"));
    EXPECT_EQ(0700u, permissions("savegames/battle3.save"));
    data->makeRemoteProfileFolder("peer");
    EXPECT_TRUE(isFolder("remote_profiles/peer"));
}

TEST(AppData, FilesMayBeRemovedOnlyBelowTheWorkingFolder) {
    TestSupport::TempFolder outside;
    outside.write("keep.txt", "x");
    // Made after the other folder and with true, so this one is the working folder and the first
    // lies outside it.
    TestSupport::TempFolder folder(true);
    folder.write("profiles/a.profile", "x");
    std::unique_ptr<AppData> data = createAppData();
    EXPECT_EQ(0, removeFile("profiles/a.profile"));
    EXPECT_FALSE(fileExists("profiles/a.profile"));
    EXPECT_EQ(-1, removeFile(outside.file("keep.txt")));
    EXPECT_TRUE(fileExists(outside.file("keep.txt")));
}

TEST(AppData, NextSaveNameTakesTheFirstNumberWithoutAGame) {
    TestSupport::TempFolder folder(true);
    TestSupport::LogCapture capture;
    std::unique_ptr<AppData> data = createAppData();
    EXPECT_EQ("battle0.save", data->nextSaveName(""));
    folder.write("savegames/battle0.save/game.xml", "<savegame/>");
    folder.write("savegames/battle2.save/game.xml", "<savegame/>");
    // Numbers 0 and 2 are taken, so the gap at 1 is chosen rather than 3, one past the highest.
    EXPECT_EQ("battle1.save", data->nextSaveName(""));
    // A folder without its game counts as free.
    folder.write("savegames/camp0.save/notes.txt", "x");
    EXPECT_EQ("camp0.save", data->nextSaveName("camp"));

    // The limit itself is a usable number, hence <=. Stopping one short would leave a free name.
    for (int32_t i = 0; i <= AppData::MAX_SAVE_NUMBER; ++i)
        folder.write("savegames/full" + std::to_string(i) + ".save/game.xml", "");
    EXPECT_EQ("", data->nextSaveName("full"));
    EXPECT_TRUE(capture.contains("ERROR, savegame folder full - remove some existing games"));
}

TEST(AppData, ListSavesGivesSaveFoldersInSaveOrder) {
    TestSupport::TempFolder folder(true);
    std::unique_ptr<AppData> data = createAppData();
    // A leftover name shows that the list is cleared even when there are no saves.
    std::vector<std::string> names = {"stale"};
    data->listSaves(names);
    EXPECT_TRUE(names.empty());

    for (const char* name : {"b9.save", "b10.save", "b.save", "a.save", "_default.save"})
        folder.write(std::string("savegames/") + name + "/game.xml", "");
    folder.write("savegames/c.save", "a plain file");
    data->listSaves(names);
    // Stems sort upwards, numbers within a stem downwards, and a name without a number comes after
    // its numbered ones: b10, b9, b. The plain file c.save and the _default.save folder are left
    // out.
    EXPECT_EQ((std::vector<std::string>{"a.save", "b10.save", "b9.save", "b.save"}), names);

    // A bare number has an empty stem; equal numbers fall back to the name.
    for (const char* name : {"b09.save", "12.save", "notes", "x.saved", "n99999999999999999999.save"})
        folder.write(std::string("savegames/") + name + "/game.xml", "");
    data->listSaves(names);
    // b09 and b9 both count as 9, so the names decide and '0' sorts before '9'. The number too
    // long for an integer must still be listed.
    EXPECT_EQ((std::vector<std::string>{"12.save", "a.save", "b10.save", "b09.save", "b9.save",
                                        "b.save", "n99999999999999999999.save"}),
              names);
}

TEST(AppData, UniqueFilePathCountsFromZero) {
    TestSupport::TempFolder folder(true);
    std::unique_ptr<AppData> data = createAppData();
    EXPECT_EQ("shot0.png", data->uniqueFilePath("shot", "png"));
    folder.write("shot0.png", "");
    folder.write("shot1.png", "");
    EXPECT_EQ("shot2.png", data->uniqueFilePath("shot", "png"));
    // Inclusive again: every number up to the limit has to be taken before the result is empty.
    for (int32_t i = 0; i <= AppData::MAX_UNIQUE_FILE_NUMBER; ++i)
        folder.write("full" + std::to_string(i) + ".txt", "");
    EXPECT_EQ("", data->uniqueFilePath("full", "txt"));
}
