/*
 * Answers questions about one grid cell and runs its per-frame work. Soldiers are listed in two
 * forms, characters and virtual characters, and most queries walk both lists, so their callers
 * need not know which form the block holds. Random-position methods build on
 * getRandomLandPosition, narrowed to a platform where the block has one. updateActive drives an
 * active block: hitboxes, character updates, postponed deletions, then collisions. Faction, water
 * and neighbour queries go through the registry and the grid, so the block must belong to a game
 * before they are called.
 */
#include "world/WorldBlock.h"

#include "app/headless/VisualObject.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "factions/Faction.h"
#include "game/facets/MatchFacet.h"
#include "items/Item.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/Platform.h"
#include "world/StaticObject.h"
#include "world/VirtualCharacter.h"
#include "world/World.h"
#include "world/WorldCollisionHandler.h"
#include "world/BlockGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Positions on the faces count as inside, and y is tested as well as x and z.
bool isInBox(const Ogre::AxisAlignedBox& box, const Ogre::Vector3& position) {
    return box.contains(position);
}

// The farthest a position moves towards the block in one call.
const float MOVE_INTO_BLOCK_STEP = 12.0f;
// Half the side of the cube around a position that a platform box is cut to.
const float PLATFORM_BOX_HALF_SIZE = 15.0f;
// Smallest width and depth of a usable platform box.
const float PLATFORM_BOX_MIN_SIZE = 5.0f;
const int32_t LAND_POSITION_TRIES = 5;

// Boxes that do not overlap intersect to a null box, which is refused before its size is read.
// Height is ignored: only the ground area has to suffice.
bool isAtLeast(const Ogre::AxisAlignedBox& box, float size) {
    if (box.isNull()) {
        return false;
    }
    Ogre::Vector3 extent = box.getSize();
    return extent.x >= size && extent.z >= size;
}

// Moves a coordinate that rounding left just past an edge back onto it.
float clampRoundingOvershoot(float value, float minimum, float maximum) {
    // The tolerance grows with the larger edge value, as float rounding does. With edges 1000 and
    // 1100 it is 0.011: 1100.005 becomes 1100, while 1100.5 is returned unchanged, so a later
    // containment test still catches it.
    float tolerance = 1e-5f * std::max(1.0f, std::max(std::fabs(minimum), std::fabs(maximum)));
    if (value < minimum && value >= minimum - tolerance) {
        return minimum;
    }
    if (value > maximum && value <= maximum + tolerance) {
        return maximum;
    }
    return value;
}

}  // namespace

WorldBlock::WorldBlock() = default;

// Deletes what the block owns: virtual characters and the visual object. virtualizeCharacter lists
// a leader in mVirtualCharacters too, so deleting through mVirtualLeaders as well would free it
// twice. Characters, static objects, trench lines and platforms are left alone.
WorldBlock::~WorldBlock() {
    for (VirtualCharacter* character : mVirtualCharacters) {
        delete character;
    }
    delete mVisualObject;
}

void WorldBlock::setBox(const Ogre::AxisAlignedBox& box) {
    mBox = box;
    Ogre::Vector3 minimum = mBox.getMinimum();
    Ogre::Vector3 maximum = mBox.getMaximum();
    // The incoming y range is dropped, so tests against mBox depend on x and z for heights from
    // -10000 to 10000, and the centre lies at y 0.
    minimum.y = -BOX_HALF_HEIGHT;
    maximum.y = BOX_HALF_HEIGHT;
    mBox.setExtents(minimum, maximum);
}

void WorldBlock::setGridIndex(int32_t column, int32_t row) {
    mColumn = column;
    mRow = row;
}

void WorldBlock::getGridIndex(int32_t& column, int32_t& row) const {
    column = mColumn;
    row = mRow;
}

void WorldBlock::addCharacter(Character* character) {
    character->setWorldBlock(this);
    mCharacters.push_back(character);
    // Comes after the push because noteBusy works out the flag from the current list.
    noteBusy();
}

// A character that is not listed is ignored. The character is not deleted, and its own block
// pointer is left as it was.
void WorldBlock::removeCharacter(Character* character) {
    auto found = std::find(mCharacters.begin(), mCharacters.end(), character);
    if (found != mCharacters.end()) {
        mCharacters.erase(found);
        noteBusy();
    }
}

// From here on the block deletes the character, so it must come from new and be listed once. The
// busy flag is untouched, since virtual characters do not count towards it.
void WorldBlock::addVirtualCharacter(VirtualCharacter* character) {
    character->setWorldBlock(this);
    mVirtualCharacters.push_back(character);
}

void WorldBlock::addStaticObject(StaticObject* object) {
    mStaticObjects.push_back(object);
}

void WorldBlock::sortStaticObjects() {
    // Highest top first. The stable sort keeps objects of equal height in the order they were
    // added; an object added later sits at the end until the next sort.
    std::stable_sort(mStaticObjects.begin(), mStaticObjects.end(), [](const StaticObject* a, const StaticObject* b) {
        return a->getTopHeight() > b->getTopHeight();
    });
}

std::vector<StaticObject*> WorldBlock::getSupplyCrates() const {
    std::vector<StaticObject*> crates;
    for (StaticObject* object : mStaticObjects) {
        if (object->isSupplyCrate()) {
            crates.push_back(object);
        }
    }
    return crates;
}

void WorldBlock::addTrenchLine(TrenchLine* line) {
    mTrenchLines.push_back(line);
}

void WorldBlock::addPlatform(Platform* platform) {
    mPlatforms.push_back(platform);
}

void WorldBlock::sortPlatforms() {
    std::stable_sort(mPlatforms.begin(), mPlatforms.end(), [](const Platform* a, const Platform* b) {
        return a->getDeckHeight() > b->getDeckHeight();
    });
}

// Drops the pointers without deleting the objects. Item supply points are kept.
void WorldBlock::clearStaticContent() {
    mStaticObjects.clear();
    mTrenchLines.clear();
    mPlatforms.clear();
}

void WorldBlock::addItemSupplyPoint(const Placement& point) {
    mItemSupplyPoints.push_back(point);
}

void WorldBlock::setWaterFlags(bool nearWater, bool hasWater) {
    mNearWater = nearWater;
    mHasWater = hasWater;
}

void WorldBlock::setFog(int32_t specificationId, float strength) {
    mFogSpecificationId = specificationId;
    mFogStrength = strength;
}

float WorldBlock::getFog(int32_t* specificationId) const {
    if (specificationId) {
        *specificationId = mFogSpecificationId;
    }
    return mFogStrength;
}

void WorldBlock::addCombatEventCount(int32_t delta) {
    // A surplus -1 at count 0 leaves 0. Were -1 stored, the next real event would only bring the
    // count back to 0 and hasCombat would miss it.
    mCombatEventCount = std::max(0, mCombatEventCount + delta);
}

void WorldBlock::addHitbox(const Hitbox& hitbox) {
    // A hitbox with an id already present replaces the old one in place. Map entries do not move,
    // so pointers from findHitbox stay valid when others are added.
    mHitboxes[hitbox.getId()] = hitbox;
    noteBusy();
}

Hitbox* WorldBlock::findHitbox(const std::string& id) {
    auto found = mHitboxes.find(id);
    return found == mHitboxes.end() ? nullptr : &found->second;
}

void WorldBlock::show() {
    if (!mShown) {
        mShown = true;
        if (mVisualObject) {
            mVisualObject->show();
        }
    }
}

void WorldBlock::hide(bool force) {
    // With force the visual object is told to hide even if the flag already says hidden, which
    // brings an object out of step with the flag back in line.
    if (mShown || force) {
        mShown = false;
        if (mVisualObject) {
            mVisualObject->hide();
        }
    }
}

Ogre::Vector3 WorldBlock::getRandomLandPosition(const Ogre::AxisAlignedBox* box) const {
    // A null box is not finite either, so an empty intersection also falls back to the whole
    // block.
    const Ogre::AxisAlignedBox& range = box && box->isFinite() ? *box : mBox;
    const Ogre::Vector3& minimum = range.getMinimum();
    const Ogre::Vector3& maximum = range.getMaximum();
    float z = randomRange(minimum.z, maximum.z);
    if (!mHasWater) {
        float x = randomRange(minimum.x, maximum.x);
        return Ogre::Vector3(x, 0.0f, z);
    }
    Ogre::Vector3 position;
    // The first try uses the z drawn above; later tries draw both coordinates anew.
    for (int32_t attempt = 0; attempt < LAND_POSITION_TRIES; ++attempt) {
        if (attempt > 0) {
            z = randomRange(minimum.z, maximum.z);
        }
        position = Ogre::Vector3(randomRange(minimum.x, maximum.x), 0.0f, z);
        // Ground exactly at water level counts as water. The cast is needed because the grid takes
        // a non-const block.
        if (mGrid->getGroundHeightWithObject(position, const_cast<WorldBlock*>(this), nullptr) >
            mGrid->getWaterLevel(position)) {
            break;
        }
    }
    // After five failed tries this is the last candidate, which may lie under water. The caller is
    // not told.
    return position;
}

Ogre::Vector3 WorldBlock::getRandomOpenPosition() const {
    if (mHasWater && !mPlatforms.empty()) {
        // The unsigned cast keeps the index in range even for a negative random number. One
        // platform is drawn; if it proves too small, no other is tried and the whole block is
        // used.
        const Platform* platform = mPlatforms[size_t(randomInt()) % mPlatforms.size()];
        // A platform may reach past the block's edge, so only the part inside the block is used.
        Ogre::AxisAlignedBox box = mBox.intersection(platform->getBox());
        if (isAtLeast(box, PLATFORM_BOX_MIN_SIZE)) {
            return getRandomLandPosition(&box);
        }
    }
    return getRandomLandPosition();
}

// On success the box is the part of a random platform near the position, or the surroundings of
// the position when the block has no platforms. On failure the box is still written, with the
// whole block, so callers must look at the result.
bool WorldBlock::choosePlatformBox(const Ogre::Vector3& position, Ogre::AxisAlignedBox& box) const {
    Ogre::AxisAlignedBox chosen = mBox;
    if (!mPlatforms.empty()) {
        const Platform* platform = mPlatforms[size_t(randomInt()) % mPlatforms.size()];
        chosen = chosen.intersection(platform->getBox());
    }
    // The cube also cuts in height, so a platform more than 15 above or below the position leaves
    // nothing. Along x, a platform from 40 to 60 and a position at 30 give 40 to 45, just wide
    // enough; a position at 29 leaves 4 and fails.
    chosen = chosen.intersection(Ogre::AxisAlignedBox(position - Ogre::Vector3(PLATFORM_BOX_HALF_SIZE),
                                                      position + Ogre::Vector3(PLATFORM_BOX_HALF_SIZE)));
    if (isAtLeast(chosen, PLATFORM_BOX_MIN_SIZE)) {
        box = chosen;
        return true;
    }
    box = mBox;
    return false;
}

// A start inside the block stays inside, because the straight way to a target in the same box
// never leaves it. A start outside must be close enough for one step to cross the edge, or the
// check below stops the program.
Ogre::Vector3 WorldBlock::moveIntoBlock(const Ogre::Vector3& position) const {
    Ogre::Vector3 target = getRandomLandPosition();
    Ogre::Vector3 offset(target.x - position.x, 0.0f, target.z - position.z);
    float distance = offset.length();
    // Avoids dividing by zero when the target is the position itself; the offset is then too small
    // to matter.
    if (distance > 1e-8f) {
        offset /= distance;
    }
    // A target 30 away gives a move of 12, and one 7 away is reached exactly, without
    // overshooting.
    Ogre::Vector3 result = Ogre::Vector3(position.x, 0.0f, position.z) + offset * std::min(distance, MOVE_INTO_BLOCK_STEP);
    result.y = 0.0f;
    const Ogre::Vector3& minimum = mBox.getMinimum();
    const Ogre::Vector3& maximum = mBox.getMaximum();
    // A target on the edge can land a hair outside after the normalising and scaling above, which
    // would needlessly trip the containment check.
    result.x = clampRoundingOvershoot(result.x, minimum.x, maximum.x);
    result.z = clampRoundingOvershoot(result.z, minimum.z, maximum.z);
    if (!mBox.contains(result)) {
        log("CHECK: position not within block");
        fatalError();
    }
    return result;
}

bool WorldBlock::isFactionActive(int32_t factionId) const {
    const std::map<int32_t, Faction*>& factions = mRegistry->getFactions();
    auto found = factions.find(factionId);
    // An unknown id and a null entry both count as inactive.
    return found != factions.end() && found->second && found->second->isActive();
}

// Stops at the first match. Wounded soldiers and those in vehicles count as present; the dead do
// not.
bool WorldBlock::hasSoldiersInRelation(int32_t relationMode, int32_t factionId) const {
    for (const Character* character : mCharacters) {
        if (!character->isDead() && matchesFactionRelation(relationMode, character->getFactionId(), factionId)) {
            return true;
        }
    }
    for (const VirtualCharacter* character : mVirtualCharacters) {
        if (!character->isDead() && matchesFactionRelation(relationMode, character->getFactionId(), factionId)) {
            return true;
        }
    }
    return false;
}

bool WorldBlock::hasSoldiersOfFaction(int32_t factionId) const {
    return hasSoldiersInRelation(SAME_FACTION, factionId);
}

// Scans the soldiers once per active faction until a second one is found. Soldiers of inactive
// factions do not count.
bool WorldBlock::hasTwoFactionsPresent() const {
    int32_t present = 0;
    for (const auto& entry : mRegistry->getFactions()) {
        if (entry.second && entry.second->isActive() && hasSoldiersOfFaction(entry.first)) {
            if (++present >= 2) {
                return true;
            }
        }
    }
    return false;
}

bool WorldBlock::hasCombat() const {
    // An active block relies on reported combat events, so two factions standing together without
    // an event are no combat. An inactive block has combat as soon as two active factions are
    // present.
    return mActive ? mCombatEventCount > 0 : hasTwoFactionsPresent();
}

bool WorldBlock::hasCombatAround() const {
    int32_t firstColumn;
    int32_t firstRow;
    int32_t lastColumn;
    int32_t lastRow;
    mGrid->getBlockRange(mColumn, mRow, firstColumn, firstRow, lastColumn, lastRow, 1);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            const WorldBlock* block = mGrid->getBlock(column, row);
            // The block itself is left out, so a caller that also cares about it must ask
            // hasCombat separately.
            if (block && block != this && block->hasCombat()) {
                return true;
            }
        }
    }
    return false;
}

int32_t WorldBlock::countSoldiers(int32_t relationMode, int32_t factionId, bool countWounded,
                                  bool countInVehicles) const {
    int32_t count = 0;
    for (const Character* character : mCharacters) {
        if (!character->isDead() && (countWounded || !character->isWounded()) &&
            (countInVehicles || !character->isInVehicle()) &&
            matchesFactionRelation(relationMode, character->getFactionId(), factionId)) {
            ++count;
        }
    }
    // The wounded and vehicle filters apply to real characters only. In an inactive block the
    // result is therefore the same whatever the two flags say.
    for (const VirtualCharacter* character : mVirtualCharacters) {
        if (!character->isDead() && matchesFactionRelation(relationMode, character->getFactionId(), factionId)) {
            ++count;
        }
    }
    return count;
}

// Wounded soldiers are included, unlike the real ones in countInTwoBoxes.
int32_t WorldBlock::countSoldiersInBox(int32_t relationMode, int32_t factionId,
                                       const Ogre::AxisAlignedBox& box) const {
    int32_t count = 0;
    for (const Character* character : mCharacters) {
        if (!character->isDead() && matchesFactionRelation(relationMode, character->getFactionId(), factionId) &&
            isInBox(box, character->getPosition())) {
            ++count;
        }
    }
    for (const VirtualCharacter* character : mVirtualCharacters) {
        if (!character->isDead() && matchesFactionRelation(relationMode, character->getFactionId(), factionId) &&
            isInBox(box, character->getPosition())) {
            ++count;
        }
    }
    return count;
}

// Adds to countA and countB without clearing them, so totals can be gathered over several blocks;
// the caller sets them to zero first. Real soldiers must be unwounded and of an active faction,
// virtual ones only alive.
void WorldBlock::countInTwoBoxes(int32_t relationMode, int32_t factionId, const Ogre::AxisAlignedBox& boxA,
                                 const Ogre::AxisAlignedBox& boxB, int32_t& countA, int32_t& countB) const {
    // The inner box B only counts soldiers that are also in A.
    auto count = [&](const Ogre::Vector3& position) {
        if (isInBox(boxA, position)) {
            ++countA;
            if (isInBox(boxB, position)) {
                ++countB;
            }
        }
    };
    for (const Character* character : mCharacters) {
        if (!character->isDead() && !character->isWounded() && isFactionActive(character->getFactionId()) &&
            matchesFactionRelation(relationMode, character->getFactionId(), factionId)) {
            count(character->getPosition());
        }
    }
    for (const VirtualCharacter* character : mVirtualCharacters) {
        if (!character->isDead() && matchesFactionRelation(relationMode, character->getFactionId(), factionId)) {
            count(character->getPosition());
        }
    }
}

// Appends to the list without clearing it. Virtual characters cannot be returned as characters, so
// a block holding only those adds nothing.
void WorldBlock::collectCharactersInBox(int32_t relationMode, int32_t factionId, const Ogre::AxisAlignedBox& box,
                                        std::vector<Character*>& characters) const {
    for (Character* character : mCharacters) {
        if (!character->isDead() && matchesFactionRelation(relationMode, character->getFactionId(), factionId) &&
            isInBox(box, character->getPosition())) {
            characters.push_back(character);
        }
    }
}

bool WorldBlock::isWithinGridDistance(const WorldBlock* other, int32_t steps) const {
    // The distance is the larger of the column and row differences: (4, 7) and (5, 9) are within 2
    // steps but not within 1. A block is within 0 steps of itself.
    return std::abs(mColumn - other->mColumn) <= steps && std::abs(mRow - other->mRow) <= steps;
}

bool WorldBlock::isNear(const WorldBlock* other, int32_t steps) const {
    // Steps are scaled to grid cells first: with a scale of 3, two steps reach 6 columns or rows.
    return isWithinGridDistance(other, steps * BlockGrid::getBlockRangeScale());
}

// The out value is written only on success. The vehicle must not be null, since a leader on foot
// has none and would match.
bool WorldBlock::findVirtualLeaderInVehicle(const Vehicle* vehicle, VirtualCharacter** leader) const {
    if (mActive) {
        return false;
    }
    for (VirtualCharacter* candidate : mVirtualLeaders) {
        if (candidate->getVehicle() == vehicle) {
            if (leader) {
                *leader = candidate;
            }
            return true;
        }
    }
    return false;
}

void WorldBlock::updateHitboxes(float dt) {
    mHitboxTimer -= dt;
    // The timer starts at 0, so the first update with a positive dt checks at once. After that a
    // check comes roughly each 2.0 of summed dt; the overrun is not carried over.
    if (mHitboxTimer >= 0.0f) {
        return;
    }
    for (auto& entry : mHitboxes) {
        Hitbox& hitbox = entry.second;
        for (VirtualCharacter* character : mVirtualCharacters) {
            hitbox.checkCharacter(character->getPerson(), character->getPosition());
        }
        for (Character* character : mCharacters) {
            hitbox.checkCharacter(character->getPerson(), character->getPosition());
        }
        // These are the registry's vehicles, not just those near this block, and each hitbox tests
        // them all.
        for (Vehicle* vehicle : mRegistry->getVehicles()) {
            hitbox.checkVehicle(vehicle);
        }
    }
    mHitboxTimer = 2.0f;
}

void WorldBlock::updateActive(float dt) {
    updateHitboxes(dt);
    mCharactersToRemove.clear();
    // A character's update may take it out of this block.
    for (size_t i = 0; i < mCharacters.size(); ++i) {
        // Indexing with the size read again each round survives changes to the list, which would
        // invalidate an iterator.
        Character* character = mCharacters[i];
        if (!character) {
            log("CHECK: block update, bad character");
            fatalError();
        }
        character->update(dt);
        if (character->isReadyForRemoval()) {
            // Deletion waits until the loop is over, because erasing here would shift the entries
            // still to be updated. The update itself must not delete the character, which is read
            // right after it.
            mCharactersToRemove.push_back(character);
        }
    }
    for (Character* character : mCharactersToRemove) {
        removeAndDeleteCharacter(character);
    }
    mCharactersToRemove.clear();
    // Runs last, so that removed characters no longer take part and the others collide at their
    // new positions.
    collideCharacters();
}

void WorldBlock::removeAndDeleteCharacter(Character* character) {
    // Fetched first, because the character must not be used once the match has removed it.
    Person* person = character->getPerson();
    mMatch->removeCharacter(character);
    mRegistry->deletePerson(person);
}

void WorldBlock::collideCharacters() {
    // Cleared before the early return, so that no vehicle pointers from an earlier update linger.
    mNearVehicles.clear();
    // Most blocks hold nobody to collide: their vehicles are not looked up.
    if (mCharacters.empty())
        return;
    mGrid->getVehiclesNearBlock(this, mNearVehicles, 2.0f);
    CharacterWorldCollisionHandler handler;
    handler.setStaticObjects(&mStaticObjects);
    for (size_t i = 0; i < mCharacters.size(); ++i) {
        Character* character = mCharacters[i];
        if (character->isInVehicle()) {
            continue;
        }
        // Each pair of soldiers meets once: a soldier tests those after him.
        handler.setCharacters(character->isDead() ? nullptr : &mCharacters);
        // A dead soldier was given no character list above, so he is tested against static objects
        // and vehicles only.
        handler.setVehicles(&mNearVehicles, nullptr);
        handler.setCharacter(character);
        handler.setFirstCharacterIndex(int32_t(i));
        handler.process();
        if (character->isOnGround()) {
            continue;
        }
        // Read after the handler has run, since a collision can move the soldier.
        const Ogre::Vector3 position = character->getPosition();
        Ogre::Vector3 normal = Ogre::Vector3::UNIT_Y;
        Platform* platform = nullptr;
        float ground = mGrid->getGroundHeightAndNormal(position, &normal, this, &platform);
        // Puts a soldier on the ground once it is within the prone height below him. If that
        // height were 0.5, a soldier at 10.3 over ground at 10 would be set to 10, while one at
        // 10.6 would stay in the air.
        if (position.y - Character::proneHeightFactor() <= ground) {
            // Without a platform under him, the world itself is what he stands on.
            GroundObject* object = platform ? static_cast<GroundObject*>(platform) : mGrid->getWorld();
            character->setGroundContact(true, Ogre::Vector3(position.x, ground, position.z), normal, object);
        }
    }
}

// Holds the block to one form of soldier: characters when active, virtual characters when not.
// Call it between conversions, because activate and deactivate mix both forms while they run.
void WorldBlock::checkIntegrity() const {
    if (mActive) {
        for (const Character* character : mCharacters) {
            if (character->getWorldBlock() != this) {
                log("worldblock, integrity: character world block doesn't match");
                fatalError();
            }
        }
        if (!mVirtualCharacters.empty() || !mVirtualLeaders.empty()) {
            log("worldblock, integrity: active but virtual characters or leaders exist");
            fatalError();
        }
        return;
    }
    for (const VirtualCharacter* character : mVirtualCharacters) {
        if (character->getWorldBlock() != this) {
            log("worldblock, integrity: virtual character world block doesn't match");
        }
    }
    for (const VirtualCharacter* leader : mVirtualLeaders) {
        if (leader->getWorldBlock() != this) {
            log("worldblock, integrity: virtual leader world block doesn't match");
            fatalError();
        }
    }
    if (!mCharacters.empty()) {
        log("worldblock, integrity: inactive but characters exist");
        fatalError();
    }
}

bool blocksWithinOneStep(const WorldBlock& a, const WorldBlock& b) {
    int32_t columnA, rowA, columnB, rowB;
    a.getGridIndex(columnA, rowA);
    b.getGridIndex(columnB, rowB);
    // Differences in 64 bits: grid indexes never come near the limits, but a
    // wrapped difference must not pass for a neighbour.
    int64_t columnStep = static_cast<int64_t>(columnB) - columnA;
    int64_t rowStep = static_cast<int64_t>(rowB) - rowA;
    // Both steps have to fit: (3, 3) and (4, 2) pass, (3, 3) and (5, 3) do not. A block passes
    // with itself.
    return columnStep >= -1 && columnStep <= 1 && rowStep >= -1 && rowStep <= 1;
}
