#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CarryItem;
class Faction;
class GameServices;
class GovernArea;
class Grenade;
class TiXmlElement;
class Vehicle;
class Weapon;

struct JournalEntry {
    JournalEntry() = default;
    JournalEntry(const std::string& entryImage, const std::string& entryText, const std::string& entryTitle)
        : title(entryTitle), image(entryImage), text(entryText) {}

    std::string title;
    std::string image;
    std::string text;
};

// The game's journal: entries registered under keys that game events
// complete. Keys are composed of parts joined by "/" (event word, object key
// or tag, relation "enemy", "friendly" or "any"); the keys completed are
// kept from one game to the next in the summary profile.
class Journal {
public:
    Journal() = default;
    virtual ~Journal() = default;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }

    float getTextScale() const { return mTextScale; }
    void setTextScale(float scale) { mTextScale = scale; }
    // The entry's position is the number of entries before it; several
    // entries may share a key.
    void addEntry(const std::string& key, const JournalEntry& entry);
    bool hasEntries() const { return !mEntries.empty(); }
    int32_t getEntryCount() const { return int32_t(mEntries.size()); }
    // An empty entry for a position outside the list.
    const JournalEntry& getEntry(int32_t position) const;
    int32_t getCompletedEntryCount() const;
    // The n-th completed entry, most recent key first.
    const JournalEntry& getCompletedEntry(int32_t n) const;

    // Completes "start", and with the word complete_journal every entry.
    void start();
    // Records the key as completed, with or without entries, and shows
    // nothing.
    void completeKey(const std::string& key);
    // Completes a pending key's entries, telling the display of each; any
    // other key is ignored and not recorded.
    void complete(const std::string& key);
    // "enemy" for a faction hostile to the local player's (0 without a local
    // player), else "friendly".
    std::string relationOf(int32_t factionId) const;

    // Event hooks: each completes the keys its event makes.
    void onMoveAgainstStabbableStaticObject() { complete("move_against_stabbable_static_object"); }
    void onLowEncumbranceExceeded() { complete("low_encumbrance_exceeded"); }
    // xp_achieved/N for every step from..to, as players see the amounts.
    void onXpAchieved(float from, float to, float step);
    // rank_achieved/N for the xp of each rank position first..last.
    void onRankAchieved(int32_t first, int32_t last);
    // The local player's soldier got into the vehicle.
    virtual void onInspectVehicle(const Vehicle* vehicle);
    // The base has a new owner.
    virtual void onBaseCapture(const GovernArea* base);
    virtual void onVehicleSpawned(const Vehicle* vehicle);
    virtual void onVehicleDestroyed(const Vehicle* vehicle);
    // Acts only when the faction's comms are now off.
    virtual void onCommsDisabled(const Faction* faction);
    virtual void onMatchEnd();
    virtual void onFactionLost(int32_t factionId, int32_t lossType) { (void)factionId, (void)lossType; }
    void onInspectGrenade(const Grenade* grenade);
    void onInspectWeapon(const Weapon* weapon);
    void onInspectCarryItem(const CarryItem* carryItem);
    void onInspectTags(const std::vector<std::string>& tags);

    // In completion order, each once.
    const std::vector<std::string>& getCompletedKeys() const { return mCompletedKeys; }
    bool isPending(const std::string& key) const { return mPending.count(key) != 0; }
    // The summary profile's journal element: one completed_entry per key.
    // Reading makes the completed keys' entries pending again before the
    // keys listed are completed.
    void readCompleted(const TiXmlElement* element);
    void writeCompleted(TiXmlElement* element) const;

private:
    void completeEntry(const std::string& key);
    // A key of the event word, the object key and the relation.
    void completeVehicleKey(const std::string& event, const Vehicle* vehicle);

    GameServices* mGame = nullptr;
    // Positions of the entries not yet completed, by key.
    std::map<std::string, std::vector<int32_t>> mPending;
    std::vector<JournalEntry> mEntries;
    // Completed keys with the entries they completed.
    std::map<std::string, std::vector<int32_t>> mCompleted;
    std::vector<std::string> mCompletedKeys;
    float mTextScale = 1.0f;
};
