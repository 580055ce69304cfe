#pragma once

#include "core/LineLimiter.h"
#include "network/RateAllowance.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Network {

// The game input of each player that makes, destroys or loads things: a
// join (it reads the player's profile), a respawn (it makes a soldier) and
// a change of the player record (a faction change kills the soldier, and
// the record goes to every player). Each kind has a short burst and a
// steady rate that a real player never meets; an event over it is dropped,
// and the drops are counted and reported in one line a second per player.
class ActionRate {
public:
    enum Kind { JOIN = 0, RESPAWN, PLAYER_RECORD, KIND_COUNT };

    explicit ActionRate(LineLimiter::Clock clock = LineLimiter::steadySeconds);

    // Whether the machine's event of the kind is applied now.
    bool admit(int32_t machineId, Kind kind);
    // A new player on the machine starts with every burst; the report of
    // the drops of the one before is appended.
    void forget(int32_t machineId, std::vector<std::string>& reports);
    // Appends the reports of the seconds that are over by now.
    void reportEnded(std::vector<std::string>& reports);

    struct Limit {
        double burst;
        double perSecond;
    };
    // A client joins once a connection; our client sends its one respawn
    // with its join, and a player respawns once a death, picks a faction
    // or a colour now and then, and dies only seconds after he spawned.
    // Room for a few clicks at once, then one every few seconds.
    static constexpr Limit JOIN_LIMIT{2.0, 0.2};
    static constexpr Limit RESPAWN_LIMIT{4.0, 0.5};
    static constexpr Limit PLAYER_RECORD_LIMIT{4.0, 0.5};
    // Machine ids are slot indexes + 1 and a game has at most 255 users.
    static constexpr int32_t MACHINE_LIMIT = 256;

private:
    struct Player {
        RateAllowance allowances[KIND_COUNT];
        // Drops since the first unreported one, at firstDrop.
        uint32_t dropped = 0;
        double firstDrop = 0.0;
    };

    static std::string reportOf(int32_t machineId, uint32_t dropped);

    LineLimiter::Clock clock;
    // Indexed by machine id; grows to the highest id seen.
    std::vector<Player> players;
};

}  // namespace Network
