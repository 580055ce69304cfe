#pragma once

#include "core/Handle.h"
#include "items/ItemSlot.h"
#include "soldiers/ItemList.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class BlockGrid;
class IdCounter;
class CarryItemSpec;
class CharacterSpec;
class ContentTables;
class Faction;
class GrenadeSpec;
class ObjectRegistry;
class SoldierGroup;
class TiXmlElement;
class TiXmlNode;
class UsersFacet;
class WeaponSpec;
class WorldBlock;

// What a person can be ordered to do.
class ObjectiveControl {
public:
    virtual void orderMove(const Ogre::Vector3& target, int32_t orderClass) = 0;
    virtual void orderHold() = 0;
    virtual void orderStop() = 0;

protected:
    ~ObjectiveControl() = default;
};

// The persistent soldier behind a body: it outlives its Character and its
// VirtualCharacter as the block it stands in turns active and inactive, and
// it is what saves, profiles and clients receive.
class Person : public ObjectiveControl {
public:
    // What the person's order makes of his squad.
    static constexpr int32_t DEFEND_ORDER_CLASS = 1;
    static constexpr int32_t ATTACK_ORDER_CLASS = 2;
    static constexpr int32_t VEHICLE_ORDER_CLASS = 3;

    // Takes the next id of the counter (a game's persons').
    explicit Person(IdCounter& ids);
    // Takes the next id of the persons made without a game.
    Person();
    virtual ~Person();
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;

    void orderMove(const Ogre::Vector3& target, int32_t orderClass) override;
    void orderHold() override;
    void orderStop() override;
    bool hasMoveOrder() const { return moving; }
    const Ogre::Vector3& getOrderTarget() const { return orderTarget; }
    int32_t getOrderClass() const { return orderClass; }
    void clearMoveOrder() { moving = false; }

    // Holders take one count each; the handle reads empty once the person
    // is gone.
    ZKT::Handle<Person> acquireHandle() const { return handle; }

    int32_t getId() const { return id; }
    // The game's parts and its users, who choose a faction for a loaded
    // person; all none outside a game. Also binds both lists and lets them
    // hold 255 entries.
    void setGame(const BlockGrid* newGrid, const ObjectRegistry* newRegistry, const ContentTables* newContent,
                 UsersFacet* newUsers);
    WorldBlock* getWorldBlock() const { return worldBlock; }
    void setWorldBlock(WorldBlock* block) { worldBlock = block; }
    float getMaxAuthorityReached() const { return maxAuthorityReached; }
    void setMaxAuthorityReached(float value) { maxAuthorityReached = value; }
    float getAuthority() const { return authority; }
    // Raises the highest authority reached; a manual squad size the new
    // authority no longer allows goes back to automatic.
    void setAuthority(float value);
    int32_t getFactionId() const { return factionId; }
    void setFactionId(int32_t value) { factionId = value; }
    const std::string& getName() const { return name; }
    void setName(const std::string& value) { name = value; }
    float getJobPoints() const { return jobPoints; }
    void setJobPoints(float value) { jobPoints = value; }
    bool isDead() const { return dead; }
    void setDead(bool value) { dead = value; }
    // -1 means automatic.
    int32_t getSquadSizeSetting() const { return squadSizeSetting; }
    void setSquadSizeSetting(int32_t value) { squadSizeSetting = value; }
    int32_t getSquadConfigIndex() const { return squadConfigIndex; }
    void setSquadConfigIndex(int32_t value) { squadConfigIndex = value; }
    SoldierGroup* getSoldierGroup() const { return soldierGroup; }
    // 0 without a group.
    int32_t getSoldierGroupId() const;
    Faction* getFactionObject() const { return faction; }
    // The group of the person's faction; the group's default squad
    // configuration, within the game's.
    void setSoldierGroup(int32_t groupId);
    // Members the person may lead: authority up to the group's cap, per
    // member cost; no limit when the cost is 0 or less, 0 without a group.
    int32_t getMaxSquadSize() const;
    // Experience left after paying for one more member beyond the count;
    // negative: no more members. A manual squad size reached gives -0.1.
    float getSquadXpMargin(int32_t memberCount) const;
    // The group's specification, or the built-in one.
    const CharacterSpec& getCharacterSpec() const;

    // Types 0 to 4; any other type addresses the primary slot.
    const ItemSlot& getItemSlot(int32_t type) const;
    void setItemSlot(int32_t type, const ItemSlot& slot);
    const ItemSlot& getPrimaryWeaponSlot() const { return primaryWeaponSlot; }
    const ItemSlot& getSecondaryWeaponSlot() const { return secondaryWeaponSlot; }
    void setSecondaryWeaponSlot(const ItemSlot& slot) { secondaryWeaponSlot = slot; }
    const ItemSlot& getGrenadeSlot() const { return grenadeSlot; }
    void setGrenadeSlot(const ItemSlot& slot) { grenadeSlot = slot; }
    const ItemSlot& getCarryItemSlot() const { return carryItemSlot; }
    void setPrimaryWeapon(int32_t index);
    int32_t getPrimaryWeaponIndex() const { return primaryWeaponSlot.index; }
    int32_t getPrimaryWeaponLastIndex() const { return primaryWeaponSlot.lastIndex; }
    void setSecondaryWeapon(int32_t index);
    int32_t getSecondaryWeaponIndex() const { return secondaryWeaponSlot.index; }
    int32_t getSecondaryWeaponLastIndex() const { return secondaryWeaponSlot.lastIndex; }
    int32_t getSecondaryWeaponAmount() const { return secondaryWeaponSlot.amount; }
    void setSecondaryWeaponAmount(int32_t amount);
    int32_t getGrenadeAmount() const { return grenadeSlot.amount; }
    void setGrenadeAmount(int32_t amount) { grenadeSlot.amount = amount; }
    int32_t getItemSlotCapacity(int32_t type) const;
    int32_t getSecondaryWeaponCapacity() const;
    int32_t getGrenadeCapacity() const;
    int32_t getCarryItemCapacity() const;
    bool canTakeMoreGrenades(int32_t projectileIndex) const;
    bool canTakeMoreSecondary(int32_t weaponIndex) const;
    bool canTakeMorePrimary() const { return false; }
    // Amounts of the four item slots to 0, kinds kept; the backpack emptied.
    void emptyItems();
    ItemList& getBackpack() { return backpack; }
    const ItemList& getBackpack() const { return backpack; }
    ItemList& getStash() { return stash; }
    const ItemList& getStash() const { return stash; }
    float getBackpackLoad() const { return backpack.getLoad(); }

    float getSpeedFactor() const;
    float getAccuracyFactor() const;
    float getEncumbranceLimit() const;
    float getBaseSpeed() const;

    // The `person` element under the parent.
    void saveXml(TiXmlNode* parent) const;
    // A faction index the game lacks becomes the user's choice (with
    // chooseFaction) or 0.
    void loadXml(const TiXmlElement* element, bool chooseFaction);
    void loadXmlChild(const TiXmlNode* parent, bool chooseFaction);
    void writeItemSlotElements(TiXmlElement* element) const;
    void serialize(std::ostream& out) const;
    // The bytes come from a server: a count, block, faction or group that
    // cannot be right logs a CHECK line and fails the stream, storing
    // nothing.
    void unserialize(std::istream& in, bool skip);

private:
    void readItemElements(const TiXmlElement* parent, ItemList& list, int32_t version) const;
    ItemSlot& itemSlotAt(int32_t type);

    ZKT::Handle<Person> handle;
    WorldBlock* worldBlock = nullptr;
    float maxAuthorityReached = 0.0f;
    float authority = 0.0f;
    int32_t factionId = 0;
    std::string name = "unnamed";
    float jobPoints = 0.0f;
    bool dead = false;
    bool moving = false;
    Ogre::Vector3 orderTarget = Ogre::Vector3::ZERO;
    int32_t orderClass = 1;
    ItemSlot primaryWeaponSlot;
    ItemSlot secondaryWeaponSlot;
    ItemSlot grenadeSlot;
    ItemSlot fourthSlot;
    ItemSlot carryItemSlot;
    ItemList backpack;
    ItemList stash;
    int32_t id;
    const BlockGrid* grid = nullptr;
    const ObjectRegistry* registry = nullptr;
    const ContentTables* content = nullptr;
    UsersFacet* users = nullptr;
    int32_t squadSizeSetting = -1;
    int32_t squadConfigIndex = 0;
    SoldierGroup* soldierGroup = nullptr;
    Faction* faction = nullptr;
};

// The index of the first definition with exactly that key; an empty key or
// none found leaves the index as it was.
void findWeaponSpecIndexByKey(const std::string& key, const std::vector<WeaponSpec*>& specs, int32_t& index);
void findProjectileSpecIndexByKey(const std::string& key, const std::vector<GrenadeSpec*>& specs, int32_t& index);
void findCarryItemSpecIndexByKey(const std::string& key, const std::vector<CarryItemSpec*>& specs, int32_t& index);
// Saves of before versioning count one weapon fewer from index 5 on.
int32_t upgradeWeaponIndex(int32_t index);
