/*
 * Runs the soldier's squad membership and picks the sub-state that acts on it. Each update first
 * lets updateInVehicle settle a seated soldier; only when that returns false does the squad timer
 * run and chooseSquad possibly change the squad, after which the soldier leads or supports. The
 * squad itself lives in the registry and is shared through the AI's team info pointer, so joining,
 * leaving and deleting must be matched by setTeamInfo. Squad choice weighs the worth of staying
 * against the join margins of nearby leaders.
 */
#include "ai/states/AttackingAndDefending.h"

#include "ai/AiChecks.h"
#include "ai/FighterAi.h"
#include "ai/states/DrivingStates.h"
#include "ai/states/Leading.h"
#include "ai/states/Supporting.h"
#include "ai/states/VehicleStates.h"
#include "config/CharacterAiSpec.h"
#include "core/MathUtil.h"
#include "definitions/VehicleSpec.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/Vehicle.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"

namespace FighterAiStates {

namespace {

// Squad leaders farther than this (|dx| + |dz|) are not considered.
const float SQUAD_CANDIDATE_RANGE = 50.0f;

// A gun without a driver seat.
bool isStationaryWeapon(const Vehicle* vehicle) {
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    return spec && !spec->hasDriverSlot && spec->hasGunnerSlot;
}

bool hasDriverSlot(const Vehicle* vehicle) {
    return vehicle && vehicle->getSpec() && vehicle->getSpec()->hasDriverSlot;
}

bool belongsToUser(const UsersFacet& users, const Character* character) {
    return users.getCharacterMachineId(character);
}

int32_t orderClassOf(const Character* character) {
    const Person* person = character ? character->getPerson() : nullptr;
    return person ? person->getOrderClass() : -1;
}

// A leader guarding a vehicle that carries only its driver's squad.
bool keepsVehicleSquad(const Character* character) {
    const Vehicle* vehicle = character->getVehicle();
    return orderClassOf(character) == Person::VEHICLE_ORDER_CLASS && vehicle && vehicle->getSpec() &&
           vehicle->getSpec()->designated_squad_as_driver_only;
}

}  // namespace

bool mayStayWithLeader(const UsersFacet& users, const Character* soldier, const Character* leader) {
    const Vehicle* vehicle = leader->getVehicle();
    // Only a full gun without a driver seat can separate the two; the next line then still excuses
    // a soldier who is boarding or whose leader is a user.
    if (!vehicle || hasDriverSlot(vehicle) || vehicle == soldier->getVehicle() || !vehicle->isFull())
        return true;
    return soldier->isStateFlagSet(Character::ENTERING_VEHICLE_FLAG) || belongsToUser(users, leader);
}

bool hasRoomInLeaderVehicle(const UsersFacet& users, const Character* candidate) {
    const Vehicle* vehicle = candidate->getVehicle();
    // With three slots, a squad member count of 1 leaves room (2 < 3) and a count of 2 does not (3
    // < 3 fails). Vehicles with a driver seat are not limited here.
    return !vehicle || hasDriverSlot(vehicle) ||
           size_t(candidate->getSquadMemberCount() + 1) < vehicle->getSlots().size() ||
           belongsToUser(users, candidate);
}

AttackingAndDefending::AttackingAndDefending(FighterAi* ai) : AiState<FighterAi>(ai) {
    leading = createSubState<Leading>();
    supporting = createSubState<Supporting>();
    supportingInVehicle = createSubState<SupportingInVehicle>();
    driving = createSubState<Driving>();
    fightingInVehicle = createSubState<FightingInVehicle>();
}

void AttackingAndDefending::onEnter() {
    // Seats decide the squad only on the AI's first step and only while it has none; a later
    // re-entry goes through the ordinary choice.
    if (ai->isFirstStep() && !ai->getTeamInfo() && takeSeatSquad())
        return;
    chooseSquad();
}

bool AttackingAndDefending::takeSeatSquad() {
    Character* character = ai->getCharacter();
    int32_t seat = -1;
    const Vehicle* vehicle = character->getVehicle(&seat);
    if (!vehicle || seat < 0 || size_t(seat) >= vehicle->getSlots().size())
        return false;
    if (vehicle->getSlots()[size_t(seat)].type == VehicleSlot::DRIVER) {
        ai->setTeamInfo(owner()->getRegistry().getOrCreateTeamInfo(character));
        return true;
    }
    Character* driver = vehicle->getDriver();
    // The driver's squad must already exist, since a passenger does not create it. A passenger who
    // steps before the driver has one falls back to chooseSquad.
    if (!driver || !owner()->getRegistry().hasTeamInfo(driver))
        return false;
    TeamInfo* team = owner()->getRegistry().getOrCreateTeamInfo(driver);
    team->join(character);
    ai->setTeamInfo(team);
    return true;
}

void AttackingAndDefending::update(float dt) {
    // While this returns true the squad timer stands still, so a seated soldier's squad is not
    // reconsidered.
    if (updateInVehicle(dt))
        return;
    squadCheckTimer -= dt;
    // The timer starts at 0, so the first step on foot chooses at once; a lost squad is replaced
    // without waiting for it.
    if (squadCheckTimer < 0.0f || !ai->getTeamInfo()) {
        chooseSquad();
        squadCheckTimer = ai->getAiSpec()->TEAM_CHECK_TIME;
    }
    if (ai->getTeamInfo() && ai->isSquadLeader())
        changeSubState(leading, dt, false);
    else
        changeSubState(supporting, dt, false);
}

bool AttackingAndDefending::updateInVehicle(float dt) {
    Character* character = ai->getCharacter();
    TeamInfo* team = ai->getTeamInfo();
    if (!character->isInVehicle() || !team)
        return false;
    Vehicle* vehicle = character->getVehicle();
    Character* leader = team->getLeader();
    if (leader != character) {
        if (vehicle && vehicle->getDriver() == character) {
            changeSubState(driving, dt, false);
            return true;
        }
        if (!isStationaryWeapon(vehicle) || !leader) {
            changeSubState(supportingInVehicle, dt, false);
            return true;
        }
        bool stay = true;
        // A user leader keeps the soldier at the gun by requesting that vehicle or sitting in it;
        // distance and time do not matter. Under an AI leader the soldier leaves only when he is
        // already fighting there, the leader is too far and the minimum time has run out.
        if (belongsToUser(*owner(), leader)) {
            stay = leader->getVehicleRequests().count(vehicle) > 0 || leader->getVehicle() == vehicle;
        } else if (activeSubState() == fightingInVehicle &&
                   character->getPosition().distance(leader->getPosition()) >=
                       ai->getAiSpec()->MAX_DISTANCE_TO_LEADER_WHILE_IN_STATIONARY_WEAPON &&
                   stationaryWeaponTimer <= 0.0f) {
            ai->log("leader too far and time is out");
            stay = false;
        }
        if (stay) {
            // The minimum time is set before the sub-state changes, because afterwards
            // fightingInVehicle would already be active and the timer would never start.
            if (activeSubState() != fightingInVehicle)
                stationaryWeaponTimer = ai->getAiSpec()->MIN_TIME_TO_OCCUPY_STATIONARY_WEAPON_AS_SQUADMEMBER;
            changeSubState(fightingInVehicle, dt, false);
            stationaryWeaponTimer -= dt;
            return true;
        }
        ai->log("not gonna stay at the weapon");
        // The jump is only a wish at this point, so the soldier gets a seated sub-state for the
        // rest of the step.
        ai->setWantsJump(true);
        changeSubState(supportingInVehicle, dt, false);
        return true;
    }
    if (!vehicle) {
        ai->log("i'm a leader, vehicle not ok, jump out");
    } else if (vehicle->getDriver() == character) {
        changeSubState(driving, dt, false);
        return true;
    } else if (isStationaryWeapon(vehicle)) {
        if (!isForeignMapVehicle(character->getFactionId(), vehicle)) {
            changeSubState(fightingInVehicle, dt, false);
            return true;
        }
        ai->log("i'm a leader, vehicle is stationary, but i should leave it, jump");
    } else {
        ai->log("i'm a leader, vehicle is not stationary, but i should leave it, jump");
    }
    // Returning false lets the squad check and the choice between leading and supporting run in
    // the same step as the jump wish.
    ai->setWantsJump(true);
    return false;
}

void AttackingAndDefending::chooseSquad() {
    Character* soldier = ai->getCharacter();
    const CharacterAiSpec& spec = *ai->getAiSpec();
    TeamInfo* current = ai->getTeamInfo();
    candidates.clear();
    owner()->getBlockGrid().getCharactersNearBlock(soldier->getWorldBlock(), candidates, false);

    TeamInfo* result = nullptr;
    Character* best = nullptr;
    if (spec.FORCE_AS_LEADER) {
        result = owner()->getRegistry().getOrCreateTeamInfo(soldier);
        best = soldier;
    } else {
        // What staying is worth.
        float value = 0.0f;
        if (current) {
            Character* leader = current->getLeader();
            if (!leader || leader->isDead()) {
                owner()->getRegistry().deleteTeamInfo(current);
                // Cleared so that nothing below touches the deleted squad; the value stays 0 and
                // any suitable leader may win.
                current = nullptr;
            } else {
                value = current->getSlotMargin(soldier);
                best = leader;
                const bool leads = leader == soldier;
                if ((!leads && !mayStayWithLeader(*owner(), soldier, leader)) || (!leads && value < 0.0f)) {
                    // The local current pointer is kept on purpose of the scan below: its team ==
                    // current test then skips the squad just left.
                    current->removeMember(soldier);
                    ai->setTeamInfo(nullptr);
                    value = 0.0f;
                    best = nullptr;
                } else if (value < 0.0f && soldier->getAuthority() < spec.MAX_LEADER_AUTHORITY_WILLING_TO_JOIN_ANOTHER_SQUAD) {
                    // A leader of low authority with a negative margin is opened to other squads.
                    // One at or above the limit keeps the negative value, which skips the scan
                    // unless an adjustment below lifts it.
                    value = 0.0f;
                }
                if (best) {
                    if (orderClassOf(best) == Person::DEFEND_ORDER_CLASS) {
                        // Makes a defending squad easier to leave: a value of 0.5 with an offset
                        // of 0.2 becomes 0.3. The floor also lifts a negative value to 0, which
                        // opens the scan.
                        value -= spec.DEFENDING_AUTHORITY_OFFSET_TO_JOIN_SQUAD;
                        if (!(value > 0.0f))
                            value = 0.0f;
                    }
                    if (belongsToUser(*owner(), best))
                        value += spec.FAVOR_STAYING_IN_CURRENT_PLAYER_SQUAD_VALUE_INCREASE;
                }
            }
        }
        // The last candidate that beats staying wins.
        if (value >= 0.0f) {
            // The value is not raised when a candidate is accepted, so list order matters: if 0.4
            // must be beaten, join values of 0.9 and then 0.5 both pass and the second is taken.
            for (Character* candidate : candidates) {
                if (candidate == soldier || candidate->isDead() || candidate->getFactionId() != soldier->getFactionId())
                    continue;
                if (lengthXZManhattan(candidate->getPosition() - soldier->getPosition()) > SQUAD_CANDIDATE_RANGE)
                    continue;
                if (keepsVehicleSquad(candidate))
                    continue;
                // With a margin of zero or more, two leaders cannot each qualify to join the
                // other. At authority 3 and margin 1, a candidate with 4 fails and one with 5
                // passes.
                if (!(candidate->getAuthority() > soldier->getAuthority() + spec.AUTHORITY_MARGIN))
                    continue;
                // Checked before getOrCreateTeamInfo so that the scan creates no squads for
                // passers-by.
                if (!owner()->getRegistry().hasTeamInfo(candidate) || !hasRoomInLeaderVehicle(*owner(), candidate))
                    continue;
                TeamInfo* team = owner()->getRegistry().getOrCreateTeamInfo(candidate);
                if (team == current)
                    continue;
                float joinValue = team->getJoinMargin(soldier);
                // Rejected before the user bonus is added, so the bonus cannot rescue a negative
                // margin.
                if (joinValue < 0.0f)
                    continue;
                float required = spec.VALUE_INCREASE_REQUIRED_TO_JOIN_DEFEND_SQUAD;
                // Compares with the best so far, not always the present leader: once an attacking
                // candidate has replaced a defending one, later attackers face the full
                // requirement again.
                if (orderClassOf(candidate) == Person::ATTACK_ORDER_CLASS &&
                    orderClassOf(best ? best : soldier) == Person::DEFEND_ORDER_CLASS)
                    required = 0.0f;
                if (belongsToUser(*owner(), candidate))
                    joinValue += spec.FAVOR_JOINING_PLAYER_SQUAD_VALUE_INCREASE;
                if (joinValue > required + value)
                    best = candidate;
            }
        }
        if (best) {
            result = owner()->getRegistry().getOrCreateTeamInfo(best);
        } else {
            result = owner()->getRegistry().getOrCreateTeamInfo(soldier);
            best = soldier;
        }
    }

    // Moving to another leader's squad gives up the old one first. A soldier who led it deletes it
    // and drops his move order; a member is just removed.
    if (result != current && best != soldier) {
        if (current) {
            if (current->getLeader() == soldier) {
                owner()->getRegistry().deleteTeamInfo(current);
                ai->getControl()->cancelMoveOrder();
            } else {
                current->removeMember(soldier);
            }
        }
        result->join(soldier);
    }
    // Set on every path, which also replaces the AI's pointer to a squad deleted above.
    ai->setTeamInfo(result);
}

}  // namespace FighterAiStates
