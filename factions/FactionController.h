#pragma once

#include <sstream>

// Steers a faction: the commander AI or a player. On a server its orders
// are also recorded into the order stream for the faction's players.
class FactionController {
public:
    virtual ~FactionController() = default;

    // The orders recorded since the last clear.
    std::ostringstream& getStream() { return mStream; }
    void clearStream() { mStream.str(std::string()); }

private:
    std::ostringstream mStream;
};
