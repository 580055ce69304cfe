/*
 * Keeps the running totals of one statistics record and passes game events on to its list of
 * achievement monitors. A hook raises the record's own counter, where it has one, before it loops
 * over the monitors, so a monitor that looks at the record sees the event already counted. The
 * monitor list is rebuilt rather than shared when a record is copied, and its order matters: state
 * copying, the binary streams and the old XML form match monitors by position, while newer XML
 * matches them by name. The XML, full binary and summary forms carry different selections of the
 * counters, and the writer and reader of a binary form must change together.
 */
#include "progression/UserStats.h"

#include "app/MatchSettings.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"
#include "items/ItemRules.h"
#include "items/Vehicle.h"
#include "progression/AchievementMonitors.h"
#include "progression/GenericStatsCounter.h"
#include "progression/StatsCounterConfig.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>

namespace {

// The last game version whose files keep the kill combo and death streak as
// awards, matched by position.
const int32_t LAST_AWARD_FORM_VERSION = 58;

// The largest finite float has 39 digits before the point; with a sign, the point and six decimals
// that makes 47 characters, so 64 bytes hold any value uncut. 0.5 gives "0.500000".
std::string fixedSix(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", double(value));
    return text;
}

// Goes through text so that the file keeps six decimals whatever number format the XML library
// would choose by itself.
void setFloat(TiXmlElement* element, const char* name, float value) {
    element->SetAttribute(name, fixedSix(value).c_str());
}

// The combo length an award's hint names; 0 for any other hint.
int32_t comboOfAward(const std::string& hint) {
    // Hints are compared as whole strings, so these texts must stay exactly as the old files spell
    // them; a changed letter would make the award read as 0 and be dropped.
    static const struct {
        const char* hint;
        int32_t combo;
    } AWARDS[] = {{"Kill combo 3x", 3}, {"Kill combo 5x", 5}, {"Kill combo 8x", 8}, {"Kill combo 10x", 10}};
    for (const auto& award : AWARDS) {
        if (hint == award.hint)
            return award.combo;
    }
    return 0;
}

}  // namespace

// The monitors are built in the body because installMonitors reads the owner, the game and the
// tracking flag, which must be set by then.
UserStats::UserStats(int32_t ownerId, bool trackAchievements, GameServices* game)
    : mOwnerId(ownerId), mGame(game), mTrackAchievements(trackAchievements) {
    installMonitors();
}

// Monitors are held by unique_ptr and attached to one record, so the copy builds its own set and
// then takes over the states. The counters come first because installMonitors looks the tag ids up
// afresh when there is a game; without one the copied ids stay.
UserStats::UserStats(const UserStats& other)
    : UserStatsTriggerInterface(other), mOwnerId(other.mOwnerId), mGame(other.mGame),
      mTrackAchievements(other.mTrackAchievements) {
    copyCounters(other);
    installMonitors();
    copyMonitorStates(other);
}

// The self-assignment test is needed because installMonitors clears the list that
// copyMonitorStates would then read from. Owner, game and tracking flag are taken over before the
// rebuild, since they decide which monitors the new set gets.
UserStats& UserStats::operator=(const UserStats& other) {
    if (this == &other)
        return *this;
    copyCounters(other);
    mOwnerId = other.mOwnerId;
    mGame = other.mGame;
    mTrackAchievements = other.mTrackAchievements;
    installMonitors();
    copyMonitorStates(other);
    return *this;
}

UserStats::~UserStats() { deleteMonitors(); }

// Also carries the call requests and the current kill streak, which neither the XML nor the
// streams keep. A new counter has to be added here too, or copies of a record lose it.
void UserStats::copyCounters(const UserStats& other) {
    mKills = other.mKills;
    mDeaths = other.mDeaths;
    mPlayerKills = other.mPlayerKills;
    mTeamkills = other.mTeamkills;
    mTimePlayed = other.mTimePlayed;
    mLongestKillStreak = other.mLongestKillStreak;
    mShotsFired = other.mShotsFired;
    mTargetsDestroyed = other.mTargetsDestroyed;
    mVehiclesDestroyed = other.mVehiclesDestroyed;
    mSoldiersHealed = other.mSoldiersHealed;
    mTimesGotHealed = other.mTimesGotHealed;
    mRankProgression = other.mRankProgression;
    mDistanceMoved = other.mDistanceMoved;
    mThrowablesThrown = other.mThrowablesThrown;
    mCallRequests = other.mCallRequests;
    mCurrentKillStreak = other.mCurrentKillStreak;
    mVehicleTagId = other.mVehicleTagId;
    mTargetTagId = other.mTargetTagId;
}

// Pairs monitors by position, which fits when both sets were built by installMonitors from the
// same definitions. If one list is longer, say 7 against 6, the first six are copied and the
// seventh is left alone.
void UserStats::copyMonitorStates(const UserStats& other) {
    const size_t both = std::min(mMonitors.size(), other.mMonitors.size());
    for (size_t i = 0; i < both; ++i)
        mMonitors[i]->copyFrom(other.mMonitors[i].get());
}

void UserStats::deleteMonitors() { mMonitors.clear(); }

// Discards the present monitors with their progress. KillCombo must stay first and DeathStreak
// second, because readXml addresses them as positions 0 and 1 in old files; the configured
// counters follow the five built-in ones.
void UserStats::installMonitors() {
    deleteMonitors();
    addMonitor(std::make_unique<KillCombo>());
    addMonitor(std::make_unique<DeathStreak>());
    addMonitor(std::make_unique<KillStreak>());
    addMonitor(std::make_unique<PlayerKillStreak>());
    addMonitor(std::make_unique<TeamKill>());
    if (mGame && mTrackAchievements) {
        // Records of no single player count only the definitions meant for
        // the all-time statistics.
        for (const StatsCounterConfig* definition : mGame->getContent().getStatsCounterConfigs()) {
            if (definition && (mOwnerId >= 0 || definition->includeInAlltimeStats))
                addMonitor(std::make_unique<GenericStatsCounter>(*definition));
        }
    }
    // Looked up once here so that onVehicleDestroyed needs only an id test for each event.
    if (mGame) {
        mVehicleTagId = mGame->getContent().getTagId("vehicle");
        mTargetTagId = mGame->getContent().getTagId("target");
    }
}

// The monitor learns its game and record before it joins the list, so no event reaches it
// unattached. The game may be null.
void UserStats::addMonitor(std::unique_ptr<AchievementMonitor> monitor) {
    monitor->attach(mGame, this);
    mMonitors.push_back(std::move(monitor));
}

// The returned pointer stays owned by the record and dies with the next installMonitors or
// deleteMonitors, so it should not be kept across them.
AchievementMonitor* UserStats::findMonitor(const std::string& name) const {
    if (name.empty())
        return nullptr;
    for (const auto& monitor : mMonitors) {
        if (monitor->getName() == name)
            return monitor.get();
    }
    return nullptr;
}

// A vehicle with both tags counts only as a vehicle, not as a target. A null vehicle, or one
// without a spec, raises neither counter, yet the monitors are still told.
void UserStats::onVehicleDestroyed(const Vehicle* vehicle) {
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    if (spec && spec->hasTag(mVehicleTagId))
        addSaturated(mVehiclesDestroyed, 1);
    else if (spec && spec->hasTag(mTargetTagId))
        addSaturated(mTargetsDestroyed, 1);
    for (const auto& monitor : mMonitors)
        monitor->onVehicleDestroyed(vehicle);
}

void UserStats::onVehicleSpotted(const Vehicle* vehicle) {
    for (const auto& monitor : mMonitors)
        monitor->onVehicleSpotted(vehicle);
}

void UserStats::onKill(const Character* killed, bool alarm) {
    countVirtualKill();
    for (const auto& monitor : mMonitors)
        monitor->onKill(killed, alarm);
}

void UserStats::onPlayerKill() {
    addSaturated(mPlayerKills, 1);
    for (const auto& monitor : mMonitors)
        monitor->onPlayerKill();
}

void UserStats::onTeamKill() {
    addSaturated(mTeamkills, 1);
    for (const auto& monitor : mMonitors)
        monitor->onTeamKill();
}

// Raises no counter: the kill total and the streak come from onKill, and this hook only tells the
// monitors how the kill was made. The bullet, blast and vehicle hooks below work the same way.
void UserStats::onKillByStab(const Character* killed, bool alarm) {
    for (const auto& monitor : mMonitors)
        monitor->onKillByStab(killed, alarm);
}

void UserStats::onKillByBullet(const Character* killed, int32_t weaponIndex, bool alarm) {
    for (const auto& monitor : mMonitors)
        monitor->onKillByBullet(killed, weaponIndex, alarm);
}

void UserStats::onKillByBlast(const Character* killed, int32_t itemKind, int32_t itemIndex) {
    for (const auto& monitor : mMonitors)
        monitor->onKillByBlast(killed, itemKind, itemIndex);
}

void UserStats::onKillByVehicle(const Character* killed) {
    for (const auto& monitor : mMonitors)
        monitor->onKillByVehicle(killed);
}

void UserStats::onUnwound(const Character* healed) {
    addSaturated(mSoldiersHealed, 1);
    for (const auto& monitor : mMonitors)
        monitor->onUnwound(healed);
}

// The kill streak ends even when the death is not counted; only the death total is spared. The
// monitors get the flag and decide for themselves.
void UserStats::onDeath(bool notCounted) {
    if (!notCounted)
        addSaturated(mDeaths, 1);
    mCurrentKillStreak = 0;
    for (const auto& monitor : mMonitors)
        monitor->onDeath(notCounted);
}

void UserStats::onCustomStat(const std::string& tag) {
    for (const auto& monitor : mMonitors)
        monitor->onCustomStat(tag);
}

void UserStats::onShotFired() {
    addSaturated(mShotsFired, 1);
    for (const auto& monitor : mMonitors)
        monitor->onShotFired();
}

void UserStats::onDistanceMoved(float distance) { mDistanceMoved += distance; }

// The longest streak is a high-water mark. With both at 7 a kill makes both 8; after a death the
// next kill sets the current streak to 1 and the longest stays 8.
void UserStats::countVirtualKill() {
    addSaturated(mKills, 1);
    addSaturated(mCurrentKillStreak, 1);
    mLongestKillStreak = std::max(mLongestKillStreak, mCurrentKillStreak);
}

void UserStats::update(float dt) {
    mTimePlayed += dt;
    for (const auto& monitor : mMonitors)
        monitor->update(dt);
}

// Without a game the score is kills minus deaths, which may be negative: 3 kills and 5 deaths give
// -2.
int32_t UserStats::getScore() const {
    if (mGame && mGame->getMatchSettings().score_mode == 1)
        return toXpKey(mRankProgression);
    // Counters read from files may be anything: the difference is held to
    // the range.
    const int64_t score = int64_t(mKills) - int64_t(mDeaths);
    // Works in 64 bits because the difference can leave the 32-bit range: 2147483647 kills and -1
    // deaths make 2147483648, which is returned as 2147483647.
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, score)));
}

bool UserStats::isLocalPlayer() const {
    return mTrackAchievements && mGame && mOwnerId == mGame->getLocalMachineId();
}

// Records of other players held on this machine stop here, so only the local player's monitors
// report to the platform.
void UserStats::syncAchievements() {
    if (!isLocalPlayer())
        return;
    for (const auto& monitor : mMonitors)
        monitor->syncPlatformAchievements();
}

// The sum is made finite before it is stored, as the stream readers check this value for being
// finite. Zero is no floor here: 0.25 with a change of -0.5 becomes -0.25.
void UserStats::addRankProgression(float change) {
    mRankProgression = saturateToFinite(mRankProgression + change);
}

void UserStats::writeXml(TiXmlElement* element) const {
    element->SetAttribute("kills", mKills);
    element->SetAttribute("deaths", mDeaths);
    setFloat(element, "time_played", mTimePlayed);
    element->SetAttribute("player_kills", mPlayerKills);
    element->SetAttribute("teamkills", mTeamkills);
    for (const auto& monitor : mMonitors) {
        TiXmlElement* child = new TiXmlElement("monitor");
        // Linking hands the child to the parent element, which frees it, so it must not be deleted
        // here.
        element->LinkEndChild(child);
        monitor->writeXml(child);
    }
    element->SetAttribute("longest_kill_streak", mLongestKillStreak);
    element->SetAttribute("targets_destroyed", mTargetsDestroyed);
    element->SetAttribute("vehicles_destroyed", mVehiclesDestroyed);
    element->SetAttribute("soldiers_healed", mSoldiersHealed);
    element->SetAttribute("times_got_healed", mTimesGotHealed);
    setFloat(element, "distance_moved", mDistanceMoved);
    element->SetAttribute("shots_fired", mShotsFired);
    element->SetAttribute("throwables_thrown", mThrowablesThrown);
    setFloat(element, "rank_progression", mRankProgression);
}

// Adds nothing up: an attribute that is present replaces its counter. The monitors must be
// installed beforehand, since only existing ones can receive their state.
void UserStats::readXml(const TiXmlElement* element, int32_t fileVersion) {
    if (!element)
        return;
    readIntAttribute(element, "kills", mKills);
    readIntAttribute(element, "deaths", mDeaths);
    readFloatAttribute(element, "time_played", mTimePlayed);
    readIntAttribute(element, "player_kills", mPlayerKills);
    readIntAttribute(element, "teamkills", mTeamkills);

    size_t position = 0;
    for (const TiXmlElement* child = element->FirstChildElement("monitor"); child;
         child = child->NextSiblingElement("monitor"), ++position) {
        // In an old file the first two positions are converted to the present form and later ones
        // within the list are passed over by the continue below. The loop header advances the
        // position, so skipped elements still count.
        if (fileVersion <= LAST_AWARD_FORM_VERSION && position < mMonitors.size()) {
            if (position == 0) {
                TiXmlElement converted("monitor");
                for (const TiXmlElement* award = child->FirstChildElement("award"); award;
                     award = award->NextSiblingElement("award")) {
                    // An award hinted "Kill combo 5x" with count 2 becomes an entry with count 2
                    // and combo 5; awards with other hints are left out.
                    const int32_t combo = comboOfAward(getAttribute(award, "name_hint"));
                    if (combo == 0)
                        continue;
                    int32_t count = 0;
                    readIntAttribute(award, "count", count);
                    TiXmlElement* entry = new TiXmlElement("entry");
                    entry->SetAttribute("count", count);
                    entry->SetAttribute("combo", combo);
                    converted.LinkEndChild(entry);
                }
                // The converted element has the present layout, so the monitor is given the
                // current game version instead of the file's. The temporary element frees its
                // entries at the end of the block.
                mMonitors[0]->readXml(&converted, ContentTables::getGameVersion());
            } else if (position == 1) {
                if (const TiXmlElement* award = child->FirstChildElement("award")) {
                    int32_t count = 0;
                    readIntAttribute(award, "count", count);
                    TiXmlElement converted("monitor");
                    // The old award holds a count, not a streak length, so any positive count, 3
                    // for instance, is read as a streak of 5; zero or less is passed on unchanged.
                    converted.SetAttribute("longest_death_streak", count > 0 ? 5 : count);
                    mMonitors[1]->readXml(&converted, ContentTables::getGameVersion());
                }
            }
            continue;
        }
        const std::string name = getAttribute(child, "name");
        logVerbose("reading monitor, name=" + name);
        if (name.empty())
            continue;
        // State saved under a name that matches no monitor is skipped with a warning and the rest
        // is still read. As writeXml writes only installed monitors, that state is absent from the
        // next save.
        if (AchievementMonitor* monitor = findMonitor(name))
            monitor->readXml(child, fileVersion);
        else
            log("WARNING, monitor not found");
    }

    readIntAttribute(element, "longest_kill_streak", mLongestKillStreak);
    readIntAttribute(element, "targets_destroyed", mTargetsDestroyed);
    readIntAttribute(element, "vehicles_destroyed", mVehiclesDestroyed);
    readIntAttribute(element, "soldiers_healed", mSoldiersHealed);
    readIntAttribute(element, "times_got_healed", mTimesGotHealed);
    readFloatAttribute(element, "distance_moved", mDistanceMoved);
    readIntAttribute(element, "shots_fired", mShotsFired);
    readIntAttribute(element, "throwables_thrown", mThrowablesThrown);
    readFloatAttribute(element, "rank_progression", mRankProgression);
}

// The values go out without names, so their order is the format and differs from that of the XML.
// The monitor blocks follow their count, in list order and equally unnamed.
void UserStats::writeStream(std::ostream& out) const {
    writeInt32(out, mKills);
    writeInt32(out, mDeaths);
    writeFloat(out, mTimePlayed);
    writeInt32(out, mPlayerKills);
    writeInt32(out, mTeamkills);
    writeInt32(out, mLongestKillStreak);
    writeInt32(out, mTargetsDestroyed);
    writeInt32(out, mVehiclesDestroyed);
    writeInt32(out, mSoldiersHealed);
    writeInt32(out, mTimesGotHealed);
    writeInt32(out, mShotsFired);
    writeInt32(out, mThrowablesThrown);
    writeFloat(out, mDistanceMoved);
    writeFloat(out, mRankProgression);
    writeInt32(out, int32_t(mMonitors.size()));
    for (const auto& monitor : mMonitors)
        monitor->writeStream(out);
}

// Must read in exactly the order of writeStream. The monitor blocks are matched by position, so
// both ends need the same monitors in the same order.
void UserStats::readStream(std::istream& in) {
    readInt32(in, mKills, false);
    readInt32(in, mDeaths, false);
    readFiniteFloat(in, mTimePlayed, false, "stats time_played");
    readInt32(in, mPlayerKills, false);
    readInt32(in, mTeamkills, false);
    readInt32(in, mLongestKillStreak, false);
    readInt32(in, mTargetsDestroyed, false);
    readInt32(in, mVehiclesDestroyed, false);
    readInt32(in, mSoldiersHealed, false);
    readInt32(in, mTimesGotHealed, false);
    readInt32(in, mShotsFired, false);
    readInt32(in, mThrowablesThrown, false);
    readFiniteFloat(in, mDistanceMoved, false, "stats distance_moved");
    readFiniteFloat(in, mRankProgression, false, "stats rank_progression");
    // A zero or negative count reads no block. A count of 8 with 6 monitors reads six and leaves
    // the other two in the stream, where a caller reading on would meet them.
    int32_t count = 0;
    readInt32(in, count, false);
    // Never more blocks than this record has monitors; a failed stream ends
    // the record.
    for (int32_t i = 0; i < count && size_t(i) < mMonitors.size() && !in.fail(); ++i)
        mMonitors[size_t(i)]->readStream(in);
}

void UserStats::writeSummaryStream(std::ostream& out) const {
    writeInt32(out, mKills);
    writeInt32(out, mDeaths);
    writeFloat(out, mTimePlayed);
    writeInt32(out, mLongestKillStreak);
    writeFloat(out, mRankProgression);
}

// Touches only these five values; the other counters and the monitors keep what they had.
void UserStats::readSummaryStream(std::istream& in) {
    readInt32(in, mKills, false);
    readInt32(in, mDeaths, false);
    readFiniteFloat(in, mTimePlayed, false, "stats time_played");
    readInt32(in, mLongestKillStreak, false);
    readFiniteFloat(in, mRankProgression, false, "stats rank_progression");
}

