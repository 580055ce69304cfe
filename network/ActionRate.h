#pragma once

#include "core/LineLimiter.h"
#include "network/KeptAllowances.h"
#include "network/RateAllowance.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Network {

// The game input of each player that makes, destroys or loads things: a
// join (it reads the player's profile), a respawn (it makes a soldier) and
// a change of the player record (a faction change kills the soldier, and
// the record goes to every player). Each kind has a short burst and a
// steady rate that a real player never meets; an event over it is dropped,
// and the drops are counted and reported in one line a second per player.
// A record change over the rate is held instead, the newest of each kind,
// and applied once the rate allows: the player ends in what he chose last.
// A respawn behind held changes is held too, so that it comes after them.
class ActionRate {
public:
    enum Kind { JOIN = 0, RESPAWN, PLAYER_RECORD, RESPAWN_ATTEMPT, KIND_COUNT };

    explicit ActionRate(LineLimiter::Clock clock = LineLimiter::steadySeconds);

    // Whether the machine's event of the kind is applied now.
    bool admit(int32_t machineId, Kind kind);

    // Whether the machine's respawn may be tried now: the respawn allowance
    // has one and the attempts keep to theirs. Only a respawn that made a
    // soldier spends the respawn allowance (spendRespawn).
    bool mayRespawn(int32_t machineId);
    void spendRespawn(int32_t machineId);

    // Whether the machine's record change is applied now: nothing of his is
    // held and the allowance has one. Else the caller holds it.
    bool admitRecordChange(int32_t machineId);
    // Whether anything of the machine's is held.
    bool holds(int32_t machineId) const;
    // Holds the encoded event of the machine, its kind given by the slot: it
    // replaces a held one of the same slot (that one counts as dropped) and
    // goes after the others. A record change waits for the record allowance;
    // a respawn only for the changes before it.
    void hold(int32_t machineId, int32_t slot, bool recordChange, const std::string& event);
    // Moves the held events the allowances now let through, oldest first,
    // into ready as (machine id, event) pairs.
    void takeReady(std::vector<std::pair<int32_t, std::string>>& ready);
    // What the machine's player held before he joined again is not his
    // choice any more.
    void forgetHeld(int32_t machineId);

    // The machine's new peer connected from the address (network byte
    // order): it starts where the address's players that left within
    // KEEP_SECONDS stopped, and its joins share the address's.
    void bind(int32_t machineId, uint32_t address);
    // The machine's player left: the address keeps what he had left, and
    // the next player on the machine starts afresh with nothing held. The
    // report of his drops is appended.
    void forget(int32_t machineId, std::vector<std::string>& reports);
    // Appends the reports of the seconds that are over by now.
    void reportEnded(std::vector<std::string>& reports);

    using Limit = RateLimit;
    // A client joins once a connection; our client sends its one respawn
    // with its join, and a player respawns once a death, picks a faction
    // or a colour now and then, and dies only seconds after he spawned.
    // Room for a few clicks at once, then one every few seconds.
    static constexpr Limit JOIN_LIMIT{2.0, 0.2};
    static constexpr Limit RESPAWN_LIMIT{4.0, 0.5};
    static constexpr Limit PLAYER_RECORD_LIMIT{4.0, 0.5};
    // Respawns the game refuses cost no respawn, but each still looks for a
    // spawn point (and may read the player's stored person): more than a
    // player clicks while he waits for a spawn point.
    static constexpr Limit RESPAWN_ATTEMPT_LIMIT{16.0, 4.0};
    // The joins of all players of one address: room for a household or a
    // LAN party behind one address joining at once (the server's default
    // share of an address is eight slots).
    static constexpr Limit ADDRESS_JOIN_LIMIT{8.0, 0.8};
    // Machine ids are slot indexes + 1 and a game has at most 255 users.
    static constexpr int32_t MACHINE_LIMIT = 256;
    // How long an address keeps what its players had left, and how many
    // addresses it keeps it for (and the joins of).
    static constexpr double KEEP_SECONDS = KeptAllowances<KIND_COUNT>::KEEP_SECONDS;
    static constexpr size_t KEPT_ADDRESS_LIMIT = KeptAllowances<KIND_COUNT>::ADDRESS_LIMIT;

private:
    struct HeldChange {
        int32_t slot;
        bool recordChange;
        std::string event;
    };
    struct Player {
        RateAllowance allowances[KIND_COUNT];
        // At most one event of each slot, in the order they came.
        std::vector<HeldChange> held;
        // Drops since the first unreported one, at firstDrop.
        uint32_t dropped = 0;
        double firstDrop = 0.0;
        bool bound = false;
        uint32_t address = 0;
    };
    // The machine's player with the kind's allowance refilled to now; null
    // for an id outside the game.
    Player* refilled(int32_t machineId, Kind kind, double now);
    void countDrop(Player& player, double now);
    static std::string reportOf(int32_t machineId, uint32_t dropped);
    // The join allowance of a bound player's address, refilled; null when
    // the player is not bound.
    RateAllowance* addressJoins(const Player& player, double now);
    // Forgets the addresses whose joins are whole, and what was kept long
    // enough.
    void forgetOldAddresses(double now);

    LineLimiter::Clock clock;
    // Indexed by machine id; grows to the highest id seen.
    std::vector<Player> players;
    // Players with changes held: none, and a step looks no further.
    size_t holding = 0;
    // The joins of each address's players.
    std::map<uint32_t, RateAllowance> joinsByAddress;
    KeptAllowances<KIND_COUNT> kept;
    double addressesLooked = 0.0;
};

}  // namespace Network
