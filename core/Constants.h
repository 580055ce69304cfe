#pragma once

#include <OgreVector.h>

// Program-wide constants, built before main and unchanged for the whole run.
// (The two process-wide random generators live with RandomGenerator.)

// Headings are measured from this axis towards +z.
extern const Ogre::Vector3 HEADING_REFERENCE_AXIS;
