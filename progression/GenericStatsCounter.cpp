/*
 * Counts game events against the criteria of one definition and moves through its levels as the
 * targets are met. An event handler stops early when no level is left, raises the count of every
 * criterion in its own list that accepts the event, and then calls checkLevelComplete once, which
 * gives the rewards and raises mLevel. The handlers share mCounts, which has one slot per ordered
 * criterion and is addressed by the criterion's index. Saving and loading, as XML or as a stream,
 * match counts to criteria by position alone.
 */
#include "progression/GenericStatsCounter.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/PlatformService.h"
#include "app/headless/VisualHudInterface.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "progression/Journal.h"
#include "progression/StatsCounterConfig.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

// The state flag a surrendering soldier carries.
const int32_t SURRENDERING_STATE_FLAG = 11;

// Group -1 accepts every kill, even one without a character; any other group needs a character
// that belongs to it.
bool passesGroup(int32_t group, const Character* character) {
    return group == -1 || (character && character->getSoldierGroupId() == group);
}

// A stealth criterion refuses a kill made during an alarm and the kill of a surrendering soldier.
// With no alarm and no character it passes.
bool passesStealth(bool stealth, bool alarm, const Character* character) {
    if (!stealth)
        return true;
    return !alarm && !(character && character->isStateFlagSet(SURRENDERING_STATE_FLAG));
}

// Negative entries never match: a list of only -1 matches no vehicle.
bool passesVehicles(const std::vector<int32_t>& vehicles, const Vehicle* vehicle) {
    // An empty list places no condition on the vehicle, so even a null vehicle passes.
    if (vehicles.empty())
        return true;
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    // Without a spec there is no index to compare, so a list with entries cannot match.
    if (!spec)
        return false;
    for (int32_t index : vehicles) {
        if (index >= 0 && index == spec->getIndex())
            return true;
    }
    return false;
}

std::string vehicleKey(const Vehicle* vehicle) {
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    return spec ? spec->key : std::string();
}

std::string groupText(const Character* character) {
    return std::to_string(character ? character->getSoldierGroupId() : -1);
}

// The search goes on behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. The pattern must not be empty, because an empty one is found at every
// position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Every ordered criterion gets a count starting at 0. The definition is held by pointer, not
// copied.
GenericStatsCounter::GenericStatsCounter(const StatsCounterConfig& definition)
    : mDefinition(&definition), mCounts(definition.orderedCriteria.size(), 0) {}

// The first criterion's target list decides how many levels can be reached: with 3 targets, levels
// 0, 1 and 2 have a next one and level 3 has none. A definition without criteria has no next
// level, so its counter ignores all events.
bool GenericStatsCounter::hasNextLevel() const {
    const std::vector<StatsCounterCriteria*>& ordered = mDefinition->orderedCriteria;
    return !ordered.empty() && mLevel < int32_t(ordered.front()->targets.size());
}

// An index outside mCounts is ignored.
void GenericStatsCounter::addCount(int32_t index) {
    if (index >= 0 && size_t(index) < mCounts.size())
        addSaturated(mCounts[size_t(index)], 1);
}

// Brings a loaded level into the definition's range: with 3 levels, 7 becomes 3 and -2 becomes 0.
void GenericStatsCounter::clampLevel() {
    mLevel = std::max<int32_t>(0, std::min<int32_t>(mLevel, int32_t(mDefinition->levels.size())));
}

// Counts are not reset between levels, so targets are running totals: with targets 10 and 25, the
// second level needs 15 more events after the first. One call completes at most one level. If the
// counts already meet the following target too, that level waits for the next event that gets
// here.
void GenericStatsCounter::checkLevelComplete() {
    if (!hasNextLevel())
        return;
    for (const StatsCounterCriteria* criteria : mDefinition->orderedCriteria) {
        if (mCounts[size_t(criteria->index)] < criteria->targets[size_t(mLevel)])
            return;
    }
    logVerbose("achievement level complete");
    UserStats* stats = getStats();
    GameServices* game = getGame();
    // Rewards are for the local player's record alone. Other records, and a counter without stats
    // or game, still go up a level below, but silently.
    if (stats && game && stats->isLocalPlayer() && size_t(mLevel) < mDefinition->levels.size()) {
        const StatsCounterLevel& level = mDefinition->levels[size_t(mLevel)];
        Visual::HudInterface* hud = game->getHud();
        logVerbose("notification.m_image: " + level.notificationImage);
        // The image and the title need a display; the sound, the platform achievement and the
        // journal key are handled without one.
        if (!level.notificationImage.empty() && hud)
            hud->showKillStreak(level.notificationImage, "none.png", -1.0f);
        // A negative sound number means that the level plays nothing.
        if (level.notificationSound >= 0) {
            if (Aural::ManagerInterface* aural = game->getAuralManager())
                aural->playSound(level.notificationSound, 1.0f, 0.0f);
        }
        logVerbose("rank.m_title: " + level.rankTitle);
        if (!level.rankTitle.empty() && hud) {
            hud->showNotification(replaceAll(game->getText("Rank challenge completed", true), "%rank_title",
                                             level.rankTitle),
                                  -1.0f, false);
        }
        if (!level.platformAchievementId.empty())
            PlatformService::setAchievement(level.platformAchievementId, level.rankTitle);
        if (!level.journalKey.empty()) {
            if (Journal* journal = game->getJournal())
                journal->complete(level.journalKey);
        }
    }
    // This comes last because mLevel is the index of the level being completed in both the targets
    // and the rewards above.
    ++mLevel;
}

// Once the last level is complete the counts stand still, since the handlers return before
// counting.
void GenericStatsCounter::onVehicleDestroyed(const Vehicle* vehicle) {
    if (!hasNextLevel())
        return;
    const int32_t owner = vehicle ? vehicle->getOwnerId() : -1;
    const int32_t own = getGame() ? getGame()->getPlayerFactionId() : 0;
    const std::string line = "vehicle destroy, " + vehicleKey(vehicle) + " owned by " + std::to_string(owner);
    bool approved = false;
    for (const VehicleDestroyCriteria& criteria : mDefinition->vehicleDestroyCriteria) {
        // Ownership is compared by faction id alone, so any owner other than the player's faction
        // counts as an enemy.
        const bool relation = criteria.ownerRelation == VehicleDestroyCriteria::OWNER_ANY ||
                              (criteria.ownerRelation == VehicleDestroyCriteria::OWNER_ENEMY && owner != own) ||
                              (criteria.ownerRelation == VehicleDestroyCriteria::OWNER_FRIENDLY && owner == own);
        // The loop does not stop at the first match: a vehicle that fits two criteria raises both
        // counts.
        if (passesVehicles(criteria.vehicles, vehicle) && relation) {
            logVerbose(line + " approved");
            addCount(criteria.index);
            approved = true;
        }
    }
    if (!approved)
        logVerbose(line + " not approved");
    // Checking after the loop lets one event raise several counts before they are compared with
    // the targets.
    checkLevelComplete();
}

// Who owns the vehicle plays no part here, unlike for destroyed ones.
void GenericStatsCounter::onVehicleSpotted(const Vehicle* vehicle) {
    if (!hasNextLevel())
        return;
    for (const VehicleSpotCriteria& criteria : mDefinition->vehicleSpotCriteria) {
        if (passesVehicles(criteria.vehicles, vehicle)) {
            logVerbose("vehicle spot, " + vehicleKey(vehicle) + " approved");
            addCount(criteria.index);
        }
    }
    checkLevelComplete();
}

void GenericStatsCounter::onKill(const Character* killed, bool alarm) {
    if (!hasNextLevel())
        return;
    for (const KillCriteria& criteria : mDefinition->killCriteria) {
        if (passesGroup(criteria.soldierGroup, killed) && passesStealth(criteria.stealth, alarm, killed)) {
            logVerbose("kill, " + groupText(killed) + " alarm=" + (alarm ? "1" : "0") + " approved");
            addCount(criteria.index);
        }
    }
    checkLevelComplete();
}

void GenericStatsCounter::onKillByStab(const Character* killed, bool alarm) {
    if (!hasNextLevel())
        return;
    const std::string line = "kill by stab, " + groupText(killed) + " alarm=" + (alarm ? "1" : "0");
    logVerbose(line);
    for (const KillCriteria& criteria : mDefinition->stabCriteria) {
        if (passesGroup(criteria.soldierGroup, killed) && passesStealth(criteria.stealth, alarm, killed)) {
            logVerbose(line + " approved");
            addCount(criteria.index);
        }
    }
    checkLevelComplete();
}

// Weapon -1 accepts any weapon; otherwise the index must be equal. Group and stealth must pass as
// well.
void GenericStatsCounter::onKillByBullet(const Character* killed, int32_t weaponIndex, bool alarm) {
    if (!hasNextLevel())
        return;
    for (const ShootCriteria& criteria : mDefinition->shootCriteria) {
        if (passesGroup(criteria.soldierGroup, killed) && passesStealth(criteria.stealth, alarm, killed) &&
            (criteria.weapon == -1 || criteria.weapon == weaponIndex)) {
            logVerbose("kill by bullet, " + groupText(killed) + " weapon id=" + std::to_string(weaponIndex) +
                       " alarm=" + (alarm ? "1" : "0") + " approved");
            addCount(criteria.index);
        }
    }
    checkLevelComplete();
}

void GenericStatsCounter::onKillByBlast(const Character* killed, int32_t itemKind, int32_t itemIndex) {
    if (!hasNextLevel())
        return;
    // Only grenades (item kind 1) count as blasts here.
    if (itemKind == 1) {
        for (const BlastCriteria& criteria : mDefinition->blastCriteria) {
            // Blast criteria have no stealth condition: just the group and the grenade index are
            // tested, with -1 for any grenade.
            if (passesGroup(criteria.soldierGroup, killed) &&
                (criteria.grenade == -1 || criteria.grenade == itemIndex)) {
                logVerbose("kill by blast, " + groupText(killed) + " grenade id=" + std::to_string(itemIndex) +
                           " approved");
                addCount(criteria.index);
            }
        }
    }
    checkLevelComplete();
}

void GenericStatsCounter::onKillByVehicle(const Character* killed) {
    if (!hasNextLevel())
        return;
    for (const GroupCriteria& criteria : mDefinition->driveOverCriteria) {
        if (passesGroup(criteria.soldierGroup, killed)) {
            logVerbose("kill by vehicle, " + groupText(killed));
            addCount(criteria.index);
        }
    }
    checkLevelComplete();
}

void GenericStatsCounter::onUnwound(const Character* healed) {
    if (!hasNextLevel())
        return;
    for (const GroupCriteria& criteria : mDefinition->unwoundCriteria) {
        if (passesGroup(criteria.soldierGroup, healed)) {
            logVerbose("unwound, " + groupText(healed) + " approved");
            addCount(criteria.index);
        }
    }
    checkLevelComplete();
}

// A death marked as not counted changes nothing and does not check the level either.
void GenericStatsCounter::onDeath(bool notCounted) {
    if (!hasNextLevel() || notCounted)
        return;
    for (const PlainCriteria& criteria : mDefinition->deathCriteria)
        addCount(criteria.index);
    checkLevelComplete();
}

void GenericStatsCounter::onCustomStat(const std::string& tag) {
    if (!hasNextLevel())
        return;
    // Tags are compared whole and with case, and every criterion with the same tag is counted.
    for (const CustomStatCriteria& criteria : mDefinition->customStatCriteria) {
        if (criteria.tag == tag) {
            logVerbose("custom stat, " + tag + " approved");
            addCount(criteria.index);
        }
    }
    checkLevelComplete();
}

void GenericStatsCounter::onShotFired() {
    if (!hasNextLevel())
        return;
    for (const PlainCriteria& criteria : mDefinition->shotCriteria)
        addCount(criteria.index);
    checkLevelComplete();
}

std::string GenericStatsCounter::getName() const { return mDefinition->name; }

// Sends the achievements of the levels already completed once more, without touching counts or
// level. At level 2 these are levels[0] and levels[1].
void GenericStatsCounter::syncPlatformAchievements() {
    for (int32_t i = 0; i < mLevel && size_t(i) < mDefinition->levels.size(); ++i) {
        const StatsCounterLevel& level = mDefinition->levels[size_t(i)];
        if (!level.platformAchievementId.empty())
            PlatformService::setAchievement(level.platformAchievementId, level.rankTitle);
    }
}

AchievementProgressInfo GenericStatsCounter::getProgressInfo() const {
    AchievementProgressInfo info;
    if (mLevel == 0 || mDefinition->levels.empty()) {
        info.title = mDefinition->noLevelTitle;
        info.image = "hud_badge_not_completed.png";
    } else {
        // mLevel is the number of levels completed, so the last one reached is at mLevel - 1: at
        // level 2 the title and image come from levels[1].
        const size_t last = std::min(size_t(mLevel), mDefinition->levels.size()) - 1;
        info.title = mDefinition->levels[last].rankTitle;
        info.image = mDefinition->levels[last].rankImage;
    }
    info.text = hasNextLevel() ? "Next rank " + std::to_string(mLevel + 1) + ":" : "Challenge completed!";
    for (const StatsCounterCriteria* criteria : mDefinition->orderedCriteria) {
        if (criteria->targets.empty())
            continue;
        // After the last level there is no further target, so the last one stays on show: with 3
        // targets, level 3 uses targets[2].
        const size_t position = std::min(size_t(mLevel), criteria->targets.size() - 1);
        const int32_t target = criteria->targets[position];
        if (criteria->description.empty() || target <= 0)
            continue;
        // The placeholder receives both numbers, so 7 of 10 reads "7/10".
        const std::string progress =
            std::to_string(mCounts[size_t(criteria->index)]) + "/" + std::to_string(target);
        info.text += "\n" + replaceAll(criteria->description, "%target_count", progress);
    }
    return info;
}

// The first level's rank title decides for the whole counter whether it has progress to show.
bool GenericStatsCounter::hasProgressInfo() const {
    return !mDefinition->levels.empty() && !mDefinition->levels.front().rankTitle.empty();
}

// A null pointer or a monitor of another class leaves this one unchanged. The definition is taken
// along with the counts, so that the criteria's indexes still fit mCounts.
void GenericStatsCounter::copyFrom(const AchievementMonitor* other) {
    const GenericStatsCounter* counter = dynamic_cast<const GenericStatsCounter*>(other);
    if (!counter)
        return;
    mDefinition = counter->mDefinition;
    mCounts = counter->mCounts;
    mLevel = counter->mLevel;
}

void GenericStatsCounter::writeXml(TiXmlElement* element) const {
    element->SetAttribute("name", mDefinition->name);
    element->SetAttribute("level", mLevel);
    // The elements carry no criterion name. Changing the order of the criteria in a definition
    // would therefore hand saved counts to the wrong ones. InsertEndChild stores a copy, so the
    // local element may go out of scope.
    for (int32_t count : mCounts) {
        TiXmlElement criteria("criteria");
        criteria.SetAttribute("count", count);
        element->InsertEndChild(criteria);
    }
}

// Loading does not call checkLevelComplete, so restored levels give no rewards again.
void GenericStatsCounter::readXml(const TiXmlElement* element, int32_t) {
    readIntAttribute(element, "level", mLevel);
    clampLevel();
    size_t position = 0;
    for (const TiXmlElement* criteria = element->FirstChildElement("criteria"); criteria;
         criteria = criteria->NextSiblingElement("criteria"), ++position) {
        // The counts read before the surplus element are kept.
        if (position >= mCounts.size()) {
            log("WARNING, stats counter save data has more criterias than configuration, aborting");
            return;
        }
        readIntAttribute(criteria, "count", mCounts[position]);
    }
    // Criteria beyond the saved ones keep the counts they had.
    if (position < mCounts.size())
        log("WARNING, stats counter save data has less criterias than configuration");
}

// Writes the level, the number of counts and then the counts; readStream relies on this order.
void GenericStatsCounter::writeStream(std::ostream& out) const {
    writeUnsigned(out, uint32_t(mLevel));
    writeUnsigned(out, uint32_t(mCounts.size()));
    for (int32_t count : mCounts)
        writeUnsigned(out, uint32_t(count));
}

void GenericStatsCounter::readStream(std::istream& in) {
    uint32_t level = 0;
    uint32_t count = 0;
    readUnsigned(in, level, false);
    readUnsigned(in, count, false);
    // Nothing has been stored yet, so a stream that ends here leaves the counter as it was.
    if (in.fail())
        return;
    // Each count takes 4 bytes, so 10 counts need 40 bytes left. The product is made in 64 bits
    // because in 32 bits a count of 1073741824 times 4 would wrap to 0 and pass.
    if (int64_t(count) * 4 > int64_t(bytesLeft(in))) {
        in.setstate(std::ios::failbit);
        return;
    }
    // Capped before the cast: a larger value could turn negative and be clamped to level 0 instead
    // of the highest.
    mLevel = int32_t(std::min<uint32_t>(level, uint32_t(INT32_MAX)));
    clampLevel();
    // Values beyond the known criteria are read and dropped, so the stream ends up at the data
    // that follows this counter.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        readUnsigned(in, value, false);
        if (i < mCounts.size())
            mCounts[i] = int32_t(value);
    }
}
