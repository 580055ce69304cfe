/*
 * Brings soldiers into play, takes them out and keeps them in the right world block. A person is
 * given a character from his faction's pool, armed, placed and pushed clear of others; removal
 * undoes his ties and returns the character to the pool. Block changes are first collected and
 * then applied, because applying one can remove soldiers or turn them virtual while the list is
 * being walked. Virtual squads move between blocks by their leader and become real again on
 * entering an active one. User control is handed over here too, which takes the soldier away from
 * the fighter AI.
 */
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
#include "items/ItemSlot.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "app/headless/GameInputHandler.h"
#include "app/headless/VisualHudInterface.h"
#include "config/SoldierGroup.h"
#include "core/MathUtil.h"
#include "core/StringUtil.h"
#include "soldiers/CharacterController.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/WorldCollisionHandler.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <cmath>


namespace {

// Soldier names number on across games, so that a name is never reused
// while the program runs.
int32_t soldierEntityCount = 0;

// A materialising soldier's overlaps are pushed apart at most this often;
// a pass that moves him less than the distance ends it.
const int32_t MATERIALIZE_OVERLAP_PASSES = 12;
// Measured on the ground plane, so a change of height alone does not ask for another pass.
const float MATERIALIZE_SETTLED_DISTANCE = 0.01f;
// Squad members closer than this (|dx| + |dz|) follow their leader into an
// inactive block.
const float SQUAD_DRAG_DISTANCE = 40.0f;
// How far a vehicle left by its passengers moves into the block it enters.
const float VEHICLE_CLEARANCE_STEP = 3.0f;
// The order class of the move a user's soldier gets when he takes it over.
const int32_t USER_MOVE_ORDER_CLASS = 2;

}  // namespace

// The character is recycled, not deleted, and his person is left alone; a caller who wants the
// person gone has to fetch him first and delete him separately.
void Game::removeCharacter(Character* character) {
    if (!character) {
        // A slave tolerates a missing character, elsewhere it is fatal.
        if (slaveMode) {
            return;
        }
        log("CHECK: removing character, invalid character");
        fatalError();
    }
    if (character->isInVehicle()) {
        character->setVehicle(nullptr, -1);
    }
    int32_t machineId = -1;
    if (getCharacterMachineId(character, &machineId)) {
        // The input is released while the machine's slot still names this character, as the next
        // step empties the slot.
        if (isLocalUserCharacter(character) && inputHandler) {
            inputHandler->setControlled(nullptr, nullptr);
        }
        setUserCharacter(machineId, nullptr);
    }
    // The flag and the counter go together; changing one without the other would make the count of
    // bodies drift.
    if (character->isLeftByPlayer()) {
        character->setLeftByPlayer(false);
        --playerBodies;
    }
    if (WorldBlock* block = character->getWorldBlock()) {
        block->removeCharacter(character);
    }
    if (!slaveMode) {
        if (objectRegistry->getAiSystem() && objectRegistry->getAiSystem()->hasFighterAi(character)) {
            objectRegistry->getAiSystem()->removeFighterAi(character);
        } else {
            // A soldier under user control has lost his fighter AI in setUserControl but was given
            // a team info there, so that is what has to be deleted for him.
            auto team = objectRegistry->getTeamInfos().find(character);
            if (team != objectRegistry->getTeamInfos().end()) {
                objectRegistry->deleteTeamInfo(team->second);
            }
        }
    }
    objectRegistry->recycleCharacter(character, character->getFactionId());
}

// Returns null when the person's group has no models. Otherwise the character is already in the
// live list, so the caller has to finish setting him up.
Character* Game::takePooledCharacter(Person* person) {
    const int32_t factionId = person->getFactionId();
    std::vector<Character*>& pool = objectRegistry->mutableRemovedCharacters()[factionId];
    const SoldierGroup* group = person->getSoldierGroup();
    if (!group || group->getModels().empty()) {
        return nullptr;
    }
    std::vector<int32_t> keys(size_t(SOLDIER_SLOT_COUNT), -1);
    for (int32_t slot = 0; slot < SOLDIER_SLOT_COUNT; ++slot) {
        const ItemSlot& item = person->getItemSlot(slot);
        // An empty slot counts as no item, even if it still carries an index: index 5 with amount
        // 0 gives -1.
        keys[size_t(slot)] = item.amount > 0 ? item.index : -1;
    }
    int32_t model = group->chooseModel(keys, person->getAuthority());
    // A choice outside the list falls back to the first model, which exists because an empty list
    // was turned away above.
    if (model < 0 || size_t(model) >= group->getModels().size()) {
        model = 0;
    }
    const int32_t groupId = person->getSoldierGroupId();
    Character* character = nullptr;
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        // Model and group must both match, since the pool holds characters of the whole faction
        // and the look of a character is fixed when he is created.
        if ((*it)->getModelIndex() == model && (*it)->getSoldierGroupId() == groupId) {
            character = *it;
            pool.erase(it);
            break;
        }
    }
    if (!character) {
        Character* created = createCharacter(group->getModels()[size_t(model)].name, model, groupId,
                                             getFactionColour(factionId));
        // A new character takes the same way through the pool as a used one. Taking him from the
        // back relies on recycleCharacter appending to this faction's list.
        objectRegistry->recycleCharacter(created, factionId);
        std::vector<Character*>& list = objectRegistry->mutableRemovedCharacters()[factionId];
        character = list.back();
        list.pop_back();
    }
    objectRegistry->mutableCharacters().push_back(character);
    // The controller follows the game's present settings, which may differ from those in force
    // when the character was last used.
    if (CharacterController* controller = character->getController()) {
        controller->setApplying(applyCharacterControls);
        controller->setRecording(recordCharacterControls);
    }
    // Clears what an earlier use left behind, before a person and weapons are assigned.
    character->reset();
    return character;
}

// The person must already belong to the given block, otherwise the game stops. He may be gone when
// this returns: without a model he is deleted, and a character without a free spot is deleted from
// the block.
void Game::createCharacterForPerson(Person* person, WorldBlock* block, const Ogre::Vector3& position,
                                    int32_t weaponSyncUid) {
    if (!person) {
        log("CHECK, creating character, invalid person");
        fatalError();
    }
    Character* character = takePooledCharacter(person);
    if (!character) {
        const SoldierGroup* group = person->getSoldierGroup();
        log("WARNING, soldier group " + (group ? group->getName() : std::string()) + " of faction " +
            std::to_string(person->getFactionId()) + " has no soldier model, soldier will disappear");
        objectRegistry->deletePerson(person);
        return;
    }
    character->setPerson(person);
    const ItemSlot& primarySlot = person->getPrimaryWeaponSlot();
    // A slot without an item gives a null primary, which is then set as the current weapon too.
    Weapon* primary =
        primarySlot.index >= 0 && primarySlot.amount >= 1 ? createWeapon(primarySlot.index, weaponSyncUid) : nullptr;
    character->setPrimaryWeapon(primary, true);
    character->setCurrentWeapon(primary);
    if (!person->isDead()) {
        if (Weapon* secondary = character->getSecondaryWeapon()) {
            // Detached before it is deleted, so the character never points at a freed weapon.
            character->setSecondaryWeapon(nullptr);
            delete secondary;
        }
        // The secondary takes the uid after the primary's, or the next free one.
        const ItemSlot& secondarySlot = person->getSecondaryWeaponSlot();
        if (secondarySlot.index >= 0 && secondarySlot.amount >= 1)
            character->setSecondaryWeapon(
                createWeapon(secondarySlot.index, syncIdAfter(weaponSyncUid, 1)), true);
    }
    character->makeVisible();
    character->updateWeaponHoldMode();
    // A dead soldier is placed as a body, without AI, and a slave creates no AI at all.
    if (!slaveMode && !person->isDead() && objectRegistry->getAiSystem()) {
        objectRegistry->getAiSystem()->addFighterAi(character->getController(), character);
    }

    Ogre::Vector3 place = position;
    // The caller's height is ignored in favour of the ground in this block.
    place.y = blockGrid->getGroundHeightWithObject(place, block, nullptr);
    character->setPosition(place);
    if (person->getWorldBlock() != block) {
        log("creating person, person not in worldblock");
        fatalError();
    }
    block->addCharacter(character);

    // Overlaps with the block's soldiers and objects are pushed apart; a
    // spot that keeps pushing is given up after a fixed number of passes.
    Ogre::Vector3 reference = place;
    CharacterWorldCollisionHandler handler;
    for (int32_t pass = 0; pass < MATERIALIZE_OVERLAP_PASSES; ++pass) {
        // A body is not pushed apart from the block's soldiers, though the static objects still
        // move it.
        handler.setCharacters(person->isDead() ? nullptr : &block->getCharacters());
        handler.setStaticObjects(&block->getStaticObjects());
        handler.setVehicles(nullptr, nullptr);
        handler.setCharacter(character);
        handler.setFirstCharacterIndex(0);
        handler.process();
        const Ogre::Vector3 moved = character->getPosition() - reference;
        if (Ogre::Vector2(moved.x, moved.z).length() < MATERIALIZE_SETTLED_DISTANCE) {
            break;
        }
        reference = block->moveIntoBlock(reference);
        reference.y = blockGrid->getGroundHeightWithObject(reference, block, nullptr);
        character->setPosition(reference);
    }
    const Ogre::Vector3 settled = character->getPosition();
    character->setPosition(settled);
    // Stops here, because a position that is not a number fails ordinary comparisons and would
    // confuse the box test that follows.
    if (std::isnan(settled.x) || std::isnan(settled.y) || std::isnan(settled.z)) {
        log("CHECK: devirtualize character, not a valid position");
        log("character=" + addressText(character) + " position=" + vector3Text(settled) +
            " block=" + addressText(block));
        fatalError();
    }
    const Ogre::AxisAlignedBox& box = block->getBox();
    // The height counts as well as the plane here. An infinite box accepts any place, while a null
    // box contains none and sends the soldier to look for a free spot.
    if (box.isNull() || (box.isFinite() && !box.contains(settled))) {
        if (!block->findMaterializeSpot(character)) {
            block->removeAndDeleteCharacter(character);
            return;
        }
    }

    // He faces his order's target, else the nearest foreign base, else along x. Height is dropped
    // so that he does not look up or down a slope.
    Ogre::Vector3 direction(1.0f, 0.0f, 0.0f);
    if (person->hasMoveOrder()) {
        direction = person->getOrderTarget() - character->getPosition();
    } else {
        Ogre::Vector3 basePosition;
        if (findNearestForeignBasePosition(block, person->getFactionId(), basePosition)) {
            direction = basePosition - character->getPosition();
        }
    }
    direction.y = 0.0f;
    if (direction.length() > 1e-8f) {
        direction.normalise();
    }
    character->faceDirection(direction);
}

// The new character is in no list yet, so the caller has to keep him; takePooledCharacter hands
// him to the registry at once.
Character* Game::createCharacter(const std::string& modelName, int32_t modelIndex, int32_t soldierGroupId,
                                 const Ogre::ColourValue& colour) {
    auto found = contentTables->getModels().find(modelName);
    if (found == contentTables->getModels().end()) {
        // Soldier groups hand over only the models they loaded.
        log("CHECK: soldier model not loaded, name=" + modelName);
        fatalError();
    }
    const ModelBlueprint& blueprint = *found->second;

    Fighter* character = new Fighter();
    // The counter is raised first, so the numbering starts at 1.
    character->init("soldierEntity" + std::to_string(++soldierEntityCount), this, modelIndex, soldierGroupId);
    character->setAnimationTable(&blueprint.animations);
    Skeleton& skeleton = *character->getSkeleton();
    // Copied, so that each soldier poses his own skeleton and the loaded blueprint, which others
    // share, stays unchanged.
    blueprint.skeleton->copyTo(skeleton);

    // A visual that follows the skeleton draws the model's sub-mesh and
    // binds the skeleton's voxel objects to it.
    std::string meshName = modelName;
    const bool followsSkeleton = visualManager && visualManager->updatesSkeletons();
    skeleton.setOwnsVoxelObjects(followsSkeleton);
    if (followsSkeleton)
        meshName = subMeshName(modelName, 0);
    // Made after the skeleton is filled, since the visual is handed the character and may follow
    // his bones.
    if (visualManager)
        character->setVisual(visualManager->createCharacterVisual(character, meshName, colour, &blueprint));

    character->createBody();
    // z is drawn before x: the draws follow the random sequence that every
    // machine shares.
    const float z = randomRange(200.0f, 230.0f);
    // The place is provisional: createCharacterForPerson sets the real one later. The two draws
    // happen only for a new character, so finding one in the pool changes how far the random
    // sequence advances.
    const float x = randomRange(230.0f, 260.0f);
    Ogre::Vector3 start(x, 0.0f, z);
    start.y = blockGrid->getGroundHeightWithObject(start, nullptr, nullptr);
    character->setPosition(start);

    character->setKnife(createFreeItemObject("knife", ""));
    return character;
}

// Returns true when a user's soldier was among the changes, which tells the caller that the active
// blocks may have to follow.
bool Game::updateCharacterBlocks() {
    // A member reused between passes to save allocations, emptied before and after use.
    std::vector<Character*>& changes = blockChangesScratch;
    changes.clear();
    for (size_t i = 0; i < objectRegistry->getCharacters().size(); ++i) {
        collectBlockChanges(objectRegistry->getCharacters()[i], changes);
    }
    bool userChanged = false;
    for (size_t i = 0; i < changes.size(); ++i) {
        Character* character = changes[i];
        // An earlier change of this pass may have taken it out of play.
        if (!character->getPerson()) {
            continue;
        }
        // Asked before the change is applied, because removing the soldier would empty his user
        // slot and the answer would be lost.
        if (getCharacterMachineId(character, nullptr)) {
            userChanged = true;
        }
        handleBlockChange(character);
    }
    changes.clear();
    return userChanged;
}

// Notes each soldier whose block has changed, and for a leader entering an inactive block also
// moves his squad and passengers. Nobody changes block yet; handleBlockChange does that later.
void Game::collectBlockChanges(Character* character, std::vector<Character*>& changes) {
    auto note = [&changes](Character* changed) {
        // Kept free of duplicates: a member dragged along by his leader is met again when his own
        // turn comes. Handled twice, he would reach the branch where the new block equals the old.
        if (std::find(changes.begin(), changes.end(), changed) == changes.end()) {
            changes.push_back(changed);
        }
    };
    const Ogre::Vector3 position = character->getPosition();
    WorldBlock* newBlock = blockGrid->getBlockAt(position);
    WorldBlock* oldBlock = character->getWorldBlock();
    // Outside the world he is noted as well, so that handleBlockChange removes him.
    if (!newBlock) {
        note(character);
        return;
    }
    if (newBlock == oldBlock) {
        return;
    }
    note(character);
    // An active block needs no squad move, and a slave leaves such moves alone.
    if (newBlock->isActive() || slaveMode) {
        return;
    }
    auto team = objectRegistry->getTeamInfos().find(character);
    if (team == objectRegistry->getTeamInfos().end()) {
        return;
    }
    // A leader entering an inactive block takes his squad along, so that
    // the squad turns virtual together.
    const std::vector<Character*> members = team->second->getMembers();
    for (Character* member : members) {
        // The leader's position was taken at the start. A member off by 25 in x and 10 in z is at
        // 35 and comes along; at 25 and 15 he is at 40 and stays behind.
        if (lengthXZManhattan(member->getPosition() - position) < SQUAD_DRAG_DISTANCE) {
            member->setPosition(newBlock->moveIntoBlock(position));
            note(member);
        }
    }
    Vehicle* vehicle = character->getVehicle();
    if (!vehicle) {
        return;
    }
    for (int32_t seat = 0; seat < vehicle->getSeatCount(); ++seat) {
        Character* occupant = vehicle->getSlotCharacter(seat);
        // Squad members noted above are skipped and keep their seats. Other occupants are moved
        // into the block as well, but leave the vehicle.
        if (!occupant || occupant == character ||
            std::find(changes.begin(), changes.end(), occupant) != changes.end()) {
            continue;
        }
        occupant->setPosition(newBlock->moveIntoBlock(position));
        note(occupant);
        occupant->setVehicle(nullptr, -1);
    }
    Ogre::Vector3 direction = newBlock->getCenter() - position;
    direction.y = 0.0f;
    if (direction.length() > 1e-8f) {
        direction.normalise();
    }
    // With the leader at x 10 and the block's centre at x 50, the vehicle goes to x 13, keeping
    // the leader's height.
    Ogre::Vector3 target = position + direction * VEHICLE_CLEARANCE_STEP;
    target.y = position.y;
    vehicle->moveTo(target);
}

// Applies one collected change. It has to find the position as collectBlockChanges left it, since
// the new block is looked up again from it.
void Game::handleBlockChange(Character* character) {
    const Ogre::Vector3 position = character->getPosition();
    WorldBlock* newBlock = blockGrid->getBlockAt(position);
    WorldBlock* oldBlock = character->getWorldBlock();
    if (!newBlock) {
        log(std::string("WARNING: character in invalid block: is player=") +
            (getCharacterMachineId(character, nullptr) ? "1" : "0") + " dead=" +
            (character->isDead() ? "1" : "0") + " position=" + vector3Text(position) +
            " velocity=" + vector3Text(character->getVelocity()));
        // Read before the removal, because the character goes back to the pool and the person is
        // deleted through this pointer afterwards.
        Person* person = character->getPerson();
        removeCharacter(character);
        objectRegistry->deletePerson(person);
        return;
    }
    // Two changes for the same soldier would end up here; it is logged and nothing is altered.
    if (newBlock == oldBlock) {
        log("character position=" + vector3Text(position));
        log("\tnewBlock=" + addressText(newBlock));
        log("\toldBlock=" + addressText(oldBlock));
        log("handle block change, new block = old block?");
        return;
    }
    // He joins the new block before leaving the old one, so he is never outside both lists.
    newBlock->addCharacter(character);
    if (oldBlock) {
        oldBlock->removeCharacter(character);
    }
    // A user's soldier put beyond its active blocks (reset_players) stays the
    // user's: the blocks around it are activated after this pass, as for
    // every user who changes block, instead of this one turning it virtual.
    if (!newBlock->isActive() && !getCharacterMachineId(character, nullptr)) {
        newBlock->deactivate();
    }
}

// Returns false when the leader is still in his block, true when he has left it. After true he may
// have been removed from the simulation or made real, so the caller should not go on treating him
// as virtual.
bool Game::changeVirtualCharacterBlock(VirtualCharacter* leader) {
    WorldBlock* newBlock = blockGrid->getBlockAt(leader->getPosition());
    WorldBlock* oldBlock = leader->getWorldBlock();
    if (!newBlock) {
        log("CHECK, WARNING: virtual character block change, invalid new block");
        log("  position " + vector3Text(leader->getPosition()));
        log(std::string("  dead ") + (leader->isDead() ? "1" : "0"));
        log(std::string("  valid old block ") + (oldBlock ? "1" : "0"));
        // With neither a new nor an old block there is nothing to remove him from, and the game
        // stops.
        if (!oldBlock) {
            fatalError();
        }
        // It leaves the virtual simulation where it stands.
        oldBlock->removeVirtualCharacter(leader);
        return true;
    }
    if (newBlock == oldBlock) {
        return false;
    }
    // He is entered as a leader before his members are attached to him in the new block.
    newBlock->addVirtualCharacter(leader);
    newBlock->addVirtualLeader(leader);
    if (oldBlock) {
        // Read while the leader is still in the old block, and copied because the loop takes the
        // members out of that block.
        const std::vector<VirtualCharacter*> members = oldBlock->getVirtualTeamMembers(leader);
        for (VirtualCharacter* member : members) {
            newBlock->addVirtualCharacter(member);
            newBlock->addVirtualTeamMember(leader, member);
            // Members do not keep their own offsets; they are put at the leader's position,
            // adjusted to the block.
            member->setPosition(newBlock->moveIntoBlock(leader->getPosition()));
            oldBlock->removeVirtualCharacter(member);
        }
        oldBlock->removeVirtualCharacter(leader);
    }
    if (newBlock->isActive()) {
        if (Vehicle* vehicle = leader->getVehicle()) {
            // The members get the leader's vehicle before they are made real, as that step works
            // on what they hold at that moment.
            for (VirtualCharacter* member : newBlock->getVirtualTeamMembers(leader)) {
                member->setVehicle(vehicle);
            }
        }
        newBlock->materializeAll(nullptr);
    }
    return true;
}

// A null character releases control. A machine outside the user list is ignored; the user init
// data is indexed by the same number and must be at least as long.
void Game::setUserControl(int32_t machineId, Character* character, bool firstSpawn) {
    if (machineId < 0 || size_t(machineId) >= userCharacters.size()) {
        return;
    }
    Character* previousCharacter = userCharacters[size_t(machineId)];
    Person* previous = previousCharacter ? previousCharacter->getPerson() : nullptr;
    // Taken before the slot is overwritten, as the previous soldier can no longer be looked up
    // from it afterwards.
    const float previousJobPoints = previous ? previous->getJobPoints() : 0.0f;
    setUserCharacter(machineId, character);
    if (!slaveMode && character) {
        // Leftover controls and the AI are removed together, so that the soldier starts still and
        // obeys the user alone.
        character->clearControls();
        if (objectRegistry->getAiSystem()) {
            objectRegistry->getAiSystem()->removeFighterAi(character);
        }
    }
    // Without a network host the user is local whatever the machine number; otherwise only this
    // machine's own user is.
    const bool localControl = !networkHost || machineId == getLocalMachineId();
    if (localControl) {
        if (inputHandler) {
            inputHandler->setControlled(character ? character->getController() : nullptr, character);
        }
        if (visualManager) {
            visualManager->setPlayerCharacter(character, firstSpawn);
        }
        // The slave's own soldier may stand in another area now, so the active blocks are worked
        // out again at once.
        if (slaveMode) {
            activateBlocksAround(nullptr, nullptr);
        }
        if (hud) {
            hud->setFactionColour(getFactionColour(userInitData[size_t(machineId)].faction_id));
        }
    }
    if (character) {
        if (!slaveMode) {
            objectRegistry->getOrCreateTeamInfo(character);
        }
        Person* person = character->getPerson();
        if (!person) {
            log("CHECK, setting user control, invalid person");
            fatalError();
        }
        // Ordered to where he stands, which replaces an earlier order that would lead him
        // elsewhere.
        person->orderMove(character->getPosition(), USER_MOVE_ORDER_CLASS);
        if (slaveMode && localControl && previous) {
            // The difference between the two soldiers: from 120 to 150 shows 30, from 150 to 120
            // shows -30. A change below 1e-6 is treated as none.
            const float change = person->getJobPoints() - previousJobPoints;
            if (std::fabs(change) >= 1e-6f) {
                showFloatingNumber(character->getPosition(), " RP", change);
            }
        }
    }
    // Applied on each handover, including a release, so the user's flag follows the stored
    // penalty.
    applyUserFlag(machineId, userInitData[size_t(machineId)].penalty);
}
