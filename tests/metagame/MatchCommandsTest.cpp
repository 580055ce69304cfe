/*
 * Tests the metagame commands that start, change and end matches, change the map, start a server,
 * set the game timer and save data. run() sets the verbose flag, sends one command through the
 * stage and returns the console lines. The tests then look at the game's settings, the pending map
 * change, the recorded results, the captured log or the files on disk. The fixture gives the game
 * running settings that differ from the defaults, so a value shows whether a command began from
 * the defaults or from the running match. Tests that write files or get a server running work with
 * a temporary folder.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "app/AppData.h"
#include "app/Networking.h"
#include "network/Interaction.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Results = std::vector<std::pair<int32_t, int32_t>>;

// Keeps the match results it is told; the rest applies as always.
class ResultRecorder : public Interaction {
public:
    explicit ResultRecorder(Game* game) : Interaction(game) {}
    // Neither override passes the result on to Interaction, so a declared win or loss is noted
    // here and goes no further.
    void factionLost(int32_t factionId, int32_t lossType, bool) override { lost.emplace_back(factionId, lossType); }
    void factionWon(int32_t factionId, int32_t winType, bool) override { won.emplace_back(factionId, winType); }

    Results lost;
    Results won;
};

// Two factions with running match settings of their own, and a recording
// interaction.
struct MatchCommands : ::testing::Test, TestSupport::MetaGameStage {
    MatchCommands() : MetaGameStage(2) {
        MatchSettings running;
        running.max_soldiers = 123;
        running.factions.resize(2);
        running.factions[1].ai_accuracy = 0.5f;
        game.getMatchSettings() = running;
        // results is a member and the game belongs to a base, so results is destroyed first. The
        // destructor clears this pointer so that the game does not keep one to a dead object.
        GameTestAccess::interaction(game) = &results;
    }
    ~MatchCommands() override { GameTestAccess::interaction(game) = nullptr; }

    Lines run(const std::string& text, bool verbose = true) {
        setVerbose(verbose);
        return runCommand(text);
    }
    const MatchSettings& settings() const { return game.getMatchSettings(); }

    ResultRecorder results{&game};
};

TEST_F(MatchCommands, StartGameStartsFromTheDefaults) {
    run("<command class='start_game'><faction /><faction /></command>");
    EXPECT_EQ(settings().max_soldiers, 400);
    EXPECT_TRUE(settings().soldier_capacity_model);
    EXPECT_TRUE(settings().vehicles);
    ASSERT_EQ(settings().factions.size(), 2u);
    EXPECT_FLOAT_EQ(settings().factions[1].ai_accuracy, 0.94f);
    EXPECT_EQ(console->lines[1], "command = start_game");
    EXPECT_EQ(console->lines[2], "  max_soldier 400");
}

TEST_F(MatchCommands, AMatchWithoutOneRecordPerFactionIsRefused) {
    struct Case {
        std::string command;
        std::string records;
    };
    // start_game begins with no faction records, so a command without children has 0. restart_game
    // begins with the two running ones, and it takes one child to make the count wrong.
    const Case cases[] = {{"<command class='start_game' />", "0"},
                          {"<command class='restart_game'><faction /></command>", "1"}};
    for (const Case& c : cases) {
        capture.clear();
        run(c.command, false);
        EXPECT_EQ(settings().max_soldiers, 123) << c.command;
        EXPECT_TRUE(capture.contains("ERROR, match settings faction count mismatch, 2 loaded in game, match has " +
                                     c.records))
            << c.command;
    }
}

TEST_F(MatchCommands, RestartGameKeepsWhatItDoesNotSet) {
    const Lines lines = run("<command class='restart_game' vehicles='0' />");
    EXPECT_EQ(lines[1], "command = start_game");
    EXPECT_EQ(settings().max_soldiers, 123);
    EXPECT_FALSE(settings().vehicles);
    EXPECT_FLOAT_EQ(settings().factions[1].ai_accuracy, 0.5f);
}

TEST_F(MatchCommands, ChangeGameSettingsAppliesOnlySome) {
    const Lines lines = run("<command class='change_game_settings' max_soldiers='100' xp_multiplier='3' "
                            "player_ai_reduction='0.5' base_capture_system='single'><faction ai_accuracy='0.1' />"
                            "</command>");
    EXPECT_EQ(settings().max_soldiers, 100);
    EXPECT_FLOAT_EQ(settings().player_ai_reduction, 0.5f);
    EXPECT_EQ(settings().base_capture_system, 1);
    // The command asked for 3, but the multiplier is not among the settings it applies.
    EXPECT_FLOAT_EQ(settings().xp_multiplier, 1.0f);
    // One faction child for two factions: the faction records stay.
    ASSERT_EQ(settings().factions.size(), 2u);
    EXPECT_FLOAT_EQ(settings().factions[0].ai_accuracy, 0.94f);
    // The console lists what the command held, not what took effect: faction 0 appears with
    // accuracy 0.1 although its record shows 0.94.
    EXPECT_EQ(lines, (Lines{"command class change_game_settings", "command = change_game_settings",
                            "  max_soldier 100", "  player_ai_compensation 4", "  player_ai_reduction 0.5",
                            "  base_capture_system 1", "  faction 0", "    ai_accuracy 0.1",
                            "    capacity_multiplier 1", "    comms_disabled_capacity_multiplier 0.75"}));

    // With one child per faction the records are taken. The second child sets nothing and ends up
    // with the running 0.5 rather than the default 0.94, so it starts from its faction's running
    // record.
    run("<command class='change_game_settings'><faction ai_accuracy='0.2' /><faction /></command>");
    EXPECT_FLOAT_EQ(settings().factions[0].ai_accuracy, 0.2f);
    EXPECT_FLOAT_EQ(settings().factions[1].ai_accuracy, 0.5f);
}

TEST_F(MatchCommands, ChangeMapRequestsTheMapWithItsOverlaysFirst) {
    // Resolved before the temporary folder is set up, since absolute() uses the working directory
    // of the moment and the terrain files have to come from the real lobby map.
    const std::filesystem::path lobby = std::filesystem::absolute(Game::DEFAULT_MAP_FOLDER);
    TestSupport::TempFolder folder(true);
    folder.write("maps/m/objects.svg", "<svg/>");
    for (const char* name : {"terrain.cfg", "terrain5_heightmap.png"})
        folder.write(std::string("maps/m/") + name, TestSupport::readFileText((lobby / name).string()));
    application.setGameKind(1);

    const Lines lines = run("<command class='change_map' map='maps/m' suppress_default_match='1'>"
                            "<package path='p1' /><overlay path='o1' /><overlay path='o2' />"
                            "<map_config><scene /></map_config></command>");
    const PendingModeChange& change = application.pendingModeChange();
    ASSERT_TRUE(change.isRequested());
    EXPECT_EQ(change.mapLocation, "maps/m");
    // The overlays come first in their own order, though the package stands before them in the
    // command.
    EXPECT_EQ(change.packages, (Lines{"o1", "o2", "p1"}));
    // The child element is stored as TinyXML prints it, with line breaks and four-space indents,
    // so the text differs from the one sent.
    EXPECT_EQ(change.customMapConfig, "<map_config>\n    <scene />\n</map_config>\n");
    EXPECT_EQ(change.gameKind, 2);
    EXPECT_EQ(change.completionCall, nullptr);
    EXPECT_TRUE(capture.contains("change map command, online=0"));
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()), (Lines{"  Overlay: o1", "  Overlay: o2", "  Overlay: p1"}));
}

TEST_F(MatchCommands, StartServerWithAnInvalidPortStartsNothing) {
    for (const char* port : {"70000", "-1"}) {
        // The whole output is compared: for a port outside 0 to 65535 nothing follows the first
        // two lines, neither an error nor a start message.
        EXPECT_EQ(run(std::string("<command class='start_server' server_port='") + port + "' />"),
                  (Lines{"command class start_server", "command = start_server"}));
        EXPECT_FALSE(game.isOnline());
    }
}

TEST_F(MatchCommands, StartServerDigestsTheRealmPassword) {
    TestSupport::TempFolder folder(true);
    initNetworking();
    // Port 0 is accepted, unlike -1, and lets the system pick a free port, so the test does not
    // depend on a fixed one.
    run("<command class='start_server' server_port='0' register_in_serverlist='0' realm='r' realm_password='p' "
        "client_faction_index='1' />");
    ASSERT_TRUE(game.isOnline());
    const ServerSettings& server = game.getServerSettings();
    // The settings hold a digest in upper-case hexadecimal and not the password. With no realm
    // secret in the command, that digest stays empty.
    EXPECT_EQ(server.realm_password_digest, "051DF0A0CDBE6771745E67870C78CD76C997DDADC5F490B77855017B7C12EEDB");
    EXPECT_EQ(server.realm_secret_digest, "");
    EXPECT_EQ(server.persistency, 0);
    EXPECT_EQ(server.client_factions, std::vector<int32_t>{1});
    EXPECT_EQ(console->lines.back(), "Server started successfully");

    EXPECT_EQ(run("<command class='start_server' />").back(), "  cancelled, server already active");
    game.stopOnline(false);
    shutdownNetworking();
}

TEST_F(MatchCommands, StartServerTakesTheSlotsOfOneAddress) {
    TestSupport::TempFolder folder(true);
    initNetworking();
    struct Case {
        std::string attribute;
        int32_t share;
    };
    // Without the attribute one address may take 8 slots. The leading space in the second case
    // keeps its attribute apart from the one before it in the command.
    for (const Case& c : {Case{"", 8}, Case{" max_peers_per_address='3'", 3}}) {
        run("<command class='start_server' server_port='0' register_in_serverlist='0'" + c.attribute + " />");
        ASSERT_TRUE(game.isOnline()) << c.attribute;
        EXPECT_EQ(game.getServerSettings().max_peers_per_address, c.share) << c.attribute;
        // The next round would otherwise be cancelled because a server is already active.
        game.stopOnline(false);
    }
    shutdownNetworking();
}

TEST_F(MatchCommands, SetMatchStatusDeclaresTheMetagamesResult) {
    // When both are set, only the loss counts: faction 1 is not recorded as a winner. Faction 2
    // does not exist, and the last command sets neither, so those two record nothing. The 2 that
    // ends each result is the type passed along, the same for a win and a loss.
    run("<command class='set_match_status' faction_id='1' win='1' lose='1' />");
    run("<command class='set_match_status' faction_id='0' win='1' />");
    run("<command class='set_match_status' faction_id='2' lose='1' />");
    run("<command class='set_match_status' faction_id='0' />");
    EXPECT_EQ(results.lost, (Results{{1, 2}}));
    EXPECT_EQ(results.won, (Results{{0, 2}}));
}

TEST_F(MatchCommands, SetGameTimerStartsFromTheRunningTimer) {
    game.setGameTimer(50.0f, 1, false);
    // Only pause is given, so the time and the winner come from the running timer, 50 and 1,
    // instead of being reset.
    run("<command class='set_game_timer' pause='1' />");
    EXPECT_FLOAT_EQ(game.getGameWinTimer(), 50.0f);
    EXPECT_EQ(game.getWinnerFactionId(), 1);
    run("<command class='set_game_timer' time='20' faction_id='0' />");
    EXPECT_FLOAT_EQ(game.getGameWinTimer(), 20.0f);
    EXPECT_EQ(game.getWinnerFactionId(), 0);
}

TEST_F(MatchCommands, SaveDataKeepsTheFirstChildInASafeFile) {
    TestSupport::TempFolder folder(true);
    const std::string saveFolder = application.appData()->savegamesFolder() + game.getSaveGameName() + "/";
    std::filesystem::create_directory(saveFolder);
    struct Case {
        std::string attributes;
        std::string path;
    };
    // Slashes become underscores while the dots stay, so a/../b is one file name, a_.._b, in the
    // save folder. With no name the file is metagame_invasion.xml; with no location it goes to the
    // save folder, and app_data means the base folder.
    const Case cases[] = {
        {"filename='a/../b'", saveFolder + "a_.._b"},
        {"", saveFolder + "metagame_invasion.xml"},
        {"location='app_data' filename='c.xml'", application.appData()->baseFolder() + "c.xml"},
    };
    for (const Case& c : cases) {
        run("<command class='save_data' " + c.attributes + "><data x='1'><y /></data><other /></command>", false);
        TiXmlDocument saved;
        ASSERT_TRUE(saved.LoadFile(c.path.c_str())) << c.path;
        const TiXmlElement* data = saved.RootElement();
        ASSERT_NE(data, nullptr);
        EXPECT_STREQ(data->Value(), "data");
        EXPECT_STREQ(data->Attribute("x"), "1");
        EXPECT_NE(data->FirstChildElement("y"), nullptr);
        EXPECT_EQ(data->NextSiblingElement(), nullptr);
    }
}

TEST_F(MatchCommands, SaveDataNeverReplacesAFileOfTheServer) {
    TestSupport::TempFolder folder(true);
    const std::string saveFolder = application.appData()->savegamesFolder() + game.getSaveGameName() + "/";
    std::filesystem::create_directories(saveFolder);
    const std::string names[] = {"settings.xml", "commands.xml", "metagame.xml", "config.xml", "geoinfo.xml",
                                 "language.xml", "summary_profile.xml", "game.xml", "1.profile", "1.person",
                                 // The running server's log and the content item list.
                                 "zkt_server.log", "steam_workshop_items.txt"};
    for (const std::string& name : names) {
        for (const std::string& location : {std::string("app_data"), std::string()}) {
            const std::string path =
                (location.empty() ? saveFolder : application.appData()->baseFolder()) + name;
            // A single element, the form that is replaced under a free name such as mine.xml in
            // the next test, so it is the name that gets it refused here.
            const std::string original = "<kept what='" + name + "' />\n";
            {
                std::ofstream out(path, std::ios::binary);
                out << original;
            }
            capture.clear();
            run("<command class='save_data' location='" + location + "' filename='" + name +
                    "'><data x='1' /></command>",
                false);
            EXPECT_EQ(TestSupport::readFileText(path), original) << path;
            EXPECT_TRUE(capture.contains("WARNING, save_data, refusing file name " + name)) << path;
        }
    }
    // A name that only contains one of them is the metagame's own.
    run("<command class='save_data' location='app_data' filename='my_settings.xml'><data /></command>", false);
    EXPECT_EQ(TestSupport::readFileText(application.appData()->baseFolder() + "my_settings.xml"), "<data />\n");
}

TEST_F(MatchCommands, SaveDataReplacesOnlyItsOwnDataFiles) {
    namespace fs = std::filesystem;
    TestSupport::TempFolder folder(true);
    const std::string base = application.appData()->baseFolder();
    // Tells by the log whether the save went ahead: true when no refusal was logged. The log is
    // emptied first so that an older refusal does not count.
    auto save = [&](const std::string& name, const std::string& data) {
        capture.clear();
        run("<command class='save_data' location='app_data' filename='" + name + "'>" + data + "</command>", false);
        return !capture.containsText("WARNING, save_data, refusing file name ");
    };
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream out(base + name, std::ios::binary);
        out << text;
    };
    fs::create_directory(base + "content");
    write("content/inside.xml", "<inside />\n");
    write("mine.xml", "<data old='1' />\n");

    // What stands at the name and is someone else's stays as it was.
    fs::create_directory_symlink(base + "content", base + "media");
    // mine.xml can be replaced under its own name, so a refusal here is due to the link.
    fs::create_symlink(base + "mine.xml", base + "linked.xml");
    fs::create_directory(base + "folder");
    struct Case {
        std::string name;
        std::string text;
    };
    // A file that may be replaced is one element and nothing else, or empty. Each of these breaks
    // that: plain text, a second root element, a declaration, a comment, or words after the
    // element.
    const Case others[] = {
        {"Makefile", "all:\n\techo made\n"},
        {"README.md", "# a server\n"},
        {"two.xml", "<a />\n<b />\n"},
        {"declared.xml", "<?xml version=\"1.0\" ?>\n<a />\n"},
        {"commented.xml", "<!-- notes -->\n<a />\n"},
        {"text.xml", "not xml at all"},
        // A text whose first line happens to be an element.
        {"notes.txt", "<h1>Notes</h1>\nthe rest is plain text\n"},
        {"tagged.xml", "<a />\ntrailing words"},
    };
    for (const Case& c : others)
        write(c.name, c.text);
    for (const Case& c : others) {
        EXPECT_FALSE(save(c.name, "<data x='1' />")) << c.name;
        EXPECT_EQ(TestSupport::readFileText(base + c.name), c.text) << c.name;
    }
    for (const std::string name : {"media", "linked.xml", "folder", ".", ".."}) {
        EXPECT_FALSE(save(name, "<data x='1' />")) << name;
        // exists() follows links and would also hold for a file put in their place, which is why
        // the links and the folder are checked again below.
        EXPECT_TRUE(fs::exists(base + name)) << name;
    }
    EXPECT_TRUE(fs::is_symlink(base + "media"));
    EXPECT_TRUE(fs::is_symlink(base + "linked.xml"));
    EXPECT_EQ(TestSupport::readFileText(base + "content/inside.xml"), "<inside />\n");
    EXPECT_TRUE(fs::is_directory(base + "folder"));

    // Its own files are replaced, empty ones among them; a path stays in the
    // folder.
    EXPECT_TRUE(save("mine.xml", "<data new='1' />"));
    EXPECT_EQ(TestSupport::readFileText(base + "mine.xml"), "<data new=\"1\" />\n");
    // No child element means an empty file is written, which a later save may replace.
    EXPECT_TRUE(save("empty.xml", ""));
    EXPECT_EQ(TestSupport::readFileText(base + "empty.xml"), "");
    EXPECT_TRUE(save("empty.xml", "<data x='2' />"));
    EXPECT_EQ(TestSupport::readFileText(base + "empty.xml"), "<data x=\"2\" />\n");
    // The slash becomes an underscore, so this writes .._media beside the link media and does not
    // touch it.
    EXPECT_TRUE(save("../media", "<data x='3' />"));
    EXPECT_EQ(TestSupport::readFileText(base + ".._media"), "<data x=\"3\" />\n");
    EXPECT_TRUE(fs::is_symlink(base + "media"));
}

}  // namespace
