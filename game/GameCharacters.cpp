#include "game/Game.h"

#include "ai/AiSystem.h"
#include "ai/FighterAi.h"
#include "app/headless/VisualManagerInterface.h"
#include "config/ModelBlueprint.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/physics/ModelNames.h"
#include "core/physics/Skeleton.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "items/FreeItem.h"
#include "soldiers/Character.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "world/WorldBlock.h"

#include <algorithm>

namespace {

// Soldier names number on across games, so that a name is never reused
// while the program runs.
int32_t soldierEntityCount = 0;

}  // namespace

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

Character* Game::createCharacter(const std::string& modelName, int32_t modelIndex, int32_t soldierGroupId,
                                 const Ogre::ColourValue& colour) {
    auto found = models.find(modelName);
    if (found == models.end()) {
        // Soldier groups hand over only the models they loaded.
        log("CHECK: soldier model not loaded, name=" + modelName);
        fatalError();
    }
    const ModelBlueprint& blueprint = *found->second;

    Fighter* character = new Fighter();
    character->init("soldierEntity" + std::to_string(++soldierEntityCount), this, modelIndex, soldierGroupId);
    character->setAnimationTable(&blueprint.animations);
    Skeleton& skeleton = *character->getSkeleton();
    blueprint.skeleton->copyTo(skeleton);

    // A visual that follows the skeleton draws the model's sub-mesh and
    // binds the skeleton's voxel objects to it.
    std::string meshName = modelName;
    const bool followsSkeleton = visualManager && visualManager->updatesSkeletons();
    skeleton.setOwnsVoxelObjects(followsSkeleton);
    if (followsSkeleton)
        meshName = subMeshName(modelName, 0);
    if (visualManager)
        character->setVisual(visualManager->createCharacterVisual(character, meshName, colour, &blueprint));

    character->createBody();
    // z is drawn before x: the draws follow the random sequence that every
    // machine shares.
    const float z = randomRange(200.0f, 230.0f);
    const float x = randomRange(230.0f, 260.0f);
    Ogre::Vector3 start(x, 0.0f, z);
    start.y = getGroundHeightWithObject(start, nullptr, nullptr);
    character->setPosition(start);

    character->setKnife(createFreeItemObject("knife", ""));
    return character;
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
    auto found = teamInfos.find(leader);
    if (found != teamInfos.end())
        return found->second;
    if (!leader->getPerson())
        log("WARNING, creating invalid team data");
    TeamInfo* team = new TeamInfo();
    team->setGame(this);
    team->setLeader(leader);
    teamInfos[leader] = team;
    return team;
}

void Game::deleteTeamInfo(TeamInfo* team) {
    if (!team)
        return;
    if (aiSystem) {
        for (FighterAi* ai : aiSystem->getFighterAis()) {
            if (ai->getTeamInfo() == team)
                ai->setTeamInfo(nullptr);
        }
    }
    auto entry = teamInfos.find(team->getLeader());
    if (entry != teamInfos.end() && entry->second == team)
        teamInfos.erase(entry);
    delete team;
}

// Spawning users comes with the soldiers' spawning rules; until then a user
// gets no new character.
void Game::respawnUserCharacter(int32_t, const Ogre::Vector3&, bool) {}

// Deaths come with the soldiers' combat.
void Game::killCharacter(Character*, Person*) {}
