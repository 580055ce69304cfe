/*
 * Gives the heading axis its value, the unit vector along +x.
 */
#include "core/Constants.h"

const Ogre::Vector3 HEADING_REFERENCE_AXIS(1.0f, 0.0f, 0.0f);
