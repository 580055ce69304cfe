#include "network/ActionRate.h"

#include <algorithm>
#include <iterator>

namespace Network {

namespace {

const double REPORT_SECONDS = 1.0;

// By kind, in the order of the kinds.
const ActionRate::Limit LIMITS[] = {ActionRate::JOIN_LIMIT, ActionRate::RESPAWN_LIMIT, ActionRate::PLAYER_RECORD_LIMIT,
                                    ActionRate::RESPAWN_ATTEMPT_LIMIT};
static_assert(std::size(LIMITS) == ActionRate::KIND_COUNT, "a limit for every kind");

}  // namespace

ActionRate::ActionRate(LineLimiter::Clock clock) : clock(clock) {}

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

RateAllowance* ActionRate::addressJoins(const Player& player, double now) {
    if (!player.bound)
        return nullptr;
    auto found = joinsByAddress.find(player.address);
    if (found == joinsByAddress.end()) {
        if (joinsByAddress.size() >= KEPT_ADDRESS_LIMIT)
            return nullptr;
        found = joinsByAddress.emplace(player.address, RateAllowance()).first;
    }
    found->second.refill(now, ADDRESS_JOIN_LIMIT.burst, ADDRESS_JOIN_LIMIT.perSecond);
    return &found->second;
}

bool ActionRate::admit(int32_t machineId, Kind kind) {
    const double now = clock();
    Player* player = refilled(machineId, kind, now);
    if (!player)
        return false;
    RateAllowance& own = player->allowances[kind];
    RateAllowance* shared = kind == JOIN ? addressJoins(*player, now) : nullptr;
    if (own.has() && (!shared || shared->has())) {
        own.take();
        if (shared)
            shared->take();
        return true;
    }
    countDrop(*player, now);
    return false;
}

void ActionRate::bind(int32_t machineId, uint32_t address) {
    const double now = clock();
    Player* player = refilled(machineId, JOIN, now);
    if (!player)
        return;
    player->bound = true;
    player->address = address;
    kept.restore(address, player->allowances, now);
}

bool ActionRate::mayRespawn(int32_t machineId) {
    const double now = clock();
    Player* player = refilled(machineId, RESPAWN, now);
    if (!player)
        return false;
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

void ActionRate::hold(int32_t machineId, int32_t slot, bool recordChange, const std::string& event) {
    if (machineId < 0 || machineId >= MACHINE_LIMIT)
        return;
    if (players.size() <= size_t(machineId))
        players.resize(size_t(machineId) + 1);
    Player& player = players[size_t(machineId)];
    auto same = std::find_if(player.held.begin(), player.held.end(),
                             [slot](const HeldChange& change) { return change.slot == slot; });
    if (same != player.held.end()) {
        countDrop(player, clock());
        player.held.erase(same);
    } else if (player.held.empty()) {
        ++holding;
    }
    player.held.push_back(HeldChange{slot, recordChange, event});
    // A respawn held behind changes stays behind every change held: else it
    // would spawn in the faction a later change leaves.
    std::stable_partition(player.held.begin(), player.held.end(),
                          [](const HeldChange& change) { return change.recordChange; });
}

void ActionRate::forgetHeld(int32_t machineId) {
    if (!holds(machineId))
        return;
    players[size_t(machineId)].held.clear();
    --holding;
}

void ActionRate::takeReady(std::vector<std::pair<int32_t, std::string>>& ready) {
    if (holding == 0)
        return;
    const double now = clock();
    for (size_t machine = 0; machine < players.size(); ++machine) {
        Player& player = players[machine];
        if (player.held.empty())
            continue;
        refilled(int32_t(machine), PLAYER_RECORD, now);
        size_t taken = 0;
        while (taken < player.held.size() &&
               (!player.held[taken].recordChange || player.allowances[PLAYER_RECORD].take())) {
            ready.emplace_back(int32_t(machine), std::move(player.held[taken].event));
            ++taken;
        }
        player.held.erase(player.held.begin(), player.held.begin() + std::ptrdiff_t(taken));
        if (player.held.empty() && taken > 0)
            --holding;
    }
}

void ActionRate::forget(int32_t machineId, std::vector<std::string>& reports) {
    if (machineId < 0 || size_t(machineId) >= players.size())
        return;
    Player& player = players[size_t(machineId)];
    if (player.dropped > 0)
        reports.push_back(reportOf(machineId, player.dropped));
    if (!player.held.empty())
        --holding;
    // A player coming back at once gets no fresh burst.
    if (player.bound)
        kept.keep(player.address, player.allowances, LIMITS, clock());
    player = Player();
}

void ActionRate::forgetOldAddresses(double now) {
    kept.forgetOld(now);
    for (auto at = joinsByAddress.begin(); at != joinsByAddress.end();) {
        at->second.refill(now, ADDRESS_JOIN_LIMIT.burst, ADDRESS_JOIN_LIMIT.perSecond);
        if (at->second.has(ADDRESS_JOIN_LIMIT.burst))
            at = joinsByAddress.erase(at);
        else
            ++at;
    }
}

void ActionRate::reportEnded(std::vector<std::string>& reports) {
    const double now = clock();
    if (now - addressesLooked >= REPORT_SECONDS) {
        addressesLooked = now;
        forgetOldAddresses(now);
    }
    for (size_t machine = 0; machine < players.size(); ++machine) {
        Player& player = players[machine];
        if (player.dropped == 0 || now - player.firstDrop < REPORT_SECONDS)
            continue;
        reports.push_back(reportOf(int32_t(machine), player.dropped));
        player.dropped = 0;
    }
}

std::string ActionRate::reportOf(int32_t machineId, uint32_t dropped) {
    return "WARNING, " + std::to_string(dropped) + (dropped == 1 ? " game input event" : " game input events") +
           " of machine " + std::to_string(machineId) + " over its rate dropped";
}

}  // namespace Network
