#pragma once

#include <cstdint>

class BlockGrid;
class ObjectRegistry;
class TiXmlElement;
class VirtualCharacter;

// The character view of the metagame documents for a character id (a person
// id): a soldier in full simulation, else one simulated virtually, else only
// id -1. With equipment one item child per equipment slot follows.
void writeCharacterElement(TiXmlElement& element, const ObjectRegistry& registry, const BlockGrid& grid,
                           int32_t characterId, bool includeEquipment);
// The virtual soldier whose person has the id, searching the world blocks in
// grid-list order; none when no block holds one.
VirtualCharacter* findVirtualCharacterByPersonId(const BlockGrid& grid, int32_t characterId);
