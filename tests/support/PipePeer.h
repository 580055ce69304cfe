#pragma once

#include <string>

namespace TestSupport {

// The far end of the metagame pipes, held as an external metagame holds it:
// it reads the pipe the server writes and writes the pipe the server reads,
// both without blocking. Frames are built and taken apart here, not with the
// server's own code.
class PipePeer {
public:
    PipePeer(const std::string& serverWritePath, const std::string& serverReadPath);
    ~PipePeer();
    PipePeer(const PipePeer&) = delete;
    PipePeer& operator=(const PipePeer&) = delete;

    // Opens the server's write pipe for reading; false while it does not exist.
    bool openReading();
    // Opens the server's read pipe for writing; false until the server reads it.
    bool openWriting();
    // Both ends, retried until the time limit.
    bool connect(float seconds);
    void closeReading();
    void closeWriting();

    // Writes the bytes with one write; false when not all of them went.
    bool writeRaw(const std::string& bytes);
    bool writeFrame(const std::string& text);
    static std::string frame(const std::string& text);

    // The text of the next frame, or "" when none arrived whole in time.
    std::string readFrame(float seconds);
    // The bytes of the frame that readFrame took last, its length field included.
    const std::string& lastFrame() const { return mLastFrame; }
    // Reads frames until one holds the text; false at the time limit.
    bool waitForFrame(const std::string& text, float seconds);
    // Takes in what is waiting now without framing it (a peer that reads again).
    void drain();

private:
    std::string mServerWritePath;
    std::string mServerReadPath;
    int mReading = -1;
    int mWriting = -1;
    std::string mPending;
    std::string mLastFrame;
};

}  // namespace TestSupport
