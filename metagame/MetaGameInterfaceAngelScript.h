#pragma once

#include "core/LineLimiter.h"
#include "metagame/Channel.h"
#include "metagame/DropCount.h"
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
    // And the bytes they hold (as documentBytes counts them): the events of a
    // battle are small (a chat line is cut to 512 bytes, a query of every
    // soldier is some KB), so 10000 of them fit well within this; documents
    // that players make large cannot take more of the server's memory.
    static constexpr size_t MAX_QUEUED_BYTES_TO_SCRIPT = 16u * 1024u * 1024u;

    explicit MetaGameInterfaceAngelScript(DropCount::Clock clock = LineLimiter::steadySeconds);
    // Ends the script before the channels it uses go.
    ~MetaGameInterfaceAngelScript() override;

    void createPipes(const std::string& writePath, const std::string& readPath) override;
    // The base's update, then the count of documents dropped for the script
    // once a report is due.
    void update(float dt) override;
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
    DropCount droppedToScript;

    void reportDropped(uint32_t count);
};
