#pragma once

#include "ai/states/FightingBase.h"

#include <OgreVector.h>

#include <memory>

namespace FighterAiStates {

class Deploying;
class EnteringVehicle;
class FightingAgainstVehicle;
class FightingDefault;
class LeavingCover;
class Moving;
class Shielding;
class TakingCover;
class TakingCoverFromExplosion;
class WeaponsRoot;
class WeaponsRootAgainstVehicle;

// The fighting hub on foot.
class Fighting : public FightingBase {
public:
    Fighting(Game* game, FighterAi* ai);

    FightingDefault* getFightingDefault() const { return fightingDefault; }
    FightingAgainstVehicle* getFightingAgainstVehicle() const { return fightingAgainstVehicle; }
    Shielding* getShielding() const { return shielding; }
    Deploying* getDeploying() const { return deploying; }
    // Hands the state to the cover state of the default fighting, as its
    // fallback when no cover slot is free.
    void setCoverExtraSubState(std::unique_ptr<State> state);

private:
    float reinforcementTimer = 0.0f;
    float deployTimer = 0.0f;
    FightingDefault* fightingDefault;
    FightingAgainstVehicle* fightingAgainstVehicle;
    Shielding* shielding;
    Deploying* deploying;
};

// Infantry fighting: cover, weapons, moving, explosions, vehicles and the
// owner's own fallback.
class FightingDefault : public AiState<FighterAi> {
public:
    FightingDefault(Game* game, FighterAi* ai, Fighting* fighting);

    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }
    // The owner's fallback; added as the last sub-state.
    void setExtraSubState(std::unique_ptr<State> state);
    State* getExtraSubState() const { return extra; }
    TakingCover* getTakingCover() const { return takingCover; }
    LeavingCover* getLeavingCover() const { return leavingCover; }
    Moving* getMoving() const { return moving; }
    TakingCoverFromExplosion* getTakingCoverFromExplosion() const { return takingCoverFromExplosion; }
    EnteringVehicle* getEnteringVehicle() const { return enteringVehicle; }
    WeaponsRoot* getWeaponsRoot() const { return weaponsRoot; }
    Fighting* getFighting() const { return fighting; }

private:
    ZKT::Handle<Character> target;
    float needHelpTimer = 0.0f;
    float vehicleCheckTimer = 0.0f;
    TakingCover* takingCover;
    LeavingCover* leavingCover;
    Moving* moving;
    State* extra = nullptr;
    TakingCoverFromExplosion* takingCoverFromExplosion;
    EnteringVehicle* enteringVehicle;
    WeaponsRoot* weaponsRoot;
    bool favorHelping = true;
    bool charge = false;
    Fighting* fighting;
    Ogre::Vector3 lastHurryTarget = Ogre::Vector3::ZERO;
};

// Fights an enemy vehicle.
class FightingAgainstVehicle : public AiState<FighterAi> {
public:
    FightingAgainstVehicle(Game* game, FighterAi* ai);

    Moving* getMoving() const { return moving; }
    WeaponsRootAgainstVehicle* getWeaponsRoot() const { return weaponsRoot; }
    void setTarget(Character* soldier) { target = handleOf(soldier); }
    Character* getTarget() const { return target.get(); }

private:
    Moving* moving;
    WeaponsRootAgainstVehicle* weaponsRoot;
    ZKT::Handle<Character> target;
};

}  // namespace FighterAiStates
