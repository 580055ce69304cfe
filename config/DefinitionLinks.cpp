#include "config/DefinitionLinks.h"

void bindVehicleSlotAnimations(Game&) {}
void bindWeaponAnimations(Game&) {}
void resolveTransformLinks(Game&) {}
void resolveWeaponSpawnInstances(Game&) {}
void resolveCallInstances(Game&) {}
