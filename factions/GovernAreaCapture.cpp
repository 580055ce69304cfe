/*
 * Settles who holds a base. updateCapture counts each faction's soldiers around the base, turns
 * the counts into shares and starts or cancels the countdown; updateCountdown runs it down and
 * picks the taker from those shares, so the capture step goes first. Both ask for a new countdown
 * or owner through requestCountdown and requestOwner, which hand the change to the interaction or,
 * without one, apply it here. A hand-over ends in changeOwner, which announces it, rewards the
 * soldiers in the zone, informs the metagame and the journal and has the win conditions checked.
 */
#include "factions/GovernArea.h"

#include "app/MatchSettings.h"
#include "config/RewardConfig.h"
#include "core/StringUtil.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/Item.h"
#include "items/ItemRules.h"
#include "network/Interaction.h"
#include "progression/Journal.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

// Counting the soldiers in the zone, the countdown and the hand-over.

namespace {

// Zones are counted over the blocks this many steps around the base's.
const int32_t ZONE_BLOCK_RANGE = 2;
// Used when the owner has exactly one base and its loss would end his match, or when nobody owns
// the base and the game lists exactly one such base.
const float LAST_BASE_CAPTURE_SECONDS = 25.0f;
const float CAPTURE_SECONDS = 10.0f;
// A share above this marks the base under attack when a capture starts.
const float ATTACK_SHARE = 0.5f;
// Even on a last base a faction needs some share to take it.
const float MIN_TAKING_SHARE = 0.001f;
// Holding a base this long before losing it rewards nobody; the full reward
// comes after REWARD_FULL_SECONDS.
const float REWARD_START_SECONDS = 60.0f;
const float REWARD_FULL_SECONDS = 300.0f;
const float CAPTURE_MESSAGE_PRIORITY = 0.75f;

// An id for which the registry has no faction counts as inactive.
bool isActiveFaction(const GameServices* game, int32_t id) {
    const Faction* faction = game->getRegistry().getFaction(id);
    return faction && faction->isActive();
}

// An id outside the list, -1 included, gets the default settings. They are static so that the
// returned reference outlives the call.
const FactionMatchSettings& factionSettings(const GameServices* game, int32_t id) {
    static const FactionMatchSettings DEFAULTS;
    const std::vector<FactionMatchSettings>& list = game->getMatchSettings().factions;
    return id >= 0 && size_t(id) < list.size() ? list[size_t(id)] : DEFAULTS;
}

// Calls the visit with each block of the 5 by 5 around the base's block.
template <typename Visit>
void forBlocksAround(const GameServices* game, const WorldBlock* centre, Visit visit) {
    // Without a block nothing is visited, so counts made through here stay 0.
    if (!centre)
        return;
    int32_t column = 0;
    int32_t row = 0;
    centre->getGridIndex(column, row);
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
    // Both ends are inclusive. Away from the world's edge a base in column 10 gives columns 8 to
    // 12.
    game->getBlockGrid().getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, ZONE_BLOCK_RANGE);
    for (int32_t r = firstRow; r <= lastRow; ++r) {
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            if (const WorldBlock* block = game->getBlockGrid().getBlock(c, r))
                visit(*block);
        }
    }
}

}  // namespace

void GovernArea::init(GameServices* owner, int32_t value) {
    game = owner;
    // Set and cleared together with the game, so a null game means that all three are null.
    grid = owner ? &owner->getBlockGrid() : nullptr;
    registry = owner ? &owner->getRegistry() : nullptr;
    id = value;
}

void GovernArea::collectCapturers() {
    capturers.clear();
    const int32_t factionCount = int32_t(game->getRegistry().getFactions().size());
    // An owner id past the last faction is treated like no owner, so every faction may capture.
    if (ownerId < 0 || ownerId >= factionCount) {
        // Open to every faction while nobody holds it.
        for (int32_t i = 0; i < factionCount; ++i)
            capturers.push_back(i);
        return;
    }
    const ObjectRegistry* registry = &game->getRegistry();
    for (int32_t i = 0; i < countOtherFactions(registry); ++i)
        capturers.push_back(otherFactionIndex(ownerId, i, registry));
}

void GovernArea::countZones() {
    const size_t factionCount = game->getRegistry().getFactions().size();
    // Sized anew in every step, so that a faction id can index both lists even after the number of
    // factions has changed.
    zoneCounts.assign(factionCount, 0);
    innerCounts.assign(factionCount, 0);
    for (size_t f = 0; f < factionCount; ++f) {
        // An inactive faction keeps a count of 0: it gets no share and does not enlarge the total
        // the others are divided by.
        if (!isActiveFaction(game, int32_t(f)))
            continue;
        forBlocksAround(game, worldBlock, [&](const WorldBlock& block) {
            // The same two counters go through all the blocks and gather the faction's sum for
            // both zones in one pass.
            block.countInTwoBoxes(SAME_FACTION, int32_t(f), captureZone, innerZone, zoneCounts[f], innerCounts[f]);
        });
    }
}

// Looks at whole blocks and not at the zone's box, so it also finds soldiers near the base who add
// nothing to a share.
int32_t GovernArea::countSoldiersAround(int32_t factionId) const {
    int32_t count = 0;
    forBlocksAround(game, worldBlock, [&](const WorldBlock& block) {
        count += block.countSoldiers(SAME_FACTION, factionId, true, true);
    });
    return count;
}

// The list is handed from block to block and not emptied here; the caller passes an empty one if
// he wants just this zone.
void GovernArea::collectCharactersInZone(int32_t factionId, std::vector<Character*>& out) const {
    forBlocksAround(game, worldBlock, [&](const WorldBlock& block) {
        block.collectCharactersInBox(SAME_FACTION, factionId, captureZone, out);
    });
}

float GovernArea::getCaptureDuration() const {
    // An owner with two bases loses one in 10 s. With exactly one base it takes 25 s if his
    // settings say he loses without bases, else 10 s as well.
    if (game->getBasesOwnedBy(ownerId).size() != 1)
        return CAPTURE_SECONDS;
    if (ownerId < 0 || factionSettings(game, ownerId).lose_without_bases)
        return LAST_BASE_CAPTURE_SECONDS;
    return CAPTURE_SECONDS;
}

bool GovernArea::isOnLastBaseWithoutSpawnPoints(int32_t owner) const {
    // Nobody can lose a match with a base nobody holds.
    if (owner < 0 || !game->getMatchSettings().lose_last_base_without_spawnpoints)
        return false;
    // Bases that cannot be captured do not save the owner: with three bases of which one is
    // capturable, the count is 1 and the test goes on to the spawn positions.
    int32_t capturableBases = 0;
    for (const GovernArea* base : game->getBasesOwnedBy(owner)) {
        if (base->isCapturable())
            ++capturableBases;
    }
    if (capturableBases != 1)
        return false;
    std::vector<Ogre::Vector3> positions;
    game->getSpawnPositions(owner, positions, false, false);
    return positions.empty();
}

int32_t GovernArea::getLeadingCapturer() const {
    // The answer when no capturer has a share above 0. Its share then reads as 0, which is below
    // CAPTURE_SHARE and lets finishCaptureStep cancel the capture.
    int32_t leader = ownerId >= 0 ? otherFactionIndex(ownerId, 0, game ? &game->getRegistry() : nullptr) : 0;
    float best = 0.0f;
    for (const auto& share : shares) {
        // The map runs from low to high ids and a later faction must be strictly better, so with
        // 0.4 for both faction 1 and faction 2 the answer is 1.
        if (share.first != ownerId && share.second > best) {
            best = share.second;
            leader = share.first;
        }
    }
    return leader;
}

void GovernArea::requestCountdown(float seconds) {
    if (Interaction* interaction = game->getRegistry().getInteraction())
        interaction->setBaseCountdown(this, seconds, false);
    else
        setCountdown(seconds);
}

void GovernArea::requestOwner(int32_t factionId) {
    if (Interaction* interaction = game->getRegistry().getInteraction())
        interaction->setBaseOwner(this, factionId, false);
    else
        changeOwner(factionId);
}

void GovernArea::updateCapture(float dt) {
    if (game && worldBlock) {
        switch (game->getMatchSettings().base_capture_system) {
        case BASE_CAPTURE_ANY:
            updateCaptureAny();
            break;
        case BASE_CAPTURE_SINGLE:
        case BASE_CAPTURE_ANY_CLOSEST:
            updateCaptureTargeted();
            break;
        default:
            break;
        }
    }
    // Grows in every capture system and also while nobody owns the base. changeOwner reads it for
    // the reward and sets it back to 0.
    heldTime += dt;
}

float GovernArea::startCaptureStep(int32_t& ownerInner) {
    underAttack = false;
    ownerOutnumbered = false;
    countZones();
    collectCapturers();
    int32_t total = 0;
    for (int32_t count : zoneCounts)
        total += count;
    // Needs countZones first: hasCountedOwner compares the owner's id with the size of the lists
    // filled there.
    ownerInner = hasCountedOwner() ? innerCounts[size_t(ownerId)] : 0;
    // An empty zone gives 1, so every share becomes 0 / 1 = 0 instead of a division by zero.
    return float(total > 0 ? total : 1);
}

bool GovernArea::hasCountedOwner() const {
    return ownerId >= 0 && size_t(ownerId) < zoneCounts.size();
}

// Runs after the capturers' shares are stored, because the leading capturer is picked from them.
void GovernArea::finishCaptureStep(float divisor, bool last) {
    if (hasCountedOwner())
        shares[ownerId] = float(zoneCounts[size_t(ownerId)]) / divisor;
    if (countdown < 0.0f)
        return;
    underAttack = true;
    // On a last base a fallen share does not cancel the capture; updateCountdown decides when the
    // time is up.
    if (last)
        return;
    const int32_t leader = getLeadingCapturer();
    // Keeping a capture is slightly easier than starting one. 13 of 20 soldiers are exactly 0.65,
    // which keeps a running countdown but does not start one; 14 of 20 start it and 12 of 20
    // cancel it.
    if (getShare(leader) < CAPTURE_SHARE)
        requestCountdown(-1.0f);
    else if (game->getBasesOwnedBy(ownerId).size() == 1 && countSoldiersAround(leader) > 0 &&
             countSoldiersAround(ownerId) == 0)
        requestCountdown(0.0f);
}

void GovernArea::updateCaptureAny() {
    const bool last = isOnLastBaseWithoutSpawnPoints(ownerId);
    int32_t ownerInner = 0;
    const float divisor = startCaptureStep(ownerInner);
    for (int32_t faction : capturers) {
        const float share = float(zoneCounts[size_t(faction)]) / divisor;
        shares[faction] = share;
        int32_t inner = innerCounts[size_t(faction)];
        if (inner > 0) {
            const Faction* other = game->getRegistry().getFaction(faction);
            // The offset helps only a faction that has someone in the inner zone. With 2 soldiers
            // there and an offset of 1 it reaches 3 and outnumbers an owner with 2.
            inner += other ? other->getDisableEnemySpawnpointsOffset() : 0;
            if (inner > ownerInner)
                ownerOutnumbered = true;
        }
        if (capturable && countdown < 0.0f) {
            // On a last base any active capturer starts the countdown, even with nobody in the
            // zone; elsewhere the share decides.
            if ((last && isActiveFaction(game, faction)) || share > CAPTURE_SHARE)
                requestCountdown(getCaptureDuration());
            // A share between the two limits raises the alarm without starting a capture, such as
            // 12 of 20 soldiers, which is 0.6.
            if (share > ATTACK_SHARE)
                underAttack = true;
        }
    }
    finishCaptureStep(divisor, last);
}

void GovernArea::updateCaptureTargeted() {
    int32_t ownerInner = 0;
    const float divisor = startCaptureStep(ownerInner);
    bool eligible = false;
    for (int32_t faction : capturers) {
        const float share = float(zoneCounts[size_t(faction)]) / divisor;
        shares[faction] = share;
        const Faction* other = game->getRegistry().getFaction(faction);
        // The share is stored before this test, so every capturer has one, but only an active
        // faction that has this base as its target can outnumber the owner or start a capture
        // here.
        if (!other || !other->isActive() || !other->isCaptureTarget(this))
            continue;
        if (innerCounts[size_t(faction)] > ownerInner)
            ownerOutnumbered = true;
        eligible = true;
        if (capturable && countdown < 0.0f && share > CAPTURE_SHARE)
            requestCountdown(getCaptureDuration());
    }
    finishCaptureStep(divisor, false);
    // With no such faction left the capture is called off. A countdown at exactly 0 is about to
    // hand the base over and is left alone.
    if (!eligible && countdown > 0.0f)
        requestCountdown(-1.0f);
}

void GovernArea::updateCountdown(float dt) {
    if (countdown < 0.0f || !game)
        return;
    countdown -= dt;
    // At one step a second a countdown of 10 stands at 0 after ten steps, which is not yet below
    // 0; the eleventh step settles the capture. The check at the top then keeps this from
    // happening twice.
    if (countdown >= 0.0f)
        return;
    const bool last = isOnLastBaseWithoutSpawnPoints(ownerId);
    for (const auto& share : shares) {
        const int32_t faction = share.first;
        if (faction == ownerId || game->hasZeroCapacity(faction) || !isActiveFaction(game, faction))
            continue;
        // The minimum keeps a faction with a share of 0 from taking a last base, where any larger
        // share will do.
        if (share.second >= MIN_TAKING_SHARE && (last || share.second >= CAPTURE_SHARE)) {
            requestOwner(faction);
            return;
        }
    }
    // A last base whose countdown runs out falls even if nobody stands in the zone: it goes to the
    // owner of the nearest foreign base.
    if (last) {
        if (const GovernArea* nearest = game->findNearestForeignBase(worldBlock, ownerId))
            requestOwner(nearest->getOwnerId());
    }
}

void GovernArea::changeOwner(int32_t newOwner) {
    const int32_t previous = ownerId;
    // Cleared before the test for a real change, so setting the same owner again also ends a
    // running capture. It leaves the held time as it was.
    countdown = -1.0f;
    ownerId = newOwner;
    if (newOwner == previous || !game)
        return;
    const Faction* owner = game->getRegistry().getFaction(newOwner);
    // A base that falls to nobody is not announced and rewards nobody.
    if (owner) {
        const int32_t playerFaction = game->getPlayerFactionId();
        // The first test wins: a faction with zero capacity gets the neutral text even if it is
        // the player's own.
        const char* key = game->hasZeroCapacity(newOwner)   ? "neutral captured a base"
                          : newOwner == playerFaction ? "we captured a base"
                                                      : "enemy captured a base";
        const Faction* listener = game->getRegistry().getFaction(playerFaction);
        std::string text = listener ? listener->getDialogueText(key) : std::string();
        replaceAll(text, "%faction_name", owner->getName());
        replaceAll(text, "%base_name", name);
        game->addCommanderMessage(text, Ogre::ColourValue::Black, -1.0f, CAPTURE_MESSAGE_PRIORITY);

        if (heldTime > REWARD_START_SECONDS) {
            // The reward grows evenly between the two limits: a base held for 180 s gives (180 -
            // 60) / 240 = 0.5 of it.
            const float factor = heldTime > REWARD_FULL_SECONDS
                                     ? 1.0f
                                     : (heldTime - REWARD_START_SECONDS) / (REWARD_FULL_SECONDS - REWARD_START_SECONDS);
            const bool target = worldBlock && owner->getAttackTargetBlock() == worldBlock;
            RewardPair reward = game->getContent().getRewardConfig().getReward(
                target ? RewardConfig::BASE_CAPTURE : RewardConfig::SIDE_BASE_CAPTURE);
            // Scaled once and then given in full to each soldier in the zone, not split among
            // them.
            reward.scale(factor);
            std::vector<Character*> capturersInZone;
            collectCharactersInZone(newOwner, capturersInZone);
            if (Interaction* interaction = game->getRegistry().getInteraction()) {
                for (Character* character : capturersInZone)
                    interaction->giveReward(character, reward, false);
            }
        }
    }
    // Has to come after the reward, which is computed from the time the previous owner held the
    // base.
    heldTime = 0.0f;
    if (MetaGameEvents* metagame = game->getMetaGameInterface())
        metagame->sendBaseOwnerChangeEvent(this, previous);
    if (Journal* journal = game->getJournal())
        journal->onBaseCapture(this);
    // Comes last, when the base already has its new owner, and is skipped in slave mode.
    if (!game->isSlaveMode())
        game->checkWinConditions();
}
