#pragma once

#include "soldiers/CharacterOrder.h"
#include "world/GenericNode.h"
#include "world/MobileSpawnPoint.h"
#include "world/ObjectIds.h"
#include "world/StaticSpawnPoint.h"
#include "world/VehicleSpawnRecord.h"

#include <cstdint>
#include <map>
#include <vector>

class AiSystem;
class Bullet;
class CarryItem;
class Character;
class Faction;
class FreeItem;
class GameServices;
class GovernArea;
class Grenade;
class Interaction;
class Person;
class StaticObject;
class TeamInfo;
class Vehicle;
class Weapon;
class WorldBlock;
class WorldSituation;

// The squads by their leaders.
using TeamInfoTable = std::map<Character*, TeamInfo*, CharacterOrder>;

// The battle's objects: the lists of soldiers, persons, vehicles, items,
// factions, bases and squads, their lookups by id and sync id, and the next
// sync ids. The game owns one and hands it out by reference; it fills and
// empties the lists, and the registry deletes what it owns when the game says
// so (nothing when it goes: the game's teardown has done it by then).
class ObjectRegistry {
public:
    // New persons and squads are bound to the game (none in a registry
    // standing alone).
    explicit ObjectRegistry(GameServices* game);
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;
    // Every faction added from now on gets an empty list of border blocks at
    // the end of these lists (the grid's).
    void setFactionBorderBlocks(std::vector<std::vector<WorldBlock*>>* lists) { factionBorderBlocks = lists; }

    TeamInfo* getOrCreateTeamInfo(Character* leader);
    // Detaches the squad from every soldier AI, then destroys it.
    void deleteTeamInfo(TeamInfo* team);
    // Registers the faction under its index (replacing one of the same
    // index) and gives it an empty list of border blocks.
    void addFaction(Faction* faction);
    // Removes the person from the person list and destroys it.
    void deletePerson(Person* person);
    // A new person bound to this game, at the end of the person list.
    Person* createPerson();
    // The last step of taking a character out of play: reset, unbound and
    // kept in the faction's pool.
    void recycleCharacter(Character* character, int32_t factionId);
    const std::vector<Character*>& getCharacters() const { return characters; }
    const std::map<int32_t, Faction*>& getFactions() const { return factions; }
    const std::vector<Vehicle*>& getVehicles() const { return vehicles; }
    const std::vector<GovernArea*>& getGovernAreas() const { return governAreas; }
    AiSystem* getAiSystem() const { return aiSystem; }
    Interaction* getInteraction() const { return interaction; }
    WorldSituation* getWorldSituation() const { return worldSituation; }
    // Lookups by id: the first match in list order.
    Vehicle* findVehicle(int32_t id) const;
    StaticObject* findStaticObject(int32_t id) const;
    Character* findCharacterByPersonId(int32_t personId) const;
    Person* findPerson(int32_t id) const;
    Weapon* findWeaponBySyncUid(int32_t id) const;
    Grenade* findGrenadeBySyncUid(int32_t id) const;
    CarryItem* findCarryItem(int32_t id) const;
    GovernArea* findGovernArea(int32_t id) const;
    Character* findCharacterOfPerson(const Person* person) const;
    // The person itself while it is still listed.
    Person* getValidPerson(Person* person) const;
    Faction* getFaction(int32_t id) const;
    bool hasTeamInfo(Character* leader) const;
    const std::vector<StaticObject*>& getStaticObjects() const { return staticObjects; }
    const std::vector<Grenade*>& getGrenades() const { return grenades; }
    const TeamInfoTable& getTeamInfos() const { return teamInfos; }
    const std::vector<GenericNode>& getGenericNodes() const { return genericNodes; }
    const std::vector<StaticSpawnPoint>& getStaticSpawnPoints() const { return staticSpawnPoints; }
    const std::vector<MobileSpawnPoint>& getMobileSpawnPoints() const { return mobileSpawnPoints; }
    // The ids this game's objects get.
    ObjectIds& getIds() { return ids; }
    int32_t getNextWeaponSyncUid() const;
    int32_t getNextVehicleSyncUid() const;
    int32_t getNextGrenadeSyncUid() const;
    int32_t getNextCarryItemSyncUid() const;
    const std::vector<Person*>& getPersons() const { return persons; }
    const std::map<int32_t, std::vector<Character*>>& getRemovedCharacters() const { return removedCharacters; }
    const std::vector<Weapon*>& getFreeWeapons() const { return weapons; }
    const std::vector<CarryItem*>& getCarryItems() const { return carryItems; }
    const std::vector<Bullet*>& getBullets() const { return bullets; }
    // The short-lived debris of visual items.
    const std::vector<FreeItem*>& getVisualItems() const { return visualItems; }
    const std::vector<VehicleSpawnRecord>& getVehicleSpawnPoints() const { return vehicleSpawnPoints; }

    // The lists as the game fills and empties them.
    std::vector<Person*>& mutablePersons() { return persons; }
    std::map<int32_t, std::vector<Character*>>& mutableRemovedCharacters() { return removedCharacters; }
    std::vector<Character*>& mutableCharacters() { return characters; }
    TeamInfoTable& mutableTeamInfos() { return teamInfos; }
    std::map<int32_t, Faction*>& mutableFactions() { return factions; }
    std::vector<StaticObject*>& mutableStaticObjects() { return staticObjects; }
    std::vector<Grenade*>& mutableGrenades() { return grenades; }
    std::vector<CarryItem*>& mutableCarryItems() { return carryItems; }
    std::vector<Weapon*>& mutableFreeWeapons() { return weapons; }
    std::vector<Vehicle*>& mutableVehicles() { return vehicles; }
    std::vector<GenericNode>& mutableGenericNodes() { return genericNodes; }
    std::vector<GovernArea*>& mutableGovernAreas() { return governAreas; }
    std::vector<StaticSpawnPoint>& mutableStaticSpawnPoints() { return staticSpawnPoints; }
    std::vector<MobileSpawnPoint>& mutableMobileSpawnPoints() { return mobileSpawnPoints; }
    std::vector<Bullet*>& mutableBullets() { return bullets; }
    std::vector<FreeItem*>& mutableVisualItems() { return visualItems; }
    std::vector<VehicleSpawnRecord>& mutableVehicleSpawnPoints() { return vehicleSpawnPoints; }
    // The contour pieces the map loader makes itself are listed as the
    // creators' objects are.
    void listStaticObject(StaticObject* object) { staticObjects.push_back(object); }
    // The registry owns what it is given from here on.
    void setAiSystem(AiSystem* system) { aiSystem = system; }
    void setInteraction(Interaction* newInteraction) { interaction = newInteraction; }
    void setWorldSituation(WorldSituation* situation) { worldSituation = situation; }

    // Deletion, each at the point of the game's teardown that calls it: the
    // objects refer to each other, so the order between them is the game's.
    void deletePersons();
    void deleteCharacters();
    // The faction pools of characters taken out of play.
    void deleteRemovedCharacters();
    // Without the soldier AIs' detaching (see deleteTeamInfo).
    void deleteTeamInfos();
    void deleteFactions();
    void deleteStaticObjects();
    void deleteGrenades();
    void deleteCarryItems();
    void deleteFreeWeapons();
    void deleteVehicles();
    void deleteBullets();
    // Deletes the bullet and takes the entry at the index out of the list.
    void removeBulletAt(Bullet* bullet, int32_t index);
    void deleteVisualItems();
    void deleteGovernAreas();
    void deleteAiSystem();
    void deleteInteraction();
    void deleteWorldSituation();

private:
    friend struct GameTestAccess;

    GameServices* game;
    ObjectIds ids;
    std::vector<std::vector<WorldBlock*>>* factionBorderBlocks = nullptr;
    std::vector<Person*> persons;
    std::map<int32_t, std::vector<Character*>> removedCharacters;
    std::vector<Character*> characters;
    // In the soldiers' order of making: the squads' updates and the
    // commanders walk it, and their draws must repeat in a seeded run.
    TeamInfoTable teamInfos;
    std::map<int32_t, Faction*> factions;
    std::vector<StaticObject*> staticObjects;
    std::vector<Grenade*> grenades;
    std::vector<CarryItem*> carryItems;
    std::vector<Weapon*> weapons;
    std::vector<Vehicle*> vehicles;
    std::vector<GenericNode> genericNodes;
    std::vector<GovernArea*> governAreas;
    std::vector<StaticSpawnPoint> staticSpawnPoints;
    std::vector<MobileSpawnPoint> mobileSpawnPoints;
    std::vector<Bullet*> bullets;
    std::vector<FreeItem*> visualItems;
    std::vector<VehicleSpawnRecord> vehicleSpawnPoints;
    AiSystem* aiSystem = nullptr;
    Interaction* interaction = nullptr;
    WorldSituation* worldSituation = nullptr;
};
