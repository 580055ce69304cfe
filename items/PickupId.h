#pragma once

#include "core/Handle.h"
#include "items/ItemKey.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class CarryItem;
class Game;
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
    // Called back by each part, by its kind.
    class CollectInterface {
    public:
        virtual ~CollectInterface() = default;
        virtual bool collect(PickupId& owner, int32_t slotType, int32_t kind, int32_t specIndex) = 0;
    };

    explicit PickupId(Game* game = nullptr);
    PickupId(const PickupId& other);
    PickupId& operator=(const PickupId& other);
    virtual ~PickupId();

    // Deletes every part and empties the name.
    void clear();
    Game* getGame() const { return game; }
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
    // Empty without parts, whatever name is held.
    std::string getName() const;
    ItemSpecification* getSpecification() const;
    Ogre::Vector3 getPosition(const Ogre::Vector3& defaultPosition) const;
    // The parts in order; the first that answers false ends the walk.
    bool collect(CollectInterface& handler);

    void serialize(std::ostream& out) const;
    // Parts naming items the game does not know are dead. A count beyond
    // what the stream holds fails the stream and keeps the id as it was.
    void unserialize(std::istream& in, Game* newGame, bool skip);


    // For the factories and the reader: the id owns the part from now on.
    void appendPart(PickupIdPrivate* part) { parts.push_back(part); }
    void setName(const std::string& newName) { name = newName; }

private:
    void copyPartsOf(const PickupId& other);

    Game* game;
    std::vector<PickupIdPrivate*> parts;
    std::string name;
};

PickupId makeWeaponPickupId(Game* game, Weapon* weapon);
PickupId makeGrenadePickupId(Game* game, Grenade* grenade);
PickupId makeCarryItemPickupId(Game* game, CarryItem* item);
PickupId makeStoredItemPickupId(Game* game, const ItemKey& key, int32_t sourceContainer, const std::string& name,
                                const Ogre::Vector3& position);
