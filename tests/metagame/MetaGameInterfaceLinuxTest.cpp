#include "metagame/MetaGameInterfaceLinux.h"

#include "app/Application.h"
#include "core/Log.h"
#include "tests/support/Fuzz.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/PipePeer.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

using TestSupport::DUMMY;
using TestSupport::PAUSE;
const std::string SETTINGS_137 = "<command class=\"change_game_settings\" max_soldiers=\"137\" />";
const float WAIT = 5.0f;

bool isPrivatePipe(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode) && (status.st_mode & 0777) == 0600;
}

// The link's clock for its reports of dropped messages: still until a test
// moves it on.
double pipeSeconds = 1000.0;
double pipeClock() { return pipeSeconds; }

float secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
}

// The pipe transport on a game of a bare application, its pipes in a fresh
// folder, and a peer that holds their other ends.
struct PipeLink : ::testing::Test, TestSupport::MetaGameStage {
    PipeLink() {
        // As in the server: a reader that went away fails the write instead.
        std::signal(SIGPIPE, SIG_IGN);
        pipes.setApplication(&application);
        pipes.setGame(&game);
        pipes.createPipes(outPath, inPath);
    }
    ~PipeLink() override {
        pipes.close();
        pipes.setGame(nullptr);
    }
    // The server opens its read end on its first poll; only then can the peer
    // open its writing end.
    void connect() {
        pipes.poll();
        ASSERT_TRUE(peer.connect(WAIT));
    }
    bool printed(const std::string& line) const {
        return std::find(console->lines.begin(), console->lines.end(), line) != console->lines.end();
    }
    bool statusPrinted() const { return printed("Status - General"); }
    // Polls once and carries out everything that poll queued.
    void pollAndServe() {
        pipes.poll();
        for (int i = 0; i < 4; ++i)
            pipes.processQueued();
    }

    TestSupport::TempFolder folder;
    const std::string outPath = folder.file("out");
    const std::string inPath = folder.file("in");
    MetaGameInterfaceLinux pipes{pipeClock};
    TestSupport::PipePeer peer{outPath, inPath};
};

TEST(MetaGamePipeFrame, LengthFieldIsEightCharactersUnlessTheDigitsNeedMore) {
    struct Case {
        size_t size;
        std::string field;
    };
    const Case cases[] = {{0, "       0"}, {12345678, "12345678"}, {123456789, "123456789"}};
    EXPECT_EQ(MetaGameInterfaceLinux::frameMessage(PAUSE), std::string("      25") + PAUSE);
    for (const Case& c : cases) {
        const std::string frame = MetaGameInterfaceLinux::frameMessage(std::string(c.size, 'x'));
        EXPECT_EQ(frame.size(), c.field.size() + c.size);
        EXPECT_EQ(frame.compare(0, c.field.size(), c.field), 0) << c.field;
    }
}

TEST_F(PipeLink, MakesPrivatePipesThatCloseRemoves) {
    EXPECT_TRUE(isPrivatePipe(outPath));
    EXPECT_TRUE(isPrivatePipe(inPath));
    EXPECT_FALSE(pipes.isRunning());
    pipes.poll();
    EXPECT_TRUE(pipes.isRunning());

    pipes.close();
    EXPECT_FALSE(fs::exists(outPath));
    EXPECT_FALSE(fs::exists(inPath));
    EXPECT_FALSE(pipes.isRunning());
    setVerbose(true);
    capture.clear();
    pipes.poll();
    EXPECT_EQ(capture.lines(), (Lines{"  poll", "  failed"}));

    pipes.reopen();
    EXPECT_TRUE(isPrivatePipe(outPath));
    EXPECT_TRUE(isPrivatePipe(inPath));
}

TEST_F(PipeLink, EmptyPathsLeaveTheLinkIdle) {
    pipes.close();
    pipes.createPipes("", "");
    EXPECT_TRUE(fs::is_empty(folder.path()));
    setVerbose(true);
    capture.clear();
    pipes.poll();
    pipes.sendPauseEvent();
    EXPECT_EQ(capture.lines(), (Lines{"  poll", "  failed"}));
    EXPECT_FALSE(pipes.isRunning());
    EXPECT_FALSE(pipes.checkConnected());
}

TEST_F(PipeLink, WhatIsNotAFifoAtAPipePathIsLeftAloneAndTheLinkIdle) {
    pipes.close();
    TestSupport::TempFolder elsewhere;
    elsewhere.write("target", "someone's file");
    struct Case {
        const char* what;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"regular file", [&] { folder.write("in", "someone's file"); }},
        {"folder", [&] { folder.write("in/kept", ""); }},
        {"link to a file", [&] { fs::create_symlink(elsewhere.file("target"), inPath); }},
        {"link to a fifo",
         [&] {
             ASSERT_EQ(mkfifo(elsewhere.file("fifo").c_str(), 0600), 0);
             fs::create_symlink(elsewhere.file("fifo"), inPath);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(inPath);
        c.place();
        const fs::file_status before = fs::symlink_status(inPath);
        capture.clear();
        pipes.createPipes(outPath, inPath);
        EXPECT_EQ(capture.lines(), Lines{"ERROR, pipe path is not a fifo, " + inPath});
        // The out pipe it had made is taken away again.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outPath)));
        pipes.poll();
        EXPECT_FALSE(pipes.isRunning());
        pipes.close();
        EXPECT_EQ(fs::symlink_status(inPath).type(), before.type());
    }
    EXPECT_EQ(TestSupport::readFileText(elsewhere.file("target")), "someone's file");
    fs::remove_all(inPath);
    folder.write("in", "someone's file");
    pipes.createPipes(outPath, inPath);
    pipes.close();
    EXPECT_EQ(TestSupport::readFileText(inPath), "someone's file");
}

TEST_F(PipeLink, FifosFoundAtThePathsAreTakenAndLeftInPlace) {
    pipes.close();
    ASSERT_EQ(mkfifo(inPath.c_str(), 0600), 0);
    capture.clear();
    pipes.createPipes(outPath, inPath);
    EXPECT_TRUE(capture.lines().empty());
    connect();
    ASSERT_TRUE(peer.writeFrame("status"));
    pollAndServe();
    EXPECT_TRUE(statusPrinted());
    peer.closeReading();
    peer.closeWriting();
    pipes.close();
    // Only the pipe it made goes.
    EXPECT_TRUE(isPrivatePipe(inPath));
    EXPECT_FALSE(fs::exists(outPath));
}

TEST_F(PipeLink, ManyConsoleLinesInOneMessageAreAllRunWithinASecondOfSteps) {
    connect();
    std::string text = "status";
    for (int i = 0; i < 100; ++i)
        text += ";status";
    ASSERT_TRUE(peer.writeFrame(text));
    for (int step = 0; step < 60; ++step)
        pipes.update(Application::STEP_LENGTH);
    EXPECT_EQ(std::count(console->lines.begin(), console->lines.end(), "Status - General"), 101);
}

TEST_F(PipeLink, KeepAlivesPauseEventsCommandsAndConsoleText) {
    connect();
    pipes.update(Application::STEP_LENGTH);
    EXPECT_EQ(peer.readFrame(WAIT), DUMMY);
    EXPECT_EQ(peer.lastFrame(), std::string("      15") + DUMMY);
    pipes.sendPauseEvent();
    EXPECT_EQ(peer.readFrame(WAIT), PAUSE);
    EXPECT_EQ(peer.lastFrame(), std::string("      25") + PAUSE);

    ASSERT_TRUE(peer.writeFrame(SETTINGS_137));
    ASSERT_TRUE(peer.writeFrame("status"));
    pollAndServe();
    EXPECT_FALSE(printed("* max_soldiers=137"));
    pollAndServe();
    EXPECT_TRUE(printed("* max_soldiers=137"));

    // One text, two console lines carried out in order in one turn.
    console->lines.clear();
    ASSERT_TRUE(peer.writeFrame("status;quit"));
    pipes.poll();
    pipes.processQueued();
    const auto status = std::find(console->lines.begin(), console->lines.end(), "* max_soldiers=137");
    const auto exit = std::find(console->lines.begin(), console->lines.end(), "Exit requested");
    EXPECT_NE(status, console->lines.end());
    EXPECT_NE(exit, console->lines.end());
    EXPECT_LT(status, exit);

    // A forwarded console line is checked like a typed one.
    console->lines.clear();
    ASSERT_TRUE(peer.writeFrame("change_map ../x"));
    pollAndServe();
    ASSERT_FALSE(console->lines.empty());
    EXPECT_EQ(console->lines[0].rfind("change_map cancelled, map folder must lie inside ", 0), 0u)
        << console->lines[0];
}

TEST_F(PipeLink, TextWithoutAGameIsDropped) {
    connect();
    pipes.setGame(nullptr);
    ASSERT_TRUE(peer.writeFrame("status"));
    capture.clear();
    pipes.poll();
    EXPECT_EQ(capture.lines(), Lines{"WARNING, game not ready, message not handled"});
    pipes.setGame(&game);
    pipes.processQueued();
    EXPECT_TRUE(console->lines.empty());
}

TEST_F(PipeLink, BadLengthFieldsAreReportedAndTheLinkGoesOn) {
    struct Case {
        std::string field;
        std::string error;
        bool reopened;
    };
    const Case cases[] = {
        {"99999999", "ERROR, too large message in pipe, 99999999", true},
        {" 1000001", "ERROR, too large message in pipe, 1000001", true},
        {"       0", "ERROR, failed to read from pipe, incoming message length was        0", false},
        // Not a length: what follows is not read as one either.
        {"        ", "ERROR, failed to read from pipe, incoming message length was         ", true},
        {"abc     ", "ERROR, failed to read from pipe, incoming message length was abc     ", true},
        {"      -3", "ERROR, failed to read from pipe, incoming message length was       -3", true},
        {"12      ", "ERROR, failed to read from pipe, incoming message length was 12      ", true},
        {"   1 2 3", "ERROR, failed to read from pipe, incoming message length was    1 2 3", true},
        {"     +12", "ERROR, failed to read from pipe, incoming message length was      +12", true},
    };
    for (const Case& c : cases) {
        connect();
        ASSERT_TRUE(peer.writeRaw(c.field));
        capture.clear();
        pipes.poll();
        EXPECT_EQ(capture.lines(), Lines{c.error});
        if (c.reopened) {
            // The link starts afresh: a peer that opens both pipes again is served.
            EXPECT_TRUE(isPrivatePipe(inPath));
            peer.closeReading();
            peer.closeWriting();
            connect();
        }
        pipes.update(1.5f);
        EXPECT_EQ(peer.readFrame(WAIT), DUMMY) << c.field;
        console->lines.clear();
        ASSERT_TRUE(peer.writeFrame("status"));
        pollAndServe();
        EXPECT_TRUE(statusPrinted()) << c.field;
    }
}

TEST_F(PipeLink, TheLargestMessageIsTaken) {
    connect();
    std::string text = "<command class=\"change_game_settings\" max_soldiers=\"42\" />";
    text.resize(MetaGameInterfaceLinux::MAX_MESSAGE_SIZE, ' ');
    // More than the pipe holds: the peer writes on while the server reads.
    const std::string frame = TestSupport::PipePeer::frame(text);
    TestSupport::PipePeer writer(outPath, inPath);
    ASSERT_TRUE(writer.openWriting());
    std::thread writing([&] {
        size_t done = 0;
        while (done < frame.size()) {
            const size_t part = std::min<size_t>(4096, frame.size() - done);
            if (writer.writeRaw(frame.substr(done, part)))
                done += part;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    capture.clear();
    pipes.poll();
    writing.join();
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    pipes.processQueued();
    ASSERT_TRUE(peer.writeFrame("status"));
    pollAndServe();
    EXPECT_TRUE(printed("* max_soldiers=42"));
}

TEST_F(PipeLink, APeerThatGoesAndComesBackIsServedAgain) {
    connect();
    pipes.sendPauseEvent();
    EXPECT_EQ(peer.readFrame(WAIT), PAUSE);

    // Its reading end closed: the send fails with the broken pipe and the
    // server goes on.
    peer.closeReading();
    capture.clear();
    pipes.sendPauseEvent();
    const std::string frame = std::string("      25") + PAUSE;
    EXPECT_EQ(capture.lines(), (Lines{"ERROR, write failed:", "errno=32", "text=" + frame, "size=33"}));
    ASSERT_TRUE(peer.openReading());
    pipes.sendPauseEvent();
    EXPECT_EQ(peer.readFrame(WAIT), PAUSE);

    // Its writing end closed and opened again.
    ASSERT_TRUE(peer.writeFrame("status"));
    peer.closeWriting();
    pollAndServe();
    EXPECT_TRUE(statusPrinted());
    ASSERT_TRUE(peer.openWriting());
    console->lines.clear();
    ASSERT_TRUE(peer.writeFrame("status"));
    pollAndServe();
    EXPECT_TRUE(statusPrinted());

    // A writer that closes early: what arrived is still carried out.
    console->lines.clear();
    ASSERT_TRUE(peer.writeRaw("      40status"));
    peer.closeWriting();
    capture.clear();
    pollAndServe();
    EXPECT_TRUE(capture.contains("WARNING, read 6 in pipe, expected 40"));
    EXPECT_TRUE(statusPrinted());
}

TEST_F(PipeLink, AMessageThatStopsHalfWayCostsTheLinkNotTheServer) {
    struct Case {
        std::string bytes;
        std::string warning;
    };
    const Case cases[] = {
        {"      20", "WARNING, read 0 in pipe, expected 20"},
        {"      20<command", "WARNING, read 8 in pipe, expected 20"},
        {"   2", "WARNING, read 4 in pipe, expected 8"},
    };
    for (const Case& c : cases) {
        connect();
        ASSERT_TRUE(peer.writeRaw(c.bytes));
        capture.clear();
        const auto start = std::chrono::steady_clock::now();
        pipes.poll();
        // Only catches a wait without end.
        EXPECT_LT(secondsSince(start), 10.0f);
        EXPECT_EQ(capture.lines(), Lines{c.warning});
        peer.closeReading();
        peer.closeWriting();
    }
    connect();
    ASSERT_TRUE(peer.writeFrame("status"));
    pollAndServe();
    EXPECT_TRUE(statusPrinted());
}

TEST_F(PipeLink, APeerThatNeverReadsIsGivenUpOn) {
    connect();
    // More than the pipe holds.
    const std::string text(300000, 'x');
    capture.clear();
    const auto start = std::chrono::steady_clock::now();
    pipes.writeFramed(text);
    EXPECT_LT(secondsSince(start), 10.0f);
    ASSERT_EQ(capture.lines().size(), 4u);
    EXPECT_EQ(capture.lines()[0], "ERROR, write failed:");
    EXPECT_EQ(capture.lines()[1], "errno=11");
    EXPECT_EQ(capture.lines()[3], "size=300008");
}

// Mutated byte streams from a metagame, each written whole and its writing
// end closed, read and carried out by the link: every one is logged or
// skipped and the link stays usable.
TEST_F(PipeLink, FuzzedStreamsLeaveTheLinkUsable) {
    const std::vector<std::string> seeds = {
        TestSupport::PipePeer::frame(SETTINGS_137) + TestSupport::PipePeer::frame("status;help"),
        TestSupport::PipePeer::frame("<command class=\"set_match_status\" faction_id=\"0\" win=\"1\" />"),
        "      12" + std::string("status;;;   ") + TestSupport::PipePeer::frame(DUMMY),
        TestSupport::PipePeer::frame("<a><b><c/></b></a>") + "  100000",
    };
    TestSupport::fuzzBytes(seeds, 34, 400, [&](const std::string& bytes) {
        connect();
        peer.writeRaw(bytes.substr(0, 60000));
        peer.closeWriting();
        peer.closeReading();
        for (size_t i = 0; i < bytes.size() / 8 + 2 && pipes.isRunning(); ++i)
            pollAndServe();
        peer.drain();
    });
    // Most streams keep a frame whole enough to be carried out.
    EXPECT_GT(std::count(console->lines.begin(), console->lines.end(), "Status - General"), 20);
    connect();
    console->lines.clear();
    ASSERT_TRUE(peer.writeFrame("status"));
    pollAndServe();
    EXPECT_FALSE(console->lines.empty());
}

// A metagame that stops reading: every send returns at once, what waits is
// bounded, and a message is either dropped whole or arrives whole, in order,
// once the metagame reads again.
TEST_F(PipeLink, AReaderThatStopsNeitherHoldsTheServerNorGetsHalfAMessage) {
    connect();
    const std::string large(100000, 'x');
    const size_t sends = 20000;
    capture.clear();
    const auto start = std::chrono::steady_clock::now();
    // More than the pipe holds, taken in part and finished later.
    pipes.writeFramed(large);
    for (size_t i = 0; i < sends; ++i) {
        pipes.sendPauseEvent();
        EXPECT_LE(pipes.getOutgoingBytes(), MetaGameInterfaceLinux::MAX_OUTGOING_BYTES);
    }
    // Only catches a wait per message: the link used to wait for the reader.
    EXPECT_LT(secondsSince(start), 10.0f);
    const std::string frame = std::string("      25") + PAUSE;
    EXPECT_EQ(capture.lines(), (Lines{"ERROR, write failed:", "errno=11", "text=" + frame, "size=33"}));

    // The reader comes back: the large text first, then pause events, each
    // whole, and then what is sent now.
    // The link writes on as it polls.
    auto next = [&] {
        std::string text = peer.readFrame(0.05f);
        for (int i = 0; i < 100 && text.empty() && pipes.getOutgoingBytes() > 0; ++i) {
            pipes.poll();
            text = peer.readFrame(0.05f);
        }
        return text;
    };
    ASSERT_EQ(next(), large);
    size_t received = 0;
    for (std::string text = next(); !text.empty(); text = next()) {
        ASSERT_EQ(text, PAUSE);
        ++received;
    }
    EXPECT_EQ(pipes.getOutgoingBytes(), 0u);
    EXPECT_GT(received, (MetaGameInterfaceLinux::MAX_OUTGOING_BYTES - large.size()) / frame.size());
    EXPECT_LT(received, sends);
    pipes.writeFramed("after");
    EXPECT_EQ(peer.readFrame(WAIT), "after");

    // The drops after the first are counted in one line once its second is
    // over.
    capture.clear();
    pipes.poll();
    EXPECT_TRUE(capture.lines().empty());
    pipeSeconds += 1.0;
    pipes.poll();
    EXPECT_EQ(capture.lines(), Lines{"WARNING, the metagame reads its pipe too slowly or not at all: " +
                                     std::to_string(sends - received - 1) + " messages dropped"});
}

// A reader that has gone: what was queued is dropped with it and reported
// once, what is sent while nobody reads is dropped without a word, and a
// reader that opens the pipe afresh finds a message's start, not the rest of
// what the pipe held.
TEST_F(PipeLink, AReaderThatGoesTakesTheRestOfItsMessagesWithIt) {
    connect();
    pipes.writeFramed(std::string(200000, 'x'));
    EXPECT_GT(pipes.getOutgoingBytes(), 0u);
    peer.closeReading();
    capture.clear();
    for (int i = 0; i < 1000; ++i)
        pipes.sendPauseEvent();
    EXPECT_EQ(pipes.getOutgoingBytes(), 0u);
    ASSERT_EQ(capture.lines().size(), 4u);
    EXPECT_EQ(capture.lines()[1], "errno=32");
    EXPECT_EQ(capture.lines()[3], "size=200008");
    pipeSeconds += 1.0;
    capture.clear();
    pipes.poll();
    EXPECT_TRUE(capture.lines().empty());

    ASSERT_TRUE(peer.openReading());
    pipes.sendPauseEvent();
    EXPECT_EQ(peer.readFrame(WAIT), PAUSE);
}

}  // namespace
