/*
 * Gives every mode its default behaviour: the frame loop's hooks do nothing, input handlers answer
 * true, and a derived mode overrides what it needs. The base itself only keeps a state and a
 * particle system, made in init and dropped in uninit. Loading code reports its progress through
 * the free functions at the end, which thin the reports out and pass them to the listener set
 * during prepareModeChange.
 */
#include "app/ApplicationMode.h"

#include "app/Application.h"
#include "app/LoadingProgressGate.h"
#include "app/commands/GameControl.h"
#include "core/physics/ParticleSystem.h"

#include <OgreTimer.h>

ApplicationMode::ApplicationMode(Application* application) : mApplication(application) {}

ApplicationMode::~ApplicationMode() = default;

bool ApplicationMode::keyPressed(const KeyEvent&) { return true; }
bool ApplicationMode::keyReleased(const KeyEvent&) { return true; }
void ApplicationMode::preInit() {}

namespace {

const int32_t MODE_PARTICLE_ITERATIONS = 1;
const float MODE_PARTICLE_DAMPING = 0.8f;
const float MODE_PARTICLE_FLOOR = -5000.0f;

}  // namespace

// An override must call this one to get the particle system and the state. Calling it again
// replaces the system, so pointers from particleSystem do not outlast it.
void ApplicationMode::init(const std::vector<std::string>&) {
    mState = INITIALISED;
    mParticleSystem = std::make_unique<Verlet::ParticleSystem>(MODE_PARTICLE_ITERATIONS, MODE_PARTICLE_DAMPING);
    mParticleSystem->setRestDetection(false);
    mParticleSystem->setFloorHeight(MODE_PARTICLE_FLOOR);
}

void ApplicationMode::activate() {}
void ApplicationMode::onGameCreated() {}
void ApplicationMode::beforeExit() {}

// particleSystem answers null from here on, but the state is not set back.
void ApplicationMode::uninit() { mParticleSystem.reset(); }

void ApplicationMode::preTick() {}
void ApplicationMode::tick(float) {}
void ApplicationMode::frameUpdate(float) {}
void ApplicationMode::update(float) {}
void ApplicationMode::renderUpdate(float) {}
bool ApplicationMode::mouseMoved(const MouseEvent&) { return true; }
bool ApplicationMode::mousePressed(const MouseEvent&) { return true; }
bool ApplicationMode::mouseReleased(const MouseEvent&) { return true; }
void ApplicationMode::executeCommand(const std::string&) {}
// Only records the request; the frame loop ends through the application's own run state.
void ApplicationMode::requestQuit() { mState = QUIT_REQUESTED; }
void ApplicationMode::extraHook() {}

std::unique_ptr<Commands::GameControl> ApplicationMode::makeGameControl() { return nullptr; }

// The slots are private to Application, which names this class its friend. Friendship is not
// inherited, so derived modes need these wrappers.
void* ApplicationMode::applicationInputObject() const { return mApplication ? mApplication->platformObject(0) : nullptr; }
void* ApplicationMode::applicationSecondObject() const { return mApplication ? mApplication->platformObject(1) : nullptr; }
void* ApplicationMode::applicationThirdObject() const { return mApplication ? mApplication->platformObject(2) : nullptr; }

void reportLoadingProgress(ApplicationMode* mode, const std::string& text, float fraction) {
    // The argument has type Application*, which selects the other overload; a null mode becomes a
    // null application, and the report is dropped there.
    reportLoadingProgress(mode ? mode->application() : nullptr, text, fraction);
}

void reportLoadingProgress(Application* application, const std::string& text, float fraction) {
    Application::PrepareListener* listener = application ? application->prepareListener() : nullptr;
    if (!listener)
        return;
    // Only the main thread reports, and only while a mode is prepared.
    static LoadingProgressGate gate;
    // Gate and timer are shared by all modes and live on from one load to the next.
    static Ogre::Timer timer;
    if (!gate.admit(text, fraction, static_cast<long>(timer.getMilliseconds())))
        return;
    // Text and fraction come from the gate, not from the arguments, which may be empty or negative
    // to mean the previous value.
    listener->progress(0.1f, gate.text(), gate.fraction());
    // Restarted only after a forwarded report, so dropped ones do not push the next one back.
    timer.reset();
}
