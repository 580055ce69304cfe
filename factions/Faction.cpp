/*
 * Holds a faction's orders, capturable bases, ranks and soldier groups. init must come before the
 * rest, since it binds the game and adds the group with id 0 that the dialogue texts come from. An
 * attack target feeds two things: the message to the local player, and, under BASE_CAPTURE_SINGLE,
 * the list that updateCapturableBases builds and isCaptureTarget searches. Ranks sit in a map
 * sorted by threshold, and the lookups by xp and by position rely on that order.
 */
#include "factions/Faction.h"

#include "ai/BaseProximity.h"
#include "app/MatchSettings.h"
#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/geometry/Directions.h"
#include "factions/CallRequest.h"
#include "factions/FactionController.h"
#include "factions/GovernArea.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/Item.h"
#include "items/Vehicle.h"
#include "world/WorldBlock.h"

#include <algorithm>
#include <iterator>

namespace {

const char* const NEW_ATTACK_ORDERS_KEY = "new attack orders";
const float ATTACK_ORDERS_DISPLAY_TIME = 7.0f;
const float ATTACK_ORDERS_PRIORITY = 0.75f;

}  // namespace

Faction::Faction() : mCommanderSettings(new CommanderSettings()) {}
Faction::~Faction() {
    // A request lets go of its requester before the faction's other parts go.
    clearCallRequests();
}

void Faction::init(GameServices* game) {
    mGame = game;
    mGrid = game ? &game->getBlockGrid() : nullptr;
    addSoldierGroup(0, "default");
    mController.reset(new FactionController());
    mController->bind(mGrid, this);
    // Orders given to the controller thus reach this faction at once and are not written to its
    // stream.
    mController->setApplying(true);
    mController->setRecording(false);
    mRanks.clear();
    clearCallRequests();
    mActive = true;
}

void Faction::reset() {
    mAttackStartBlock = nullptr;
    mAttackTargetBlock = nullptr;
    // Zeroes the counts but keeps the size set by initBlockValues.
    std::fill(mKnownSoldierCounts.begin(), mKnownSoldierCounts.end(), 0);
    mCallIdleTime = 0.0f;
    mUsableSpawnPoints.clear();
    mUsableMobileSpawnPoints.clear();
    mFriendlyVehicles.clear();
    mSpottedEnemyVehicles.clear();
    mLostEnemyVehicles.clear();
    mCapturableBases.clear();
    mCommsEnabled = true;
    mSoldierSpawnability = true;
    mActive = true;
    mCapacityFlag = false;
    mMarkers.clear();
}

std::string Faction::getDialogueText(const std::string& key) const {
    auto found = mSoldierGroups.find(0);
    if (found == mSoldierGroups.end())
        return std::string();
    CharacterSpec* spec = found->second->getCharacterSpec();
    return spec ? spec->texts.getRandom(key) : std::string();
}

void Faction::setAttackTarget(WorldBlock* block) {
    // Kept for the comparison at the end, which decides whether the metagame is told. The new
    // target is stored even when there is no game.
    WorldBlock* previous = mAttackTargetBlock;
    mAttackTargetBlock = block;
    if (!mGame)
        return;
    // This does not look at the previous target, so giving the same block again repeats the
    // message but sends no event.
    if (block && mAttackStartBlock && mGame->getPlayerFactionId() == mIndex) {
        // Points from the target back to the start: a start at x = 10 and a target at x = 0 give
        // +x, the side the attack comes from. Height is dropped because only the compass direction
        // matters.
        Ogre::Vector3 direction = mAttackStartBlock->getCenter() - block->getCenter();
        direction.y = 0.0f;
        // Start and target may be the same block; the direction then stays zero instead of being
        // scaled.
        if (direction.length() > 1e-8f)
            direction.normalise();
        if (mGame->isMapFlipped())
            direction = -direction;
        const std::string word = mGame->getText(compassName(direction), true);
        std::string text = getDialogueText(NEW_ATTACK_ORDERS_KEY);
        const GovernArea* base = block->getGovernArea();
        // A target outside every base still has its placeholder replaced, with empty text.
        replaceAll(text, "%base_name", base ? base->getName() : std::string());
        replaceAll(text, "%direction", word);
        // The display would place the message at the target; the server's
        // display has no place for it.
        mGame->addCommanderMessage(text, Ogre::ColourValue::Black, ATTACK_ORDERS_DISPLAY_TIME,
                                   ATTACK_ORDERS_PRIORITY);
    }
    if (block != previous) {
        if (MetaGameEvents* metagame = mGame->getMetaGameInterface())
            metagame->sendAttackChangeEvent(this, block ? block->getGovernArea() : nullptr);
    }
}

void Faction::updateCapturableBases() {
    // Cleared before the early return, so a faction without a game or without capacity ends with
    // an empty list rather than the previous one.
    mCapturableBases.clear();
    // A faction without soldiers may capture nothing.
    if (!mGame || mGame->hasZeroCapacity(mIndex))
        return;
    const MatchSettings& match = mGame->getMatchSettings();
    switch (match.base_capture_system) {
    case BASE_CAPTURE_ANY:
        for (GovernArea* base : mGame->getBasesByRelation(OTHER_FACTION, mIndex)) {
            if (base->isCapturable())
                mCapturableBases.push_back(base);
        }
        break;
    // Gives at most one base; no target, or a target block without a base, leaves the list empty.
    case BASE_CAPTURE_SINGLE:
        if (mAttackTargetBlock && mAttackTargetBlock->getGovernArea())
            mCapturableBases.push_back(mAttackTargetBlock->getGovernArea());
        break;
    case BASE_CAPTURE_ANY_CLOSEST:
        selectFrontBases(mGame->getBasesByRelation(OTHER_FACTION, mIndex), mGame->getBasesOwnedBy(mIndex),
                         mCapturableBases, match.base_capture_system_margin);
        break;
    default:
        break;
    }
}

bool Faction::isCaptureTarget(const GovernArea* base) const {
    // Compares pointers against the list as of the last updateCapturableBases, so a target changed
    // since then does not show here yet.
    for (const GovernArea* target : mCapturableBases) {
        if (target == base)
            return true;
    }
    return false;
}

void Faction::setNames(const std::string& name, const std::string& secondName) {
    mName = name;
    mSecondName = secondName;
}

std::string Faction::getStateIcon(const std::string& key) const {
    auto found = mStateIcons.find(key);
    return found != mStateIcons.end() ? found->second : std::string();
}

void Faction::addRank(const FactionRank& rank) {
    mRanks[rank.xp] = rank;
}

const FactionRank& Faction::findRank(float xp, int32_t* count) const {
    // Only a faction that was never configured has no ranks.
    static const FactionRank NO_RANK;
    int32_t below = 0;
    const FactionRank* found = mRanks.empty() ? &NO_RANK : &mRanks.begin()->second;
    // Walks up the thresholds and stops at the first one above xp. With thresholds 0, 100 and 500,
    // an xp of 150 gives the rank at 100 and a count of 2; an xp of -1 gives the rank at 0 and a
    // count of 0.
    for (const auto& entry : mRanks) {
        if (entry.first > xp)
            break;
        found = &entry.second;
        ++below;
    }
    if (count)
        *count = below;
    return *found;
}

int32_t Faction::getRankIndex(float xp) const {
    int32_t count = 0;
    findRank(xp, &count);
    return count;
}

float Faction::getRankXp(int32_t position) const {
    if (mRanks.empty())
        return 0.0f;
    // Handled first, so the cast to size_t below sees no negative position. With thresholds 0, 100
    // and 500, position 0 or 1 gives 0, position 2 gives 100, and 3 or more gives 500.
    if (position <= 1)
        return mRanks.begin()->first;
    if (size_t(position) >= mRanks.size())
        return mRanks.rbegin()->first;
    return std::next(mRanks.begin(), position - 1)->first;
}

void Faction::initBlockValues(int32_t blockCount) {
    // A negative count must become 0 before the cast, which would otherwise turn it into a huge
    // size.
    mKnownSoldierCounts.assign(size_t(blockCount > 0 ? blockCount : 0), 0);
}


SoldierGroup* Faction::getSoldierGroup(int32_t id) const {
    auto found = mSoldierGroups.find(id);
    if (found != mSoldierGroups.end())
        return found->second.get();
    // The known groups are logged first to help find the wrong id. No value is returned after
    // fatalError, so it must not come back.
    log("ERROR, getting soldier group with id " + std::to_string(id) + ", not found, groups " +
        std::to_string(mSoldierGroups.size()));
    for (const auto& group : mSoldierGroups)
        log("id=" + std::to_string(group.first) + ", name=" + group.second->getName());
    fatalError();
}

int32_t Faction::findSoldierGroupId(const std::string& name) const {
    // Goes by ascending id, so of several groups sharing a name the lowest id is returned.
    for (const auto& group : mSoldierGroups)
        if (group.second->getName() == name)
            return group.first;
    return -1;
}
