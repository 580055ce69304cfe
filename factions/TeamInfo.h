#pragma once

#include <cstdint>
#include <vector>

class Character;

// A squad: its leader's followers.
class TeamInfo {
public:
    TeamInfo() = default;
    virtual ~TeamInfo() = default;
    TeamInfo(const TeamInfo&) = delete;
    TeamInfo& operator=(const TeamInfo&) = delete;

    void update(float dt);
    const std::vector<Character*>& getMembers() const { return mMembers; }
    // -1 when the character is not a member.
    int32_t findMemberIndex(const Character* character) const;
    // A member joins once.
    void join(Character* character);

private:
    std::vector<Character*> mMembers;
};
