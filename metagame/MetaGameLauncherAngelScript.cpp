#include "metagame/MetaGameLauncherAngelScript.h"

#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "metagame/AngelScriptHost.h"

#include <system_error>

MetaGameLauncherAngelScript::MetaGameLauncherAngelScript() : stopSignal(std::make_unique<ScriptStopSignal>()) {}

MetaGameLauncherAngelScript::~MetaGameLauncherAngelScript() { stop(); }

void MetaGameLauncherAngelScript::stop() {
    if (!thread.joinable())
        return;
    stopSignal->request();
    thread.join();
}

int MetaGameLauncherAngelScript::start(const std::string& scriptPath, const std::vector<std::string>& parameters,
                                       Channel<TiXmlDocument>* toScript, Channel<TiXmlDocument>* fromScript) {
    log("starting metagame");
    // One script per launcher: a second start ends the first script.
    stop();
    stopSignal = std::make_unique<ScriptStopSignal>();
    auto record = std::make_unique<ScriptThreadRecord>();
    record->scriptPath = scriptPath;
    record->parameters = parameters;
    record->toScript = toScript;
    record->fromScript = fromScript;
    record->stop = stopSignal.get();
    // The global generator drives the simulation and has no lock: the script
    // draws from its own, seeded here on the main thread.
    record->randomSeed = globalRandomGenerator().nextU32();
    try {
        thread = std::thread(angelScriptMetagameThread, std::move(record));
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}
