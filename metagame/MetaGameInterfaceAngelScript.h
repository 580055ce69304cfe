#pragma once

#include "metagame/MetaGameInterface.h"

#include <string>
#include <vector>

// The metagame link to a script run inside the server on its own thread.
class MetaGameInterfaceAngelScript : public MetaGameInterface {
public:
    void createPipes(const std::string& writePath, const std::string& readPath) override;
    void reopen() override;
    void close() override;
    void poll() override;
    void send(const TiXmlDocument& document) override;
    void startScript(const std::string& scriptPath, const std::vector<std::string>& parameters) override;
    bool isRunning() override;
};
