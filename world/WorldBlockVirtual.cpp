#include "world/WorldBlock.h"

// Virtual teams and virtual combat come with the virtual simulation.
void WorldBlock::updateInactive(float) {}
