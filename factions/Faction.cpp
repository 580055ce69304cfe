#include "factions/Faction.h"

// The per-block values come with factions and command.
void Faction::initBlockValues(int32_t) {}

SoldierGroup* Faction::getSoldierGroup(int32_t) const { return nullptr; }
