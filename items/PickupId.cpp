/*
 * Implements an id that names one or more items, each either a live object in the world or just a
 * key stored in a container. The id owns a list of polymorphic parts, and its methods walk that
 * list and let each part call the matching handler method, or ask the first part alone when a
 * single answer is needed. Live parts hold a handle and look the object up again at each use, so
 * they cope with an object that is gone. Copies clone the parts, and streams carry a tag per part
 * from which reading rebuilds the right class. The last function uses an id to take a weapon out
 * of a character's equipment.
 */
#include "items/PickupId.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/CarryItem.h"
#include "items/DropPlacement.h"
#include "items/Grenade.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

// One thing a pickup id names. Parts call back with their owner, never with
// themselves.
class PickupIdPrivate {
public:
    // Must be virtual, because PickupId deletes its parts through this base class.
    virtual ~PickupIdPrivate() = default;
    // The caller owns the returned part.
    virtual PickupIdPrivate* clone() const = 0;
    virtual bool visitKey(PickupId& owner, PickupId::KeyInterface& handler) = 0;
    virtual bool pickup(PickupId& owner, PickupId::PickupInterface& handler) = 0;
    virtual bool collect(PickupId& owner, PickupId::CollectInterface& handler) = 0;
    virtual bool extract(PickupId& owner, PickupId::ExtractInterface& handler) = 0;
    // Does nothing by default, since a part that names a live object has nothing to create.
    virtual void spawnInWorld(PickupId&, const Ogre::Vector3&, const Ogre::Vector3&, const std::string&) {}
    // Leaves the flag as the caller gave it unless the part removes an item.
    virtual void removeFromWorld(bool&) {}
    virtual int32_t getEquipSlot(const ContentTables* content) const = 0;
    virtual int32_t getKind() const = 0;
    virtual int32_t getItemIndex() const = 0;
    virtual int32_t getSourceContainer() const { return 0; }
    // Double dispatch: the other part says whether it equals this kind.
    virtual bool equals(const PickupIdPrivate& other) const = 0;
    // The equals functions for each kind answer false unless a part overrides the one for its own
    // kind, so parts of different classes are never equal.
    virtual bool equalsWeapon(const Weapon*) const { return false; }
    virtual bool equalsGrenade(const Grenade*) const { return false; }
    virtual bool equalsStored(const ItemKey&) const { return false; }
    virtual void write(std::ostream& out) const = 0;
    virtual void read(std::istream& in, const ObjectRegistry* registry, bool skip) = 0;
    virtual Ogre::Vector3 getPosition(const Ogre::Vector3& defaultPosition) const = 0;
    virtual bool equalsCarryItem(const CarryItem*) const { return false; }
};

namespace {

// Parts find specifications and items through their id's game; without one
// they find none.
const ContentTables* pickupContentOf(const GameServices* game) {
    return game ? &game->getContent() : nullptr;
}

const ObjectRegistry* pickupRegistryOf(const GameServices* game) {
    return game ? &game->getRegistry() : nullptr;
}

// A missing specification counts as secondary and gives 1. Callers that want another answer for
// that case must check before they call.
int32_t weaponEquipSlot(const WeaponSpec* spec) {
    return spec && spec->getSlot() == 0 ? 0 : 1;
}

// Slot 1 of the specification means the carry slot, 4; other values and a missing specification
// give 5.
int32_t carryItemEquipSlot(const CarryItemSpec* spec) {
    return spec && spec->getSlot() == 1 ? 4 : 5;
}

// An item that exists as an object, held by a counted handle.
template <typename T>
class InstancedPickupId : public PickupIdPrivate {
public:
    // The tag serves both as the kind of the item and as the mark in the stream: 0, 1 or 3. Tag 2
    // belongs to stored items, so no live item may use it.
    InstancedPickupId(int32_t tag, const char* word) : tag(tag), word(word) {}
    InstancedPickupId(const InstancedPickupId& other) = default;

    // A null item leaves an empty handle, and the part then behaves like one whose item is gone.
    void setItem(T* item) { handle = item ? item->acquireHandle() : ZKT::Handle<T>(); }
    T* getItem() const { return handle.get(); }

    // Unlike pickup, collect and extract, this refuses a dead part without logging.
    bool visitKey(PickupId& owner, PickupId::KeyInterface& handler) override {
        if (!handle.get())
            return false;
        return handler.visitKey(owner, ItemKey(getKind(), getItemIndex()), 5);
    }
    bool pickup(PickupId& owner, PickupId::PickupInterface& handler) override {
        T* item = handle.get();
        if (!item)
            return deadPart(0);
        return pickUp(owner, handler, item);
    }
    bool collect(PickupId& owner, PickupId::CollectInterface& handler) override {
        if (!handle.get())
            return deadPart(1);
        return handler.collect(owner, getEquipSlot(pickupContentOf(owner.getGame())), getKind(), getItemIndex());
    }
    // The handler gets a fresh id with just this item, so it can keep it apart from the owner and
    // its other parts.
    bool extract(PickupId& owner, PickupId::ExtractInterface& handler) override {
        T* item = handle.get();
        if (!item)
            return deadPart(2);
        return handler.extract(owner, makeAlone(owner.getGame(), item));
    }
    void removeFromWorld(bool& removed) override {
        removed = true;
        T* item = handle.get();
        // A negative lifetime keeps the item from being expired here, and the part then reports
        // that nothing was removed. A lifetime of 0 still counts as removable.
        if (item && item->getLifetime() >= 0.0f)
            item->expireNow();
        else
            removed = false;
    }
    int32_t getKind() const override { return tag; }
    // Gives 0, not -1, when the item or its specification is missing.
    int32_t getItemIndex() const override {
        T* item = handle.get();
        return item && item->getSpec() ? item->getSpec()->getIndex() : 0;
    }
    void write(std::ostream& out) const override {
        writeUInt8(out, tag);
        T* item = handle.get();
        // A dead item is written as -1, which read turns back into an empty handle, so the part
        // keeps its place and its size of tag plus four bytes.
        writeInt32(out, item ? item->getId() : -1);
    }
    void read(std::istream& in, const ObjectRegistry* registry, bool skip) override {
        int32_t id = -1;
        // The id is read in full even when skipping, so that the stream stands at the next part
        // afterwards. It goes into a local, and skipping just leaves the handle alone. The tag was
        // already taken by unserialize.
        readInt32(in, id, false);
        if (!skip)
            setItem(id >= 0 && registry ? findItem(*registry, id) : nullptr);
    }
    Ogre::Vector3 getPosition(const Ogre::Vector3& defaultPosition) const override {
        T* item = handle.get();
        return item ? item->getPosition() : defaultPosition;
    }

protected:
    // The item of that sync id, or none.
    virtual T* findItem(const ObjectRegistry& registry, int32_t id) const = 0;
    virtual bool pickUp(PickupId& owner, PickupId::PickupInterface& handler, T* item) const = 0;
    // A one-part id of the item, without a name.
    virtual PickupId makeAlone(GameServices* game, T* item) const = 0;
    // Both alive and of the same sync id.
    bool sameItem(const T* other) const {
        const T* item = handle.get();
        return item && other && item->getId() == other->getId();
    }
    // Returns false so that callers can log and refuse in one statement. The case tells which call
    // met the dead item: 0 pickup, 1 collect, 2 extract.
    bool deadPart(int32_t useCase) const {
        log(std::string("WARNING, invalid ") + word + ", case " + std::to_string(useCase));
        return false;
    }

    ZKT::Handle<T> handle;
    int32_t tag;
    const char* word;
};

class WeaponPickupId : public InstancedPickupId<Weapon> {
public:
    WeaponPickupId() : InstancedPickupId(0, "weapon") {}
    PickupIdPrivate* clone() const override { return new WeaponPickupId(*this); }
    // A live weapon without a specification gives 1, but a dead one gives 0.
    int32_t getEquipSlot(const ContentTables*) const override {
        const Weapon* weapon = handle.get();
        return weapon ? weaponEquipSlot(weapon->getSpec()) : 0;
    }
    // Hands its own weapon to the other part, which compares it with the one it holds. As sameItem
    // needs both alive, two dead parts are not equal, and a dead part does not even equal itself.
    bool equals(const PickupIdPrivate& other) const override { return other.equalsWeapon(handle.get()); }
    bool equalsWeapon(const Weapon* weapon) const override { return sameItem(weapon); }

protected:
    Weapon* findItem(const ObjectRegistry& registry, int32_t id) const override {
        return registry.findWeaponBySyncUid(id);
    }
    bool pickUp(PickupId& owner, PickupId::PickupInterface& handler, Weapon* weapon) const override {
        return handler.pickUpWeapon(owner, weapon);
    }
    PickupId makeAlone(GameServices* game, Weapon* weapon) const override { return makeWeaponPickupId(game, weapon); }
};

class GrenadePickupId : public InstancedPickupId<Grenade> {
public:
    GrenadePickupId() : InstancedPickupId(1, "grenade") {}
    PickupIdPrivate* clone() const override { return new GrenadePickupId(*this); }
    int32_t getEquipSlot(const ContentTables*) const override { return 2; }
    bool equals(const PickupIdPrivate& other) const override { return other.equalsGrenade(handle.get()); }
    bool equalsGrenade(const Grenade* grenade) const override { return sameItem(grenade); }

protected:
    Grenade* findItem(const ObjectRegistry& registry, int32_t id) const override {
        return registry.findGrenadeBySyncUid(id);
    }
    bool pickUp(PickupId& owner, PickupId::PickupInterface& handler, Grenade* grenade) const override {
        return handler.pickUpGrenade(owner, grenade);
    }
    PickupId makeAlone(GameServices* game, Grenade* grenade) const override {
        return makeGrenadePickupId(game, grenade);
    }
};

class CarryItemPickupId : public InstancedPickupId<CarryItem> {
public:
    CarryItemPickupId() : InstancedPickupId(3, "carriable") {}
    PickupIdPrivate* clone() const override { return new CarryItemPickupId(*this); }
    // Asks the item for its specification, so the content tables are not needed; a dead item gives
    // 5.
    int32_t getEquipSlot(const ContentTables*) const override {
        const CarryItem* item = handle.get();
        return item ? carryItemEquipSlot(item->getSpec()) : 5;
    }
    bool equals(const PickupIdPrivate& other) const override { return other.equalsCarryItem(handle.get()); }
    bool equalsCarryItem(const CarryItem* item) const override { return sameItem(item); }

protected:
    CarryItem* findItem(const ObjectRegistry& registry, int32_t id) const override {
        return registry.findCarryItem(id);
    }
    bool pickUp(PickupId& owner, PickupId::PickupInterface& handler, CarryItem* item) const override {
        return handler.pickUpCarryItem(owner, item);
    }
    PickupId makeAlone(GameServices* game, CarryItem* item) const override { return makeCarryItemPickupId(game, item); }
};

// An item kept only as a key in a container.
class BackpackItemPickupId : public PickupIdPrivate {
public:
    BackpackItemPickupId(const ItemKey& key, int32_t sourceContainer, const Ogre::Vector3& position)
        : key(key), sourceContainer(sourceContainer), position(position) {}

    PickupIdPrivate* clone() const override { return new BackpackItemPickupId(*this); }
    bool visitKey(PickupId& owner, PickupId::KeyInterface& handler) override {
        return handler.visitKey(owner, key, sourceContainer);
    }
    bool pickup(PickupId& owner, PickupId::PickupInterface& handler) override {
        return handler.pickUpStored(owner, key, sourceContainer);
    }
    bool collect(PickupId& owner, PickupId::CollectInterface& handler) override {
        return handler.collect(owner, getEquipSlot(pickupContentOf(owner.getGame())), key.kind, key.index);
    }
    // The new id keeps the name and the source container but drops the position, so its
    // getPosition falls back on the caller's default.
    bool extract(PickupId& owner, PickupId::ExtractInterface& handler) override {
        return handler.extract(owner, makeStoredItemPickupId(owner.getGame(), key, sourceContainer,
                                                             owner.getName(), Ogre::Vector3::ZERO));
    }
    // Needs a game whose registry has an interaction, else nothing is spawned. Kinds other than 0,
    // 1 and 3 are passed over silently.
    void spawnInWorld(PickupId& owner, const Ogre::Vector3& at, const Ogre::Vector3& velocity,
                      const std::string& reservedFor) override {
        const ObjectRegistry* registry = pickupRegistryOf(owner.getGame());
        Interaction* interaction = registry ? registry->getInteraction() : nullptr;
        if (!interaction)
            return;
        switch (key.kind) {
        case 0:
            interaction->spawnWeapon(key.index, at, velocity, -1, false, reservedFor, false);
            break;
        case 1:
            interaction->spawnGrenade(key.index, at, velocity, false, nullptr, -1, reservedFor, false);
            break;
        case 3:
            interaction->spawnCarryItem(key.index, at, velocity, reservedFor, -1, false);
            break;
        default:
            break;
        }
    }
    int32_t getEquipSlot(const ContentTables* content) const override {
        switch (key.kind) {
        case 0: {
            const WeaponSpec* spec = content ? content->getWeaponSpec(key.index) : nullptr;
            // The specification is tested here because weaponEquipSlot would answer 1 for a
            // missing one, while an unknown stored weapon must give 5.
            return spec ? weaponEquipSlot(spec) : 5;
        }
        case 1:
            return 2;
        case 3: {
            const CarryItemSpec* spec = content ? content->getCarryItemSpec(key.index) : nullptr;
            return spec ? carryItemEquipSlot(spec) : 5;
        }
        default:
            return 5;
        }
    }
    int32_t getKind() const override { return key.kind; }
    int32_t getItemIndex() const override { return key.index; }
    int32_t getSourceContainer() const override { return sourceContainer; }
    bool equals(const PickupIdPrivate& other) const override { return other.equalsStored(key); }
    // Compares kind and index alone. The same item kept in two different containers, or at two
    // positions, counts as equal.
    bool equalsStored(const ItemKey& other) const override {
        return key.kind == other.kind && key.index == other.index;
    }
    // Tag 2 marks the class of the part; the kind of the item follows as its own byte. The
    // position is not written, so a part read back has none. The order must match read, where the
    // key takes up kind and index before the container.
    void write(std::ostream& out) const override {
        writeUInt8(out, 2);
        writeUInt8(out, key.kind);
        writeIndexByte(out, key.index);
        writeUInt8(out, sourceContainer);
    }
    void read(std::istream& in, const ObjectRegistry*, bool skip) override {
        key.read(in, skip);
        readInt8(in, sourceContainer, skip);
    }
    Ogre::Vector3 getPosition(const Ogre::Vector3& defaultPosition) const override {
        // Exactly zero stands for no known position.
        return position == Ogre::Vector3::ZERO ? defaultPosition : position;
    }

private:
    ItemKey key;
    int32_t sourceContainer;
    Ogre::Vector3 position;
};

// Maps the tag in a stream to an empty part, which the caller owns and then fills through read.
// The key and container given for tag 2 are just starting values that read replaces. Unknown tags
// give null. A new part class needs its own tag both here and in its write.
PickupIdPrivate* makePartForTag(int32_t tag) {
    switch (tag) {
    case 0:
        return new WeaponPickupId();
    case 1:
        return new GrenadePickupId();
    case 2:
        return new BackpackItemPickupId(ItemKey(0, 0), 2, Ogre::Vector3::ZERO);
    case 3:
        return new CarryItemPickupId();
    default:
        return nullptr;
    }
}

// The fewest bytes one part takes in a stream: its tag.
const std::streamsize SMALLEST_PART_BYTES = 1;

}  // namespace

// The game is borrowed: the id does not delete it, so it must outlive the calls that use it.
PickupId::PickupId(GameServices* game) : game(game) {}

PickupId::PickupId(const PickupId& other) : game(other.game), name(other.name) {
    copyPartsOf(other);
}

PickupId& PickupId::operator=(const PickupId& other) {
    // Without this test, assigning an id to itself would delete the parts before they could be
    // cloned.
    if (this == &other)
        return *this;
    clear();
    copyPartsOf(other);
    game = other.game;
    // The name has to be set after clear, which empties it.
    name = other.name;
    return *this;
}

PickupId::~PickupId() {
    clear();
}

// Clones each part, so two ids never share one and each can delete its own. It adds to the list,
// so the caller must start from an empty one.
void PickupId::copyPartsOf(const PickupId& other) {
    parts.reserve(other.parts.size());
    for (const PickupIdPrivate* part : other.parts)
        parts.push_back(part->clone());
}

// Leaves the game in place, so an emptied id can be filled again.
void PickupId::clear() {
    for (PickupIdPrivate* part : parts)
        delete part;
    parts.clear();
    name.clear();
}

// The first part speaks for the whole id, here and in the getters that follow. An empty id answers
// with values of its own: slot -1, kind 4, index -1 and source container 5.
int32_t PickupId::getEquipSlot() const {
    return parts.empty() ? -1 : parts.front()->getEquipSlot(pickupContentOf(game));
}

int32_t PickupId::getKind() const {
    return parts.empty() ? 4 : parts.front()->getKind();
}

int32_t PickupId::getItemIndex() const {
    return parts.empty() ? -1 : parts.front()->getItemIndex();
}

int32_t PickupId::getSourceContainer() const {
    return parts.empty() ? 5 : parts.front()->getSourceContainer();
}

bool PickupId::hasStoredPartFrom(int32_t sourceContainer) const {
    // The cast is needed because parts with a live object report container 0 and would otherwise
    // match a search for it.
    for (const PickupIdPrivate* part : parts)
        if (dynamic_cast<const BackpackItemPickupId*>(part) && part->getSourceContainer() == sourceContainer)
            return true;
    return false;
}

// A name set on an id without parts stays hidden until a part is added.
std::string PickupId::getName() const {
    return parts.empty() ? std::string() : name;
}

ItemSpecification* PickupId::getSpecification() const {
    if (parts.empty() || !game)
        return nullptr;
    return game->getContent().getItemSpecification(ItemKey(getKind(), getItemIndex()));
}

Ogre::Vector3 PickupId::getPosition(const Ogre::Vector3& defaultPosition) const {
    return parts.empty() ? defaultPosition : parts.front()->getPosition(defaultPosition);
}

// Stops at the first part that refuses, and what earlier parts have done is not undone: with three
// parts of which the second fails, the first stays picked up and the third is not tried. The
// handler gets this id while its list is being walked, so it must not add or clear parts. The same
// holds for collect, extract and visitKeys.
bool PickupId::pickup(PickupInterface& handler) {
    if (parts.empty())
        return false;
    for (PickupIdPrivate* part : parts)
        if (!part->pickup(*this, handler))
            return false;
    return true;
}

bool PickupId::collect(CollectInterface& handler) {
    if (parts.empty())
        return false;
    for (PickupIdPrivate* part : parts)
        if (!part->collect(*this, handler))
            return false;
    return true;
}

bool PickupId::extract(ExtractInterface& handler) {
    if (parts.empty())
        return false;
    for (PickupIdPrivate* part : parts)
        if (!part->extract(*this, handler))
            return false;
    return true;
}

bool PickupId::visitKeys(KeyInterface& handler) {
    if (parts.empty())
        return false;
    for (PickupIdPrivate* part : parts)
        if (!part->visitKey(*this, handler))
            return false;
    return true;
}

// Stored parts alone create something; live ones are passed over. All of them appear at the same
// position with the same velocity.
void PickupId::spawnInWorld(const Ogre::Vector3& position, const Ogre::Vector3& velocity,
                            const std::string& reservedFor) {
    for (PickupIdPrivate* part : parts)
        part->spawnInWorld(*this, position, velocity, reservedFor);
}

// Goes on after a failure, so each removable item is removed even when the answer is false. Stored
// parts do not touch the flag, so an id with at least one of them answers false, as does an empty
// id. The optional pointer receives the same value as the return.
bool PickupId::removeFromWorld(bool* allRemoved) {
    bool answer = !parts.empty();
    for (PickupIdPrivate* part : parts) {
        // Reset for each part, since a part may leave the flag untouched and would otherwise
        // inherit the answer of the one before.
        bool removed = false;
        part->removeFromWorld(removed);
        if (!removed)
            answer = false;
    }
    if (allRemoved)
        *allRemoved = answer;
    return answer;
}

bool PickupId::firstPartEquals(const PickupId& other) const {
    if (parts.empty() || other.parts.empty())
        return false;
    return parts.front()->equals(*other.parts.front());
}

// Looser than firstPartEquals, as it compares kind and index across part classes. A live weapon of
// index 7 and a stored key of kind 0 and index 7 match here, but are not equal there.
bool PickupId::hasSameFirstKey(const PickupId& other) const {
    if (parts.empty() || other.parts.empty())
        return false;
    return parts.front()->getItemIndex() == other.parts.front()->getItemIndex() &&
           parts.front()->getKind() == other.parts.front()->getKind();
}

// The result holds a clone, so this id keeps its own part. The name comes along only when there is
// a part.
PickupId PickupId::lastPart() const {
    PickupId id(game);
    if (!parts.empty()) {
        id.appendPart(parts.back()->clone());
        id.name = name;
    }
    return id;
}

// The list must not be this id's own, because adding to a vector while walking it can move its
// elements.
void PickupId::appendClones(const std::vector<PickupIdPrivate*>& others) {
    for (const PickupIdPrivate* part : others)
        parts.push_back(part->clone());
}

// Writes the name, the number of parts and then each part with its tag in front. The game is not
// written; unserialize gets it from its caller.
void PickupId::serialize(std::ostream& out) const {
    writeString(out, name, true);
    writeInt32(out, int32_t(parts.size()));
    for (const PickupIdPrivate* part : parts)
        part->write(out);
}

// Reads into locals first and replaces the id only at the end, so a broken stream or a skip leaves
// the id as it was. Skipping still reads through the data to move the stream past it.
void PickupId::unserialize(std::istream& in, GameServices* newGame, bool skip) {
    std::string readName;
    readString(in, readName, false);
    int32_t count = 0;
    readInt32(in, count, false);
    if (!in)
        return;
    // Each part takes at least its tag byte, so a count above the bytes left cannot be true: 1000
    // parts with 12 bytes left is refused before anything is allocated. A negative count is
    // refused as well.
    if (count < 0 || std::streamsize(count) * SMALLEST_PART_BYTES > bytesLeft(in)) {
        log("CHECK: pickup id of " + std::to_string(count) + " parts, only " + std::to_string(bytesLeft(in)) +
            " bytes left");
        // Marks the stream as failed so that the caller and later reads notice.
        in.setstate(std::ios::failbit);
        return;
    }
    std::vector<PickupIdPrivate*> readParts;
    for (int32_t i = 0; i < count && in; ++i) {
        int32_t tag = 0;
        readInt8(in, tag, false);
        PickupIdPrivate* part = makePartForTag(tag);
        if (!part)
            continue;
        part->read(in, pickupRegistryOf(newGame), skip);
        readParts.push_back(part);
    }
    // The parts read so far have no owner yet, so they must be deleted here.
    if (skip || !in) {
        for (PickupIdPrivate* part : readParts)
            delete part;
        return;
    }
    clear();
    game = newGame;
    name = readName;
    // The swap hands the new parts to the id. It must follow clear, which deletes the old ones and
    // leaves an empty list to take in exchange.
    parts.swap(readParts);
}

namespace {

// Builds an id with one part and an empty name. A null item still gives a part, so the id is not
// empty, but its part is dead.
template <typename Part, typename T>
PickupId makeInstancedPickupId(GameServices* game, T* item) {
    PickupId id(game);
    Part* part = new Part();
    part->setItem(item);
    id.appendPart(part);
    return id;
}

}  // namespace

PickupId makeWeaponPickupId(GameServices* game, Weapon* weapon) {
    return makeInstancedPickupId<WeaponPickupId>(game, weapon);
}

PickupId makeGrenadePickupId(GameServices* game, Grenade* grenade) {
    return makeInstancedPickupId<GrenadePickupId>(game, grenade);
}

PickupId makeCarryItemPickupId(GameServices* game, CarryItem* item) {
    return makeInstancedPickupId<CarryItemPickupId>(game, item);
}

// Needs no object in the world. Pass a zero position when none is known, and getPosition will then
// return its caller's default.
PickupId makeStoredItemPickupId(GameServices* game, const ItemKey& key, int32_t sourceContainer,
                                const std::string& name, const Ogre::Vector3& position) {
    PickupId id(game);
    id.appendPart(new BackpackItemPickupId(key, sourceContainer, position));
    id.setName(name);
    return id;
}

// Takes the weapon object out of the character's hands after its key has left the equipment slot,
// drops it at the character and, when the slot now holds another kind, equips a new weapon of that
// kind. The result is true once the weapon has been released. A false result means that one of the
// early checks stopped the call before anything was changed.
bool PickupId::releaseEquippedWeapon(Character* character, GameServices* targetGame, bool keepInWorld,
                                     bool consume) const {
    const int32_t EQUIPMENT = 4;
    // Without a game nobody would own the released weapon.
    if (!character || !targetGame || getSourceContainer() != EQUIPMENT)
        return false;
    const int32_t slotType = getEquipSlot();
    const bool primary = slotType == 0;
    // Slots 0 and 1 alone hold weapons that the character carries as objects.
    if (!primary && slotType != 1)
        return false;
    const Person* person = character->getPerson();
    if (!person)
        return false;
    // The slot as the take-out before this call left it.
    const ItemSlot& slot = person->getItemSlot(slotType);
    // True when consuming turned the slot into another kind. For an id of index 7, a slot now at 9
    // with amount 1 is transformed and gets a new weapon; a slot at -1 is simply empty, and the
    // old weapon is dropped without replacement.
    const bool transformed = consume && slot.index != getItemIndex() && slot.index != -1;
    const bool reEquip = transformed && slot.amount > 0;
    // A secondary slot that still holds weapons of its kind keeps the object.
    if (!primary && slot.amount != 0 && !reEquip)
        return false;

    Weapon* weapon = primary ? character->getPrimaryWeapon() : character->getSecondaryWeapon();
    if (!weapon)
        return false;
    // Must be taken before the weapon is detached, because the current weapon is cleared below and
    // the replacement needs to know whether to go in hand.
    const bool inHand = weapon == character->getCurrentWeapon();
    if (primary)
        character->setPrimaryWeapon(nullptr, false);
    else
        character->setSecondaryWeapon(nullptr, false);
    // A weapon that was not in hand has to be added to the world before it can lie there.
    if (inHand)
        character->setCurrentWeapon(nullptr);
    else
        weapon->addToWorld();
    targetGame->addWeapon(weapon);
    const DropPlacement drop = getCharacterDropPoint(*character);
    placeDroppedItem(*weapon, drop.position, drop.velocity);
    // The weapon is handed to the game and placed even when it is to vanish; it is then marked as
    // expired instead of being deleted here, and its id is still read below.
    if (!keepInWorld)
        weapon->expireNow();
    if (!reEquip)
        return true;

    // The kind comes from the slot as it stands now, and the old weapon's id is passed along.
    Weapon* replacement = targetGame->createWeapon(slot.index, weapon->getId());
    // The old weapon has already been released, so the answer stays true and the character is left
    // without a weapon in that place.
    if (!replacement)
        return true;
    if (primary)
        character->setPrimaryWeapon(replacement, false);
    else
        character->setSecondaryWeapon(replacement, false);
    // The replacement takes over the role of the old weapon. It enters the world only when it goes
    // in hand.
    if (inHand) {
        character->setCurrentWeapon(replacement);
        replacement->addToWorld();
    }
    return true;
}
