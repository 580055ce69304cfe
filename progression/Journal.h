#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Faction;
class Game;
class GovernArea;
class TiXmlElement;
class Vehicle;

struct JournalEntry {
    JournalEntry() = default;
    JournalEntry(const std::string& entryImage, const std::string& entryText, const std::string& entryTitle)
        : title(entryTitle), image(entryImage), text(entryText) {}

    std::string title;
    std::string image;
    std::string text;
};

// The record of what the players achieved over a campaign.
class Journal {
public:
    Journal() = default;
    virtual ~Journal() = default;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

    float getTextScale() const { return mTextScale; }
    void setTextScale(float scale) { mTextScale = scale; }
    // The entry's position is the number of entries before it; several
    // entries may share a key.
    void addEntry(const std::string& key, const JournalEntry& entry);
    int32_t getEntryCount() const { return int32_t(mEntries.size()); }
    // An empty entry for a position outside the list.
    const JournalEntry& getEntry(int32_t position) const;
    // Completes the entry "start".
    void start();

    // Records the key as completed; a key already completed stays once.
    void completeKey(const std::string& key);
    // The local player's soldier moved against a stabbable object it was
    // not touching before.
    void onMoveAgainstStabbableStaticObject() { completeKey("move_against_stabbable_static_object"); }
    // The local player's soldier got into the vehicle. Nothing yet: the
    // vehicle's hostility to the player's faction is not known here.
    virtual void onInspectVehicle(Vehicle* vehicle) { (void)vehicle; }
    // A base changed hands; a faction's comms changed. Nothing yet: the
    // entries these complete (by the relation to the local player) come
    // with the journal's event keys.
    virtual void onBaseCapture(GovernArea* base) { (void)base; }
    virtual void onCommsDisabled(Faction* faction) { (void)faction; }
    const std::vector<std::string>& getCompletedKeys() const { return mCompletedKeys; }
    // The summary profile's journal element: one completed_entry per key.
    void readCompleted(const TiXmlElement* element);
    void writeCompleted(TiXmlElement* element) const;

private:
    Game* mGame = nullptr;
    // Positions of the entries not yet completed, by key.
    std::map<std::string, std::vector<int32_t>> mPending;
    std::vector<JournalEntry> mEntries;
    float mTextScale = 1.0f;
    // In completion order.
    std::vector<std::string> mCompletedKeys;
};
