#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

// Blocks the calling thread for the whole milliseconds of the time; the
// fraction of a millisecond is dropped.
void sleepSeconds(float seconds);
// The microseconds that sleepSeconds waits for the time.
int64_t sleepMicroseconds(float seconds);

// The colour's hue, saturation and brightness each moved by up to half their
// variance (x, y, z), drawn from the second process-wide generator; alpha 1.
Ogre::ColourValue randomizeColour(const Ogre::ColourValue& colour, const Ogre::Vector3& variance);

bool isNotEmpty(const std::string& text);
