// The top of the soldier's action tree: which child runs, the jump, the
// arrival at a move order and a squad leader's spoken orders.

#include "soldiers/FighterStatesRoot.h"

#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "config/TextTable.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSlot.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "items/CallSpec.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStatesClimbing.h"
#include "soldiers/FighterStatesFalling.h"
#include "soldiers/FighterStatesMelee.h"
#include "soldiers/FighterStatesMoving.h"
#include "soldiers/FighterStatesProne.h"
#include "soldiers/FighterStatesStanding.h"
#include "soldiers/FighterStatesSwimming.h"
#include "soldiers/FighterStatesVehicle.h"
#include "soldiers/FighterStatesWounded.h"
#include "soldiers/Person.h"
#include "world/GroundObject.h"
#include "world/ObjectRegistry.h"
#include "world/SurfaceRegistry.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace FighterStates {

namespace {

// Obstacles up to this height do not count as a wall to fire over.
const float SHOOT_OVER_WALL_MIN_HEIGHT = 0.2f;
// Move input shorter than this counts as standing still while firing.
const float STILL_INPUT_LENGTH = 0.1f;
// Squared distance at which a move order counts as reached (10 units).
const float MOVE_ORDER_ARRIVAL_SQUARED = 100.0f;
// An order nearer than this is not a place to go to: it is answered with a line such as "Squad,
// follow me" and dropped.
const float NEAR_LIMIT_ON_FOOT = 4.0f;
const float NEAR_LIMIT_IN_VEHICLE = 8.0f;
const float FAR_LIMIT = 2000.0f;
// A held order is spoken again only after its target has moved by more than this from the last
// stored one.
const float NEW_ORDER_DISTANCE = 5.0f;
const float DRIVING_SPEED = 0.1f;
// Marks a channel without an order. It is compared for exact equality, so resets must store this
// very value.
const Ogre::Vector3 UNSET_TARGET(-1.0f, -1.0f, -1.0f);

// Sum of the two level distances, not the straight line: 3 and 4 units apart gives 7. Height is
// ignored.
float manhattanXZ(const Ogre::Vector3& a, const Ogre::Vector3& b) {
    return std::fabs(a.x - b.x) + std::fabs(a.z - b.z);
}

void sayLine(Character& character, const std::string& key) {
    if (CharacterSpec* spec = character.getCharacterSpec())
        character.say(spec->texts.getRandom(key));
}

// Said on every machine, not only where the soldier is seen.
void announce(Character& character, const std::string& key) {
    if (Interaction* interaction = character.getGame() ? character.getGame()->getRegistry().getInteraction() : nullptr)
        interaction->characterSay(&character, key, {}, false);
}

// An index outside the seats, such as the -1 that surveySquadSeats starts from, gives -1 instead
// of reading past the slots.
int32_t seatType(const Vehicle& vehicle, int32_t seat) {
    if (seat < 0 || seat >= vehicle.getSeatCount())
        return -1;
    return vehicle.getSlots()[size_t(seat)].type;
}

}  // namespace

// The slot must belong to a call of the soldier's own group, and he needs the job points and the
// authority for it.
bool mayRequestCall(const ContentTables* content, Character* character, int32_t callIndex) {
    if (!character->mayAct())
        return false;
    Person* person = character->getPerson();
    Faction* faction = character->getFaction();
    if (content && person && faction && content->getCallSpec(callIndex)) {
        if (const SoldierGroup* group = faction->getSoldierGroup(person->getSoldierGroupId())) {
            for (const CallSpec* call : group->getCalls()) {
                if (!call || call->getSlot() != callIndex)
                    continue;
                // The first call with this slot decides; later ones are not looked at. A price of
                // 50 with 40 job points refuses, as does a capacity of 0 at his authority.
                return person->getJobPoints() >= call->getBuyPrice() &&
                       call->getCapacityLevels().lookup(character->getAuthority()).value > 0;
            }
        }
    }
    // Also reached when the group has no such call, so a real index is refused here.
    return callIndex < 0;
}

// Hands the ladder's ends to the children that climb it. Root calls this before it changes to the
// ladder state.
void ClimbingLadder::setLadder(StaticObject* object, const StaticObject::Ladder& ladder) {
    ladderObject = object;
    ladderPosition = ladder.foot;
    ladderFacing = ladder.normal;
    const CharacterSpec* spec = character->getCharacterSpec();
    const CharacterSpec& values = spec ? *spec : *getDefaultCharacterSpec();
    // The upper end is the object's top plus an offset from the spec, which differs for objects
    // that collide.
    climbingUpLadder->topHeight =
        object->getTopHeight() +
        (object->collides() ? values.CLIMBING_WITH_JUMP_END_HEIGHT_OFFSET : values.CLIMBING_END_HEIGHT_OFFSET);
    climbingDownLadder->bottomHeight = ladder.foot.y;
    climbingSwitch->switchPosition = ladder.foot;
    // The normal points away from the ladder, so its opposite turns him towards it.
    climbingSwitch->switchDirection = -ladder.normal;
}

// Children that run until they end themselves. selectChild continues them before it looks at
// vehicles, water or buttons, so a climb or a dive is not cut short by a new choice.
bool Root::isKeepRunning(const State* child) const {
    return child == climbing || child == enteringVehicle || child == leavingVehicle || child == climbingLadder ||
           child == fallingDown || child == leavingProne || child == goingProne || child == shootingOverWall ||
           child == requestingStrike;
}

void Root::update(float dt) {
    // Tested ahead of everything else, so death breaks off even the children that otherwise run to
    // their end. Orders are no longer handled either.
    if (character->isDead()) {
        changeSubState(dead, dt, false);
        return;
    }
    // The child goes first, so the order and squad steps below see the vehicle and position that
    // this step left him with.
    selectChild(dt);
    updateMoveOrder();
    updateDismountSwitch();
    for (int32_t channel = 0; channel < SQUAD_CHANNEL_COUNT; ++channel)
        updateSquadChannel(channel);
}

// A list of priorities: the first case that applies runs its child and returns. The order matters,
// since several can hold at once.
void Root::selectChild(float dt) {
    Fighter& c = *character;
    State* active = activeSubState();
    if (isKeepRunning(active)) {
        changeSubState(active, dt, false);
        return;
    }
    if (Vehicle* vehicle = c.getVehicle()) {
        // Any one of these puts him out: the jump button, a broken or locked vehicle, being
        // stunned or wounded, or no longer being able to use vehicles.
        const bool stays = !c.isJumpPressed() && !vehicle->isBroken() && !vehicle->isLocked() && !c.isStunned() &&
                           !c.isWounded() && c.canUseVehicles();
        changeSubState(stays ? static_cast<State*>(inVehicle) : leavingVehicle, dt, false);
        return;
    }
    if (c.isSwimming()) {
        if (c.isStunned() || c.isWounded()) {
            // A helpless soldier in deep water drowns.
            if (Interaction* interaction = c.getGame() ? c.getGame()->getRegistry().getInteraction() : nullptr)
                interaction->shootCharacter(&c, 0, Ogre::Vector3::ZERO, nullptr, -1, true, false);
            return;
        }
        // Jump is tried first, as it may take him from the water onto a wall, a ladder or into a
        // vehicle. If it succeeds it has changed the child already.
        if (!tryJumpAction(dt))
            changeSubState(swimming, dt, false);
        return;
    }
    // Comes after the vehicle and water cases, so a seated or swimming soldier is not taken for a
    // falling one.
    if (!c.isOnGround()) {
        changeSubState(fallingDown, dt, false);
        return;
    }
    // These continue too, but later than the children of isKeepRunning: losing the ground, deep
    // water or a vehicle still takes precedence over them.
    if (active == surrendering || active == wounded || active == beingStunned || active == celebratingStab) {
        changeSubState(active, dt, false);
        return;
    }
    // Before the stun test, so someone both wounded and stunned goes to the wounded state.
    if (c.isWounded()) {
        changeSubState(wounded, dt, false);
        return;
    }
    if (c.isStunned()) {
        changeSubState(beingStunned, dt, false);
        return;
    }
    if (const Faction* faction = c.getFaction()) {
        if (!faction->isActive()) {
            changeSubState(surrendering, dt, false);
            return;
        }
    }
    if (GroundObject* ground = c.getGroundObject()) {
        // Nobody can stand on a surface without friction, so it is handled like having no ground.
        if (getSurfaceFriction(ground->getSurfaceIndex(c.getPosition())) <= 0.0f) {
            changeSubState(fallingDown, dt, false);
            return;
        }
    }
    // Near the end of the match the stab button celebrates instead, but not while he lies down.
    if (c.getGame() && c.getGame()->isMatchEndCountdownRunning() && !c.isProne() && c.isStabPressed()) {
        changeSubState(celebratingStab, dt, false);
        return;
    }
    selectPosture(dt);
}

// Prone is wanted by the button, or by firing a weapon that can be fired neither standing nor
// crouching.
bool Root::wantsProne() const {
    const Fighter& c = *character;
    const Weapon* weapon = c.getCurrentWeapon();
    // This veto comes before the button, so such a weapon also makes a prone soldier get up.
    if (weapon && weapon->getSpec() && !weapon->getSpec()->can_shoot_prone)
        return false;
    if (c.isThrowingGrenade())
        return false;
    if (c.isPronePressed())
        return true;
    if (!c.isFirePressed() || !weapon || weapon->canShootStanding() || weapon->canShootCrouching())
        return false;
    // Reloading keeps him down once he lies, but does not send him down from standing.
    if (c.isProne())
        return true;
    return !c.isReloading();
}

void Root::selectPosture(float dt) {
    Fighter& c = *character;
    const bool wantProne = wantsProne();
    // While prone the only choices are to stay or to get up. Walls, jumps and calls are looked at
    // once he is up.
    if (c.isProne()) {
        changeSubState(wantProne ? static_cast<State*>(prone) : leavingProne, dt, false);
        return;
    }
    const bool stillFiring = c.isFirePressed() && c.getAppliedMoveDirection().length() < STILL_INPUT_LENGTH;
    if (stillFiring || wantProne) {
        float height = 0.0f;
        Ogre::Vector3 normal = Ogre::Vector3::ZERO;
        bool hit = false;
        const bool found = c.findClimbableObstacle(height, normal, hit, nullptr);
        const bool busy = c.isJumpPressed() || c.isReloading() || c.isReloadPressed() || c.isCallPressed() ||
                          c.isStabbing() || c.isStabPressed() || c.isThrowingGrenade() || c.isGrenadePressed() ||
                          c.needsWeaponChange() || c.isChangingWeapon();
        // Tested before going prone, so with a wall 0.5 high in front of him fire and prone
        // together make him fire over it. Any other action that is pressed or under way rules it
        // out.
        if (found && height > SHOOT_OVER_WALL_MIN_HEIGHT && c.isFirePressed() && !busy) {
            // Set before the change, because the state picks crouching or standing from the height
            // in its first update.
            shootingOverWall->wallHeight = height;
            shootingOverWall->wallNormal = normal;
            changeSubState(shootingOverWall, dt, false);
            return;
        }
        if (wantProne) {
            changeSubState(goingProne, dt, false);
            return;
        }
    }
    if (tryJumpAction(dt))
        return;
    if (c.isCallPressed()) {
        if (mayRequestCall(c.getGame() ? &c.getGame()->getContent() : nullptr, &c, c.getCallIndex())) {
            changeSubState(requestingStrike, dt, false);
            return;
        }
        // A refused call lets go of the button, so it is not asked for again in each step, and he
        // carries on with the ordinary ground state.
        c.releaseCallButton();
    }
    changeSubState(onGround, dt, false);
}

// Walls and ladders come before vehicles. On true the child has been changed and run; on false the
// caller still has to choose one.
bool Root::tryJumpAction(float dt) {
    Fighter& c = *character;
    if (!c.isJumpPressed() || c.isThrowingGrenade())
        return false;
    float height = 0.0f;
    Ogre::Vector3 normal = Ogre::Vector3::ZERO;
    StaticObject* object = nullptr;
    int32_t ladderIndex = -1;
    bool onLadder = false;
    float distance = -1.0f;
    State* target = nullptr;
    if (c.findWallToClimb(height, normal, &object, ladderIndex, onLadder, distance) && object) {
        // A negative ladder index means an ordinary wall to climb.
        if (ladderIndex < 0) {
            climbing->height = height;
            climbing->wallNormal = normal;
            climbing->wallKind = object->getClimbType();
            target = climbing;
        } else {
            // Every target state gets its data before changeSubState below, as that call may
            // already use it.
            climbingLadder->setLadder(object, object->getLadders().at(size_t(ladderIndex)));
            climbingLadder->ladderFlag = onLadder;
            target = climbingLadder;
        }
    } else {
        Vehicle* vehicle = nullptr;
        int32_t seat = -1;
        if (!c.findVehicleSeat(vehicle, seat, true)) {
            // Nothing in reach: letting go of the button stops this search from running again in
            // each step.
            c.releaseJumpButton();
            return false;
        }
        enteringVehicle->vehicle = vehicle;
        enteringVehicle->seatIndex = seat;
        target = enteringVehicle;
    }
    changeSubState(target, dt, false);
    return true;
}

// Clears an order once he is near enough in the level plane; a difference in height does not
// matter.
void Root::updateMoveOrder() {
    Person* person = character->getPerson();
    if (!person || !person->hasMoveOrder())
        return;
    const Ogre::Vector3 position = character->getPosition();
    const Ogre::Vector3& target = person->getOrderTarget();
    const float dx = position.x - target.x;
    const float dz = position.z - target.z;
    // Squares are compared to save the root. Offsets of 6 and 7 give 85 and clear the order; 6 and
    // 8 give exactly 100 and do not.
    if (dx * dx + dz * dz < MOVE_ORDER_ARRIVAL_SQUARED)
        person->clearMoveOrder();
}

// Sorts the members by seat. What counts as aboard depends on the leader: in a vehicle it must be
// the same one, on foot any vehicle will do.
void Root::surveySquadSeats(bool& driverMember, bool& gunnerMember, bool& outsideMember, bool& passengerMember,
                            bool& leaderOutranksDriver) {
    // Reset first, so the early return leaves all of them false.
    driverMember = gunnerMember = outsideMember = passengerMember = leaderOutranksDriver = false;
    GameServices* game = character->getGame();
    if (!game || !game->getRegistry().hasTeamInfo(character))
        return;
    int32_t leaderSeat = -1;
    Vehicle* leaderVehicle = character->getVehicle(&leaderSeat);
    for (Character* member : game->getRegistry().getOrCreateTeamInfo(character)->getMembers()) {
        if (!member)
            continue;
        int32_t seat = -1;
        Vehicle* vehicle = member->getVehicle(&seat);
        // With the leader in a jeep, a member in a truck is outside. With the leader on foot, that
        // same member counts by his seat in the truck.
        const bool aboard = leaderVehicle ? vehicle == leaderVehicle : vehicle != nullptr;
        if (!aboard) {
            outsideMember = true;
            continue;
        }
        // The vehicle cannot be null here, since either form of the aboard test rules that out.
        const int32_t type = seatType(*vehicle, seat);
        if (type == VehicleSlot::DRIVER)
            driverMember = true;
        else if (type == VehicleSlot::GUNNER)
            gunnerMember = true;
        else
            passengerMember = true;
    }
    // Rank is asked only when no member drives and the leader is not in the driver's seat himself.
    // Equal authority is not enough.
    if (!driverMember && leaderVehicle && seatType(*leaderVehicle, leaderSeat) != VehicleSlot::DRIVER) {
        const Character* driver = leaderVehicle->getDriver();
        leaderOutranksDriver = driver && driver->getAuthority() < character->getAuthority();
    }
}

// Speaks when the dismount setting changes, not while it stays the same.
void Root::updateDismountSwitch() {
    Fighter& c = *character;
    const bool dismounted = c.isSquadDismounted();
    if (dismounted == lastSquadDismounted)
        return;
    bool driver = false, gunner = false, outside = false, passenger = false, outranks = false;
    surveySquadSeats(driver, gunner, outside, passenger, outranks);
    const Vehicle* vehicle = c.getVehicle();
    if (dismounted) {
        // Said only if a member sits in the leader's vehicle as a passenger; drivers and gunners
        // alone do not cause it.
        if (vehicle && passenger)
            announce(c, "Squad, out");
    } else if (vehicle) {
        if (outside && vehicle->getSeatCount() > 1)
            sayLine(c, "Squad, get in");
    } else if (driver) {
        // On foot at most one line is said, and the driver comes before the gunner.
        sayLine(c, "Driver, abandon vehicle");
    } else if (gunner) {
        sayLine(c, "Gunner, abandon vehicle");
    }
    // Stored even when nothing was said, so a change that had no one to address is not announced
    // later.
    lastSquadDismounted = dismounted;
}

// Works in two halves: the first lets go of a button that has no one to obey it, the second speaks
// and stores the target. The button is therefore asked again between them.
void Root::updateSquadChannel(int32_t channel) {
    Fighter& c = *character;
    GameServices* game = c.getGame();
    // Channel 0 needs a squad member. Channel 1 starts from none, because a leader may order a
    // driver of lower rank who is not in his squad.
    int32_t minimum = channel == 0 ? 1 : 0;
    const int32_t members = c.getSquadMemberCount();
    Vehicle* vehicle = c.getVehicle();
    bool driver = false, gunner = false, outside = false, passenger = false, outranks = false;
    if (c.isSquadCommandPressed(channel)) {
        if (members < minimum) {
            c.releaseSquadCommandButton(channel);
        } else {
            surveySquadSeats(driver, gunner, outside, passenger, outranks);
            if (channel == 1) {
                if (!driver && !gunner && !outranks)
                    c.releaseSquadCommandButton(channel);
                // Without that rank over the driver, channel 1 needs a squad as well.
                if (!outranks) {
                    minimum = 1;
                    if (members == 0)
                        c.releaseSquadCommandButton(channel);
                }
            } else if ((vehicle && !c.isSquadDismounted()) || !outside) {
                // Channel 0 addresses members outside, so it is dropped when there are none, or
                // when the leader rides and his squad is not dismounted.
                c.releaseSquadCommandButton(channel);
            }
        }
    }
    // A reference, so the target stored below is still there in the next step.
    Ogre::Vector3& last = lastOrderTargets[channel];
    if (c.isSquadCommandPressed(channel) && members >= minimum) {
        const Ogre::Vector3& target = c.getSquadCommandTarget(channel);
        const float distance = manhattanXZ(target, c.getPosition());
        const float nearLimit = vehicle ? NEAR_LIMIT_IN_VEHICLE : NEAR_LIMIT_ON_FOOT;
        // On foot, offsets of 2 and 1 make 3, which is under 4 and calls the squad to him. In a
        // vehicle the same holds below 8.
        if (distance < nearLimit || distance > FAR_LIMIT) {
            c.releaseSquadCommandButton(channel);
            const bool leads = game && game->getRegistry().hasTeamInfo(&c);
            if (channel == 0 && !vehicle) {
                sayLine(c, "Squad, follow me");
            } else if (channel == 0 && leads) {
                for (const Character* member : game->getRegistry().getOrCreateTeamInfo(&c)->getMembers()) {
                    // Members who already ride with him need no call; the first one elsewhere
                    // decides the line.
                    if (!member || member->getVehicle() == vehicle)
                        continue;
                    if (!vehicle->isFull())
                        sayLine(c, c.isSquadDismounted() || vehicle->getSeatCount() <= 1 ? "Squad, follow the vehicle"
                                                                                         : "Squad, get in");
                    // One line is enough for the whole squad, even if several members are outside.
                    // A full vehicle says nothing.
                    break;
                }
            } else if (channel == 1 && !vehicle) {
                if (driver)
                    sayLine(c, "Driver, stay close");
            } else if (channel == 1 && leads) {
                bool someoneOutside = false;
                for (const Character* member : game->getRegistry().getOrCreateTeamInfo(&c)->getMembers())
                    someoneOutside = someoneOutside || (member && member->getVehicle() != vehicle);
                const bool driverAlone = someoneOutside && !vehicle->isFull() && !c.isSquadDismounted() && !outranks;
                const bool orders = driverAlone ? driver : driver || outranks;
                // A leader who drives himself has no driver to address and may speak to the gunner
                // instead. A driver who has already stopped gets no line, and neither does the
                // gunner then.
                if (orders && vehicle->getDriver() != &c) {
                    if (vehicle->getVelocity().length() > DRIVING_SPEED)
                        sayLine(c, "Driver, stop the vehicle");
                } else if (gunner && vehicle->hasGunner()) {
                    sayLine(c, "Gunner, fire at will");
                }
            }
            // The next target in range counts as a fresh order and gets the first wording again.
            last = UNSET_TARGET;
        } else if (manhattanXZ(last, target) > NEW_ORDER_DISTANCE) {
            const bool fresh = last == UNSET_TARGET;
            if (channel == 0) {
                sayLine(c, fresh ? "Squad, move over there" : "Squad, change position");
            } else if (vehicle) {
                if ((driver || outranks) && vehicle->getDriver() != &c)
                    sayLine(c, fresh ? "Driver, take us there" : "Driver, over there");
                else if (gunner && vehicle->hasGunner())
                    sayLine(c, "Gunner, there");
            }
            // Stored only when it has moved far enough, so small shifts add up until they pass the
            // limit together.
            last = target;
        }
    }
    // Covers both a player who let go and a release made above; either way the channel forgets its
    // target.
    if (!c.isSquadCommandPressed(channel))
        last = UNSET_TARGET;
    else
        c.markSquadCommandFresh(channel);
}

}  // namespace FighterStates
