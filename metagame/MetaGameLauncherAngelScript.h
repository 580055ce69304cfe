#pragma once

#include "metagame/MetaGameLauncher.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

class ScriptStopSignal;

// Runs an AngelScript metagame on a script thread inside the server.
class MetaGameLauncherAngelScript : public MetaGameLauncher {
public:
    MetaGameLauncherAngelScript();
    // Stops a running script and waits for its thread: only then may the
    // channels it used go.
    ~MetaGameLauncherAngelScript() override;

    int start(const std::string& scriptPath, const std::vector<std::string>& parameters,
              Channel<TiXmlDocument>* toScript, Channel<TiXmlDocument>* fromScript) override;

private:
    void stop();

    std::unique_ptr<ScriptStopSignal> stopSignal;
    std::thread thread;
};
