/*
 * Gives a dead or newly joined player a soldier on the server, in two stages. The first turns away
 * bad requests, finds the old person to carry over, from the slot's dead soldier or a saved
 * profile, and makes a new person at the nearest spawn point. The second frees the user slot, has
 * the blocks around the person activated and hands the resulting soldier to the player. Without a
 * spawn point, a player who has no old soldier gets one that is killed at once and marked to keep
 * its items.
 */
#include "game/Game.h"

#include "ai/AiSystem.h"
#include "app/headless/GameInputHandler.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "factions/Faction.h"
#include "items/Weapon.h"
#include "metagame/MetaGameInterface.h"
#include "network/Interaction.h"
#include "progression/ProfileManager.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <cmath>
#include <optional>

// A player's (re)spawn: the spawn point nearest to where he fell or asked,
// his new person with what it carries over, and the hand-over of the new
// character.

namespace {

// A requested position farther than this from every usable point is ignored.
const float MAX_REQUEST_DISTANCE = 20.0f;
// Where a player waits, dead, while his side has no spawn point.
const Ogre::Vector3 PLACEHOLDER_POSITION(512.0f, 0.0f, 512.0f);

// The faction's group of that id, or, when it has no soldier model (a group
// that only speaks for the faction's command), its first group that has one:
// a player must get a soldier it can play.
SoldierGroup* playableSoldierGroup(const Faction* faction, int32_t groupId) {
    if (!faction)
        return nullptr;
    SoldierGroup* group = faction->getSoldierGroup(groupId);
    if (group && !group->getModels().empty())
        return group;
    for (const auto& entry : faction->getSoldierGroups()) {
        if (!entry.second->getModels().empty())
            return entry.second.get();
    }
    return nullptr;
}

// Counts item slots 0, 1, 2 and 4 and the backpack; slot 3 has no say.
bool carriesAnything(const Person* person) {
    for (int32_t type : {0, 1, 2, 4}) {
        if (person->getItemSlot(type).amount >= 1)
            return true;
    }
    return !person->getBackpack().getItems().empty();
}

}  // namespace

// A negative position.x means that the player asked for no particular place. attemptLoad matters
// when the slot holds no old soldier: it then allows reading the person from the saved profile.
void Game::respawnUserCharacter(int32_t machineId, const Ogre::Vector3& position, bool attemptLoad) {
    if (slaveMode) {
        log("ERROR, respawn user character run on client");
        fatalError();
    }
    if (machineId == 0)
        return;
    if (machineId < 0 || size_t(machineId) >= userCharacters.size() || size_t(machineId) >= userInitData.size()) {
        log("WARNING: respawn user character, invalid machine id " + std::to_string(machineId) + " from client, skipping");
        return;
    }
    const UserInitData& user = userInitData[size_t(machineId)];
    if (!user.isActive()) {
        log("WARNING: respawn user character, invalid user data of machine " + std::to_string(machineId) +
            ", skipping");
        return;
    }
    Character* userCharacter = userCharacters[size_t(machineId)];
    if (userCharacter && !userCharacter->isDead()) {
        log("WARNING: respawn user character, machine id " + std::to_string(machineId) + ", still alive, skipping");
        return;
    }
    const bool requested = position.x >= 0.0f;
    // Must come before the search: with an infinite x or a bad z no distance would be below
    // bestDistance, and the request would look like a side without spawn points. A NaN x compares
    // false above and counts as no request; y is not used.
    if (requested && !(std::isfinite(position.x) && std::isfinite(position.z))) {
        log("WARNING: respawn user character, invalid position from machine " + std::to_string(machineId) +
            ", skipping");
        return;
    }

    const float size = blockGrid->getWorld() ? blockGrid->getWorld()->getSize() : 0.0f;
    // The point to search from, weakest source first: a random spot in the world, then where the
    // old soldier lies, then the requested place.
    Ogre::Vector3 reference(0.0f, 0.0f, 0.0f);
    reference.x = randomRange(0.0f, size);
    reference.z = randomRange(0.0f, size);
    // It takes a person id, as every person made does: made only for a
    // load, so that a respawn the game refuses takes none.
    std::optional<Person> scratch;
    // Points into the old soldier or into scratch, so both must outlive createSpawnedPerson below.
    // Null means a fresh player, who gets the match's initial values.
    Person* oldPerson = nullptr;
    if (userCharacter) {
        reference = userCharacter->getPosition();
        oldPerson = userCharacter->getPerson();
    } else {
        log(std::string("no old character, attempt load=") + (attemptLoad ? "1" : "0"));
        if (attemptLoad && profileManager) {
            scratch.emplace(objectRegistry->getIds().persons);
            scratch->setGame(&getBlockGrid(), &getRegistry(), &getContent(), this);
            if (profileManager->loadPerson(ProfileKey(user.name, machineId), &*scratch)) {
                logVerbose("load ok from disk, xp=" + std::to_string(scratch->getAuthority()));
                oldPerson = &*scratch;
            }
        }
    }
    if (requested) {
        reference.x = position.x;
        reference.z = position.z;
    }

    std::vector<Ogre::Vector3> candidates;
    getSpawnPositions(user.faction_id, candidates, !oldPerson && hasMapFactionBase(), true);
    float bestDistance = 1000000.0f;
    // Points into candidates, which must not change until the new person is made.
    const Ogre::Vector3* best = nullptr;
    for (const Ogre::Vector3& candidate : candidates) {
        const float dx = candidate.x - reference.x;
        const float dz = candidate.z - reference.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &candidate;
        }
    }

    const bool placeholder = !best;
    // There is no spawn point, but this player still has his dead soldier: he is told why and
    // stays with it. Others go on and get a placeholder soldier.
    if (placeholder && oldPerson && objectRegistry->findCharacterOfPerson(oldPerson)) {
        const Faction* faction = objectRegistry->getFaction(user.faction_id);
        const std::string text = faction && !faction->getSoldierSpawnability()
                                     ? "Can't respawn - spawning is locked"
                                     : "Can't respawn - the last base is under attack";
        if (objectRegistry->getInteraction())
            objectRegistry->getInteraction()->showMessageToPlayer(true, text, machineId,
                                                                  Ogre::Vector3(-1.0f, 0.0f, 0.0f), {}, false);
        return;
    }
    // A request 25 units from the nearest point is refused without a message; 20 exactly passes.
    // Without a request the distance doesn't matter.
    if (!placeholder && requested && bestDistance > MAX_REQUEST_DISTANCE)
        return;

    const float authority = oldPerson ? oldPerson->getAuthority() : matchSettings.initial_xp;
    const float jobPoints = oldPerson ? oldPerson->getJobPoints() : matchSettings.initial_rp;
    const int32_t groupId = oldPerson ? oldPerson->getSoldierGroupId() : 0;
    // An ordinary death costs the items, so the default is false. They are kept while waiting for
    // a spawn point, for a loaded person who was alive or carries something, and for a soldier
    // marked to respawn with them.
    bool keepItems = false;
    if (placeholder) {
        keepItems = oldPerson != nullptr;
    } else if (oldPerson) {
        if (!userCharacter) {
            keepItems = !oldPerson->isDead() || carriesAnything(oldPerson);
        } else if (userCharacter->hasRespawnWithItemsMark()) {
            // The mark is good for one respawn.
            userCharacter->setRespawnWithItemsMark(false);
            keepItems = true;
        }
    }
    SoldierGroup* group = playableSoldierGroup(objectRegistry->getFaction(user.faction_id), groupId);
    if (!group) {
        log("CHECK: respawn user, no soldier model in faction " + std::to_string(user.faction_id) + ", skipping");
        return;
    }
    Person* person = createSpawnedPerson(user.faction_id, group, authority, jobPoints, oldPerson,
                                         placeholder ? PLACEHOLDER_POSITION : *best, keepItems);
    if (!person) {
        log("CHECK: respawn user, bad new person");
        fatalError();
    }
    // Starting items go to players without an old person; one loaded from a profile with nothing
    // on him gets none here.
    if (!oldPerson && matchSettings.spawn_players_with_items)
        equipPerson(person);
    Character* character = finalizeUserCharacter(person, machineId);
    if (placeholder && character) {
        // The player waits as a dead soldier and keeps its items for the
        // respawn at a real point.
        character->setRespawnWithItemsMark(true);
        if (objectRegistry->getInteraction())
            objectRegistry->getInteraction()->killCharacter(character, false, false);
    }
}

// Server only. Returns null when no soldier came of the person, which the caller must allow for; a
// missing person or block is fatal instead.
Character* Game::finalizeUserCharacter(Person* person, int32_t machineId) {
    if (slaveMode) {
        log("CHECK, finalize create user character run on client");
        fatalError();
    }
    WorldBlock* block = person ? person->getWorldBlock() : nullptr;
    if (!block) {
        log("CHECK: respawn user, invalid new center block");
        fatalError();
    }
    // Noted before the slot is emptied, since the old soldier can't be reached through it
    // afterwards.
    float notedJobPoints = 0.0f;
    bool respawn = false;
    if (machineId >= 0 && size_t(machineId) < userCharacters.size()) {
        const Character* current = userCharacters[size_t(machineId)];
        if (current && current->getPerson()) {
            notedJobPoints = current->getPerson()->getJobPoints();
            respawn = true;
        }
    }
    setUserCharacter(machineId, nullptr);
    if (machineId == getLocalMachineId() && inputHandler)
        inputHandler->setControlled(nullptr, nullptr);
    // The blocks are updated and activated between emptying the slot and the lookup, because the
    // soldier is looked for by its person and has to exist by then.
    updateCharacterBlocks();
    activateBlocksAround(block, person);
    // A person whose soldier could not be made is gone by now: the user
    // stays without a soldier, and the battle goes on.
    Character* character = objectRegistry->findCharacterOfPerson(person);
    if (!character) {
        log("CHECK: respawn user, character not found by person");
        return nullptr;
    }
    if (Weapon* primary = character->getPrimaryWeapon())
        primary->reload();
    // Shows the change against the old soldier: 120 before and 100 now appears as -20. A first
    // spawn has nothing to compare with.
    if (respawn && machineId == getLocalMachineId())
        showFloatingNumber(character->getPosition(), " RP", person->getJobPoints() - notedJobPoints);
    if (objectRegistry->getInteraction())
        objectRegistry->getInteraction()->setUserCharacter(machineId, character, !respawn, false);
    // A user left without a soldier returned above, so no spawn event goes out for him.
    if (MetaGameInterface* metagame = getMetaGameInterface())
        metagame->sendPlayerSpawnEvent(machineId);
    if (objectRegistry->getAiSystem())
        objectRegistry->getAiSystem()->forceUpdate();
    return character;
}
