/*
 * Keeps a weapon's rounds, retrigger timer, spread and shields, and turns a request to fire into
 * projectiles, sound and a combat event. fire tests the state, sends its shots through the
 * registry's Interaction and uses the state up; update lets the timer and spread run down, while
 * reload, addRound and playCycleInSound make the weapon ready again. Limits and tuning come from
 * mSpec, which may be null, so setSpec has to come before the first shot. A dropped weapon goes
 * through contact and pickup, and write and read share one field order.
 */
#include "items/Weapon.h"

#include "app/headless/AuralManagerInterface.h"
#include "config/CharacterSpec.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "core/geometry/Intersections.h"
#include "definitions/ContentTables.h"
#include "definitions/SoundTable.h"
#include "definitions/WeaponSpec.h"
#include "game/facets/GameServices.h"
#include "items/PickupId.h"
#include "items/SyncId.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/BlockGrid.h"
#include "world/ObjectIds.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace {

// The weapons made without a game, which only tests make.
IdCounter& looseWeaponIds() {
    // Built on first use, so a weapon made during static initialisation already finds its counter.
    static IdCounter ids;
    return ids;
}

// Where the muzzle sits without a definition, as a definition's default.
const Ogre::Vector3 DEFAULT_BARREL_OFFSET(0.0f, 0.1f, 0.3f);
const float WEAPON_CUE_VOLUME = 0.9f;
const float FIRE_CUE_VOLUME = 1.0f;
// A loose weapon moving slower than this per step can be picked up.
const float WEAPON_PICKUP_SPEED = 0.05f;

// Classes 1 and 2 must be cycled between shots: fire clears mCycled and playCycleInSound sets it
// again.
bool needsCycling(const WeaponSpec* spec) {
    return spec && (spec->weaponClass == 1 || spec->weaponClass == 2);
}

Ogre::Vector3 flatDirection(const Ogre::Vector3& v) {
    return normalisedIfLong(Ogre::Vector3(v.x, 0.0f, v.z));
}

}  // namespace

void resetWeaponIds() {
    looseWeaponIds().reset();
}

int32_t peekWeaponId() {
    return looseWeaponIds().peek();
}

// Keeps a pointer to ids, because setId goes back to it; the counter has to outlive the weapon.
Weapon::Weapon(IdCounter& ids) : mIds(&ids), mId(ids.take()), mHandle(this) {}

Weapon::Weapon() : Weapon(looseWeaponIds()) {}

Weapon::~Weapon() {
    mHandle.clear();
}

// An id that isSyncId rejects changes nothing. An accepted one also moves the counter, so that
// later weapons don't get the same id.
void Weapon::setId(int32_t id) {
    if (!isSyncId(id))
        return;
    mId = id;
    mIds->keepAbove(id);
}

// Gives every shield its full health again. A null definition only clears mSpec and leaves the
// healths, which is why the shield code takes the smaller of the two counts.
void Weapon::setSpec(WeaponSpec* spec) {
    mSpec = spec;
    if (!spec)
        return;
    setRadius(spec->dropParameters.radius);
    mShieldHealths.clear();
    for (const WeaponShield& shield : spec->shields)
        mShieldHealths.push_back(shield.getHealth());
    // One object stands in for the first shield only and is made once; getShieldObject accordingly
    // knows index 0 alone.
    if (!spec->shields.empty() && !mShieldObject) {
        GameServices* game = getGame();
        mShieldObject.reset(new StaticObject(game));
        mShieldObject->setSpecification(game ? game->getContent().getStaticObjectSpec(0) : nullptr);
        mShieldObject->setShapeType(StaticObject::SHAPE_BOX);
        mShieldObject->setCollides(true);
        mShieldObject->setWeaponShield(true);
        mShieldObject->setLocalBox(spec->shields.front().getBox());
    }
}

int32_t Weapon::getSpecIndex() const {
    return mSpec ? mSpec->getIndex() : -1;
}

StaticObject* Weapon::getShieldObject(int32_t index) const {
    return index == 0 ? mShieldObject.get() : nullptr;
}

bool Weapon::hasShields() const {
    return mSpec && !mSpec->shields.empty();
}

// An unknown index reads as 0, the same as a broken shield.
float Weapon::getShieldHealth(int32_t index) const {
    return index >= 0 && size_t(index) < mShieldHealths.size() ? mShieldHealths[size_t(index)] : 0.0f;
}

// Returns the first intact shield hit in definition order, not the nearest one. On a miss
// shieldIndex and distance are both -1.
bool Weapon::intersectShields(const Ogre::Ray& ray, int32_t& shieldIndex, float& distance) const {
    shieldIndex = -1;
    distance = -1.0f;
    if (!mSpec)
        return false;
    // The ray is moved into the weapon's frame as of the last updateShieldTransforms. The
    // direction takes only the linear part, since the weapon's position must not shift it. The
    // transform has unit scale, so lengths stay the same.
    const Ogre::Ray local(mInverseTransform * ray.getOrigin(), mInverseTransform.linear() * ray.getDirection());
    const size_t count = std::min(mSpec->shields.size(), mShieldHealths.size());
    for (size_t i = 0; i < count; ++i) {
        if (mShieldHealths[i] <= 0.0f)
            continue;
        const WeaponShield& shield = mSpec->shields[i];
        float hit = 0.0f;
        if (rayHitsOrientedBox(local, shield.getBox(), shield.getInverseTransform(), hit)) {
            shieldIndex = int32_t(i);
            distance = hit;
            return true;
        }
    }
    return false;
}

void Weapon::breakShield(int32_t index) {
    if (index < 0 || size_t(index) >= mShieldHealths.size())
        return;
    float& health = mShieldHealths[size_t(index)];
    // A health of 5 becomes 5 - 6 = -1; zero or less marks a shield as broken.
    health = health - (health + 1.0f);
}

void Weapon::resetShields() {
    if (!mSpec)
        return;
    const size_t count = std::min(mSpec->shields.size(), mShieldHealths.size());
    for (size_t i = 0; i < count; ++i)
        mShieldHealths[i] = mSpec->shields[i].getHealth();
}

void Weapon::updateShieldTransforms() {
    if (!hasShields())
        return;
    // Both matrices are kept for intersectShields, so they are only as fresh as the last call. The
    // object's transform is the shield's local one carried into the world.
    mTransform.makeTransform(getPosition(), Ogre::Vector3::UNIT_SCALE, getOrientation());
    mInverseTransform = mTransform.inverse();
    if (mShieldObject)
        mShieldObject->setTransform(mTransform * mSpec->shields.front().getTransform(), true);
}

bool Weapon::canShootStanding() const {
    return !mSpec || mSpec->can_shoot_standing;
}

bool Weapon::canShootCrouching() const {
    return !mSpec || mSpec->can_shoot_crouching;
}

bool Weapon::isSuppressed() const {
    return mSpec && mSpec->suppressed;
}

bool Weapon::isDeployable() const {
    return mSpec && mSpec->deployment;
}

// A negative magazine size is kept as the count instead of being set to 0.
void Weapon::emptyMagazine() {
    mMagazineCount = mSpec && mSpec->magazine_size < 0 ? mSpec->magazine_size : 0;
}

// Applies to class 3 only. One with a real magazine is used up when its last round is gone; one
// with magazine size 0 and shields when the shield healths sum to zero or less.
bool Weapon::isUsedUp() const {
    if (!mSpec || mSpec->weaponClass != 3 || mMagazineCount != 0)
        return false;
    if (mSpec->magazine_size > 0)
        return true;
    if (mSpec->magazine_size == 0 && hasShields()) {
        float sum = 0.0f;
        for (float health : mShieldHealths)
            sum += health;
        return sum <= 0.0f;
    }
    return false;
}

// Half the spread comes off the skill before the factor applies: skill 0.9, spread 0.4 and factor
// 1.2 give 0.7 * 1.2 = 0.84. The result stays at or below 1.
float Weapon::getAccuracy(float aimSkill) const {
    float x = std::max(aimSkill - mSpread * 0.5f, 0.0f);
    x *= mSpec ? mSpec->accuracy_factor : 1.0f;
    return std::min(x, 1.0f);
}

bool Weapon::canFire() const {
    if (!mSpec)
        return false;
    // A magazine size of -1 means the count doesn't matter.
    if (mMagazineCount <= 0 && mSpec->magazine_size != -1)
        return false;
    if (needsCycling(mSpec) && !mCycled)
        return false;
    // Strictly below zero, which matches update: it stops lowering the timer once that point is
    // passed.
    return mRetriggerTimer < 0.0f;
}

// Returns false with nothing changed when the weapon isn't ready or the target is outside the aim
// cone. Both tests therefore come before the timer is set.
bool Weapon::fire(const Ogre::Vector3& target, float aimSkill, float dt, Character* shooter, float precision,
                  bool lastOfBurst) {
    if (!canFire())
        return false;
    const Ogre::Vector3 muzzle = getMuzzlePosition();
    Ogre::Vector3 direction = target - muzzle;
    const float length = direction.length();
    direction = normalisedIfLong(direction);
    // Only the headings are compared, so a target's height doesn't matter. mAimCone is a cosine,
    // and a heading exactly on the edge is refused.
    if (flatDirection(direction).dotProduct(flatDirection(getForward())) <= mAimCone)
        return false;

    // A negative last_burst_retrigger_time means that the last shot of a burst waits as long as
    // any other.
    mRetriggerTimer = lastOfBurst && mSpec->last_burst_retrigger_time >= 0.0f ? mSpec->last_burst_retrigger_time
                                                                              : mSpec->retrigger_time;
    const float accuracy = getAccuracy(aimSkill);

    Ogre::Vector3 aimed = direction;
    Ogre::Vector3 aimPoint = target;
    // Precision 0.5 allows a deviation of 45 degrees, 0 allows 90; from 1 up no random draw is
    // made. For ballistic weapons the aim point moves only in x and z and keeps the target's
    // height.
    if (precision < 1.0f) {
        const float angle = Ogre::Math::HALF_PI * Ogre::Math::Clamp(1.0f - precision, 0.0f, 1.0f);
        aimed = normalisedIfLong(direction.randomDeviant(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y));
        const Ogre::Vector3 spreadPoint = muzzle + aimed * length;
        aimPoint.x = spreadPoint.x;
        aimPoint.z = spreadPoint.z;
    }

    // A straight shot's speed is scaled to a distance for the step dt, whereas
    // computeLaunchVelocity is not given dt.
    const Ogre::Vector3 velocity = mSpec->hasBallistics ? computeLaunchVelocity(mSpec->ballistics, muzzle, aimPoint)
                                                        : aimed * mSpec->projectile_speed * dt;
    // Accuracy 0.75 with spread_range 0.2 gives a radius of 0.05; the vertical scatter below is
    // half of that.
    const float radius = (1.0f - accuracy) * mSpec->spread_range;
    GameServices* game = getGame();
    Interaction* interaction = game ? game->getRegistry().getInteraction() : nullptr;
    const int32_t index = mSpec->getIndex();
    for (int32_t i = 0; i < mSpec->projectiles_per_shot; ++i) {
        // Drawn one by one, because C++ doesn't fix the order in which arguments are evaluated.
        // The draws precede the interaction test, so the generator advances equally without one.
        const float q1 = randomSigned();
        const float q2 = randomSigned();
        const float q3 = randomSigned();
        const Ogre::Vector3 shot = velocity + Ogre::Vector3(radius * q3, 0.5f * radius * q2, radius * q1);
        if (!interaction)
            continue;
        if (mSpec->hasBullet())
            interaction->fireBullet(muzzle, shot, shooter, index, false);
        else if (mSpec->hasGrenade())
            interaction->launchProjectile(muzzle, shot, shooter, index, -1, false);
    }

    // One round per call, however many projectiles it sends; negative magazine sizes are not
    // counted down.
    if (mSpec->magazine_size >= 0)
        --mMagazineCount;
    if (needsCycling(mSpec))
        mCycled = false;
    if (!mSpec->suppressed && game) {
        // The value names the weapon: the squads read it as a weapon index.
        game->getBlockGrid().addCombatEvent(muzzle, shooter ? shooter->getWorldBlock() : nullptr,
                             shooter ? shooter->getFactionId() : 0, index);
    }
    playCue(WeaponSpec::SOUND_FIRE, muzzle, FIRE_CUE_VOLUME);
    // Grows after the shots are out, so a shot is affected only by those before it.
    mSpread = std::min(mSpread + mSpec->sustained_fire_grow_step, 1.0f);
    return true;
}

bool Weapon::canReload() const {
    if (!mSpec || mSpec->weaponClass == 3 || mSpec->weaponClass == 5)
        return false;
    // A magazine size of -1 is never above a count of -1 or more, so such a weapon doesn't ask to
    // be reloaded.
    return mMagazineCount < mSpec->magazine_size;
}

// Unlike addRound, which does nothing without a definition, this treats a missing one as fatal.
void Weapon::reload() {
    if (!mSpec) {
        log("reloading weapon, specification not set yet");
        fatalError();
    }
    mMagazineCount = mSpec->magazine_size;
}

void Weapon::addRound() {
    if (!mSpec)
        return;
    // The cap also keeps a magazine size of -1 at -1, since min(0, -1) is -1.
    mMagazineCount = std::min(mMagazineCount + 1, mSpec->magazine_size);
    playCue(WeaponSpec::SOUND_RELOAD_ONE, getPosition(), WEAPON_CUE_VOLUME);
}

bool Weapon::isCycled() const {
    return !needsCycling(mSpec) || mCycled;
}

// The offset's x is not used, and its y goes straight up in the world however the weapon is
// tilted.
Ogre::Vector3 Weapon::getMuzzlePosition() const {
    const Ogre::Vector3& offset = mSpec ? mSpec->barrel_offset : DEFAULT_BARREL_OFFSET;
    return getPosition() + getForward() * offset.z + Ogre::Vector3::UNIT_Y * offset.y;
}

// Silent without a game, a sound manager or a definition, so callers needn't check for them.
void Weapon::playCue(int32_t key, const Ogre::Vector3& position, float volume) const {
    GameServices* game = getGame();
    Aural::ManagerInterface* aural = game ? game->getAuralManager() : nullptr;
    if (aural && mSpec)
        aural->playSoundRecordAt(mSpec->sounds.pick(key), position, volume);
}

void Weapon::playCycleSound() {
    playCue(WeaponSpec::SOUND_CYCLE, getPosition(), WEAPON_CUE_VOLUME);
}

void Weapon::playMagazineInSound() {
    playCue(WeaponSpec::SOUND_MAGAZINE_IN, getPosition(), WEAPON_CUE_VOLUME);
}

void Weapon::playMagazineOutSound() {
    playCue(WeaponSpec::SOUND_MAGAZINE_OUT, getPosition(), WEAPON_CUE_VOLUME);
}

// More than a sound: it completes the cycling, even where no sound can play. Without this call a
// weapon of class 1 or 2 would not fire again.
void Weapon::playCycleInSound() {
    playCue(WeaponSpec::SOUND_CYCLE_IN, getPosition(), WEAPON_CUE_VOLUME);
    mCycled = true;
}

void Weapon::playCycleOutSound() {
    playCue(WeaponSpec::SOUND_CYCLE_OUT, getPosition(), WEAPON_CUE_VOLUME);
}

void Weapon::update(float dt) {
    FreeItem::update(dt);
    // A timer of 0.05 with steps of 0.02 goes 0.03, 0.01, -0.01, so the weapon can fire after the
    // third update.
    if (mRetriggerTimer >= 0.0f)
        mRetriggerTimer -= dt;
    if (mSpec)
        mSpread = Ogre::Math::Clamp(mSpread - dt * mSpec->sustained_fire_diminish_rate, 0.0f, 1.0f);
    // Last, so that the shields use the position left by FreeItem::update.
    updateShieldTransforms();
}

float Weapon::getVisibleHeight() const {
    return mSpec ? mSpec->dropParameters.visible_height : FreeItem::getVisibleHeight();
}

bool Weapon::canBePickedUpBy(const Person* person) const {
    return mSpec && person && mSpec->getSlot() != 0 && person->canTakeMoreSecondary(mSpec->getIndex());
}

void Weapon::alignToSurface(const Ogre::Vector3& normal) {
    if (mSpec && mSpec->dropParameters.groundAlign)
        rotateLocalAxisTo(normal, mSpec->dropParameters.on_ground_up);
}

// A living character who may use an inventory and has room picks up a weapon that is nearly still;
// in all other cases the weapon is pushed aside.
void Weapon::onCharacterContact(Character* character, const Ogre::Vector3& push, float speed) {
    GameServices* game = getGame();
    Interaction* interaction = game ? game->getRegistry().getInteraction() : nullptr;
    const Person* person = character ? character->getPerson() : nullptr;
    const CharacterSpec* characterSpec = character ? character->getCharacterSpec() : nullptr;
    // A valid interaction implies a game and a valid person implies a character, so neither is
    // tested again.
    if (interaction && mSpec && person && !character->isDead() && speed < WEAPON_PICKUP_SPEED &&
        characterSpec && characterSpec->CAN_USE_INVENTORY && person->canTakeMoreSecondary(mSpec->getIndex())) {
        interaction->equipItem(character, makeWeaponPickupId(game, this), 0, -1, false);
        return;
    }
    pushBy(push);
}

void Weapon::write(std::ostream& out) const {
    FreeItem::write(out);
    writeInt32(out, mId);
    writeFloat(out, mRetriggerTimer);
    writeInt32(out, mMagazineCount);
    writeFloat(out, mSpread);
    const size_t count = std::min(mSpec ? mSpec->shields.size() : size_t(0), mShieldHealths.size());
    // The count goes along, so a reader whose definition has a different number of shields still
    // knows how many values to take.
    writeUInt8(out, int32_t(count & 0xFF));
    for (size_t i = 0; i < count; ++i)
        writeFloat(out, mShieldHealths[i]);
}

// Always consumes the fields by passing false to the readers; skip only keeps the values from
// being stored, so the stream stays in step for what follows.
void Weapon::read(std::istream& in, bool skip) {
    FreeItem::read(in, skip);
    int32_t id = 0;
    float timer = 0.0f;
    int32_t magazine = 0;
    float spread = 0.0f;
    readInt32(in, id, false);
    readFloat(in, timer, false);
    readInt32(in, magazine, false);
    readFloat(in, spread, false);
    if (!skip) {
        mId = id;
        if (std::isfinite(timer))
            mRetriggerTimer = timer;
        mMagazineCount = magazine;
        if (std::isfinite(spread))
            mSpread = spread;
    }
    int32_t count = 0;
    readInt8(in, count, false);
    const size_t shields = mSpec ? mSpec->shields.size() : 0;
    // Runs over the count that was sent: healths beyond this weapon's own shields are read and
    // dropped.
    for (int32_t i = 0; i < count; ++i) {
        float health = 0.0f;
        readFloat(in, health, false);
        if (!skip && size_t(i) < shields && size_t(i) < mShieldHealths.size() && std::isfinite(health))
            mShieldHealths[size_t(i)] = health;
    }
}

// Lays the weapon along the ground it came to rest on, if its definition asks for that.
void Weapon::onStop() {
    alignToSurface(getContactNormal());
}

const SoundTable& Weapon::getSoundTable() const {
    return mSpec ? mSpec->dropParameters.impactSounds : FreeItem::getSoundTable();
}

void Weapon::reserveFor(const std::string& playerName) {
    startReservation(playerName, mSpec ? mSpec->dropParameters.player_death_drop_owner_lock_time : -1.0f);
}
