#pragma once

#include "core/LineLimiter.h"
#include "network/RateAllowance.h"

#include <cstdint>
#include <vector>

namespace Network {

// The chat lines of each player that the server relays: a short burst, then
// a steady rate. A line over the rate is dropped, and so is every further
// line of that player for a second; other players' lines are not touched.
class ChatRate {
public:
    explicit ChatRate(LineLimiter::Clock clock = LineLimiter::steadySeconds);

    // Whether the machine's line is relayed now. The first drop of a held
    // second logs one warning.
    bool admit(int32_t machineId);
    // A new player on the machine starts with the whole burst.
    void forget(int32_t machineId);

    // A player may send a few lines at once (quick chat keys, a line typed
    // just after another), and what he sent through a stall of a few
    // seconds arrives together: four seconds of the steady rate and room
    // for a few keys, never a screenful.
    static constexpr double BURST_LINES = 12.0;
    // Faster than anyone types; at the longest line the chat log keeps, a
    // player's lines add about a kilobyte a second to every other player's
    // stream.
    static constexpr double LINES_PER_SECOND = 2.0;
    // A player over the rate is not relayed for this long.
    static constexpr double HELD_SECONDS = 1.0;
    // Machine ids are slot indexes + 1 and a game has at most 255 users.
    static constexpr int32_t MACHINE_LIMIT = 256;

private:
    struct Standing {
        RateAllowance lines;
        double heldUntil = 0.0;
    };

    LineLimiter::Clock clock;
    // Indexed by machine id; grows to the highest id seen.
    std::vector<Standing> standings;
};

}  // namespace Network
