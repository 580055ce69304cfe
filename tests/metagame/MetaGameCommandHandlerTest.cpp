/*
 * Checks how single command elements are dispatched and how the handler's static routines treat
 * names, keys and locations. The dispatch tests send text through one helper, which parses it,
 * runs it with a new handler on the fixture's game and returns the console lines of that command
 * alone. The routine tests call the static functions directly, mostly with small tables that
 * include empty, unknown and differently cased input.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "app/AppData.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "items/CallSpec.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/MetaGameStage.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Inherits the stage, so each test gets a fresh game and can use the stage's console, capture and
// application as its own members.
struct CommandDispatch : ::testing::Test, TestSupport::MetaGameStage {
    // The console lines of the command, run on the stage's game.
    Lines run(const std::string& text, bool* mapChanged = nullptr) {
        // The console keeps its lines between commands, so without this a second run would also
        // return the output of the first.
        console->lines.clear();
        TiXmlDocument document;
        document.Parse(text.c_str());
        MetaGameCommandHandler handler;
        handler.setGame(&game);
        // The root is dereferenced unchecked: the text passed in must hold an element. A null
        // mapChanged goes straight through to the handler.
        handler.handleCommand(*document.RootElement(), mapChanged);
        return console->lines;
    }
};

// Class names are matched with their letter case, so 'Chat' is unhandled. An absent class
// attribute counts as an empty name, which leaves the trailing space in the expected lines.
TEST_F(CommandDispatch, VerboseLogsTheClassAndWhatIsNotHandled) {
    struct Case {
        std::string command;
        Lines lines;
    };
    const Case cases[] = {
        {"<command class='Chat' />", {"command class Chat", "WARNING, unhandled command class Chat"}},
        {"<command />", {"command class ", "WARNING, unhandled command class "}},
        {"<command class='start_script' />", {"command class start_script"}},
        // Known classes add only their own lines.
        {"<command class='set_marker' />", {"command class set_marker", "command = set_marker"}},
        {"<command class='set_metagame_event' />", {"command class set_metagame_event"}},
    };
    setVerbose(true);
    for (const Case& c : cases)
        EXPECT_EQ(run(c.command), c.lines) << c.command;

    setVerbose(false);
    // Drops what the verbose pass may have logged, so that the last check sees only the quiet
    // pass.
    capture.clear();
    for (const Case& c : cases)
        EXPECT_TRUE(run(c.command).empty()) << c.command;
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(CommandDispatch, OnlyAMapChangeSetsTheFlag) {
    // Starts as true on purpose: the false below then proves that the handler writes the flag for
    // other commands too and does not merely leave it alone.
    bool mapChanged = true;
    run("<command class='chat' />", &mapChanged);
    EXPECT_FALSE(mapChanged);
    // Also when the map does not exist and nothing changes.
    setVerbose(true);
    const Lines lines = run("<command class='change_map' map='no/such/map' />", &mapChanged);
    EXPECT_TRUE(mapChanged);
    EXPECT_EQ(lines.back(), "Map no/such/map/objects.svg doesn't exist");
    EXPECT_TRUE(capture.contains("change map command, online=0"));
    // The flag reports that the command was a map change, not that one will happen. Here it is
    // true while no mode change is pending.
    EXPECT_FALSE(application.pendingModeChange().isRequested());
}

TEST(CommandRoutines, ReadFactionAttribute) {
    struct Case {
        std::string element;
        int32_t faction;
    };
    // faction_id wins over faction, and the second argument, 7, comes back only when both are
    // absent.
    const Case cases[] = {{"<c faction='1' faction_id='2' />", 2}, {"<c faction='1' />", 1}, {"<c />", 7}};
    for (const Case& c : cases) {
        TiXmlDocument document;
        document.Parse(c.element.c_str());
        EXPECT_EQ(MetaGameCommandHandler::readFactionAttribute(*document.RootElement(), 7), c.faction) << c.element;
    }
}

// Characters are replaced one for one by underscores, while dots and spaces stay. The six in a row
// in the second result stand for the run from the question mark to the apostrophe.
TEST(CommandRoutines, SanitizeFileName) {
    EXPECT_EQ(MetaGameCommandHandler::sanitizeFileName("a/../b"), "a_.._b");
    EXPECT_EQ(MetaGameCommandHandler::sanitizeFileName("c:\\x?\"<>|'y z.xml"), "c__x______y z.xml");
}

TEST(CommandRoutines, FindSpecIndexByKey) {
    // Two specs share a key, and their index fields differ from their places in the list. The
    // result 9 shows that the first match wins and that its index field is returned, not its
    // position 0.
    VehicleSpec jeep;
    jeep.key = "jeep";
    jeep.index = 4;
    VehicleSpec otherJeep;
    otherJeep.key = "jeep";
    otherJeep.index = 9;
    const std::vector<VehicleSpec*> vehicles = {&otherJeep, &jeep};
    for (const char* key : {"", "Jeep", "tank"}) {
        // A failed search leaves the output untouched, so the caller presets -1 to be able to
        // tell.
        int32_t index = -1;
        MetaGameCommandHandler::findVehicleSpecIndexByKey(key, vehicles, index);
        EXPECT_EQ(index, -1) << key;
    }
    int32_t index = -1;
    MetaGameCommandHandler::findVehicleSpecIndexByKey("jeep", vehicles, index);
    EXPECT_EQ(index, 9);

    CallSpec mortar;
    mortar.key = "mortar.call";
    CallSpec flare;
    flare.key = "flare.call";
    const std::vector<CallSpec*> calls = {&flare, &mortar};
    index = -1;
    MetaGameCommandHandler::findItemSpecIndexByKey("mortar.call", calls, index);
    // No index is set on the call specs; 1 is the place of mortar in the list.
    EXPECT_EQ(index, 1);
    // The empty key matches nothing and the 1 from the search before stays.
    MetaGameCommandHandler::findItemSpecIndexByKey("", calls, index);
    EXPECT_EQ(index, 1);
}

// Only the exact text app_data selects the base folder. Other letter case and an empty location
// fall back to the save folder.
TEST(CommandRoutines, AppDataLocation) {
    TestSupport::TempFolder folder(true);
    TestSupport::MetaGameStage stage;
    const std::string saveFolder = stage.application.appData()->savegamesFolder() + "_default.save/";
    EXPECT_EQ(MetaGameCommandHandler::appDataLocation(stage.game, "app_data"),
              stage.application.appData()->baseFolder());
    EXPECT_EQ(MetaGameCommandHandler::appDataLocation(stage.game, "APP_DATA"), saveFolder);
    EXPECT_EQ(MetaGameCommandHandler::appDataLocation(stage.game, ""), saveFolder);
}

TEST_F(CommandDispatch, CommandsNestedTooDeeplyAreSkipped) {
    // A restart_game among the start commands runs the quick match again.
    TestSupport::EngineRoot root(true);
    TestSupport::TempFolder content;
    content.write("init_match.xml", "<commands><command class='restart_game' /></commands>");
    // Declared after the content folder, so the group is gone before the folder it points to.
    TestSupport::ResourceGroup session(ContentTables::SESSION_RESOURCE_GROUP, {content.path()});
    run("<command class='restart_game' />");
    EXPECT_TRUE(capture.contains("ERROR, metagame commands nested too deeply, skipping restart_game"));
    // The skipped command is not logged as run, so the count equals the limit exactly.
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(), "command: restart_game"),
              MetaGameCommandHandler::MAX_NESTING);
}

}  // namespace
