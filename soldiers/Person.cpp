/*
 * Keeps the lasting state of one person (authority, faction, soldier group, item slots, backpack,
 * stash, order and world block) and converts it to and from XML and a binary record. Capacities,
 * squad limits and speed are not stored but worked out on request from the content tables, the
 * authority and the character spec. setGame has to come before loading, because factions, blocks
 * and item keys are looked up through what it sets. The XML reader falls back where a faction or
 * group is unknown, while the binary reader fails the stream and leaves the person unchanged.
 */
#include "soldiers/Person.h"

#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/LoaderHelpers.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/facets/UsersFacet.h"
#include "world/BlockCoordinates.h"
#include "world/ObjectIds.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreStringConverter.h>
#include <tinyxml.h>

#include <algorithm>
#include <limits>

namespace {

// The persons made without a game, which only tests make.
IdCounter& loosePersonIds() {
    // Built on first use. These ids are counted apart from those of any other counter, so the two
    // can hold equal numbers.
    static IdCounter ids;
    return ids;
}

template <typename Spec>
const Spec* specAtIndex(const std::vector<Spec*>& specs, int32_t index) {
    return index >= 0 && index < int32_t(specs.size()) ? specs[size_t(index)] : nullptr;
}

int32_t capacityAt(const ItemSpecification* spec, float authority) {
    // An item without a spec gets capacity 0, so the canTakeMore checks find no room for it.
    return spec ? spec->getCapacityLevels().lookup(authority).value : 0;
}

// Low at the lower threshold, high at the upper one and beyond.
float encumberedValue(float unloaded, const ParameterRange& range, const ParameterRange& thresholds, float load) {
    const float a = thresholds.low;
    const float b = thresholds.high;
    // A negative threshold switches the effect of the load off.
    if (a < 0.0f || b < 0.0f || load < a)
        return unloaded;
    // Equal or reversed thresholds would divide by zero or turn the slope round, so the change
    // becomes a step here. Otherwise it is linear: thresholds 10 and 30 with a range from 1.0 to
    // 0.5 give 0.75 at a load of 20.
    if (b <= a)
        return range.high;
    return range.low + (range.high - range.low) * (std::min(load, b) - a) / (b - a);
}

std::string decimalText(float value) {
    return Ogre::StringConverter::toString(value);
}

int32_t intAttribute(const TiXmlElement* element, const char* name, int32_t fallback) {
    int value = fallback;
    // The query leaves value alone when the attribute is missing or is not a number, so the
    // fallback survives.
    element->QueryIntAttribute(name, &value);
    return value;
}

// What a person record read from a stream holds before it is accepted.
struct PersonRecord {
    int32_t column = -1;
    int32_t row = -1;
    float authority = 0.0f;
    float maxAuthorityReached = 0.0f;
    int32_t factionId = 0;
    std::string name;
    bool dead = false;
    bool moving = false;
    Ogre::Vector3 orderTarget = Ogre::Vector3::ZERO;
    int32_t orderClass = 0;
    int32_t id = 0;
    int32_t squadSizeSetting = 0;
    // Indexed by the slot types of itemSlotAt, 0 to 4.
    ItemSlot slots[5];
    // These two lists have no content tables, so their load stays 0; only their entries are handed
    // on to the person.
    ItemList backpack;
    ItemList stash;
    float jobPoints = 0.0f;
    int32_t squadConfigIndex = 0;
    int32_t soldierGroupId = 0;
};

}  // namespace

Person::Person(IdCounter& ids) : handle(this), id(ids.take()) {}

Person::Person() : Person(loosePersonIds()) {}

Person::~Person() {
    handle.clear();
}

void Person::orderMove(const Ogre::Vector3& target, int32_t newOrderClass) {
    // The height is dropped, so an order names a place on the ground plane only.
    orderTarget = Ogre::Vector3(target.x, 0.0f, target.z);
    moving = true;
    orderClass = newOrderClass;
}

// Sets the class to 1 but keeps the old target; orderStop leaves the class as it was too.
void Person::orderHold() {
    moving = false;
    orderClass = 1;
}

void Person::orderStop() {
    moving = false;
}

void Person::setGame(const BlockGrid* newGrid, const ObjectRegistry* newRegistry, const ContentTables* newContent,
                     UsersFacet* newUsers) {
    grid = newGrid;
    registry = newRegistry;
    content = newContent;
    users = newUsers;
    // The capacity of 255 equals ItemList::MAX_STREAM_ENTRIES, so a list filled through add never
    // grows too long for read to accept.
    for (ItemList* list : {&backpack, &stash}) {
        list->setContent(content);
        list->setCapacity(255);
    }
}

void Person::setAuthority(float value) {
    authority = value;
    maxAuthorityReached = std::max(maxAuthorityReached, value);
    // getMaxSquadSize reads the authority stored just above. At a cost of 0.25 an authority of 1.0
    // allows 4 members, so a setting of 8 falls back to -1, which means no setting. Without a
    // soldier group the maximum is 0 and any setting above that is dropped.
    if (squadSizeSetting >= 0 && getMaxSquadSize() < squadSizeSetting)
        squadSizeSetting = -1;
}

int32_t Person::getSoldierGroupId() const {
    return soldierGroup ? soldierGroup->getId() : 0;
}

void Person::setSoldierGroup(int32_t groupId) {
    // The faction is looked up afresh from factionId, so factionId must be set before this call.
    faction = registry ? registry->getFaction(factionId) : nullptr;
    if (!faction) {
        log("CHECK: person's faction " + std::to_string(factionId) + " not found");
        soldierGroup = nullptr;
        return;
    }
    soldierGroup = faction->getSoldierGroup(groupId);
    int32_t configCount = int32_t(content->getSquadConfigs().size());
    // Comes after soldierGroup is set, because getCharacterSpec depends on it. The old config
    // index is lost here; a caller that wants to keep it must put it back, as unserialize does.
    squadConfigIndex = std::min(std::max(getCharacterSpec().DEFAULT_SQUAD_CONFIG_INDEX, 0), configCount);
}

int32_t Person::getMaxSquadSize() const {
    if (!soldierGroup)
        return 0;
    const float cost = soldierGroup->getSquadMemberXpCost();
    // A cost of zero, below zero or NaN means that the size has no limit.
    if (!(cost > 0.0f))
        return std::numeric_limits<int32_t>::max();
    // Authority above the group's cap buys no more members: authority 3.0 with a cap of 2.0 and a
    // cost of 0.25 gives 8. Fractions are cut off below, so 3.6 counts as 3.
    const float size = std::min(authority, soldierGroup->getSquadSizeXpCap()) / cost;
    // Saturates rather than wrapping on a tiny cost.
    if (!(size < 2147483648.0f))
        return std::numeric_limits<int32_t>::max();
    // Converting a float outside the range of int32_t is undefined, so a far negative value is
    // held at the low end as well.
    if (size <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(size);
}

float Person::getSquadXpMargin(int32_t memberCount) const {
    // The same value as for a full squad below; it lies well beyond the rounding noise that is
    // forgiven, so it reads as a shortfall.
    if (!soldierGroup)
        return -0.1f;
    const float cost = soldierGroup->getSquadMemberXpCost();
    const float m = std::min(authority, soldierGroup->getSquadSizeXpCap());
    const float paid = float(memberCount) * cost;
    const float left = m - paid;
    // What remains after paying for the present members and one more. Authority 1.0, cost 0.25 and
    // 3 members leave 1.0 - 0.75 - 0.25 = 0, which is just enough; a fourth member already there
    // makes it -0.25.
    float margin = left - cost;
    // Rounding noise of the float sums is no shortfall.
    if (margin < 0.0f && margin >= -0.00001f)
        margin = 0.0f;
    // The chosen squad size overrides the authority: with a setting of 3, a count of 3 gives -0.1
    // however much is left. A negative setting sets no limit.
    if (squadSizeSetting >= 0 && memberCount >= squadSizeSetting)
        return -0.1f;
    return margin;
}

// Falls back to the default spec when there is no group or the group has none, so speed and
// accuracy can be asked for before a group is set.
const CharacterSpec& Person::getCharacterSpec() const {
    if (soldierGroup && soldierGroup->getCharacterSpec())
        return *soldierGroup->getCharacterSpec();
    return *getDefaultCharacterSpec();
}

// The slot numbering of the accessors and of the binary form; the XML form has its own numbers. An
// unknown type ends at the primary weapon slot instead of failing, so callers must pass 0 to 4.
ItemSlot& Person::itemSlotAt(int32_t type) {
    switch (type) {
    case 1:
        return secondaryWeaponSlot;
    case 2:
        return grenadeSlot;
    case 3:
        return fourthSlot;
    case 4:
        return carryItemSlot;
    default:
        return primaryWeaponSlot;
    }
}

const ItemSlot& Person::getItemSlot(int32_t type) const {
    // itemSlotAt only picks a member, so nothing is changed through the cast, and the result goes
    // out const again.
    return const_cast<Person*>(this)->itemSlotAt(type);
}

void Person::setItemSlot(int32_t type, const ItemSlot& slot) {
    itemSlotAt(type) = slot;
}

void Person::setPrimaryWeapon(int32_t index) {
    primaryWeaponSlot.setIndex(index);
    // A primary weapon is held once or not at all, so its amount follows from the index.
    primaryWeaponSlot.amount = index >= 0 ? 1 : 0;
}

void Person::setSecondaryWeapon(int32_t index) {
    // The amount stays as it was for a valid index, since several can be carried;
    // setSecondaryWeaponAmount sets it apart from this.
    secondaryWeaponSlot.setIndex(index);
    if (index < 0)
        secondaryWeaponSlot.amount = 0;
}

void Person::setSecondaryWeaponAmount(int32_t amount) {
    secondaryWeaponSlot.amount = std::max(amount, 0);
}

int32_t Person::getItemSlotCapacity(int32_t type) const {
    // Weapons and carry items are looked up by the slot's lastIndex, but grenades by index, so the
    // two fields cannot be swapped freely.
    switch (type) {
    case 0:
        return content ? capacityAt(content->getWeaponSpec(primaryWeaponSlot.lastIndex), authority) : 0;
    case 1:
        return getSecondaryWeaponCapacity();
    case 2:
        return getGrenadeCapacity();
    case 4:
        return getCarryItemCapacity();
    // Type 3, the fourth slot, has no capacity of its own and answers 0 like an unknown type.
    default:
        return 0;
    }
}

int32_t Person::getSecondaryWeaponCapacity() const {
    return content ? capacityAt(content->getWeaponSpec(secondaryWeaponSlot.lastIndex), authority) : 0;
}

int32_t Person::getGrenadeCapacity() const {
    return content ? capacityAt(content->getProjectileSpec(grenadeSlot.index), authority) : 0;
}

int32_t Person::getCarryItemCapacity() const {
    return content ? capacityAt(content->getCarryItemSpec(carryItemSlot.lastIndex), authority) : 0;
}

bool Person::canTakeMoreGrenades(int32_t projectileIndex) const {
    // The index has to match even when the amount is 0, so a slot set to another projectile must
    // be changed before this one can be taken.
    return grenadeSlot.index == projectileIndex && grenadeSlot.amount < getGrenadeCapacity();
}

bool Person::canTakeMoreSecondary(int32_t weaponIndex) const {
    return secondaryWeaponSlot.index == weaponIndex && secondaryWeaponSlot.amount < getSecondaryWeaponCapacity();
}

// Only the amounts go to 0. The indices stay, so the slots still tell what they held, and the
// fourth slot and the stash are not touched.
void Person::emptyItems() {
    primaryWeaponSlot.amount = 0;
    secondaryWeaponSlot.amount = 0;
    grenadeSlot.amount = 0;
    carryItemSlot.amount = 0;
    backpack.clear();
}

float Person::getSpeedFactor() const {
    const CharacterSpec& spec = getCharacterSpec();
    // Only the backpack weighs on a person; the load of the stash does not count.
    return encumberedValue(spec.SPEED, spec.SPEED_ENCUMBERED, spec.ENCUMBRANCE, backpack.getLoad());
}

float Person::getAccuracyFactor() const {
    const CharacterSpec& spec = getCharacterSpec();
    return encumberedValue(spec.ACCURACY, spec.ACCURACY_ENCUMBERED, spec.ENCUMBRANCE, backpack.getLoad());
}

float Person::getEncumbranceLimit() const {
    // The load at which speed and accuracy reach their full encumbered values; more load changes
    // them no further.
    return getCharacterSpec().ENCUMBRANCE.high;
}

float Person::getBaseSpeed() const {
    return getCharacterSpec().SPEED;
}

// XML form.

namespace {

std::string weaponKey(const ContentTables* content, int32_t index) {
    const WeaponSpec* spec = content ? content->getWeaponSpec(index) : nullptr;
    return spec ? spec->key : std::string();
}

std::string projectileKey(const ContentTables* content, int32_t index) {
    const GrenadeSpec* spec = content ? content->getProjectileSpec(index) : nullptr;
    return spec ? spec->key : std::string();
}

std::string carryItemKey(const ContentTables* content, int32_t index) {
    const CarryItemSpec* spec = content ? content->getCarryItemSpec(index) : nullptr;
    return spec ? spec->key : std::string();
}

// Kinds 0, 1 and 3 have spec tables to take a key from. Other kinds get no key text, and
// readItemElements does not take such entries back.
std::string keyOfKind(const ContentTables* content, const ItemKey& key) {
    switch (key.kind) {
    case 0:
        return weaponKey(content, key.index);
    case 1:
        return projectileKey(content, key.index);
    case 3:
        return carryItemKey(content, key.index);
    default:
        return std::string();
    }
}

void writeItemListElement(TiXmlElement* person, const char* elementName, const ItemList& list,
                          const ContentTables* content) {
    TiXmlElement listElement(elementName);
    for (const ItemKey& key : list.getItems()) {
        TiXmlElement item("item");
        item.SetAttribute("class", key.kind);
        item.SetAttribute("index", key.index);
        // Written beside the index because loading looks the item up by key, and an index alone
        // depends on the order of the tables.
        item.SetAttribute("key", keyOfKind(content, key));
        listElement.InsertEndChild(item);
    }
    person->InsertEndChild(listElement);
}

}  // namespace

void Person::saveXml(TiXmlNode* parent) const {
    TiXmlElement element("person");
    element.SetAttribute("max_authority_reached", decimalText(maxAuthorityReached));
    element.SetAttribute("authority", decimalText(authority));
    element.SetAttribute("job_points", decimalText(jobPoints));
    element.SetAttribute("faction", factionId);
    element.SetAttribute("name", name);
    element.SetAttribute("version", ContentTables::getGameVersion());
    element.SetAttribute("alive", dead ? 0 : 1);
    element.SetAttribute("soldier_group_id", getSoldierGroupId());
    // loadXml finds the group by this name within the faction, not by the id written above.
    element.SetAttribute("soldier_group_name", soldierGroup ? soldierGroup->getName() : std::string("default"));
    element.SetAttribute("block", formatBlockCoordinates(worldBlock));
    element.SetAttribute("squad_size_setting", squadSizeSetting);
    element.SetAttribute("squad_config_index", squadConfigIndex);

    TiXmlElement order("order");
    order.SetAttribute("moving", moving ? 1 : 0);
    order.SetAttribute("target", Ogre::StringConverter::toString(orderTarget));
    order.SetAttribute("class", orderClass);
    element.InsertEndChild(order);
    writeItemSlotElements(&element);
    writeItemListElement(&element, "stash", stash, content);
    writeItemListElement(&element, "backpack", backpack, content);
    parent->InsertEndChild(element);
}

void Person::writeItemSlotElements(TiXmlElement* element) const {
    struct SlotEntry {
        int32_t slotNumber;
        const ItemSlot* slot;
    };
    // The slot numbers of the XML form, which loadXml must share: 3 is not used, the fourth slot
    // is 4 and the carry item 5, while itemSlotAt knows those two as 3 and 4.
    const SlotEntry entries[] = {{0, &primaryWeaponSlot}, {1, &secondaryWeaponSlot}, {2, &grenadeSlot},
                                 {4, &fourthSlot},        {5, &carryItemSlot}};
    for (const SlotEntry& entry : entries) {
        // For a dead person lastIndex is written in place of index, and loadXml hands it to
        // setIndex like any other.
        const int32_t index = dead ? entry.slot->lastIndex : entry.slot->index;
        std::string key;
        if (entry.slotNumber <= 1)
            key = weaponKey(content, index);
        else if (entry.slotNumber == 2)
            key = projectileKey(content, index);
        else if (entry.slotNumber == 5)
            key = carryItemKey(content, index);
        TiXmlElement item("item");
        item.SetAttribute("slot", entry.slotNumber);
        item.SetAttribute("index", index);
        item.SetAttribute("amount", entry.slot->amount);
        item.SetAttribute("key", key);
        element->InsertEndChild(item);
    }
}

// Applied to weapons from records of version 0: 4 stays 4, 5 becomes 6, and negative indices pass
// unchanged.
int32_t upgradeWeaponIndex(int32_t index) {
    return index > 4 ? index + 1 : index;
}

void findWeaponSpecIndexByKey(const std::string& key, const std::vector<WeaponSpec*>& specs, int32_t& index) {
    findSpecIndexByKey(key, specs, index);
}

void findProjectileSpecIndexByKey(const std::string& key, const std::vector<GrenadeSpec*>& specs, int32_t& index) {
    findSpecIndexByKey(key, specs, index);
}

void findCarryItemSpecIndexByKey(const std::string& key, const std::vector<CarryItemSpec*>& specs, int32_t& index) {
    findSpecIndexByKey(key, specs, index);
}

// Appends to the list, so the caller has to clear it first.
void Person::readItemElements(const TiXmlElement* parent, ItemList& list, int32_t version) const {
    for (const TiXmlElement* item = parent->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
        ItemKey key(intAttribute(item, "class", 0), intAttribute(item, "index", 0));
        const std::string keyText = getAttribute(item, "key");
        if (!keyText.empty() && content) {
            if (key.kind == 0) {
                findWeaponSpecIndexByKey(keyText, content->getWeaponSpecs(), key.index);
                if (version == 0)
                    key.index = upgradeWeaponIndex(key.index);
            } else if (key.kind == 1) {
                findProjectileSpecIndexByKey(keyText, content->getProjectileSpecs(), key.index);
            } else if (key.kind == 3) {
                findCarryItemSpecIndexByKey(keyText, content->getCarryItemSpecs(), key.index);
            }
        }
        // An entry without key text is dropped even if its index is valid. The answer of add is
        // not looked at, so entries beyond the capacity fall away silently.
        if (key.index >= 0 && !keyText.empty())
            list.add(key);
    }
}

void Person::loadXml(const TiXmlElement* element, bool chooseFaction) {
    readFloatAttribute(element, "max_authority_reached", maxAuthorityReached);
    readFloatAttribute(element, "authority", authority);
    readFloatAttribute(element, "job_points", jobPoints);
    factionId = intAttribute(element, "faction", factionId);
    // A faction the registry does not know is replaced by the choice of the users facet or by 0.
    // With chooseFaction set, users must have been given to setGame.
    if (registry && !registry->getFaction(factionId))
        factionId = chooseFaction ? users->chooseUserFaction(factionId) : 0;

    std::string groupName = "default";
    queryStringAttribute(element, "soldier_group_name", groupName);
    const Faction* ownFaction = registry ? registry->getFaction(factionId) : nullptr;
    // Searched only after the faction is settled, since the name is looked up within it. A name
    // that is not found gives -1 and leads to group 0.
    const int32_t groupId = ownFaction ? ownFaction->findSoldierGroupId(groupName) : -1;
    setSoldierGroup(groupId >= 0 ? groupId : 0);

    name = getAttribute(element, "name");
    dead = intAttribute(element, "alive", 1) == 0;
    // A record without a version counts as version 0, so its weapon indices go through
    // upgradeWeaponIndex.
    const int32_t version = intAttribute(element, "version", 0);
    int32_t column = -1;
    int32_t row = -1;
    parseBlockCoordinates(getAttribute(element, "block"), column, row);
    // A missing block is accepted here and leaves the pointer null, whereas unserialize refuses
    // it.
    worldBlock = grid ? grid->getBlock(column, row) : nullptr;

    // Without an order element the person keeps the order he has.
    if (const TiXmlElement* order = element->FirstChildElement("order")) {
        moving = intAttribute(order, "moving", moving ? 1 : 0) != 0;
        readVector3Attribute(order, "target", orderTarget);
        orderClass = intAttribute(order, "class", orderClass);
    }
    squadSizeSetting = intAttribute(element, "squad_size_setting", squadSizeSetting);
    squadConfigIndex = getCharacterSpec().DEFAULT_SQUAD_CONFIG_INDEX;
    // Emptied even if no backpack element follows; the stash is cleared only when its element is
    // present.
    backpack.clear();

    for (const TiXmlElement* item = element->FirstChildElement("item"); item;
         item = item->NextSiblingElement("item")) {
        const int32_t slot = intAttribute(item, "slot", 0);
        int32_t index = intAttribute(item, "index", -1);
        const int32_t amount = intAttribute(item, "amount", 0);
        const std::string key = getAttribute(item, "key");
        ItemSlot* target = nullptr;
        switch (slot) {
        case 0:
        case 1:
            if (content)
                findWeaponSpecIndexByKey(key, content->getWeaponSpecs(), index);
            if (version == 0)
                index = upgradeWeaponIndex(index);
            target = slot == 0 ? &primaryWeaponSlot : &secondaryWeaponSlot;
            break;
        case 2:
            if (content)
                findProjectileSpecIndexByKey(key, content->getProjectileSpecs(), index);
            target = &grenadeSlot;
            break;
        case 4:
            target = &fourthSlot;
            break;
        case 5:
            if (content)
                findCarryItemSpecIndexByKey(key, content->getCarryItemSpecs(), index);
            target = &carryItemSlot;
            break;
        // Slot 3 and unknown numbers get no target, and the item is passed over.
        default:
            break;
        }
        if (target) {
            target->setIndex(index);
            target->amount = amount;
        }
    }
    if (const TiXmlElement* stashElement = element->FirstChildElement("stash")) {
        stash.clear();
        readItemElements(stashElement, stash, version);
    }
    if (const TiXmlElement* backpackElement = element->FirstChildElement("backpack"))
        readItemElements(backpackElement, backpack, version);
}

void Person::loadXmlChild(const TiXmlNode* parent, bool chooseFaction) {
    // Only the first person element below the parent is read; without one the person stays as he
    // was.
    const TiXmlElement* element = parent ? parent->FirstChildElement("person") : nullptr;
    if (!element) {
        log("WARNING, person element not found");
        return;
    }
    loadXml(element, chooseFaction);
}

// Binary form.

void Person::serialize(std::ostream& out) const {
    // A person without a block writes -1, -1. The stream carries no field names, so any change in
    // the order or types here must be made in unserialize as well.
    int32_t column = -1;
    int32_t row = -1;
    if (worldBlock)
        worldBlock->getGridIndex(column, row);
    writeInt32(out, column);
    writeInt32(out, row);
    writeFloat(out, authority);
    writeFloat(out, maxAuthorityReached);
    writeInt32(out, factionId);
    writeString(out, name, true);
    writeBool(out, dead);
    writeBool(out, moving);
    writeVector3(out, orderTarget);
    writeInt32(out, orderClass);
    writeInt32(out, id);
    writeInt32(out, squadSizeSetting);
    for (int32_t type = 0; type < 5; ++type)
        getItemSlot(type).write(out);
    backpack.write(out);
    stash.write(out);
    writeFloat(out, jobPoints);
    writeInt32(out, squadConfigIndex);
    writeInt32(out, getSoldierGroupId());
}

void Person::unserialize(std::istream& in, bool skip) {
    // The whole record is read into locals even with skip, which moves the stream past it. A
    // stream that ends early then changes nothing in the person.
    PersonRecord record;
    readInt32(in, record.column, false);
    readInt32(in, record.row, false);
    readFiniteFloat(in, record.authority, false, "person authority");
    readFiniteFloat(in, record.maxAuthorityReached, false, "person max_authority_reached");
    readInt32(in, record.factionId, false);
    readString(in, record.name, false);
    readBool(in, record.dead, false);
    readBool(in, record.moving, false);
    readVector3(in, record.orderTarget, false);
    readInt32(in, record.orderClass, false);
    readInt32(in, record.id, false);
    readInt32(in, record.squadSizeSetting, false);
    for (ItemSlot& slot : record.slots)
        slot.read(in, false);
    record.backpack.read(in, false);
    record.stash.read(in, false);
    readFiniteFloat(in, record.jobPoints, false, "person job_points");
    readInt32(in, record.squadConfigIndex, false);
    readInt32(in, record.soldierGroupId, false);
    if (!in)
        return;

    // With skip the person's own block stands in for the one in the record, so a person who has no
    // block fails the stream in that case too.
    WorldBlock* block = worldBlock;
    if (!skip)
        block = grid ? grid->getBlock(record.column, record.row) : nullptr;
    if (!block) {
        log("CHECK: unserializing person, bad world block, " + std::to_string(record.column) + ", " +
            std::to_string(record.row) + " skip=" + (skip ? "1" : "0"));
        // The method returns nothing, so the failed stream is how the caller learns that the
        // record was refused.
        in.setstate(std::ios::failbit);
        return;
    }
    // With skip the person stays in his faction, and the record's group is looked for there.
    const int32_t newFactionId = skip ? factionId : record.factionId;
    const bool groupChanges = !soldierGroup || soldierGroup->getId() != record.soldierGroupId;
    // A new group is taken over even with skip, so it needs checking then as well. If the person
    // has group 1 and a skipped record says 2, his own faction must have a group 2.
    if (!skip || groupChanges) {
        const Faction* newFaction = registry ? registry->getFaction(newFactionId) : nullptr;
        if (!newFaction) {
            log("CHECK: unserializing person, bad faction, " + std::to_string(newFactionId));
            in.setstate(std::ios::failbit);
            return;
        }
        if (groupChanges && !newFaction->getSoldierGroups().count(record.soldierGroupId)) {
            log("CHECK: unserializing person, bad soldier group, " + std::to_string(record.soldierGroupId));
            in.setstate(std::ios::failbit);
            return;
        }
    }

    // The checks that can refuse the record are behind us, so the person is not left half updated.
    if (!skip) {
        worldBlock = block;
        authority = record.authority;
        maxAuthorityReached = record.maxAuthorityReached;
        factionId = record.factionId;
        name = record.name;
        dead = record.dead;
        moving = record.moving;
        orderTarget = record.orderTarget;
        orderClass = record.orderClass;
        id = record.id;
        squadSizeSetting = record.squadSizeSetting;
        for (int32_t type = 0; type < 5; ++type)
            itemSlotAt(type) = record.slots[type];
        // setItems copies the entries alone; assigning the whole list would also replace the
        // content tables and the capacity with those of the record's list.
        backpack.setItems(record.backpack.getItems());
        stash.setItems(record.stash.getItems());
        jobPoints = record.jobPoints;
        squadConfigIndex = record.squadConfigIndex;
    }
    // Matters with skip, where setItems did not run: the entries stay, but their load is summed
    // afresh.
    backpack.recomputeLoad();
    stash.recomputeLoad();
    if (groupChanges) {
        // setSoldierGroup resets the config index to the default, so the value just read, or with
        // skip the person's own, is saved and put back.
        const int32_t keptConfigIndex = squadConfigIndex;
        setSoldierGroup(record.soldierGroupId);
        squadConfigIndex = keptConfigIndex;
    }
}
