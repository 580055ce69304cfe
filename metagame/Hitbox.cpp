#include "metagame/Hitbox.h"

void Hitbox::setExtents(const Ogre::AxisAlignedBox& box) {
    if (box.isFinite())
        mBox.setExtents(box.getMinimum(), box.getMaximum());
    else if (box.isNull())
        mBox.setNull();
    else
        mBox.setInfinite();
}

// Nothing is tracked until the metagame's track command exists.
void Hitbox::checkTrackedPerson(Person*, const Ogre::Vector3&) {}

void Hitbox::checkTracked(Character*) {}

void Hitbox::checkTracked(Vehicle*) {}

void Hitbox::clear() {}
