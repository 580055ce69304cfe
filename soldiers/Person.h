#pragma once

#include <cstdint>

class WorldBlock;

// The persistent soldier behind a body: it outlives its Character and its
// VirtualCharacter as the block it stands in turns active and inactive.
class Person {
public:
    Person();
    virtual ~Person() = default;

    // Ids count from 0 again in every new game.
    static void resetIdCounter();

    int32_t getId() const { return mId; }
    int32_t getFactionId() const { return mFactionId; }
    void setFactionId(int32_t factionId) { mFactionId = factionId; }
    bool isDead() const { return mDead; }
    void setDead(bool dead) { mDead = dead; }
    WorldBlock* getWorldBlock() const { return mWorldBlock; }
    void setWorldBlock(WorldBlock* block) { mWorldBlock = block; }
    // The person's experience (XP).
    float getAuthority() const { return mAuthority; }
    void setAuthority(float authority) { mAuthority = authority; }

private:
    int32_t mId;
    int32_t mFactionId = 0;
    bool mDead = false;
    WorldBlock* mWorldBlock = nullptr;
    float mAuthority = 0.0f;
};
