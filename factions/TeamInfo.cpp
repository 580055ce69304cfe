/*
 * Runs a squad around its leader, who must be set before update. Each update follows his squad
 * configuration, keeps the combat state, rescans for cover when the timer runs out or combat
 * begins, and lets the squad chat in calm times. A scan rebuilds the position slots from cover
 * near the leader or his move order and marks those that friendlies hold. Membership lives in two
 * places, the member list and the map of squad slots, and join and removeMember change both.
 */
#include "factions/TeamInfo.h"

#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "config/SquadConfig.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/Item.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"

#include <algorithm>

namespace {

// The low posture timer is set to this in combat and while the leader stands, and runs down while
// he crouches or lies outside combat.
const float LOW_POSTURE_TIME = 2.0f;
// The wait between two tries to start a conversation, counted anew from the end of combat.
const float CHATTER_INTERVAL = 5.0f;
const float SCAN_INTERVAL = 1.0f;
// The scan range at full daylight.
const float SCAN_RANGE = 40.0f;
// The cover search ahead of the leader reaches this share of the scan range.
const float SCAN_AHEAD_SHARE = 0.75f;
// Around a move order's target the search stays close.
const float MOVE_TARGET_SEARCH_RANGE = 6.0f;
// Combat events nearer than this to the squad's target are not the threat.
const float THREAT_MIN_DISTANCE = 10.0f;
// Without a combat event the threat is assumed this far ahead.
const float ASSUMED_THREAT_DISTANCE = 35.0f;
// A friendly this near (|dx| + |dz|) to a cover position occupies it.
const float SLOT_OCCUPANCY_RANGE = 2.0f;
// Without a soldier group the squad keeps combat this long.
const float DEFAULT_FIRE_OPEN_MIN_TIME = 8.0f;
const int32_t MOVE_ORDER_CHANNEL = 0;
// A vehicle with a driver slot must be faster than this for its crew to hold the vehicle dialogue.
const float MOVING_VEHICLE_SPEED = 0.01f;

const char* const VEHICLE_DIALOGUE = "vehicle dialogue 2 men";
const char* const DEFENCE_DIALOGUE = "defense dialogue 2 men";
const char* const QUIET_AREA_DIALOGUE = "wander dialogue 2 men";
const char* const WAR_WON_DIALOGUE = "peace dialogue 2 men";

// v normalised, or as it is when it has no length to speak of.
Ogre::Vector3 unitOrAsIs(const Ogre::Vector3& v) {
    // Avoids dividing by a length of zero. A move order to the leader's own position gives a zero
    // direction, and the assumed threat then lies on the target itself.
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

}  // namespace

void PositionSlot::reset() {
    position = Ogre::Vector3::ZERO;
    reference = Ogre::Vector3::ZERO;
    occupant = nullptr;
    shieldCover = false;
}

bool weaponMatchesSlotTag(int32_t tagId, const Weapon* weapon) {
    // A negative tag asks for nothing and accepts even a missing weapon; with any other tag a
    // missing weapon fails.
    if (tagId < 0)
        return true;
    return weapon && weapon->getSpec() && weapon->getSpec()->containsTagId(tagId);
}

TeamInfo::~TeamInfo() {
    mChatter.stop();
}

void TeamInfo::setGame(GameServices* game) {
    mGame = game;
    // updateChatter tests only the game before it uses these two, so the three have to change
    // together.
    mGrid = game ? &game->getBlockGrid() : nullptr;
    mRegistry = game ? &game->getRegistry() : nullptr;
    // Without an owner the chatter stops at its first line, so a squad that was given no game does
    // not talk.
    mChatter.setOwner(this);
}

void TeamInfo::update(float dt) {
    if (!mLeader) {
        log("CHECK: teaminfo update, bad leader");
        fatalError();
    }
    followLeaderConfig();
    // Comes before the scan, because entering combat forces a scan at once instead of waiting for
    // the timer.
    const bool enteredCombat = updateCombatState(dt);
    mScanTimer -= dt;
    if ((mScanTimer < 0.0f || enteredCombat) && mGame)
        scan();
    updateConversation(dt);
}

// A changed configuration is taken once the squad has emptied; a leader
// without a person gives none.
void TeamInfo::followLeaderConfig() {
    const Person* person = mLeader->getPerson();
    if (mSquadConfigIndex >= 0) {
        // Dropping the old configuration and taking a new one need separate updates: a change from
        // 3 to 5 gives -1 now and 5 on the next update at the earliest, and only with no members
        // left. Until then findBestSlot finds no slot.
        if (!person || person->getSquadConfigIndex() != mSquadConfigIndex)
            mSquadConfigIndex = -1;
    } else if (mMembers.empty() && person) {
        mSquadConfigIndex = person->getSquadConfigIndex();
    }
}

// True only in the update in which combat begins; false while it lasts and when it ends.
bool TeamInfo::updateCombatState(float dt) {
    const Ogre::Vector3& position = mLeader->getPosition();
    if (mInCombat) {
        mLowPostureTimer = LOW_POSTURE_TIME;
        // Refilled throughout combat, so no conversation can start before the full interval has
        // passed after it.
        mChatterTimer = CHATTER_INTERVAL;
        mCombatTimer -= dt;
        // Combat ends only when its minimum time is over and no combat event is near any more.
        // Without a game the time alone decides.
        if (mCombatTimer < 0.0f && !(mGame && mGame->getBlockGrid().findCombatEventNear(position)))
            mInCombat = false;
        return false;
    }
    if (mLeader->isCrouching() || mLeader->isCrouchMoving() || mLeader->isProne()) {
        if (mLowPostureTimer > 0.0f)
            mLowPostureTimer -= dt;
    } else {
        mLowPostureTimer = LOW_POSTURE_TIME;
    }
    int32_t faction = 0;
    int32_t value = 0;
    if (!mGame || !mGame->getBlockGrid().findCombatEventNear(position, &faction, &value))
        return false;
    mInCombat = true;
    const CharacterAiSpec* aiSpec = mSoldierGroup ? mSoldierGroup->getCharacterAiSpec() : nullptr;
    // Combat lasts at least this long, even if the event that began it is gone at once.
    mCombatTimer = aiSpec ? aiSpec->FIRE_OPEN_MIN_TIME : DEFAULT_FIRE_OPEN_MIN_TIME;
    mCombatEventFaction = faction;
    mCombatEventValue = value;
    // A dialogue breaks off as soon as combat begins.
    mChatter.stop();
    return true;
}

void TeamInfo::scan() {
    mScanTimer = SCAN_INTERVAL;
    // Darkness shortens the sight: a daylight factor of 0.5 gives a range of 20, and the search is
    // then centred 15 ahead of the leader.
    const float range = SCAN_RANGE * mGame->getDaylightFactor();
    const Ogre::Vector3& leaderPosition = mLeader->getPosition();
    mScanFriendlies.clear();
    gatherNearbyCharacters(leaderPosition, nullptr, &mScanFriendlies, range);

    const bool moveOrder = mLeader->isSquadCommandPressed(MOVE_ORDER_CHANNEL);
    // With a move order the squad looks for cover where it is going, in a small circle, and not
    // around where it is.
    const Ogre::Vector3 target = moveOrder ? mLeader->getSquadCommandTarget(MOVE_ORDER_CHANNEL) : leaderPosition;
    const Ogre::Vector3 centre =
        moveOrder ? target : leaderPosition + SCAN_AHEAD_SHARE * range * mLeader->getAimDirection();
    const float searchRange = moveOrder ? MOVE_TARGET_SEARCH_RANGE : range;
    mScanCandidates.clear();
    mGame->getBlockGrid().collectCoverCandidates(mLeader->getWorldBlock(), centre, mScanCandidates, searchRange,
                                                 nullptr, true);

    // Rebuilt from nothing in each scan, so occupants and cover from the last one do not linger.
    mPositionSlots.clear();
    const Ogre::Vector3 threat = findThreat(target, moveOrder);
    for (const StaticObject* candidate : mScanCandidates)
        collectCoverSpots(candidate, threat, mPositionSlots);

    for (PositionSlot& slot : mPositionSlots) {
        for (Character* friendly : mScanFriendlies) {
            // A soldier behind his own shield holds no squad position.
            const Weapon* weapon = friendly->getCurrentWeapon();
            if (weapon && weapon->hasShields())
                continue;
            // The sum of both axes counts, not the straight line: 1.5 along x and 1 along z make
            // 2.5 and leave the slot free. If several friendlies are near, the last one is kept as
            // the occupant.
            if (lengthXZManhattan(slot.position - friendly->getPosition()) < SLOT_OCCUPANCY_RANGE)
                slot.occupant = friendly;
        }
    }
}

// The nearest enemy fighting around the target, else a point ahead: along
// the move order, away from the wall the leader leans on, or where he faces.
Ogre::Vector3 TeamInfo::findThreat(const Ogre::Vector3& target, bool moveOrder) const {
    Ogre::Vector3 threat = Ogre::Vector3::ZERO;
    // A fight closer than the minimum distance says nothing about the direction to face, so it
    // does not count as the threat.
    if (mGame->getBlockGrid().findCombatEventInRing(target, threat, THREAT_MIN_DISTANCE, OTHER_FACTION,
                                                    mLeader->getFactionId(), 0.0f))
        return threat;
    Ogre::Vector3 ahead;
    if (moveOrder)
        ahead = unitOrAsIs(target - mLeader->getPosition());
    else if (mLeader->hasCoverObject())
        ahead = -mLeader->getWallDirection();
    else
        ahead = mLeader->getForward();
    return target + ASSUMED_THREAT_DISTANCE * ahead;
}

void TeamInfo::updateConversation(float dt) {
    if (mChatter.isRunning()) {
        mChatter.update(dt);
        return;
    }
    mChatterTimer -= dt;
    if (mChatterTimer >= 0.0f)
        return;
    // One draw for each interval: with a willingness of 0.3, about three tries in ten go on to
    // look for a dialogue.
    const float draw = randomRange(0.0f, 1.0f);
    const CharacterSpec* spec = mLeader->getCharacterSpec();
    if (spec && spec->WILLINGNESS_TO_CHAT > draw)
        updateChatter();
    // Restarted whether or not a dialogue began, so a failed try is not repeated in the next
    // update.
    mChatterTimer = CHATTER_INTERVAL;
}

void TeamInfo::updateChatter() {
    if (!mLeader || !mGame || mChatter.isRunning())
        return;
    const CharacterSpec* spec = mLeader->getCharacterSpec();
    const Person* person = mLeader->getPerson();
    const Vehicle* vehicle = mLeader->getVehicle();
    const VehicleSpec* vehicleSpec = vehicle ? vehicle->getSpec() : nullptr;
    std::string key;
    bool vehicleOnly = false;
    bool mustStayClose = false;
    // A vehicle with a driver slot counts only while it moves. The crew of a parked one falls
    // through to the cases below, as does a leader whose squad is dismounted.
    if (vehicle && !mLeader->isSquadDismounted() &&
        !(vehicleSpec && vehicleSpec->hasDriverSlot && !(vehicle->getVelocity().length() > MOVING_VEHICLE_SPEED))) {
        vehicleOnly = true;
        key = VEHICLE_DIALOGUE;
        if (vehicleSpec && spec) {
            for (const std::string& tag : vehicleSpec->tagNames) {
                const std::string tagged = key + " tag=" + tag;
                if (spec->texts.count(tagged + "0") > 0) {
                    key = tagged;
                    break;
                }
            }
        }
    } else if (person && person->getOrderClass() == Person::DEFEND_ORDER_CLASS) {
        mustStayClose = true;
        key = DEFENCE_DIALOGUE;
    } else if (isQuietBlock(*mGrid, *mRegistry, mLeader->getWorldBlock())) {
        key = QUIET_AREA_DIALOGUE;
    } else if (isOnlyActiveFaction(*mRegistry, mLeader->getFactionId())) {
        mustStayClose = true;
        key = WAR_WON_DIALOGUE;
    } else {
        return;
    }
    mChatter.setRequirements(vehicleOnly, mustStayClose);

    // A copy, because candidates are struck off while drawing and the squad itself must not
    // change.
    std::vector<Character*> candidates = mMembers;
    // The leader takes part only if the game reports no machine id for him.
    if (!mGame->getCharacterMachineId(mLeader))
        candidates.push_back(mLeader);
    size_t chosen = 0;
    while (!candidates.empty() && chosen < 2) {
        const size_t index = size_t(randomInt()) % candidates.size();
        Character* candidate = candidates[index];
        // Struck off before the tests, so each entry is tried at most once and the loop ends even
        // if nobody fits.
        candidates.erase(candidates.begin() + std::ptrdiff_t(index));
        // The first soldier chosen has nobody to be near to; the second must be close enough to
        // the first when the dialogue asks for it.
        if (!candidate || (vehicleOnly && !candidate->isInVehicle()) || (mustStayClose && !mChatter.canJoin(candidate)))
            continue;
        mChatter.addParticipant(candidate);
        ++chosen;
    }
    const int32_t count = spec ? spec->texts.count(key + "0") : 0;
    if (chosen != 2 || count < 1) {
        // Lets go of a single soldier already picked and clears the requirements set above.
        mChatter.stop();
        return;
    }
    mChatter.start(key, randomInt() % count);
}

void TeamInfo::setLeader(Character* leader) {
    mLeader = leader;
    const Person* person = leader ? leader->getPerson() : nullptr;
    // Taken at once, even if the squad still has members, unlike in followLeaderConfig. A leader
    // without a person, or none, leaves no configuration and no group.
    mSquadConfigIndex = person ? person->getSquadConfigIndex() : -1;
    mSoldierGroup = person ? person->getSoldierGroup() : nullptr;
}

int32_t TeamInfo::findMemberIndex(const Character* character) const {
    auto found = std::find(mMembers.begin(), mMembers.end(), character);
    return found == mMembers.end() ? -1 : int32_t(found - mMembers.begin());
}

void TeamInfo::join(Character* character) {
    // Listed twice, a member would count twice in the squad's size.
    if (!character || findMemberIndex(character) >= 0)
        return;
    mMembers.push_back(character);
    int32_t slot = findBestSlot(character);
    if (slot < 0) {
        log("WARNING, something wrong happening with joining to a squad");
        // The newcomer is already counted here, so the third member without a fitting slot gets
        // slot 3.
        slot = int32_t(mMembers.size());
    }
    mMemberSlots[character] = slot;
}

void TeamInfo::removeMember(Character* character) {
    auto found = std::find(mMembers.begin(), mMembers.end(), character);
    if (found != mMembers.end())
        mMembers.erase(found);
    // Frees the slot for the next to join. The others keep their slots, though their places in the
    // list may move down.
    mMemberSlots.erase(character);
}

// Takes the first free slot whose two weapon tags both match, so the order of the slots in the
// configuration is their priority.
int32_t TeamInfo::findBestSlot(const Character* character) const {
    if (mSquadConfigIndex == -1)
        return -1;
    if (!mLeader) {
        log("WARNING, getting best slot for character in team, no leader");
        return -1;
    }
    const SquadConfig* config = mGame ? mGame->getContent().getSquadConfig(mSquadConfigIndex) : nullptr;
    if (!config || !character)
        return -1;
    const Person* person = mLeader->getPerson();
    const int32_t limit = person ? person->getSquadSizeSetting() : -1;
    for (size_t i = 0; i < config->slots.size(); ++i) {
        // A size setting of 4 opens slots 0 to 3; a negative one sets no limit.
        if (limit >= 0 && int32_t(i) >= limit)
            return -1;
        if (isSlotTaken(int32_t(i)))
            continue;
        const SquadSlot& slot = config->slots[i];
        if (weaponMatchesSlotTag(slot.weapon1TagId, character->getPrimaryWeapon()) &&
            weaponMatchesSlotTag(slot.weapon2TagId, character->getSecondaryWeapon()))
            return int32_t(i);
    }
    return -1;
}

bool TeamInfo::isSlotTaken(int32_t index) const {
    for (const auto& entry : mMemberSlots)
        if (entry.second == index)
            return true;
    return false;
}

// Asks for the slot the character would get if he joined now. getSlotMargin asks for the one a
// member already has.
float TeamInfo::getJoinMargin(const Character* character) const {
    if (mSquadConfigIndex == -1)
        return -1.0f;
    const int32_t slot = findBestSlot(character);
    const Person* person = mLeader ? mLeader->getPerson() : nullptr;
    if (slot < 0 || !person)
        return -1.0f;
    return person->getSquadXpMargin(slot);
}

float TeamInfo::getSlotMargin(const Character* member) const {
    const Person* person = mLeader ? mLeader->getPerson() : nullptr;
    if (!person)
        return -1.0f;
    // A leader on a vehicle order, in a vehicle that takes his squad as driver only, gives no
    // margin for any member.
    if (person->getOrderClass() == Person::VEHICLE_ORDER_CLASS) {
        const Vehicle* vehicle = mLeader->getVehicle();
        if (vehicle && vehicle->getSpec() && vehicle->getSpec()->designated_squad_as_driver_only)
            return -1.0f;
    }
    if (mSquadConfigIndex == -1)
        return -1.0f;
    const int32_t slot = getMemberSlot(member);
    if (slot < 0)
        return -1.0f;
    return person->getSquadXpMargin(slot);
}

int32_t TeamInfo::getMemberSlot(const Character* member) const {
    // Looked up with find, since indexing the map would add an entry with slot 0 for a stranger.
    auto found = mMemberSlots.find(member);
    return found == mMemberSlots.end() ? -1 : found->second;
}

void TeamInfo::writeMembers(std::ostream& out) const {
    writeUInt32(out, uint32_t(mMembers.size()));
    // An empty entry is written as -1 and not left out, so that the number of ids matches the
    // count before them.
    for (const Character* member : mMembers)
        writeInt32(out, member ? member->getPersonId() : -1);
}

void TeamInfo::readMembers(std::istream& in) {
    mMembers.clear();
    uint32_t count = 0;
    readUInt32(in, count, false);
    // The count is the sender's word: only the ids the bytes hold are read.
    const std::streamsize idSize = 4;
    // A count of 1000 with 12 bytes left reads three ids and stops.
    for (uint32_t i = 0; i < count && bytesLeft(in) >= idSize; ++i) {
        int32_t personId = -1;
        readInt32(in, personId, false);
        // The id is already read at this point, so skipping it keeps the stream in step. Unknown
        // ids are dropped too, which can leave fewer members than the count.
        if (personId < 0 || !mGame)
            continue;
        if (Character* member = mGame->getRegistry().findCharacterByPersonId(personId))
            mMembers.push_back(member);
    }
}
