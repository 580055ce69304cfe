#include "factions/TeamInfo.h"

// The squad's own logic comes with factions and command.
void TeamInfo::update(float) {}
