#pragma once

#include "metagame/MetaGameInterface.h"

#include <string>
#include <vector>

// The metagame link over two named pipes to an external interpreter.
class MetaGameInterfaceLinux : public MetaGameInterface {
public:
    void createPipes(const std::string& writePath, const std::string& readPath) override;
    void reopen() override;
    void close() override;
    void poll() override;
    void send(const TiXmlDocument& document) override;
    void startScript(const std::string& scriptPath, const std::vector<std::string>& parameters) override;
    bool isRunning() override;

    const std::string& getWritePath() const { return writePath; }
    const std::string& getReadPath() const { return readPath; }

private:
    std::string writePath;
    std::string readPath;
};
