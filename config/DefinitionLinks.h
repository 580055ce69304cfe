#pragma once

class Game;

// The links between loaded definitions, made in this order once soldiers and
// their models are loaded. Until the definitions they link are read they
// have nothing to do.
void bindVehicleSlotAnimations(Game& game);
void bindWeaponAnimations(Game& game);
void resolveTransformLinks(Game& game);
void resolveWeaponSpawnInstances(Game& game);
void resolveCallInstances(Game& game);
