#pragma once

class Application;
class Game;

// The link to the metagame that drives campaigns and modes: events go out,
// commands and console lines come in.
class MetaGameInterface {
public:
    MetaGameInterface() = default;
    virtual ~MetaGameInterface() = default;
    MetaGameInterface(const MetaGameInterface&) = delete;
    MetaGameInterface& operator=(const MetaGameInterface&) = delete;

    void setApplication(Application* application) { mApplication = application; }
    Application* application() const { return mApplication; }
    void setGame(Game* game) { mGame = game; }
    Game* game() const { return mGame; }
    // While paused (a mode change is under way) the update does nothing.
    virtual void setPaused(bool paused) { mPaused = paused; }
    bool isPaused() const { return mPaused; }

    // Called every fixed step on the main thread.
    virtual void update(float dt) { (void)dt; }
    // Tells a running metagame that the user quit; with pollWhileWaiting the
    // queue is served while it winds down.
    virtual void sendUserQuitEvent(bool pollWhileWaiting) { (void)pollWhileWaiting; }
    virtual void close() {}

private:
    Application* mApplication = nullptr;
    Game* mGame = nullptr;
    bool mPaused = false;
};
