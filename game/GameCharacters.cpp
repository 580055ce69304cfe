#include "game/Game.h"

#include "core/Log.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/WorldBlock.h"

#include <algorithm>

void Game::addFaction(Faction* faction) {
    factions[faction->getIndex()] = faction;
    factionBorderBlocks.emplace_back();
}

void Game::removeCharacter(Character* character) {
    if (!character) {
        if (slaveMode) {
            return;
        }
        log("CHECK: removing character, invalid character");
        fatalError();
    }
    if (character->isInVehicle()) {
        character->setVehicle(nullptr, -1);
    }
    if (WorldBlock* block = character->getWorldBlock()) {
        block->removeCharacter(character);
    }
    // Characters are not deleted during a battle: the faction's pool keeps
    // them for its next person.
    auto found = std::find(characters.begin(), characters.end(), character);
    if (found != characters.end()) {
        characters.erase(found);
    }
    int32_t factionId = character->getFactionId();
    character->setPerson(nullptr);
    removedCharacters[factionId].push_back(character);
}

void Game::deletePerson(Person* person) {
    auto found = std::find(persons.begin(), persons.end(), person);
    if (found == persons.end()) {
        return;
    }
    persons.erase(found);
    delete person;
}

Person* Game::createPerson() {
    Person* person = new Person();
    person->setGame(this);
    persons.push_back(person);
    return person;
}

int32_t Game::chooseUserFaction(int32_t requestedFactionId) {
    // The balance between the factions' players comes with the match rules.
    return requestedFactionId;
}

bool Game::updateCharacterBlocks() {
    // Characters move between blocks once the soldiers move; until then no
    // user's character changes block.
    return false;
}

void Game::changeVirtualCharacterBlock(VirtualCharacter*) {}

TeamInfo* Game::getOrCreateTeamInfo(Character* leader) {
    if (!leader) {
        log("CHECK: AI teaminfo leader");
        fatalError();
    }
    TeamInfo*& team = teamInfos[leader];
    if (!team) {
        team = new TeamInfo();
    }
    return team;
}

// Spawning users comes with the soldiers' spawning rules; until then a user
// gets no new character.
void Game::respawnUserCharacter(int32_t, const Ogre::Vector3&, bool) {}

// Deaths come with the soldiers' combat.
void Game::killCharacter(Character*, Person*) {}
