#pragma once

#include <cstdint>
#include <vector>

class Character;
class Game;

// A squad: its leader's followers.
class TeamInfo {
public:
    TeamInfo() = default;
    virtual ~TeamInfo() = default;
    TeamInfo(const TeamInfo&) = delete;
    TeamInfo& operator=(const TeamInfo&) = delete;

    void update(float dt);
    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }
    // The leader is never a member.
    void setLeader(Character* leader) { mLeader = leader; }
    Character* getLeader() const { return mLeader; }
    const std::vector<Character*>& getMembers() const { return mMembers; }
    // -1 when the character is not a member.
    int32_t findMemberIndex(const Character* character) const;
    // A member joins once.
    void join(Character* character);
    // The first occurrence leaves; the others keep their order.
    void removeMember(Character* character);
    // The squad is in combat.
    bool getStatusFlag() const { return mInCombat; }
    void setStatusFlag(bool inCombat) { mInCombat = inCombat; }

private:
    Game* mGame = nullptr;
    Character* mLeader = nullptr;
    std::vector<Character*> mMembers;
    bool mInCombat = false;
};
