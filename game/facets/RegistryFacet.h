#pragma once

#include <cstdint>
#include <map>
#include <vector>

class AiSystem;
class CarryItem;
class Character;
struct CharacterOrder;
class Faction;
struct GenericNode;
class GovernArea;
class Grenade;
class Interaction;
class MobileSpawnPoint;
class Person;
class StaticObject;
class StaticSpawnPoint;
class TeamInfo;
class Vehicle;
class Weapon;
class WorldSituation;

// The squads by their leaders.
using TeamInfoTable = std::map<Character*, TeamInfo*, CharacterOrder>;

// The battle's objects: the lists of soldiers, persons, vehicles, factions, bases
// and squads, their lookups by id, the next sync ids, and the game's recorders.
class RegistryFacet {
public:
    virtual TeamInfo* getOrCreateTeamInfo(Character* leader) = 0;
    // Detaches the squad from every soldier AI, then destroys it.
    virtual void deleteTeamInfo(TeamInfo* team) = 0;
    // Registers the faction under its index (replacing one of the same
    // index) and gives it an empty list of border blocks.
    virtual void addFaction(Faction* faction) = 0;
    // Takes a character out of play into its faction's pool of characters.
    virtual void removeCharacter(Character* character) = 0;
    // Removes the person from the person list and destroys it.
    virtual void deletePerson(Person* person) = 0;
    // A new person bound to this game, at the end of the person list.
    virtual Person* createPerson() = 0;
    virtual const std::vector<Character*>& getCharacters() const = 0;
    virtual const std::map<int32_t, Faction*>& getFactions() const = 0;
    virtual const std::vector<Vehicle*>& getVehicles() const = 0;
    virtual const std::vector<GovernArea*>& getGovernAreas() const = 0;
    virtual AiSystem* getAiSystem() const = 0;
    virtual Interaction* getInteraction() const = 0;
    virtual WorldSituation* getWorldSituation() const = 0;
    // Lookups by id: the first match in list order.
    virtual Vehicle* findVehicle(int32_t id) const = 0;
    virtual StaticObject* findStaticObject(int32_t id) const = 0;
    virtual Character* findCharacterByPersonId(int32_t personId) const = 0;
    virtual Person* findPerson(int32_t id) const = 0;
    virtual Weapon* findWeaponBySyncUid(int32_t id) const = 0;
    virtual Grenade* findGrenadeBySyncUid(int32_t id) const = 0;
    virtual CarryItem* findCarryItem(int32_t id) const = 0;
    virtual GovernArea* findGovernArea(int32_t id) const = 0;
    virtual Character* findCharacterOfPerson(const Person* person) const = 0;
    // The person itself while it is still listed.
    virtual Person* getValidPerson(Person* person) const = 0;
    virtual Faction* getFaction(int32_t id) const = 0;
    virtual bool hasTeamInfo(Character* leader) const = 0;
    virtual const std::vector<StaticObject*>& getStaticObjects() const = 0;
    virtual const std::vector<Grenade*>& getGrenades() const = 0;
    virtual const TeamInfoTable& getTeamInfos() const = 0;
    virtual const std::vector<GenericNode>& getGenericNodes() const = 0;
    virtual const std::vector<StaticSpawnPoint>& getStaticSpawnPoints() const = 0;
    virtual const std::vector<MobileSpawnPoint>& getMobileSpawnPoints() const = 0;
    virtual int32_t getNextWeaponSyncUid() const = 0;
    virtual int32_t getNextVehicleSyncUid() const = 0;
    virtual int32_t getNextGrenadeSyncUid() const = 0;
    virtual int32_t getNextCarryItemSyncUid() const = 0;

protected:
    ~RegistryFacet() = default;
};
