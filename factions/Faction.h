#pragma once

#include <OgreColourValue.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class FactionController;
class Game;
class SoldierGroup;
class Vehicle;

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

// One side of the battle, known everywhere by its index.
class Faction {
public:
    Faction();
    virtual ~Faction();
    Faction(const Faction&) = delete;
    Faction& operator=(const Faction&) = delete;

    // Binds the game, adds the group "default", creates the controller and
    // starts with an empty rank table.
    void init(Game* game);
    Game* getGame() const { return mGame; }

    int32_t getIndex() const { return mIndex; }
    void setIndex(int32_t index) { mIndex = index; }
    // Cleared when the faction has lost.
    bool isActive() const { return mActive; }
    // The faction hears and sends on the radio; comms are not switched yet.
    bool isCommsEnabled() const { return true; }
    void setActive(bool active) { mActive = active; }
    // The vehicle counts as the enemy's for this faction. By its owner for
    // now: who sits in a vehicle comes with the faction's vehicle knowledge.
    bool isHostileVehicle(const Vehicle* vehicle) const;
    // The commander AI or the player that steers the faction.
    FactionController* getController() const { return mController.get(); }
    // Sizes the faction's per-block values for a grid of that many blocks.
    void initBlockValues(int32_t blockCount);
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

private:
    Game* mGame = nullptr;
    int32_t mIndex = 0;
    bool mActive = true;
    std::unique_ptr<FactionController> mController;
    std::string mName = "untitled";
    std::string mSecondName = "untitled";
    Ogre::ColourValue mColour = Ogre::ColourValue::White;
    std::string mChatIcon = "chat_icon_default.png";
    std::string mCommanderChatIcon = "chat_icon_default.png";
    std::map<std::string, std::string> mStateIcons{{"default", "none.png"}};
    std::map<float, FactionRank> mRanks;
    std::map<int32_t, std::unique_ptr<SoldierGroup>> mSoldierGroups;
};
