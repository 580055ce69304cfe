// What a soldier does with his hands beside his movement: fire, cycle,
// reload, change weapons, or nothing.

#include "soldiers/FighterStatesActions.h"

#include "config/CharacterSpec.h"
#include "core/Log.h"
#include "core/physics/Animation.h"
#include "definitions/ContentTables.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/ItemRules.h"
#include "items/Weapon.h"
#include "network/Interaction.h"
#include "progression/UserStats.h"
#include "soldiers/Fighter.h"
#include "soldiers/FighterStateRoutines.h"
#include "soldiers/FighterStatesMelee.h"
#include "soldiers/FighterStatesMoving.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"

#include <set>
#include <string>

namespace FighterStates {

namespace {

// The two weaponless animations are the fallbacks ChangingWeapon passes to weaponAnimationOr, for
// when the weapon lookup gives no animation of its own, as with empty hands.
const int32_t WEAPONLESS_CHANGE_OUT_ANIMATION = 41;
const int32_t WEAPONLESS_CHANGE_IN_ANIMATION = 56;
const float CELEBRATION_SHOT_DISTANCE = 20.0f;
// Where an equip request's item counts as lying loose in the world.
const int32_t WORLD_CONTAINER = 0;
// Reach and height limits handed to isWithinReach when a loose item is picked up or equipped; they
// are checked again as the request is served.
const float PICKUP_REACH = 1.5f;
const float PICKUP_HEIGHT = 3.0f;

// -1 means a magazine that never runs out.
bool holdsRounds(const Weapon& weapon) { return weapon.getMagazineCount() != 0; }

// A weapon whose file has no recoil animation fires without one; said once
// per weapon so that a running battle goes on.
void reportMissingRecoil(const WeaponSpec* spec) {
    // The set lives as long as the program, and insert reports true just the first time a name
    // goes in. A null spec is logged once too, under an empty name.
    static std::set<std::string> reported;
    const std::string name = spec ? spec->name : std::string();
    if (reported.insert(name).second)
        log("ERROR, no recoil animation for weapon " + name);
}

// The action roots share their children's names: these serve either kind.

// A weapon left uncycled goes on shooting, a used-up one is changed.
template <class Hands>
void resumeWeapon(Hands& hands, const Weapon* weapon) {
    // Going back to shooting is how an interrupted cycle gets finished: Shooting::onEnter sees the
    // uncycled weapon and starts with cycling instead of a shot. This test comes first, so a
    // weapon that is both uncycled and used up is cycled before it is changed.
    if (weapon && !weapon->isCycled()) {
        hands.changeSubState(hands.shooting, 0.0f, false);
    } else if (weapon && weapon->isUsedUp()) {
        hands.changingWeapon->afterUse = true;
        hands.changeSubState(hands.changingWeapon, 0.0f, false);
    }
}

// A weapon that shooting used up is changed once shooting is over.
template <class Hands>
void runShooting(Hands& hands, const Weapon* weapon, float dt) {
    hands.runActive(dt);
    // The change waits until shooting has no active place in the hands any more, so the last
    // shot's recoil is not cut off by the change animation.
    if (weapon && weapon->isUsedUp() && !hands.activeSubState()) {
        // afterUse must be set before the change starts, since ChangingWeapon reads it later to
        // choose between drawing the next of the same weapon and swapping. The flag keeps its last
        // value, so whoever starts a change has to set it.
        hands.changingWeapon->afterUse = true;
        hands.changeSubState(hands.changingWeapon, dt, false);
    }
}

// A character without a Person cannot throw, and neither can one whose grenade count is zero or
// who may not act at the moment.
bool mayThrowGrenade(const Character& character) {
    const Person* person = character.getPerson();
    return character.isGrenadePressed() && person && person->getGrenadeAmount() > 0 && character.mayAct();
}

// A reload the weapon cannot take lets the button go.
template <class Hands>
void startReload(Hands& hands, Character& character, const Weapon* weapon, float dt) {
    if (weapon && weapon->canReload()) {
        hands.changeSubState(hands.reloading, dt, false);
    } else {
        // The roots test reload before fire, so a press that stayed set with nothing to reload
        // would keep the fire branch from being reached.
        character.releaseReloadButton();
        hands.changeSubState(hands.noAction, dt, false);
    }
}

// The weapon change the soldier needs, else rest; true when the hands rest.
template <class Hands>
bool changeWeaponOrRest(Hands& hands, Character& character, const Weapon* weapon, float dt) {
    // A needed change with no slot weapon to change to leaves the hands at rest but still returns
    // false, so the ground root serves no item requests on that update.
    if (character.needsWeaponChange()) {
        if (character.hasSlotWeapon()) {
            hands.changingWeapon->afterUse = false;
            hands.changeSubState(hands.changingWeapon, dt, false);
        } else {
            hands.changeSubState(hands.noAction, dt, false);
        }
        return false;
    }
    hands.changeSubState(hands.noAction, dt, false);
    if (weapon && weapon->isUsedUp()) {
        hands.changingWeapon->afterUse = true;
        hands.changeSubState(hands.changingWeapon, dt, false);
    }
    return true;
}

}  // namespace

// Plain actions.

void NoActionHiddenWeapon::onEnter() { hideWeaponInHand(*character, true); }

void NoActionHiddenWeapon::onExit() { hideWeaponInHand(*character, false); }

// Layer 1 is the layer the hand actions share. Each of them stops it on exit, so the next action
// starts from a free layer.
void NoActionWithAuxiliaryAnimation::onEnter() {
    playAnimation(*character, 1, weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_HOLD_ON_WALL,
                                                   WEAPONLESS_HOLD_ANIMATION));
}

void NoActionWithAuxiliaryAnimation::onExit() { character->stopAnimation(1); }

// Shooting and its children.

void Shooting::onEnter() {
    const Weapon* weapon = character->getCurrentWeapon();
    // A weapon that comes in uncycled has its cycle finished before the first shot.
    if (weapon && !weapon->isCycled())
        changeSubState(cycling, 0.0f, false);
}

// A reload press breaks off shooting even with fire still held. It has to, because the action
// roots read no buttons while shooting is active and would not get to their reload branch.
bool Shooting::wantsToStop() const { return !character->isFirePressed() || character->isReloadPressed(); }

// Picks the child by weapon class on each update and ends when the trigger, the magazine or the
// child says so. Ending hands control back to the action root, which then reads the buttons again
// or changes a used-up weapon.
void Shooting::update(float dt) {
    Weapon* weapon = character->getCurrentWeapon();
    if (!weapon) {
        end();
        return;
    }
    const WeaponSpec* spec = weapon->getSpec();
    if (!character->mayAct()) {
        // While the soldier may not act, just weapons with a blast result or the denied-in-penalty
        // tag are stopped. Other weapons go on to the switch below.
        if (spec && (spec->hasBlastResult() || spec->containsTagId(owner()->getContent().getDeniedInPenaltyTagId()))) {
            end();
            return;
        }
    }
    switch (weaponClassOf(weapon)) {
    case 0:
        // Stopping is tested before the celebration, so letting go of fire ends either kind of
        // shooting. Celebrating also needs a running match-end countdown, an upright soldier and a
        // weapon that can be shot standing.
        if (wantsToStop())
            end();
        else if (owner()->isMatchEndCountdownRunning() && !character->isCrouching() && !character->isProne() &&
                 weapon->canShootStanding())
            changeSubState(celebrateFiring, dt, false);
        else
            changeSubState(firing, dt, false);
        break;
    case 4:
        // A started burst goes on to its full count even if fire is let go, as long as the
        // magazine holds rounds. With burst_shots at 3 and two shots fired, 2 < 3 keeps firing
        // active; at three the trigger decides.
        if (activeSubState() != firing)
            changeSubState(firing, dt, false);
        else if (holdsRounds(*weapon) && spec && firing->shotsFired < spec->burst_shots)
            changeSubState(firing, dt, false);
        else if (wantsToStop())
            end();
        else
            changeSubState(firing, dt, false);
        break;
    case 1:
    case 2: {
        // The child is remembered before it runs because it may end itself in runActive, after
        // which activeSubState no longer tells which one it was.
        State* ran = activeSubState();
        if (ran == firing) {
            runActive(dt);
            if (!activeSubState()) {
                // Firing normally leads to cycling even when fire is let go, so the weapon is
                // ready for the next shot. Two cases stop at once: over a wall, and when the
                // weapon is already cycled with an empty magazine. A weapon left uncycled over the
                // wall is picked up by the onEnter of the next root that checks for it.
                const bool spent = weapon->isCycled() && weapon->getMagazineCount() == 0;
                if (wantsToStop() && (overWall || spent))
                    end();
                else
                    changeSubState(cycling, dt, false);
            }
        } else if (ran == cycling) {
            runActive(dt);
            if (!activeSubState()) {
                // With the cycle done, a held trigger leads to the next shot, so firing and
                // cycling take turns until fire is let go or reload is pressed.
                if (wantsToStop())
                    end();
                else
                    changeSubState(firing, dt, false);
            }
        } else {
            changeSubState(firing, dt, false);
        }
        break;
    }
    case 3:
        changeSubState(firing, dt, false);
        // The child can end within the call above; shooting then ends in the same update instead
        // of starting the child again on the next one.
        if (!activeSubState())
            end();
        break;
    case 5:
        changeSubState(usingItem, dt, false);
        if (!activeSubState())
            end();
        break;
    default:
        break;
    }
    // The trigger counts as held just while firing is the active child, so it is let go during
    // cycling, celebrating and item use.
    character->setTriggerHeld(activeSubState() == firing);
}

void Shooting::onExit() {
    character->stopAnimation(1);
    character->setTriggerHeld(false);
}

void Firing::onEnter() {
    const Weapon* weapon = character->getCurrentWeapon();
    if (weaponClassOf(weapon) != 3)
        playEmptyMagazineSound(*character, weapon);
    shotsFired = 0;
    // Starts true so that ProneActionsRoot::mayMove keeps a prone soldier still until a shot has
    // actually been refused.
    shotTaken = true;
}

void Firing::update(float dt) {
    Weapon* weapon = character->getCurrentWeapon();
    if (!weapon)
        return;
    const bool fireUp = !character->isFirePressed();
    switch (weaponClassOf(weapon)) {
    case 0:
        shoot(dt, false);
        break;
    case 4: {
        const int32_t burstShots = weapon->getSpec()->burst_shots;
        // Fire let go before the first shot cancels the burst by marking it as complete: with
        // burst_shots at 3, shotsFired becomes 3, the next test returns without a shot, and
        // Shooting::update sees a full burst and ends.
        if (shotsFired == 0 && fireUp)
            shotsFired = burstShots;
        if (shotsFired >= burstShots)
            return;
        // The last shot is flagged for Weapon::fire. For a burst of 3 that is the call made with
        // shotsFired at 2.
        shoot(dt, shotsFired == burstShots - 1);
        break;
    }
    case 1:
    case 2:
        if (shotsFired == 0 && fireUp)
            end();
        // Once the shot is out, the state lasts as long as the recoil on layer 1. Its end is what
        // lets Shooting move on to cycling.
        if (shotsFired > 0 && isLayerFinished(*character, 1)) {
            end();
            return;
        }
        if (shotsFired == 0 && weapon->isCycled() && weapon->getMagazineCount() == 0 && fireUp)
            end();
        shoot(dt, false);
        break;
    case 3:
        if (shotsFired == 0 && weapon->getMagazineCount() == 0 && fireUp) {
            end();
            return;
        }
        // One shot per entry: after it shotsFired is 1, so later updates just wait for the
        // animation and then end. An empty magazine takes the same waiting path.
        if (shotsFired <= 0 && holdsRounds(*weapon))
            shoot(dt, false);
        else if (isLayerFinished(*character, 1))
            end();
        break;
    default:
        break;
    }
}

void Firing::shoot(float dt, bool lastOfBurst) {
    Weapon* weapon = character->getCurrentWeapon();
    // The weapon is not checked for null here, since Firing::update returns before calling without
    // one. A weapon that is not ready leaves shotTaken as it was; a refusal by fire below is what
    // clears it.
    if (!weapon->canFire())
        return;
    character->refreshPose(false);
    const Ogre::Vector3 target = character->getFireTarget();
    const Person* person = character->getPerson();
    const float precision = person ? person->getAccuracyFactor() : 1.0f;
    // A refused shot stops here, so it reaches no statistics, plays no recoil and does not add to
    // shotsFired.
    if (!weapon->fire(target, character->getAccuracy(), dt, character, precision, lastOfBurst)) {
        shotTaken = false;
        return;
    }
    UserStats* records[4] = {nullptr, nullptr, nullptr, nullptr};
    // Up to four records can belong to one character. Those that stay null are passed over, and
    // each one found counts the shot.
    owner()->getUserStatsOfCharacter(character, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record)
            record->onShotFired();
    }
    const int32_t recoil = weaponStanceAnimation(*character, WeaponSpec::STATE_RECOIL);
    if (recoil < 0)
        reportMissingRecoil(weapon->getSpec());
    else
        playAnimation(*character, 1, recoil);
    character->noteFired(target);
    ++shotsFired;
    shotTaken = true;
}

void Firing::onExit() {
    character->stopAnimation(1);
    shotsFired = 0;
}

void CelebrateFiring::onEnter() {
    const Weapon* weapon = character->getCurrentWeapon();
    playEmptyMagazineSound(*character, weapon);
    // Falls back from the celebration animation to the recoil one. With neither, the result stays
    // -1 and the soldier fires without an animation.
    int32_t animation = weaponAnimationOr(weapon, WeaponSpec::STATE_CELEBRATE_SHOOT, -1);
    if (animation < 0)
        animation = weaponAnimationOr(weapon, WeaponSpec::STATE_RECOIL, -1);
    if (animation >= 0)
        playAnimation(*character, 1, animation);
}

void CelebrateFiring::update(float dt) {
    Weapon* weapon = character->getCurrentWeapon();
    // Celebrating is for class 0 alone. A null weapon must not come back from weaponClassOf as 0,
    // because the weapon is used unchecked below.
    if (weaponClassOf(weapon) != 0) {
        end();
        return;
    }
    if (!weapon->canFire())
        return;
    character->refreshPose(false);
    // The shot goes where the muzzle points, not at the soldier's fire target, so the pose is
    // refreshed before the muzzle is read.
    const Ogre::Vector3 target = weapon->getMuzzlePosition() + weapon->getForward() * CELEBRATION_SHOT_DISTANCE;
    if (weapon->fire(target, character->getAccuracy(), dt, character, 1.0f, false))
        character->noteFired(target);
}

void CelebrateFiring::onExit() { character->stopAnimation(1); }

void Cycling::onEnter() {
    Weapon* weapon = character->getCurrentWeapon();
    playAnimation(*character, 1, weaponStanceAnimation(*character, WeaponSpec::STATE_CYCLE));
    if (!weapon)
        return;
    weapon->playCycleSound();
    // Class 2 is cycled in hold mode 3; onExit lets updateWeaponHoldMode choose the mode again,
    // also when cycling is cut short.
    if (weaponClassOf(weapon) == 2)
        character->setHoldMode(3, Ogre::Vector3::UNIT_Z);
}

void Cycling::update(float) {
    // The weapon counts as cycled when the animation has finished. Leaving earlier keeps it
    // uncycled, and that is what the onEnter methods of Shooting and the action roots look for.
    if (!isLayerFinished(*character, 1))
        return;
    if (Weapon* weapon = character->getCurrentWeapon())
        weapon->setCycled();
    end();
}

void Cycling::onExit() {
    character->stopAnimation(1);
    character->updateWeaponHoldMode();
}

// Reloading.

void Reloading::onEnter() {
    // The line is spoken just when there is a combat event nearby and more than one squad member.
    if (owner()->getBlockGrid().findCombatEventNear(character->getPosition()) && character->getSquadMemberCount() > 1)
        sayDialogue(*character, "Reloading");
    const Weapon* weapon = character->getCurrentWeapon();
    // The kind of reload is fixed on entry and kept until the end. Without a weapon or spec it
    // falls back to the magazine reload.
    const bool oneAtATime = weapon && weapon->getSpec() && weapon->getSpec()->reload_one_at_a_time;
    chosenReload = oneAtATime ? static_cast<State*>(reloadingOneAtATime) : reloadingMagazine;
}

void Reloading::update(float dt) {
    changeSubState(chosenReload, dt, false);
    if (!activeSubState())
        end();
}

void Reloading::onExit() { character->releaseReloadButton(); }

void ReloadingMagazine::onEnter() {
    playAnimation(*character, 1, weaponStanceAnimation(*character, WeaponSpec::STATE_RELOAD));
}

void ReloadingMagazine::update(float dt) {
    Weapon* weapon = character->getCurrentWeapon();
    if (weapon)
        character->dispatchAnimationEvents(1, this, dt);
    // Rounds go in when the animation has run out, after this update's events were dispatched. A
    // reload broken off earlier adds nothing to the magazine.
    if (isLayerFinished(*character, 1)) {
        if (weapon)
            weapon->reload();
        end();
    }
}

void ReloadingMagazine::handleEvents(const std::vector<AnimationControl>& events, const Animation& animation,
                                     float time, float dt) {
    Weapon* weapon = character->getCurrentWeapon();
    for (const AnimationControl& event : events) {
        // The character gets each event first, and what it handles is not handled again here.
        // Without a weapon the remaining events have nothing to act on.
        if (character->handleAnimationEvent(event, animation, time, dt) || !weapon)
            continue;
        switch (event.kind) {
        case EVENT_MAGAZINE:
            if (event.value == 1)
                weapon->playMagazineInSound();
            else
                weapon->playMagazineOutSound();
            break;
        case EVENT_CYCLE:
            weapon->playCycleSound();
            // An animation that includes the cycling leaves the weapon ready to fire, so
            // Shooting::onEnter will not start a separate cycle after the reload.
            weapon->setCycled();
            break;
        case EVENT_CYCLE_PART:
            if (event.value == 1)
                weapon->playCycleInSound();
            else
                weapon->playCycleOutSound();
            break;
        default:
            break;
        }
    }
}

void ReloadingMagazine::onExit() {
    character->releaseReloadButton();
    character->updateWeaponHoldMode();
    character->stopAnimation(1);
}

void ReloadingOneAtATime::onEnter() {
    playAnimation(*character, 1, weaponStanceAnimation(*character, WeaponSpec::STATE_RELOAD));
    // The strong hand lets go to feed the rounds.
    const int32_t mode = character->getHoldMode();
    // Modes 1 and 2 become 4, mode 0 becomes 3, and other modes stay. onExit has
    // updateWeaponHoldMode set the hold again.
    character->setHoldMode(mode == 1 || mode == 2 ? 4 : (mode == 0 ? 3 : mode), Ogre::Vector3::UNIT_Z);
    if (Weapon* weapon = character->getCurrentWeapon())
        weapon->setOrientationFromDirection(character->getAimDirection());
    magazineFull = false;
}

// There is no check for a finished layer here: the state ends itself through EVENT_STOP in
// handleEvents, so the reload animation has to carry that event.
void ReloadingOneAtATime::update(float dt) { character->dispatchAnimationEvents(1, this, dt); }

void ReloadingOneAtATime::handleEvents(const std::vector<AnimationControl>& events, const Animation& animation,
                                       float time, float dt) {
    Weapon* weapon = character->getCurrentWeapon();
    for (const AnimationControl& event : events) {
        if (character->handleAnimationEvent(event, animation, time, dt))
            continue;
        if (event.kind == EVENT_RELOAD && weapon) {
            weapon->addRound();
            // A full magazine is noted but does not end the reload at once; the state waits for
            // EVENT_STOP. With a magazine_size of 5 and 3 rounds in, two EVENT_RELOAD events fill
            // it and the next stop ends it. Letting go of reload ends it at the next stop with
            // fewer rounds, and those already added stay.
            if (weapon->getSpec() && weapon->getMagazineCount() == weapon->getSpec()->magazine_size)
                magazineFull = true;
        } else if (event.kind == EVENT_STOP && (magazineFull || !character->isReloadPressed())) {
            end();
        }
    }
}

void ReloadingOneAtATime::onExit() {
    character->releaseReloadButton();
    character->updateWeaponHoldMode();
    character->stopAnimation(1);
}

// Changing weapons.

void ChangingWeapon::onEnter() {
    playAnimation(*character, 1, weaponAnimationOr(character->getCurrentWeapon(), WeaponSpec::STATE_CHANGING_WEAPON_OUT,
                                                   WEAPONLESS_CHANGE_OUT_ANIMATION));
    bringingIn = false;
}

// Runs in two halves, each as long as its animation on layer 1: the old weapon goes out, the swap
// is made while it is away, and the new one comes in. Leaving during the first half changes no
// weapon.
void ChangingWeapon::update(float) {
    if (!isLayerFinished(*character, 1))
        return;
    if (bringingIn) {
        end();
        return;
    }
    Weapon* weapon = character->getCurrentWeapon();
    Person* person = character->getPerson();
    if (afterUse) {
        // A used class 3 weapon is taken from the secondary amount, unless it is also the primary
        // weapon. From 2 the amount drops to 1 and the same weapon comes back in; from 1 it drops
        // to 0 and the soldier swaps.
        if (person && weaponClassOf(weapon) == 3 && weapon == character->getSecondaryWeapon() &&
            weapon != character->getPrimaryWeapon())
            person->setSecondaryWeaponAmount(person->getSecondaryWeaponAmount() - 1);
        if (person && person->getSecondaryWeaponAmount() < 1) {
            character->swapWeapons();
            character->updateWeaponHoldMode();
        }
    } else {
        character->swapWeapons();
        character->updateWeaponHoldMode();
    }
    weapon = character->getCurrentWeapon();
    // A class 3 weapon comes in refilled. After use this is what turns the same Weapon object into
    // the next one of the remaining amount.
    if (weaponClassOf(weapon) == 3) {
        weapon->reload();
        weapon->resetShields();
    }
    playAnimation(*character, 1,
                  weaponAnimationOr(weapon, WeaponSpec::STATE_CHANGING_WEAPON_IN, WEAPONLESS_CHANGE_IN_ANIMATION));
    bringingIn = true;
}

void ChangingWeapon::onExit() { character->stopAnimation(1); }

// The action roots.

void OnGroundActionsRoot::onEnter() {
    const Weapon* weapon = character->getCurrentWeapon();
    resumeWeapon(*this, weapon);
    // Remembered so that the first update does not take the weapon already in hand for a new one.
    weaponIndex = weapon ? weapon->getSpecIndex() : -1;
}

void OnGroundActionsRoot::update(float dt) {
    Weapon* weapon = character->getCurrentWeapon();
    const int32_t index = weapon ? weapon->getSpecIndex() : -1;
    // Catches weapons replaced from outside the hands. During changingWeapon the listener is not
    // told here but when that state ends, so it hears of the change once the new weapon is in.
    if (index != weaponIndex) {
        if (activeSubState() != changingWeapon && listener)
            listener->onWeaponChanged();
        weaponIndex = index;
    }
    State* active = activeSubState();
    // These actions run to their own end: the early return keeps buttons from being read
    // meanwhile. When several buttons are down at rest, the order below decides: grenade, stab,
    // reload, fire, then weapon change.
    if (active == throwingGrenadeUpside || active == stabbing || active == reloading || active == changingWeapon) {
        runActive(dt);
        if (!activeSubState() && active == changingWeapon && listener)
            listener->onWeaponChanged();
        return;
    }
    if (active == shooting) {
        runShooting(*this, weapon, dt);
        return;
    }
    if (mayThrowGrenade(*character)) {
        changeSubState(throwingGrenadeUpside, dt, false);
    } else if (character->isStabPressed()) {
        changeSubState(stabbing, dt, false);
    } else if (character->isReloadPressed()) {
        startReload(*this, *character, weapon, dt);
    } else if (weapon && (weapon->canShootStanding() || weapon->canShootCrouching()) &&
               character->isFirePressed()) {
        changeSubState(shooting, dt, false);
    } else if (changeWeaponOrRest(*this, *character, weapon, dt)) {
        serveItemRequests();
    }
}

void OnGroundActionsRoot::serveItemRequests() {
    Interaction* interaction = owner()->getRegistry().getInteraction();
    if (!interaction)
        return;
    const PickupId& equip = character->getEquipRequest();
    // An equip request goes before a transfer. While it has parts the transfer waits, even if the
    // item is out of reach.
    if (equip.hasParts()) {
        if (equip.getSourceContainer() == WORLD_CONTAINER) {
            // The default position has x at -1, which marks a request that carries no position;
            // the reach test is then left out. The same holds for any position with a negative x.
            const Ogre::Vector3 itemPosition = equip.getPosition(Ogre::Vector3(-1.0f, 0.0f, 0.0f));
            if (itemPosition.x >= 0.0f &&
                !isWithinReach(character->getPosition(), itemPosition, PICKUP_REACH, PICKUP_HEIGHT))
                return;
        }
        if (character->getEquipRequestFlag() != 0)
            interaction->equipItem(character, equip, character->getTransferContainer(), -1, false);
        else
            interaction->pickUpToBackpack(character, equip, false);
        return;
    }
    const PickupId& transfer = character->getTransferRequest();
    if (transfer.hasParts())
        interaction->transferItems(character, transfer, character->getTransferContainer(), 0, false);
}

void OnGroundActionsRoot::onExit() {
    // Requests not yet served are dropped with the root, so they are not carried out later from
    // another movement state.
    character->clearTransferRequest();
    character->clearEquipRequest();
}

// A passenger's hands: no stabbing and no item requests.
void PassengerActionsRoot::onEnter() { resumeWeapon(*this, character->getCurrentWeapon()); }

// Follows the order of the ground root without stabbing, item requests or a listener. Fire needs
// just a weapon here; whether it can be shot standing or crouching is not asked.
void PassengerActionsRoot::update(float dt) {
    const Weapon* weapon = character->getCurrentWeapon();
    State* active = activeSubState();
    if (active == throwingGrenadeUpside || active == reloading || active == changingWeapon) {
        runActive(dt);
        return;
    }
    if (active == shooting) {
        runShooting(*this, weapon, dt);
        return;
    }
    if (mayThrowGrenade(*character))
        changeSubState(throwingGrenadeUpside, dt, false);
    else if (character->isReloadPressed())
        startReload(*this, *character, weapon, dt);
    else if (character->isFirePressed() && weapon)
        changeSubState(shooting, dt, false);
    else
        changeWeaponOrRest(*this, *character, weapon, dt);
}

bool ProneActionsRoot::mayMove() {
    if (!actionsEnabled || activeSubState() == noAction)
        return true;
    // While shooting, a prone soldier may move just when firing is active and its last attempt was
    // refused. A shot that went off, cycling and reloading all hold him in place.
    if (activeSubState() == shooting)
        return shooting->activeSubState() == shooting->firing && !shooting->firing->shotTaken;
    return false;
}

void ProneActionsRoot::onEnter() {
    const Weapon* weapon = character->getCurrentWeapon();
    if (weapon && !weapon->isCycled())
        changeSubState(shooting, 0.0f, false);
}

void ProneActionsRoot::update(float dt) {
    // Switching the actions off cuts short whatever runs, and a magazine reload stopped this way
    // loads nothing.
    if (!actionsEnabled) {
        changeSubState(noAction, dt, false);
        return;
    }
    State* active = activeSubState();
    if (active == reloading || active == shooting) {
        runActive(dt);
        return;
    }
    Weapon* weapon = character->getCurrentWeapon();
    // Prone hands know reload, fire and rest; grenades and weapon changes are not looked at here.
    if (character->isReloadPressed()) {
        if (weapon && weapon->canReload()) {
            changeSubState(reloading, dt, false);
        } else {
            character->releaseReloadButton();
            changeSubState(noAction, dt, false);
        }
    } else if (character->isFirePressed() && weapon) {
        changeSubState(shooting, dt, false);
    } else {
        changeSubState(noAction, dt, false);
    }
}

bool OverWallActionsRoot::mayMove() { return activeSubState() != shooting; }

void OverWallActionsRoot::onEnter() {
    const Weapon* weapon = character->getCurrentWeapon();
    // An interrupted cycle is taken up again through Shooting::onEnter, as in the other roots.
    if (weapon && !weapon->isCycled())
        changeSubState(shooting, 0.0f, false);
}

void OverWallActionsRoot::update(float dt) {
    // Shooting runs until it ends itself. Reload has no branch of its own here, but its press
    // still stops shooting through wantsToStop.
    if (activeSubState() == shooting)
        runActive(dt);
    else if (character->isFirePressed() && character->getCurrentWeapon())
        changeSubState(shooting, dt, false);
    else
        changeSubState(noAction, dt, false);
}

}  // namespace FighterStates
