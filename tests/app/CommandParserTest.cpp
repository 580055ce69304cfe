/*
 * Checks the console from the typed line to the printed answer: splitting into words, the table of
 * commands, the help texts and the exact match of keywords. The first two tests call the parser
 * directly, while the fixture's tests send lines through a whole game and compare what its console
 * recorded. The help and alias texts are compared to the blank, so a change of wording or padding
 * shows up here.
 */
#include "app/Application.h"
#include "app/commands/Command.h"
#include "app/commands/CommandParser.h"
#include "game/Game.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

// The order is part of the check: it is the order of registration, and help prints the keywords in
// it.
const Lines KEYWORDS = {"status",
                        "player_list",
                        "kick",
                        "change_map",
                        "start_game",
                        "start_server",
                        "start_tester",
                        "stop_server",
                        "restart_server",
                        "say",
                        "chat_log",
                        "max_soldiers",
                        "compensation_factor",
                        "declare_winner",
                        "declare_vehicle_holder",
                        "reset_vehicle",
                        "reset_players",
                        "go_stealth",
                        "set_day_time",
                        "resync_all",
                        "execute",
                        "metagame_selfstart",
                        "start_script",
                        "clear_profiles",
                        "save_profiles",
                        "reinit_comms",
                        "exit",
                        "help"};

// A game in a fresh working folder whose console lines are recorded.
class CommandParserTest : public ::testing::Test {
protected:
    CommandParserTest() : folder(true) {
        auto recording = std::make_unique<TestSupport::RecordingConsole>();
        // The application takes over the console in the next step, so a plain pointer is kept for
        // reading its lines.
        console = recording.get();
        application.setConsole(std::move(recording));
        // Built last, when the working folder and the recording console are both in place.
        game = std::make_unique<Game>(&application);
    }

    Lines run(const std::string& line) {
        // Dropping earlier lines makes the result hold only what this command printed.
        console->lines.clear();
        game->executeCommand(line);
        return console->lines;
    }

    TestSupport::LogCapture logCapture;
    // Declared before the application and the game, so it is created before them and outlives them
    // both. Members are destroyed in reverse order.
    TestSupport::TempFolder folder;
    Application application;
    // Not owned. It is valid only as long as the application keeps this console.
    TestSupport::RecordingConsole* console = nullptr;
    std::unique_ptr<Game> game;
};

TEST(CommandTokeniser, SplitsAtBlanksAndKeepsQuotedTextWhole) {
    struct Case {
        std::string line;
        Lines tokens;
    };
    // A quote left open runs to the end of the line, and a quoted empty string counts as a word. A
    // blank line still gives one empty word, so there is a first word to look at in every case
    // here.
    const Case cases[] = {
        {"say \"a   b\"  c", {"say", "a   b", "c"}},
        {"say a   b c", {"say", "a", "b", "c"}},
        {"  status \t", {"status"}},
        {"say \"open to the end", {"say", "open to the end"}},
        {"start_script a.as \"\"", {"start_script", "a.as", ""}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"", {""}},
        {"   ", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandParser::tokenise(c.line), c.tokens) << "line: " << c.line;
}

TEST(CommandTable, RegistersTheKeywordsInOrderWithHelpLast) {
    CommandParser parser;
    // A null pointer is passed because only the names are read; no command is run.
    parser.registerCommands(nullptr);
    Lines names;
    for (const Command* command : parser.getCommands())
        names.push_back(command->getName());
    EXPECT_EQ(names, KEYWORDS);
}

TEST_F(CommandParserTest, HelpListsKeywordsThenAliasesInByteOrder) {
    folder.write("commands.xml",
                 "<command_aliases>"
                 "<alias name='x' command='status;y'/>"
                 "<alias name='B' command='kick 1'/>"
                 "<alias name='a' command='say hi'/>"
                 "</command_aliases>");
    Lines expected = {"Commands:", ""};
    expected.insert(expected.end(), KEYWORDS.begin(), KEYWORDS.end());
    // In byte order the capital B comes before a. quit is not in the file: the built-in alias is
    // listed along with the file's own.
    Lines aliases = {"", "Aliases:", "", "B -> kick 1", "a -> say hi", "quit -> exit", "x -> status;y", ""};
    expected.insert(expected.end(), aliases.begin(), aliases.end());
    EXPECT_EQ(run("help"), expected);
}

TEST_F(CommandParserTest, HelpReadsTheAliasFileAgainForEveryLine) {
    Lines first = run("help");
    // The last line of the help is blank, so the last alias is the one before it.
    EXPECT_EQ(first[first.size() - 2], "quit -> exit");
    // Written while the same game is running; the second help must show it without a restart.
    folder.write("commands.xml", "<command_aliases><alias name='quit' command='status'/></command_aliases>");
    Lines second = run("help");
    EXPECT_EQ(second[second.size() - 2], "quit -> status");
}

TEST_F(CommandParserTest, HelpWithAKeywordPrintsItsUsage) {
    struct Case {
        std::string line;
        Lines usage;
    };
    // Words after the keyword are ignored, and an unknown keyword prints nothing. In start_game
    // the texts line up two blanks after the longest name, 22 characters, so they begin at column
    // 24 of the name field. The usage of go_stealth ends in a blank and that of help does not, and
    // one reset_vehicle line holds a tab.
    const Case cases[] = {
        {"help kick", {"kick id", "* id  id of the player to kick"}},
        {"help start_script extra words",
         {"start_script script_filename path_to_package",
          "* script_filename  script to start, located in path_to_package/scripts/, by default start_invasion.as",
          "* path_to_package  path to package where the script is, by default media/packages/vanilla"}},
        {"help go_stealth", {"go_stealth "}},
        {"help start_game",
         {"start_game initial_areas_faction0 ai_accuracy max_soldiers vehicles",
          "* initial_areas_faction0  0 - 0, 0 means even division", "* ai_accuracy             0.0 - 1.0",
          "* max_soldiers            0 - any, 0 means no AI", "* vehicles                0 / 1, false / true"}},
        {"help start_server",
         {"start_server server_port server_name client_max_start_rank register_in_serverlist",
          "* server_port             0 - 65535", "* server_name             ",
          "* client_max_start_rank   0.0 - 1.0", "* register_in_serverlist  0 / 1, false / true"}},
        {"help reset_vehicle",
         {"reset_vehicle type_index vehicle_index spawn_point_index",
          "* type_index          vehicle specification index",
          "* vehicle_index\t    vehicle index, of vehicles of certain type",
          "* spawn_point_index   vehicle spawn point, of certain type, to warp to"}},
        {"help say", {"say comment with space is ok", "* comment  text to say, e.g. Hello World!"}},
        {"help help", {"help"}},
        {"help nothing_like_it", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.line), c.usage) << "line: " << c.line;
}

TEST_F(CommandParserTest, RunsOnlyAnExactKeyword) {
    // Drops whatever was logged while the game was built, so the check for an empty log covers
    // only the four lines run below.
    logCapture.clear();
    // Case counts: the capitals match no command, and nothing is printed or logged about it.
    EXPECT_EQ(run("EXIT"), Lines());
    EXPECT_FALSE(application.isQuitting());
    // A word that merely begins with a keyword must not run it, or a typing slip could stop the
    // program.
    EXPECT_EQ(run("exitnow"), Lines());
    EXPECT_EQ(run(""), Lines());
    EXPECT_EQ(run("   "), Lines());
    EXPECT_TRUE(logCapture.lines().empty());

    // Blanks around the keyword do not matter, as they are gone once the line is split into words.
    EXPECT_EQ(run("  exit  "), Lines({"Exit requested"}));
    EXPECT_TRUE(application.isQuitting());
}

}  // namespace
