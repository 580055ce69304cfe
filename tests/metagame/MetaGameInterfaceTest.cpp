/*
 * Steps the application's metagame link by hand and checks its timers, event switches, received
 * documents and script launches. A test queues documents in link.incoming and advances time with
 * update(), then compares what the link recorded as sent, polled and started. State carries over
 * within a test: poll interval, switches, script names and captured lines stay until a step
 * changes or clears them, so the order of the steps matters.
 */
#include "metagame/MetaGameInterface.h"

#include "app/Application.h"
#include "core/Log.h"
#include "game/Game.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/Steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

using TestSupport::STEP;
using TestSupport::DUMMY;
using TestSupport::PAUSE;
const char* const USER_QUIT = "<user_quit_event />";

std::string command(const std::string& commandClass) {
    return "<command class=\"" + commandClass + "\" />";
}

// The application's link on a game of a bare application.
struct MetaGameLink : ::testing::Test, TestSupport::MetaGameStage {
    void run(float seconds) {
        // The millisecond of slack keeps rounding in the summed time from adding one update too
        // many when seconds is a multiple of STEP.
        for (float time = 0.0f; time < seconds - 0.001f; time += STEP)
            link.update(STEP);
    }
    int count(const std::string& document) const {
        return static_cast<int>(std::count(link.sent.begin(), link.sent.end(), document));
    }
};

TEST_F(MetaGameLink, FirstUpdateSendsOneKeepAliveAndPolls) {
    link.update(STEP);
    EXPECT_EQ(link.sent, Lines{DUMMY});
    EXPECT_EQ(link.polls, 1);

    // Then one keep-alive a second, and an idle link polls ever more slowly.
    run(2.5f);
    // One keep-alive from the first update plus those after about 1 s and 2 s of the 2.5 s run
    // make three.
    EXPECT_EQ(count(DUMMY), 3);
    EXPECT_FLOAT_EQ(link.getPollInterval(), MetaGameInterface::MAX_POLL_INTERVAL);
}

TEST_F(MetaGameLink, WithoutAGameNothingIsSentOrCarriedOut) {
    link.setGame(nullptr);
    link.incoming.push_back(command("start_game"));
    run(2.0f);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_GT(link.polls, 0);
    EXPECT_FALSE(link.isEventEnabled(META_EVENT_CHAT));

    // The command waits for the game.
    link.setGame(&game);
    // Verbose mode writes the class of a handled command to the console, which is how the test
    // sees that the command waited and now runs.
    setVerbose(true);
    link.processQueued();
    EXPECT_EQ(console->lines.front(), "command class start_game");
}

TEST_F(MetaGameLink, WhilePausedNeitherTimerMoves) {
    link.setPaused(true);
    run(2.0f);
    EXPECT_EQ(link.polls, 0);
    EXPECT_TRUE(link.sent.empty());

    // The two paused seconds counted for neither timer, so both are still due and the first update
    // after the pause polls and sends at once.
    link.setPaused(false);
    link.update(STEP);
    EXPECT_EQ(link.polls, 1);
    EXPECT_EQ(link.sent, Lines{DUMMY});
}

TEST_F(MetaGameLink, PollsBringingCommandsShortenTheIntervalAndIdlePollsLengthenIt) {
    for (int i = 0; i < 6; ++i)
        link.incoming.push_back(command("x"));
    // A poll that brings a command halves the interval: 0.15, 0.075, 0.0375, 0.01875. The next
    // half, 0.009375, would be under the floor of 0.017, so the value stays there.
    const float shrinking[] = {0.15f, 0.075f, 0.0375f, 0.01875f, 0.017f, 0.017f};
    for (float expected : shrinking) {
        const int polls = link.polls;
        link.update(STEP);
        // After a command other than change_map the next update polls again.
        EXPECT_EQ(link.polls, polls + 1);
        EXPECT_FLOAT_EQ(link.getPollInterval(), expected);
    }
    // The queue is empty now, and an idle poll stretches the interval by half: 0.017 * 1.5 =
    // 0.0255.
    link.update(STEP);
    EXPECT_FLOAT_EQ(link.getPollInterval(), 0.0255f);
    run(3.0f);
    EXPECT_FLOAT_EQ(link.getPollInterval(), MetaGameInterface::MAX_POLL_INTERVAL);
}

TEST_F(MetaGameLink, AMapChangeMakesTheNextPollWait) {
    link.incoming.push_back(command("change_map"));
    link.update(STEP);
    EXPECT_EQ(link.polls, 1);
    // Other commands are followed by a poll in the next update; after change_map this one must
    // pass without polling, and the wait runs out during the 0.15 s below.
    link.update(STEP);
    EXPECT_EQ(link.polls, 1);
    run(0.15f);
    EXPECT_EQ(link.polls, 2);
}

TEST_F(MetaGameLink, AConsoleLineRunsBeforeACommand) {
    setVerbose(true);
    link.addConsoleLine("help");
    link.incoming.push_back(command("Chat"));
    link.update(STEP);
    ASSERT_FALSE(console->lines.empty());
    // The update spent itself on the console line, so the command's trace must still be missing;
    // it appears exactly once after the next 0.2 s.
    EXPECT_EQ(std::count(console->lines.begin(), console->lines.end(), "command class Chat"), 0);

    run(0.2f);
    EXPECT_EQ(std::count(console->lines.begin(), console->lines.end(), "command class Chat"), 1);
}

TEST_F(MetaGameLink, EventSwitches) {
    // Switches 17 to 19 start off and the others on.
    for (int32_t id = 0; id < META_EVENT_COUNT; ++id)
        EXPECT_EQ(link.isEventEnabled(id), id < 17 || id > 19) << id;
    // Neither 26 nor -1 is a valid id. Setting them does nothing and reading them gives false, and
    // the second loop shows that no real switch was touched.
    link.setEventEnabled(26, false);
    link.setEventEnabled(-1, false);
    EXPECT_FALSE(link.isEventEnabled(26));
    EXPECT_FALSE(link.isEventEnabled(-1));
    for (int32_t id = 0; id < META_EVENT_COUNT; ++id)
        EXPECT_EQ(link.isEventEnabled(id), id < 17 || id > 19) << id;
    link.setEventEnabled(META_EVENT_CHARACTER_KILL, true);
    EXPECT_TRUE(link.isEventEnabled(META_EVENT_CHARACTER_KILL));
    EXPECT_STREQ(META_EVENT_SWITCH_NAMES[META_EVENT_CALL], "call");
}

TEST_F(MetaGameLink, ADocumentWithoutACommandIsDescribedAndDropped) {
    struct Case {
        std::string document;
        std::string description;
    };
    // The description is the root element's name and its text, which is empty for an element
    // without content. A document without a root element gives N/A.
    const Case cases[] = {{"<foo>bar</foo>", "debug: foo: bar"}, {"<foo />", "debug: foo: "}, {"", "debug: N/A"}};
    for (const Case& c : cases) {
        capture.clear();
        TiXmlDocument document;
        document.Parse(c.document.c_str());
        link.receive(document);
        EXPECT_EQ(capture.lines(),
                  (Lines{"WARNING, command element not found in the received xml message", c.description}));
    }
    // Nothing was queued by receive(), so processing the queue leaves the console empty.
    link.processQueued();
    EXPECT_TRUE(console->lines.empty());
}

TEST_F(MetaGameLink, LaunchBuildsTheScriptPathAndReportsThePauseState) {
    struct Case {
        int32_t mode;
        std::string script;
        std::string package;
        std::string path;
    };
    // An empty script name with mode 2 becomes start_invasion.as. The scripts folder is added to
    // the package path unless the path already contains that word in any case, as in x/SCRIPTS and
    // x/scripts.legacy.
    const Case cases[] = {
        {2, "", "media/packages/vanilla", "media/packages/vanilla/scripts/start_invasion.as"},
        {0, "a.as", "x/SCRIPTS", "x/SCRIPTS/a.as"},
        {1, "b.as", "x/scripts.legacy", "x/scripts.legacy/b.as"},
        {7, "c.as", "", "/scripts/c.as"},
    };
    application.setGameKind(3);
    int32_t kind = 3;
    for (const Case& c : cases) {
        capture.clear();
        link.sent.clear();
        link.launch(c.mode, {"p"}, c.script, c.package);
        EXPECT_TRUE(capture.contains("script path=" + c.path)) << c.path;
        EXPECT_EQ(link.started.back(), c.path);
        EXPECT_EQ(link.startParameters, Lines{"p"});
        EXPECT_EQ(link.getPackagePath(), c.package);
        EXPECT_EQ(link.sent.back(), PAUSE);
        // Modes up to 2 become the game kind and are logged. Mode 7 leaves the kind of the case
        // before it, so kind goes 3, 2, 0, 1 and stays 1.
        if (c.mode <= 2)
            kind = c.mode;
        EXPECT_EQ(application.gameKind(), kind);
        EXPECT_EQ(capture.containsText("set game mode: "), c.mode <= 2);
    }
    EXPECT_EQ(link.getScriptName(), "c.as");
}

TEST_F(MetaGameLink, ASecondLaunchEndsTheFirstMetagame) {
    link.launch(7, {}, "a.as", "p");
    link.sent.clear();
    capture.clear();
    link.launch(7, {}, "b.as", "p");
    EXPECT_TRUE(capture.contains("WARNING, metagame already launched"));
    // The old script is told to quit before the pause state goes out for the new one; the other
    // order would give the new script the quit event.
    EXPECT_EQ(link.sent, (Lines{USER_QUIT, PAUSE}));
    EXPECT_EQ(link.reopens, 2);

    // Without the user_quit switch the old metagame hears nothing.
    link.setEventEnabled(META_EVENT_USER_QUIT, false);
    link.sent.clear();
    link.launch(7, {}, "c.as", "p");
    EXPECT_EQ(link.sent, Lines{PAUSE});
    // The link is reopened on each launch, even when the quit event is switched off and cannot be
    // sent.
    EXPECT_EQ(link.reopens, 3);
    EXPECT_EQ(link.getScriptName(), "c.as");
}

TEST_F(MetaGameLink, UserQuitClearsTheNamesOnlyWhenSent) {
    link.launch(7, {}, "a.as", "p");
    link.setEventEnabled(META_EVENT_USER_QUIT, false);
    // A switched-off event returns before the names are cleared, so the script still counts as the
    // current one.
    link.sendUserQuitEvent(true);
    EXPECT_EQ(link.getScriptName(), "a.as");
    link.setEventEnabled(META_EVENT_USER_QUIT, true);
    link.sendUserQuitEvent(true);
    EXPECT_EQ(link.getScriptName(), "");
    EXPECT_EQ(link.getPackagePath(), "");
    EXPECT_EQ(link.sent.back(), USER_QUIT);
}

TEST_F(MetaGameLink, ResumingACampaignLaunchesItsScript) {
    link.running = true;
    // The saved name ends in .php, but the launch uses .as. With the empty package the path falls
    // back to the vanilla package and its start_campaign.as.
    game.resumeMetagame("campaign", "start_invasion.php", "");
    EXPECT_EQ(link.started, Lines{"media/packages/vanilla/scripts/start_campaign.as"});
    EXPECT_EQ(link.startParameters, Lines{"<settings continue='1' />"});
    EXPECT_EQ(application.gameKind(), 2);
    EXPECT_TRUE(capture.contains("test:"));
    EXPECT_TRUE(capture.contains("ok"));
    EXPECT_FALSE(capture.contains("WARNING; script didn't connect"));

    setVerbose(true);
    // Each .php in the name is replaced, so a.php.php becomes a.as.as. A given package path is
    // kept, and verbose mode adds the log level to the settings.
    game.resumeMetagame("campaign", "a.php.php", "own/package");
    EXPECT_EQ(link.started.back(), "own/package/scripts/a.as.as");
    EXPECT_EQ(link.startParameters, Lines{"<settings continue='1' log_level='verbose' />"});
}

}  // namespace
