#pragma once

#include "ai/states/AiState.h"

#include <OgreVector.h>

#include <memory>
#include <vector>

class Character;
class FighterAi;
class StaticObject;

namespace FighterAiStates {

class UsingCover;

// Takes a squad position slot as cover, or runs the owner's fallback.
class TakingCover : public AiState<FighterAi> {
public:
    TakingCover(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;

    // The fallback when no slot is free; added as the last sub-state.
    void setExtraSubState(std::unique_ptr<State> state);
    State* getExtraSubState() const { return extra; }
    UsingCover* getUsingCover() const { return usingCover; }
    // Negative: no limit.
    void setCoverTimeLimit(float seconds) { coverTimeLimit = seconds; }
    float getCoverTimeLimit() const { return coverTimeLimit; }

private:
    // The slot the soldier stands on, else the nearest free one (preferred
    // slots count a quarter of their distance); the fallback without one.
    State* chooseCover();

    float recheckTimer = 0.0f;
    State* extra = nullptr;
    UsingCover* usingCover;
    float coverTimeLimit = -1.0f;
    float coverCountdown = 0.0f;
};

// Stays in cover.
class UsingCover : public AiState<FighterAi> {
public:
    UsingCover(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    // Moving slower than 0.1 on x and z.
    static bool isStill(const Character* soldier);

    void setCoverPoint(const Ogre::Vector3& point) { coverPoint = point; }
    const Ogre::Vector3& getCoverPoint() const { return coverPoint; }
    void setAimPoint(const Ogre::Vector3& point) { aimPoint = point; }
    const Ogre::Vector3& getAimPoint() const { return aimPoint; }

private:
    Ogre::Vector3 coverPoint = Ogre::Vector3::ZERO;
    Ogre::Vector3 aimPoint = Ogre::Vector3::ZERO;
    float coverObjectRecheckTimer = 0.0f;
};

// Steps out of cover.
class LeavingCover : public AiState<FighterAi> {
public:
    LeavingCover(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    float getDuration() const { return duration; }

private:
    float timer = 0.0f;
    float duration = 2.0f;
};

// Flees an explosion.
class TakingCoverFromExplosion : public AiState<FighterAi> {
public:
    TakingCoverFromExplosion(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    void setExplosionPosition(const Ogre::Vector3& position) { explosionPosition = position; }
    const Ogre::Vector3& getExplosionPosition() const { return explosionPosition; }
    // Zero or less: no dive.
    void setDiveCountdown(float seconds) { diveCountdown = seconds; }
    float getDiveCountdown() const { return diveCountdown; }

private:
    void dive(float dt);
    // The free stand point behind cover nearest to the soldier, else away
    // from the explosion.
    void chooseWay();

    float recheckTimer = 0.0f;
    Ogre::Vector3 explosionPosition = Ogre::Vector3::ZERO;
    float diveCountdown = -1.0f;
    // Kept between rechecks so that they allocate nothing once warm.
    std::vector<Character*> witnesses;
    std::vector<StaticObject*> candidates;
};

// Stays near the leader and crouches like him.
class CrouchingNearLeader : public AiState<FighterAi> {
public:
    CrouchingNearLeader(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
};

}  // namespace FighterAiStates
