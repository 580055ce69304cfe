#include "network/ChatRate.h"

#include "core/Log.h"

#include <algorithm>
#include <string>

namespace Network {

ChatRate::ChatRate(LineLimiter::Clock clock) : clock(clock) {}

bool ChatRate::admit(int32_t machineId) {
    if (machineId < 0 || machineId >= MACHINE_LIMIT)
        return false;
    if (allowances.size() <= size_t(machineId))
        allowances.resize(size_t(machineId) + 1);
    Allowance& allowance = allowances[size_t(machineId)];
    const double now = clock();
    if (!allowance.started) {
        allowance.started = true;
        allowance.lines = BURST_LINES;
        allowance.at = now;
    }
    allowance.lines = std::min(BURST_LINES, allowance.lines + std::max(0.0, now - allowance.at) * LINES_PER_SECOND);
    allowance.at = now;
    if (now < allowance.heldUntil)
        return false;
    if (allowance.lines >= 1.0) {
        allowance.lines -= 1.0;
        return true;
    }
    allowance.heldUntil = now + HELD_SECONDS;
    log("WARNING, chat of machine " + std::to_string(machineId) + " over its rate, its lines are dropped for a second");
    return false;
}

void ChatRate::forget(int32_t machineId) {
    if (machineId >= 0 && size_t(machineId) < allowances.size())
        allowances[size_t(machineId)] = Allowance();
}

}  // namespace Network
