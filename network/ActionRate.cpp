#include "network/ActionRate.h"

namespace Network {

namespace {

const double REPORT_SECONDS = 1.0;

const ActionRate::Limit& limitOf(ActionRate::Kind kind) {
    switch (kind) {
    case ActionRate::JOIN:
        return ActionRate::JOIN_LIMIT;
    case ActionRate::RESPAWN:
        return ActionRate::RESPAWN_LIMIT;
    default:
        return ActionRate::PLAYER_RECORD_LIMIT;
    }
}

}  // namespace

ActionRate::ActionRate(LineLimiter::Clock clock) : clock(clock) {}

bool ActionRate::admit(int32_t machineId, Kind kind) {
    if (machineId < 0 || machineId >= MACHINE_LIMIT || kind < 0 || kind >= KIND_COUNT)
        return false;
    if (players.size() <= size_t(machineId))
        players.resize(size_t(machineId) + 1);
    Player& player = players[size_t(machineId)];
    RateAllowance& allowance = player.allowances[kind];
    const Limit& limit = limitOf(kind);
    const double now = clock();
    allowance.refill(now, limit.burst, limit.perSecond);
    if (allowance.take())
        return true;
    if (player.dropped == 0)
        player.firstDrop = now;
    ++player.dropped;
    return false;
}

void ActionRate::forget(int32_t machineId, std::vector<std::string>& reports) {
    if (machineId < 0 || size_t(machineId) >= players.size())
        return;
    Player& player = players[size_t(machineId)];
    if (player.dropped > 0)
        reports.push_back(reportOf(machineId, player.dropped));
    player = Player();
}

void ActionRate::reportEnded(std::vector<std::string>& reports) {
    const double now = clock();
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
