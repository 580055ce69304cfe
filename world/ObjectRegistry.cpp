/*
 * Holds the battle's lists of objects and finds, makes and destroys what is in them. Object
 * lookups walk a list from the front or search a map, and answer null when nothing matches.
 * createPerson and getOrCreateTeamInfo bind what they make to the game. Characters leave play
 * through recycleCharacter, which moves them to a faction's pool, while persons, squads and
 * bullets can be destroyed one at a time.
 */
#include "world/ObjectRegistry.h"

#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "core/Log.h"
#include "core/OwnedPointers.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "factions/WorldSituation.h"
#include "game/facets/GameServices.h"
#include "items/CarryItem.h"
#include "items/FreeItem.h"
#include "items/Grenade.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Bullet.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/StaticObject.h"

#include <algorithm>

namespace {

template <typename Object, typename Key>
Object* findRegisteredById(const std::vector<Object*>& list, Key key) {
    for (Object* object : list) {
        if (object && object->getId() == key)
            return object;
    }
    return nullptr;
}

}  // namespace

ObjectRegistry::ObjectRegistry(GameServices* game) : game(game) {}

TeamInfo* ObjectRegistry::getOrCreateTeamInfo(Character* leader) {
    if (!leader) {
        log("CHECK: AI teaminfo leader");
        fatalError();
    }
    auto found = teamInfos.find(leader);
    if (found != teamInfos.end())
        return found->second;
    // A leader without a person is only logged: the squad is still made and listed.
    if (!leader->getPerson())
        log("WARNING, creating invalid team data");
    TeamInfo* team = new TeamInfo();
    team->setGame(game);
    team->setLeader(leader);
    teamInfos[leader] = team;
    return team;
}

void ObjectRegistry::deleteTeamInfo(TeamInfo* team) {
    if (!team)
        return;
    // The AIs hold plain pointers to the squad and must let go before it is destroyed.
    if (aiSystem) {
        for (FighterAi* ai : aiSystem->getFighterAis()) {
            if (ai->getTeamInfo() == team)
                ai->setTeamInfo(nullptr);
        }
    }
    // The entry goes only when it holds this very squad, so another one listed under the same
    // leader stays. This comes before the delete because the leader is read from the squad.
    auto entry = teamInfos.find(team->getLeader());
    if (entry != teamInfos.end() && entry->second == team)
        teamInfos.erase(entry);
    delete team;
}

void ObjectRegistry::addFaction(Faction* faction) {
    factions[faction->getIndex()] = faction;
    // The new list's place follows the order of adding, not the faction's index. Starting from no
    // lists, the two agree only when factions are added as 0, 1, 2 and so on.
    if (factionBorderBlocks)
        factionBorderBlocks->emplace_back();
}

void ObjectRegistry::deletePerson(Person* person) {
    // Only addresses are compared, so a person that is not listed is left alone and not deleted a
    // second time.
    auto found = std::find(persons.begin(), persons.end(), person);
    if (found == persons.end()) {
        return;
    }
    persons.erase(found);
    delete person;
}

Person* ObjectRegistry::createPerson() {
    Person* person = new Person(ids.persons);
    // The first three arguments are addresses of what the game's getters return, which cannot be
    // asked for without a game; nulls are passed then.
    if (game)
        person->setGame(&game->getBlockGrid(), &game->getRegistry(), &game->getContent(), game);
    else
        person->setGame(nullptr, nullptr, nullptr, nullptr);
    persons.push_back(person);
    return person;
}

// Call this once each time a character leaves play: the pool is not searched for duplicates, and a
// character listed twice would come up twice in deleteRemovedCharacters.
void ObjectRegistry::recycleCharacter(Character* character, int32_t factionId) {
    auto found = std::find(characters.begin(), characters.end(), character);
    if (found != characters.end()) {
        characters.erase(found);
        character->hideForSeat();
    }
    character->setPlayerId(-1);
    character->reset();
    character->hideForSeat();
    character->setPerson(nullptr);
    // Characters are not deleted during a battle: the faction's pool keeps
    // them for its next person.
    removedCharacters[factionId].push_back(character);
}

// Lookups by id.

Vehicle* ObjectRegistry::findVehicle(int32_t id) const {
    return findRegisteredById(vehicles, id);
}

StaticObject* ObjectRegistry::findStaticObject(int32_t id) const {
    return findRegisteredById(staticObjects, id);
}

Character* ObjectRegistry::findCharacterByPersonId(int32_t personId) const {
    for (Character* character : characters) {
        if (character && character->getPersonId() == personId)
            return character;
    }
    return nullptr;
}

Person* ObjectRegistry::findPerson(int32_t id) const {
    return findRegisteredById(persons, id);
}

Weapon* ObjectRegistry::findWeaponBySyncUid(int32_t id) const {
    return findRegisteredById(weapons, id);
}

Grenade* ObjectRegistry::findGrenadeBySyncUid(int32_t id) const {
    return findRegisteredById(grenades, id);
}

CarryItem* ObjectRegistry::findCarryItem(int32_t id) const {
    return findRegisteredById(carryItems, id);
}

GovernArea* ObjectRegistry::findGovernArea(int32_t id) const {
    return findRegisteredById(governAreas, id);
}

Character* ObjectRegistry::findCharacterOfPerson(const Person* person) const {
    // Without this test a null person would match a character that has no person bound.
    if (!person)
        return nullptr;
    for (Character* character : characters) {
        if (character && character->getPerson() == person)
            return character;
    }
    return nullptr;
}

// The person itself is not read, only its address compared, so a pointer kept from earlier can be
// checked here before use.
Person* ObjectRegistry::getValidPerson(Person* person) const {
    if (!person)
        return nullptr;
    return std::find(persons.begin(), persons.end(), person) != persons.end() ? person : nullptr;
}

Faction* ObjectRegistry::getFaction(int32_t id) const {
    // A find and not [], which would add a null faction for an unknown id.
    auto found = factions.find(id);
    return found == factions.end() ? nullptr : found->second;
}

bool ObjectRegistry::hasTeamInfo(Character* leader) const {
    return teamInfos.count(leader) != 0;
}

// Peeks without taking, so repeated calls answer the same id until the counter moves on.
int32_t ObjectRegistry::getNextWeaponSyncUid() const {
    return ids.weapons.peek();
}

int32_t ObjectRegistry::getNextVehicleSyncUid() const {
    return ids.vehicles.peek();
}

int32_t ObjectRegistry::getNextGrenadeSyncUid() const {
    return ids.grenades.peek();
}

int32_t ObjectRegistry::getNextCarryItemSyncUid() const {
    return ids.carryItems.peek();
}

// Deletion.

void ObjectRegistry::deletePersons() {
    deleteAll(persons);
}

void ObjectRegistry::deleteCharacters() {
    deleteAll(characters);
}

void ObjectRegistry::deleteRemovedCharacters() {
    for (auto& entry : removedCharacters) {
        deleteAll(entry.second);
    }
    removedCharacters.clear();
}

void ObjectRegistry::deleteTeamInfos() {
    for (auto& entry : teamInfos) {
        delete entry.second;
    }
    teamInfos.clear();
}

void ObjectRegistry::deleteFactions() {
    deleteAll(factions);
}

void ObjectRegistry::deleteStaticObjects() {
    deleteAll(staticObjects);
}

void ObjectRegistry::deleteGrenades() {
    deleteAll(grenades);
}

void ObjectRegistry::deleteCarryItems() {
    deleteAll(carryItems);
}

void ObjectRegistry::deleteFreeWeapons() {
    deleteAll(weapons);
}

void ObjectRegistry::deleteVehicles() {
    deleteAll(vehicles);
}

void ObjectRegistry::deleteBullets() {
    deleteAll(bullets);
}

// The bullet must be the entry at the index, as the two are not compared. Later bullets move down
// by one: after removing index 2 of 5, the former index 3 stands at 2, so a forward walk must
// visit the same index again.
void ObjectRegistry::removeBulletAt(Bullet* bullet, int32_t index) {
    delete bullet;
    if (index >= 0 && size_t(index) < bullets.size())
        bullets.erase(bullets.begin() + index);
}

void ObjectRegistry::deleteVisualItems() {
    deleteAll(visualItems);
}

void ObjectRegistry::deleteGovernAreas() {
    deleteAll(governAreas);
}

// deleteTeamInfo walks the AI system whenever the pointer is not null, so it must not be left
// pointing at the destroyed one.
void ObjectRegistry::deleteAiSystem() {
    deleteAndClear(aiSystem);
}

void ObjectRegistry::deleteInteraction() {
    deleteAndClear(interaction);
}

void ObjectRegistry::deleteWorldSituation() {
    deleteAndClear(worldSituation);
}
