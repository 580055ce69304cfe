/*
 * Decides for each machine whether joins, respawns and record changes are applied, held or
 * dropped. Requests draw on allowances that refilled() brings up to date on demand, and a bound
 * player's joins also draw on one shared by his address. What must wait sits in the player's held
 * list, and takeReady() serves the machines in the order of holders. bind() ties a machine to an
 * address; forget() ends the tie and saves the allowances. Drops are counted as they happen and
 * turned into text later.
 */
#include "network/ActionRate.h"

#include <algorithm>
#include <iterator>

namespace Network {

namespace {

const double REPORT_SECONDS = 1.0;

// By kind, in the order of the kinds.
const ActionRate::Limit LIMITS[] = {ActionRate::JOIN_LIMIT, ActionRate::RESPAWN_LIMIT, ActionRate::PLAYER_RECORD_LIMIT,
                                    ActionRate::RESPAWN_ATTEMPT_LIMIT};
// This checks the number of limits only. Their order must be kept in step with Kind by hand, since
// refilled() indexes LIMITS by kind.
static_assert(std::size(LIMITS) == ActionRate::KIND_COUNT, "a limit for every kind");

}  // namespace

ActionRate::ActionRate(LineLimiter::Clock clock) : clock(clock) {}

// Growing players moves its elements, so a Player pointer taken earlier stays good only until a
// higher machine id is first seen. Ids 0 to 255 are accepted; others give null.
ActionRate::Player* ActionRate::refilled(int32_t machineId, Kind kind, double now) {
    if (machineId < 0 || machineId >= MACHINE_LIMIT || kind < 0 || kind >= KIND_COUNT)
        return nullptr;
    if (players.size() <= size_t(machineId))
        players.resize(size_t(machineId) + 1);
    Player& player = players[size_t(machineId)];
    const Limit& limit = LIMITS[kind];
    player.allowances[kind].refill(now, limit.burst, limit.perSecond);
    return &player;
}

void ActionRate::countDrop(Player& player, double now) {
    if (player.dropped == 0)
        player.firstDrop = now;
    ++player.dropped;
}

ActionRate::AddressJoins* ActionRate::addressJoins(const Player& player, double now) {
    if (!player.bound)
        return nullptr;
    auto found = joinsByAddress.find(player.address);
    if (found == joinsByAddress.end()) {
        // Only an address nothing waits for may be evicted. If all have joins waiting, the map
        // grows past the limit instead.
        if (joinsByAddress.size() >= KEPT_ADDRESS_LIMIT && !idleAddresses.empty())
            forgetAddress(joinsByAddress.find(idleAddresses.front()));
        found = joinsByAddress.emplace(player.address, AddressJoins()).first;
        found->second.idle = idleAddresses.insert(idleAddresses.end(), player.address);
    } else if (found->second.waiting == 0) {
        idleAddresses.splice(idleAddresses.end(), idleAddresses, found->second.idle);
    }
    found->second.joins.refill(now, addressJoinBurst, ADDRESS_JOIN_LIMIT.perSecond);
    return &found->second;
}

bool ActionRate::takeJoin(Player& player, double now) {
    AddressJoins* shared = addressJoins(player, now);
    // Both allowances are looked at before either is spent, so a refusal by the address costs the
    // player none of his own joins, and the reverse.
    if (!player.allowances[JOIN].has() || (shared && !shared->joins.has()))
        return false;
    player.allowances[JOIN].take();
    if (shared)
        shared->joins.take();
    return true;
}

bool ActionRate::admit(int32_t machineId, Kind kind) {
    const double now = clock();
    Player* player = refilled(machineId, kind, now);
    if (!player)
        return false;
    if (kind == JOIN ? takeJoin(*player, now) : player->allowances[kind].take())
        return true;
    countDrop(*player, now);
    return false;
}

bool ActionRate::admitJoin(int32_t machineId) {
    const double now = clock();
    Player* player = refilled(machineId, JOIN, now);
    return player && takeJoin(*player, now);
}

void ActionRate::bind(int32_t machineId, uint32_t address, const std::string& name) {
    const double now = clock();
    Player* player = refilled(machineId, JOIN, now);
    if (!player)
        return;
    player->bound = true;
    player->address = address;
    player->name = name;
    kept.restore(address, name, player->allowances, now);
}

void ActionRate::setAddressSlots(int32_t slots) {
    addressJoinBurst = std::max(ADDRESS_JOIN_LIMIT.burst, double(slots));
}

bool ActionRate::mayRespawn(int32_t machineId) {
    const double now = clock();
    Player* player = refilled(machineId, RESPAWN, now);
    if (!player)
        return false;
    // The pointer outlives this second call, as the machine's entry already exists. Below, the
    // attempt is spent while the respawn allowance is only tested.
    refilled(machineId, RESPAWN_ATTEMPT, now);
    if (player->allowances[RESPAWN].has() && player->allowances[RESPAWN_ATTEMPT].take())
        return true;
    countDrop(*player, now);
    return false;
}

void ActionRate::spendRespawn(int32_t machineId) {
    if (Player* player = refilled(machineId, RESPAWN, clock()))
        player->allowances[RESPAWN].take();
}

bool ActionRate::admitRecordChange(int32_t machineId) {
    Player* player = refilled(machineId, PLAYER_RECORD, clock());
    // A change behind held ones waits its turn, so that they apply in order.
    return player && player->held.empty() && player->allowances[PLAYER_RECORD].take();
}

bool ActionRate::holds(int32_t machineId) const {
    return machineId >= 0 && size_t(machineId) < players.size() && !players[size_t(machineId)].held.empty();
}

void ActionRate::clearHeld(int32_t machineId, Player& player) {
    if (player.held.empty())
        return;
    // A held join is first in the list because of its rank, so the front is enough to look at. Its
    // address must learn that the wait ended, or the count would stay too high and the address
    // would never be forgotten.
    if (player.held.front().rank == HELD_JOIN) {
        auto found = joinsByAddress.find(player.address);
        if (player.bound && found != joinsByAddress.end() && found->second.waiting > 0)
            endWaiting(player.address, found->second);
    }
    player.held.clear();
    auto holder = std::find(holders.begin(), holders.end(), machineId);
    if (holder != holders.end())
        holders.erase(holder);
}

void ActionRate::insertHeld(int32_t machineId, Player& player, HeldChange change) {
    // A machine whose only event hold() has just taken out is still among the holders, so it is
    // not added twice and keeps its turn.
    if (player.held.empty() && std::find(holders.begin(), holders.end(), machineId) == holders.end())
        holders.push_back(machineId);
    // Joins first, then record changes, then respawns: a respawn held
    // behind changes stays behind every change held, else it would spawn
    // in the faction a later change leaves.
    auto place = std::upper_bound(player.held.begin(), player.held.end(), change.rank,
                                  [](HeldRank rank, const HeldChange& held) { return rank < held.rank; });
    // Equal ranks keep their order of arrival, as upper_bound gives the place after them: a record
    // change put into ranks 1, 2 lands between the two.
    player.held.insert(place, std::move(change));
}

void ActionRate::hold(int32_t machineId, int32_t slot, bool recordChange, const std::string& event) {
    if (machineId < 0 || machineId >= MACHINE_LIMIT)
        return;
    if (players.size() <= size_t(machineId))
        players.resize(size_t(machineId) + 1);
    Player& player = players[size_t(machineId)];
    auto same = std::find_if(player.held.begin(), player.held.end(),
                             [slot](const HeldChange& change) { return change.slot == slot; });
    if (same != player.held.end()) {
        if (recordChange)
            countDrop(player, clock());
        player.held.erase(same);
    }
    insertHeld(machineId, player, HeldChange{slot, recordChange ? HELD_RECORD_CHANGE : HELD_RESPAWN, event});
}

bool ActionRate::holdJoin(int32_t machineId, const std::string& event) {
    const double now = clock();
    Player* player = refilled(machineId, JOIN, now);
    if (!player)
        return false;
    const bool replacing = !player->held.empty() && player->held.front().rank == HELD_JOIN;
    // Clearing first takes the player's former join off the address's waiting count, so that he
    // does not queue behind himself. It also empties the list, so replacing has to be read before
    // it.
    clearHeld(machineId, *player);
    AddressJoins* shared = addressJoins(*player, now);
    // The join needs one from the player's own allowance and, at the address, one more than
    // already wait there. From an empty address allowance at 0.8 a second, 3 waiting means 4 joins
    // or 5 seconds; 8 waiting means 9 joins or 11.25 seconds, which is refused.
    const double wait =
        std::max(player->allowances[JOIN].secondsUntil(1.0, JOIN_LIMIT.perSecond),
                 shared ? shared->joins.secondsUntil(double(shared->waiting) + 1.0, ADDRESS_JOIN_LIMIT.perSecond)
                        : 0.0);
    if (replacing || wait > JOIN_HOLD_SECONDS)
        countDrop(*player, now);
    if (wait > JOIN_HOLD_SECONDS)
        return false;
    if (shared)
        addWaiting(*shared);
    insertHeld(machineId, *player, HeldChange{int32_t(JOIN), HELD_JOIN, event});
    return true;
}

void ActionRate::forgetHeld(int32_t machineId) {
    if (holds(machineId))
        clearHeld(machineId, players[size_t(machineId)]);
}

bool ActionRate::takeSoldierRoom() {
    if (soldierRoom <= 0)
        return false;
    --soldierRoom;
    return true;
}

// Lets each machine's events through from the front until one is refused; the rest stay, so a
// respawn never overtakes a change held before it. The soldier room is shared by the whole pass,
// so earlier holders use it up first.
void ActionRate::takeReady(std::vector<std::pair<int32_t, std::string>>& ready) {
    if (holders.empty())
        return;
    const double now = clock();
    for (size_t at = 0; at < holders.size();) {
        const int32_t machine = holders[at];
        Player& player = players[size_t(machine)];
        refilled(machine, PLAYER_RECORD, now);
        refilled(machine, JOIN, now);
        size_t taken = 0;
        for (; taken < player.held.size(); ++taken) {
            const HeldChange& change = player.held[taken];
            if (change.rank == HELD_JOIN) {
                if (!takeJoin(player, now))
                    break;
                AddressJoins* shared = addressJoins(player, now);
                if (shared && shared->waiting > 0)
                    endWaiting(player.address, *shared);
            } else if (change.rank == HELD_RECORD_CHANGE && !player.allowances[PLAYER_RECORD].take()) {
                break;
            } else if (change.rank == HELD_RESPAWN && !takeSoldierRoom()) {
                break;
            }
            ready.emplace_back(machine, std::move(player.held[taken].event));
        }
        // When a machine leaves holders, the next one slides into its index, so the index advances
        // only if the machine stays.
        player.held.erase(player.held.begin(), player.held.begin() + std::ptrdiff_t(taken));
        if (player.held.empty())
            holders.erase(holders.begin() + std::ptrdiff_t(at));
        else
            ++at;
    }
}

void ActionRate::forget(int32_t machineId, std::vector<std::string>& reports) {
    if (machineId < 0 || size_t(machineId) >= players.size())
        return;
    Player& player = players[size_t(machineId)];
    if (player.dropped > 0)
        reports.push_back(reportOf(machineId, player.dropped));
    // The waiting count is released while address and bound are still set, and the allowances are
    // saved before the reset below wipes them.
    clearHeld(machineId, player);
    // A player coming back at once gets no fresh burst.
    if (player.bound)
        kept.keep(player.address, player.name, player.allowances, clock());
    player = Player();
}

void ActionRate::addWaiting(AddressJoins& shared) {
    // Erasing the node leaves idle dangling until endWaiting() stores a new one, so idle may be
    // used only while waiting is 0.
    if (shared.waiting++ == 0)
        idleAddresses.erase(shared.idle);
}

void ActionRate::endWaiting(uint32_t address, AddressJoins& shared) {
    if (--shared.waiting == 0)
        shared.idle = idleAddresses.insert(idleAddresses.end(), address);
}

void ActionRate::forgetAddress(std::map<uint32_t, AddressJoins>::iterator at) {
    if (at->second.waiting == 0)
        idleAddresses.erase(at->second.idle);
    joinsByAddress.erase(at);
}

void ActionRate::forgetOldAddresses(double now) {
    kept.forgetOld(now);
    for (auto at = joinsByAddress.begin(); at != joinsByAddress.end();) {
        auto next = std::next(at);
        at->second.joins.refill(now, addressJoinBurst, ADDRESS_JOIN_LIMIT.perSecond);
        // A full allowance equals a fresh one, so forgetting it loses nothing. A partly spent one
        // must stay, or the address would get a new burst early.
        if (at->second.waiting == 0 && at->second.joins.has(addressJoinBurst))
            forgetAddress(at);
        at = next;
    }
}

void ActionRate::reportEnded(std::vector<std::string>& reports, std::vector<int32_t>* machines) {
    const double now = clock();
    if (now - addressesLooked >= REPORT_SECONDS) {
        addressesLooked = now;
        forgetOldAddresses(now);
    }
    for (size_t machine = 0; machine < players.size(); ++machine) {
        Player& player = players[machine];
        // A first drop at 10.2 is reported by the first call at 11.2 or later, with all the drops
        // counted up to then.
        if (player.dropped == 0 || now - player.firstDrop < REPORT_SECONDS)
            continue;
        reports.push_back(reportOf(int32_t(machine), player.dropped));
        if (machines)
            machines->push_back(int32_t(machine));
        player.dropped = 0;
    }
}

std::string ActionRate::reportOf(int32_t machineId, uint32_t dropped) {
    return "WARNING, " + std::to_string(dropped) + (dropped == 1 ? " game input event" : " game input events") +
           " of machine " + std::to_string(machineId) + " over its rate dropped";
}

}  // namespace Network
