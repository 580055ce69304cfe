#pragma once

#include "definitions/Modifiers.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Animation;
class Character;
class ContentTables;
class FreeItem;
class ItemSpecification;
class ItemSlot;
class ObjectRegistry;
struct Placement;

// The number of factions besides one.
int32_t countOtherFactions(const ObjectRegistry* registry);
// The i-th faction index other than the given one; -1 when the game has no
// other faction.
int32_t otherFactionIndex(int32_t faction, int32_t i, const ObjectRegistry* registry);

// An xp amount as players see it and as journal keys count it: the amount
// times 10000 in single precision, truncated toward zero. Amounts read from
// files may be anything: NaN gives 0 and the result is held to 32 bits.
int32_t toXpKey(float xp);

// Whether an item reserved under the reservation name is the player's: true
// when either name is empty, else when both are equal.
bool matchesReservation(const std::string& playerName, const std::string& reservationName);

// Adds the enabled value modifier of the kind of the character's carried
// item (its carry slot holds one of a listed definition) and then of the
// weapon in hand to the value. Items without a definition add nothing.
void applyItemModifiers(const ContentTables* content, const Character* character, ItemModifiers::ValueKind kind,
                        float& value);

// Sets the index to the first animation (in ascending index order) whose name
// is exactly the key. An empty key does nothing; a key that names none logs
// "WARNING, animation key <key> not found" and the index keeps what the
// caller preset.
void findAnimationIndex(const std::map<int32_t, Animation>& animations, const std::string& key, int32_t& index);

// The point to lies within the range of from (|dx| + |dz|) and, for a
// positive height, at most 0.67 of the height below or the whole height
// above it.
bool isWithinReach(const Ogre::Vector3& from, const Ogre::Vector3& to, float range, float height);

// The reach of a gather that is given a negative range.
const float DEFAULT_GATHER_RANGE = 1.5f;

// Empties the list, then the unexpired items within reach of the point.
template <typename T>
void gatherLooseItems(const std::vector<T*>& items, const Ogre::Vector3& point, std::vector<T*>& out, float range,
                      float height) {
    out.clear();
    if (range < 0.0f)
        range = DEFAULT_GATHER_RANGE;
    for (T* item : items) {
        if (item && !item->isExpired() && isWithinReach(point, item->getPosition(), range, height))
            out.push_back(item);
    }
}

// Whether an item of the index may go into the slot: it would replace what
// the slot holds, or the slot holds fewer than the specification's capacity
// for the authority.
bool fitsItemSlot(int32_t slotIndex, int32_t itemIndex, const ItemSlot& slot, const ItemSpecification* specification,
                  float authority);
// The character's person may carry none of the item at his authority; false
// when either is missing.
bool isBarredByCapacity(const Character* character, const ItemSpecification* specification);
// Moves the item 0.8 along the character's aim from where it lies.
void pushItemAway(const Character& character, FreeItem& item);
// The item supply point the character stands at: one of his block's, else
// that of a vehicle standing still by him; none when there is none.
const Placement* findSupplyPointNear(const ObjectRegistry* registry, const Character* character);
