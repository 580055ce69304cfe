#pragma once

#include "metagame/MetaGameLauncher.h"

#include <string>
#include <thread>
#include <vector>

// Starts the external interpreter that then talks to the server through the
// named pipes on its own. The server neither waits for it nor watches it.
class MetaGameLauncherPipes : public MetaGameLauncher {
public:
    // Handed whole to the starter thread.
    struct StarterRecord {
        std::string scriptPath;
        std::vector<std::string> parameters;
        // The command-line word debugmode was given.
        bool debug = false;
    };

    MetaGameLauncherPipes() = default;
    // Waits for the starter thread, which ends right after the fork; the
    // interpreter is left running.
    ~MetaGameLauncherPipes() override;

    int start(const std::string& scriptPath, const std::vector<std::string>& parameters,
              Channel<TiXmlDocument>* toScript, Channel<TiXmlDocument>* fromScript) override;

private:
    std::thread thread;
};

// The starter thread's body: logs the command and starts the interpreter.
void pipesMetagameThread(const MetaGameLauncherPipes::StarterRecord& record);
