/*
 * Keeps the journal's entries under text keys and moves a key from pending to completed when a
 * game event produces it. The event hooks build keys and pass them to complete, which tells the
 * display and acts on pending keys alone; completeKey works silently and also records keys that
 * have no entries. Both maps hold positions into mEntries, while mCompletedKeys holds the order of
 * completion. Entries have to be added before readCompleted, or the saved keys find nothing to
 * complete.
 */
#include "progression/Journal.h"

#include "app/Application.h"
#include "app/headless/VisualHudInterface.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/facets/GameServices.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/Item.h"
#include "items/ItemRules.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const SEPARATOR = "/";
const char* const ANY = "any";
const char* const INSPECT = "inspect";
// One xp call completes at most this many keys: a tiny step over a wide
// range would otherwise never end.
const int32_t MAX_XP_KEYS = 10000;

std::string joinKey(const std::string& first, const std::string& second) { return first + SEPARATOR + second; }

std::string joinKey(const std::string& first, const std::string& second, const std::string& third) {
    return first + SEPARATOR + second + SEPARATOR + third;
}

}  // namespace

// The position is taken before the entry is stored, so the first entry gets 0. Entries are not
// removed, which keeps positions valid in both maps.
void Journal::addEntry(const std::string& key, const JournalEntry& entry) {
    mPending[key].push_back(int32_t(mEntries.size()));
    mEntries.push_back(entry);
}

const JournalEntry& Journal::getEntry(int32_t position) const {
    // Static, so the returned reference stays valid after the call.
    static const JournalEntry EMPTY;
    if (position < 0 || position >= getEntryCount())
        return EMPTY;
    return mEntries[size_t(position)];
}

int32_t Journal::getCompletedEntryCount() const {
    int32_t count = 0;
    // Every key in mCompletedKeys is also in mCompleted, which at() depends on. A key without
    // entries adds 0.
    for (const std::string& key : mCompletedKeys)
        count += int32_t(mCompleted.at(key).size());
    return count;
}

// Keys run from newest to oldest, but the entries of one key keep the order they were added in. If
// key A with positions 0 and 1 was completed before key B with position 2, then n = 0, 1, 2 gives
// positions 2, 0, 1. A negative n or one past the end gives the empty entry.
const JournalEntry& Journal::getCompletedEntry(int32_t n) const {
    for (auto key = mCompletedKeys.rbegin(); key != mCompletedKeys.rend(); ++key) {
        for (int32_t position : mCompleted.at(*key)) {
            if (n == 0)
                return getEntry(position);
            --n;
        }
    }
    return getEntry(-1);
}

// The key must be pending, as the iterator is used unchecked.
void Journal::completeEntry(const std::string& key) {
    auto pending = mPending.find(key);
    // A key that readCompleted made pending again is still in mCompleted, so it is not listed
    // twice.
    if (mCompleted.find(key) == mCompleted.end())
        mCompletedKeys.push_back(key);
    mCompleted[key] = pending->second;
    // Erasing comes last: start passes a reference to the key stored inside this map element,
    // which is gone after this line.
    mPending.erase(pending);
}

void Journal::completeKey(const std::string& key) {
    if (mPending.count(key)) {
        completeEntry(key);
    } else if (!mCompleted.count(key)) {
        // Creates an empty list, so the key counts as completed without adding entries. Completing
        // it again changes nothing.
        mCompleted[key];
        mCompletedKeys.push_back(key);
    }
}

void Journal::complete(const std::string& key) {
    auto pending = mPending.find(key);
    if (pending == mPending.end())
        return;
    Visual::HudInterface* hud = mGame ? mGame->getHud() : nullptr;
    // The display is told first, because completeEntry erases the list of positions read here.
    if (hud) {
        for (int32_t position : pending->second)
            hud->journalEntryCompleted(position);
    }
    completeEntry(key);
}

void Journal::start() {
    completeKey("start");
    Application* application = mGame ? mGame->application() : nullptr;
    if (application && application->hasArgument("complete_journal")) {
        // Each pass removes the first pending key, which ends the loop.
        while (!mPending.empty())
            completeKey(mPending.begin()->first);
    }
}

std::string Journal::relationOf(int32_t factionId) const {
    const int32_t own = mGame ? mGame->getPlayerFactionId() : 0;
    return areHostileFactions(factionId, own) ? "enemy" : "friendly";
}

void Journal::onXpAchieved(float from, float to, float step) {
    if (!mGame || !mGame->getPlayerCharacter())
        return;
    // Written as a negation so that a step that is not a number is refused along with zero and
    // negative ones.
    if (!(step > 0.0f) || !std::isfinite(to))
        return;
    int32_t completed = 0;
    // Both ends are included: 0 to 1 in steps of 0.25 tries five keys. The cap counts the keys
    // tried, pending or not.
    for (float value = from; value <= to && completed < MAX_XP_KEYS; value += step, ++completed)
        complete(joinKey("xp_achieved", std::to_string(toXpKey(value))));
}

void Journal::onRankAchieved(int32_t first, int32_t last) {
    const Character* character = mGame ? mGame->getPlayerCharacter() : nullptr;
    const Faction* faction = character ? character->getFaction() : nullptr;
    // A reversed range must be refused before clamping: with 5 ranks, 8 to 6 would become 5 to 5
    // and complete a key.
    if (!faction || first > last)
        return;
    // Positions outside the rank table give the first or last rank's xp, so
    // walking the clamped range completes the same keys.
    const int32_t count = std::max<int32_t>(1, int32_t(faction->getRanks().size()));
    // Rank positions start at 1. With 5 ranks, a range of 0 to 9 is walked as 1 to 5.
    const int32_t from = std::min(std::max(first, 1), count);
    const int32_t to = std::min(std::max(last, 1), count);
    for (int32_t position = from; position <= to; ++position)
        complete(joinKey("rank_achieved", std::to_string(toXpKey(faction->getRankXp(position)))));
}

void Journal::onInspectVehicle(const Vehicle* vehicle) {
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    if (!spec)
        return;
    // Hostility is asked of the player's own faction for this vehicle, not worked out by
    // relationOf from the owner. Without such a faction the vehicle is "friendly".
    const Faction* own = mGame ? mGame->getRegistry().getFaction(mGame->getPlayerFactionId()) : nullptr;
    const std::string relation = own && own->isHostileVehicle(vehicle) ? "enemy" : "friendly";
    complete(joinKey(INSPECT, spec->key, relation));
    complete(joinKey(INSPECT, spec->key, ANY));
    // Tags get the same pair of keys as the vehicle itself, so a vehicle with 2 tags tries 6 keys.
    for (const std::string& tag : spec->tagNames) {
        complete(joinKey(INSPECT, tag, relation));
        complete(joinKey(INSPECT, tag, ANY));
    }
}

void Journal::onBaseCapture(const GovernArea* base) {
    if (base)
        complete(joinKey("base_capture", relationOf(base->getOwnerId())));
}

// Makes a single key with the owner's relation, without the "any" and tag keys that inspecting a
// vehicle adds.
void Journal::completeVehicleKey(const std::string& event, const Vehicle* vehicle) {
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    if (spec)
        complete(joinKey(event, spec->key, relationOf(vehicle->getOwnerId())));
}

void Journal::onVehicleSpawned(const Vehicle* vehicle) { completeVehicleKey("spawn", vehicle); }

void Journal::onVehicleDestroyed(const Vehicle* vehicle) { completeVehicleKey("destroy", vehicle); }

void Journal::onCommsDisabled(const Faction* faction) {
    if (faction && !faction->isCommsEnabled())
        complete(joinKey("comms_disable", relationOf(faction->getIndex())));
}

void Journal::onMatchEnd() {
    // The relation is the winner's, so a win of the player's own faction completes
    // "match_end/friendly".
    if (mGame)
        complete(joinKey("match_end", relationOf(mGame->getWinnerFactionId())));
}

void Journal::onInspectGrenade(const Grenade* grenade) {
    if (grenade && grenade->getSpec())
        complete(joinKey(INSPECT, grenade->getSpec()->key));
}

// Item keys carry no relation, and the weapon's tags complete keys of the same two-part form.
void Journal::onInspectWeapon(const Weapon* weapon) {
    if (!weapon || !weapon->getSpec())
        return;
    complete(joinKey(INSPECT, weapon->getSpec()->key));
    onInspectTags(weapon->getSpec()->tagNames);
}

void Journal::onInspectCarryItem(const CarryItem* carryItem) {
    // Carry item definitions hold no tags yet: the key alone.
    if (carryItem && carryItem->getSpec())
        complete(joinKey(INSPECT, carryItem->getSpec()->key));
}

void Journal::onInspectTags(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags)
        complete(joinKey(INSPECT, tag));
}

void Journal::readCompleted(const TiXmlElement* element) {
    if (!element)
        return;
    // Entries go back to pending so that the completeKey calls below can find them. Keys without
    // entries are left out, since an empty list would make them look pending.
    for (const auto& entry : mCompleted) {
        if (!entry.second.empty())
            mPending[entry.first] = entry.second;
    }
    for (const TiXmlElement* entry = element->FirstChildElement("completed_entry"); entry;
         entry = entry->NextSiblingElement("completed_entry")) {
        const std::string key = getAttribute(entry, "key");
        logVerbose("Journal, read, complete key=" + key);
        completeKey(key);
    }
}

void Journal::writeCompleted(TiXmlElement* element) const {
    for (const std::string& key : mCompletedKeys) {
        TiXmlElement* entry = new TiXmlElement("completed_entry");
        entry->SetAttribute("key", key.c_str());
        // LinkEndChild takes ownership of the new element, so it is not deleted here. Writing in
        // completion order lets a new journal read the keys back in the same order.
        element->LinkEndChild(entry);
    }
}
