#pragma once

#include "core/Handle.h"
#include "items/ItemKey.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class CarryItem;
class Character;
class GameServices;
class Grenade;
class ItemSpecification;
class PickupIdPrivate;
class Weapon;

// Names the things one character acts on in one request: items that exist
// as objects (held by counted handles, so a part goes dead when its item
// does) and items stored only as a key in a container. The first part
// decides what the whole id is.
class PickupId {
public:
    // Called back by each part, by its kind. Parts pass their owner id.
    class PickupInterface {
    public:
        virtual ~PickupInterface() = default;
        virtual bool pickUpWeapon(PickupId& owner, Weapon* weapon) = 0;
        virtual bool pickUpGrenade(PickupId& owner, Grenade* grenade) = 0;
        virtual bool pickUpCarryItem(PickupId& owner, CarryItem* item) = 0;
        virtual bool pickUpStored(PickupId& owner, const ItemKey& key, int32_t sourceContainer) = 0;
    };
    class CollectInterface {
    public:
        virtual ~CollectInterface() = default;
        virtual bool collect(PickupId& owner, int32_t slotType, int32_t kind, int32_t specIndex) = 0;
    };
    // Given a new id holding the one part alone.
    class ExtractInterface {
    public:
        virtual ~ExtractInterface() = default;
        virtual bool extract(PickupId& owner, const PickupId& part) = 0;
    };
    class KeyInterface {
    public:
        virtual ~KeyInterface() = default;
        virtual bool visitKey(PickupId& owner, const ItemKey& key, int32_t sourceContainer) = 0;
    };

    explicit PickupId(GameServices* game = nullptr);
    PickupId(const PickupId& other);
    PickupId& operator=(const PickupId& other);
    virtual ~PickupId();

    // Deletes every part and empties the name.
    void clear();
    GameServices* getGame() const { return game; }
    bool hasParts() const { return !parts.empty(); }
    int32_t getPartCount() const { return int32_t(parts.size()); }
    // -1 without parts.
    int32_t getEquipSlot() const;
    // 4 without parts.
    int32_t getKind() const;
    // -1 without parts.
    int32_t getItemIndex() const;
    // 5 without parts.
    int32_t getSourceContainer() const;
    // Whether any stored part names that source container (items that exist
    // as objects name none).
    bool hasStoredPartFrom(int32_t sourceContainer) const;
    // Empty without parts, whatever name is held.
    std::string getName() const;
    ItemSpecification* getSpecification() const;
    Ogre::Vector3 getPosition(const Ogre::Vector3& defaultPosition) const;
    // The parts in order; the first that answers false ends the walk and the
    // answer is false. False without parts.
    bool pickup(PickupInterface& handler);
    bool collect(CollectInterface& handler);
    bool extract(ExtractInterface& handler);
    bool visitKeys(KeyInterface& handler);
    // Stored parts appear in the world as new items; instanced ones stay.
    void spawnInWorld(const Ogre::Vector3& position, const Ogre::Vector3& velocity, const std::string& reservedFor);
    // Every part is asked: loose items expire on their next update. True
    // when every part took its item out; a stored part, or an item already
    // leaving, makes it false. Also written to the flag when one is given.
    bool removeFromWorld(bool* allRemoved = nullptr);
    // Takes the weapon object of an equipment slot off the character after
    // the slot gave up its item: placed at his drop point, kept there as a
    // loose weapon or expired, and, when consuming turned the slot into
    // another weapon, replaced in his hands by one of that kind with the old
    // sync id. False when the id names no equipped weapon or the slot still
    // holds weapons of the kind (the object stays then).
    bool releaseEquippedWeapon(Character* character, GameServices* game, bool keepInWorld, bool consume) const;
    // The first parts name the same item; false when either id is empty.
    bool firstPartEquals(const PickupId& other) const;
    // Both ids have parts and their first parts agree in kind and index.
    bool hasSameFirstKey(const PickupId& other) const;
    // An id of the same game with the last part alone, and the name.
    PickupId lastPart() const;
    // Appends copies of the parts, owned by this id.
    void appendClones(const std::vector<PickupIdPrivate*>& others);
    const std::vector<PickupIdPrivate*>& getParts() const { return parts; }

    void serialize(std::ostream& out) const;
    // Parts naming items the game does not know are dead. A count beyond
    // what the stream holds fails the stream and keeps the id as it was.
    void unserialize(std::istream& in, GameServices* newGame, bool skip);

    // For the factories and the reader: the id owns the part from now on.
    void appendPart(PickupIdPrivate* part) { parts.push_back(part); }
    void setName(const std::string& newName) { name = newName; }

private:
    void copyPartsOf(const PickupId& other);

    GameServices* game;
    std::vector<PickupIdPrivate*> parts;
    std::string name;
};

PickupId makeWeaponPickupId(GameServices* game, Weapon* weapon);
PickupId makeGrenadePickupId(GameServices* game, Grenade* grenade);
PickupId makeCarryItemPickupId(GameServices* game, CarryItem* item);
PickupId makeStoredItemPickupId(GameServices* game, const ItemKey& key, int32_t sourceContainer,
                                const std::string& name, const Ogre::Vector3& position);
