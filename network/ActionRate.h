#pragma once

#include "core/LineLimiter.h"
#include "network/KeptAllowances.h"
#include "network/RateAllowance.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <list>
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
// A join or a record change over the rate is held instead, the newest of
// each kind, and applied once the rate allows: the player gets in, and ends
// in what he chose last. A respawn behind held events is held too, so that
// it comes after them. Respawns also share the room the battle has for
// players' soldiers (the game gives it each step): one for which there is
// none waits, held, and the held ones take the room in the order their
// players began to wait, before any new one.
class ActionRate {
public:
    enum Kind { JOIN = 0, RESPAWN, PLAYER_RECORD, RESPAWN_ATTEMPT, KIND_COUNT };

    explicit ActionRate(LineLimiter::Clock clock = LineLimiter::steadySeconds);

    // Whether the machine's event of the kind is applied now.
    bool admit(int32_t machineId, Kind kind);
    // Whether the machine's join is applied now: his own and his address's
    // joins have one. Else the caller holds it (holdJoin); nothing is
    // counted as dropped.
    bool admitJoin(int32_t machineId);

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
    // replaces a held one of the same slot (a record change replaced counts
    // as dropped; a respawn asked for again is the same request) and goes
    // after the others. A record change waits for the record allowance; a
    // respawn for the events before it and for the soldier room.
    void hold(int32_t machineId, int32_t slot, bool recordChange, const std::string& event);
    // Holds the machine's encoded join over its rate, before anything else
    // of his (what he held before it is not his choice any more), until his
    // and his address's joins allow it; false, holding nothing, when that
    // would take longer than JOIN_HOLD_SECONDS.
    bool holdJoin(int32_t machineId, const std::string& event);
    // The players' soldiers the battle has room for this step; until it is
    // first given, as many as asked for.
    void setSoldierRoom(int32_t room) { soldierRoom = room; }
    // Whether a respawn not held may be tried now: the held respawns took
    // their room first. Else the caller holds it. Only one that made a
    // soldier spends room (spendSoldierRoom).
    bool hasSoldierRoom() const { return soldierRoom > 0; }
    void spendSoldierRoom() { soldierRoom = std::max(soldierRoom - 1, 0); }
    // Moves the held events the allowances and the room now let through,
    // the players' in the order they began to wait and each one's oldest
    // first, into ready as (machine id, event) pairs.
    void takeReady(std::vector<std::pair<int32_t, std::string>>& ready);
    // What the machine's player held before he joined again is not his
    // choice any more.
    void forgetHeld(int32_t machineId);

    // The machine's peer authenticated as the name from the address (network
    // byte order): it starts where that player stopped if he left within
    // KEEP_SECONDS, and its joins share the address's.
    void bind(int32_t machineId, uint32_t address, const std::string& name);
    // The machine's player left: what he had left is kept for him, and the
    // next player on the machine starts afresh with nothing held. The
    // report of his drops is appended.
    void forget(int32_t machineId, std::vector<std::string>& reports);
    // Appends the reports of the seconds that are over by now, and the
    // machine of each to machines when given (whose lines they count as).
    void reportEnded(std::vector<std::string>& reports, std::vector<int32_t>* machines = nullptr);
    // The slots one address may hold: its players may all join at once.
    void setAddressSlots(int32_t slots);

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
    // share of an address is eight slots; a larger share the operator
    // allows raises the burst with it, setAddressSlots).
    static constexpr Limit ADDRESS_JOIN_LIMIT{8.0, 0.8};
    // The longest a join over the rates is held: past it the player is
    // told at once (reason 10, as a connect past his address's share),
    // rather than left waiting for a join that comes too late.
    static constexpr double JOIN_HOLD_SECONDS = 10.0;
    // Machine ids are slot indexes + 1 and a game has at most 255 users.
    static constexpr int32_t MACHINE_LIMIT = 256;
    // How long a player's allowances are kept after he left, and for how
    // many players; the joins of as many addresses are kept, the one used
    // longest ago making room for a new one.
    static constexpr double KEEP_SECONDS = KeptAllowances<KIND_COUNT>::KEEP_SECONDS;
    static constexpr size_t KEPT_ADDRESS_LIMIT = KeptAllowances<KIND_COUNT>::RECORD_LIMIT;

private:
    // Held events of one player go in this order.
    enum HeldRank { HELD_JOIN = 0, HELD_RECORD_CHANGE, HELD_RESPAWN };
    struct HeldChange {
        int32_t slot;
        HeldRank rank;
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
        std::string name;
    };
    struct AddressJoins {
        RateAllowance joins;
        // Joins of its players held for it.
        uint32_t waiting = 0;
        // Its place in idleAddresses while nothing waits for it.
        std::list<uint32_t>::iterator idle;
    };
    // The machine's player with the kind's allowance refilled to now; null
    // for an id outside the game.
    Player* refilled(int32_t machineId, Kind kind, double now);
    void countDrop(Player& player, double now);
    static std::string reportOf(int32_t machineId, uint32_t dropped);
    // The joins of a bound player's address, refilled; null when the player
    // is not bound.
    AddressJoins* addressJoins(const Player& player, double now);
    // Takes one of the player's own joins (refilled) and one of his
    // address's, when both have one.
    bool takeJoin(Player& player, double now);
    // Empties the player's held events, and takes him off the holders.
    void clearHeld(int32_t machineId, Player& player);
    // Puts the event into the player's held ones at its place.
    void insertHeld(int32_t machineId, Player& player, HeldChange change);
    // Forgets the addresses whose joins are whole, and what was kept long
    // enough.
    void forgetOldAddresses(double now);
    // A join of the address's players begins or ends its wait: an address
    // with joins waiting is never forgotten, so that its count stays whole.
    void addWaiting(AddressJoins& shared);
    void endWaiting(uint32_t address, AddressJoins& shared);
    void forgetAddress(std::map<uint32_t, AddressJoins>::iterator at);
    // Takes room for a held respawn; false when there is none.
    bool takeSoldierRoom();

    LineLimiter::Clock clock;
    // Indexed by machine id; grows to the highest id seen.
    std::vector<Player> players;
    // The machines with events held, in the order they began to wait.
    std::vector<int32_t> holders;
    std::map<uint32_t, AddressJoins> joinsByAddress;
    // The addresses nothing waits for, from the one used longest ago: past
    // KEPT_ADDRESS_LIMIT the first makes room for a new one. Those with
    // joins waiting are at most one a machine.
    std::list<uint32_t> idleAddresses;
    double addressJoinBurst = ADDRESS_JOIN_LIMIT.burst;
    KeptAllowances<KIND_COUNT> kept;
    double addressesLooked = 0.0;
    int32_t soldierRoom = std::numeric_limits<int32_t>::max();
};

}  // namespace Network
