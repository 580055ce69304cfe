#pragma once

#include <OgreColourValue.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class FactionController;
class SoldierGroup;

// One side of the battle, known everywhere by its index.
class Faction {
public:
    Faction();
    virtual ~Faction();
    Faction(const Faction&) = delete;
    Faction& operator=(const Faction&) = delete;

    int32_t getIndex() const { return mIndex; }
    void setIndex(int32_t index) { mIndex = index; }
    // Cleared when the faction has lost.
    bool isActive() const { return mActive; }
    // The faction hears and sends on the radio; comms are not switched yet.
    bool isCommsEnabled() const { return true; }
    void setActive(bool active) { mActive = active; }
    // The commander AI or the player that steers the faction.
    FactionController* getController() const { return mController; }
    // Sizes the faction's per-block values for a grid of that many blocks.
    void initBlockValues(int32_t blockCount);
    const Ogre::ColourValue& getColour() const { return mColour; }
    void setColour(const Ogre::ColourValue& colour) { mColour = colour; }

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
    int32_t mIndex = 0;
    bool mActive = true;
    FactionController* mController = nullptr;
    Ogre::ColourValue mColour = Ogre::ColourValue::White;
    std::map<int32_t, std::unique_ptr<SoldierGroup>> mSoldierGroups;
};
