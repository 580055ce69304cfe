/*
 * Turns kills, deaths and team kills into badges, combo rewards and small records that can be
 * saved. The timed monitors set a timer to 0 at each event, let update advance it, and put it at
 * -1 with a count of 0 once the window has passed. The streak monitors use no timer and count
 * until an opposing event resets them. Saved forms hold the lasting results only, while copyFrom
 * also takes the running counts.
 */
#include "progression/AchievementMonitors.h"

#include "config/RewardConfig.h"
#include "core/BinaryStream.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/GameServices.h"
#include "network/Interaction.h"
#include "progression/UserStats.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <typeinfo>

namespace {

const char* const NO_TEXT_IMAGE = "none.png";
// Seconds between kills of one combo, and between two team kills.
const float COMBO_WINDOW = 3.0f;
const float TEAM_KILL_WINDOW = 2.0f;
const int32_t DEATH_STREAK_BADGE_AT = 5;
const int32_t PLAYER_KILL_TEXT_LIMIT = 20;

// A monitor's state is copied only from one of its own class.
template <class Monitor>
const Monitor* sameClass(const AchievementMonitor* other) {
    // The cast gives null for a null pointer as well as for another class, and the callers then
    // leave their state unchanged.
    return dynamic_cast<const Monitor*>(other);
}

// The reward's amount for the combo length, in a pair whose value needs no
// factor.
RewardValue comboValue(const RewardValue& value, int32_t combo) {
    // The base pays for a combo of 3 and each further kill adds one bonus: base 10, bonus 5 and
    // combo 5 give 10 + 2 * 5 = 20. A value that is not enabled leaves the amount as constructed.
    RewardValue amount;
    if (value.isEnabled())
        amount.set(value.getBase() + float(combo - 3) * value.getBonus(), 0.0f);
    return amount;
}

}  // namespace

const char* const KillCombo::NAME = "kill combo";
const char* const DeathStreak::NAME = "death streak";

// An idle timer of -1 also passes the window test, so the first kill counts as 1. The window runs
// from the previous kill, not from the first: kills at 0, 2 and 4 s make a combo of 3.
void KillCombo::onKill(const Character*, bool) {
    if (mTimer < COMBO_WINDOW) {
        ++mCombo;
        if (mCombo >= 3) {
            // A run is counted under its latest length only: the fourth kill adds one at 4 and
            // takes back the one added at 3, so a run of five ends as a single entry at 5.
            addSaturated(mHistogram[mCombo], 1);
            if (mCombo >= 4)
                addSaturated(mHistogram[mCombo - 1], -1);
            switch (mCombo) {
            case 3:
                showBadge("hud_badge_kill_combo1.png", NO_TEXT_IMAGE);
                break;
            case 5:
                showBadge("hud_badge_kill_combo2.png", NO_TEXT_IMAGE);
                break;
            case 8:
                showBadge("hud_badge_kill_combo3.png", NO_TEXT_IMAGE);
                break;
            case 10:
                showBadge("hud_badge_kill_combo4.png", NO_TEXT_IMAGE);
                break;
            default:
                break;
            }
            // Called at each kill from the third on, so a run of five asks for three rewards, for
            // lengths 3, 4 and 5.
            giveComboReward();
        }
    }
    mTimer = 0.0f;
}

void KillCombo::giveComboReward() const {
    GameServices* game = getGame();
    const UserStats* stats = getStats();
    if (!game || !stats || game->isSlaveMode() || !stats->isTrackedPlayer())
        return;
    const std::vector<Character*>& characters = game->getUserCharacters();
    // As an unsigned index a negative id becomes a huge number, which the range check below turns
    // away.
    const size_t owner = size_t(stats->getOwnerId());
    if (owner >= characters.size() || !characters[owner] || !game->getRegistry().getInteraction())
        return;
    const RewardPair& reward = game->getContent().getRewardConfig().getReward(RewardConfig::ENEMY_KILL_COMBO);
    game->getRegistry().getInteraction()->giveReward(characters[owner], RewardPair(comboValue(reward.xp, mCombo),
                                                                     comboValue(reward.rp, mCombo)),
                                       false);
}

// Any death ends the combo, whatever the flag says. The histogram needs no change, since it was
// kept up to date kill by kill.
void KillCombo::onDeath(bool) {
    if (mCombo >= 0) {
        mCombo = 0;
        mTimer = -1.0f;
    }
}

void KillCombo::update(float dt) {
    if (mTimer >= 0.0f) {
        mTimer += dt;
        if (mTimer > COMBO_WINDOW && mCombo >= 0) {
            mCombo = 0;
            // The timer must go back to -1: left above the window, it would make the next kill
            // fail the test in onKill and go uncounted.
            mTimer = -1.0f;
        }
    }
}

// Since each run stands at one length only, the sum is the number of combos of three or more
// kills, held to the 32-bit range.
void KillCombo::getSummary(int32_t& value, std::string& name) const {
    value = 0;
    for (const auto& entry : mHistogram)
        addSaturated(value, entry.second);
    name = NAME;
}

void KillCombo::copyFrom(const AchievementMonitor* other) {
    if (const KillCombo* source = sameClass<KillCombo>(other)) {
        mCombo = source->mCombo;
        mTimer = source->mTimer;
        mHistogram = source->mHistogram;
    }
}

void KillCombo::writeXml(TiXmlElement* element) const {
    element->SetAttribute("name", NAME);
    for (const auto& entry : mHistogram) {
        TiXmlElement* child = new TiXmlElement("entry");
        child->SetAttribute("combo", entry.first);
        child->SetAttribute("count", entry.second);
        // The element takes ownership of the child, so it is not deleted here.
        element->LinkEndChild(child);
    }
}

void KillCombo::readXml(const TiXmlElement* element, int32_t) {
    mHistogram.clear();
    for (const TiXmlElement* entry = element->FirstChildElement("entry"); entry;
         entry = entry->NextSiblingElement("entry")) {
        int32_t combo = -1;
        int32_t count = 0;
        readIntAttribute(entry, "combo", combo);
        readIntAttribute(entry, "count", count);
        // If a combo length appears twice, the later entry wins.
        mHistogram[combo] = count;
    }
}

void KillCombo::writeStream(std::ostream& out) const {
    writeInt32(out, int32_t(mHistogram.size()));
    for (const auto& entry : mHistogram) {
        writeInt32(out, entry.first);
        writeInt32(out, entry.second);
    }
}

// Reads what writeStream wrote, in the same order: the number of entries, then the length and
// count of each.
void KillCombo::readStream(std::istream& in) {
    int32_t count = 0;
    readInt32(in, count, false);
    // Each pair takes eight bytes: a count the rest cannot hold is a broken
    // or hostile message, not a loop to run.
    if (count > 0 && int64_t(count) * 8 > int64_t(bytesLeft(in))) {
        // Three entries need 24 bytes, so with 20 left the stream is marked as failed before any
        // entry is read. The product is formed in 64 bits because a large count times 8 would
        // overflow 32.
        in.setstate(std::ios::failbit);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t combo = 0;
        int32_t value = 0;
        readInt32(in, combo, false);
        readInt32(in, value, false);
        mHistogram[combo] = value;
    }
}

void DeathStreak::onKill(const Character*, bool) { mCurrent = 0; }

// A death that is not counted neither extends the streak nor ends it. The badge comes at exactly
// the fifth death in a row, so a sixth does not show it again.
void DeathStreak::onDeath(bool notCounted) {
    if (notCounted)
        return;
    ++mCurrent;
    mLongest = std::max(mLongest, mCurrent);
    if (mCurrent == DEATH_STREAK_BADGE_AT)
        showBadge("hud_badge_death_streak.png", NO_TEXT_IMAGE);
}

void DeathStreak::getSummary(int32_t& value, std::string& name) const {
    value = mLongest;
    name = NAME;
}

void DeathStreak::copyFrom(const AchievementMonitor* other) {
    if (const DeathStreak* source = sameClass<DeathStreak>(other)) {
        mCurrent = source->mCurrent;
        mLongest = source->mLongest;
    }
}

void DeathStreak::writeXml(TiXmlElement* element) const {
    element->SetAttribute("name", NAME);
    // The current streak is not saved, only the longest.
    element->SetAttribute("longest_death_streak", mLongest);
}

void DeathStreak::readXml(const TiXmlElement* element, int32_t) {
    readIntAttribute(element, "longest_death_streak", mLongest);
}

void DeathStreak::writeStream(std::ostream& out) const { writeInt32(out, mLongest); }

void DeathStreak::readStream(std::istream& in) { readInt32(in, mLongest, false); }

void StreakMonitor::onDeath(bool) { mCurrent = 0; }

void StreakMonitor::copyFrom(const AchievementMonitor* other) {
    // A kill streak never takes a player-kill streak's count, nor the other
    // way round.
    if (other && typeid(*other) == typeid(*this))
        mCurrent = static_cast<const StreakMonitor*>(other)->mCurrent;
}

// Each badge shows once, as the count reaches its step; beyond 20 there are no more until the
// count starts again.
void KillStreak::onKill(const Character*, bool) {
    ++mCurrent;
    switch (mCurrent) {
    case 5:
        showBadge("hud_badge_kill_streak1.png", "hud_text_kill_streak1.png");
        break;
    case 10:
        showBadge("hud_badge_kill_streak2.png", "hud_text_kill_streak2.png");
        break;
    case 15:
        showBadge("hud_badge_kill_streak3.png", "hud_text_kill_streak3.png");
        break;
    case 20:
        showBadge("hud_badge_kill_streak4.png", "hud_text_kill_streak4.png");
        break;
    default:
        break;
    }
}

void PlayerKillStreak::onPlayerKill() {
    ++mCurrent;
    // The first kill has no text image, the second asks for "hud_x2.png", and from the twentieth
    // on it stays "hud_x20.png" while the count itself goes on.
    const std::string text =
        mCurrent <= 1 ? NO_TEXT_IMAGE : "hud_x" + std::to_string(std::min(mCurrent, PLAYER_KILL_TEXT_LIMIT)) + ".png";
    showBadge("hud_badge_dogtag.png", text);
}


// Starting from a count of 0, the second team kill within the window shows the badge and clears
// the count, so four in quick succession show it twice, at the second and the fourth.
void TeamKill::onTeamKill() {
    if (mTimer < TEAM_KILL_WINDOW) {
        ++mCount;
        if (mCount >= 2) {
            mCount = 0;
            showBadge("hud_badge_teamkill.png", NO_TEXT_IMAGE);
        }
    }
    mTimer = 0.0f;
}

// As with the kill combo, an idle timer stands still, and a lone team kill is forgotten once more
// than 2 s have passed.
void TeamKill::update(float dt) {
    if (mTimer >= 0.0f) {
        mTimer += dt;
        if (mTimer > TEAM_KILL_WINDOW && mCount >= 0) {
            mCount = 0;
            mTimer = -1.0f;
        }
    }
}

void TeamKill::copyFrom(const AchievementMonitor* other) {
    if (const TeamKill* source = sameClass<TeamKill>(other)) {
        mCount = source->mCount;
        mTimer = source->mTimer;
    }
}
