#include "soldiers/Character.h"

#include "soldiers/Person.h"

int32_t Character::getPersonId() const {
    return mPerson ? mPerson->getId() : -1;
}

int32_t Character::getFactionId() const {
    return mPerson ? mPerson->getFactionId() : -1;
}

bool Character::isDead() const {
    return mPerson && mPerson->isDead();
}

float Character::getAuthority() const {
    return mPerson ? mPerson->getAuthority() : 0.0f;
}

bool Character::canBeCleanedUp() const {
    return !isMarkedForRemoval() && isDead();
}

// The controls come with the soldier's state tree.
void Character::latchControls() {}
void Character::preTickControls() {}
// The body follows the client's report once the soldier's body simulation exists.
void Character::applyClientPosition(const Ogre::Vector3&, const Ogre::Vector3&) {}

WorldBlock* Character::getWorldBlock() const {
    return mPerson ? mPerson->getWorldBlock() : nullptr;
}

void Character::setWorldBlock(WorldBlock* block) {
    if (mPerson) {
        mPerson->setWorldBlock(block);
    }
}

Vehicle* Character::getVehicle(int32_t* seat) const {
    if (seat) {
        *seat = mSeat;
    }
    return mVehicle;
}

void Character::setVehicle(Vehicle* vehicle, int32_t seat) {
    mVehicle = vehicle;
    mSeat = vehicle ? seat : -1;
}

void Character::setGroundContact(bool onGround, const Ogre::Vector3& point, const Ogre::Vector3& normal,
                                 GroundObject* object) {
    mOnGround = onGround;
    mGroundContactPoint = point;
    mGroundNormal = normal;
    mGroundObject = object;
}

void Character::update(float dt) {
    (void)dt;
}

void Character::startBodyRemoval() {
    mBodyRemovalTimer = 2.0f;
    mBodyRemovalState = 1;
}
