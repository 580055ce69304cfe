/*
 * Keeps one faction's picture of the world: soldier counts per block, usable spawn points, and
 * vehicles held as friendly or spotted. updateKnowledge rebuilds the counts and spawn lists, then
 * hands each spottable, named vehicle to updateVehicleKnowledge, which decides hostility and
 * detection and moves the sighting between the maps. Newly seen foreign vehicles go through
 * reportEnemyVehicle, which records and announces them. The comms flag governs it all: while it is
 * off, updateKnowledge empties the lists and zeroes the counts.
 */
#include "factions/Faction.h"

#include "core/StringUtil.h"
#include "definitions/VehicleSpec.h"
#include "factions/GovernArea.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/Item.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "progression/Journal.h"
#include "soldiers/Character.h"
#include "world/MobileSpawnPoint.h"
#include "world/ObjectRegistry.h"
#include "world/StaticSpawnPoint.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

// What the faction's radio net knows, and the net itself.

namespace {

const float COMMS_MESSAGE_PRIORITY = 0.75f;
const float SPOT_MESSAGE_PRIORITY = 0.75f;
// A vehicle seen again this near to where it was lost is not announced.
const float RESPOT_SILENCE_DISTANCE = 150.0f;

}  // namespace

// Takes a snapshot that does not follow the vehicle; later moves reach it only when
// updateVehicleKnowledge writes a new position. A vehicle without a spec gets spec index -1.
VehicleSighting makeVehicleSighting(const Vehicle& vehicle) {
    VehicleSighting sighting;
    sighting.position = vehicle.getPosition();
    sighting.vehicleId = vehicle.getId();
    sighting.specIndex = vehicle.getSpec() ? vehicle.getSpec()->getIndex() : -1;
    return sighting;
}

// Without a game only the flag is stored. With one, a message appears only if report is set and
// the state really changes.
void Faction::updateComms(bool enabled, bool report) {
    if (!mGame) {
        mCommsEnabled = enabled;
        return;
    }
    // Compares with the old flag, so mCommsEnabled must not be assigned before this test.
    if (report && enabled != mCommsEnabled) {
        const bool own = mIndex == mGame->getPlayerFactionId();
        const char* key = enabled ? (own ? "comms have been restored" : "enemy comms have been restored")
                                  : (own ? "comms have been destroyed" : "enemy comms have been destroyed, by us");
        std::string text = getDialogueText(key);
        if (!own)
            replaceAll(text, "%enemy_name", mName);
        mGame->addCommanderMessage(text, Ogre::ColourValue::Black, -1.0f, COMMS_MESSAGE_PRIORITY);
    }
    // Stored before the event goes out, so a receiver that asks this faction sees the new state.
    mCommsEnabled = enabled;
    if (MetaGameEvents* metagame = mGame->getMetaGameInterface())
        metagame->sendCommsChangeEvent(this);
    if (Journal* journal = mGame->getJournal())
        journal->onCommsDisabled(this);
}

void Faction::updateKnowledge() {
    if (!mGame)
        return;
    // Contacts last for one round: whatever setEnemyContactCount stored since the previous update
    // is dropped here.
    mEnemyContactCounts.clear();
    const std::vector<WorldBlock*>& blocks = mGame->getBlockGrid().getWorldBlocks();
    // Entry i belongs to block i of the grid. An index past the grid's blocks, or comms that are
    // down, gives 0, so a zero does not prove that the block is empty.
    for (size_t i = 0; i < mKnownSoldierCounts.size(); ++i) {
        mKnownSoldierCounts[i] = mCommsEnabled && i < blocks.size()
                                     ? blocks[i]->countSoldiers(SAME_FACTION, mIndex, true, false)
                                     : 0;
    }
    // Cleared before the comms test, so losing comms leaves both lists empty and not stale.
    mUsableSpawnPoints.clear();
    mUsableMobileSpawnPoints.clear();
    if (mCommsEnabled) {
        const std::vector<StaticSpawnPoint>& points = mGame->getRegistry().getStaticSpawnPoints();
        for (size_t i = 0; i < points.size(); ++i) {
            // The entry stores the point's position in the registry's vector, so it holds only as
            // long as that vector keeps its order.
            if (mGame->isSpawnPointUsable(points[i], mIndex, false))
                mUsableSpawnPoints.push_back({true, int32_t(i)});
        }
        for (const MobileSpawnPoint& point : mGame->getRegistry().getMobileSpawnPoints()) {
            if (mGame->isSpawnPointUsable(point, mIndex, false)) {
                const Vehicle* vehicle = point.getVehicle();
                mUsableMobileSpawnPoints.push_back({true, point.getPosition(), vehicle ? vehicle->getId() : -1});
            }
        }
        for (Vehicle* vehicle : mGame->getRegistry().getVehicles()) {
            const VehicleSpec* spec = vehicle->getSpec();
            if (spec && spec->spottable && !spec->name.empty())
                updateVehicleKnowledge(vehicle);
        }
    } else {
        // Sightings are dropped here without passing into mLostEnemyVehicles. A vehicle seen after
        // comms return is therefore announced again, unless an older loss was noted close by.
        mFriendlyVehicles.clear();
        mSpottedEnemyVehicles.clear();
    }
    // Set when the faction holds exactly one base, or when its living soldiers reach capacity: 80
    // of 80 sets it, 79 of 80 with two bases does not.
    mCapacityFlag = mGame->getBasesOwnedBy(mIndex).size() == 1 ||
                    mGame->countLivingSoldiers(mIndex) >= mGame->getSoldierCapacity(mIndex);
}

// Ownership decides for vehicles with a spawn point, with neither driver nor gunner slot, or
// without a spec. For the rest the people inside decide, so the faction's own vehicle can be
// hostile.
bool Faction::isHostileVehicle(const Vehicle* vehicle) const {
    const VehicleSpec* spec = vehicle->getSpec();
    if (!spec || spec->hasSpawnPoint || (!spec->hasDriverSlot && !spec->hasGunnerSlot))
        return vehicle->getOwnerId() != mIndex;
    if (!vehicle->isFrozen())
        return vehicle->getOccupantFaction(mIndex) != mIndex;
    // A frozen vehicle is judged by the virtual leader its block finds in it. With no block or no
    // leader it counts as not hostile.
    const WorldBlock* block = mGame ? mGame->getBlockGrid().getBlockAt(vehicle->getPosition()) : nullptr;
    VirtualCharacter* leader = nullptr;
    if (!block || !block->findVirtualLeaderInVehicle(vehicle, &leader) || !leader)
        return false;
    return leader->getFactionId() != mIndex;
}

// Looks at the block and its neighbours one step away; the range ends are inclusive, and the first
// block with a soldier of this faction settles it.
bool Faction::hasSoldiersNear(const WorldBlock* block) const {
    if (!block || !mGame)
        return false;
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
    mGame->getBlockGrid().getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    for (int32_t r = firstRow; r <= lastRow; ++r) {
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            const WorldBlock* near = mGame->getBlockGrid().getBlock(c, r);
            if (near && near->hasSoldiersOfFaction(mIndex))
                return true;
        }
    }
    return false;
}

// Being known already changes the answer. With a driver slot, a known hostile stays detected only
// while own soldiers are near, whereas a known friendly stays detected anywhere on the grid.
// Without a driver slot, a known or owned vehicle is always detected on the grid. Off the grid
// nothing is.
bool Faction::isVehicleDetected(const Vehicle* vehicle, bool hostile, bool known) const {
    const WorldBlock* block = mGame ? mGame->getBlockGrid().getBlockAt(vehicle->getPosition()) : nullptr;
    if (!block)
        return false;
    const VehicleSpec* spec = vehicle->getSpec();
    if (spec && spec->hasDriverSlot) {
        if (hostile) {
            if (known)
                return hasSoldiersNear(block);
            // In a fully simulated block only a soldier's report makes an
            // enemy vehicle known.
            return !block->isActive() && block->hasSoldiersOfFaction(mIndex);
        }
        return known || hasSoldiersNear(block);
    }
    if (known || vehicle->getOwnerId() == mIndex)
        return true;
    // A foreign vehicle without a driver slot is first noticed only in a block that is not active
    // and holds soldiers of this faction.
    return !block->isActive() && block->hasSoldiersOfFaction(mIndex);
}

void Faction::recordSpottedVehicle(Vehicle* vehicle) {
    mSpottedEnemyVehicles[vehicle->getId()] = makeVehicleSighting(*vehicle);
}

// Keeps an id in at most one of the friendly and spotted maps. A vehicle that changes sides moves
// from one to the other, and one that is unusable or out of sight leaves both.
void Faction::updateVehicleKnowledge(Vehicle* vehicle) {
    if (!vehicle || !mGame)
        return;
    const int32_t id = vehicle->getId();
    // Vehicles whose owner has zero capacity are forgotten outright, with no entry among the lost
    // ones.
    if (mGame->hasZeroCapacity(vehicle->getOwnerId())) {
        mFriendlyVehicles.erase(id);
        mSpottedEnemyVehicles.erase(id);
        return;
    }
    // Stays false for a vehicle that is inactive, broken or locked, so only one that slipped out
    // of sight is remembered as lost.
    bool lost = false;
    if (vehicle->isActive() && !vehicle->isBroken() && !vehicle->isLocked()) {
        const bool hostile = isHostileVehicle(vehicle);
        auto friendly = mFriendlyVehicles.find(id);
        auto spotted = mSpottedEnemyVehicles.find(id);
        const bool known = friendly != mFriendlyVehicles.end() || spotted != mSpottedEnemyVehicles.end();
        if (isVehicleDetected(vehicle, hostile, known)) {
            if (hostile && spotted == mSpottedEnemyVehicles.end()) {
                // The friendly entry has to go first, because reportEnemyVehicle returns at once
                // for an id still in that map.
                if (friendly != mFriendlyVehicles.end())
                    mFriendlyVehicles.erase(friendly);
                // Our own vehicle in enemy hands is watched, not announced.
                if (vehicle->getOwnerId() == mIndex)
                    recordSpottedVehicle(vehicle);
                else
                    reportEnemyVehicle(vehicle, nullptr);
            } else if (hostile) {
                // Only the position is refreshed; a vehicle already spotted is not announced
                // again.
                spotted->second.position = vehicle->getPosition();
            } else if (friendly == mFriendlyVehicles.end()) {
                if (spotted != mSpottedEnemyVehicles.end())
                    mSpottedEnemyVehicles.erase(spotted);
                mFriendlyVehicles[id] = makeVehicleSighting(*vehicle);
            } else {
                friendly->second.position = vehicle->getPosition();
            }
            return;
        }
        lost = true;
    }
    mFriendlyVehicles.erase(id);
    // The erase count tells whether the vehicle had been spotted. Its position now is kept as the
    // place of loss, against which reportEnemyVehicle measures the next sighting.
    if (mSpottedEnemyVehicles.erase(id) > 0 && lost)
        mLostEnemyVehicles[id] = makeVehicleSighting(*vehicle);
}

// The spotter may be null, as it is when updateVehicleKnowledge calls; then nobody speaks the
// line. With comms down nothing is recorded either.
void Faction::reportEnemyVehicle(Vehicle* vehicle, Character* spotter) {
    if (!vehicle || !mCommsEnabled || !mGame)
        return;
    WorldBlock* block = mGame->getBlockGrid().getBlockAt(vehicle->getPosition());
    const int32_t id = vehicle->getId();
    if (!block || mGame->hasZeroCapacity(vehicle->getOwnerId()) || mFriendlyVehicles.count(id) > 0 ||
        mSpottedEnemyVehicles.count(id) > 0)
        return;
    // Recorded before the distance test, so a vehicle found again nearby is tracked even though it
    // is not announced.
    recordSpottedVehicle(vehicle);
    auto lost = mLostEnemyVehicles.find(id);
    if (lost != mLostEnemyVehicles.end()) {
        const Ogre::Vector3 offset = lost->second.position - vehicle->getPosition();
        // Height is ignored. Offsets of 60 and 80 give 100 and end the call, skipping onSpotted
        // and the metagame event too; 90 and 120 give exactly 150 and are announced.
        if (Ogre::Vector2(offset.x, offset.z).length() < RESPOT_SILENCE_DISTANCE)
            return;
    }
    const VehicleSpec* spec = vehicle->getSpec();
    if (spec && !spec->name.empty()) {
        const Faction* owner = mGame->getRegistry().getFaction(vehicle->getOwnerId());
        std::vector<std::pair<std::string, std::string>> replacements;
        replacements.emplace_back("%enemy_name", owner ? owner->getSecondName() : std::string("enemy"));
        replacements.emplace_back("%vehicle_name", spec->nameKey);
        const GovernArea* base = block->getGovernArea();
        std::string key = "enemy vehicle spotted, not near base";
        // The base is named only if the sighting lies within three block range scales of the
        // base's own block, since a governed area can reach further.
        if (base && base->getWorldBlock() &&
            block->isNear(base->getWorldBlock(), 3 * BlockGrid::getBlockRangeScale())) {
            key = "enemy vehicle spotted, near base";
            replacements.emplace_back("%base_name", base->getSecondName());
        }
        if (spotter) {
            std::string text = getDialogueText(key);
            // The second of each pair is looked up through getText before it goes into the spoken
            // line; the interaction below gets the pairs untranslated.
            for (const auto& replacement : replacements)
                replaceAll(text, replacement.first, mGame->getText(replacement.second, false));
            spotter->say(text);
        }
        if (Interaction* interaction = mGame->getRegistry().getInteraction())
            interaction->showMessage(true, key, mIndex, Ogre::Vector3(-1.0f, 0.0f, 0.0f), SPOT_MESSAGE_PRIORITY,
                                     replacements, nullptr, false);
    }
    // Reached for vehicles without a spec or name as well, which skip only the messages.
    vehicle->onSpotted(spotter);
    if (MetaGameEvents* metagame = mGame->getMetaGameInterface())
        metagame->sendVehicleSpotEvent(vehicle, spotter ? spotter->getPerson() : nullptr, mIndex);
}

int32_t Faction::getKnownSoldierCount(int32_t blockIndex) const {
    if (blockIndex < 0 || size_t(blockIndex) >= mKnownSoldierCounts.size())
        return 0;
    return mKnownSoldierCounts[size_t(blockIndex)];
}

void Faction::setKnownSoldierCount(int32_t blockIndex, int32_t count) {
    if (blockIndex >= 0 && size_t(blockIndex) < mKnownSoldierCounts.size())
        mKnownSoldierCounts[size_t(blockIndex)] = count;
}

int32_t Faction::getEnemyContactCount(int32_t blockIndex) const {
    auto found = mEnemyContactCounts.find(blockIndex);
    return found == mEnemyContactCounts.end() ? 0 : found->second;
}

// Bounded by the size of mKnownSoldierCounts, so an index read from a stream cannot add an entry
// for a block outside that range.
void Faction::setEnemyContactCount(int32_t blockIndex, int32_t count) {
    if (blockIndex >= 0 && size_t(blockIndex) < mKnownSoldierCounts.size())
        mEnemyContactCounts[blockIndex] = count;
}
