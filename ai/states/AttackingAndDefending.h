#pragma once

#include "ai/states/AiState.h"

#include <vector>

class Character;
class FighterAi;
class UsersFacet;

namespace FighterAiStates {

class Driving;
class FightingInVehicle;
class Leading;
class Supporting;
class SupportingInVehicle;

// Keeps the soldier's squad up to date and chooses leading, supporting,
// driving or a role in a vehicle seat.
class AttackingAndDefending : public AiState<FighterAi> {
public:
    AttackingAndDefending(FighterAi* ai);

    void onEnter() override;
    void update(float dt) override;

    // Keeps, leaves, leads or joins a squad: the soldier ends with one.
    void chooseSquad();

    Leading* getLeading() const { return leading; }
    Supporting* getSupporting() const { return supporting; }
    SupportingInVehicle* getSupportingInVehicle() const { return supportingInVehicle; }
    Driving* getDriving() const { return driving; }
    FightingInVehicle* getFightingInVehicle() const { return fightingInVehicle; }
    float getSquadCheckTimer() const { return squadCheckTimer; }
    float getStationaryWeaponTimer() const { return stationaryWeaponTimer; }

private:
    // The squad a soldier spawned into a vehicle seat belongs to; false
    // when the seat settles nothing.
    bool takeSeatSquad();
    // A vehicle step that leaves nothing more to do in this step.
    bool updateInVehicle(float dt);

    Leading* leading;
    Supporting* supporting;
    SupportingInVehicle* supportingInVehicle;
    Driving* driving;
    FightingInVehicle* fightingInVehicle;
    // Kept over re-entries.
    float squadCheckTimer = 0.0f;
    float stationaryWeaponTimer = 0.0f;
    // Kept so that a squad choice allocates nothing once warm.
    std::vector<Character*> candidates;
};

// False only when the leader, an AI soldier, mans a full stationary weapon
// that is not the soldier's, and the soldier is not getting into a vehicle.
bool mayStayWithLeader(const UsersFacet& users, const Character* soldier, const Character* leader);
// False only for an AI leader whose stationary weapon has no seat left for
// one more member.
bool hasRoomInLeaderVehicle(const UsersFacet& users, const Character* candidate);

}  // namespace FighterAiStates
