/*
 * Converts a block's soldiers between virtual characters and full characters. The Person is what
 * links the two forms: materialize creates a character for it, and virtualizeCharacter wraps it in
 * a new virtual character before the old character is removed. activate and deactivate run these
 * over the whole block and keep the active flag and the virtual teams in step. The registry's
 * Interaction does the actual creating, placing and removing. In slave mode no virtual characters
 * are made.
 */
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include "app/headless/VisualObject.h"
#include "config/StaticObjectSpec.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "definitions/VehicleSpec.h"
#include "factions/GovernArea.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/StaticObject.h"
#include "world/VirtualCharacter.h"
#include "world/WorldCollisionHandler.h"
#include "world/BlockGrid.h"

#include <algorithm>

namespace {

const int32_t MATERIALIZE_SPOT_TRIES = 200;
// A spot where the collision moved the soldier less than this is free.
const float FREE_SPOT_DISTANCE = 0.1f;
// A stored height this far above the ground is kept (the soldier stood on
// something high).
const float KEEP_HEIGHT_ABOVE_GROUND = 20.0f;
const float PARKED_VEHICLE_HEIGHT = 1.0f;

}  // namespace

void WorldBlock::setActive(bool active) {
    mActive = active;
    if (mGrid)
        mGrid->setBlockFlag(*this, BlockGrid::BLOCK_ACTIVE, active);
}

// Has to follow each change to mCharacters or mHitboxes. The flag is worked out afresh, so a block
// whose last soldier leaves stays busy while it has a hitbox.
void WorldBlock::noteBusy() {
    if (mGrid)
        mGrid->setBlockFlag(*this, BlockGrid::BLOCK_BUSY, !mCharacters.empty() || !mHitboxes.empty());
}

void WorldBlock::activate(Person* person) {
    // A rebuild put off by deactivate has to happen now, because the loop below reads the leaders
    // and teams.
    if (!mActive && mTeamRebuildRequested) {
        rebuildVirtualTeams();
    }
    // A squad in a vehicle is materialised on board.
    for (VirtualCharacter* leader : mVirtualLeaders) {
        Vehicle* vehicle = leader->getVehicle();
        if (!vehicle) {
            continue;
        }
        auto team = mVirtualTeams.find(leader);
        if (team == mVirtualTeams.end()) {
            continue;
        }
        for (VirtualCharacter* member : team->second) {
            // Only the leader's vehicle was stored by virtualizeCharacter. materialize reads the
            // member's vehicle both to leave him out of platform relocation and to place him on
            // board.
            member->setVehicle(vehicle);
        }
    }
    materializeAll(person);
    setActive(true);
    if (mGame->isSlaveMode()) {
        return;
    }
    for (StaticObject* object : mStaticObjects) {
        const StaticObjectSpec* spec = object->getSpecification();
        // Restores only objects whose specification asks for it and that are not intact.
        if (spec && spec->undestroy_on_block_activate && !object->isIntact()) {
            object->setDestroyed(false, 0.0f, Ogre::Vector3::ZERO, false);
        }
    }
}

void WorldBlock::deactivate() {
    while (!mCharacters.empty()) {
        const size_t before = mCharacters.size();
        virtualizeCharacter(mCharacters.front());
        // Removal through the interaction takes it out of the block; a
        // character that stayed listed is dropped here so the loop ends.
        if (mCharacters.size() == before) {
            mCharacters.erase(mCharacters.begin());
        }
    }
    // The erase in the loop bypasses removeCharacter, so the flag is brought up to date here.
    noteBusy();
    if (mActive) {
        // The flag is cleared first, so the teams are rebuilt for an inactive block. A block that
        // already was inactive leaves the rebuild to a later call, such as the one in activate.
        setActive(false);
        rebuildVirtualTeams();
    } else {
        mTeamRebuildRequested = true;
    }
}

void WorldBlock::materializeAll(Person* person) {
    while (!mVirtualLeaders.empty()) {
        VirtualCharacter* leader = mVirtualLeaders.front();
        mVirtualLeaders.erase(mVirtualLeaders.begin());
        mVirtualTeams.erase(leader);
        // A leader is in both lists. Left here, it would be converted a second time by the loop
        // below, after its deletion.
        auto listed = std::find(mVirtualCharacters.begin(), mVirtualCharacters.end(), leader);
        if (listed != mVirtualCharacters.end()) {
            mVirtualCharacters.erase(listed);
        }
        materializeAndDelete(leader, person);
    }
    while (!mVirtualCharacters.empty()) {
        VirtualCharacter* character = mVirtualCharacters.front();
        mVirtualCharacters.erase(mVirtualCharacters.begin());
        materializeAndDelete(character, person);
    }
    mVirtualTeams.clear();
    mVirtualLeaders.clear();
    setActive(true);
}

void WorldBlock::materializeAndDelete(VirtualCharacter* character, Person* person) {
    // The given person keeps his place; with a null person everybody may be relocated. The virtual
    // character is deleted whatever the outcome, so the caller must have taken it off the lists.
    materialize(character, !(person && character->getPerson() == person));
    delete character;
}

void WorldBlock::materialize(VirtualCharacter* character, bool relocate) {
    Person* person = character->getPerson();
    const float height = character->getHeight();
    if (relocate && mHasWater && !character->getVehicle()) {
        // Soldiers of a watery block go onto its platforms.
        Ogre::AxisAlignedBox box;
        if (choosePlatformBox(character->getPosition(), box)) {
            Ogre::Vector3 position = getRandomLandPosition(&box);
            // The random position comes with y 0, so the stored height is put back.
            position.y = height;
            character->setPosition(position);
        }
    }
    Interaction* interaction = mGame->getRegistry().getInteraction();
    if (!interaction) {
        return;
    }
    interaction->createPerson(person, this, character->getPosition(), -1, false);
    // A person that found no room was deleted with its character: only the
    // address is compared here.
    Character* created = mGame->getRegistry().findCharacterOfPerson(person);
    if (!created) {
        return;
    }
    Ogre::Vector3 position = created->getPosition();
    // With ground at 5, a stored height of 25 or more is kept, while 24 gives way to the height
    // the new character was created at.
    if (height >= mGame->getBlockGrid().getGroundHeightWithObject(position, this, nullptr) + KEEP_HEIGHT_ABOVE_GROUND) {
        position.y = height;
    }
    interaction->placeCharacter(created, created->getWorldBlock(), position, character->getVehicle(), false);
}

// The virtual copy is made first, because the character's person, position and vehicle are needed
// for it and the character is removed at the end.
void WorldBlock::virtualizeCharacter(Character* character) {
    if (!mGame->isSlaveMode()) {
        Person* person = character->getPerson();
        VirtualCharacter* virtualCharacter = new VirtualCharacter();
        virtualCharacter->bind(mGrid, mGame);
        virtualCharacter->setPerson(person);
        virtualCharacter->setPosition(character->getPosition());
        // Having team info is what marks a squad leader. Other soldiers lose their link to a
        // vehicle here and get it back from their leader in activate.
        if (mGame->getRegistry().hasTeamInfo(character)) {
            addVirtualLeader(virtualCharacter);
            Vehicle* vehicle = character->getVehicle();
            if (vehicle) {
                virtualCharacter->setVehicle(vehicle);
                if (vehicle->getSpec() && vehicle->getSpec()->hasDriverSlot) {
                    Ogre::Vector3 parked = character->getPosition();
                    WorldBlock* block = person ? person->getWorldBlock() : nullptr;
                    // The vehicle is set down just above the ground: over ground at 12 it goes to
                    // 13. Resetting the controls keeps earlier input from driving it on.
                    parked.y =
                        mGame->getBlockGrid().getGroundHeightWithObject(parked, block, nullptr) + PARKED_VEHICLE_HEIGHT;
                    vehicle->moveTo(parked);
                    vehicle->resetControls();
                }
            }
        }
        addVirtualCharacter(virtualCharacter);
    }
    if (Interaction* interaction = mGame->getRegistry().getInteraction()) {
        interaction->removeCharacter(character, false);
    } else {
        mGame->removeCharacter(character);
    }
}

// Tries random spots by standing the character on each and letting the collision handler push it.
// On failure the character is left wherever the last try put it.
bool WorldBlock::findMaterializeSpot(Character* character) {
    CharacterWorldCollisionHandler handler;
    for (int32_t attempt = 0; attempt < MATERIALIZE_SPOT_TRIES; ++attempt) {
        Ogre::Vector3 spot = getRandomLandPosition();
        spot.y = mGame->getBlockGrid().getGroundHeightWithObject(spot, this, nullptr);
        character->setPosition(spot);
        handler.setCharacters(&mCharacters);
        handler.setStaticObjects(&mStaticObjects);
        handler.setVehicles(nullptr, nullptr);
        handler.setCharacter(character);
        // Starting at 0 tests the whole list, whereas collideCharacters starts at the soldier's
        // own index.
        handler.setFirstCharacterIndex(0);
        handler.process();
        const Ogre::Vector3 standing = character->getPosition();
        // A push of 0.05 still counts as free and the pushed position is kept; a push of 0.3 means
        // something is in the way.
        if (standing.distance(spot) < FREE_SPOT_DISTANCE) {
            character->setPosition(standing);
            return true;
        }
    }
    const std::string baseName = mGovernArea ? mGovernArea->getName() : std::string();
    log("WARNING, couldn't find a spot to materialize in block " + std::to_string(mColumn) + ", " +
        std::to_string(mRow) + " near " + baseName + ", soldier will disappear");
    return false;
}

void WorldBlock::reset() {
    // Turns the remaining characters into virtual ones first, so that the loop below disposes of
    // them too.
    deactivate();
    mShown = false;
    if (mVisualObject) {
        mVisualObject->hide();
    }
    for (VirtualCharacter* character : mVirtualCharacters) {
        delete character;
    }
    mVirtualCharacters.clear();
    // Leaders and teams point at the objects just deleted, so they must be emptied along with the
    // main list.
    mVirtualLeaders.clear();
    mVirtualTeams.clear();
    mPendingDeadRemoval = nullptr;
    mBaseCombatNoticeTimer = -1.0f;
    mVirtualCombatRunning = false;
    mCombatEventCount = 0;
    if (mVisualObject) {
        mVisualObject->update();
    }
    for (auto& entry : mHitboxes) {
        // The hitboxes stay registered under their ids; only their contents are cleared, so the
        // busy flag needs no change.
        entry.second.clear();
    }
}
