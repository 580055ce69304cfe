#pragma once

#include <string>
#include <vector>

class Application;
class TiXmlDocument;
template <typename Item>
class Channel;

// Starts the metagame that an interface talks to. The interface owns it and
// deletes it when the metagame is launched again or the interface goes.
class MetaGameLauncher {
public:
    // "php" starts an external interpreter, any other kind a script inside
    // the server.
    static MetaGameLauncher* create(const std::string& kind);

    MetaGameLauncher() = default;
    virtual ~MetaGameLauncher() = default;
    MetaGameLauncher(const MetaGameLauncher&) = delete;
    MetaGameLauncher& operator=(const MetaGameLauncher&) = delete;

    void setApplication(Application* application) { this->application = application; }
    // 0 when the metagame's thread was created, else the thread error code.
    // The channels are none for the external interpreter.
    virtual int start(const std::string& scriptPath, const std::vector<std::string>& parameters,
                      Channel<TiXmlDocument>* toScript, Channel<TiXmlDocument>* fromScript) = 0;

protected:
    Application* application = nullptr;
};
