#pragma once

#include <sstream>

// Steers a faction: the commander AI or a player. On a server its orders
// are also recorded into the order stream for the faction's players.
class FactionController {
public:
    virtual ~FactionController() = default;

    void setApplying(bool on) { mApplying = on; }
    bool isApplying() const { return mApplying; }
    void setRecording(bool on) { mRecording = on; }
    bool isRecording() const { return mRecording; }

    // The orders recorded since the last clear.
    std::ostringstream& getStream() { return mStream; }
    void clearStream() { mStream.str(std::string()); }

private:
    bool mApplying = true;
    bool mRecording = false;
    std::ostringstream mStream;
};
