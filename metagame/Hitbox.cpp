#include "metagame/Hitbox.h"

// Nothing is tracked until the metagame's track command exists.
void Hitbox::checkTrackedPerson(Person*, const Ogre::Vector3&) {}

void Hitbox::checkTracked(Character*) {}

void Hitbox::checkTracked(Vehicle*) {}

void Hitbox::clear() {}
