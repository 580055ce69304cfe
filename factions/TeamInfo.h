#pragma once

#include "factions/SquadChatter.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

class BlockGrid;
class Character;
class GameServices;
class ObjectRegistry;
class SoldierGroup;
class StaticObject;
class Weapon;

// A cover position near the squad's leader, against one threat point.
struct PositionSlot {
    void reset();

    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    // The threat point on the ground (y 0).
    Ogre::Vector3 reference = Ogre::Vector3::ZERO;
    // A friendly standing on the slot; none when free.
    Character* occupant = nullptr;
    // The cover is a weapon's deployed shield.
    bool shieldCover = false;
};

// A tag below 0 takes any weapon, none included; otherwise the weapon must
// carry the tag.
bool weaponMatchesSlotTag(int32_t tagId, const Weapon* weapon);

// A squad: its leader's followers, their places in the squad's
// configuration and what the squad knows of the fighting around it.
class TeamInfo {
public:
    TeamInfo() = default;
    // Ends a running conversation.
    virtual ~TeamInfo();
    TeamInfo(const TeamInfo&) = delete;
    TeamInfo& operator=(const TeamInfo&) = delete;

    // The squad's step, every 0.1 s: follows the leader's configuration,
    // enters and leaves combat, rebuilds the cover positions once a second
    // (at once when combat starts) and drives the conversations.
    void update(float dt);
    void setGame(GameServices* game);
    GameServices* getGame() const { return mGame; }
    // The leader is never a member. The squad takes its configuration and
    // soldier group from the leader's person; a leader without a person
    // gives a squad without slot scheme.
    void setLeader(Character* leader);
    Character* getLeader() const { return mLeader; }
    const std::vector<Character*>& getMembers() const { return mMembers; }
    // -1 when the character is not a member.
    int32_t findMemberIndex(const Character* character) const;
    // Appends the character and gives it the best free slot; without one,
    // the member count. A member already listed stays as he is.
    void join(Character* character);
    // The first occurrence leaves; the others keep their order.
    void removeMember(Character* character);

    // The first free slot of the configuration whose weapon tags the
    // character's two weapons meet, below the leader's squad size setting;
    // -1 when there is none.
    int32_t findBestSlot(const Character* character) const;
    bool isSlotTaken(int32_t index) const;
    // The leader's authority left after paying for the slot the character
    // would take; -1 when it would get none.
    float getJoinMargin(const Character* character) const;
    // The leader's authority left after paying for the member's slot; -1
    // when the member has none or the leader keeps his squad for a vehicle.
    float getSlotMargin(const Character* member) const;
    // -1 when the member has no slot.
    int32_t getMemberSlot(const Character* member) const;

    const std::vector<PositionSlot>& getPositionSlots() const { return mPositionSlots; }
    std::vector<PositionSlot>& getPositionSlots() { return mPositionSlots; }
    // The squad is in combat.
    bool getStatusFlag() const { return mInCombat; }
    void setStatusFlag(bool inCombat) { mInCombat = inCombat; }
    int32_t getCombatEventFaction() const { return mCombatEventFaction; }
    int32_t getCombatEventValue() const { return mCombatEventValue; }
    bool hasCombatEventValue() const { return true; }
    bool hasLeaderStayedLow() const { return mLowPostureTimer < 0.0f; }
    int32_t getSquadConfigIndex() const { return mSquadConfigIndex; }
    SoldierGroup* getSoldierGroup() const { return mSoldierGroup; }

    // The living soldiers of the 5 x 5 blocks around the position that are
    // nearer than range (|dx| + |dz|), appended to hostiles or friendlies
    // (a list given as null is not filled). The leader and the members land
    // among the friendlies.
    void gatherNearbyCharacters(const Ogre::Vector3& position, std::vector<Character*>* hostiles,
                                std::vector<Character*>* friendlies, float range) const;
    // Appends the cover positions the object gives against the threat: one
    // behind a cylinder, two behind a box, none behind what does not cover.
    // In combat see-through objects cover only as much as they stop.
    void collectCoverSpots(const StaticObject* object, const Ogre::Vector3& threat,
                           std::vector<PositionSlot>& slots) const;

    // The member stream: the count, then each member's person id (-1 for a
    // missing one).
    void writeMembers(std::ostream& out) const;
    // Replaces the members by the soldiers the stream names; ids of no
    // soldier are skipped. The slots are left as they are.
    void readMembers(std::istream& in);

    // Picks a dialogue for the squad's situation and two speakers, and
    // starts it.
    void updateChatter();
    SquadChatter& getChatter() { return mChatter; }
    const SquadChatter& getChatter() const { return mChatter; }

private:
    void followLeaderConfig();
    // Returns whether the squad has just entered combat.
    bool updateCombatState(float dt);
    void scan();
    Ogre::Vector3 findThreat(const Ogre::Vector3& target, bool moveOrder) const;
    void updateConversation(float dt);

    GameServices* mGame = nullptr;
    // The game's grid and registry, for the cover scan; null without a game.
    BlockGrid* mGrid = nullptr;
    ObjectRegistry* mRegistry = nullptr;
    Character* mLeader = nullptr;
    std::vector<Character*> mMembers;
    float mCombatTimer = 0.0f;
    std::vector<PositionSlot> mPositionSlots;
    bool mInCombat = false;
    int32_t mCombatEventFaction = 0;
    int32_t mCombatEventValue = 0;
    float mLowPostureTimer = 2.0f;
    float mScanTimer = 0.0f;
    std::map<const Character*, int32_t> mMemberSlots;
    int32_t mSquadConfigIndex = 0;
    float mChatterTimer = 0.0f;
    SquadChatter mChatter;
    SoldierGroup* mSoldierGroup = nullptr;
    // Scratch lists of the scan, kept to spare the allocations.
    std::vector<Character*> mScanFriendlies;
    std::vector<StaticObject*> mScanCandidates;
    mutable std::vector<Character*> mNearCharacters;
};
