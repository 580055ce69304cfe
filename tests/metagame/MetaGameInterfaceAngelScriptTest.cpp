/*
 * Tests the link that carries XML documents between the game and a metagame script through two
 * in-memory channels, one each way. Most tests start the link without a script that answers and
 * play the script's part themselves, appending commands to one channel and taking events from the
 * other. Commands go from the channel through poll and then processQueued before their effect
 * shows in the recording console. Time moves only by update steps and a hand-set clock, except in
 * the last test, which runs a real script and waits for it.
 */
#include "metagame/MetaGameInterfaceAngelScript.h"

#include "app/Application.h"
#include "core/Log.h"
#include "game/Game.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/Steps.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

using TestSupport::STEP;

// Stream printing leaves out indentation and line breaks, so a whole document compares as one
// line. Attributes come out in double quotes however they were written.
std::string compact(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return printer.Str();
}

// The link's clock for its reports of dropped documents: still until a test
// moves it on.
double scriptSeconds = 1000.0;
// The value is shared by the tests in this process and is not reset between them, so tests may
// rely only on differences, not on 1000.
double scriptClock() { return scriptSeconds; }

std::unique_ptr<TiXmlDocument> parsed(const std::string& text) {
    auto document = std::make_unique<TiXmlDocument>();
    document->Parse(text.c_str());
    return document;
}

// The script link of an application with a recording console and a game.
struct ScriptLink : ::testing::Test {
    ScriptLink() {
        auto recording = std::make_unique<TestSupport::RecordingConsole>();
        // The plain pointer is kept before ownership moves to the application; it stays good while
        // the application holds this console.
        console = recording.get();
        application.setConsole(std::move(recording));
        link.setApplication(&application);
        link.setGame(&game);
    }
    // Verbosity outlives the fixture, so it is switched off here even when a failed assertion ends
    // a test early.
    ~ScriptLink() override { setVerbose(false); }

    Lines takeToScript() {
        Lines documents;
        // An empty channel gives null, which ends the loop. Taking removes the documents, so a
        // second call returns only what was sent since.
        while (std::unique_ptr<TiXmlDocument> document = link.getToScript().take())
            documents.push_back(compact(*document));
        return documents;
    }
    void run(int steps) {
        for (int i = 0; i < steps; ++i)
            link.update(STEP);
    }

    TestSupport::LogCapture capture;
    Application application;
    TestSupport::RecordingConsole* console = nullptr;
    // The order of these members matters: the game needs the application's address, and the link,
    // declared last, is destroyed first, while both objects it points to still exist.
    Game game{&application};
    MetaGameInterfaceAngelScript link{scriptClock};
};

TEST_F(ScriptLink, EventsBeforeTheStartOrAfterCloseAreDroppedAndLeaveTheKeepAliveTimer) {
    // The first update's keep-alive is dropped and the timer set to a second.
    link.update(STEP);
    for (int i = 0; i < 30; ++i) {
        link.sendPauseEvent();
        link.update(STEP);
    }
    EXPECT_FALSE(link.isRunning());
    link.startScript("none.as", {});
    EXPECT_TRUE(link.isRunning());
    EXPECT_TRUE(takeToScript().empty());
    // Had the dropped events set the timer, the keep-alive would be due only
    // half a second later.
    run(45);
    // With the 30 steps of the loop this makes 75 since the timer was set, where 30 are half a
    // second: past the first keep-alive, short of another.
    EXPECT_EQ(takeToScript(), Lines{"<dummy_event />"});

    link.sendPauseEvent();
    EXPECT_EQ(takeToScript(), Lines{"<pause_event state=\"0\" />"});
    link.close();
    EXPECT_FALSE(link.isRunning());
    link.sendPauseEvent();
    EXPECT_TRUE(takeToScript().empty());
}

TEST_F(ScriptLink, CommandsAreTakenOnePerPollOldestFirst) {
    setVerbose(true);
    link.startScript("none.as", {});
    link.getFromScript().append(parsed("<command class='first' />"));
    link.getFromScript().append(parsed("<command class='second' />"));
    link.poll();
    link.processQueued();
    EXPECT_EQ(console->lines.front(), "command class first");
    console->lines.clear();
    // Nothing is printed because one poll fetched only one command; the second is still in the
    // channel.
    link.processQueued();
    EXPECT_TRUE(console->lines.empty());
    link.poll();
    link.processQueued();
    EXPECT_EQ(console->lines.front(), "command class second");
}

TEST_F(ScriptLink, ReopenEmptiesBothChannelsAndStopsTheLink) {
    link.startScript("none.as", {});
    link.sendPauseEvent();
    link.getFromScript().append(parsed("<command class='x' />"));
    link.reopen();
    EXPECT_FALSE(link.isRunning());
    EXPECT_EQ(link.getToScript().size(), 0u);
    EXPECT_EQ(link.getFromScript().size(), 0u);

    // What the script writes meanwhile waits until the link runs again.
    setVerbose(true);
    link.getFromScript().append(parsed("<command class='later' />"));
    link.poll();
    EXPECT_EQ(link.getFromScript().size(), 1u);
    // Starting must not empty the channel, or the command written while the link was stopped would
    // be lost.
    link.startScript("none.as", {});
    link.poll();
    link.processQueued();
    EXPECT_EQ(console->lines.front(), "command class later");
}

TEST_F(ScriptLink, AnUnreadChannelKeepsTheNewestDocuments) {
    link.startScript("none.as", {});
    const size_t limit = MetaGameInterfaceAngelScript::MAX_QUEUED_TO_SCRIPT;
    for (size_t i = 0; i < limit + 2; ++i) {
        TiXmlDocument document;
        TiXmlElement event("e");
        event.SetAttribute("i", static_cast<int>(i));
        document.InsertEndChild(event);
        link.send(document);
    }
    EXPECT_EQ(link.getToScript().size(), limit);
    // Documents 0 to limit + 1 were sent, so the two oldest, 0 and 1, made room and 2 is now the
    // first.
    EXPECT_EQ(compact(*link.getToScript().take()), "<e i=\"2\" />");
    int warnings = 0;
    for (const std::string& line : capture.lines())
        warnings += line.rfind("WARNING, ", 0) == 0;
    // Two documents were dropped, but the clock stands still, so only the first drop is reported.
    EXPECT_EQ(warnings, 1);
}

// Large documents (a player's chat events) fill the channel by their bytes
// long before their number: the newest are kept within the byte bound, and
// the drops are reported in one line a second.
TEST_F(ScriptLink, AnUnreadChannelKeepsWithinItsBytes) {
    link.startScript("none.as", {});
    const std::string text(100000, 'x');
    // 400 texts of 100000 bytes are 40 MB against a bound of 16 MiB, so about 167 stay, far below
    // the limit by number.
    const int sends = 400;
    for (int i = 0; i < sends; ++i) {
        TiXmlDocument document;
        TiXmlElement event("e");
        event.SetAttribute("i", i);
        event.SetAttribute("text", text);
        document.InsertEndChild(event);
        link.send(document);
    }
    size_t kept = 0;
    {
        // One lock covers the size, the byte count and the take, so they describe the same state.
        // The block ends it before the link is used again.
        Channel<TiXmlDocument>::Lock lock(link.getToScript());
        kept = lock.size();
        EXPECT_LE(lock.byteCount(), MetaGameInterfaceAngelScript::MAX_QUEUED_BYTES_TO_SCRIPT);
        EXPECT_LE(kept * text.size(), MetaGameInterfaceAngelScript::MAX_QUEUED_BYTES_TO_SCRIPT);
        // Each counts for its text and less than a kilobyte of nodes; as many
        // are kept as fit.
        ASSERT_GT(kept, 0u);
        const size_t each = lock.byteCount() / kept;
        EXPECT_LT(each, text.size() + 1000);
        EXPECT_GT(lock.byteCount() + each, MetaGameInterfaceAngelScript::MAX_QUEUED_BYTES_TO_SCRIPT);
        std::unique_ptr<TiXmlDocument> oldest = lock.take();
        ASSERT_TRUE(oldest && oldest->RootElement());
        // With 167 kept, documents 0 to 232 are gone and the oldest left is 233. The count was
        // read before the take, so it still includes this one.
        EXPECT_EQ(std::string(oldest->RootElement()->Attribute("i")), std::to_string(sends - kept));
    }

    const std::string warning = "WARNING, the metagame script reads too slowly: ";
    const std::string bounds = " documents dropped, the oldest beyond 10000 or 16 MiB queued";
    EXPECT_EQ(capture.lines(), Lines{warning + "1" + bounds});
    capture.clear();
    link.update(STEP);
    EXPECT_TRUE(capture.lines().empty());
    scriptSeconds += 1.0;
    link.update(STEP);
    // The first drop was reported at once, hence the minus one: 233 drops leave 232 for this line.
    // A keep-alive sent by these updates would fit in the room of the document taken above and add
    // no drop.
    EXPECT_EQ(capture.lines(), Lines{warning + std::to_string(sends - kept - 1) + bounds});
}

TEST_F(ScriptLink, TheLinkRunsOnAfterTheScriptHasEnded) {
    TestSupport::TempFolder folder;
    folder.write("scripts/s.as", "void main() { commsWriteString(\"<command class='done' />\"); }");
    link.launch(7, {}, "s.as", folder.path());
    // The deadline only bounds a hang; the loop normally ends as soon as the script's command
    // arrives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (link.getFromScript().size() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(link.getFromScript().size(), 1u);
    // The command can be seen before main has returned, so this gives the script time to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    EXPECT_TRUE(link.isRunning());
    link.sendPauseEvent();
    // Only one of the two pause events is sent here; the other comes from launch.
    EXPECT_EQ(takeToScript(), (Lines{"<pause_event state=\"0\" />", "<pause_event state=\"0\" />"}));
}

}  // namespace
