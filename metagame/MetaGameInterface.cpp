/*
 * Carries traffic between the game and a metagame, whatever transport lies below. What comes in
 * ends up in two queues, one of console lines and one of command elements; update polls the
 * transport and lets processQueued work them off on the game. Events going out are built as small
 * documents and given to the transport's send. Running commands and sending events both need
 * getGame, which gives nothing without a game or in slave mode. launch ends a metagame that is
 * already there before it starts the wanted script.
 */
#include "metagame/MetaGameInterface.h"

#include "app/Application.h"
#include "app/CommandAliases.h"
#include "app/GameMode.h"
#include "app/Packages.h"
#include "app/ShellHelpers.h"
#include "app/UserInitData.h"
#include "app/commands/ExecuteXml.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "game/facets/GameServices.h"
#include "metagame/MetaGameCommandHandler.h"
#include "metagame/MetaGameInterfaceAngelScript.h"
#include "metagame/MetaGameInterfaceLinux.h"
#include "metagame/MetaGameLauncher.h"
#include "metagame/PlayerElement.h"

#include <OgreString.h>

#include <tinyxml.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

const char* const DEFAULT_SCRIPT_NAME = "start_invasion.as";
// How often and how long a quitting user waits for the metagame's last words.
const int QUIT_WAITS = 10;
const float QUIT_WAIT_SECONDS = 0.1f;

// The operator's chat commands, matched in lower case.
const char* const OPERATOR_TEST = "/_test";
const char* const OPERATOR_EXECUTE = "/_execute";
const char* const OPERATOR_START_SCRIPT = "/_start_script";
const char* const OPERATOR_RESTART_SCRIPT = "/_restart_script";
const char* const OPERATOR_RELOAD = "/_rs";
const char* const OPERATOR_SCRIPT_SETTINGS = "<settings log_level='verbose' />";
const char* const TESTER_SCRIPT = "start_tester.as";

}  // namespace

MetaGameInterface* MetaGameInterface::of(const Application* application) {
    return application ? dynamic_cast<MetaGameInterface*>(application->metaGameConnection()) : nullptr;
}

MetaGameInterface* MetaGameInterface::create(const std::string& kind) {
    if (kind == "pipes")
        return new MetaGameInterfaceLinux();
    return new MetaGameInterfaceAngelScript();
}

MetaGameInterface::MetaGameInterface() {
    // The array has no initial values of its own, so each switch is set here. The three character
    // events stay off until setEventEnabled turns them on.
    std::fill(std::begin(mEventSwitches), std::end(mEventSwitches), true);
    mEventSwitches[META_EVENT_CHARACTER_SPAWN] = false;
    mEventSwitches[META_EVENT_CHARACTER_DIE] = false;
    mEventSwitches[META_EVENT_CHARACTER_KILL] = false;
}

MetaGameInterface::~MetaGameInterface() = default;

void MetaGameInterface::deleteLauncher() { mLauncher.reset(); }

GameServices* MetaGameInterface::getGame() const { return mGame && !mGame->isSlaveMode() ? mGame : nullptr; }

// The application knows the game only as its mode; the game is both.
void MetaGameInterface::attachGame(GameMode* game) { setGame(dynamic_cast<GameServices*>(game)); }

void MetaGameInterface::update(float dt) {
    if (mPaused)
        return;
    mPollTimer -= dt;
    if (mPollTimer < 0.0f) {
        const size_t queued = mCommands.size() + mConsoleLines.size();
        poll();
        // Traffic halves the interval and silence lengthens it by half. From 0.3 s, successive
        // polls that bring something give 0.15, 0.075, 0.0375, 0.01875 and then 0.017, where the
        // lower limit holds; one empty poll after that gives 0.0255.
        mPollInterval *= mCommands.size() + mConsoleLines.size() > queued ? 0.5f : 1.5f;
        mPollInterval = std::min(std::max(mPollInterval, MIN_POLL_INTERVAL), MAX_POLL_INTERVAL);
        mPollTimer = mPollInterval;
        // Comes after the timer is set, because processQueued may set it to zero to have the next
        // step poll again; the other way round that request would be lost.
        processQueued();
    }
    mKeepAliveTimer -= dt;
    if (mKeepAliveTimer < 0.0f) {
        if (getGame())
            sendEmptyElement("dummy_event");
        // A transport's send restarts this timer too. Setting it here covers having no game and a
        // send that returned early, when the timer would otherwise stay negative and fire each
        // step.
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

// Queues a clone, because the caller's document may be gone before the command runs. Only the
// first command element is taken.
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
    // The first character alone decides: a blank in front of the bracket makes the text console
    // input.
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

// Console lines go before commands: while lines wait, no command runs. With 40 lines queued and no
// more arriving, three successive steps take 16, 16 and 8, and a waiting command has its turn in
// the step after.
void MetaGameInterface::processQueued() {
    GameServices* game = getGame();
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
    // Without a map change the next step polls and serves the queue again, so three queued
    // commands take three steps. After one, the wait set by update is left in place.
    if (!mapChanged)
        mPollTimer = 0.0f;
}

bool MetaGameInterface::checkConnected() {
    if (isRunning())
        return true;
    // A transport may connect only while polling: the pipe one opens its read end there.
    poll();
    return isRunning();
}

void MetaGameInterface::launch(int32_t mode, const std::vector<std::string>& parameters,
                               const std::string& scriptName, const std::string& packagePath) {
    // The old metagame hears of the quit while its launcher still stands. sendUserQuitEvent
    // returns early when its switch is off or there is no game, so in that case only the reopen
    // here clears the transport for the new script.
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
    // A package folder of packages/demo with an empty script name becomes
    // packages/demo/scripts/start_invasion.as; a path that already ends in one of the two script
    // folders gets no second one.
    if (!Ogre::StringUtil::endsWith(path, "/scripts") && !Ogre::StringUtil::endsWith(path, "/scripts.legacy"))
        path += "/scripts";
    path += "/" + name;
    std::vector<uint64_t> items;
    const std::string resolved = resolvePackagePath(path, items);
    log("script path=" + resolved);

    // Stored after the shutdown above, since sendUserQuitEvent clears both.
    mScriptName = name;
    mPackagePath = packagePath;
    startScript(resolved, parameters);
    // The script transport discards documents until startScript has set it running, so the pause
    // state follows the start.
    sendPauseEvent();
}

void MetaGameInterface::sendUserQuitEvent(bool pump) {
    if (!isEventEnabled(META_EVENT_USER_QUIT))
        return;
    sendEmptyElement("user_quit_event");
    if (isRunning()) {
        // Blocks the caller for about a second, 10 waits of 0.1 s, without checking whether the
        // metagame has ended meanwhile. With pump each round reads at most one message and runs up
        // to 16 console lines or one command.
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
    GameServices* game = getGame();
    if (!game)
        return;
    TiXmlDocument document;
    TiXmlElement event("pause_event");
    event.SetAttribute("state", game->isPaused() ? 1 : 0);
    document.InsertEndChild(event);
    send(document);
}

void MetaGameInterface::sendEmptyElement(const char* name) { sendElement(TiXmlElement(name)); }

void MetaGameInterface::sendElement(const TiXmlElement& element) {
    TiXmlDocument document;
    document.InsertEndChild(element);
    send(document);
}

void MetaGameInterface::sendPlayerEvent(const char* name, int32_t machineId) {
    GameServices* game = getGame();
    if (!game)
        return;
    TiXmlElement event(name);
    if (const UserInitData* user = findUserSlot(*game, machineId)) {
        TiXmlElement player("player");
        writePlayerElement(player, *game, *user, machineId);
        event.InsertEndChild(player);
    }
    sendElement(event);
}

void MetaGameInterface::sendPlayerConnectEvent(int32_t machineId) {
    if (isEventEnabled(META_EVENT_PLAYER_CONNECT))
        sendPlayerEvent("player_connect_event", machineId);
}

void MetaGameInterface::sendPlayerDisconnectEvent(int32_t machineId) {
    if (isEventEnabled(META_EVENT_PLAYER_DISCONNECT))
        sendPlayerEvent("player_disconnect_event", machineId);
}

// With the chat switch off the method leaves at the top, so operator commands are not looked at
// either.
void MetaGameInterface::sendChatEvent(const std::string& text, int playerId, int channel) {
    GameServices* game = getGame();
    if (!game || !isEventEnabled(META_EVENT_CHAT))
        return;
    const UserInitData* user = findUserSlot(*game, playerId);
    TiXmlElement event("chat_event");
    event.SetAttribute("player_id", playerId);
    event.SetAttribute("player_name", user ? user->name : std::string());
    event.SetAttribute("message", text);
    event.SetAttribute("global", channel == 0 ? 1 : 0);
    event.SetAttribute("channel", channel == 0 ? "global" : channel == 1 ? "faction" : "squad");
    sendElement(event);
    // Only the server's own machine is 0: a client's lines come with the
    // machine id the server gave its peer.
    if (playerId == 0)
        runOperatorCommand(text);
}

void MetaGameInterface::runOperatorCommand(const std::string& text) {
    GameServices* game = getGame();
    if (!game)
        return;
    // The lower-case copy serves only for matching; the argument is cut from the original text, so
    // file names keep their case.
    std::string lower = text;
    Ogre::StringUtil::toLowerCase(lower);
    // The argument starts one character after the keyword; none when the
    // line ends with the keyword.
    auto argument = [&text](const char* keyword, std::string& out) {
        const size_t length = std::char_traits<char>::length(keyword);
        if (text.size() <= length)
            return false;
        // For "/_start_script my.as" the keyword has 14 characters, so the argument starts at
        // position 15 and is my.as. A line with just one character after the keyword gives an
        // empty argument and still returns true.
        out = text.substr(length + 1);
        return true;
    };
    std::string name;
    if (lower == OPERATOR_TEST) {
        launch(2, {OPERATOR_SCRIPT_SETTINGS}, TESTER_SCRIPT, game->findScriptFolder(TESTER_SCRIPT));
    } else if (Ogre::StringUtil::startsWith(lower, OPERATOR_EXECUTE, false)) {
        if (!argument(OPERATOR_EXECUTE, name))
            return;
        TiXmlDocument document;
        if (!loadDocument(document, name))
            return;
        // The collected pointers lead into the document, which has to stay alive until the loop
        // ends. These commands run at once and bypass the queue.
        std::vector<const TiXmlElement*> commands;
        Commands::collectCommandElements(document, commands);
        MetaGameCommandHandler handler;
        handler.setGame(game);
        for (const TiXmlElement* command : commands)
            handler.handleCommand(*command);
    } else if (Ogre::StringUtil::startsWith(lower, OPERATOR_START_SCRIPT, false)) {
        if (argument(OPERATOR_START_SCRIPT, name))
            launch(2, {OPERATOR_SCRIPT_SETTINGS}, name, game->findScriptFolder(name));
    } else if (Ogre::StringUtil::startsWith(lower, OPERATOR_RESTART_SCRIPT, false) ||
               Ogre::StringUtil::startsWith(lower, OPERATOR_RELOAD, false)) {
        game->loadGame(game->getSaveGameName());
    }
}

void MetaGameInterface::sendHitboxEvent(const std::string& hitboxId, const std::string& instanceType,
                                        int32_t instanceId) {
    // isEventEnabled is also false without a game, which is why this method and the next make no
    // separate check.
    if (!isEventEnabled(META_EVENT_HITBOX))
        return;
    TiXmlElement event("hitbox_event");
    event.SetAttribute("hitbox_id", hitboxId);
    event.SetAttribute("instance_type", instanceType);
    event.SetAttribute("instance_id", instanceId);
    sendElement(event);
}

void MetaGameInterface::sendSoundtrackStopEvent(const std::string& fileName) {
    if (!isEventEnabled(META_EVENT_SOUNDTRACK_STOP))
        return;
    TiXmlElement event("soundtrack_stop_event");
    event.SetAttribute("filename", fileName);
    sendElement(event);
}
