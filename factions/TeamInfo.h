#pragma once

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

private:
    std::vector<Character*> mMembers;
};
