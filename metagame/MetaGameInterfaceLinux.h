#pragma once

#include "metagame/MetaGameInterface.h"

#include <string>
#include <vector>

// The metagame link over two named pipes to an external interpreter. Every
// text travels in a frame: its byte length in decimal, blank-padded on the
// left to eight characters, then the text itself.
class MetaGameInterfaceLinux : public MetaGameInterface {
public:
    // The largest text the server takes from the metagame.
    static const int MAX_MESSAGE_SIZE = 1000000;
    // How long a message whose start has arrived may take to arrive whole.
    static constexpr float READ_TIME_LIMIT = 1.0f;
    // How long, and in what steps, a full write pipe is waited for.
    static constexpr float WRITE_TIME_LIMIT = 2.0f;
    static constexpr float WRITE_RETRY_SECONDS = 0.016f;

    MetaGameInterfaceLinux();

    // Makes both pipes (mode 0600) where nothing stands, or takes the fifos
    // that stand there; anything else at a path, or a name that cannot be
    // made, leaves the link idle and the path untouched. Empty paths make
    // nothing.
    void createPipes(const std::string& writePath, const std::string& readPath) override;
    void reopen() override;
    // Closes both ends and removes the pipes this link made (not those it
    // found).
    void close() override;
    void poll() override;
    void send(const TiXmlDocument& document) override;
    void startScript(const std::string& scriptPath, const std::vector<std::string>& parameters) override;
    // True while the read end is open, whether or not a metagame writes.
    bool isRunning() override;

    // Writes one framed text; dropped without a word while nobody reads.
    void writeFramed(const std::string& text);
    static std::string frameMessage(const std::string& text);

    const std::string& getWritePath() const { return writePath; }
    const std::string& getReadPath() const { return readPath; }

private:
    std::string writePath;
    std::string readPath;
    int writeDescriptor = -1;
    int readDescriptor = -1;
    void removeMadePipes();

    // Both paths hold fifos: only then are they opened.
    bool pipesMade = false;
    // Made by this link, so removed when it closes.
    bool writePipeMade = false;
    bool readPipeMade = false;
    // Sized once for the largest message and its terminating zero.
    std::vector<char> receiveBuffer;
};
