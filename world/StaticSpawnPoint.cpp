/*
 * Moves a fixed spawn point, taking only the placement's position.
 */
#include "world/StaticSpawnPoint.h"

#include "items/Placement.h"

void StaticSpawnPoint::setPosition(const Placement& placement) {
    mPosition = placement.position;
}
