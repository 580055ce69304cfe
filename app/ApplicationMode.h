#pragma once

#include "app/KeyListener.h"
#include "app/MouseListener.h"

#include <memory>
#include <string>
#include <vector>

class Application;

namespace Commands {
class GameControl;
}

namespace Verlet {
class ParticleSystem;
}

// The unit of work the frame loop drives: exactly one mode is active at a
// time (the game, or the intro while a game is prepared).
class ApplicationMode : public KeyListener, public MouseListener {
public:
    enum State { CONSTRUCTED = 0, INITIALISED = 1, QUIT_REQUESTED = 2 };

    explicit ApplicationMode(Application* application);
    ApplicationMode(const ApplicationMode&) = delete;
    ApplicationMode& operator=(const ApplicationMode&) = delete;

    bool keyPressed(const KeyEvent& event) override;
    bool keyReleased(const KeyEvent& event) override;
    virtual ~ApplicationMode();
    virtual void preInit();
    virtual void init(const std::vector<std::string>& arguments);
    virtual void activate();
    virtual void onGameCreated();
    virtual void beforeExit();
    virtual void uninit();
    virtual void preTick();
    virtual void tick(float dt);
    virtual void frameUpdate(float frameTime);
    virtual void update(float dt);
    virtual void renderUpdate(float time);
    bool mouseMoved(const MouseEvent& event) override;
    bool mousePressed(const MouseEvent& event) override;
    bool mouseReleased(const MouseEvent& event) override;
    virtual void executeCommand(const std::string& line);
    virtual void requestQuit();
    virtual void extraHook();
    // What the console commands drive; none for a mode without a battle.
    virtual std::unique_ptr<Commands::GameControl> makeGameControl();

    Application* application() const { return mApplication; }
    // Exists from init to uninit.
    Verlet::ParticleSystem* particleSystem() const { return mParticleSystem.get(); }
    int state() const { return mState; }

    // The application's platform object slots: always null on the server.
    void* applicationInputObject() const;
    void* applicationSecondObject() const;
    void* applicationThirdObject() const;

protected:
    int mState = CONSTRUCTED;

private:
    Application* mApplication;
    std::unique_ptr<Verlet::ParticleSystem> mParticleSystem;
};

// How long loads report progress: forwarded to the prepare listener of the
// mode's application at most about ten times a second. An empty text keeps
// the previous text, a negative fraction the previous fraction.
void reportLoadingProgress(ApplicationMode* mode, const std::string& text, float fraction);
// The same for the code that knows only the application the mode runs in.
void reportLoadingProgress(Application* application, const std::string& text, float fraction);
