/*
 * Runs the server console on a pipe in place of standard input. A test writes text into the pipe,
 * the console's reader takes it in once the mode is READING, and poll, called by the test, passes
 * the commands to the active mode, which records them. The first command comes from the program's
 * arguments, or is init when they name none. The cases cover aliases, line splitting, end of
 * input, shutdown during a read, and printing.
 */
#include "app/Application.h"
#include "app/ApplicationMode.h"
#include "app/HeadlessConsole.h"
#include "core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

// An active mode that only records the console lines it is given.
class RecordingMode : public ApplicationMode {
public:
    using ApplicationMode::ApplicationMode;
    void executeCommand(const std::string& line) override { commands.push_back(line); }
    Lines commands;
};

// A console reading from a pipe, started for an application whose active
// mode records the commands; the test plays the main thread's fixed steps.
class HeadlessConsoleTest : public ::testing::Test {
protected:
    HeadlessConsoleTest() : folder(true), mode(&application) {
        if (pipe(input) != 0)
            ADD_FAILURE() << "no pipe";
        application.setActiveMode(&mode);
    }

    ~HeadlessConsoleTest() override {
        // The console goes first: its reader must have ended before the descriptor it reads is
        // closed.
        application.setConsole(nullptr);
        closeInput();
        if (input[0] >= 0)
            close(input[0]);
    }

    // The arguments are set before the console starts, as its first command depends on them. The
    // application owns the console afterwards, so the returned pointer is dead once setConsole
    // replaces it.
    HeadlessConsole* start(const Lines& arguments) {
        application.arguments() = arguments;
        auto owned = std::make_unique<HeadlessConsole>(input[0]);
        HeadlessConsole* console = owned.get();
        console->start(&application);
        application.setConsole(std::move(owned));
        return console;
    }

    void send(const std::string& text) {
        ssize_t written = write(input[1], text.data(), text.size());
        EXPECT_EQ(written, static_cast<ssize_t>(text.size()));
    }

    void closeInput() {
        if (input[1] >= 0)
            close(input[1]);
        // Marks the end as closed, so that the destructor's call after a test's own does not close
        // the descriptor twice.
        input[1] = -1;
    }

    // Polls as the fixed steps would until the mode has seen the count of
    // commands; gives up after a generous bound so a fault cannot hang.
    void pollUntil(size_t count) {
        for (int step = 0; step < 5000 && mode.commands.size() < count; ++step) {
            application.console()->poll(Application::STEP_LENGTH);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    TestSupport::LogCapture logCapture;
    TestSupport::TempFolder folder;
    Application application;
    RecordingMode mode;
    int input[2] = {-1, -1};
};

TEST_F(HeadlessConsoleTest, FirstCommandComesFromTheCommandLine) {
    struct Case {
        Lines arguments;
        Lines commands;
    };
    // The alias x is expanded and split at its semicolon, so status;x gives three commands. With
    // both arguments present, init_command wins over init_xml_command.
    const Case cases[] = {
        {{"zkt_server"}, {"init"}},
        {{"zkt_server", "init_command=status;x"}, {"status", "player_list", "kick 2"}},
        {{"zkt_server", "init_xml_command=a.xml"}, {"execute a.xml"}},
        {{"zkt_server", "init_xml_command=a.xml", "init_command=status"}, {"status"}},
    };
    folder.write("commands.xml",
                 "<command_aliases><alias name='x' command='player_list; kick 2'/></command_aliases>");
    for (const Case& c : cases) {
        mode.commands.clear();
        HeadlessConsole* console = start(c.arguments);
        console->setMode(Console::READING);
        pollUntil(c.commands.size());
        EXPECT_EQ(mode.commands, c.commands) << c.arguments.back();
        // The helper starts a new console before setConsole drops the old one, so without this
        // line two readers would share the pipe for a while.
        application.setConsole(nullptr);
    }
}

TEST_F(HeadlessConsoleTest, ReaderIsHeldUntilAGameIsActive) {
    // The line waits in the pipe: until READING is set, polling runs neither it nor init, and then
    // init still comes first.
    send("status\n");
    HeadlessConsole* console = start({"zkt_server"});
    for (int step = 0; step < 50; ++step) {
        console->poll(Application::STEP_LENGTH);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(mode.commands.empty());
    console->setMode(Console::READING);
    pollUntil(2);
    EXPECT_EQ(mode.commands, Lines({"init", "status"}));
}

TEST_F(HeadlessConsoleTest, ReadsLinesUntilTheInputEnds) {
    HeadlessConsole* console = start({"zkt_server"});
    // Blanks around a command are trimmed, quit arrives as exit, and the empty line is passed on
    // as an empty command. The line sent next has no newline and is still delivered when the pipe
    // closes.
    send("status\n quit ; player_list\n\n");
    send("say \"last line\"");
    closeInput();
    console->setMode(Console::READING);
    pollUntil(6);
    EXPECT_EQ(mode.commands, Lines({"init", "status", "exit", "player_list", "", "say \"last line\""}));
    for (int step = 0; step < 5000 && !logCapture.containsText("standard input closed"); ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(logCapture.contains("console: standard input closed, no further commands are read"));
}

TEST_F(HeadlessConsoleTest, ShutdownDoesNotWaitForInput) {
    HeadlessConsole* console = start({"zkt_server"});
    console->setMode(Console::READING);
    pollUntil(1);
    EXPECT_EQ(mode.commands, Lines({"init"}));
    // The reader now blocks on the open, silent pipe; destroying the console
    // must still end it.
    application.setConsole(nullptr);
    EXPECT_EQ(application.console(), nullptr);
}

TEST_F(HeadlessConsoleTest, PrintsWithTheIndentAndLogsWhenVerbose) {
    HeadlessConsole console(input[0]);
    setVerbose(true);
    testing::internal::CaptureStdout();
    console.print("Game loaded");
    std::string output = testing::internal::GetCapturedStdout();
    // Put back before the checks so that later tests do not run verbose.
    setVerbose(false);
    EXPECT_EQ(output, "   Game loaded\n");
    EXPECT_TRUE(logCapture.contains("console: Game loaded"));
}

}  // namespace
