#pragma once

#include <OgrePrerequisites.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppData;
class ApplicationMode;
class Console;
class GameMode;
class MetaGameConnection;
class Updater;
class VersionCheck;
template <typename Target>
class DeferredCall;
using Call = DeferredCall<GameMode>;


// Empty hooks around every frame; kept so a profiler can be attached there.
class FrameHooks {
public:
    void beginFrame() {}
    void endFrame() {}
    void shutdown() {}
};

struct LanguageEncoding {
    LanguageEncoding(const std::string& fontKey, bool legacy) : fontKey(fontKey), legacy(legacy) {}
    std::string fontKey;
    bool legacy;
};

// A map change or saved-game load, requested at any time and applied at the
// next tick.
struct PendingModeChange {
    enum State { NONE = 0, REQUESTED = 1, APPLIED = 2 };

    void reset();
    bool isRequested() const { return state == REQUESTED; }
    bool isActive() const { return state != NONE; }

    int state = NONE;
    std::string mapLocation;
    std::vector<std::string> packages;
    // Not owned here: handed to the new game, which runs and deletes it.
    Call* completionCall = nullptr;
    std::string customMapConfig;
    int gameKind = 0;
    std::vector<uint64_t> workshopItems;
};

// The map of the last game that finished loading, with what it was loaded
// with: a running server whose next map stops loading goes back to it.
struct LoadedMap {
    std::string mapLocation;
    std::vector<std::string> packages;
    std::vector<uint64_t> workshopItems;
    std::string customMapConfig;
    int gameKind = 0;
};

// Owns the server's shell: arguments, user data folders, console, updater,
// metagame link, the game and the intro. Turns the real time the updater
// measures into fixed steps of 1/60 s with a 1/30 s tick every second step.
class Application {
public:
    static constexpr float STEP_LENGTH = 1.0f / 60.0f;
    static constexpr float TICK_LENGTH = 1.0f / 30.0f;
    // One frame never runs more steps than this; older pending time is dropped.
    static constexpr int MAX_STEPS_PER_FRAME = 59;
    static constexpr int STATISTICS_FRAMES = 60;
    // The language settings, looked up among the general resources.
    static constexpr const char* LANGUAGE_FILE = "language.xml";

    enum GameKind { GAME_KIND_LOBBY = 0, GAME_KIND_QUICK_MATCH = 1, GAME_KIND_CAMPAIGN = 2, GAME_KIND_CLIENT = 3 };
    enum RunState { CONSTRUCTED = 0, RUNNING = 1, QUIT_REQUESTED = 2 };

    // Hears the progress of a mode's preparation (the intro, on the server).
    class PrepareListener {
    public:
        virtual void progress(float value, const std::string& text, float fraction) = 0;

    protected:
        ~PrepareListener() = default;
    };

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void renderStep();
    virtual bool frameStep(float dt);
    virtual void initPlatform() {}
    virtual void shutdownPlatform() {}
    virtual void onStep() {}
    virtual void onTick(float tickLength) { (void)tickLength; }
    virtual void onFrameEnd(float scaledFrameTime) { (void)scaledFrameTime; }
    virtual void leaveActiveMode();
    virtual void enterActiveMode();
    virtual void onGamePrepared() {}

    // Reads the command line and the start-up files, sets up the platform,
    // the console, the metagame link, networking and the first game, then
    // runs the main loop until the application quits.
    void initAndRun(const std::vector<std::string>& arguments);
    void shutdown();
    void setActiveMode(ApplicationMode* mode);
    void prepareModeChange(ApplicationMode* mode, PrepareListener* listener);
    // The change takes effect at the next tick. Takes ownership of the call.
    void requestModeChange(const std::string& mapLocation, const std::vector<std::string>& packages,
                           const std::vector<uint64_t>& workshopItems, const std::string& customMapConfig,
                           int gameKind, Call* completionCall);
    void applyModeChange();
    // Prepares the game the intro hands over to. At start-up a stop of the
    // load ends the program; on a running server the stopped game is torn
    // down, the map it replaced loads again and the answer is false.
    bool prepareGame(PrepareListener* listener);
    // Empty until a game has finished loading.
    const LoadedMap& loadedMap() const { return mLoadedMap; }
    void executeCommand(const std::string& line);
    void quit();
    bool isQuitting() const { return mRunState == QUIT_REQUESTED; }
    void suspendConsole();
    void resumeConsole();
    bool hasArgument(const std::string& word) const;
    void eraseArgument(const std::string& word);
    void startUpdater();

    std::vector<std::string>& arguments() { return mArguments; }
    const std::vector<std::string>& arguments() const { return mArguments; }
    Console* console() const { return mConsole.get(); }
    void setConsole(std::unique_ptr<Console> console);
    // The metagame link the application owns; the code above the battle
    // reads its full interface through MetaGameInterface::of.
    MetaGameConnection* metaGameConnection() const { return mMetaGameConnection.get(); }
    template <typename Link>
    void setMetaGameInterface(std::unique_ptr<Link> link) {
        mMetaGameConnection = std::move(link);
    }
    Updater* updater() const { return mUpdater.get(); }
    void setUpdater(std::unique_ptr<Updater> updater);
    AppData* appData() const { return mAppData.get(); }
    GameMode* game() const { return mGame.get(); }
    void setGame(std::unique_ptr<GameMode> game);
    // Makes the game of every mode change; the program installs it.
    using GameFactory = std::function<std::unique_ptr<GameMode>(Application*)>;
    void setGameFactory(GameFactory factory) { mGameFactory = std::move(factory); }
    ApplicationMode* intro() const { return mIntro.get(); }
    void setIntro(std::unique_ptr<ApplicationMode> intro);
    void setVersionCheck(std::unique_ptr<VersionCheck> versionCheck);
    void setTimer(std::unique_ptr<Ogre::Timer> timer);
    ApplicationMode* activeMode() const { return mActiveMode; }
    PrepareListener* prepareListener() const { return mPrepareListener; }
    const PendingModeChange& pendingModeChange() const { return mPendingModeChange; }
    const LanguageEncoding& languageEncoding() const { return mLanguageEncoding; }
    LanguageEncoding& languageEncoding() { return mLanguageEncoding; }
    const std::string& language() const { return mLanguage; }
    void setLanguage(const std::string& language) { mLanguage = language; }
    int gameKind() const { return mGameKind; }
    void setGameKind(int kind) { mGameKind = kind; }
    int runState() const { return mRunState; }
    void setRunState(int state) { mRunState = state; }
    float timeSinceLastStep() const { return mTimeSinceLastStep; }
    void setTimeScale(float scale) { mTimeScale = scale; }
    std::string versionText() const;
    FrameHooks& frameHooks() { return *mFrameHooks; }

    float frameTime() const { return mFrameTime; }
    float updateTime() const { return mUpdateTime; }
    float renderTime() const { return mRenderTime; }
    float idleTime() const { return mFrameTime - mUpdateTime - mRenderTime; }
    float meanFrameTime() const { return mMeanFrameTime; }
    float meanUpdateTime() const { return mMeanUpdateTime; }
    float meanRenderTime() const { return mMeanRenderTime; }
    float meanIdleTime() const { return mMeanFrameTime - mMeanUpdateTime - mMeanRenderTime; }
    float meanStepsPerFrame() const { return mMeanStepsPerFrame; }
    float stepAccumulator() const { return mStepAccumulator; }
    int stepsThisFrame() const { return mStepsThisFrame; }
    bool isPreparing() const { return mPreparing; }

private:
    void* mPlatformObjects[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<Updater> mUpdater;
    std::unique_ptr<Console> mConsole;
    std::unique_ptr<MetaGameConnection> mMetaGameConnection;
    std::vector<std::string> mArguments;
    ApplicationMode* mActiveMode = nullptr;
    int mRunState = CONSTRUCTED;
    std::unique_ptr<Ogre::Timer> mTimer;
    std::unique_ptr<GameMode> mGame;
    GameFactory mGameFactory;
    std::unique_ptr<ApplicationMode> mIntro;
    float mFrameTime = 0.0f;
    float mUpdateTime = 1.0f;
    float mRenderTime = 1.0f;
    float mTimeSinceLastStep = 0.0f;
    float mStepAccumulator = 0.0f;
    float mTickTimer = 0.0f;
    int mStatisticsFrames = 0;
    float mMeanFrameTime = 0.0f;
    float mMeanUpdateTime = 1.0f;
    float mMeanRenderTime = 1.0f;
    float mFrameTimeSum = 0.0f;
    float mUpdateTimeSum = 0.0f;
    float mRenderTimeSum = 0.0f;
    PrepareListener* mPrepareListener = nullptr;
    std::unique_ptr<AppData> mAppData;
    PendingModeChange mPendingModeChange;
    std::unique_ptr<VersionCheck> mVersionCheck;
    float mTimeScale = 1.0f;
    float mMeanStepsPerFrame = 0.0f;
    float mStepSum = 0.0f;
    int mFrameCount = 0;
    int mGameKind = GAME_KIND_QUICK_MATCH;
    int mStepsThisFrame = 0;
    float mRenderAccumulator = 0.0f;
    bool mPreparing = false;
    std::vector<std::unique_ptr<Console>> mExtraConsoles;
    LanguageEncoding mLanguageEncoding{"Latin1", true};
    std::string mLanguage = "en";
    std::unique_ptr<FrameHooks> mFrameHooks;

    friend class ApplicationMode;
    void* platformObject(int slot) const { return mPlatformObjects[slot]; }
    void returnToLoadedMap(const std::string& reason);
    void keepMapInSettings(const std::string& mapLocation);

    LoadedMap mLoadedMap;
    // Set while the map being loaded is the one returned to after a stop.
    bool mReturning = false;
};
