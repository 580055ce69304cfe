/*
 * Tests which script a quick match launches and which start commands it runs on the way. A test
 * writes configuration and command files into a temporary folder, publishes it as the session
 * resource group, then starts a match on the stage's game or on one of its own. Results are read
 * from two records: the captured log lines for commands, and the link's list of started scripts
 * for launches. Files are written before the group is published.
 */
#include "game/Game.h"

#include "app/UserInitData.h"
#include "definitions/ContentTables.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A session resource group over a content folder and its scripts folder.
struct QuickMatch : ::testing::Test, TestSupport::MetaGameStage {
    QuickMatch() { content.write("scripts/q.as", "void main() {}"); }

    // The scripts folder is a location of its own, so a configuration can name the bare q.as and
    // still reach scripts/q.as.
    void publish() {
        session = std::make_unique<TestSupport::ResourceGroup>(ContentTables::SESSION_RESOURCE_GROUP,
                                                               Lines{content.path(), content.file("scripts")});
    }
    void startMatch() { game.startMatch(MatchSettings(), UserInitData(), false, "", true); }
    // Matches whole lines, so a line with more text around the command is not counted.
    int count(const std::string& line) const {
        return static_cast<int>(std::count(capture.lines().begin(), capture.lines().end(), line));
    }

    // Members are destroyed in reverse order: the session group goes before the folder it reads,
    // and the engine root last.
    TestSupport::EngineRoot root;
    TestSupport::TempFolder content;
    std::unique_ptr<TestSupport::ResourceGroup> session;
};

TEST_F(QuickMatch, RunsTheStartCommandsButStartGame) {
    content.write("init_match.xml", "<commands><command class='start_game' max_soldiers='7' />"
                                    "<command class='set_marker' /><command class='set_marker' /></commands>");
    publish();
    startMatch();
    EXPECT_EQ(count("command: set_marker"), 2);
    EXPECT_EQ(count("command: start_game"), 0);
    // The 7 of the skipped start_game differs from 400, so it would show here if it had been
    // applied.
    EXPECT_EQ(game.getMatchSettings().max_soldiers, 400);
}

TEST_F(QuickMatch, LaunchesTheEntryScriptOfTheFirstConfigurationThatNamesOne) {
    struct Case {
        std::vector<std::string> packages;
        std::string overlayConfig;
        std::string packageConfig;
        std::string mapConfig;
        std::string customMapConfig;
        std::string launched;
    };
    // An empty configuration text means its file is not written, and an empty last field means no
    // launch. Only q.as exists as a script; x.as marks a configuration that must lose.
    const Case cases[] = {
        {{}, "", "", "<map_config quick_match_entry_script='q.as' />", "", "q.as"},
        // The custom text stands in for the map's file.
        {{}, "", "", "<map_config quick_match_entry_script='x.as' />",
         "<map_config quick_match_entry_script='q.as' />", "q.as"},
        // Without packages their configurations are not looked at.
        {{}, "<overlay quick_match_entry_script='x.as' />", "", "", "", ""},
        {{"p"}, "<overlay quick_match_entry_script='q.as' />", "", "", "", "q.as"},
        // A package configuration without the attribute clears the overlay's.
        {{"p"}, "<overlay quick_match_entry_script='x.as' />", "<package />", "", "", ""},
        {{"p"}, "<overlay quick_match_entry_script='x.as' />", "<package />",
         "<map_config quick_match_entry_script='q.as' />", "", "q.as"},
    };
    publish();
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's configurations out of the next.
        TestSupport::TempFolder configs;
        if (!c.overlayConfig.empty())
            configs.write("overlay_config.xml", c.overlayConfig);
        if (!c.packageConfig.empty())
            configs.write("package_config.xml", c.packageConfig);
        if (!c.mapConfig.empty())
            configs.write("map_config.xml", c.mapConfig);
        TestSupport::ResourceGroup files(ContentTables::SESSION_RESOURCE_GROUP, {configs.path()});
        Game other(&application);
        other.setPackages(c.packages);
        if (!c.customMapConfig.empty())
            other.setCustomMapConfig(c.customMapConfig);
        link.setGame(&other);
        link.started.clear();
        application.setGameKind(1);
        other.startQuickMatch(nullptr);
        // The link must let go of the local game before the continue below, or a failed assertion,
        // ends its life.
        link.setGame(&game);
        if (c.launched.empty()) {
            EXPECT_TRUE(link.started.empty()) << c.overlayConfig << c.mapConfig;
            continue;
        }
        // Asserted, since the next line reads the first element.
        ASSERT_EQ(link.started.size(), 1u) << c.overlayConfig << c.mapConfig;
        EXPECT_EQ(link.started[0], content.file("scripts/q.as"));
        EXPECT_EQ(link.startParameters, Lines{"<settings log_level='verbose' />"});
        EXPECT_EQ(link.getScriptName(), "q.as");
        EXPECT_EQ(application.gameKind(), 1);
    }
}

TEST_F(QuickMatch, AGameOfKindTwoLaunchesNothing) {
    content.write("map_config.xml", "<map_config quick_match_entry_script='q.as' />");
    content.write("init_match.xml", "<commands><command class='set_marker' /></commands>");
    publish();
    application.setGameKind(2);
    startMatch();
    // Checked before the second start, which reads the same command file.
    EXPECT_EQ(count("command: set_marker"), 1);
    EXPECT_TRUE(link.started.empty());

    application.setGameKind(0);
    startMatch();
    EXPECT_EQ(link.started, Lines{content.file("scripts/q.as")});
    EXPECT_TRUE(capture.contains("set game mode: 0"));
}

}  // namespace
