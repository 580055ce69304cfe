#pragma once

#include "factions/CommanderSettings.h"
#include "factions/FactionControl.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BlockGrid;
class CallRequest;
class Character;
class FactionController;
class GameServices;
class GovernArea;
class SoldierGroup;
class TiXmlElement;
class TiXmlNode;
class Vehicle;
class WorldBlock;

// A static spawn point the faction may use, by its index in the game's list.
struct SpawnPointEntry {
    bool flag = true;
    int32_t index = -1;
};

// A spawn point riding on a vehicle (-1 when none).
struct MobileSpawnPointEntry {
    bool flag = true;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    int32_t vehicleId = -1;
};

// Where the faction saw a vehicle.
struct VehicleSighting {
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    int32_t vehicleId = -1;
    int32_t specIndex = -1;
};
VehicleSighting makeVehicleSighting(const Vehicle& vehicle);

// One entry of a faction's rank table: from its xp threshold on a soldier
// holds the rank.
struct FactionRank {
    FactionRank() = default;
    FactionRank(float xp, const std::string& name, const std::string& hudIcon)
        : name(name), xp(xp), hudIcon(hudIcon) {}

    std::string name = "undefined";
    float xp = 0.0f;
    std::string hudIcon = "undefined";
};

// One side of the battle, known everywhere by its index: its soldier
// groups and ranks, its orders, its switches and what its radio net knows.
class Faction : public FactionControl {
public:
    Faction();
    ~Faction() override;
    Faction(const Faction&) = delete;
    Faction& operator=(const Faction&) = delete;

    // Binds the game, adds the group "default", creates the controller and
    // starts with an empty rank table.
    void init(GameServices* game);
    // Back to the start of a match: no orders, knowledge or markers, every
    // switch on. Groups, ranks, names and commander settings stay.
    void reset();
    GameServices* getGame() const { return mGame; }

    int32_t getIndex() const { return mIndex; }
    void setIndex(int32_t index) { mIndex = index; }
    // Cleared when the faction has lost.
    bool isActive() const { return mActive; }
    // The faction hears and sends on the radio.
    bool isCommsEnabled() const { return mCommsEnabled; }
    void setActive(bool active) { mActive = active; }
    // The commander AI or the player that steers the faction.
    FactionController* getController() const { return mController.get(); }
    CommanderSettings& getCommanderSettings() { return *mCommanderSettings; }
    const CommanderSettings& getCommanderSettings() const { return *mCommanderSettings; }
    // Sizes the known soldier counts for a grid of that many blocks.
    void initBlockValues(int32_t blockCount);

    // While off no spawn point serves the faction.
    bool getSoldierSpawnability() const { return mSoldierSpawnability; }
    void setSoldierSpawnability(bool on) { mSoldierSpawnability = on; }
    // The base of a soldier's accuracy, from the match settings.
    float getAiAccuracy() const { return mAiAccuracy; }
    void setAiAccuracy(float accuracy) { mAiAccuracy = accuracy; }
    // Added to the faction's count in a base's inner zone, from the match
    // settings.
    int32_t getDisableEnemySpawnpointsOffset() const { return mDisableEnemySpawnpointsOffset; }
    void setDisableEnemySpawnpointsOffset(int32_t offset) { mDisableEnemySpawnpointsOffset = offset; }

    // Orders. A new target while the attack start is set is announced to the
    // local player of this faction; a changed target is told the metagame.
    void setAttackTarget(WorldBlock* block) override;
    void setAttackStart(WorldBlock* block) override { mAttackStartBlock = block; }
    void setMarker(uint32_t id, const Marker& marker) override { mMarkers[int32_t(id)] = marker; }
    void removeMarker(uint32_t id) override { mMarkers.erase(int32_t(id)); }
    void clearMarkers() { mMarkers.clear(); }
    const std::map<int32_t, Marker>& getMarkers() const { return mMarkers; }
    WorldBlock* getAttackStartBlock() const { return mAttackStartBlock; }
    WorldBlock* getAttackTargetBlock() const { return mAttackTargetBlock; }

    // The radio calls, served one at a time from the front of the queue.
    // Adding one restarts the idle time.
    void addCallRequest(std::unique_ptr<CallRequest> request);
    // Advances the front request and deletes it once it is done; an empty
    // queue counts idle time instead.
    void updateCallRequests(float dt);
    void clearCallRequests();
    const std::vector<std::unique_ptr<CallRequest>>& getCallRequests() const { return mCallRequests; }
    // How long the queue has been empty.
    float getCallIdleTime() const { return mCallIdleTime; }
    // Of the candidate definition indexes, the last one group "default"
    // enables for the instance class (projectile 0, weapon 3, carry item 4,
    // vehicle 5); -1 when none is.
    int32_t pickEnabledInstanceKey(int32_t instanceClass, const std::vector<int32_t>& keys) const;

    // The state clients mirror: switches, orders, calls and knowledge.
    void writeState(std::ostream& out) const;
    // The bytes come from the server: false when the block ends short or a
    // count exceeds the bytes left, the read then ends there.
    bool readState(std::istream& in);

    // The save game's faction element: switches, orders (set silently),
    // commander settings and the groups' resources. Missing attributes keep
    // their values, except spawnability (on) and the orders (none).
    void readSettings(const TiXmlElement* element);
    // Appends a faction element to the parent.
    void writeSettings(TiXmlNode* parent) const;

    // The bases the faction may start to capture now, by the match's capture
    // system; rebuilt once a second.
    void updateCapturableBases();
    const std::vector<GovernArea*>& getCapturableBases() const { return mCapturableBases; }
    bool isCaptureTarget(const GovernArea* base) const;

    // Switches the radio net; with report a change is announced to the
    // local player. The metagame and the journal hear of every call.
    void updateComms(bool enabled, bool report);
    // The once-a-second refresh of what the radio net knows.
    void updateKnowledge();
    // A soldier (or nobody) spotted the vehicle: known from now on and,
    // unless seen lately near there, announced.
    void reportEnemyVehicle(Vehicle* vehicle, Character* spotter);
    void updateVehicleKnowledge(Vehicle* vehicle);
    void recordSpottedVehicle(Vehicle* vehicle);
    bool isHostileVehicle(const Vehicle* vehicle) const;
    bool isVehicleDetected(const Vehicle* vehicle, bool hostile, bool known) const;
    // A living own soldier in the block or one of its eight neighbours.
    bool hasSoldiersNear(const WorldBlock* block) const;
    // 0 for an index outside the grid; setting one there is ignored.
    int32_t getKnownSoldierCount(int32_t blockIndex) const;
    void setKnownSoldierCount(int32_t blockIndex, int32_t count);
    const std::vector<int32_t>& getKnownSoldierCounts() const { return mKnownSoldierCounts; }
    int32_t getEnemyContactCount(int32_t blockIndex) const;
    void setEnemyContactCount(int32_t blockIndex, int32_t count);
    void clearEnemyContactCounts() { mEnemyContactCounts.clear(); }
    const std::vector<SpawnPointEntry>& getUsableSpawnPoints() const { return mUsableSpawnPoints; }
    const std::vector<MobileSpawnPointEntry>& getUsableMobileSpawnPoints() const { return mUsableMobileSpawnPoints; }
    const std::map<int32_t, VehicleSighting>& getFriendlyVehicles() const { return mFriendlyVehicles; }
    const std::map<int32_t, VehicleSighting>& getSpottedEnemyVehicles() const { return mSpottedEnemyVehicles; }
    const std::map<int32_t, VehicleSighting>& getLostEnemyVehicles() const { return mLostEnemyVehicles; }
    // Set while the faction holds a single base or fields its full capacity.
    bool getCapacityFlag() const { return mCapacityFlag; }
    // The alpha of the stored colour carries the map view colour intensity;
    // the faction's colour itself is opaque.
    Ogre::ColourValue getColour() const { return Ogre::ColourValue(mColour.r, mColour.g, mColour.b, 1.0f); }
    float getMapViewColourIntensity() const { return mColour.a; }
    void setColour(const Ogre::ColourValue& colour) { mColour = colour; }

    void setNames(const std::string& name, const std::string& secondName);
    const std::string& getName() const { return mName; }
    const std::string& getSecondName() const { return mSecondName; }
    const std::string& getChatIcon() const { return mChatIcon; }
    void setChatIcon(const std::string& icon) { mChatIcon = icon; }
    const std::string& getCommanderChatIcon() const { return mCommanderChatIcon; }
    void setCommanderChatIcon(const std::string& icon) { mCommanderChatIcon = icon; }
    // Campaign completion icons by state key; empty for an unknown key.
    std::string getStateIcon(const std::string& key) const;
    void setStateIcon(const std::string& key, const std::string& icon) { mStateIcons[key] = icon; }

    // A rank of equal threshold is replaced.
    void addRank(const FactionRank& rank);
    const std::map<float, FactionRank>& getRanks() const { return mRanks; }
    // The rank of the highest threshold not above xp, the first rank below
    // every threshold; count gets the number of thresholds at or below xp.
    // The table must not be empty.
    const FactionRank& findRank(float xp, int32_t* count = nullptr) const;
    const std::string& getRankName(float xp) const { return findRank(xp).name; }
    float getRankThreshold(float xp) const { return findRank(xp).xp; }
    const std::string& getRankIcon(float xp) const { return findRank(xp).hudIcon; }
    int32_t getRankIndex(float xp) const;
    // The threshold of the rank at that position counted from 1, clamped to
    // the table.
    float getRankXp(int32_t position) const;

    // Groups by id (the game's tag id of the name). Adding an id that exists
    // gives the group already there. Either way the group gets copies of the
    // resource and name lists of group "default", which new groups start
    // from.
    SoldierGroup* addSoldierGroup(int32_t id, const std::string& name);
    // An unknown id is a broken invariant of the content: the program stops.
    SoldierGroup* getSoldierGroup(int32_t id) const;
    // -1 when no group has that (case-sensitive) name.
    int32_t findSoldierGroupId(const std::string& name) const;
    const std::map<int32_t, std::unique_ptr<SoldierGroup>>& getSoldierGroups() const { return mSoldierGroups; }
    // A missing id is reported and gives group "default".
    SoldierGroup* getSoldierGroupOrDefault(int32_t id) const;
    // Stores in each group, by ascending id, the running sum of the spawn
    // scores; after the groups are read and after a spawn score changes.
    void accumulateSoldierGroupWeights();
    // A group drawn by spawn score; the lowest id when every score is 0.
    SoldierGroup* pickSoldierGroup() const;

    // A random variant of the key from the dialogue texts of group
    // "default", which hold the faction's spoken and commander texts; empty
    // when unknown.
    std::string getDialogueText(const std::string& key) const;

private:
    GameServices* mGame = nullptr;
    // The game's grid, for the settings and state readers; null without a game.
    BlockGrid* mGrid = nullptr;
    int32_t mIndex = 0;
    WorldBlock* mAttackStartBlock = nullptr;
    WorldBlock* mAttackTargetBlock = nullptr;
    std::vector<int32_t> mKnownSoldierCounts;
    std::map<int32_t, int32_t> mEnemyContactCounts;
    std::unique_ptr<FactionController> mController;
    std::vector<std::unique_ptr<CallRequest>> mCallRequests;
    float mCallIdleTime = 0.0f;
    std::vector<SpawnPointEntry> mUsableSpawnPoints;
    std::vector<MobileSpawnPointEntry> mUsableMobileSpawnPoints;
    std::map<int32_t, VehicleSighting> mFriendlyVehicles;
    std::map<int32_t, VehicleSighting> mSpottedEnemyVehicles;
    std::map<int32_t, VehicleSighting> mLostEnemyVehicles;
    std::string mName = "untitled";
    std::string mSecondName = "untitled";
    Ogre::ColourValue mColour = Ogre::ColourValue::White;
    std::string mChatIcon = "chat_icon_default.png";
    std::string mCommanderChatIcon = "chat_icon_default.png";
    std::map<std::string, std::string> mStateIcons{{"default", "none.png"}};
    std::map<float, FactionRank> mRanks;
    std::map<int32_t, std::unique_ptr<SoldierGroup>> mSoldierGroups;
    bool mCommsEnabled = true;
    bool mSoldierSpawnability = true;
    std::unique_ptr<CommanderSettings> mCommanderSettings;
    bool mCapacityFlag = false;
    bool mActive = true;
    std::map<int32_t, Marker> mMarkers;
    float mAiAccuracy = 0.94f;
    int32_t mDisableEnemySpawnpointsOffset = 0;
    std::vector<GovernArea*> mCapturableBases;
};
