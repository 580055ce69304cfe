#include "world/VirtualCharacter.h"

#include "soldiers/Person.h"

bool VirtualCharacter::setPosition(const Ogre::Vector3& position) {
    mPosition = Ogre::Vector3(position.x, 0.0f, position.z);
    mHeight = position.y;
    // Move orders belong to the person record of the soldiers.
    return false;
}

bool VirtualCharacter::isDead() const {
    return mPerson && mPerson->isDead();
}

int32_t VirtualCharacter::getFactionId() const {
    return mPerson ? mPerson->getFactionId() : -1;
}

WorldBlock* VirtualCharacter::getWorldBlock() const {
    return mPerson ? mPerson->getWorldBlock() : nullptr;
}

void VirtualCharacter::setWorldBlock(WorldBlock* block) {
    if (mPerson) {
        mPerson->setWorldBlock(block);
    }
}
