#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class Character;
class Journal;
class Person;
struct RewardPair;
class RewardValue;
class UserStats;

// Statistics, the journal, rewards and radio calls.
class StatsFacet {
public:
    virtual Journal* getJournal() const = 0;
    virtual void getUserStatsOfCharacter(const Character* character, UserStats** user, UserStats** summary,
                                         UserStats** faction, UserStats** match, bool withFaction) = 0;
    virtual void getUserStatsOfPerson(const Person* person, UserStats** user, UserStats** summary, UserStats** faction,
                                      UserStats** match, bool withFaction) = 0;
    virtual void addUserStatsText(const Character* character, const std::string& text) = 0;
    virtual const std::vector<UserStats>& getUserStats() const = 0;
    virtual const std::vector<UserStats>& getUserMatchStats() const = 0;
    // A player's statistics restored from a stored profile; an id outside
    // the list changes nothing.
    virtual bool setUserStats(int32_t machineId, const UserStats& stats) = 0;
    virtual bool setUserMatchStats(int32_t machineId, const UserStats& stats) = 0;
    // Hands the machine's statistics to the platform's achievements.
    virtual void syncUserAchievements(int32_t machineId) = 0;
    // Rewards and radio calls. XP goes through changeXp, RP through
    // changeRp; the XP factor is capped at 1, the RP factor is not.
    virtual void giveReward(Person* person, const Ogre::Vector3& position, const RewardPair& pair, float factor) = 0;
    virtual void changeXp(Person* person, const Ogre::Vector3& position, const RewardValue& value, float factor) = 0;
    virtual void changeRp(Person* person, const Ogre::Vector3& position, float amount) = 0;
    // Queues the call for the faction; a call that consumes rank points is
    // paid by the caller's person.
    virtual void requestCall(const Ogre::Vector3& position, int32_t callIndex, Character* character,
                             int32_t factionId) = 0;

protected:
    ~StatsFacet() = default;
};
