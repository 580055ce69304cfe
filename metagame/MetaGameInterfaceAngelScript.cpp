#include "metagame/MetaGameInterfaceAngelScript.h"

#include "core/Log.h"
#include "metagame/MetaGameLauncher.h"

#include <tinyxml.h>

#include <memory>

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
    overflowReported = false;
}

void MetaGameInterfaceAngelScript::poll() {
    if (!running)
        return;
    Channel<TiXmlDocument>::Lock lock(fromScript);
    if (std::unique_ptr<TiXmlDocument> document = lock.take())
        receive(*document);
}

void MetaGameInterfaceAngelScript::send(const TiXmlDocument& document) {
    if (!running)
        return;
    auto copy = std::make_unique<TiXmlDocument>(document);
    bool dropped = false;
    {
        Channel<TiXmlDocument>::Lock lock(toScript);
        if (lock.size() >= MAX_QUEUED_TO_SCRIPT) {
            lock.take();
            dropped = true;
        }
        lock.append(std::move(copy));
    }
    if (dropped && !overflowReported) {
        overflowReported = true;
        log("WARNING, the metagame script reads no documents, the oldest of " +
            std::to_string(MAX_QUEUED_TO_SCRIPT) + " are dropped");
    }
    resetKeepAliveTimer();
}

void MetaGameInterfaceAngelScript::startScript(const std::string& scriptPath,
                                               const std::vector<std::string>& parameters) {
    if (MetaGameLauncher* launcher = getLauncher())
        launcher->start(scriptPath, parameters, &toScript, &fromScript);
    running = true;
}
