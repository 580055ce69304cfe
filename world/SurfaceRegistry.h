#pragma once

#include <OgreColourValue.h>

#include <cstdint>
#include <string>
#include <vector>

// What the simulation needs to know of one kind of ground.
struct SurfaceRecord {
    std::vector<int32_t> stepSounds;
    float stepSoundVolume = 0.3f;
    float friction = 0.2f;
    float drag = 0.0f;
    Ogre::ColourValue colour = Ogre::ColourValue(1.0f, 0.0f, 0.0f, 1.0f);
    Ogre::ColourValue stepDustColour = Ogre::ColourValue(0.0f, 0.0f, 0.0f, 1.0f);
    // Above 0 when steps raise dust.
    float stepDustSize = -1.0f;
    std::string tagName;
    int32_t tagId = -1;
};

// The process-wide surface registry: surface index -> record, and the tag
// names definitions use to recognise a kind of surface. Any operation on an
// index without a record first enters a default record for it, so getters
// answer the defaults. The game fills the registry at initialisation and
// empties it at teardown. Main thread only.
void setSurfaceColor(int32_t index, const Ogre::ColourValue& colour);
Ogre::ColourValue getSurfaceColor(int32_t index);
void setSurfaceFriction(int32_t index, float friction);
float getSurfaceFriction(int32_t index);
void setSurfaceDrag(int32_t index, float drag);
float getSurfaceDrag(int32_t index);
void setSurfaceStepSoundVolume(int32_t index, float volume);
float getSurfaceStepSoundVolume(int32_t index);
void addSurfaceStepSound(int32_t index, int32_t soundId);
// -1 when the surface has no step sounds.
int32_t pickSurfaceStepSound(int32_t index);
void setSurfaceStepDust(int32_t index, const Ogre::ColourValue& colour, float size);
Ogre::ColourValue getSurfaceStepDustColor(int32_t index);
float getSurfaceStepDustSize(int32_t index);
bool hasSurfaceStepDust(int32_t index);
// An empty name clears the name but leaves the tag id as it was.
void setSurfaceTag(int32_t index, const std::string& name);
std::string getSurfaceTagName(int32_t index);
int32_t getSurfaceTagId(int32_t index);
// -1 for an empty name. A name not yet known is entered with a fresh id.
int32_t getTagId(const std::string& name);
// The largest index with a record; -1 when the registry is empty.
int32_t getHighestSurfaceIndex();
int32_t getSurfaceCount();

// Every static object answers one shared surface index and every platform
// another; both start at 0 and outlive clearSurfaceRegistry.
void setStaticObjectSurfaceIndex(int32_t index);
int32_t getStaticObjectSurfaceIndex();
void setPlatformSurfaceIndex(int32_t index);
int32_t getPlatformSurfaceIndex();

// Empties the records and the tags.
void clearSurfaceRegistry();
