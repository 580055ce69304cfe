#pragma once

#include "core/LineLimiter.h"
#include "metagame/DropCount.h"
#include "metagame/MetaGameInterface.h"

#include <cstddef>
#include <deque>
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
    // What waits for the metagame to read on, beyond what the pipe itself
    // holds (64 KiB): a metagame that reads steadily never lets it fill, and
    // the documents a battle sends (events, a query of every soldier) fit in
    // it many times over. Nothing is waited for: a whole message that does
    // not fit is dropped, so a metagame that stops reading costs no more.
    static constexpr size_t MAX_OUTGOING_BYTES = 256u * 1024u;

    explicit MetaGameInterfaceLinux(DropCount::Clock clock = LineLimiter::steadySeconds);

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

    // Queues one framed text and writes what the pipe takes without waiting;
    // dropped without a word while nobody reads, and with a warning (at most
    // one a second, the rest counted) when the queue cannot take it whole.
    // A frame once begun is always written to its end.
    void writeFramed(const std::string& text);
    // The bytes queued and not yet taken by the pipe.
    size_t getOutgoingBytes() const { return outgoingBytes; }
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
    // Whole frames waiting for the pipe, oldest first; the first may be
    // written in part (up to outgoingOffset).
    std::deque<std::string> outgoing;
    size_t outgoingOffset = 0;
    size_t outgoingBytes = 0;
    DropCount droppedFrames;

    // Writes queued frames until the pipe is full; a failed write drops them.
    void flushOutgoing();
    void clearOutgoing();
    // A frame that is not written: its lines when a report is due.
    void reportUnsent(int error, const std::string& frame, uint32_t count);
    void reportDropped(uint32_t count);
};
