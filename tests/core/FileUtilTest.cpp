/*
 * Checks the file helpers on real files inside a TempFolder: reading lines, creating folders,
 * removing and copying. Removal depends on a root registered through setRemovalRoot, which stays
 * in force between calls, so tests set it through a guard object. Paths outside that root must be
 * refused and their files left in place.
 */
#include "core/FileUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using TestSupport::TempFolder;

namespace {

// Registers a removal root for one test and clears it afterwards.
struct RemovalRoot {
    // The root outlives any single call, so a test that left it set would change what later tests
    // may remove.
    explicit RemovalRoot(const std::string& path) { setRemovalRoot(path); }
    ~RemovalRoot() { setRemovalRoot(""); }
};

}  // namespace

TEST(FileUtil, ReadLinesAppendsTrimmedLines) {
    struct Case {
        const char* content;
        std::vector<std::string> expected;
    };
    // Every line break starts a new line, so a final one leaves an empty last entry and an empty
    // file gives one empty line. Trimming removes the carriage return and outer blanks but keeps
    // the space in "b c".
    const Case cases[] = {
        {"a\nb\n", {"keep", "a", "b", ""}},
        {"a\nb", {"keep", "a", "b"}},
        {"", {"keep", ""}},
        {"  a \t\r\n\tb c \r\n", {"keep", "a", "b c", ""}},
        {"\n\n", {"keep", "", "", ""}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        folder.write("lines.txt", c.content);
        // The existing entry shows that lines are appended and the vector is not cleared.
        std::vector<std::string> lines = {"keep"};
        readLines(folder.file("lines.txt"), lines, true);
        EXPECT_EQ(c.expected, lines) << c.content;
    }
}

TEST(FileUtil, ReadLinesOfAMissingFileWarnsOnlyWhenAsked) {
    TestSupport::LogCapture capture;
    TempFolder folder;
    std::vector<std::string> lines = {"keep"};
    readLines(folder.file("missing.txt"), lines, false);
    EXPECT_TRUE(capture.lines().empty());
    readLines(folder.file("missing.txt"), lines, true);
    EXPECT_EQ((std::vector<std::string>{"keep"}), lines);
    EXPECT_TRUE(capture.contains("WARNING, file " + folder.file("missing.txt") + " not found"));
}

TEST(FileUtil, ExistenceAndFolderCreation) {
    TestSupport::LogCapture capture;
    TempFolder folder;
    folder.write("file.txt", "x");
    EXPECT_TRUE(fileExists(folder.file("file.txt")));
    EXPECT_FALSE(fileExists(folder.file("none.txt")));
    EXPECT_TRUE(directoryExists(folder.path()));
    EXPECT_FALSE(directoryExists(folder.file("file.txt")));

    const std::string made = folder.file("made");
    EXPECT_TRUE(createFolder(made));
    // Creating a folder that already exists also counts as success.
    EXPECT_TRUE(createFolder(made));
    struct stat status;
    ASSERT_EQ(0, stat(made.c_str(), &status));
    // The low nine bits are the permissions: everything for the owner, nothing for group and
    // others.
    EXPECT_EQ(0700u, status.st_mode & 0777u);
    EXPECT_TRUE(capture.contains("creating folder " + made));

    // Missing parents are not created along the way.
    EXPECT_FALSE(createFolder(folder.file("no/such/parent")));
    EXPECT_TRUE(capture.contains("- failed, error -1"));
}

TEST(FileUtil, RemovalIsRefusedOutsideTheRoot) {
    TempFolder folder;
    folder.write("data/inside.txt", "x");
    folder.write("database/outside.txt", "x");
    folder.write("other.txt", "x");

    // No root registered: nothing goes.
    EXPECT_EQ(-1, removeFile(folder.file("data/inside.txt")));
    EXPECT_TRUE(fileExists(folder.file("data/inside.txt")));

    RemovalRoot root(folder.file("data"));
    struct Case {
        std::string path;
        int32_t result;
        bool remains;
    };
    // database begins with the same letters as data, so comparing plain text prefixes would
    // wrongly accept it. The path with .. starts inside the root but resolves outside it, and the
    // root itself may not be removed as a file. A missing file gives -1 too, with nothing
    // remaining because it never existed.
    const Case cases[] = {
        {folder.file("other.txt"), -1, true},
        {folder.file("database/outside.txt"), -1, true},
        {folder.file("data/../other.txt"), -1, true},
        {folder.file("data/missing.txt"), -1, false},
        {folder.file("data"), -1, true},
        {folder.file("data/inside.txt"), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, removeFile(c.path)) << c.path;
        EXPECT_EQ(c.remains, fileExists(c.path) || directoryExists(c.path)) << c.path;
    }
}

TEST(FileUtil, RemovalFollowsALinkOnlyToWhereItResolves) {
    TempFolder folder;
    folder.write("data/keep.txt", "x");
    folder.write("outside.txt", "x");
    // The link lies inside the root but points to a file outside it, so removal has to judge the
    // resolved path.
    ASSERT_EQ(0, symlink(folder.file("outside.txt").c_str(), folder.file("data/link").c_str()));
    RemovalRoot root(folder.file("data"));
    EXPECT_EQ(-1, removeFile(folder.file("data/link")));
    EXPECT_TRUE(fileExists(folder.file("outside.txt")));
}

TEST(FileUtil, RemoveDirectoryWithAndWithoutRecursion) {
    TestSupport::LogCapture capture;
    TempFolder folder;
    RemovalRoot root(folder.path());
    folder.write("flat/a.txt", "x");
    folder.write("flat/sub/b.txt", "x");
    // Without recursion only the files directly in the folder go. The sub folder keeps the folder
    // itself in place, and the call still reports success.
    EXPECT_TRUE(removeDirectory(folder.file("flat"), false));
    EXPECT_FALSE(fileExists(folder.file("flat/a.txt")));
    EXPECT_TRUE(fileExists(folder.file("flat/sub/b.txt")));
    EXPECT_TRUE(directoryExists(folder.file("flat")));
    EXPECT_TRUE(capture.contains("remove directory " + folder.file("flat")));

    EXPECT_TRUE(removeDirectory(folder.file("flat"), true));
    EXPECT_FALSE(directoryExists(folder.file("flat")));
    // The folder is already gone, so a second removal reports failure.
    EXPECT_FALSE(removeDirectory(folder.file("flat"), true));
}

TEST(FileUtil, RemoveDirectoryOutsideTheRootLeavesEverything) {
    TestSupport::LogCapture capture;
    TempFolder folder;
    folder.write("kept/a.txt", "x");
    RemovalRoot root(folder.file("elsewhere"));
    EXPECT_FALSE(removeDirectory(folder.file("kept"), true));
    EXPECT_TRUE(fileExists(folder.file("kept/a.txt")));
}

TEST(FileUtil, CopyFolderCopiesFilesAndSubFolders) {
    TestSupport::LogCapture capture;
    TempFolder folder;
    // The explicit length keeps the leading zero byte, which would otherwise end the text at once.
    folder.write("from/a.bin", std::string("\0\x01\xFF", 3));
    folder.write("from/sub/b.txt", "b");
    copyFolder(folder.file("from/"), folder.file("to/"));
    EXPECT_EQ(std::string("\0\x01\xFF", 3), TestSupport::readFileText(folder.file("to/a.bin")));
    EXPECT_EQ("b", TestSupport::readFileText(folder.file("to/sub/b.txt")));

    folder.write("short.txt", "new");
    folder.write("long.txt", "older and longer");
    // The target is longer than the source, so it has to be cut: overwriting only the first three
    // characters would leave "newer and longer".
    copyFile(folder.file("short.txt"), folder.file("long.txt"));
    EXPECT_EQ("new", TestSupport::readFileText(folder.file("long.txt")));
    // A missing source must not empty the existing target.
    copyFile(folder.file("none.txt"), folder.file("long.txt"));
    EXPECT_EQ("new", TestSupport::readFileText(folder.file("long.txt")));
}
