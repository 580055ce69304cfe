#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

class AiSystem;
class Character;
class CharacterAiSpec;
class CharacterControl;
class GameServices;
class SteerStatus;
class StaticObject;
class TeamInfo;
class Vehicle;
class VehicleController;
class WorldBlock;

namespace FighterAiStates {
class EnteringVehicle;
class Healing;
class Root;
}  // namespace FighterAiStates

namespace SteeringBehaviours {
class CollisionAvoidance;
class MoveTarget;
class NetworkSteering;
class Separation;
class TrenchLineSteering;
}  // namespace SteeringBehaviours

// The brain of one AI soldier: owns its behaviour tree and steering
// behaviours and keeps the facts its states share. It drives the soldier
// only through the soldier's control, as a player's input does.
class FighterAi {
public:
    // The decision log keeps this many entries, newest first.
    static const size_t DECISION_LOG_SIZE = 10;

    FighterAi() = default;
    virtual ~FighterAi();
    FighterAi(const FighterAi&) = delete;
    FighterAi& operator=(const FighterAi&) = delete;

    // Creates the behaviours with the soldier's settings.
    void setup(GameServices* game, AiSystem* aiSystem);
    void setControl(CharacterControl* value) { control = value; }
    // Points the behaviours at the soldier, takes its group's AI parameters
    // and enters the behaviour tree.
    void attachCharacter(Character* value);

    // One AI step: the behaviour tree decides, the steering behaviours it
    // activated are blended into one smoothed move direction, and stance,
    // jump and move requests go out through the soldier's control.
    void update(float dt);
    // The first network resolver of the map whose area holds the soldier on
    // x and z; -1 outside every one.
    int32_t findNetworkResolver() const;
    // The soldier's squad is heading into water with its leader.
    bool isSquadBoundForWater() const;
    const Ogre::Vector3& getDesiredDirection() const { return desiredDirection; }
    bool isTrenchSteered() const { return trenchSteered; }

    GameServices* getGame() const { return game; }
    AiSystem* getAiSystem() const { return aiSystem; }
    Character* getCharacter() const { return character; }
    CharacterControl* getControl() const { return control; }
    FighterAiStates::Root* getRoot() const { return root; }
    SteeringBehaviours::MoveTarget* getMoveTarget() const { return moveTarget; }
    SteeringBehaviours::Separation* getSeparation() const { return separation; }
    SteeringBehaviours::CollisionAvoidance* getCollisionAvoidance() const { return collisionAvoidance; }
    SteeringBehaviours::TrenchLineSteering* getTrenchLineSteering() const { return trenchLineSteering; }
    SteeringBehaviours::TrenchLineSteering* getContourLineSteering() const { return contourLineSteering; }
    SteeringBehaviours::NetworkSteering* getNetworkSteering() const { return networkSteering; }
    // The group's parameters themselves, so that a change applies at once.
    const CharacterAiSpec* getAiSpec() const { return aiSpec; }
    TeamInfo* getTeamInfo() const { return teamInfo; }
    void setTeamInfo(TeamInfo* value) { teamInfo = value; }
    StaticObject* getCoverObject() const { return coverObject; }
    void setCoverObject(StaticObject* value) { coverObject = value; }
    bool isFirstStep() const { return firstStep; }
    const std::deque<std::string>& getDecisionLog() const { return decisionLog; }

    void setWantsCrouch(bool on) { wantsCrouch = on; }
    bool getWantsCrouch() const { return wantsCrouch; }
    void setWantsProne(bool on) { wantsProne = on; }
    bool getWantsProne() const { return wantsProne; }
    void setWantsJump(bool on) { wantsJump = on; }
    bool getWantsJump() const { return wantsJump; }
    void setAvoidSupplyCrates(bool on) { avoidSupplyCrates = on; }
    bool getAvoidSupplyCrates() const { return avoidSupplyCrates; }
    void setAvoidVehicles(bool on) { avoidVehicles = on; }
    bool getAvoidVehicles() const { return avoidVehicles; }
    void setDeployBlocked(bool on) { deployBlocked = on; }
    bool isDeployBlocked() const { return deployBlocked; }

    // Null on foot.
    VehicleController* getVehicleController() const;
    bool isSquadLeader() const;
    bool isInTrenches() const { return inTrenchesTimer > 0.0f; }
    float getInTrenchesTimer() const { return inTrenchesTimer; }

    void setAlarmPosition(const Ogre::Vector3& position);
    bool hasAlarmPosition() const { return alarmPositionKnown; }
    const Ogre::Vector3& getAlarmPosition() const { return alarmPosition; }
    void clearAlarmPosition() { alarmPositionKnown = false; }

    // Presses or releases the run button only when the wish differs from it.
    void setRun(bool wish);

    // The penalty stays within 0 to 1 and wears off with the steps.
    void addAccuracyPenalty(float amount);
    float getAccuracyPenalty() const { return accuracyPenalty; }
    // The faction's AI accuracy with the group's offsets, at most 1.
    float getAccuracy() const;

    bool mayUseVehicles() const;
    void banVehicles();
    float getVehicleBanTimer() const { return vehicleBanTimer; }
    // More than three reports, each within the short stuck time of the
    // last, ban vehicles.
    void reportVehicleStuck();
    int32_t getStuckCount() const { return stuckCount; }

    // Judgements the behaviour states share.
    // Fire from a soldier nearby that lands within 12 (|dx| + |dz|) of this
    // one, once it has lasted as long as its bullet or report takes to
    // arrive (longer while the squad is not alarmed). The position is 8 from
    // where it landed toward the shooter; the shooter is told only when he
    // is of another faction. Nothing is written when none is noticed.
    bool findIncomingFire(Ogre::Vector3& position, Character** shooter = nullptr) const;
    // The nearest wounded comrade that no medic has taken and no other
    // healer stands near; with callers only, one who called for a medic.
    bool findWoundedToHeal(Character*& patient, bool callersOnly) const;
    // Looks for a patient each time the timer runs out, only while the
    // soldier can heal, and hands one found to the healing state.
    bool checkHealing(FighterAiStates::Healing& healing, float& timer, float dt, bool callersOnly);
    // The secondary weapon is a healing item with uses left.
    bool canHeal() const;
    // A precise rifle prefers roofs; otherwise a random draw decides.
    bool prefersRoofs() const;
    // Stabs (or jumps at one hidden in a vehicle seat) a target in reach,
    // unless wounded.
    void stabIfInReach(Character* target);
    // The soldier's choice of an enemy to shoot within the sight range.
    Character* chooseEnemy(float sightRange) const;

    // Fighting.
    // Where to fire at a target whose feet are at the position: led by the
    // velocity of a moving vehicle, raised to the middle of the aim height,
    // and turned aside by the soldier's aim error.
    Ogre::Vector3 computeAimPoint(const Ogre::Vector3& target, float aimHeight,
                                  const Ogre::Vector3& targetVelocity) const;
    // The weapon's accuracy has settled enough for a rocket shot.
    bool isSteadyForRocket() const;
    // Asks for the weapon unless it is in hand or a change is under way.
    void selectWeapon(bool primary);
    // A free spot for deployable cover of the radius between the soldier
    // and a threat far enough away, in an area not crowded with obstacles.
    bool findDeployPosition(float radius, const Ogre::Vector3& threat, Ogre::Vector3& position);
    // Armed grenades footmen can see within range (|dx| + |dz|): their mean
    // position and the shortest fuse left (-1 when none is timed).
    bool findGrenadeThreat(float range, Ogre::Vector3& position, float& fuseTime) const;
    // The nearest comrade farther than 5 who fired recently; none without.
    Character* findFellowToHelp() const;
    // A vehicle for the entering state: the one a user leader assigned, or
    // one found each time the timer runs out.
    bool checkVehicleToEnter(float dt, float& timer, FighterAiStates::EnteringVehicle& entering);

    // Entries are stamped with the local time of day.
    void addLogEntry(const std::string& text);
    void addLogEntryAt(const std::tm& localTime, const std::string& text);
    void log(const std::string& text) { addLogEntry(text); }

private:
    // The accuracy penalty, the vehicle ban and the stuck count wear off.
    void wearOffTimers(float dt);
    // Separation's turn in the step; zero when it does not steer.
    Ogre::Vector3 separationVelocity(WorldBlock* block, bool hasMoveTarget, bool outside, bool onLadder, float dt);
    // Collision avoidance's turn in the step, on the ground plane; the
    // network steering learns the vehicle hit.
    Ogre::Vector3 avoidanceVelocity(WorldBlock* block, const Ogre::Vector3& straight);
    void slideAlongCoverWall(Ogre::Vector3& avoidVel) const;
    // The time in trenches runs out unless a line or route still holds the
    // soldier.
    void wearOffTrenchTimer(bool networkUsed, float dt);
    // The summed steering becomes the move direction, and the stance follows.
    void steerTowards(Ogre::Vector3 sum, float maxStep, const Ogre::Vector3& sepVel, bool onLadder);
    // The neighbours separation keeps clear of, into the neighbour list.
    void gatherNeighbours(WorldBlock* block, bool walkingToTarget);
    // Offers the block's obstacles and the vehicles near it to collision
    // avoidance until one hits; the vehicle hit, if any.
    bool probeObstacles(WorldBlock* block, Vehicle*& hitVehicle);
    // One trench line steering's turn in the step: goal, lines and compute.
    Ogre::Vector3 guideAlongLines(SteeringBehaviours::TrenchLineSteering& steering, WorldBlock* block,
                                  const Ogre::Vector3& goal, float dt);

    GameServices* game = nullptr;
    AiSystem* aiSystem = nullptr;
    Character* character = nullptr;
    CharacterControl* control = nullptr;
    FighterAiStates::Root* root = nullptr;
    SteeringBehaviours::MoveTarget* moveTarget = nullptr;
    SteeringBehaviours::Separation* separation = nullptr;
    SteeringBehaviours::CollisionAvoidance* collisionAvoidance = nullptr;
    SteeringBehaviours::TrenchLineSteering* trenchLineSteering = nullptr;
    SteeringBehaviours::TrenchLineSteering* contourLineSteering = nullptr;
    SteeringBehaviours::NetworkSteering* networkSteering = nullptr;
    Ogre::Vector3 desiredDirection = Ogre::Vector3::ZERO;
    TeamInfo* teamInfo = nullptr;
    bool avoidSupplyCrates = true;
    bool avoidVehicles = true;
    bool wantsCrouch = false;
    bool wantsProne = false;
    bool wantsJump = false;
    bool trenchSteered = false;
    float inTrenchesTimer = 0.0f;
    bool alarmPositionKnown = false;
    Ogre::Vector3 alarmPosition = Ogre::Vector3::ZERO;
    float accuracyPenalty = 0.0f;
    WorldBlock* lastBlock = nullptr;
    float vehicleBanTimer = -1.0f;
    int32_t stuckCount = 0;
    float stuckTimer = 0.0f;
    bool deployBlocked = false;
    StaticObject* coverObject = nullptr;
    const CharacterAiSpec* aiSpec = nullptr;
    bool firstStep = true;
    std::deque<std::string> decisionLog;
    // Kept between steps so that a step allocates nothing once warm.
    std::vector<Character*> nearCharacters;
    std::vector<SteerStatus*> neighbours;
    std::vector<Vehicle*> nearVehicles;
    // The characters the incoming-fire check looks at.
    mutable std::vector<Character*> fireCheckCharacters;
    // The soldiers and obstacles the fighting checks look at.
    mutable std::vector<Character*> fellows;
    std::vector<StaticObject*> deployObstacles;
};
