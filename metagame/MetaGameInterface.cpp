#include "metagame/MetaGameInterface.h"

#include "app/Application.h"
#include "app/CommandAliases.h"
#include "app/Packages.h"
#include "app/ShellHelpers.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "game/Game.h"
#include "metagame/MetaGameCommandHandler.h"
#include "metagame/MetaGameInterfaceAngelScript.h"
#include "metagame/MetaGameInterfaceLinux.h"
#include "metagame/MetaGameLauncher.h"
#include "metagame/PlayerElement.h"

#include <OgreString.h>

#include <tinyxml.h>

#include <algorithm>
#include <iterator>

namespace {

const char* const DEFAULT_SCRIPT_NAME = "start_invasion.as";
// How often and how long a quitting user waits for the metagame's last words.
const int QUIT_WAITS = 10;
const float QUIT_WAIT_SECONDS = 0.1f;

}  // namespace

MetaGameInterface* MetaGameInterface::create(const std::string& kind) {
    if (kind == "pipes")
        return new MetaGameInterfaceLinux();
    return new MetaGameInterfaceAngelScript();
}

MetaGameInterface::MetaGameInterface() {
    std::fill(std::begin(mEventSwitches), std::end(mEventSwitches), true);
    mEventSwitches[META_EVENT_CHARACTER_SPAWN] = false;
    mEventSwitches[META_EVENT_CHARACTER_DIE] = false;
    mEventSwitches[META_EVENT_CHARACTER_KILL] = false;
}

MetaGameInterface::~MetaGameInterface() = default;

void MetaGameInterface::deleteLauncher() { mLauncher.reset(); }

Game* MetaGameInterface::getGame() const { return mGame && !mGame->isSlaveMode() ? mGame : nullptr; }

void MetaGameInterface::update(float dt) {
    if (mPaused)
        return;
    mPollTimer -= dt;
    if (mPollTimer < 0.0f) {
        const size_t queued = mCommands.size() + mConsoleLines.size();
        poll();
        mPollInterval *= mCommands.size() + mConsoleLines.size() > queued ? 0.5f : 1.5f;
        mPollInterval = std::min(std::max(mPollInterval, MIN_POLL_INTERVAL), MAX_POLL_INTERVAL);
        mPollTimer = mPollInterval;
        processQueued();
    }
    mKeepAliveTimer -= dt;
    if (mKeepAliveTimer < 0.0f) {
        if (getGame())
            sendEmptyElement("dummy_event");
        mKeepAliveTimer = getKeepAliveInterval();
    }
}

bool MetaGameInterface::isEventEnabled(int32_t id) const {
    if (!getGame() || id < 0 || id >= META_EVENT_COUNT)
        return false;
    return mEventSwitches[id];
}

void MetaGameInterface::setEventEnabled(int32_t id, bool on) {
    if (id >= 0 && id < META_EVENT_COUNT)
        mEventSwitches[id] = on;
}

void MetaGameInterface::sendQueryResult(const TiXmlDocument& document) {
    if (isEventEnabled(META_EVENT_STATUS_REPORT))
        send(document);
}

void MetaGameInterface::receive(const TiXmlDocument& document) {
    if (const TiXmlElement* command = document.FirstChildElement("command")) {
        mCommands.emplace_back(static_cast<TiXmlElement*>(command->Clone()));
        return;
    }
    log("WARNING, command element not found in the received xml message");
    std::string description = "N/A";
    if (const TiXmlElement* first = document.FirstChildElement()) {
        const char* text = first->GetText();
        description = std::string(first->Value()) + ": " + (text ? text : "");
    }
    log("debug: " + description);
}

void MetaGameInterface::handleIncomingText(const std::string& text) {
    logVerbose("  received: " + text);
    if (!getGame()) {
        log("WARNING, game not ready, message not handled");
        return;
    }
    if (!text.empty() && text[0] == '<') {
        // A text that does not parse reaches receive as what the parser
        // built, which reports the missing command.
        TiXmlDocument document;
        parseDocument(document, text, "metagame message");
        receive(document);
        return;
    }
    CommandAliases aliases;
    aliases.load(mApplication);
    std::vector<std::string> lines;
    aliases.expand(text, lines);
    for (const std::string& line : lines)
        queueConsoleLine(line);
}

void MetaGameInterface::processQueued() {
    Game* game = getGame();
    if (!game)
        return;
    if (!mConsoleLines.empty()) {
        // Many lines come in one message: a few each step, and the next step
        // polls again, so a long list is through in a fraction of a second.
        for (int32_t count = 0; count < CONSOLE_LINES_PER_STEP && !mConsoleLines.empty() && game; ++count) {
            const std::string line = std::move(mConsoleLines.front());
            mConsoleLines.pop_front();
            game->executeCommand(line);
            // A line may have ended the game it ran in.
            game = getGame();
        }
        mPollTimer = 0.0f;
        return;
    }
    if (mCommands.empty())
        return;
    // Off the queue first: a command may serve the queue again while it runs.
    std::unique_ptr<TiXmlElement> command = std::move(mCommands.front());
    mCommands.pop_front();
    MetaGameCommandHandler handler;
    handler.setGame(game);
    bool mapChanged = false;
    handler.handleCommand(*command, &mapChanged);
    if (!mapChanged)
        mPollTimer = 0.0f;
}

bool MetaGameInterface::checkConnected() {
    if (isRunning())
        return true;
    poll();
    return isRunning();
}

void MetaGameInterface::launch(int32_t mode, const std::vector<std::string>& parameters,
                               const std::string& scriptName, const std::string& packagePath) {
    if (mLauncher) {
        log("WARNING, metagame already launched");
        sendUserQuitEvent(true);
        mLauncher.reset();
        reopen();
    }
    if (mode >= 0 && mode <= 2) {
        log("set game mode: " + std::to_string(mode));
        if (mApplication)
            mApplication->setGameKind(mode);
    }
    const bool pipes = mApplication && mApplication->hasArgument("pipes");
    mLauncher.reset(MetaGameLauncher::create(pipes ? "php" : "angelscript"));
    mLauncher->setApplication(mApplication);

    const std::string name = scriptName.empty() ? DEFAULT_SCRIPT_NAME : scriptName;
    std::string path = packagePath;
    if (!Ogre::StringUtil::endsWith(path, "/scripts") && !Ogre::StringUtil::endsWith(path, "/scripts.legacy"))
        path += "/scripts";
    path += "/" + name;
    std::vector<uint64_t> items;
    const std::string resolved = resolvePackagePath(path, items);
    log("script path=" + resolved);

    mScriptName = name;
    mPackagePath = packagePath;
    startScript(resolved, parameters);
    sendPauseEvent();
}

void MetaGameInterface::sendUserQuitEvent(bool pump) {
    if (!isEventEnabled(META_EVENT_USER_QUIT))
        return;
    sendEmptyElement("user_quit_event");
    if (isRunning()) {
        for (int wait = 0; wait < QUIT_WAITS; ++wait) {
            sleepSeconds(QUIT_WAIT_SECONDS);
            if (pump) {
                poll();
                processQueued();
            }
        }
    }
    reopen();
    mScriptName.clear();
    mPackagePath.clear();
}

void MetaGameInterface::sendPauseEvent() {
    Game* game = getGame();
    if (!game)
        return;
    TiXmlDocument document;
    TiXmlElement event("pause_event");
    event.SetAttribute("state", game->isPaused() ? 1 : 0);
    document.InsertEndChild(event);
    send(document);
}

void MetaGameInterface::sendEmptyElement(const char* name) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlElement(name));
    send(document);
}

void MetaGameInterface::sendPlayerEvent(const char* name, int32_t machineId) {
    Game* game = getGame();
    if (!game)
        return;
    TiXmlDocument document;
    TiXmlElement event(name);
    const std::vector<UserInitData>& users = game->getUserInitData();
    if (machineId >= 0 && size_t(machineId) < users.size()) {
        TiXmlElement player("player");
        writePlayerElement(player, *game, users[size_t(machineId)], machineId);
        event.InsertEndChild(player);
    }
    document.InsertEndChild(event);
    send(document);
}

void MetaGameInterface::sendPlayerConnectEvent(int32_t machineId) {
    if (isEventEnabled(META_EVENT_PLAYER_CONNECT))
        sendPlayerEvent("player_connect_event", machineId);
}

void MetaGameInterface::sendPlayerDisconnectEvent(int32_t machineId) {
    if (isEventEnabled(META_EVENT_PLAYER_DISCONNECT))
        sendPlayerEvent("player_disconnect_event", machineId);
}

// The chat event and the operator's chat commands come with the other
// event documents.
void MetaGameInterface::sendChatEvent(const std::string& text, int playerId, int channel) {
    (void)text;
    (void)playerId;
    (void)channel;
}
