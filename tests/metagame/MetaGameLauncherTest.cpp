/*
 * Checks which launcher a kind gives, how the pipe launcher starts its interpreter, and that
 * destroying the AngelScript launcher stops a running script. The interpreter is replaced by a
 * program that records its arguments in a file, while scripts run for real and talk through two
 * channels. Both kinds of script work beside the test, so results are awaited with waitFor()
 * before they are read.
 */
#include "metagame/MetaGameLauncher.h"

#include "app/Application.h"
#include "metagame/Channel.h"
#include "metagame/MetaGameLauncherAngelScript.h"
#include "metagame/MetaGameLauncherPipes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Only catches a hang: a loaded machine may be slow.
const auto WAIT_LIMIT = std::chrono::seconds(60);

// Polls every 10 ms and returns as soon as the condition holds. False comes back only when the
// condition is still unmet after the time limit, so a slow machine costs time but does not fail
// the test.
template <typename Condition>
bool waitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Splits the text at line ends; a final line end adds no empty line, and empty text gives no
// lines.
Lines readLines(const std::string& path) {
    std::istringstream text(TestSupport::readFileText(path));
    Lines lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(MetaGameLauncher, OnlyPhpGivesThePipeLauncher) {
    struct Case {
        const char* kind;
        bool pipes;
    };
    // The match is exact and case-sensitive. An unknown, empty or upper-case kind falls back to
    // the AngelScript launcher instead of giving null.
    const Case cases[] = {{"php", true}, {"angelscript", false}, {"", false}, {"PHP", false}};
    for (const Case& c : cases) {
        std::unique_ptr<MetaGameLauncher> launcher(MetaGameLauncher::create(c.kind));
        EXPECT_EQ(dynamic_cast<MetaGameLauncherPipes*>(launcher.get()) != nullptr, c.pipes) << c.kind;
        EXPECT_EQ(dynamic_cast<MetaGameLauncherAngelScript*>(launcher.get()) != nullptr, !c.pipes) << c.kind;
    }
}

TEST(MetaGameLauncher, ThePipeLauncherStartsTheInterpreterWithTheScriptAndItsParameters) {
    struct Case {
        bool debug;
        Lines parameters;
        Lines arguments;
    };
    const std::string script = "media/x/scripts/a.php";
    // The arguments include the program name as the first one. "q r" must arrive as one argument,
    // so the parameters are not split at spaces, and debugmode appends dev_verbose_log after them.
    const Case cases[] = {
        {false, {"p", "q r"}, {"php5", "-n", script, "p", "q r"}},
        {true, {"p", "q r"}, {"php5", "-n", script, "p", "q r", "dev_verbose_log"}},
        {false, {}, {"php5", "-n", script}},
    };
    for (const Case& c : cases) {
        TestSupport::TempFolder folder(true);
        fs::create_directories("tools/php");
        // The launcher runs tools/php/php5 relative to the current folder, so a link at that path
        // puts the recorder in the interpreter's place.
        fs::create_symlink(ZKT_ARGUMENT_RECORDER, "tools/php/php5");
        TestSupport::LogCapture capture;
        Application application;
        if (c.debug)
            application.arguments().push_back("debugmode");
        {
            // The inner scope destroys the launcher before the log is compared, since its last
            // line, "metagame launcher ending", is written on the way out.
            std::unique_ptr<MetaGameLauncher> launcher(MetaGameLauncher::create("php"));
            launcher->setApplication(&application);
            EXPECT_EQ(launcher->start(script, c.parameters, nullptr, nullptr), 0);
        }
        ASSERT_TRUE(waitFor([]() { return fs::exists("recorded_arguments.txt"); }));
        EXPECT_EQ(readLines("recorded_arguments.txt"), c.arguments);
        if (c.parameters.size() == 2 && !c.debug) {
            // The log joins the parameters with spaces, so "q r" looks like two there; the
            // recorded file is what proves the real split.
            EXPECT_EQ(capture.lines(), (Lines{"starting metagame", "starting metagame script, command=tools/php/php5",
                                              "parameters=-n media/x/scripts/a.php p q r",
                                              "metagame launcher ending"}));
        }
    }
}

TEST(MetaGameLauncher, DeletingTheScriptLauncherEndsTheScriptWhereverItIs) {
    TestSupport::TempFolder folder;
    Channel<TiXmlDocument> toScript;
    Channel<TiXmlDocument> fromScript;
    // The scripts are caught asleep, in a loop that calls nothing, while flooding the channel with
    // writes, and while reading from a channel that nobody fills.
    const char* const scripts[] = {
        "void main() { commsWriteString('<started />'); sleep(1000); }",
        "void main() { commsWriteString('<started />'); while (true) {} }",
        "void main() { dictionary d = {{'TagName', 'flood'}}; while (true) commsWrite(d); }",
        "void main() { commsWriteString('<started />'); while (true) { dictionary event; commsRead(event); } }",
    };
    for (const char* script : scripts) {
        folder.write("s.as", script);
        {
            std::unique_ptr<MetaGameLauncher> launcher(MetaGameLauncher::create("angelscript"));
            ASSERT_EQ(launcher->start(folder.file("s.as"), {}, &toScript, &fromScript), 0);
            // The first document proves that main() is running; without this wait the launcher
            // could be destroyed before the script reached its loop.
            ASSERT_TRUE(waitFor([&]() { return fromScript.size() > 0; })) << script;
        }
        // Leftovers, above all from the flooding script, would satisfy the next wait before the
        // next script had written a thing.
        fromScript.clear();
    }

    // The next script runs as usual.
    folder.write("s.as", "void main() { commsWriteString(\"<command class='again' />\"); }");
    std::unique_ptr<MetaGameLauncher> launcher(MetaGameLauncher::create("angelscript"));
    ASSERT_EQ(launcher->start(folder.file("s.as"), {}, &toScript, &fromScript), 0);
    ASSERT_TRUE(waitFor([&]() { return fromScript.size() > 0; }));
    std::unique_ptr<TiXmlDocument> document = fromScript.take();
    ASSERT_NE(document->RootElement(), nullptr);
    EXPECT_STREQ(document->RootElement()->Attribute("class"), "again");
}
