#pragma once

#include "metagame/Channel.h"
#include "metagame/MetaGameInterface.h"

#include <cstddef>
#include <string>
#include <vector>

// The metagame link to a script run inside the server on its own thread:
// whole documents travel through two channels, events to the script and
// commands back. The script's own end does not stop the link; close does.
class MetaGameInterfaceAngelScript : public MetaGameInterface {
public:
    // Documents kept for a script that does not read them; the oldest go.
    static constexpr size_t MAX_QUEUED_TO_SCRIPT = 10000;

    MetaGameInterfaceAngelScript() = default;
    // Ends the script before the channels it uses go.
    ~MetaGameInterfaceAngelScript() override;

    void createPipes(const std::string& writePath, const std::string& readPath) override;
    void reopen() override;
    void close() override;
    void poll() override;
    void send(const TiXmlDocument& document) override;
    void startScript(const std::string& scriptPath, const std::vector<std::string>& parameters) override;
    bool isRunning() override { return running; }

    Channel<TiXmlDocument>& getToScript() { return toScript; }
    Channel<TiXmlDocument>& getFromScript() { return fromScript; }

private:
    Channel<TiXmlDocument> fromScript;
    Channel<TiXmlDocument> toScript;
    bool running = false;
    bool overflowReported = false;
};
