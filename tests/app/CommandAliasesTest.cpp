/*
 * Checks how a console line is split at semicolons and how aliases in it are replaced, again and
 * again, until plain commands remain. Two limits end runaway aliases, one on nesting depth and one
 * on the number of steps, and the log lines show which one was hit. The last test covers loading
 * the table from commands.xml in the working folder.
 */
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
    // Empty parts between semicolons vanish, so ";" gives nothing, yet a blank line gives one
    // empty command. Blanks around a part are trimmed, those inside it stay.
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
    // Every level yields one status before it reaches loop again, so there are as many as the
    // depth allows. Only the innermost loop is skipped; what came before it is kept.
    EXPECT_EQ(commands, Lines(CommandAliases::MAX_EXPANSION_DEPTH, "status"));
    EXPECT_TRUE(logCapture.contains("WARNING, alias loop nested too deeply, skipped"));
}

TEST(CommandAliases, GivesUpOnAnAliasThatBranchesIntoItselfAndGoesOnWithTheLine) {
    TestSupport::LogCapture logCapture;
    CommandAliases aliases;
    // The depth limit alone would not be enough here: each level doubles the branches. Reaching it
    // once ends the whole alias, hence a single warning.
    aliases.set("fork", "fork;fork");
    EXPECT_EQ(expand(aliases, "fork;status"), Lines({"status"}));
    EXPECT_EQ(logCapture.lines(), Lines({"WARNING, alias fork nested too deeply, skipped"}));
}

TEST(CommandAliases, DropsOnlyTheAliasThatReachedTheDepthLimit) {
    TestSupport::LogCapture logCapture;
    CommandAliases aliases;
    aliases.set("x", "x");
    aliases.set("a", "a;a");
    // Both x and a run into the depth limit inside init, but the commands around them must still
    // come out in order.
    aliases.set("init", "x;status;a;help kick;exit");
    EXPECT_EQ(expand(aliases, "init"), Lines({"status", "help kick", "exit"}));
    EXPECT_EQ(logCapture.lines(), Lines({"WARNING, alias x nested too deeply, skipped",
                                         "WARNING, alias a nested too deeply, skipped"}));
}

TEST(CommandAliases, DropsALineAliasThatFansOutPastTheStepLimit) {
    TestSupport::LogCapture logCapture;
    CommandAliases aliases;
    // Nine levels of ten: a billion commands unbounded.
    for (int level = 1; level <= 9; ++level) {
        // f9 holds ten times status, f8 ten times f9, and so on up to f1, which makes 10^9. f8
        // therefore gives the 100 commands checked further down.
        std::string next = level < 9 ? "f" + std::to_string(level + 1) : "status";
        std::string text = next;
        for (int i = 1; i < 10; ++i)
            text += ";" + next;
        aliases.set("f" + std::to_string(level), text);
    }
    // Commands that f1 had already produced are thrown away with it; the one status left is the
    // line's own. f1 stands twice in the line but is reported once.
    EXPECT_EQ(expand(aliases, "f1;status;f1;exit"), Lines({"status", "exit"}));
    EXPECT_EQ(logCapture.lines(), Lines({"WARNING, alias f1 expands past 1000 steps, skipped"}));
    // A wide alias within the limit is kept whole.
    EXPECT_EQ(expand(aliases, "f8").size(), 100u);

    std::string line = "c";
    for (int i = 1; i < 1200; ++i)
        line += ";c";
    // A long line without aliases is treated differently from an alias: its first commands up to
    // the limit are kept and only the rest is cut.
    EXPECT_EQ(expand(aliases, line), Lines(CommandAliases::MAX_EXPANSION_STEPS, "c"));
    EXPECT_TRUE(logCapture.contains("WARNING, console line past 1000 commands, the rest skipped"));
}

TEST(CommandAliases, ReadsTheFileOverTheBuiltInAlias) {
    TestSupport::TempFolder folder(true);
    CommandAliases aliases;
    // No commands.xml exists yet, so only the built-in alias is in the table.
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
    // The file's quit replaces the built-in one, the later of two equal names wins, and an alias
    // without a name is stored under the empty string.
    EXPECT_EQ(fromFile.table(), CommandAliases::Table({{"", "nameless"}, {"quit", "status"}, {"s", "b"}}));

    // The element is never closed. A file that can't be parsed leaves the built-in alias in place.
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
