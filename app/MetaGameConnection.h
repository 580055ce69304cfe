#pragma once

class GameMode;

// What the application asks of the metagame link it owns; the metagame
// implements it.
class MetaGameConnection {
public:
    virtual ~MetaGameConnection() = default;

    // Called every fixed step on the main thread.
    virtual void update(float dt) = 0;
    virtual void close() = 0;
    // Tells a running metagame that the user quit; with pump the queue is
    // served while it winds down.
    virtual void sendUserQuitEvent(bool pump) = 0;
    // While paused (a mode change is under way) the update does nothing.
    virtual void setPaused(bool paused) = 0;
    // The game the link reports on; none while no game runs.
    virtual void attachGame(GameMode* game) = 0;
};
