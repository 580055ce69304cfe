#pragma once

#include "app/MetaGameConnection.h"
#include "game/facets/MetaGameEvents.h"
#include "metagame/MetaGameEvent.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class Application;
class CallRequest;
class Character;
class Faction;
class GameServices;
class GovernArea;
class MetaGameLauncher;
class PickupId;
class Person;
class Vehicle;
class TiXmlDocument;
class TiXmlElement;

// The link to the metagame that drives campaigns and modes: events go out,
// commands and console lines come in and are carried out one per poll on the
// main thread. The transports fill in how documents travel.
class MetaGameInterface : public MetaGameEvents, public MetaGameConnection {
public:
    static constexpr float MIN_POLL_INTERVAL = 0.017f;
    static constexpr float MAX_POLL_INTERVAL = 0.3f;
    // Console lines carried out in one turn of the queue.
    static constexpr int32_t CONSOLE_LINES_PER_STEP = 16;

    // "pipes" gives the named-pipe interface, any other kind the script one.
    static MetaGameInterface* create(const std::string& kind);
    // The link the application holds; none without an application or link.
    static MetaGameInterface* of(const Application* application);

    MetaGameInterface();
    ~MetaGameInterface() override;
    MetaGameInterface(const MetaGameInterface&) = delete;
    MetaGameInterface& operator=(const MetaGameInterface&) = delete;

    // Sets up the transport once after creation: the named pipes, or nothing
    // for the script transport.
    virtual void createPipes(const std::string& writePath, const std::string& readPath) = 0;
    // Closes the transport and sets it up again.
    virtual void reopen() = 0;
    // Called every fixed step on the main thread; overrides call this one.
    void update(float dt) override;
    void close() override = 0;
    // Reads at most one waiting message and passes it on.
    virtual void poll() = 0;
    // Delivers one document; the transport then resets the keep-alive timer.
    virtual void send(const TiXmlDocument& document) = 0;
    virtual void startScript(const std::string& scriptPath, const std::vector<std::string>& parameters) = 0;
    // Whether a metagame counts as connected.
    virtual bool isRunning() = 0;

    void setApplication(Application* application) { mApplication = application; }
    Application* getApplication() const { return mApplication; }
    void setGame(GameServices* game) { mGame = game; }
    void attachGame(GameMode* game) override;
    // None without a game and for a game that only mirrors a server.
    GameServices* getGame() const;
    // While paused (a mode change is under way) the update does nothing.
    void setPaused(bool paused) override { mPaused = paused; }
    bool isPaused() const { return mPaused; }
    const std::string& getScriptName() const { return mScriptName; }
    const std::string& getPackagePath() const { return mPackagePath; }
    static float getKeepAliveInterval() { return 1.0f; }
    static int getLengthFieldSize() { return 8; }
    float getPollInterval() const { return mPollInterval; }

    // Off without a game; an id outside the switches reads as off.
    bool isEventEnabled(int32_t id) const;
    // An id outside the switches is ignored.
    void setEventEnabled(int32_t id, bool on);

    // Sends a prepared query result while status reports are on.
    void sendQueryResult(const TiXmlDocument& document);
    // Queues a copy of the document's command element.
    void receive(const TiXmlDocument& document);
    // Carries out the queued console lines, up to CONSOLE_LINES_PER_STEP,
    // or else one queued command.
    void processQueued();
    bool checkConnected();
    // Starts the package's script (empty name: start_invasion.as); modes 0
    // to 2 become the application's game kind.
    void launch(int32_t mode, const std::vector<std::string>& parameters, const std::string& scriptName,
                const std::string& packagePath);
    // Tells a running metagame that the user quit; with pump the queue is
    // served while it winds down.
    void sendUserQuitEvent(bool pump) override;
    // Sends match_result with the game's winner.
    virtual void sendMatchResultEvent();
    void sendFactionLostEvent(int32_t factionId, bool timeExpired) override;
    // Sends pause_event with the game's paused state.
    void sendPauseEvent();
    void sendChatEvent(const std::string& text, int playerId, int channel) override;
    // A user joined or left; the player child only for a machine with a
    // slot.
    void sendPlayerConnectEvent(int32_t machineId);
    void sendPlayerDisconnectEvent(int32_t machineId);
    void sendCommsChangeEvent(const Faction* faction) override;
    void sendAttackChangeEvent(const Faction* faction, const GovernArea* base) override;
    void sendBaseOwnerChangeEvent(const GovernArea* base, int32_t previousOwnerId) override;
    void sendVehicleSpotEvent(const Vehicle* vehicle, const Person* spotter, int32_t factionId) override;
    void sendCallEvent(const CallRequest* request, int32_t phase) override;
    void sendVehicleSpawnEvent(const Vehicle* vehicle) override;
    void sendVehicleHolderChangeEvent(const Vehicle* vehicle) override;
    void sendVehicleDestroyedEvent(const Vehicle* vehicle, const Person* attacker) override;
    // A soldier entered the battle; true when the event is switched on and
    // went out.
    virtual bool sendCharacterSpawnEvent(const Person* person);
    // A user's soldier entered the battle.
    virtual void sendPlayerSpawnEvent(int32_t machineId);
    void sendCharacterKillEvent(const Person* killer, const Person* target, const std::string& key,
                                int32_t method) override;
    void sendCharacterDieEvent(const Person* person) override;
    // Between two users' soldiers (equal ids for a suicide); and a user's
    // soldier died (flag 0 in combat, 1 forced).
    virtual void sendPlayerKillEvent(int32_t killerMachineId, int32_t targetMachineId, const std::string& key,
                                     int32_t method);
    virtual void sendPlayerDieEvent(int32_t machineId, int32_t flag);
    void sendPlayerStunEvent(int32_t machineId) override;
    void sendPlayerWoundEvent(int32_t machineId) override;
    void sendItemDropEvent(const Character* character, const PickupId& item, int32_t targetContainer) override;
    void sendHitboxEvent(const std::string& hitboxId, const std::string& instanceType, int32_t instanceId) override;
    virtual void sendSoundtrackStopEvent(const std::string& fileName);

protected:
    // Hands one text received from an external metagame on: a document to
    // receive, console text (lines separated by ";", aliases expanded) to the
    // console-line queue. Without a game the text is dropped.
    void handleIncomingText(const std::string& text);
    void queueConsoleLine(const std::string& line) { mConsoleLines.push_back(line); }
    void resetKeepAliveTimer() { mKeepAliveTimer = getKeepAliveInterval(); }
    MetaGameLauncher* getLauncher() const { return mLauncher.get(); }
    // A transport ends the metagame before its own members go.
    void deleteLauncher();
    // Sends a document holding one empty element of the name.
    void sendEmptyElement(const char* name);
    void sendPlayerEvent(const char* name, int32_t machineId);
    // Sends a document holding a copy of the element.
    void sendElement(const TiXmlElement& element);

private:
    // The operator's commands in a chat line of the server's own machine.
    void runOperatorCommand(const std::string& text);

    std::unique_ptr<MetaGameLauncher> mLauncher;
    float mKeepAliveTimer = 0.0f;
    std::deque<std::string> mConsoleLines;
    std::deque<std::unique_ptr<TiXmlElement>> mCommands;
    bool mPaused = false;
    GameServices* mGame = nullptr;
    Application* mApplication = nullptr;
    float mPollTimer = 0.0f;
    std::string mScriptName;
    std::string mPackagePath;
    float mPollInterval = MAX_POLL_INTERVAL;
    bool mEventSwitches[META_EVENT_COUNT];
};
