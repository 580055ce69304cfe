/*
 * Lets a player's chat lines through while his allowance lasts; the first line beyond it starts a
 * hold during which admit() refuses him outright.
 */
#include "network/ChatRate.h"

#include "core/Log.h"

#include <string>

namespace Network {

ChatRate::ChatRate(LineLimiter::Clock clock) : clock(clock) {}

bool ChatRate::admit(int32_t machineId) {
    if (machineId < 0 || machineId >= MACHINE_LIMIT)
        return false;
    if (standings.size() <= size_t(machineId))
        standings.resize(size_t(machineId) + 1);
    Standing& standing = standings[size_t(machineId)];
    const double now = clock();
    standing.lines.refill(now, BURST_LINES, LINES_PER_SECOND);
    // The refill above also runs during the hold, and lines refused here take nothing, so after
    // the second he has about two lines to spend.
    if (now < standing.heldUntil)
        return false;
    if (standing.lines.take())
        return true;
    standing.heldUntil = now + HELD_SECONDS;
    log("WARNING, chat of machine " + std::to_string(machineId) + " over its rate, its lines are dropped for a second");
    return false;
}

void ChatRate::forget(int32_t machineId) {
    if (machineId >= 0 && size_t(machineId) < standings.size())
        standings[size_t(machineId)] = Standing();
}

}  // namespace Network
