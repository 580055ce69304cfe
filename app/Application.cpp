/*
 * Drives the server frame by frame: time given to frameStep is cut into fixed steps and ticks for
 * the active mode, the consoles and the metagame link. A map change runs in stages:
 * requestModeChange stores it and holds the console, applyModeChange makes the intro active and
 * builds a new game, and prepareGame loads it. The console reads again once setActiveMode gets the
 * game. A load that stops on a running server goes back through the same stages to the last loaded
 * map. mActiveMode is a bare pointer, so a mode must be left before its owner destroys it.
 */
#include "app/Application.h"

#include "app/AppData.h"
#include "app/ApplicationMode.h"
#include "app/Call.h"
#include "app/Console.h"
#include "app/GameMode.h"
#include "app/MetaGameConnection.h"
#include "app/Networking.h"
#include "app/VersionCheck.h"
#include "app/headless/PlatformService.h"
#include "app/headless/Updater.h"
#include "core/Log.h"
#include "core/TextException.h"
#include "core/XmlUtil.h"

#include <OgreTimer.h>

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace {

// Marks the halts of one load as undoable for as long as it runs.
struct UndoableLoadScope {
    explicit UndoableLoadScope(bool undoable) { setHaltsUndoable(undoable); }
    // Goes back to false rather than to an earlier value, so scopes must not be nested. Unwinding
    // runs this before prepareGame's catch block starts.
    ~UndoableLoadScope() { setHaltsUndoable(false); }
    // A copy would clear the flag at its own end while the load still runs.
    UndoableLoadScope(const UndoableLoadScope&) = delete;
    UndoableLoadScope& operator=(const UndoableLoadScope&) = delete;
};

}  // namespace

// Forgets the call without deleting it, so the call must already have been handed on or deleted.
// Map location, packages, workshop items and game kind keep their old values.
void PendingModeChange::reset() {
    state = NONE;
    completionCall = nullptr;
    customMapConfig.clear();
}

Application::Application() : mAppData(createAppData()), mFrameHooks(std::make_unique<FrameHooks>()) {
    mAppData->registerBaseFolder();
}

Application::~Application() {
    // The console's reader reads the user data folders: stop it before they go
    // (shutdown does the same; an exception skips shutdown).
    mConsole.reset();
    // shutdown leaves the link in place, so it is closed here. The quit event goes first, while
    // the link is still open.
    if (mMetaGameConnection) {
        mMetaGameConnection->sendUserQuitEvent(false);
        mMetaGameConnection->close();
        mMetaGameConnection.reset();
    }
    // A change requested but never applied still owns its call.
    delete mPendingModeChange.completionCall;
    mPendingModeChange.completionCall = nullptr;
}

void Application::setConsole(std::unique_ptr<Console> console) { mConsole = std::move(console); }

void Application::setUpdater(std::unique_ptr<Updater> updater) {
    mUpdater = std::move(updater);
    if (mUpdater)
        mUpdater->setApplication(this);
}

void Application::setGame(std::unique_ptr<GameMode> game) { mGame = std::move(game); }
void Application::setIntro(std::unique_ptr<ApplicationMode> intro) { mIntro = std::move(intro); }
void Application::setVersionCheck(std::unique_ptr<VersionCheck> versionCheck) {
    mVersionCheck = std::move(versionCheck);
}
void Application::setTimer(std::unique_ptr<Ogre::Timer> timer) { mTimer = std::move(timer); }

// Empty until initAndRun has created the version check, close to the end of the start.
std::string Application::versionText() const { return mVersionCheck ? mVersionCheck->versionText() : std::string(); }

// Adds the scaled time to an accumulator and pays it off in whole steps. At scale 1, a frame of
// 0.04 s gives 0.04 * 60 = 2.4, so two steps run and about 0.0067 s stays for the next frame. The
// answer is false once a quit was requested.
bool Application::frameStep(float dt) {
    // During the load of a game from the intro a nested call counts no time and runs no step, so
    // the half-prepared game is not driven.
    if (mPreparing)
        return mRunState != QUIT_REQUESTED;
    mFrameHooks->beginFrame();

    mFrameTime = dt;
    // The monotonic clock: a processor-time clock costs a system call per
    // read, and the frame's work does not wait.
    const uint64_t start = mTimer ? mTimer->getMicroseconds() : 0;

    // Counts unscaled time over the frames that run no step; a frame with steps sets it back to
    // zero.
    mTimeSinceLastStep += dt;
    float scaled = dt * mTimeScale;
    mStepAccumulator += scaled;

    int steps;
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // lands here and is replaced by 1.0.
    if (!(mStepAccumulator < 1.0f)) {
        // A whole second or more behind (or a broken time): catch up what one
        // frame may, and drop the rest.
        mStepAccumulator = 1.0f;
        steps = MAX_STEPS_PER_FRAME;
    } else {
        steps = static_cast<int>(mStepAccumulator / STEP_LENGTH);
        if (steps < 0)
            steps = 0;
        // Any time pending runs one step, so the accumulator may go up to one
        // step below zero.
        if (steps == 0 && std::fabs(STEP_LENGTH - mStepAccumulator) < STEP_LENGTH)
            steps = 1;
    }
    mStepsThisFrame = steps;
    mStepSum += static_cast<float>(steps);
    ++mFrameCount;

    if (steps > 0) {
        // Runs once per frame, ahead of the steps, however many of them follow.
        if (mActiveMode)
            mActiveMode->frameUpdate(scaled);
        for (int step = 0; step < mStepsThisFrame; ++step) {
            onStep();
            mTickTimer -= STEP_LENGTH;
            // The timer starts at zero, so the very first step ticks. After that 1/30 less two
            // steps of 1/60 reaches zero, which is why the test must include equality to tick on
            // every second step.
            if (mTickTimer <= 0.0f) {
                if (mActiveMode)
                    mActiveMode->preTick();
                onTick(TICK_LENGTH);
                // Applied between the hooks and the tick, so the mode made active by the change
                // gets this tick and the old mode gets no further call. The pointer is tested anew
                // each time because it may change here.
                if (mPendingModeChange.isRequested())
                    applyModeChange();
                if (mActiveMode)
                    mActiveMode->tick(TICK_LENGTH);
                mTickTimer = TICK_LENGTH;
            }
            if (mActiveMode)
                mActiveMode->update(STEP_LENGTH);
            if (mConsole)
                mConsole->poll(STEP_LENGTH);
            if (mMetaGameConnection)
                mMetaGameConnection->update(STEP_LENGTH);
            for (const std::unique_ptr<Console>& console : mExtraConsoles)
                console->poll(STEP_LENGTH);
            mStepAccumulator -= STEP_LENGTH;
        }
        mTimeSinceLastStep = 0.0f;
    }

    onFrameEnd(scaled);
    if (mTimer)
        mUpdateTime = static_cast<float>(mTimer->getMicroseconds() - start) / 1e6f;
    PlatformService::runCallbacks();
    // Frames without a step add their time as well; renderStep hands over the sum and clears it.
    mRenderAccumulator += scaled;

    mUpdateTimeSum += mUpdateTime;
    mFrameTimeSum += mFrameTime;
    // The render time is the one the latest renderStep measured, or the initial 1.0 before any
    // measurement.
    mRenderTimeSum += mRenderTime;
    // The means change once per 60 frames and hold their values in between. 90 steps in those
    // frames give 1.5 steps per frame.
    if (++mStatisticsFrames == STATISTICS_FRAMES) {
        mMeanUpdateTime = mUpdateTimeSum / STATISTICS_FRAMES;
        mMeanFrameTime = mFrameTimeSum / STATISTICS_FRAMES;
        mMeanRenderTime = mRenderTimeSum / STATISTICS_FRAMES;
        mUpdateTimeSum = mFrameTimeSum = mRenderTimeSum = 0.0f;
        mStatisticsFrames = 0;
        mMeanStepsPerFrame = mStepSum / static_cast<float>(mFrameCount);
        mStepSum = 0.0f;
        mFrameCount = 0;
    }

    mFrameHooks->endFrame();
    return mRunState != QUIT_REQUESTED;
}

void Application::renderStep() {
    if (mPreparing)
        return;
    const uint64_t start = mTimer ? mTimer->getMicroseconds() : 0;
    // Without a step nothing has moved, so the mode is not called and the time keeps adding up
    // until a frame with steps.
    if (mStepsThisFrame > 0) {
        if (mActiveMode)
            mActiveMode->renderUpdate(mRenderAccumulator);
        mRenderAccumulator = 0.0f;
    }
    if (mTimer)
        mRenderTime = static_cast<float>(mTimer->getMicroseconds() - start) / 1e6f;
}

void Application::leaveActiveMode() {
    if (mActiveMode)
        mActiveMode->uninit();
}

void Application::enterActiveMode() {
    if (mActiveMode)
        mActiveMode->activate();
}

// Runs the old mode's uninit, then the new mode's activate. Null leaves no mode active. The new
// mode's init is not called here: prepareModeChange must come first.
void Application::setActiveMode(ApplicationMode* mode) {
    leaveActiveMode();
    mActiveMode = mode;
    enterActiveMode();
    // Only the game releases the console that requestModeChange held; entering the intro leaves it
    // held.
    if (mActiveMode && mActiveMode == mGame.get()) {
        if (mConsole)
            mConsole->print("Game loaded");
        resumeConsole();
    }
}

void Application::prepareModeChange(ApplicationMode* mode, PrepareListener* listener) {
    logVerbose("application: prepare mode change");
    if (!mode)
        return;
    // Only the step from the active intro to the game blocks nested frames; preparing the intro
    // itself does not.
    bool gameFromIntro = mActiveMode && mActiveMode == mIntro.get() && mode == mGame.get();
    if (gameFromIntro)
        mPreparing = true;
    // Set before init, since reportLoadingProgress looks the listener up here while init runs.
    mPrepareListener = listener;
    mode->init(mArguments);
    if (gameFromIntro)
        onGamePrepared();
    mPrepareListener = nullptr;
    mPreparing = false;
}

void Application::requestModeChange(const std::string& mapLocation, const std::vector<std::string>& packages,
                                    const std::vector<uint64_t>& workshopItems,
                                    const std::string& customMapConfig, int gameKind, Call* completionCall) {
    // A later request replaces one not yet applied, and with it its call.
    if (mPendingModeChange.completionCall != completionCall)
        delete mPendingModeChange.completionCall;
    mPendingModeChange.state = PendingModeChange::REQUESTED;
    mPendingModeChange.mapLocation = mapLocation;
    mPendingModeChange.packages = packages;
    mPendingModeChange.workshopItems = workshopItems;
    mPendingModeChange.customMapConfig = customMapConfig;
    mPendingModeChange.gameKind = gameKind;
    mPendingModeChange.completionCall = completionCall;
    suspendConsole();
}

// Replaces the game but does not load it: the new game gets its settings and preInit here, and its
// init comes later through prepareGame.
void Application::applyModeChange() {
    PendingModeChange& pending = mPendingModeChange;
    if (mGame) {
        // A game that is not the active mode, or a change to a lobby, skips this call.
        if (mActiveMode == mGame.get() && pending.gameKind != GAME_KIND_LOBBY)
            mGame->beforeExit();
        // mGameKind still holds the kind of the game being left, so it must not be overwritten
        // before this test.
        if (mGame && mGameKind == GAME_KIND_LOBBY) {
            if (pending.gameKind == GAME_KIND_QUICK_MATCH) {
                if (mMetaGameConnection)
                    mMetaGameConnection->sendUserQuitEvent(true);
            } else if (pending.gameKind == GAME_KIND_CLIENT) {
                log("stop online after leaving lobby");
                mGame->stopOnline(false);
                if (mMetaGameConnection)
                    mMetaGameConnection->sendUserQuitEvent(true);
            }
        }
    }

    // The old game has to exist until setActiveMode has run its uninit, so the intro takes over
    // before the game is destroyed.
    prepareModeChange(mIntro.get(), nullptr);
    setActiveMode(mIntro.get());

    if (!mGameFactory)
        throw TextException("no game factory installed for the mode change");
    // Destroyed before the factory runs, so the old and the new game do not exist side by side;
    // assigning directly would build the new one first.
    mGame.reset();
    mGame = mGameFactory(this);
    mGame->setWorkshopItems(pending.workshopItems);
    mGame->setMapResourceLocation(pending.mapLocation);
    mGame->setPackages(pending.packages);
    mGame->setPendingCall(pending.completionCall);
    // The game has the call now. Keeping the pointer would let the destructor or a later request
    // delete it a second time.
    pending.completionCall = nullptr;
    mGame->setCustomMapConfig(pending.customMapConfig);

    mGame->preInit();
    if (mIntro)
        mIntro->onGameCreated();
    mGameKind = pending.gameKind;
    if (mMetaGameConnection)
        mMetaGameConnection->attachGame(mGame.get());
    // No longer REQUESTED, so the next tick does not apply the change again, while isActive stays
    // true.
    pending.state = PendingModeChange::APPLIED;
}

bool Application::prepareGame(PrepareListener* listener) {
    // A running server undoes a load that stops, except that of the default
    // map it fell back on after another stop (returnToLoadedMap).
    const bool undoable = !mLoadedMap.mapLocation.empty() &&
                          !(mReturning && mGame && mGame->getMapResourceLocation() == GameMode::DEFAULT_MAP_FOLDER);
    try {
        const UndoableLoadScope scope(undoable);
        prepareModeChange(mGame.get(), listener);
    } catch (const std::exception& exception) {
        // An exception out of init skips the end of prepareModeChange, so its two fields are
        // cleared here; otherwise frameStep would go on returning early.
        mPrepareListener = nullptr;
        mPreparing = false;
        // Nothing has loaded yet, as at the first start: there is no map to go back to and the
        // exception goes on to the caller.
        if (mLoadedMap.mapLocation.empty())
            throw;
        // A content stop names its reason in the line before the halt.
        const bool halted = dynamic_cast<const TextException*>(&exception) && isHalted();
        // Both branches make a new string, so the reason outlasts the clearing of the halt in
        // returnToLoadedMap.
        returnToLoadedMap(halted ? haltReason() : std::string(exception.what()));
        return false;
    }
    // Reached only after a full load, so a map that stops never replaces the one to return to.
    mReturning = false;
    mLoadedMap.mapLocation = mGame->getMapResourceLocation();
    mLoadedMap.packages = mGame->getPackages();
    mLoadedMap.workshopItems = mGame->getWorkshopItems();
    mLoadedMap.customMapConfig = mGame->getCustomMapConfig();
    mLoadedMap.gameKind = mGameKind;
    if (!mGame->isDefaultMapStandIn())
        keepMapInSettings(mLoadedMap.mapLocation);
    return true;
}

// Tries at most two more maps. If A is loaded and B stops, A loads again; if A stops too, the
// default map loads; if that stops, this throws. Where A is the default map, its stop throws at
// once.
void Application::returnToLoadedMap(const std::string& reason) {
    const std::string failed = mGame ? mGame->getMapResourceLocation() : std::string();
    if (mReturning) {
        // The map returned to stopped as well: the default map is the last
        // one to try, and when even that stops nothing is left to run.
        if (failed == GameMode::DEFAULT_MAP_FOLDER)
            throw TextException("map change failed, " + reason + ", and the default map stops loading");
        // Starts from an empty record, so the packages, workshop items and map config of the
        // stopped map are not carried over to the default map.
        mLoadedMap = LoadedMap();
        mLoadedMap.mapLocation = GameMode::DEFAULT_MAP_FOLDER;
        mLoadedMap.gameKind = mGameKind;
    }
    log("ERROR, map change failed, " + reason + ", returning to " + mLoadedMap.mapLocation);
    if (mConsole)
        mConsole->print("Map change failed, returning to " + mLoadedMap.mapLocation);
    // Must be taken before the game is destroyed; the call then passes through requestModeChange
    // to the next game.
    Call* restart = mGame ? mGame->discardFailedLoad() : nullptr;
    // Detached first, so that the link does not keep a pointer to the destroyed game.
    if (mMetaGameConnection)
        mMetaGameConnection->attachGame(nullptr);
    mGame.reset();
    clearHalt();
    mReturning = true;
    // The change was requested of a running game: a server that was online
    // comes back online on the map returned to.
    requestModeChange(mLoadedMap.mapLocation, mLoadedMap.packages, mLoadedMap.workshopItems,
                      mLoadedMap.customMapConfig, mLoadedMap.gameKind, restart);
    // Applied at once instead of at a tick. mGame is null by now, so the part that leaves a
    // running game is skipped.
    applyModeChange();
}

// The map is kept only once it has loaded, so that a map which stops the
// start never becomes the one every later start tries.
void Application::keepMapInSettings(const std::string& mapLocation) {
    if (!mAppData)
        return;
    const std::string path = mAppData->settingsPath();
    TiXmlDocument settings;
    TiXmlElement* root = loadDocument(settings, path) ? settings.FirstChildElement("settings") : nullptr;
    // Without a readable file and its settings element nothing is written; no file is created
    // here.
    if (!root)
        return;
    std::string kept;
    readChildText(root, "map_resource_location", kept);
    // An unchanged map costs no write to the file.
    if (kept == mapLocation)
        return;
    setChildText(root, "map_resource_location", mapLocation, false, true);
    saveDocumentReplacing(settings, path);
}

void Application::executeCommand(const std::string& line) {
    if (mActiveMode)
        mActiveMode->executeCommand(line);
}

// Does not break off the frame in progress: its steps still finish and frameStep answers false at
// the end.
void Application::quit() {
    mRunState = QUIT_REQUESTED;
    if (mActiveMode)
        mActiveMode->requestQuit();
}

void Application::suspendConsole() {
    if (mConsole)
        mConsole->setMode(Console::HELD);
    if (mMetaGameConnection)
        mMetaGameConnection->setPaused(true);
}

void Application::resumeConsole() {
    if (mConsole)
        mConsole->setMode(Console::READING);
    if (mMetaGameConnection)
        mMetaGameConnection->setPaused(false);
}

// Compares whole words with case, so "map=" does not find "map=x".
bool Application::hasArgument(const std::string& word) const {
    return std::find(mArguments.begin(), mArguments.end(), word) != mArguments.end();
}

// Removes the first match only; a word given twice is still found by hasArgument.
void Application::eraseArgument(const std::string& word) {
    auto found = std::find(mArguments.begin(), mArguments.end(), word);
    if (found != mArguments.end())
        mArguments.erase(found);
}

void Application::startUpdater() {
    // Set before the loop starts, so a quit during the loop is not overwritten.
    mRunState = RUNNING;
    if (mUpdater)
        mUpdater->run();
}

// The order matters: the active mode is left while its owner still holds it, and the user data
// folders go after the console whose reader uses them. The frame hooks are gone afterwards, so
// frameStep must not be called again.
void Application::shutdown() {
    mFrameHooks->shutdown();
    setActiveMode(nullptr);
    mVersionCheck.reset();
    mGame.reset();
    if (mMetaGameConnection)
        mMetaGameConnection->attachGame(nullptr);
    mIntro.reset();
    mTimer.reset();
    shutdownNetworking();
    mExtraConsoles.clear();
    mConsole.reset();
    shutdownPlatform();
    mAppData.reset();
    mFrameHooks.reset();
}
