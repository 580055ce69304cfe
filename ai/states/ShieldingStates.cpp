/*
 * Runs two special items held as the secondary weapon: a shield to advance behind and a cover item
 * to deploy. Shielding cycles through a short move and a pause while it holds the fire control
 * down towards the threat. Deploying goes through a walk, the DoingDeploy action and a closing
 * pause. Both end when the item runs out, and first switch weapons if the wrong one is in hand.
 * They read the outcome of a sub-state from activeSubState, which is null after changeSubState
 * once the sub-state has ended.
 */
#include "ai/states/ShieldingStates.h"

#include "ai/FighterAi.h"
#include "ai/states/FightingBase.h"
#include "ai/states/MovingStates.h"
#include "ai/states/VehicleStates.h"
#include "ai/states/WaitingForTime.h"
#include "ai/steering/MoveTarget.h"
#include "ai/steering/Separation.h"
#include "config/CharacterAiSpec.h"
#include "core/RandomGenerator.h"
#include "factions/TeamInfo.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterControl.h"
#include "soldiers/Person.h"

#include <algorithm>

namespace FighterAiStates {

namespace {

// Fellows this near (|dx| + |dz|) who fire or reload keep the shield still.
const float BUSY_FELLOWS_RANGE = 6.0f;
// Pauses of a shield carrier: after each move, while fellows near him are
// busy, and before he gives up once the threat is gone.
const float PAUSE_AFTER_MOVE = 7.0f;
const float PAUSE_FOR_FELLOWS = 3.0f;
const float PAUSE_WITHOUT_THREAT = 2.0f;
// Set while the soldier's use-item action runs.
const int32_t USING_FLAG = 18;

// A walk that arrives close to its point without keeping clear of others.
void setCloseApproach(Moving& moving) {
    moving.setSeparationRadius(0.0f);
    moving.setArrivalDistance(2.0f);
}

// A soldier without a person counts as having no items, which ends both Shielding and Deploying.
int32_t secondaryAmount(const Character* soldier) {
    const Person* person = soldier->getPerson();
    return person ? person->getSecondaryWeaponAmount() : 0;
}

// Shared by both exits, so that the fire control, crouch, separation and move target set up for
// the item do not carry over into the next state.
void stopSpecialWeapon(FighterAi* ai) {
    ai->setWantsCrouch(false);
    ai->setRun(false);
    ai->getControl()->fire(false, Ogre::Vector3::ZERO);
    ai->getSeparation()->reset();
    ai->getMoveTarget()->reset();
}

}  // namespace

Shielding::Shielding(FighterAi* ai) : AiState<FighterAi>(ai) {
    moving = createSubState<Moving>();
    setCloseApproach(*moving);
    idling = createSubState<IdlingInVehicle>();
    waiting = createSubState<WaitingForTime>();
    waiting->setCrouch(true);
}

// Switching to idling cuts short the walk or pause meant for the old enemy, and the next update
// then starts a move towards the new one. A first target, the same one again or null interrupts
// nothing.
void Shielding::setTarget(Character* soldier) {
    if (target.get() && soldier && soldier != target.get() && activeSubState())
        changeSubState(idling, 0.0f, false);
    target = handleOf(soldier);
}

void Shielding::onEnter() {
    moving->setPreferRoofs(false);
    ai->setRun(false);
    ai->getControl()->selectPrimaryWeapon(false);
    ai->getControl()->sayPhrase("Shield up", false, -1);
}

void Shielding::update(float dt) {
    Character* soldier = ai->getCharacter();
    CharacterControl* control = ai->getControl();
    if (!soldier->getSecondaryWeapon() || secondaryAmount(soldier) <= 0) {
        end();
        return;
    }
    if (isAlive(target))
        ai->stabIfInReach(target.get());
    const Weapon* inHand = soldier->getCurrentWeapon();
    // The switch may take several updates. Until the shield is in hand the soldier idles, and the
    // fire control is not pressed with the wrong weapon.
    if (inHand && !inHand->hasShields()) {
        ai->selectWeapon(false);
        changeSubState(idling, dt, false);
        return;
    }
    const Character* enemy = target.get();
    // With neither an enemy nor an alarm position there is nothing to face. The fire control is
    // let go, and the state ends once the pause has run out.
    if (!enemy && !ai->hasAlarmPosition()) {
        control->fire(false, Ogre::Vector3::ZERO);
        waiting->setDuration(PAUSE_WITHOUT_THREAT);
        changeSubState(waiting, dt, false);
        if (!activeSubState())
            end();
        return;
    }
    // A known enemy takes precedence over the alarm position.
    const Ogre::Vector3 threat = enemy ? enemy->getPosition() : ai->getAlarmPosition();
    Ogre::Vector3 heldTowards = threat;
    State* active = activeSubState();
    if (active == waiting) {
        changeSubState(waiting, dt, false);
        // When the pause is over and no fellow is busy, no sub-state is left active, so the next
        // update takes the last branch and starts a move.
        if (!activeSubState() && areFellowsBusy()) {
            waiting->setDuration(PAUSE_FOR_FELLOWS);
            changeSubState(waiting, dt, false);
        }
    } else if (active == moving) {
        changeSubState(moving, dt, false);
        if (!activeSubState()) {
            waiting->setDuration(PAUSE_AFTER_MOVE);
            changeSubState(waiting, dt, false);
        }
    } else {
        // On the step that starts a move the shield points to the walk's end point; on the others
        // it points to the threat.
        heldTowards = startMove(threat, dt);
    }
    control->fire(true, heldTowards);
}

// With a keep-off distance of 8 and a drawn step of 6, a threat 20 away gives min(12, 6) = 6 and
// one 10 away gives min(2, 6) = 2. At 5 away the step is 0 and the soldier moves just sideways.
Ogre::Vector3 Shielding::startMove(const Ogre::Vector3& threat, float dt) {
    const CharacterAiSpec& spec = *ai->getAiSpec();
    const Ogre::Vector3 position = ai->getCharacter()->getPosition();
    Ogre::Vector3 along(threat.x - position.x, 0.0f, threat.z - position.z);
    const float distance = along.length();
    // Guards the division when the soldier stands on the threat point. The direction then stays
    // practically zero, so the sidestep vanishes as well.
    if (distance > 1e-8f)
        along /= distance;
    // Never nearer than the keep-off distance along the threat line.
    const float step = std::min(std::max(0.0f, distance - spec.SHIELDING_MIN_DISTANCE_TO_KEEP),
                                randomRange(spec.SHIELDING_MIN_DISTANCE_TO_MOVE, spec.SHIELDING_MAX_DISTANCE_TO_MOVE));
    const float sign = randomRange(0.0f, 1.0f) > 0.5f ? 1.0f : -1.0f;
    const float sidestep = randomRange(spec.SHIELDING_MIN_DISTANCE_TO_SIDESTEP, spec.SHIELDING_MAX_DISTANCE_TO_SIDESTEP);
    const Ogre::Vector3 point = position + along * step + Ogre::Vector3(-along.z, 0.0f, along.x) * sign * sidestep;
    moving->setTarget(point);
    changeSubState(moving, dt, false);
    return point;
}

bool Shielding::areFellowsBusy() {
    const TeamInfo* team = ai->getTeamInfo();
    if (!team)
        return false;
    // The list is a member and still holds the fellows of the last call.
    fellows.clear();
    team->gatherNearbyCharacters(ai->getCharacter()->getPosition(), nullptr, &fellows, BUSY_FELLOWS_RANGE);
    return std::any_of(fellows.begin(), fellows.end(), [](const Character* fellow) {
        return fellow->hasFiredRecently() || fellow->isReloading();
    });
}

void Shielding::onExit() {
    stopSpecialWeapon(ai);
    target.release();
    ai->getControl()->selectPrimaryWeapon(true);
}

Deploying::Deploying(FighterAi* ai) : AiState<FighterAi>(ai) {
    moving = createSubState<Moving>();
    setCloseApproach(*moving);
    doingDeploy = createSubState<DoingDeploy>();
    idling = createSubState<IdlingInVehicle>();
    waiting = createSubState<WaitingForTime>();
    waiting->setDuration(1.5f);
}

void Deploying::onEnter() {
    moving->setPreferRoofs(false);
    moving->setRun(true);
    ai->getControl()->selectPrimaryWeapon(false);
}

// The stages are told apart by the active sub-state, and the later ones are tested first: closing
// pause, deploy action, then the walk. Anything else, such as idling after a weapon switch, leads
// into the walk.
void Deploying::update(float dt) {
    Character* soldier = ai->getCharacter();
    // This also holds right after the last item was placed, in which case the state ends without
    // the closing pause.
    if (!soldier->getSecondaryWeapon() || secondaryAmount(soldier) <= 0) {
        end();
        return;
    }
    if (activeSubState() == waiting) {
        changeSubState(waiting, dt, false);
        if (!activeSubState())
            end();
        return;
    }
    const Weapon* inHand = soldier->getCurrentWeapon();
    if (inHand && !inHand->isDeployable()) {
        ai->selectWeapon(false);
        changeSubState(idling, dt, false);
        return;
    }
    if (activeSubState() == doingDeploy) {
        changeSubState(doingDeploy, dt, false);
        if (!activeSubState())
            changeSubState(waiting, dt, false);
        return;
    }
    // The target is set when a walk begins, not on each step of it.
    if (activeSubState() != moving)
        moving->setTarget(deploySpot);
    changeSubState(moving, dt, false);
    if (activeSubState())
        return;
    doingDeploy->setAimPoint(aimPoint);
    changeSubState(doingDeploy, dt, false);
    // The action can end on its very first step, and then the pause is skipped.
    if (!activeSubState())
        end();
}

void Deploying::onExit() {
    stopSpecialWeapon(ai);
    ai->getControl()->selectPrimaryWeapon(true);
}

DoingDeploy::DoingDeploy(FighterAi* ai) : AiState<FighterAi>(ai) {}

// A refusal left over from an earlier attempt would end this one at once, so the mark is cleared.
// The amount is noted to recognise success: starting with 2, a later reading of 1 means that one
// was placed.
void DoingDeploy::onEnter() {
    started = false;
    ai->setDeployBlocked(false);
    count = secondaryAmount(ai->getCharacter());
}

void DoingDeploy::update(float) {
    const Character* soldier = ai->getCharacter();
    // Fire is pressed again on each update until the use-item flag shows that the action has
    // begun.
    if (!started) {
        ai->getControl()->fire(true, aimPoint);
        started = soldier->isStateFlagSet(USING_FLAG);
    }
    // The flag was seen and has dropped again, so the action is over whether or not an item was
    // placed.
    if (started && !soldier->isStateFlagSet(USING_FLAG)) {
        end();
        return;
    }
    // Placed (one item fewer) or refused for lack of room.
    if (ai->isDeployBlocked() || secondaryAmount(soldier) < count)
        end();
}

// Lets go of the fire control, which update may have left pressed.
void DoingDeploy::onExit() { ai->getControl()->fire(false, Ogre::Vector3::ZERO); }

}  // namespace FighterAiStates
