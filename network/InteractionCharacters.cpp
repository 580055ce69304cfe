/*
 * Applies changes to soldiers and to the players who control them, and turns each change into an
 * event that can be replayed. An operation records its event first, then stops if skipsApply says
 * so or if an object it needs is null, and otherwise passes the change to mGame or to the
 * character. The replay methods close the loop by handing an event's fields back to the same
 * operation with replaying set to true. Soldier events use the stream that characterBlockStream
 * picks, while the two player operations use mGlobalStream. The giveReward overloads record
 * nothing themselves and rely on awardXp and awardRp.
 */
#include "network/Interaction.h"

#include "app/ServerSettings.h"
#include "app/UserInitData.h"
#include "config/RewardConfig.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "network/EventFields.h"
#include "network/InteractionEvents.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

#include <cmath>

// Soldiers' experience, wounds, deaths, statistics and their players.

namespace {

// Awards this close to zero are neither recorded nor paid.
const float AWARD_EPSILON = 1e-6f;

}  // namespace

void Interaction::awardXp(Character* character, float amount, bool replaying) {
    // Returning before the record keeps empty awards out of the stream. The test is on the size of
    // the amount, so a penalty of -0.5 goes on while 0.0000005 is dropped.
    if (!character || std::fabs(amount) < AWARD_EPSILON)
        return;
    // Recorded ahead of the person check, so an award to a character without a person is still
    // handed to the stream even though nothing is paid below.
    record(characterBlockStream(character), replaying, AwardXpEvent{character, amount});
    if (skipsApply(replaying) || !mGame || !character->getPerson())
        return;
    RewardValue value;
    value.setAmount(amount);
    mGame->changeXp(character->getPerson(), character->getPosition(), value, 0.0f);
}

bool AwardXpEvent::replay(Interaction& to, GameServices&) const {
    to.awardXp(character, amount, true);
    return true;
}

void Interaction::awardRp(Character* character, float amount, bool replaying) {
    if (!character || std::fabs(amount) < AWARD_EPSILON)
        return;
    record(characterBlockStream(character), replaying, AwardRpEvent{character, amount});
    if (skipsApply(replaying) || !mGame || !character->getPerson())
        return;
    mGame->changeRp(character->getPerson(), character->getPosition(), amount);
}

bool AwardRpEvent::replay(Interaction& to, GameServices&) const {
    to.awardRp(character, amount, true);
    return true;
}

void Interaction::stunCharacter(Character* character, const Ogre::Vector3& direction, Person* cause,
                                bool replaying) {
    // The cause goes into the event only; the steps below do not use it.
    record(characterBlockStream(character), replaying, StunCharacterEvent{character, direction, cause});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    character->setStunned(true, direction);
    int32_t machineId = -1;
    MetaGameEvents* metaGame = mGame->getMetaGameInterface();
    if (metaGame && mGame->getCharacterMachineId(character, &machineId))
        metaGame->sendPlayerStunEvent(machineId);
}

bool StunCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.stunCharacter(character, direction, cause, true);
    return true;
}

void Interaction::woundCharacter(Character* character, const Ogre::Vector3& direction, Person* cause,
                                 bool replaying) {
    record(characterBlockStream(character), replaying, WoundCharacterEvent{character, direction, cause});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    character->setWounded(true, direction);
    int32_t machineId = -1;
    MetaGameEvents* metaGame = mGame->getMetaGameInterface();
    // The event is sent only when the lookup succeeds, so the -1 above stays unsent for a
    // character that has no machine id.
    if (metaGame && mGame->getCharacterMachineId(character, &machineId))
        metaGame->sendPlayerWoundEvent(machineId);
}

bool WoundCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.woundCharacter(character, direction, cause, true);
    return true;
}

void Interaction::unwoundCharacter(Character* character, Person* healer, bool replaying) {
    record(characterBlockStream(character), replaying, UnwoundCharacterEvent{character, healer});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    character->setWounded(false, Ogre::Vector3::ZERO);
    // The wound is already healed by now, so a missing healer skips only the reward and the
    // statistics.
    if (!healer)
        return;
    // Paid through the game's own giveReward, at the place of the healed character rather than the
    // healer's.
    mGame->giveReward(healer, character->getPosition(),
                      mGame->getContent().getRewardConfig().getReward(RewardConfig::FELLOW_UNWOUND), 0.0f);
    // Starting from null lets the loop below skip the slots that the call leaves unfilled.
    UserStats* records[4] = {};
    mGame->getUserStatsOfPerson(healer, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record)
            record->onUnwound(character);
    }
}

bool UnwoundCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.unwoundCharacter(character, healer, true);
    return true;
}

void Interaction::killCharacter(Character* character, bool forced, bool replaying) {
    record(characterBlockStream(character), replaying, KillCharacterEvent{character, forced});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    mGame->killCharacterForced(character, forced ? 1 : 0);
}

bool KillCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.killCharacter(character, forced, true);
    return true;
}

void Interaction::addCustomStat(Character* character, const std::string& tag, bool replaying) {
    record(characterBlockStream(character), replaying, AddCustomStatEvent{character, tag});
    if (skipsApply(replaying) || !character || !mGame)
        return;
    mGame->addUserStatsText(character, tag);
}

bool AddCustomStatEvent::replay(Interaction& to, GameServices&) const {
    to.addCustomStat(character, tag.get(), true);
    return true;
}

void Interaction::giveReward(Character* character, const RewardPair& reward, bool replaying) {
    // Callers that name no factor hand pairs scaled already: the base.
    giveReward(character, reward, 0.0f, replaying);
}

// The last flag has no name because it has no effect: both awards are made with replaying false.
// Each award records its own event with the final amount, so a reward needs no event of its own.
void Interaction::giveReward(Character* character, const RewardPair& reward, float factor, bool) {
    if (reward.xp.isEnabled())
        awardXp(character, reward.xp.getValue(factor), false);
    if (reward.rp.isEnabled()) {
        float rp = reward.rp.getValue(factor);
        // Scaling comes before the award so that the recorded amount is final. A value of 10 with
        // a multiplier of 1.5 is recorded as 15, and the replay passes 15 straight to awardRp
        // without scaling it again. A multiplier of 0 or less leaves the 10 as it is. XP is not
        // scaled here.
        if (mGame && mGame->getMatchSettings().rp_multiplier > 0.0f)
            rp = saturateToFinite(rp * mGame->getMatchSettings().rp_multiplier);
        awardRp(character, rp, false);
    }
}

void Interaction::setUserCharacter(int32_t machineId, Character* character, bool firstSpawn, bool replaying) {
    record(mGlobalStream, replaying, SetUserCharacterEvent{machineId, character, firstSpawn});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setUserControl(machineId, character, firstSpawn);
}

bool SetUserCharacterEvent::replay(Interaction& to, GameServices&) const {
    to.setUserCharacter(machineId, character, firstSpawn, true);
    return true;
}

void Interaction::updatePlayerData(int32_t machineId, const UserInitData& data, bool replaying) {
    // Only the faction and the colour of the data are recorded, which is why the replay has to
    // fill in the rest.
    record(mGlobalStream, replaying, UpdatePlayerDataEvent{machineId, data.faction_id, data.color});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->updateUserData(machineId, data);
}

bool UpdatePlayerDataEvent::replay(Interaction& to, GameServices& game) const {
    // With four user characters, ids 0 to 3 pass and 4 is logged and dropped. This must come
    // before the id is used to fetch the user's data.
    if (machineId < 0 || size_t(machineId) >= game.getUserCharacters().size()) {
        log("WARNING, updating player data, invalid machine id " + std::to_string(machineId));
        return true;
    }
    // Starts from the data the game already holds, so that the fields the event does not carry
    // keep their values when the two below are replaced.
    UserInitData data = game.getUserInitData(machineId);
    data.faction_id = factionId;
    data.color = colour;
    // The preset of -1 fails this check, so an event cut off before its faction changes nothing.
    if (factionId < 0 || size_t(factionId) >= game.getRegistry().getFactions().size()) {
        log("WARNING, updating player data, invalid faction id " + std::to_string(factionId));
        return true;
    }
    to.updatePlayerData(machineId, data, true);
    return true;
}
