/*
 * Loads edited copies of one saved battle through Game::loadGame and checks the registry, the
 * match settings and the log lines that result. The suite shares one Game, so a test starts from
 * whatever the previous load left and loads the plain fixture itself where it needs a known state.
 * A test changes the fixture's XML as text, load() writes it below the savegames folder, clears
 * the log capture and calls loadGame, and the expectations then read the game and the captured
 * lines. The edits are plain string replacements and depend on the attribute order and spacing of
 * the fixture.
 */
#include "game/Game.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/SaveGameHeader.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Person.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"
#include "world/ObjectRegistry.h"
#include "world/SurfaceRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const SAVE_FIXTURE = "tests/game/data/crossing.save/game.xml";
// Saves the tests write go below the working folder's savegames folder
// under this name and are removed again.
const char* const TEST_SAVE = "zkt_save_test.save";

// Reads the file anew on each call, so a test can change the returned text without touching the
// next one.
std::string fixtureText() { return TestSupport::readFileText(SAVE_FIXTURE); }

// The text with the first occurrence of from replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // A text without a match comes back unchanged and without a failure, so new wording in the
    // fixture shows only in the expectations that follow the edit.
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One game on the crossing map for the whole suite: its preparation takes
// the longest.
struct GameSaveGameTest : ::testing::Test {
    // The log capture is created first and deleted last, so it is there for whatever the other
    // objects log. Game holds on to the application it is built with, which therefore has to be
    // made before it and deleted after it.
    static void SetUpTestSuite() {
        capture = new TestSupport::LogCapture();
        root = new TestSupport::EngineRoot(true);
        general = new TestSupport::ResourceGroup("General", {"media"});
        app = new Application();
        game = new Game(app);
        game->setMapResourceLocation("media/packages/vanilla/maps/crossing");
        game->preInit();
        app->prepareModeChange(game, nullptr);
    }
    // Goes through the setup in reverse. The surface registry takes no game as argument and is
    // cleared separately, while game and application still exist.
    static void TearDownTestSuite() {
        game->uninit();
        clearSurfaceRegistry();
        delete game;
        delete app;
        delete general;
        delete root;
        delete capture;
        // The application is gone by now and can't be asked for its savegames folder, so this
        // literal path has to name the same folder that load() writes to.
        std::filesystem::remove_all(std::string("savegames/") + TEST_SAVE);
    }
    void SetUp() override { capture->clear(); }

    // Writes the text as the test save's game.xml and loads it.
    void load(const std::string& text, const std::string& name = TEST_SAVE) {
        // The file is written under TEST_SAVE whatever name is passed; name only goes to loadGame.
        // That lets a test ask for a refused name without creating a file there. savegamesFolder()
        // has to end with a separator, as the name is appended directly.
        const std::string folder = app->appData()->savegamesFolder() + TEST_SAVE;
        std::filesystem::create_directories(folder);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // loadGame opens the file.
        std::ofstream(folder + "/game.xml", std::ios::trunc) << text;
        // Cleared right before the load, so that a check for a missing line speaks of this load
        // alone.
        capture->clear();
        game->loadGame(name);
    }
    // Owner ids in the registry's order of bases, with -1 for a base without an owner.
    std::vector<int32_t> owners() const {
        std::vector<int32_t> result;
        for (const GovernArea* base : game->getRegistry().getGovernAreas())
            result.push_back(base->getOwnerId());
        return result;
    }

    // Static because gtest builds a new fixture object for each test, while these have to last
    // from SetUpTestSuite to TearDownTestSuite.
    static TestSupport::LogCapture* capture;
    static TestSupport::EngineRoot* root;
    static TestSupport::ResourceGroup* general;
    static Application* app;
    static Game* game;
};

TestSupport::LogCapture* GameSaveGameTest::capture = nullptr;
TestSupport::EngineRoot* GameSaveGameTest::root = nullptr;
TestSupport::ResourceGroup* GameSaveGameTest::general = nullptr;
Application* GameSaveGameTest::app = nullptr;
Game* GameSaveGameTest::game = nullptr;

// The expected values are those stored in the fixture file, so the two have to change together.
TEST_F(GameSaveGameTest, ResumesTheSavedBattle) {
    load(fixtureText());
    EXPECT_TRUE(capture->containsText("loading game, file="));
    EXPECT_TRUE(capture->contains("username: Tester"));
    // No stored soldier for the local player: the battle goes on without.
    EXPECT_TRUE(capture->contains("CHECK: load game, no user player"));
    EXPECT_EQ(owners(), (std::vector<int32_t>{1, 0, 1}));
    // An assertion rather than an expectation, because the next lines index the list.
    ASSERT_EQ(game->getRegistry().getPersons().size(), 5u);
    EXPECT_EQ(game->getRegistry().getPersons()[3]->getName(), "Dan Dale");
    EXPECT_EQ(game->getRegistry().getPersons()[3]->getFactionId(), 1);
    EXPECT_EQ(game->getSaveGameName(), TEST_SAVE);
    EXPECT_EQ(game->getSaveGameVersion(), 118);
    EXPECT_FLOAT_EQ(game->getDayAngle(), 1.25f);
    EXPECT_FALSE(game->isGameOver());
    EXPECT_EQ(app->gameKind(), Application::GAME_KIND_QUICK_MATCH);
    EXPECT_EQ(game->getMatchSettings().max_soldiers, 39);
    EXPECT_EQ(game->getMatchSettings().factions.size(), 2u);
    ASSERT_EQ(game->getRegistry().getVehicles().size(), 2u);
    EXPECT_EQ(game->getRegistry().getVehicles()[0]->getId(), 3);
    // Compares pointers: the spawn point has to be bound to the loaded vehicle object itself, not
    // just to an equal id.
    EXPECT_EQ(game->getRegistry().getVehicleSpawnPoints()[0].boundVehicle, game->getRegistry().getVehicles()[0]);
    EXPECT_EQ(game->getUserInitData()[0].faction_id, 0);
    EXPECT_TRUE(game->getUserInitData()[0].isActive());
}

TEST_F(GameSaveGameTest, VersionRulesOfTheGeneralElement) {
    struct Case {
        int32_t version;
        const char* general;
        bool gameOver;
        float winTimer;
        bool running;
    };
    // The game_over flag counts from version 59 on and is ignored at 58. A timer of 30 runs by
    // itself at version 100, but at 118 only when game_win_timer_running says so. A timer that is
    // not stored reads as -1.
    const Case cases[] = {
        {58, "<general game_over=\"1\" />", false, -1.0f, false},
        {59, "<general game_over=\"1\" />", true, -1.0f, false},
        {100, "<general game_win_timer=\"30\" />", false, 30.0f, true},
        {118, "<general game_win_timer=\"30\" />", false, 30.0f, false},
        {118, "<general game_win_timer=\"30\" game_win_timer_running=\"1\" />", false, 30.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.general);
        std::string text = replaced(fixtureText(), "version=\"118\"", "version=\"" + std::to_string(c.version) + "\"");
        const size_t from = text.find("<general");
        // Swaps the whole element, from its opening bracket through the two characters of the
        // closing mark, hence the + 2. This needs a general element without children; a missing
        // one would make replace throw for a position of npos.
        text.replace(from, text.find("/>", from) + 2 - from, c.general);
        load(text);
        EXPECT_EQ(game->isGameOver(), c.gameOver);
        EXPECT_FLOAT_EQ(game->getGameWinTimer(), c.winTimer);
        EXPECT_EQ(GameTestAccess::winTimerRunning(*game), c.running);
    }
}

TEST_F(GameSaveGameTest, VehiclesOfTheSave) {
    {
        SCOPED_TRACE("version 60 has no vehicles");
        // The vehicles are still in the text and only the version differs, so the empty list comes
        // from the version rule.
        load(replaced(fixtureText(), "version=\"118\"", "version=\"60\""));
        EXPECT_TRUE(game->getRegistry().getVehicles().empty());
    }
    {
        SCOPED_TRACE("taken ids move on");
        // After both edits the two vehicles claim id 3 and weapon uid 900. The first one loaded
        // keeps them, and the second moves on to the next free numbers, 4 and 901.
        std::string text = replaced(fixtureText(), "id=\"4\"", "id=\"3\" weapon_sync_uid=\"900\"");
        text = replaced(text, "id=\"3\" owner_id=\"1\"", "id=\"3\" weapon_sync_uid=\"900\" owner_id=\"1\"");
        load(text);
        ASSERT_EQ(game->getRegistry().getVehicles().size(), 2u);
        EXPECT_EQ(game->getRegistry().getVehicles()[0]->getId(), 3);
        EXPECT_EQ(game->getRegistry().getVehicles()[1]->getId(), 4);
        // The turrets' weapons too: no two carry one sync uid.
        ASSERT_NE(game->getRegistry().getVehicles()[1]->getTurretWeapon(0), nullptr);
        EXPECT_EQ(game->getRegistry().getVehicles()[0]->getTurretWeapon(0)->getId(), 900);
        EXPECT_EQ(game->getRegistry().getVehicles()[1]->getTurretWeapon(0)->getId(), 901);
    }
    {
        SCOPED_TRACE("unknown key and a point of another kind");
        // Each edit spoils a different vehicle, one by its key and one by its spawn point, so two
        // warnings and an empty list show that both were left out.
        std::string text = replaced(fixtureText(), "specification_key=\"pickup\"", "specification_key=\"nosuch\"");
        text = replaced(text, "spawn_vehicle_south", "spawn_vehicle_boat");
        load(text);
        EXPECT_TRUE(capture->contains("WARNING, loading vehicle, can't find specification index for key nosuch"));
        EXPECT_TRUE(capture->contains("WARNING, loading vehicle, spawn point type not matching"));
        EXPECT_TRUE(game->getRegistry().getVehicles().empty());
    }
}

TEST_F(GameSaveGameTest, VehicleIdsAtTheEndsOfTheRange) {
    struct Case {
        int32_t id;
        bool taken;
        bool warned;
    };
    // LARGEST_SYNC_ID is the last id taken over. The two values at the top of the int32 range are
    // refused with a warning, while negative ones are replaced without one.
    const Case cases[] = {
        {LARGEST_SYNC_ID, true, false}, {INT32_MAX - 1, false, true}, {INT32_MAX, false, true},
        {-1, false, false},             {INT32_MIN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ObjectIds& ids = game->getRegistry().getIds();
        // The first case pushes both counters close to the top. Without the reset the later cases
        // would go on from there and miss the bound of 100.
        ids.vehicles.reset();
        ids.weapons.reset();
        const std::string id = std::to_string(c.id);
        load(replaced(fixtureText(), "id=\"3\" owner_id=\"1\"",
                      "id=\"" + id + "\" weapon_sync_uid=\"" + id + "\" owner_id=\"1\""));
        // A refused id does not cost the vehicle: both are still loaded, the first under another
        // number.
        ASSERT_EQ(game->getRegistry().getVehicles().size(), 2u);
        const Vehicle* loaded = game->getRegistry().getVehicles()[0];
        ASSERT_NE(loaded->getTurretWeapon(0), nullptr);
        // Comparing with the flag checks both directions, so a refused id must also not turn up on
        // the vehicle or its weapon.
        EXPECT_EQ(loaded->getId() == c.id, c.taken);
        EXPECT_EQ(loaded->getTurretWeapon(0)->getId() == c.id, c.taken);
        EXPECT_EQ(capture->contains("WARNING, loading vehicle, id out of range, " + id), c.warned);
        EXPECT_EQ(capture->contains("WARNING, loading vehicle, weapon sync uid out of range, " + id), c.warned);
        // The load numbers only a few objects after the id.
        const int32_t bound = c.taken ? LARGEST_SYNC_ID + 100 : 100;
        // After a refused id the counter has to stay near its start; had it followed a stored
        // INT32_MAX, the next number would overflow.
        EXPECT_LT(ids.vehicles.peek(), bound);
        EXPECT_LT(ids.weapons.peek(), bound);
    }
    // The suite's other saves number their objects from the start again.
    game->getRegistry().getIds().vehicles.reset();
    game->getRegistry().getIds().weapons.reset();
    // Loads once more, so that the shared game ends up with objects numbered from the reset
    // counters.
    load(fixtureText());
}

TEST_F(GameSaveGameTest, ElementsTheMapLacksAreSkipped) {
    std::string text = replaced(fixtureText(), "<faction comms_enabled=\"1\" />",
                                "<faction id=\"2\" /><faction comms_enabled=\"0\" />");
    // The added base 7 is closed at once, because the rest of base 2's own element still follows
    // the replaced part. Base 2 exists in the map but gets an owner that doesn't, so it stays at
    // -1 while the others keep 1 and 0.
    text = replaced(text, "<base id=\"2\" owner_id=\"1\"", "<base id=\"7\" owner_id=\"1\" /><base id=\"2\" owner_id=\"4\"");
    // Moves one of the five soldiers to a block the map doesn't have, which leaves four.
    text = replaced(text, "block=\"15 8\"", "block=\"40 40\"");
    load(text);
    EXPECT_TRUE(capture->contains("WARNING, load game, faction 2 not in the map, skipped"));
    EXPECT_TRUE(capture->contains("WARNING, load game, faction 3 not in the map, skipped"));
    EXPECT_TRUE(capture->contains("WARNING, load game, base 7 not in the map, skipped"));
    EXPECT_TRUE(capture->contains("WARNING, load game, base 2 owner 4 names no faction, skipped"));
    EXPECT_TRUE(capture->containsText("without world block skipped"));
    EXPECT_EQ(owners(), (std::vector<int32_t>{1, 0, -1}));
    EXPECT_EQ(game->getRegistry().getPersons().size(), 4u);
}

TEST_F(GameSaveGameTest, BrokenSavesLeaveTheGameReset) {
    // Fills the game first, so that the empty registry below is the work of the reset and not just
    // the state at the start.
    load(fixtureText());
    ASSERT_FALSE(game->getRegistry().getPersons().empty());
    {
        SCOPED_TRACE("a required element missing");
        load(replaced(fixtureText(), "<general", "<generally"));
        EXPECT_TRUE(capture->containsText("element general not found"));
        EXPECT_TRUE(game->getRegistry().getPersons().empty());
        EXPECT_EQ(owners(), (std::vector<int32_t>{-1, -1, -1}));
    }
    {
        SCOPED_TRACE("no savegame element");
        load("<other />");
        EXPECT_TRUE(capture->containsText("root element not found"));
    }
    {
        SCOPED_TRACE("a metagame outside the content");
        // The refused script does not stop the load: the battle still comes up with its five
        // soldiers.
        load(replaced(fixtureText(), "<vehicles>", "<metagame script=\"../../evil.as\" /><vehicles>"));
        EXPECT_TRUE(capture->contains("metagame tag found"));
        EXPECT_TRUE(capture->contains("WARNING, load game, metagame script refused"));
        EXPECT_EQ(game->getRegistry().getPersons().size(), 5u);
    }
    // The names cover a step to the parent folder, a subfolder with either separator, a leading
    // dot and two dots inside a name. The file on disk is intact each time, so only the name can
    // cause the refusal.
    for (const char* name : {"../zkt_save_test.save", "a/b.save", "a\\b.save", ".hidden.save", "x..save"}) {
        SCOPED_TRACE(name);
        load(fixtureText(), name);
        EXPECT_TRUE(capture->contains(std::string("WARNING, load game, refusing save name ") + name));
        EXPECT_FALSE(capture->containsText("loading game, file="));
        // A refused name still resets the game: the load before the first one left five soldiers.
        EXPECT_TRUE(game->getRegistry().getPersons().empty());
        SaveGameHeader header;
        capture->clear();
        // Reading only the header applies the same name rule. The capture was cleared just before,
        // so the warning has to come from this call.
        game->readSaveGameHeader(name, header);
        EXPECT_FALSE(header.valid);
        EXPECT_TRUE(capture->contains(std::string("WARNING, load game, refusing save name ") + name));
    }
}

TEST_F(GameSaveGameTest, FuzzedSavesNeverHalt) {
    // A damaged save may leave the game in whatever state; an exception that leaves loadGame fails
    // the test. Each round goes through load(), so it also starts from the state the previous
    // damaged text left.
    TestSupport::fuzzBytes({fixtureText()}, 65, 150, [&](const std::string& text) {
        EXPECT_NO_THROW(load(text));
    });
}

}  // namespace
