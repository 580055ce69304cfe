#pragma once

#include <string>
#include <vector>

class Application;
class Game;

// The link to the metagame that drives campaigns and modes: events go out,
// commands and console lines come in.
class MetaGameInterface {
public:
    // "pipes" gives the named-pipe interface, any other kind the script one.
    static MetaGameInterface* create(const std::string& kind);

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
    // Sends pause_event with the game's paused state.
    virtual void sendPauseEvent() {}
    virtual void close() {}
    // Sets up the transport once after creation: the named pipes, or nothing
    // for the script transport.
    virtual void createPipes(const std::string& writePath, const std::string& readPath) {
        (void)writePath;
        (void)readPath;
    }
    // Closes the transport and sets it up again.
    virtual void reopen() {}

    // Starts the script of the package under the game kind (0 to 2 become
    // the application's game kind).
    void launch(int gameKind, const std::vector<std::string>& parameters, const std::string& scriptName,
                const std::string& packagePath);
    // Channel 0 global, 1 faction, 2 squad; player 0 is the server's own.
    void sendChatEvent(const std::string& text, int playerId, int channel);

private:
    Application* mApplication = nullptr;
    Game* mGame = nullptr;
    bool mPaused = false;
};
