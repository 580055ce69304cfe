#pragma once

#include <cstdint>
#include <string>

class GameServices;

// The links between loaded definitions, made in this order once soldiers and
// their models are loaded.
void bindVehicleSlotAnimations(GameServices& game);
void bindWeaponAnimations(GameServices& game);
void resolveTransformLinks(GameServices& game);
void resolveWeaponSpawnInstances(GameServices& game);
void resolveCallInstances(GameServices& game);

// The id of the soldier animation named by the key. The animation set is the
// same in every model blueprint; the first in name order stands for it.
// Without any blueprint every key counts as not found. An empty key does
// nothing; an unknown one logs a warning and leaves the id.
void resolveAnimationKey(const GameServices* game, const std::string& key, int32_t& id);
