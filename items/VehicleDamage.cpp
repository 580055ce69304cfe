// A vehicle's health, its breaking with everything that reports it, the
// definition's damage, spot and clean-up events, and the remove timer.

#include "items/Vehicle.h"

#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualObject.h"
#include "definitions/VehicleSpec.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/Weapon.h"
#include "progression/Journal.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"

#include <OgreColourValue.h>

#include <algorithm>

namespace {

// The effect system's event key for a vehicle's destroy and clean-up effects.
const int32_t VEHICLE_EFFECT_EVENT = 5;
const float HIT_SOUND_LOUDNESS = 0.7f;

}  // namespace

// Gathers what an event result needs to know about this vehicle at this moment. The faction is the
// vehicle's owner, not that of the person, who may be null.
ResultContext Vehicle::makeEventContext(Person* person, float scale) const {
    ResultContext context;
    context.game = mGame;
    context.position = mPosition;
    context.direction = mForwardAxis;
    context.normal = getUp();
    context.person = person;
    context.factionId = getOwnerId();
    context.scale = scale;
    return context;
}

// Every way of breaking the vehicle in this class's damage code ends here. Health under one
// percent of the maximum counts as none: with a maximum of 100, a value of 0.5 is stored as 0 and
// destroys the vehicle, while 1 leaves it standing.
void Vehicle::setHealth(float value, Person* attacker) {
    if (value < 0.0f && mHealth < 0.0f)
        return;
    mHealth = value;
    if (value < 0.01f * mMaxHealth || value < 0.0f) {
        mHealth = 0.0f;
        destroy(attacker);
    } else if (value == 0.0f) {
        // Reached only when the maximum is zero or negative, since with a positive one the test
        // above has already caught zero.
        destroy(attacker);
    }
}

// Damage events run after the health change, so on a fatal hit they follow the destroy events. A
// vehicle that was already broken takes no damage and runs no events.
void Vehicle::receiveDamage(float amount, Person* attacker, bool playSound) {
    if (mBroken)
        return;
    // The scale is taken from the health really lost, not from the amount: with 40 of 100 left, a
    // hit of 60 stops at 0 and gives 0.4.
    const float old = mHealth;
    setHealth(old - amount, attacker);
    if (mSpec) {
        // Without a positive maximum every hit counts as a whole one.
        const float scale = mMaxHealth > 0.0f ? (old - mHealth) / mMaxHealth : 1.0f;
        const ResultContext context = makeEventContext(attacker, scale);
        for (const VehicleEvent& event : mSpec->events) {
            if (event.trigger && event.result && event.trigger->isReceiveDamage())
                event.result->apply(context);
        }
    }
    if (playSound && mSpec && mGame) {
        if (Aural::ManagerInterface* aural = mGame->getAuralManager())
            aural->playSoundAt(mSpec->sounds.pickSound(VehicleSpec::HIT_SOUND_KEY), mPosition, HIT_SOUND_LOUDNESS,
                               -1.0f);
    }
}

// Breaks the vehicle once; a later call returns at the mBroken test. The attacker may be null, as
// when the vehicle destroys itself, and then no user statistics are credited.
void Vehicle::destroy(Person* attacker) {
    if (mBroken)
        return;
    if (attacker && mGame) {
        UserStats* records[4] = {nullptr, nullptr, nullptr, nullptr};
        mGame->getUserStatsOfPerson(attacker, &records[0], &records[1], &records[2], &records[3], true);
        for (UserStats* record : records) {
            if (record)
                record->onVehicleDestroyed(this);
        }
    }
    const float respawnTime = mSpec ? mSpec->respawn_time : 45.0f;
    mRemoveTimer = respawnTime;
    if (mSpec && mSpec->time_to_live_unsteerable > 0.0f) {
        // The time already spent unsteerable is credited.
        const float spent = mSpec->time_to_live_unsteerable - std::max(0.0f, mUnsteerableTimeToLive);
        // With a respawn time of 45 and 30 allowed unsteerable, of which 10 remain, 20 are spent
        // and the timer starts at 25. The floor of 1 keeps a long unsteerable time from using up
        // the whole wait.
        mRemoveTimer = std::max(respawnTime - spent, 1.0f);
    }
    // Set before the destroy events run, so that an event which damages this vehicle again stops
    // at the mBroken tests and does not start a second destruction.
    mBroken = true;
    if (mSpec) {
        mSpec->runDestroyEvents(makeEventContext(attacker, 1.0f));
        mSpec->destroyEffects.play(mGame, VEHICLE_EFFECT_EVENT, -1, mPosition, Ogre::Vector3::UNIT_Y,
                                   Ogre::ColourValue::White);
    }
    if (mGame) {
        if (mSpec) {
            if (Aural::ManagerInterface* aural = mGame->getAuralManager())
                aural->playSoundAt(mSpec->sounds.pickSound(VehicleSpec::DESTROY_SOUND_KEY), mPosition, 1.0f,
                                   -1.0f);
        }
        if (MetaGameEvents* metagame = mGame->getMetaGameInterface())
            metagame->sendVehicleDestroyedEvent(this, attacker);
        if (Journal* journal = mGame->getJournal())
            journal->onVehicleDestroyed(this);
    }
    if (mAttachedEffect)
        mAttachedEffect->setVisible(false);
    for (VehicleTurret& turret : mTurrets) {
        if (turret.weapon)
            turret.weapon->removeFromWorld();
    }
}

void Vehicle::kill() {
    if (!mBroken)
        setHealth(-1.0f, nullptr);
}

// The order matters: kill can reach destroy, which starts the remove timer, so the timer is
// overwritten afterwards. An already broken vehicle just has its timer ended.
void Vehicle::removeNow() {
    kill();
    mRemoveTimer = -1.0f;
}

// The statistics need a spotter and a game but no definition; the spot events need the definition
// and run even without a spotter, with a null person.
void Vehicle::onSpotted(Character* spotter) {
    if (spotter && mGame) {
        UserStats* records[4] = {nullptr, nullptr, nullptr, nullptr};
        mGame->getUserStatsOfCharacter(spotter, &records[0], &records[1], &records[2], &records[3], true);
        for (UserStats* record : records) {
            if (record)
                record->onVehicleSpotted(this);
        }
    }
    if (!mSpec)
        return;
    const ResultContext context =
        makeEventContext(spotter ? spotter->getPerson() : nullptr, 1.0f);
    for (const VehicleEvent& event : mSpec->events) {
        if (event.trigger && event.result && event.trigger->isSpot())
            event.result->apply(context);
    }
}

// Counts down only for a broken vehicle and stops at the first value below zero, so a negative
// timer means the wait is over.
void Vehicle::updateRemoveTimer(float dt) {
    if (mBroken && mRemoveTimer >= 0.0f)
        mRemoveTimer -= dt;
}

// The clean-up events carry no person, because nobody is credited with the removal of a wreck.
void Vehicle::runCleanup() {
    if (!mBroken || !mActive)
        return;
    if (mSpec) {
        const ResultContext context = makeEventContext(nullptr, 1.0f);
        for (const VehicleEvent& event : mSpec->events) {
            if (event.trigger && event.result && event.trigger->isCleanup())
                event.result->apply(context);
        }
        mSpec->cleanupEffects.play(mGame, VEHICLE_EFFECT_EVENT, -1, mPosition, Ogre::Vector3::UNIT_Y,
                                   Ogre::ColourValue::White);
        if (mGame) {
            if (Aural::ManagerInterface* aural = mGame->getAuralManager())
                aural->playSoundAt(mSpec->sounds.pickSound(VehicleSpec::CLEANUP_SOUND_KEY), mPosition, 1.0f,
                                   -1.0f);
        }
    }
    // Ends whatever wait is left for a dynamic vehicle; updateRemoveTimer leaves a negative timer
    // alone.
    if (mDynamic)
        mRemoveTimer = -1.0f;
}
