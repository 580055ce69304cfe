/*
 * Pays out experience (XP) and job points (RP) for kills and takes the RP price of calls. Rewards
 * pass through giveReward into changeXp and changeRp, which apply the multipliers and limits,
 * store the new value on the person and show the local player the change. A kill with sharing
 * first pays a driver or shield bearer in shareKillReward, then the killer with what is left. User
 * statistics are updated alongside, through up to four records that may each be null.
 */
#include "game/Game.h"

#include "app/headless/AuralManagerInterface.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/StringUtil.h"
#include "definitions/WeaponSpec.h"
#include "factions/CallRequest.h"
#include "factions/Faction.h"
#include "items/CallSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/WorldBlock.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const char* const PROMOTION_TEXT_KEY = "player promotion";
const char* const RANK_NAME_TAG = "%rank_name";
const int32_t PROMOTION_SOUND = 72;
// XP are shown to players in ten-thousandths.
const float XP_DISPLAY_SCALE = 10000.0f;
// A teammate with a shielded weapon this close (|dx| + |dz|) shares a kill.
const float SHIELD_SHARE_RANGE = 8.0f;
// The shield bearer receives this fraction of the reward and the killer's own reward is scaled by
// it too.
const float SHIELD_SHARE = 0.5f;

}  // namespace

// The two halves of the pair are independent. The factor reaches the RP value as it is, while
// changeXp caps it at 1.
void Game::giveReward(Person* person, const Ogre::Vector3& position, const RewardPair& pair, float factor) {
    if (pair.xp.isEnabled())
        changeXp(person, position, pair.xp, factor);
    if (pair.rp.isEnabled()) {
        float amount = pair.rp.getValue(factor);
        // The match multiplier raises or lowers gains only; a penalty is charged at its plain
        // value.
        if (amount > 0.0f)
            amount = saturateToFinite(amount * matchSettings.rp_multiplier);
        changeRp(person, position, amount);
    }
}

void Game::changeXp(Person* person, const Ogre::Vector3& position, const RewardValue& value, float factor) {
    if (!person) {
        log("CHECK: authority change, bad person");
        fatalError();
    }
    const float gain = saturateToFinite(value.getValue(std::min(factor, 1.0f)) * matchSettings.xp_multiplier);
    // Only an infinite amount replayed from a stream times 0 gives it; it
    // would stay in the person for good.
    if (std::isnan(gain))
        return;
    const float previous = person->getAuthority();
    // Read before setAuthority, because the promotion test below compares the highest authority
    // before and after the change.
    const float previousMax = person->getMaxAuthorityReached();
    Faction* faction = objectRegistry->getFaction(person->getFactionId());
    // The limits apply in order: rank floor, then group maximum, so the maximum wins if they
    // conflict. For example, with 0.35 held and a rank threshold of 0.3, a loss of 0.1 ends at
    // 0.3, not at 0.25.
    float updated = saturateToFinite(previous + gain);
    // A loss never takes a soldier below his rank.
    if (faction)
        updated = std::max(updated, faction->getRankThreshold(previous));
    const SoldierGroup* group = person->getSoldierGroup();
    // A negative maximum means that the group sets no limit.
    if (group && group->getMaxXp() >= 0.0f)
        updated = std::min(updated, group->getMaxXp());
    person->setAuthority(updated);

    const Character* player = getPlayerCharacter();
    const bool localPlayer = player && player->getPerson() == person;
    // Comparing the highest authority ever reached, not the current one, keeps a soldier who loses
    // XP and earns it back from being promoted twice for the same rank.
    if (faction &&
        faction->getRankThreshold(person->getMaxAuthorityReached()) > faction->getRankThreshold(previousMax)) {
        if (localPlayer) {
            std::string text = faction->getDialogueText(PROMOTION_TEXT_KEY);
            replaceAll(text, RANK_NAME_TAG, faction->getRankName(updated));
            addCommanderMessage(text, Ogre::ColourValue::Black, -1.0f, 1.0f);
            if (auralManager)
                auralManager->playSound(PROMOTION_SOUND, 1.0f);
        }
        Character* character = objectRegistry->findCharacterOfPerson(person);
        if (character && objectRegistry->getInteraction())
            objectRegistry->getInteraction()->giveReward(
                character, contentTables->getRewardConfig().getReward(RewardConfig::PROMOTION), false);
    }
    // Shows the change after all limits, not the requested gain: a rise of 0.0012 appears as 12
    // XP, and a gain wholly cut off by the group maximum as 0.
    if (localPlayer)
        showFloatingNumber(position, " XP", (updated - previous) * XP_DISPLAY_SCALE);
    UserStats* records[4];
    getUserStatsOfPerson(person, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record)
            record->addRankProgression(saturateToFinite(updated - previous));
    }
}

void Game::changeRp(Person* person, const Ogre::Vector3& position, float amount) {
    if (!person) {
        log("CHECK: job point change, bad person");
        fatalError();
    }
    const float previous = person->getJobPoints();
    float updated = saturateToFinite(previous + amount);
    // Written as a negated comparison so that NaN ends at zero as well as negative totals. With 50
    // points, a charge of 80 leaves 0 and shows a change of -50.
    if (!(updated > 0.0f))
        updated = 0.0f;
    // As with the group limit below, a negative value switches the limit off. The lower of the two
    // active limits holds.
    if (matchSettings.max_rp >= 0.0f)
        updated = std::min(updated, matchSettings.max_rp);
    const SoldierGroup* group = person->getSoldierGroup();
    if (group && group->getMaxRp() >= 0.0f)
        updated = std::min(updated, group->getMaxRp());
    person->setJobPoints(updated);
    const Character* player = getPlayerCharacter();
    if (player && player->getPerson() == person)
        showFloatingNumber(position, " RP", updated - previous);
}

// For a hostile victim the reward grows with his authority, which is passed as the factor. A
// friendly victim uses the other pair with factor 0 and counts as a team kill.
void Game::rewardKill(Character* victim, Person* killer, const RewardPair& enemyPair, const RewardPair& friendlyPair,
                      uint8_t flag) {
    if (!killer || !victim)
        return;
    UserStats* records[4];
    getUserStatsOfPerson(killer, &records[0], &records[1], &records[2], &records[3], true);
    if (isHostileForScore(killer, victim)) {
        giveReward(killer, victim->getPosition(), enemyPair, victim->getAuthority());
        for (UserStats* record : records) {
            if (record)
                record->onKill(victim, flag != 0);
        }
        return;
    }
    giveReward(killer, victim->getPosition(), friendlyPair, 0.0f);
    for (UserStats* record : records) {
        if (record)
            record->onTeamKill();
    }
}

// The share is settled first because it decides how much the killer keeps. The factor stays 1
// unless a shield bearer was paid, and then drops to 0.5. Team kills are never shared.
void Game::rewardKillWithShare(Character* victim, Person* killer, const RewardPair& enemyPair,
                               const RewardPair& friendlyPair) {
    if (!killer || !victim)
        return;
    if (!isHostileForScore(killer, victim)) {
        rewardKill(victim, killer, enemyPair, friendlyPair, 0);
        return;
    }
    float factor = 1.0f;
    shareKillReward(killer, factor, enemyPair, victim->getAuthority());
    RewardPair share = enemyPair;
    share.scale(factor);
    rewardKill(victim, killer, share, friendlyPair, 0);
}

void Game::shareKillReward(Person* killer, float& factor, const RewardPair& pair, float victimAuthority) {
    Character* shooter = objectRegistry->findCharacterOfPerson(killer);
    if (!shooter)
        return;
    // A shooter in a vehicle ends the search here, whether or not a driver is paid. A living
    // driver other than the shooter gets the whole pair, and the killer's factor is left at 1.
    if (Vehicle* vehicle = shooter->getVehicle()) {
        Character* driver = vehicle->getDriver();
        if (driver && driver != shooter && !driver->isDead())
            giveReward(driver->getPerson(), driver->getPosition(), pair, victimAuthority);
        return;
    }
    WorldBlock* block = killer->getWorldBlock();
    if (!block)
        return;
    const Ogre::Vector3 position = shooter->getPosition();
    // Only soldiers in the killer's own block are candidates, so a closer one across the block
    // border gets nothing. The first match ends the loop: at most one teammate shares.
    for (Character* mate : block->getCharacters()) {
        if (mate == shooter || mate->isDead() || mate->getFactionId() != killer->getFactionId())
            continue;
        const Weapon* weapon = mate->getCurrentWeapon();
        if (!weapon || !weapon->getSpec() || weapon->getSpec()->shields.empty())
            continue;
        // The distance is the sum of both ground axes: 5 along x and 4 along z give 9 and are too
        // far, though the straight line is about 6.4.
        if (lengthXZManhattan(mate->getPosition() - position) > SHIELD_SHARE_RANGE)
            continue;
        factor = SHIELD_SHARE;
        RewardPair half = pair;
        half.scale(SHIELD_SHARE);
        giveReward(mate->getPerson(), mate->getPosition(), half, victimAuthority);
        return;
    }
}

void Game::requestCall(const Ogre::Vector3& position, int32_t callIndex, Character* character, int32_t factionId) {
    if (callIndex < 0)
        return;
    CallSpec* spec = contentTables->getCallSpec(callIndex);
    if (!spec) {
        log("WARNING, trying to request an unknown call, index " + std::to_string(callIndex));
        return;
    }
    // Both the index and the faction come from a client's request.
    Faction* faction = objectRegistry->getFaction(factionId);
    if (!faction) {
        log("WARNING, trying to request a call for an unknown faction, id " + std::to_string(factionId));
        return;
    }
    // The character is optional. Without one the call is still placed, but nobody is charged and
    // no statistics change.
    Person* person = character ? character->getPerson() : nullptr;
    std::unique_ptr<CallRequest> request(new CallRequest(objectRegistry->getIds().callRequests));
    request->start(this, faction, position, spec, person);
    // Ownership moves to the faction here, so the request must not be touched afterwards.
    faction->addCallRequest(std::move(request));
    if (!person)
        return;
    if (spec->consumeRp)
        changeRp(person, character->getPosition(), -spec->getBuyPrice());
    UserStats* records[4];
    getUserStatsOfCharacter(character, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record)
            record->countCallRequest();
    }
}
