#include "app/Application.h"
#include "app/Call.h"
#include "app/HeadlessIntro.h"
#include "game/Game.h"
#include "metagame/MetaGameInterface.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// The shared recording console, with its lines and modes also entered in the
// test's one event list, and a hook into the fixed step's console poll.
class EventConsole : public TestSupport::RecordingConsole {
public:
    explicit EventConsole(Events& events) : mEvents(events) {}
    // The step calls this on its own, which lets a test run code in the middle of a step. The hook
    // stays empty until a test sets it, and calling an empty std::function would throw, hence the
    // check.
    void poll(float) override {
        if (onPoll)
            onPoll();
    }
    void print(const std::string& text) override {
        RecordingConsole::print(text);
        mEvents.push_back("print " + text);
    }
    void setMode(int mode) override {
        RecordingConsole::setMode(mode);
        mEvents.push_back("console mode " + std::to_string(mode));
    }

    std::function<void()> onPoll;

private:
    Events& mEvents;
};

class RecordingMetaGame : public MetaGameInterface {
public:
    explicit RecordingMetaGame(Events& events) : mEvents(events) {}
    // The base class still gets the call, so its own pause state follows; the event is entered
    // after that.
    void setPaused(bool paused) override {
        MetaGameInterface::setPaused(paused);
        mEvents.push_back(paused ? "metagame paused" : "metagame resumed");
    }
    void sendUserQuitEvent(bool poll) override { mEvents.push_back(poll ? "user quit, polling" : "user quit"); }
    // The remaining overrides do nothing, so no pipe is opened and no script is started during
    // these tests.
    void createPipes(const std::string&, const std::string&) override {}
    void reopen() override {}
    void close() override {}
    void poll() override {}
    void send(const TiXmlDocument&) override {}
    void startScript(const std::string&, const std::vector<std::string>&) override {}
    bool isRunning() override { return false; }

private:
    Events& mEvents;
};

// The tick is only recorded, while the update is recorded and then passed on to HeadlessIntro,
// whose work loads and activates the game. Recording first puts "intro update" ahead of the events
// which that work causes.
class RecordingIntro : public HeadlessIntro {
public:
    RecordingIntro(Application* application, Events& events) : HeadlessIntro(application), mEvents(events) {}
    void tick(float) override { mEvents.push_back("intro tick"); }
    void update(float dt) override {
        mEvents.push_back("intro update");
        HeadlessIntro::update(dt);
    }

private:
    Events& mEvents;
};

class RecordingCall : public Call {
public:
    // The event names the map of the game handed in, which tells apart the calls of two requests.
    RecordingCall(Events& events) : mEvents(events) {}
    void call(GameMode& game) override {
        mEvents.push_back("completion call on " + game.getMapResourceLocation());
    }

private:
    Events& mEvents;
};

// A second map: the lobby's terrain in a folder of its own.
struct OtherMap {
    // The files equal the lobby's but the path differs, so a change to this map shows in the
    // game's map location. A failed copy throws and so fails the test.
    OtherMap() {
        for (const char* name :
             {"terrain.cfg", "terrain5_heightmap.png", "objects.svg", "map_config.xml", "all_static_objects.xml"})
            std::filesystem::copy_file(std::string(Game::DEFAULT_MAP_FOLDER) + "/" + name, folder.file(name));
    }
    const std::string& path() const { return folder.path(); }
    TestSupport::TempFolder folder;
};

struct ModeChange : ::testing::Test {
    ModeChange() {
        auto console = std::make_unique<EventConsole>(events);
        // The application takes ownership in the next statement, so the plain pointer has to be
        // taken before the move. It is valid as long as the application keeps this console.
        this->console = console.get();
        app.setConsole(std::move(console));
        app.setMetaGameInterface(std::make_unique<RecordingMetaGame>(events));
        app.setIntro(std::make_unique<RecordingIntro>(&app, events));
        app.setGameFactory([](Application* application) { return std::make_unique<Game>(application); });
        app.setGame(std::make_unique<Game>(&app));
        // The start without a saved game: the intro first, the game prepared
        // by its first update.
        app.prepareModeChange(app.intro(), nullptr);
        app.setActiveMode(app.intro());
        app.game()->preInit();
    }
    // Runs before the members are destroyed, so the event list, the resources and the other map's
    // folder still exist during shutdown.
    ~ModeChange() override { app.shutdown(); }

    // Runs frames of one step each until no change is pending and the game
    // is the active mode.
    void runUntilGameActive() {
        // The limit of ten frames ends the loop when a change never completes; the test's own
        // checks then fail instead of the run hanging.
        for (int frame = 0; frame < 10 && (app.pendingModeChange().isRequested() || app.activeMode() != app.game());
             ++frame)
            app.frameStep(Application::STEP_LENGTH);
    }

    // Keeps the order of the remaining events. The tests use it to leave out the loading progress,
    // whose number of lines they do not fix.
    std::vector<std::string> without(const std::string& prefix) const {
        std::vector<std::string> kept;
        for (const std::string& event : events)
            if (event.compare(0, prefix.size(), prefix) != 0)
                kept.push_back(event);
        return kept;
    }

    TestSupport::LogCapture capture;
    TestSupport::EngineRoot root{true};
    TestSupport::ResourceGroup general{"General", {"media"}};
    OtherMap otherMap;
    // Must be declared before app: members are destroyed in reverse order, and the recorders owned
    // by the application hold references to this list.
    Events events;
    Application app;
    EventConsole* console = nullptr;
};

TEST_F(ModeChange, TheIntroPreparesAndActivatesTheGameInItsFirstUpdate) {
    app.frameStep(Application::STEP_LENGTH);

    ASSERT_EQ(app.activeMode(), app.game());
    EXPECT_EQ(app.game()->state(), ApplicationMode::INITIALISED);
    EXPECT_EQ(without("print Loading"),
              (Events{"intro tick", "intro update", "print Game loaded", "console mode 2", "metagame resumed"}));
    // The comparison above filtered the progress lines out, so their presence is checked
    // separately.
    EXPECT_NE(std::find(events.begin(), events.end(), "print Loading."), events.end());
}

TEST_F(ModeChange, ARequestInsideAStepIsAppliedAtTheNextTickBeforeItsTick) {
    runUntilGameActive();
    GameMode* oldGame = app.game();
    events.clear();

    // The request comes from a console command, inside a step; the next step
    // ticks (steps alternate), so the change is applied there.
    bool requested = false;
    // The poll comes in each of the two steps below, and the flag keeps the second from making a
    // new request over the first.
    console->onPoll = [&] {
        if (requested)
            return;
        requested = true;
        app.requestModeChange(otherMap.path(), {"media/packages/extra"}, {42}, "",
                              Application::GAME_KIND_CAMPAIGN, new RecordingCall(events));
        events.push_back("requested");
    };
    // The step that activated the game had a tick, as the intro's events show, so this second one
    // has none and the third ticks again.
    app.frameStep(Application::STEP_LENGTH);  // no tick in this step
    ASSERT_TRUE(requested);
    // The request alone changes no mode: the old game stays active until the change is applied,
    // although the console and metagame are held already.
    EXPECT_EQ(app.activeMode(), oldGame);
    EXPECT_EQ(app.pendingModeChange().state, PendingModeChange::REQUESTED);

    app.frameStep(Application::STEP_LENGTH);  // ticks
    ASSERT_NE(app.game(), nullptr);
    EXPECT_EQ(app.activeMode(), app.game());
    EXPECT_EQ(app.pendingModeChange().state, PendingModeChange::APPLIED);
    EXPECT_EQ(app.gameKind(), Application::GAME_KIND_CAMPAIGN);
    EXPECT_EQ(app.game()->getMapResourceLocation(), otherMap.path());
    EXPECT_EQ(app.game()->getPackages(), std::vector<std::string>{"media/packages/extra"});
    EXPECT_EQ(app.game()->getWorkshopItems(), std::vector<uint64_t>{42});
    EXPECT_EQ(MetaGameInterface::of(&app)->getGame(), static_cast<Game*>(app.game()));

    // Console and metagame are held from the request until the new game is
    // active; the intro gets the tick and the update of that step.
    EXPECT_EQ(without("print Loading"),
              (Events{"console mode 0", "metagame paused", "requested", "intro tick", "intro update",
                      "completion call on " + otherMap.path(), "print Game loaded", "console mode 2",
                      "metagame resumed"}));
}

TEST_F(ModeChange, LeavingTheLobbyForAQuickMatchTellsTheMetagame) {
    runUntilGameActive();
    app.setGameKind(Application::GAME_KIND_LOBBY);
    events.clear();
    app.requestModeChange("", {}, {}, "", Application::GAME_KIND_QUICK_MATCH, nullptr);
    // Called directly instead of through a step, so no intro update follows and the events end
    // before the new game is loaded. That is why the intro is still the active mode below.
    app.applyModeChange();
    EXPECT_EQ(events, (Events{"console mode 0", "metagame paused", "user quit, polling"}));
    EXPECT_EQ(app.activeMode(), app.intro());
    EXPECT_EQ(app.gameKind(), Application::GAME_KIND_QUICK_MATCH);
}

TEST_F(ModeChange, AReplacedRequestReleasesItsCall) {
    runUntilGameActive();
    events.clear();
    // The second request arrives before the first is applied and takes its place, so just one
    // completion call may run, the one for the other map.
    app.requestModeChange(Game::DEFAULT_MAP_FOLDER, {}, {}, "", 1, new RecordingCall(events));
    app.requestModeChange(otherMap.path(), {}, {}, "", 1, new RecordingCall(events));
    runUntilGameActive();
    EXPECT_EQ(std::count(events.begin(), events.end(), "completion call on " + otherMap.path()), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("completion call on ") + Game::DEFAULT_MAP_FOLDER),
              0);
}

TEST_F(ModeChange, QuitReachesTheGameAndEndsTheFrameLoop) {
    runUntilGameActive();
    events.clear();
    app.quit();
    // The game learns of the request inside quit itself, before a further frame; the next frame
    // step then returns false to end the loop.
    EXPECT_EQ(app.game()->state(), ApplicationMode::QUIT_REQUESTED);
    EXPECT_EQ(events, Events{"user quit, polling"});
    EXPECT_FALSE(app.frameStep(0.008f));
}

}  // namespace
