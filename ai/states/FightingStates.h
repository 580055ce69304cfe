#pragma once

#include "ai/states/FightingBase.h"

#include <OgreVector.h>

#include <memory>
#include <string>
#include <vector>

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
    Fighting(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;
    // Passes the enemy on to the ways of fighting.
    void setTarget(Character* soldier) override;

    FightingDefault* getFightingDefault() const { return fightingDefault; }
    FightingAgainstVehicle* getFightingAgainstVehicle() const { return fightingAgainstVehicle; }
    Shielding* getShielding() const { return shielding; }
    Deploying* getDeploying() const { return deploying; }
    // Hands the state to the cover state of the default fighting, as its
    // fallback when no cover slot is free.
    void setCoverExtraSubState(std::unique_ptr<State> state);

    float getReinforcementTimer() const { return reinforcementTimer; }
    float getDeployTimer() const { return deployTimer; }

private:
    // Calls soldiers in when the own side near the soldier is outnumbered.
    void checkReinforcements();
    // The way of fighting for this moment.
    State* chooseWay();
    // A shield carrier takes his shield up while few around him hold one.
    bool shouldShield(const Character* enemy);

    float reinforcementTimer = 0.0f;
    float deployTimer = 0.0f;
    FightingDefault* fightingDefault;
    FightingAgainstVehicle* fightingAgainstVehicle;
    Shielding* shielding;
    Deploying* deploying;
    // Kept between checks so that they allocate nothing once warm.
    std::vector<Character*> fellows;
};

// Infantry fighting: cover, weapons, moving, explosions, vehicles and the
// owner's own fallback.
class FightingDefault : public AiState<FighterAi> {
public:
    FightingDefault(FighterAi* ai, Fighting* fighting);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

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
    bool getFavorHelping() const { return favorHelping; }
    bool getCharge() const { return charge; }
    void setCharge(bool on) { charge = on; }
    void setFavorHelping(bool on) { favorHelping = on; }
    const Ogre::Vector3& getLastHurryTarget() const { return lastHurryTarget; }

private:
    // The radio phrase that opens the fight.
    void sayOpeningPhrase();
    // The first of the keys made of the prefix and a tag that the soldier
    // has a line for; false when none has.
    bool sayTaggedPhrase(const std::string& prefix, const std::vector<std::string>& tags, bool alert);
    bool isLoneLeader();
    // Where the body goes while the enemy is known.
    void updateContact(float dt, bool melee, bool hurry);
    // Where the body goes while no enemy is known.
    void updateQuiet(float dt);
    // A leader's look for a fight to join; false without a goal.
    bool findFightToJoin(Ogre::Vector3& goal);
    // Spreads an approach to a crowded goal sideways.
    void spreadGoal(Ogre::Vector3& goal);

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
    std::vector<Character*> nearby;
};

// Fights an enemy vehicle.
class FightingAgainstVehicle : public AiState<FighterAi> {
public:
    FightingAgainstVehicle(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;
    void onExit() override;

    Moving* getMoving() const { return moving; }
    WeaponsRootAgainstVehicle* getWeaponsRoot() const { return weaponsRoot; }
    void setTarget(Character* soldier);
    Character* getTarget() const { return target.get(); }

private:
    Moving* moving;
    WeaponsRootAgainstVehicle* weaponsRoot;
    ZKT::Handle<Character> target;
};

}  // namespace FighterAiStates
