/*
 * Passes whole documents between the game and a script through two locked channels. startScript
 * hands both channels to the launcher and sets the running flag, without which poll and send do
 * nothing; close empties the channels and clears it. A script that falls behind loses its oldest
 * documents, and their count is logged when a report is due.
 */
#include "metagame/MetaGameInterfaceAngelScript.h"

#include "core/Log.h"
#include "core/XmlUtil.h"
#include "metagame/MetaGameLauncher.h"

#include <tinyxml.h>

#include <memory>

MetaGameInterfaceAngelScript::MetaGameInterfaceAngelScript(DropCount::Clock clock) : droppedToScript(clock) {}

MetaGameInterfaceAngelScript::~MetaGameInterfaceAngelScript() { deleteLauncher(); }

void MetaGameInterfaceAngelScript::createPipes(const std::string&, const std::string&) {}

void MetaGameInterfaceAngelScript::reopen() {
    close();
    createPipes(std::string(), std::string());
}

void MetaGameInterfaceAngelScript::close() {
    fromScript.clear();
    toScript.clear();
    running = false;
}

void MetaGameInterfaceAngelScript::poll() {
    if (!running)
        return;
    // The lock is held during receive, which only queues a clone; the command itself runs later,
    // from processQueued.
    Channel<TiXmlDocument>::Lock lock(fromScript);
    if (std::unique_ptr<TiXmlDocument> document = lock.take())
        receive(*document);
}

void MetaGameInterfaceAngelScript::send(const TiXmlDocument& document) {
    if (!running)
        return;
    // Copied and measured before the lock is taken, so the script's side waits less.
    auto copy = std::make_unique<TiXmlDocument>(document);
    const size_t bytes = documentBytes(*copy);
    uint32_t dropped = 0;
    {
        Channel<TiXmlDocument>::Lock lock(toScript);
        // A document above 16 MiB empties the queue and is then queued alone; without the size
        // check the loop would never end.
        while (lock.size() > 0 &&
               (lock.size() >= MAX_QUEUED_TO_SCRIPT || lock.byteCount() + bytes > MAX_QUEUED_BYTES_TO_SCRIPT)) {
            lock.take();
            ++dropped;
        }
        lock.append(std::move(copy), bytes);
    }
    if (dropped > 0)
        reportDropped(droppedToScript.drop(dropped));
    resetKeepAliveTimer();
}

void MetaGameInterfaceAngelScript::update(float dt) {
    MetaGameInterface::update(dt);
    reportDropped(droppedToScript.due());
}

void MetaGameInterfaceAngelScript::reportDropped(uint32_t count) {
    if (count == 0)
        return;
    log("WARNING, the metagame script reads too slowly: " + std::to_string(count) +
        " documents dropped, the oldest beyond " + std::to_string(MAX_QUEUED_TO_SCRIPT) + " or " +
        std::to_string(MAX_QUEUED_BYTES_TO_SCRIPT >> 20) + " MiB queued");
}

void MetaGameInterfaceAngelScript::startScript(const std::string& scriptPath,
                                               const std::vector<std::string>& parameters) {
    if (MetaGameLauncher* launcher = getLauncher())
        launcher->start(scriptPath, parameters, &toScript, &fromScript);
    running = true;
}
