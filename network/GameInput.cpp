#include "network/GameInput.h"

// The game input events and their effects arrive with the join and
// respawn handling; until then a client's input changes nothing.
void GameInput::replay(std::istream& in, int32_t machineId, std::map<int32_t, int32_t>& dropList) {
    (void)in;
    (void)machineId;
    (void)dropList;
}
