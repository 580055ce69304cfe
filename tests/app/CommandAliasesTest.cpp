#include "app/CommandAliases.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

Lines expand(const CommandAliases& aliases, const std::string& line) {
    Lines commands;
    aliases.expand(line, commands);
    return commands;
}

}  // namespace

TEST(CommandAliases, SplitsLinesAndExpandsAliasesRecursively) {
    CommandAliases aliases;
    aliases.set("quit", "exit");
    aliases.set("x", "status;y");
    aliases.set("y", "player_list");
    struct Case {
        std::string line;
        Lines commands;
    };
    const Case cases[] = {
        {"x", {"status", "player_list"}},
        {"status ; player_list", {"status", "player_list"}},
        {"a;;b;", {"a", "b"}},
        {";", {}},
        {"", {""}},
        {"  ", {""}},
        {"quit", {"exit"}},
        {" say hi ;x", {"say hi", "status", "player_list"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(aliases, c.line), c.commands) << "line: " << c.line;
}

TEST(CommandAliases, StopsAnAliasThatReachesItself) {
    TestSupport::LogCapture logCapture;
    CommandAliases aliases;
    aliases.set("loop", "status;loop");
    Lines commands = expand(aliases, "loop");
    EXPECT_EQ(commands, Lines(CommandAliases::MAX_EXPANSION_DEPTH, "status"));
    EXPECT_TRUE(logCapture.contains("WARNING, alias loop nested too deeply, skipped"));
}

TEST(CommandAliases, GivesUpOnAnAliasThatBranchesIntoItselfAndGoesOnWithTheLine) {
    TestSupport::LogCapture logCapture;
    CommandAliases aliases;
    aliases.set("fork", "fork;fork");
    EXPECT_EQ(expand(aliases, "fork;status"), Lines({"status"}));
    EXPECT_EQ(logCapture.lines(), Lines({"WARNING, alias fork nested too deeply, skipped"}));
}

TEST(CommandAliases, ReadsTheFileOverTheBuiltInAlias) {
    TestSupport::TempFolder folder(true);
    CommandAliases aliases;
    aliases.load(nullptr);
    EXPECT_EQ(aliases.table(), CommandAliases::Table({{"quit", "exit"}}));

    folder.write("commands.xml",
                 "<command_aliases>"
                 "<alias name='quit' command='status'/>"
                 "<alias name='s' command='a'/>"
                 "<alias name='s' command='b'/>"
                 "<alias command='nameless'/>"
                 "</command_aliases>");
    CommandAliases fromFile;
    fromFile.load(nullptr);
    EXPECT_EQ(fromFile.table(), CommandAliases::Table({{"", "nameless"}, {"quit", "status"}, {"s", "b"}}));

    folder.write("commands.xml", "<command_aliases><alias name='broken'");
    CommandAliases broken;
    broken.load(nullptr);
    EXPECT_EQ(broken.table(), CommandAliases::Table({{"quit", "exit"}}));

    // A folder in the file's place is no file: the built-in alias stays.
    std::filesystem::remove(folder.file("commands.xml"));
    std::filesystem::create_directory(folder.file("commands.xml"));
    CommandAliases fromFolder;
    fromFolder.load(nullptr);
    EXPECT_EQ(fromFolder.table(), CommandAliases::Table({{"quit", "exit"}}));
}
