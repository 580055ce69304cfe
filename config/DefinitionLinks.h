#pragma once

#include <cstdint>
#include <string>

class ContentTables;

// The links between loaded definitions, made in this order once soldiers and
// their models are loaded.
void bindVehicleSlotAnimations(ContentTables& content);
void bindWeaponAnimations(ContentTables& content);
void resolveTransformLinks(ContentTables& content);
void resolveWeaponSpawnInstances(ContentTables& content);
void resolveCallInstances(ContentTables& content);

// The id of the soldier animation named by the key. The animation set is the
// same in every model blueprint; the first in name order stands for it.
// Without any blueprint every key counts as not found. An empty key does
// nothing; an unknown one logs a warning and leaves the id.
void resolveAnimationKey(const ContentTables* content, const std::string& key, int32_t& id);
